/*
 * Logs devices in and out through the vendor SDKs and turns their messages into alarm
 * notifications for the UI. Commands arrive on the module thread, while three workers run beside
 * it: one drains the log-in queue one attempt per turn, one feeds messages queued by the SDK
 * callbacks into per-device alarm blocks, and one reports alarm ends once their hold time passes.
 * Log-ins made here are remembered per device with their vendor, so each log-out reaches the SDK
 * that made it. Queue, log-in table and alarm map each have their own mutex.
 */
#include "devicelayer/logic/LoginDeviceMdl.h"

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/DataCenterTypes.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/protocol/LoginMessages.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <limits>

// Debug messages of this category are off unless enabled, since the default threshold is info
// level.
Q_LOGGING_CATEGORY(lcLogin, "ovx.login", QtInfoMsg)

namespace {

// How long the destructor waits for a worker that is in the middle of a
// log-in attempt (DDNS query and SDK log-in) before giving up on it.
constexpr int kWorkerStopBoundMs = 30000;

// Closed live-stream state written for every channel of a lost device.
constexpr int kClosedPlayState[4] = {0, 0, 0, 1};

// The difference is taken in signed 64-bit, so a start later than now, as after a clock set back,
// gives a negative age rather than a wrapped huge one. Example: now 100, since 95, hold 5 gives 5
// >= 5, true; since 101 gives -1, false.
bool OldEnough(std::uint32_t now, std::uint32_t since, int holdSeconds)
{
    return static_cast<std::int64_t>(now) - static_cast<std::int64_t>(since) >= holdSeconds;
}

// A text field of a record that may lack its terminator, as a terminated copy.
template <std::size_t N>
QByteArray FieldBytes(const char (&field)[N])
{
    // strnlen stops at N, so a field filled to its full size without a zero byte gives N bytes and
    // nothing past the array is read.
    return QByteArray(field, static_cast<int>(strnlen(field, N)));
}

} // namespace

// Failures saturate at LOGIN_MISS_LIMIT and the turn counter wraps back to 1 after
// LOGIN_TURN_CYCLE; AutoLoginStep uses these two to try an item at the limit only once per cycle.
void LOGIN_QUEUE_ITEM::CountMiss()
{
    nFailures = std::min(nFailures + 1, LOGIN_MISS_LIMIT);
    nTurn = nTurn + 1 > LOGIN_TURN_CYCLE ? 1 : nTurn + 1;
}

// Services left null fall back to the process-wide instances, so a caller can supply its own SDK
// manager, data center, DDNS client or clock. The callbacks are installed and the stop flags
// cleared before any worker starts, so no worker sees a stale stop.
CLoginDeviceMdl::CLoginDeviceMdl(CLogicMdl *hub, const LOGIN_MODULE_SERVICES &services)
    : CProcessBase(hub, false), m_services(services)
{
    if (!m_services.pSdkManager)
        m_services.pSdkManager = CSDKManager::Instance();
    if (!m_services.pDataCenter)
        m_services.pDataCenter = CDataCenter::GetInstance();
    if (!m_services.pDdnsClient)
        m_services.pDdnsClient = CDDNSClient::Instance();
    if (!m_services.clock)
        m_services.clock = CClock::System();

    InstallCallbacks(true);

    m_bAutoLoginStop = false;
    m_bMessageStop = false;
    m_bAlarmTimerStop = false;
    // Each worker gets this as its argument; the static trampolines cast it back and run the
    // matching loop.
    m_autoLoginThread.SetThreadFunc(&CLoginDeviceMdl::AutoLoginThread, this);
    m_messageThread.SetThreadFunc(&CLoginDeviceMdl::MessageThread, this);
    m_alarmTimerThread.SetThreadFunc(&CLoginDeviceMdl::AlarmTimerThread, this);
    m_autoLoginThread.setObjectName(QStringLiteral("LoginAutoLogin"));
    m_messageThread.setObjectName(QStringLiteral("LoginDevMessage"));
    m_alarmTimerThread.setObjectName(QStringLiteral("LoginAlarmTimer"));
    m_autoLoginThread.start(QThread::InheritPriority);
    m_messageThread.start(QThread::InheritPriority);
    m_alarmTimerThread.start(QThread::InheritPriority);
}

CLoginDeviceMdl::~CLoginDeviceMdl()
{
    // The module thread first: no handler may run on a half-destroyed module.
    Stop();
    // After the SDK has taken the callbacks back, none of them runs any more.
    InstallCallbacks(false);

    // The workers stop only after the callbacks are removed, so no callback can queue a message or
    // ring a bell for a worker that has exited; all three joins draw on one deadline made from
    // kWorkerStopBoundMs.
    StopWorkers(CCloseDown::Deadline(kWorkerStopBoundMs));

    // The log-outs come after the stop and the joins, so the log-in table is read last.
    LogoutAll();
}

// All stop flags are set before anything is woken, so a worker leaving any of its waits sees its
// flag. All three joins run even if one fails; true only when every thread joined within the
// deadline.
bool CLoginDeviceMdl::StopWorkers(const CJoinDeadline &deadline)
{
    m_bAutoLoginStop = true;
    m_bMessageStop = true;
    m_bAlarmTimerStop = true;
    m_workerStop.Stop();
    m_loginBell.Ring();
    m_messageBell.Ring();
    m_alarmBell.Ring();
    const bool autoLogin = deadline.Join(&m_autoLoginThread, "automatic log-in worker");
    const bool messages = deadline.Join(&m_messageThread, "device-message worker");
    const bool alarmTimer = deadline.Join(&m_alarmTimerThread, "alarm-timer worker");
    return autoLogin && messages && alarmTimer;
}

// ---------------------------------------------------------------------------
// SDKs
// ---------------------------------------------------------------------------

CNetSDK *CLoginDeviceMdl::NetSdk(int fac) const
{
    // Null when no SDK manager is set; callers treat a null SDK as a vendor they cannot log in or
    // out with.
    return m_services.pSdkManager ? m_services.pSdkManager->GetNetSDK(fac) : nullptr;
}

// Collects the manager's First/Next walk into a vector; empty when there is no manager.
std::vector<CNetSDK *> CLoginDeviceMdl::AllNetSdks() const
{
    std::vector<CNetSDK *> sdks;
    if (!m_services.pSdkManager)
        return sdks;
    for (CNetSDK *sdk = m_services.pSdkManager->FirstNetSDK(); sdk;
         sdk = m_services.pSdkManager->NextNetSDK())
        sdks.push_back(sdk);
    return sdks;
}

// Sets or clears both message callbacks on every SDK with this as the user pointer, which the
// static callbacks cast back; clearing them is what stops callbacks from reaching this object.
void CLoginDeviceMdl::InstallCallbacks(bool install)
{
    for (CNetSDK *sdk : AllNetSdks()) {
        if (install) {
            sdk->SetMessageCallback(
                NETSDK_MSG_DISCONNECT,
                reinterpret_cast<PFN_NETSDK_MESSAGE>(&CLoginDeviceMdl::DeviceDisconnectCallback), this);
            sdk->SetMessageCallback(
                NETSDK_MSG_DEVICE,
                reinterpret_cast<PFN_NETSDK_MESSAGE>(&CLoginDeviceMdl::DeviceMessageCallback), this);
        } else {
            sdk->SetMessageCallback(NETSDK_MSG_DISCONNECT, nullptr, nullptr);
            sdk->SetMessageCallback(NETSDK_MSG_DEVICE, nullptr, nullptr);
        }
    }
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

int CLoginDeviceMdl::DealWithOneRequest(PROCESS_PACKET *packet)
{
    // CMD_LOGIN_DEVICE is the only request handled here; any other command gives -1.
    if (packet->msg.nCommand == CMD_LOGIN_DEVICE)
        return HandelLoginDevice(packet);
    return -1;
}

int CLoginDeviceMdl::DealWithOneNotify(PROCESS_PACKET *packet)
{
    // Unknown commands are ignored, and every notify returns 0 whatever its handler did.
    const int deviceId = packet->msg.nDeviceId;
    switch (packet->msg.nCommand) {
    case CMD_ADD_LOGIN_QUEUE:
        AddToLoginQueue(deviceId);
        break;
    case CMD_REMOVE_LOGIN_QUEUE:
        RemoveFromLoginQueue(deviceId);
        break;
    case CMD_UPDATE_LOGIN_DEVICE:
        HandleUpdateLoginDevice(deviceId);
        break;
    case CMD_LOGOUT_DEVICE:
        LogoutDevice(packet->msg);
        break;
    default:
        break;
    }
    return 0;
}

int CLoginDeviceMdl::DealWithOneResponse(PROCESS_PACKET *, PROCESS_PACKET *)
{
    return 0;  // this module sends no requests
}

// Log-in types without a case here log in directly, to the address BuildLoginAddress makes.
int CLoginDeviceMdl::GetLoginMode(int loginType)
{
    switch (loginType) {
    case LOGIN_TYPE_P2P_V1: return NETSDK_LOGIN_P2P_V1;
    case LOGIN_TYPE_CLOUD: return NETSDK_LOGIN_CLOUD;
    case LOGIN_TYPE_P2P_V3: return NETSDK_LOGIN_P2P_V3;
    default: return NETSDK_LOGIN_DIRECT;
    }
}

// Both arguments are unused: every device and alarm type has the hold time ALARM_HOLD_SECONDS.
int CLoginDeviceMdl::GetAlarmHoldTime(int, int)
{
    return ALARM_HOLD_SECONDS;
}

// The buffer is zeroed first, so any text that fits stays terminated. Domain devices have their
// host resolved, through the injected hostLookup when set, else the system look-up; others use the
// stored address as is. Example: a 63-byte text is copied with its terminator, a 64-byte one is
// refused.
bool CLoginDeviceMdl::BuildLoginAddress(const DEVICE_INFO &device, char (&address)[64]) const
{
    std::memset(address, 0, sizeof(address));
    QByteArray text;
    if (device.nLoginType == LOGIN_TYPE_DOMAIN) {
        const QString host = FixedTextToString(device.szAddress);
        const QString resolved = m_services.hostLookup ? m_services.hostLookup(host)
                                                       : CDDNSClient::SystemHostLookup(host);
        text = resolved.toUtf8();  // empty when the look-up failed
    } else {
        text = FieldBytes(device.szAddress);
    }
    // A cut address would name another host or cloud id: refuse it.
    if (text.size() >= static_cast<int>(sizeof(address)))
        return false;
    std::memcpy(address, text.constData(), static_cast<std::size_t>(text.size()));
    return true;
}

// Returns LOGIN_RESULT_DONE after a new log-in, ALREADY for a device already logged in,
// UNAVAILABLE without data center, record or SDK, and FAILED when the DDNS look-up, the address,
// the SDK log-in or the record check fails. AutoLoginStep drops a device on UNAVAILABLE but
// retries it on FAILED.
int CLoginDeviceMdl::LoginDevice(int deviceId, bool *changed)
{
    CDataCenter *dc = m_services.pDataCenter;
    if (!dc)
        return LOGIN_RESULT_UNAVAILABLE;
    // The attempt works on a copy; what it learns goes back through the data
    // center, under its device lock.
    DEVICE_INFO device;
    if (!dc->CopyDevice(deviceId, &device))
        return LOGIN_RESULT_UNAVAILABLE;

    // Without the vendor's SDK the device can be neither logged in nor out.
    CNetSDK *sdk = NetSdk(device.nDevFac);
    if (!sdk) {
        qCDebug(lcLogin, "con't find the netmodule----%d", device.nDevFac);
        return LOGIN_RESULT_UNAVAILABLE;
    }
    // A logged-in device needs neither a DDNS look-up nor a new log-in.
    if (dc->GetDeviceState(deviceId) == DEVICE_STATE_LOGGED_IN)
        return LOGIN_RESULT_ALREADY;

    const int loginMode = GetLoginMode(device.nLoginType);

    // Serial-number devices get their current address and port from DDNS by the serial kept in
    // szMac; the answer goes both into the copy used for this log-in and into the stored record.
    if (device.nLoginType == LOGIN_TYPE_SERIAL) {
        DDNS_QUERY_RESULT answer;
        std::memset(&answer, 0, sizeof(answer));
        int error = 0;
        const QByteArray serial = FieldBytes(device.szMac);
        if (!m_services.pDdnsClient
            || !m_services.pDdnsClient->ResolveDevice(serial.constData(), &answer, &error)) {
            QString text;
            GetDDNSErrorText(error, &text);
            qCDebug(lcLogin) << "DDNS look-up failed for device" << deviceId << error << text;
            return LOGIN_RESULT_FAILED;
        }
        // Clearing first leaves no bytes of a longer earlier address behind the new one.
        std::memset(device.szAddress, 0, sizeof(device.szAddress));
        CopyFixedText(device.szAddress, DdnsAnswerAddress(answer));
        device.nPort = DdnsAnswerPort(answer);
        dc->SetDeviceAddress(deviceId, device.szAddress, device.nPort);
    }

    char address[64];
    if (!BuildLoginAddress(device, address)) {
        qCDebug(lcLogin, "CLoginDeviceMdl: the address of device %d is too long for a log-in", deviceId);
        return LOGIN_RESULT_FAILED;
    }

    // param carries the stored counts and flags into the SDK; after the call its values are taken
    // as what the device reports and compared with the stored ones below.
    DEVICE_LOGIN_PARAM param;
    std::memset(&param, 0, sizeof(param));
    param.nTotalChannel = device.nTotalChannel;
    param.nAlarmInChannel = device.nAlarmInChannel;
    param.nAlarmOutChannel = device.nAlarmOutChannel;
    param.nDigitChannel = device.nDigitChannel;
    param.nDevType = device.nDevType;
    param.byConfigLogin = device.byConfigLogin;
    param.byCapFlag = device.byCapFlag;

    const QByteArray user = FieldBytes(device.szUserName);
    const QByteArray password = FieldBytes(device.szPassword);
    const int handle = sdk->LoginDevice(address, device.nPort, user.constData(),
                                        password.constData(), &param, loginMode);
    // 0 is the value for no handle throughout this module, in the record, the log-in table and the
    // notifications.
    if (handle == 0)
        return LOGIN_RESULT_FAILED;
    // The alarm state is ready before the handle is published: a message the
    // device sends the moment anyone sees it logged in finds its state.
    ResetAlarmStatus(deviceId);
    // The record may have been edited or removed while the SDK logged in: the
    // log-in is kept only while the record still has the log-in data it was
    // made with; else it ends here, and a queued device is tried again.
    bool current = false;
    // The comparison and the handle store run in one EditDevice call, so no edit can come between
    // them.
    dc->EditDevice(deviceId, [&](DEVICE_INFO &stored) {
        current = CDataCenter::CompareDeviceInfo(stored, device) == 0;
        if (current)
            stored.lLoginHandle = handle;
    });
    // The alarm entry made above is erased before the handle is dropped, because that entry is
    // what lets HandleDeviceMessage accept messages for the device.
    if (!current) {
        EraseAlarmStatus(deviceId);
        sdk->Logout(handle);
        qCDebug(lcLogin, "device %d changed during its log-in", deviceId);
        return LOGIN_RESULT_FAILED;
    }
    // Recorded with the vendor used for this log-in, so a later log-out reaches the same SDK even
    // if an edit changes the record's vendor.
    NoteLogin(deviceId, handle, device.nDevFac);

    // Only the total and alarm-input channel counts decide whether the UI hears
    // CMD_DEVICE_LOGGED_IN; the other reported fields are stored without triggering it.
    const bool capabilitiesChanged = device.nTotalChannel != param.nTotalChannel
                                     || device.nAlarmInChannel != param.nAlarmInChannel;
    if (changed)
        *changed = capabilitiesChanged;
    DEVICE_CAPABILITIES reported;
    reported.nTotalChannel = param.nTotalChannel;
    reported.nAlarmInChannel = param.nAlarmInChannel;
    reported.nAlarmOutChannel = param.nAlarmOutChannel;
    reported.nAnalogChannel = param.nAnalogChannel;
    reported.nDigitChannel = param.nDigitChannel;
    reported.nTalkChannel = param.nTalkChannel;
    reported.nDevType = param.nDevType;
    reported.byConfigLogin = param.byConfigLogin;
    reported.byCapFlag = param.byCapFlag;
    dc->SetDeviceCapabilities(deviceId, reported);

    // Failed reads leave the tables as they are; the log-in still counts.
    {
        // Each structure is zeroed before its read; a failed read stores nothing.
        auto names = std::make_unique<ZR_CHANNELNAME_CFG>();
        std::memset(names.get(), 0, sizeof(ZR_CHANNELNAME_CFG));
        if (sdk->GetDevConfig(handle, NETSDK_CFG_CHANNEL_NAME, -1, nullptr, names.get(), -1, 0, false))
            dc->SetChannelNames(deviceId, names.get());
        auto formats = std::make_unique<TALK_AUDIO_FORMAT_LIST>();
        std::memset(formats.get(), 0, sizeof(TALK_AUDIO_FORMAT_LIST));
        if (sdk->GetDevConfig(handle, NETSDK_CFG_TALK_FORMATS, -1, nullptr, formats.get(), 1000, 0,
                              false))
            dc->SetTalkAudioFormatList(deviceId, formats.get());
    }

    // The state turns to logged in only after handle, capabilities and tables are stored, so
    // whoever sees the state finds them set.
    dc->SetDeviceState(deviceId, DEVICE_STATE_LOGGED_IN);
    qCDebug(lcLogin, "device %d logged in", deviceId);

    if (capabilitiesChanged)
        NotifyDeviceLoggedIn(deviceId);
    return LOGIN_RESULT_DONE;
}

// A queued device is taken off the queue and tried at once, all under the queue mutex, so the
// automatic worker, which takes the same mutex, cannot try it at the same time; a failure puts it
// back at the end with a miss counted. A device not in the queue is only reported ALREADY or
// UNAVAILABLE.
int CLoginDeviceMdl::HandelLoginDevice(PROCESS_PACKET *packet)
{
    const int deviceId = packet->msg.nDeviceId;
    qCDebug(lcLogin, "CLoginDeviceMdl::HandelLoginDevice--%d", deviceId);
    int result;
    {
        QMutexLocker l(&m_loginQueueMutex);
        auto it = std::find_if(m_loginQueue.begin(), m_loginQueue.end(),
                               [deviceId](const LOGIN_QUEUE_ITEM &i) { return i.nDeviceId == deviceId; });
        if (it != m_loginQueue.end()) {
            LOGIN_QUEUE_ITEM item = *it;
            m_loginQueue.erase(it);
            bool changed = false;
            result = LoginDevice(deviceId, &changed);
            if (result < 0) {
                item.CountMiss();
                QueueLocked(item);
            }
        } else {
            // Only queued devices are logged in on request.
            CDataCenter *dc = m_services.pDataCenter;
            result = dc && dc->GetDeviceState(deviceId) == DEVICE_STATE_LOGGED_IN
                         ? LOGIN_RESULT_ALREADY
                         : LOGIN_RESULT_UNAVAILABLE;
        }
    }
    // Only success is answered and announced; any other result is returned with no response sent
    // here.
    if (result == LOGIN_RESULT_DONE || result == LOGIN_RESULT_ALREADY) {
        PROCESS_PACKET response;
        MakeResponse(*packet, &response, result);
        SendMessage(&response);
        NotifyDeviceLoginState(deviceId, 0);
        return 0;
    }
    return result;
}

// The caller holds m_loginQueueMutex.
bool CLoginDeviceMdl::IsQueuedLocked(int deviceId) const
{
    return std::any_of(m_loginQueue.begin(), m_loginQueue.end(),
                       [deviceId](const LOGIN_QUEUE_ITEM &i) { return i.nDeviceId == deviceId; });
}

// A second add for a device already queued is dropped; a new entry starts with the item's default
// counters.
void CLoginDeviceMdl::AddToLoginQueue(int deviceId)
{
    QMutexLocker l(&m_loginQueueMutex);
    if (IsQueuedLocked(deviceId))
        return;
    LOGIN_QUEUE_ITEM item;
    item.nDeviceId = deviceId;
    QueueLocked(item);
}

// The caller holds m_loginQueueMutex. The enqueue time is what AutoLoginLoop uses to place the
// next turn after a sleep.
void CLoginDeviceMdl::QueueLocked(const LOGIN_QUEUE_ITEM &item)
{
    m_loginQueue.push_back(item);
    m_lastQueuedMs = m_services.clock->NowMs();
    // Rung before the entry can be seen: whoever sees it knows the worker
    // was woken for it.
    m_loginBell.Ring();
}

// Emptiness and the last enqueue time are read under one lock, so they belong to the same moment.
bool CLoginDeviceMdl::HasQueuedLogin(qint64 *lastQueuedMs)
{
    QMutexLocker l(&m_loginQueueMutex);
    if (lastQueuedMs)
        *lastQueuedMs = m_lastQueuedMs;
    return !m_loginQueue.empty();
}

// Removes the first entry for the device, if any.
void CLoginDeviceMdl::RemoveFromLoginQueue(int deviceId)
{
    QMutexLocker l(&m_loginQueueMutex);
    auto it = std::find_if(m_loginQueue.begin(), m_loginQueue.end(),
                           [deviceId](const LOGIN_QUEUE_ITEM &i) { return i.nDeviceId == deviceId; });
    if (it != m_loginQueue.end())
        m_loginQueue.erase(it);
}

// Returns a copy taken under the lock, so the caller can inspect it while the workers change the
// queue.
std::vector<LOGIN_QUEUE_ITEM> CLoginDeviceMdl::LoginQueue()
{
    QMutexLocker l(&m_loginQueueMutex);
    return std::vector<LOGIN_QUEUE_ITEM>(m_loginQueue.begin(), m_loginQueue.end());
}

// For a device that holds a log-in and is not queued, marks it lost and sends the UI its old
// handle; a queued device is left to the automatic log-in. The handle comes from the record, else
// from this module's log-in table.
void CLoginDeviceMdl::HandleUpdateLoginDevice(int deviceId)
{
    CDataCenter *dc = m_services.pDataCenter;
    if (!dc)
        return;
    QMutexLocker l(&m_loginQueueMutex);
    if (IsQueuedLocked(deviceId))
        return;
    DEVICE_INFO device;
    if (!dc->CopyDevice(deviceId, &device))
        return;
    // A device moved to another vendor holds no handle any more; its log-in
    // is still this module's to end.
    LOGIN_RECORD login;
    // Example: record handle 0 with a table entry holding 7 gives 7; with neither the result is 0
    // and nothing happens.
    const int handle = device.lLoginHandle ? device.lLoginHandle : FindLogin(deviceId, &login) ? login.nHandle : 0;
    if (handle == 0)
        return;
    dc->SetDeviceState(deviceId, DEVICE_STATE_LOST);
    NotifyDeviceLoginState(deviceId, handle);
}

// The case is chosen by the message: handle 0 is a normal log-out; a non-zero handle with
// LOGOUT_MODE_LOST ends a lost log-in and queues the device again; any other mode is taken as the
// vendor of a deleted device.
void CLoginDeviceMdl::LogoutDevice(const PROCESS_MSG &msg)
{
    const LogoutDeviceMsg m = LogoutDeviceMsg::From(msg);
    const int deviceId = m.deviceId;
    const int handle = m.loginHandle;
    const int mode = m.mode;
    CDataCenter *dc = m_services.pDataCenter;

    if (handle == 0) {
        // Normal log-out.
        if (!dc)
            return;
        DEVICE_INFO device;
        // Nothing to do for an unknown device or one whose state is already not logged in.
        if (!dc->CopyDevice(deviceId, &device) || dc->GetDeviceState(deviceId) == DEVICE_STATE_NOT_LOGGED_IN)
            return;
        // This module's log-in goes back to the vendor that made it.
        LOGIN_RECORD login;
        // Without a table entry the record's handle and vendor are used.
        if (!FindLogin(deviceId, &login)) {
            login.nHandle = device.lLoginHandle;
            login.nVendor = device.nDevFac;
        }
        CNetSDK *sdk = NetSdk(login.nVendor);
        if (!sdk)
            return;
        // The SDK log-out and the table entry go first, then the record is cleared and the UI
        // told; the device keeps a fresh alarm entry.
        sdk->Logout(login.nHandle);
        ForgetLogin(deviceId, login.nHandle);
        qCDebug(lcLogin, "normal log-out of device handle %d at %s", login.nHandle,
                FieldBytes(device.szAddress).constData());
        dc->SetDeviceLoginHandle(deviceId, 0);
        dc->SetDeviceState(deviceId, DEVICE_STATE_NOT_LOGGED_IN);
        NotifyDeviceLoginState(deviceId, 0);
        ResetAlarmStatus(deviceId);
        return;
    }

    if (mode == LOGOUT_MODE_LOST) {
        if (!dc)
            return;
        DEVICE_INFO device;
        if (!dc->CopyDevice(deviceId, &device) || dc->GetDeviceState(deviceId) == DEVICE_STATE_NOT_LOGGED_IN)
            return;
        // Only the log-in that was lost: a second log-out for it finds the
        // handle cleared, and a late one must not end a newer log-in. The
        // handle changes on this thread only. This module's log-in goes back
        // to the vendor that made it, which an edit may have changed since.
        LOGIN_RECORD login;
        if (FindLogin(deviceId, &login)) {
            if (login.nHandle != handle)
                return;
        } else {
            // Example: record handle 5 and message handle 5 go on; a record handle of 0 or 6
            // returns without a log-out.
            if (device.lLoginHandle == 0 || device.lLoginHandle != handle)
                return;
            login.nHandle = handle;
            login.nVendor = device.nDevFac;
        }
        CNetSDK *sdk = NetSdk(login.nVendor);
        if (!sdk)
            return;
        sdk->Logout(handle);
        ForgetLogin(deviceId, handle);
        dc->SetDeviceLoginHandle(deviceId, 0);
        dc->SetDeviceState(deviceId, DEVICE_STATE_LOST);
        dc->SetDevicePlayStates(deviceId, kClosedPlayState[0], kClosedPlayState[1],
                                kClosedPlayState[2], kClosedPlayState[3]);
        {
            // The device is queued again with fresh counters, through QueueLocked directly rather
            // than AddToLoginQueue's duplicate check, which also rings the log-in bell.
            QMutexLocker l(&m_loginQueueMutex);
            LOGIN_QUEUE_ITEM item;
            item.nDeviceId = deviceId;
            QueueLocked(item);
        }
        ResetAlarmStatus(deviceId);
        return;
    }

    // A deleted device: the mode is its vendor id; its record may be gone.
    CNetSDK *sdk = NetSdk(mode);
    if (!sdk)
        return;
    sdk->Logout(handle);
    ForgetLogin(deviceId, handle);
    qCDebug(lcLogin, "log-out of deleted device handle %d", handle);
    // The alarm entry is erased, not reset, so later messages for the device are dropped.
    EraseAlarmStatus(deviceId);
}

// Device ids are collected first, then the whole log-in table is swapped out under its lock, which
// leaves it empty. A record's log-in handle that is not this module's is logged out with the
// record's vendor, and any config handle too; a handle matching the table is skipped there, so the
// last loop ends it once with its own vendor.
void CLoginDeviceMdl::LogoutAll()
{
    CDataCenter *dc = m_services.pDataCenter;
    if (!dc)
        return;
    std::vector<int> ids;
    for (DeviceInfoRef device = dc->GetFirstDevice(); device; device = dc->GetNextDevice())
        ids.push_back(device.Id());
    std::map<int, LOGIN_RECORD> logins;
    {
        QMutexLocker l(&m_loginsMutex);
        logins.swap(m_logins);
    }
    for (int id : ids) {
        DEVICE_INFO device;
        if (!dc->CopyDevice(id, &device))
            continue;
        CNetSDK *sdk = NetSdk(device.nDevFac);
        const auto own = logins.find(id);
        const bool ownHandle = own != logins.end() && own->second.nHandle == device.lLoginHandle;
        if (sdk && device.lLoginHandle && !ownHandle)
            sdk->Logout(device.lLoginHandle);
        if (sdk && device.lConfigHandle)
            sdk->Logout(device.lConfigHandle);
    }
    // This module's log-ins, each with the vendor that made it.
    for (const auto &own : logins)
        if (CNetSDK *sdk = NetSdk(own.second.nVendor))
            sdk->Logout(own.second.nHandle);
}

// Replaces any earlier entry for the device.
void CLoginDeviceMdl::NoteLogin(int deviceId, int handle, int vendor)
{
    QMutexLocker l(&m_loginsMutex);
    LOGIN_RECORD &login = m_logins[deviceId];
    login.nHandle = handle;
    login.nVendor = vendor;
}

// The entry is copied under the lock; out stays untouched when there is none.
bool CLoginDeviceMdl::FindLogin(int deviceId, LOGIN_RECORD *out)
{
    QMutexLocker l(&m_loginsMutex);
    const auto it = m_logins.find(deviceId);
    if (it == m_logins.end())
        return false;
    *out = it->second;
    return true;
}

// Erases only when the stored handle matches, so a late log-out of an old handle leaves a newer
// log-in's entry in place.
void CLoginDeviceMdl::ForgetLogin(int deviceId, int handle)
{
    QMutexLocker l(&m_loginsMutex);
    const auto it = m_logins.find(deviceId);
    if (it != m_logins.end() && it->second.nHandle == handle)
        m_logins.erase(it);
}

// ---------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------

void CLoginDeviceMdl::SendToUi(PROCESS_PACKET *packet)
{
    // Every notification from this module goes to the UI module as a notify.
    packet->nSrcModule = MODULE_LOGIN;
    packet->nDstModule = MODULE_UI;
    packet->msg.nKind = MSG_NOTIFY;
    SendMessage(packet);
}

// nParam8 carries a handle: 0 after a log-in or a normal log-out, the lost handle when a device is
// lost or edited.
void CLoginDeviceMdl::NotifyDeviceLoginState(int deviceId, int loginHandle)
{
    PROCESS_PACKET p;
    p.msg.nCommand = CMD_DEVICE_LOGIN_STATE;
    p.msg.nDeviceId = deviceId;
    p.msg.nParam8 = loginHandle;
    SendToUi(&p);
}

// DeviceAlarmMsg packs the fields into the packet's message before it is sent.
void CLoginDeviceMdl::NotifyDeviceAlarm(int deviceId, int channel, int alarmType, bool start,
                                        std::uint32_t t)
{
    PROCESS_PACKET p;
    DeviceAlarmMsg alarm;
    alarm.deviceId = deviceId;
    alarm.channel = channel;
    alarm.alarmType = alarmType;
    alarm.start = start ? 1 : 0;
    alarm.time = t;
    alarm.To(p.msg);
    SendToUi(&p);
}

// Sent by LoginDevice only when the channel counts changed.
void CLoginDeviceMdl::NotifyDeviceLoggedIn(int deviceId)
{
    PROCESS_PACKET p;
    p.msg.nCommand = CMD_DEVICE_LOGGED_IN;
    p.msg.nDeviceId = deviceId;
    SendToUi(&p);
}

// ---------------------------------------------------------------------------
// Automatic log-in
// ---------------------------------------------------------------------------

int CLoginDeviceMdl::AutoLoginThread(void *arg)
{
    // arg is the module given to SetThreadFunc.
    static_cast<CLoginDeviceMdl *>(arg)->AutoLoginLoop();
    return 0;
}

void CLoginDeviceMdl::AutoLoginLoop()
{
    const CClock &clock = *m_services.clock;
    // The turns keep the pace of one a LOGIN_WORKER_TURN_MS from the start,
    // as if the worker took every turn: a device queued while it sleeps is
    // served at the first of them after it was queued.
    qint64 turn = clock.NowMs();
    // Example, were LOGIN_WORKER_TURN_MS 1000: with turn 5000 and an entry queued at 7300, the
    // step is ((7300 - 5000) / 1000 + 1) * 1000 = 3000, giving turn 8000, the first turn boundary
    // after the enqueue; an entry queued before the turn leaves it unchanged.
    while (!m_bAutoLoginStop) {
        // Re-armed before the queue is read: a device queued after the read
        // rings it again, and the wait below ends at once.
        m_loginBell.Rearm();
        if (m_bAutoLoginStop)
            break;
        if (!HasQueuedLogin(nullptr)) {
            // With an empty queue the worker sleeps with no deadline until the bell rings for a
            // new entry or the stop.
            clock.WaitUntil(CClock::kNoDeadline, m_loginBell);
            qint64 queuedMs = 0;
            if (HasQueuedLogin(&queuedMs) && turn <= queuedMs)
                turn += ((queuedMs - turn) / LOGIN_WORKER_TURN_MS + 1) * LOGIN_WORKER_TURN_MS;
            continue;
        }
        // Never more than a turn away (a clock set back meanwhile).
        turn = std::min(turn, clock.NowMs() + LOGIN_WORKER_TURN_MS);
        // A false return ends the worker. The wait is on m_workerStop, so new entries do not cut a
        // turn short; only a stop does.
        if (!clock.WaitUntil(turn, m_workerStop))
            break;
        AutoLoginStep();
        // The next turn follows the later of the planned turn and now, so a slow log-in pushes
        // turns back instead of letting them pile up. Example: turn 8000 and a step ending at 9500
        // give the next turn at 10500.
        turn = std::max(turn, clock.NowMs()) + LOGIN_WORKER_TURN_MS;
    }
}

// The queue mutex is held through the log-in. Items below LOGIN_MISS_LIMIT are tried every turn;
// items at the limit only when nTurn is a multiple of LOGIN_TURN_CYCLE, and otherwise just counted
// and moved to the back. Success notifies the UI and drops the item, UNAVAILABLE drops it, FAILED
// counts a miss and moves it back.
void CLoginDeviceMdl::AutoLoginStep()
{
    QMutexLocker l(&m_loginQueueMutex);
    if (m_loginQueue.empty())
        return;
    LOGIN_QUEUE_ITEM item = m_loginQueue.front();
    m_loginQueue.pop_front();

    if (item.nFailures < LOGIN_MISS_LIMIT || item.nTurn % LOGIN_TURN_CYCLE == 0) {
        bool changed = false;
        const int result = LoginDevice(item.nDeviceId, &changed);
        if (result == LOGIN_RESULT_DONE || result == LOGIN_RESULT_ALREADY) {
            NotifyDeviceLoginState(item.nDeviceId, 0);
            return;
        }
        if (result == LOGIN_RESULT_UNAVAILABLE)
            return;  // nothing to retry with
    }
    item.CountMiss();
    // Pushed directly, so neither the bell nor the enqueue time changes.
    m_loginQueue.push_back(item);
}

// ---------------------------------------------------------------------------
// Device messages and alarms
// ---------------------------------------------------------------------------

void CLoginDeviceMdl::DeviceMessageCallback(std::int32_t loginHandle, std::int32_t type,
                                            const std::uint8_t *data, std::int32_t length, void *user)
{
    // user is the module set in InstallCallbacks; a null user is ignored.
    if (user)
        static_cast<CLoginDeviceMdl *>(user)->OnDeviceMessage(loginHandle, type, data, length);
}

void CLoginDeviceMdl::DeviceDisconnectCallback(std::int32_t handle, std::int32_t, std::int32_t,
                                               void *user)
{
    if (user)
        static_cast<CLoginDeviceMdl *>(user)->OnDeviceDisconnect(handle);
}

// Messages without a data center, with handle 0 or with no device holding that handle are dropped;
// the others are copied into a fixed record, queued, and the message bell rung after the queue
// lock is released.
void CLoginDeviceMdl::OnDeviceMessage(int loginHandle, int type, const std::uint8_t *data, int length)
{
    CDataCenter *dc = m_services.pDataCenter;
    if (!dc || loginHandle == 0)
        return;
    DEVICE_MESSAGE message;
    message.nLoginHandle = loginHandle;
    message.nType = type;
    // Whatever the SDK passes, the record keeps at most its own capacity.
    const int kept = data ? std::max(0, std::min(length, DEVICE_MESSAGE_DATA_MAX)) : 0;
    if (kept > 0)
        std::memcpy(message.data, data, static_cast<std::size_t>(kept));
    message.nLength = kept;
    {
        // The device reference lives only in this block, so it is gone before the queue mutex is
        // taken.
        DeviceInfoRef device(dc->FindDeviceByLoginHandle(loginHandle));
        if (!device)
            return;
        message.nDeviceId = device.Id();
    }
    {
        QMutexLocker l(&m_messageQueueMutex);
        m_messageQueue.push_back(message);
    }
    m_messageBell.Ring();
}

// The handle is first looked up as a log-in handle: a match marks the device lost and sends the UI
// that handle. Otherwise a match as a config handle only clears that handle. Id 0 means no match.
void CLoginDeviceMdl::OnDeviceDisconnect(int handle)
{
    CDataCenter *dc = m_services.pDataCenter;
    if (!dc || handle == 0)
        return;
    int deviceId = 0;
    {
        DeviceInfoRef device(dc->FindDeviceByLoginHandle(handle));
        deviceId = device.Id();
    }
    if (deviceId != 0) {
        qCDebug(lcLogin, "device %d lost its connection (handle %d)", deviceId, handle);
        dc->SetDeviceState(deviceId, DEVICE_STATE_LOST);
        NotifyDeviceLoginState(deviceId, handle);
        return;
    }
    {
        DeviceInfoRef device(dc->FindDeviceByConfigHandle(handle));
        deviceId = device.Id();
    }
    if (deviceId != 0)
        dc->SetDeviceConfigHandle(deviceId, 0);
}

int CLoginDeviceMdl::MessageThread(void *arg)
{
    static_cast<CLoginDeviceMdl *>(arg)->ProcessDeviceMessage();
    return 0;
}

void CLoginDeviceMdl::ProcessDeviceMessage()
{
    // The mode is read once at start. In polling mode an empty queue waits one turn on
    // m_workerStop; otherwise it sleeps until the message bell rings.
    const bool polling = QueuePollingMode();
    while (!m_bMessageStop) {
        // Re-armed before the queue is read: a message queued after the read
        // rings it again, and the wait below ends at once.
        m_messageBell.Rearm();
        DEVICE_MESSAGE message;
        bool have = false;
        {
            QMutexLocker l(&m_messageQueueMutex);
            if (!m_messageQueue.empty()) {
                message = m_messageQueue.front();
                m_messageQueue.pop_front();
                have = true;
            }
        }
        if (!have) {
            if (m_bMessageStop)
                break;
            if (polling)
                m_services.clock->WaitFor(LOGIN_WORKER_TURN_MS, m_workerStop);
            else
                m_services.clock->WaitUntil(CClock::kNoDeadline, m_messageBell);
            continue;
        }
        HandleDeviceMessage(message);
    }
}

// Each data byte is one channel's state, so the channel count is the kept length capped at
// ALARM_CHANNEL_MAX. A device with no alarm entry, one not logged in here, has its message
// dropped.
void CLoginDeviceMdl::HandleDeviceMessage(const DEVICE_MESSAGE &message)
{
    // Seconds cut to 32 bits, the unit of the since fields and of the alarm notifications.
    const std::uint32_t t = static_cast<std::uint32_t>(m_services.clock->NowSecs());
    const int channels = std::min(message.nLength, ALARM_CHANNEL_MAX);

    QMutexLocker l(&m_alarmStatusMutex);
    auto it = m_alarmStatus.find(message.nDeviceId);
    if (it == m_alarmStatus.end())
        return;  // not logged in by this module
    DEVICE_ALARM_STATUS &status = it->second;

    switch (message.nType) {
    case NETSDK_DEVMSG_ALARM_INPUT:
        UpdateAlarmStatus(message, message.nType, &status.alarmIn, channels, t);
        break;
    case NETSDK_DEVMSG_MOTION:
        UpdateAlarmStatus(message, message.nType, &status.motion, channels, t);
        break;
    case NETSDK_DEVMSG_TAMPER:
        UpdateAlarmStatus(message, message.nType, &status.tamper, channels, t);
        break;
    case NETSDK_DEVMSG_VIDEO_LOSS:
        qCDebug(lcLogin, "before status0:%d status1:%d", status.videoLoss.state[0], status.videoLoss.state[1]);
        UpdateAlarmStatus(message, message.nType, &status.videoLoss, channels, t);
        qCDebug(lcLogin, "after status0:%d status1:%d", status.videoLoss.state[0], status.videoLoss.state[1]);
        break;
    case NETSDK_DEVMSG_DISK_ERROR:
        UpdateAlarmStatus(message, message.nType, &status.diskError, channels, t);
        break;
    case NETSDK_DEVMSG_DISK_FULL:
        // Disk-full messages of any other length are ignored.
        if (message.nLength == 1) {
            // One entry: run the channel rule on a one-channel block.
            CHANNEL_ALARM_BLOCK one;
            one.state[0] = status.diskFullState;
            one.since[0] = status.diskFullSince;
            one.endReported[0] = status.diskFullEndReported;
            UpdateAlarmStatus(message, message.nType, &one, 1, t);
            status.diskFullState = one.state[0];
            status.diskFullSince = one.since[0];
            status.diskFullEndReported = one.endReported[0];
        }
        break;
    default:
        break;
    }
}

// A channel whose byte equals its state is skipped. A non-zero byte, new or different, stores
// state and start time, clears endReported and reports a start. A zero byte clears the state and
// reports the end once. Example, were the hold 10 s: motion starting at 100 with a zero at 105 is
// kept, the timer ends it at 110, and a zero at 112 then matches the cleared state and is skipped.
void CLoginDeviceMdl::UpdateAlarmStatus(const DEVICE_MESSAGE &message, int alarmType,
                                        CHANNEL_ALARM_BLOCK *block, int channels, std::uint32_t t)
{
    const int hold = GetAlarmHoldTime(message.nDeviceId, alarmType);
    for (int i = 0; i < channels && i < ALARM_CHANNEL_MAX; ++i) {
        const std::uint8_t reported = message.data[i];
        if (reported == block->state[i])
            continue;
        if (reported != 0) {
            block->state[i] = reported;
            block->since[i] = t;
            block->endReported[i] = 0;
            // The alarm timer learns of the end it now has to time (before
            // anyone hears of the start).
            m_alarmBell.Ring();
            NotifyDeviceAlarm(message.nDeviceId, i, alarmType, true, t);
            continue;
        }
        // A motion end counts only once the alarm has been held long enough;
        // until then the alarm timer ends it.
        if (alarmType == NETSDK_DEVMSG_MOTION && !OldEnough(t, block->since[i], hold))
            continue;
        block->state[i] = 0;
        if (!block->endReported[i]) {
            NotifyDeviceAlarm(message.nDeviceId, i, alarmType, false, t);
            block->endReported[i] = 1;
        }
    }
}

int CLoginDeviceMdl::AlarmTimerThread(void *arg)
{
    static_cast<CLoginDeviceMdl *>(arg)->AlarmTimerLoop();
    return 0;
}

// Each pass reports the ends that are due, then sleeps until the next hold time runs out or the
// bell rings for a new start; only the stop flag ends the loop.
void CLoginDeviceMdl::AlarmTimerLoop()
{
    const CClock &clock = *m_services.clock;
    while (!m_bAlarmTimerStop) {
        // Re-armed before the alarms are read: a start recorded after the
        // read rings it again.
        m_alarmBell.Rearm();
        if (m_bAlarmTimerStop)
            break;
        CheckAlarmTimeouts();
        clock.WaitUntil(NextAlarmEndMs(), m_alarmBell);
    }
}

qint64 CLoginDeviceMdl::NextAlarmEndMs()
{
    // The first moment at which CheckAlarmTimeouts has an end to report.
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    QMutexLocker l(&m_alarmStatusMutex);
    for (const auto &entry : m_alarmStatus) {
        const int deviceId = entry.first;
        const DEVICE_ALARM_STATUS &s = entry.second;
        // Motion counts while its state is set, the other three only until their end is reported,
        // as in CheckAlarmTimeouts; disk alarms are not timed.
        const struct { const CHANNEL_ALARM_BLOCK *block; int type; bool untilReported; } timed[] = {
            {&s.motion, NETSDK_DEVMSG_MOTION, false},
            {&s.videoLoss, NETSDK_DEVMSG_VIDEO_LOSS, true},
            {&s.tamper, NETSDK_DEVMSG_TAMPER, true},
            {&s.alarmIn, NETSDK_DEVMSG_ALARM_INPUT, true},
        };
        for (const auto &t : timed) {
            const std::int64_t hold = GetAlarmHoldTime(deviceId, t.type);
            for (int i = 0; i < ALARM_CHANNEL_MAX; ++i)
                if (t.block->state[i] && !(t.untilReported && t.block->endReported[i]))
                    first = std::min(first, static_cast<std::int64_t>(t.block->since[i]) + hold);
        }
    }
    // With no timed alarm the wait has no deadline and ends only on the bell.
    return first == std::numeric_limits<std::int64_t>::max() ? CClock::kNoDeadline : first * 1000;
}

void CLoginDeviceMdl::CheckAlarmTimeouts()
{
    const std::uint32_t t = static_cast<std::uint32_t>(m_services.clock->NowSecs());
    // The whole scan runs under m_alarmStatusMutex, and the end notifications are sent while it is
    // held.
    QMutexLocker l(&m_alarmStatusMutex);
    for (auto &entry : m_alarmStatus) {
        const int deviceId = entry.first;
        DEVICE_ALARM_STATUS &s = entry.second;
        for (int i = 0; i < ALARM_CHANNEL_MAX; ++i) {
            // Motion ends after its hold time: the state is cleared. A motion
            // alarm still within its hold time holds back nothing else: the
            // scan goes on, so other channels and alarm types end on time.
            if (s.motion.state[i]
                && OldEnough(t, s.motion.since[i], GetAlarmHoldTime(deviceId, NETSDK_DEVMSG_MOTION))) {
                s.motion.state[i] = 0;
                if (!s.motion.endReported[i])
                    NotifyDeviceAlarm(deviceId, i, NETSDK_DEVMSG_MOTION, false, t);
                s.motion.endReported[i] = 1;
            }
            // The others are reported ended once after their hold time; the
            // state stays until the device reports the channel inactive.
            struct { CHANNEL_ALARM_BLOCK *block; int type; } held[] = {
                {&s.videoLoss, NETSDK_DEVMSG_VIDEO_LOSS},
                {&s.tamper, NETSDK_DEVMSG_TAMPER},
                {&s.alarmIn, NETSDK_DEVMSG_ALARM_INPUT},
            };
            for (auto &h : held) {
                CHANNEL_ALARM_BLOCK &b = *h.block;
                if (!b.state[i] || b.endReported[i]
                    || !OldEnough(t, b.since[i], GetAlarmHoldTime(deviceId, h.type)))
                    continue;
                if (h.type == NETSDK_DEVMSG_VIDEO_LOSS)
                    qCDebug(lcLogin, "status %d:%d", i, b.state[i]);
                NotifyDeviceAlarm(deviceId, i, h.type, false, t);
                b.endReported[i] = 1;
            }
        }
    }
}

// Replaces any existing entry with a default-constructed one for the device, so both a log-in and
// a log-out start from it.
void CLoginDeviceMdl::ResetAlarmStatus(int deviceId)
{
    DEVICE_ALARM_STATUS fresh;
    fresh.nDeviceId = deviceId;
    QMutexLocker l(&m_alarmStatusMutex);
    m_alarmStatus[deviceId] = fresh;
}

// Without an entry, HandleDeviceMessage drops the device's messages and the alarm timer no longer
// sees it.
void CLoginDeviceMdl::EraseAlarmStatus(int deviceId)
{
    QMutexLocker l(&m_alarmStatusMutex);
    m_alarmStatus.erase(deviceId);
}

// Returns whether the device has an entry; out may be null to test only that.
bool CLoginDeviceMdl::GetAlarmStatus(int deviceId, DEVICE_ALARM_STATUS *out)
{
    QMutexLocker l(&m_alarmStatusMutex);
    auto it = m_alarmStatus.find(deviceId);
    if (it == m_alarmStatus.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}
