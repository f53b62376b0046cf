/*
 * Handles the configuration module's requests, notifications and responses: PTZ presets, tours,
 * moves and functions, remote configuration blocks shared with the user interface through the
 * block-loan table, decoder channel and screen-division settings, alarm outputs, network settings,
 * time sync and LAN device search. Each handler copies the device record through CDeviceAccess,
 * calls the vendor SDK, updates the data center only after the SDK succeeds, and answers through
 * Answer. A PTZ function or log-in read for a device that is not logged in is parked behind a
 * log-in request to the log-in module. The parking watch thread then posts an expiry notify back
 * into this module's own inbox when the wait runs out, and whichever of the log-in response or the
 * expiry comes first takes the parked request. A LAN search runs each vendor's SDK on its own
 * worker thread and orders some vendors after others.
 */
#include "devicelayer/logic/ConfigureMdl.h"

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/DataCenterTypes.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "devicelayer/logic/BlockLoans.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// With QtInfoMsg as the threshold, the qCDebug request trace is off unless the category is enabled
// at run time, while qCInfo lines are printed.
Q_LOGGING_CATEGORY(lcConfigure, "ovx.configure", QtInfoMsg)

namespace {

// PTZ commands of the function request whose parameter block carries a value.
constexpr int kPtzGoToPreset = 11;
// For a tour command the tour number goes in nValue1 and the stop flag in byStop; for go-to-preset
// the preset number goes in nValue2.
constexpr int kPtzTour = 14;

// Run kinds of PTZ_RUN_STATE that the function commands leave.
constexpr int kRunNone = 0;
constexpr int kRunLineScan = 1;
constexpr int kRunPattern = 2;
constexpr int kRunTour = 3;
// Left by command 40 (see RunKindOf).
constexpr int kRunFunction40 = 4;

// A configuration block of the remote-configuration host goes to the SDK in
// a buffer at least this long, so an SDK that writes or reads a whole block
// of a command it knows never runs past a shorter loan.
constexpr std::size_t kConfigScratchMin = sizeof(DECODER_CHANNEL_CONFIG);

// Copies `length` bytes of a loaned part into a fresh scratch buffer of at
// least kConfigScratchMin bytes; false when the loan is gone.
bool ReadLoan(CBlockLoanTable *loans, unsigned seq, int part, std::size_t length, std::vector<char> *out)
{
    // The buffer is zero-filled past `length`. For example, a 16-byte loan yields a buffer of
    // sizeof(DECODER_CHANNEL_CONFIG) bytes whose first 16 bytes come from the loan and whose
    // remaining bytes are zero.
    out->assign(std::max(length, kConfigScratchMin), 0);
    // Only `length` bytes are copied; a negative result from Read counts as a loan that is gone.
    return loans->Read(seq, part, 0, out->data(), length) >= 0;
}

// How long the destructor waits for a search worker beyond its search.
constexpr unsigned long kWorkerJoinMarginMs = 5000;

// Bounds are inclusive (min..255). Callers check with this before narrowing to std::uint8_t, so
// 256 is rejected instead of wrapping to 0.
bool InByte(int value, int min = 0)
{
    return value >= min && value <= 255;
}

// The bytes of the entry of decoder channel n within configuration 49.
constexpr std::size_t DecoderEntryOffset(int channel)
{
    // The offset is not bounds-checked; callers keep the channel below DECODER_CHANNEL_MAX.
    // Channel 2, for example, is stChannel's offset plus two entry sizes.
    return offsetof(DECODER_CHANNEL_CONFIG, stChannel) + sizeof(DECODER_CHANNEL_ENTRY) * std::size_t(channel);
}

// The PTZ run kind a function command leaves; false when it leaves the
// run state as it is.
bool RunKindOf(int command, bool stop, int *kind)
{
    // Command 14 with stop gives kRunNone, 44 gives line scan, and 41, 45 and 49 clear the run
    // kind. Any other command, such as 11 or 42, returns false and the stored state stays
    // untouched.
    switch (command) {
    case kPtzTour: *kind = stop ? kRunNone : kRunTour; return true;
    case 40: *kind = kRunFunction40; return true;
    case 44: *kind = kRunLineScan; return true;
    case 48: *kind = kRunPattern; return true;
    case 41:
    case 45:
    case 49: *kind = kRunNone; return true;
    default: return false;
    }
}

} // namespace

// A copy of the device of a message, taken under the data center's device
// lock, with its SDK, held for one handler: an edit or a new log-in meanwhile
// cannot tear the address, user and password sent to the SDK.
class CConfigureMdl::CDeviceAccess
{
public:
    // m_found is true only when there is a data center and CopyDevice succeeds. The SDK is looked
    // up by the copy's nDevFac only then, so m_sdk stays null for a missing device.
    CDeviceAccess(const CONFIGURE_MODULE_SERVICES &services, int deviceId)
        : m_found(services.pDataCenter && services.pDataCenter->CopyDevice(deviceId, &m_copy))
    {
        if (m_found && services.pSdkManager)
            m_sdk = services.pSdkManager->GetNetSDK(m_copy.nDevFac);
    }
    // Copying is deleted; an access lives as a local or behind a unique_ptr for the length of one
    // handler.
    CDeviceAccess(const CDeviceAccess &) = delete;
    CDeviceAccess &operator=(const CDeviceAccess &) = delete;

    // True even when no SDK is loaded for the device's vendor; Ready also needs the SDK.
    bool HasDevice() const { return m_found; }
    // The device and its SDK are there.
    bool Ready() const { return m_found && m_sdk; }
    // The handler's own copy (null when there is no device).
    DEVICE_INFO *Device() { return m_found ? &m_copy : nullptr; }
    // Null whenever Ready() is false, so callers check Ready() (or get a handle from
    // GetConfigHandle) before using it.
    CNetSDK *Sdk() const { return m_sdk; }
    // The log-in handle, 0 when there is none (or no device).
    int LoginHandle() const { return m_found ? m_copy.lLoginHandle : 0; }

private:
    // Left unfilled when the device is not found; Device() and LoginHandle() never expose it in
    // that case.
    DEVICE_INFO m_copy;
    bool m_found = false;
    CNetSDK *m_sdk = nullptr;
};

// Services the caller leaves null are filled with the process-wide instances, so the handlers
// below never check them for null (except pSdkManager in the network and search handlers).
CConfigureMdl::CConfigureMdl(CLogicMdl *hub, const CONFIGURE_MODULE_SERVICES &services)
    : CProcessBase(hub, false), m_services(services)
{
    if (!m_services.pSdkManager)
        m_services.pSdkManager = CSDKManager::Instance();
    if (!m_services.pDataCenter)
        m_services.pDataCenter = CDataCenter::GetInstance();
    if (!m_services.pLoans)
        m_services.pLoans = CBlockLoanTable::Instance();
    if (!m_services.clock)
        m_services.clock = CClock::System();
    // A negative wait is clamped to 0. With nLoginWaitMs of -5, a parked request's deadline is the
    // moment it is parked, so the watch expires it on its next pass.
    m_services.nLoginWaitMs = std::max(0, m_services.nLoginWaitMs);
    m_services.nSearchWaitMs = std::max(0, m_services.nSearchWaitMs);

    for (int i = 0; i < CONFIGURE_SEARCH_WORKERS; ++i) {
        // A worker's stop time-out is the LAN search time-out plus the 5000 ms margin, matching
        // the join deadline used in the destructor.
        m_workers[i].SetStopTimeout(int(LAN_SEARCH_TIMEOUT_MS + kWorkerJoinMarginMs));
        m_workers[i].setObjectName(QStringLiteral("ConfigSearch%1").arg(i));
    }
    m_parkWatch.setObjectName(QStringLiteral("ConfigParkWatch"));
    m_parkWatch.SetThreadFunc(&CConfigureMdl::ParkWatchThread, this);
    // The parking watch runs from construction until m_shutdown is stopped; the search workers
    // only start with a search.
    m_parkWatch.start(QThread::InheritPriority);
}

CConfigureMdl::~CConfigureMdl()
{
    // Stop halts dispatch first, so no new search or park can start while StopWorkers joins the
    // threads.
    Stop();
    StopWorkers(CCloseDown::Deadline(int(LAN_SEARCH_TIMEOUT_MS + kWorkerJoinMarginMs)));
}

// Stopping m_shutdown ends the watch loop and any WaitForWorker, and stopping m_parkWake wakes a
// watch sleeping with nothing parked. The result is true only when the watch and every worker
// joined within the one shared deadline.
bool CConfigureMdl::StopWorkers(const CJoinDeadline &deadline)
{
    m_shutdown.Stop();
    m_parkWake.Stop();
    bool ok = deadline.Join(&m_parkWatch, "configuration parking worker");
    // A search ends within its time-out; the workers post through the hub,
    // which outlives its modules.
    for (CMyThread &worker : m_workers)
        ok = deadline.Join(&worker, "LAN search worker") && ok;
    return ok;
}

// Both events are signalled before the base Stop, so the parking watch leaves any wait rather than
// keeping the module's shutdown waiting.
bool CConfigureMdl::Stop(unsigned long timeout)
{
    m_shutdown.Stop();
    m_parkWake.Stop();
    return CProcessBase::Stop(timeout);
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

int CConfigureMdl::DealWithOneRequest(PROCESS_PACKET *packet)
{
    qCDebug(lcConfigure) << "request" << packet->msg.nCommand << "device" << packet->msg.nDeviceId;
    // Each handler returns 0 once it has answered; on -1 the handler has sent no answer of its
    // own. An unknown command also gives -1.
    switch (packet->msg.nCommand) {
    case CMD_GET_PRESETS: return HandleGetPresets(packet);
    case CMD_SET_PRESET: return HandleSetPreset(packet);
    case CMD_DELETE_PRESET: return HandleDeletePreset(packet);
    case CMD_GET_TOUR: return HandleGetTour(packet);
    case CMD_ADD_TOUR_POINT: return HandleAddTourPoint(packet);
    case CMD_DELETE_TOUR_POINT: return HandleDeleteTourPoint(packet);
    case CMD_CLEAR_TOUR: return HandleClearTour(packet);
    case CMD_PTZ_DIRECTION:
    case CMD_PTZ_LENS: return HandlePtzMove(packet);
    // False lets the handler park the request behind a log-in.
    case CMD_PTZ_FUNCTION: return HandlePtzFunction(packet, false);
    case CMD_GET_REMOTE_CONFIG: return HandleGetRemoteConfig(packet);
    case CMD_SET_REMOTE_CONFIG: return HandleSetRemoteConfig(packet);
    case CMD_GET_CHANNEL_NAME: return HandleGetChannelName(packet);
    case CMD_SET_CHANNEL_NAME: return HandleSetChannelName(packet);
    case CMD_GET_DIGITAL_CHANNEL_TOUR: return HandleGetDigitalChannelTour(packet);
    case CMD_SET_DIGITAL_CHANNEL_TOUR: return HandleSetDigitalChannelTour(packet);
    case CMD_SET_DECODER_LINK: return HandleSetDecoderLink(packet);
    case CMD_GET_SCREEN_DIVISION: return HandleGetScreenDivision(packet);
    case CMD_SET_SCREEN_DIVISION: return HandleSetScreenDivision(packet);
    case CMD_LOGIN_READ_CONFIG: return HandleLoginReadConfig(packet, false);
    case CMD_ALARM_OUTPUT: return HandleAlarmOutput(packet);
    case CMD_SET_DEVICE_NETWORK: return HandleSetDeviceNetwork(packet);
    case CMD_SET_NETWORK_OVER_LAN: return HandleSetNetworkOverLan(packet);
    default: return -1;
    }
}

// Notifications send no answer. Known commands return 0, unknown ones -1.
int CConfigureMdl::DealWithOneNotify(PROCESS_PACKET *packet)
{
    switch (packet->msg.nCommand) {
    case CMD_SYNC_DEVICE_TIME:
        HandleSyncTime(*packet);
        return 0;
    case CMD_LAN_SEARCH:
        // Runs on the dispatch thread and can block in WaitForWorker for up to nSearchWaitMs for
        // each ordered vendor.
        HandleSearchDevice();
        return 0;
    case CMD_LOGIN_DEVICE:
        // The parking watch's expiry of a parked request (only this module
        // sends it, into its own inbox).
        if (packet->nSrcModule == MODULE_CONFIGURE)
            ExpireParked(packet->msg.nContextId);
        return 0;
    default:
        return -1;
    }
}

// The only requests this module sends are the log-in requests of parked work, so every response
// goes to ResumeAfterLogin, which ignores those it cannot match.
int CConfigureMdl::DealWithOneResponse(PROCESS_PACKET *response, PROCESS_PACKET *request)
{
    ResumeAfterLogin(*response, *request);
    return 0;
}

// MakeResponse fills the response from the request before `edit` changes fields, so an edit such
// as clearing nParam5 overrides what MakeResponse set.
template <typename Edit>
void CConfigureMdl::Answer(const PROCESS_PACKET &request, int result, Edit edit)
{
    PROCESS_PACKET response;
    MakeResponse(request, &response, result);
    edit(response.msg);
    SendMessage(&response);
}

void CConfigureMdl::Answer(const PROCESS_PACKET &request, int result)
{
    Answer(request, result, [](PROCESS_MSG &) {});
}

// ---------------------------------------------------------------------------
// Parking behind a log-in
// ---------------------------------------------------------------------------

int CConfigureMdl::ParkBehindLogin(const PROCESS_PACKET &packet)
{
    // The log-in request is a copy of the parked packet, re-addressed to the log-in module. Its
    // context id is the id ParkRequest returns for the stored original, and the response's request
    // packet carries it back.
    PROCESS_PACKET login = packet;
    login.msg.nCommand = CMD_LOGIN_DEVICE;
    login.msg.nKind = MSG_REQUEST;
    login.msg.nResult = 0;
    login.nSrcModule = MODULE_CONFIGURE;
    login.nDstModule = MODULE_LOGIN;
    login.msg.nContextId = ParkRequest(&packet);
    {
        QMutexLocker l(&m_parkMutex);
        // NowMs is read under the mutex and the wait is the same for every park, so appending
        // keeps the deque in deadline order as long as the clock never goes back, and the watch
        // only ever looks at the front.
        m_parkDeadlines.emplace_back(m_services.clock->NowMs() + m_services.nLoginWaitMs, login.msg.nContextId);
    }
    // Wakes a watch sleeping with nothing parked; the watch resets this event only under
    // m_parkMutex when the deque is empty, so this wake-up cannot be lost.
    m_parkWake.Stop();
    // The deadline is registered before the request goes out, so even an immediate response finds
    // the request parked. Returning 0 marks the request as handled; ResumeAfterLogin or
    // ExpireParked answers it later.
    SendMessage(&login);
    return 0;
}

// TakeParkedRequest removes the request, so only one of a log-in response and an expiry ever acts
// on it.
void CConfigureMdl::ResumeAfterLogin(const PROCESS_PACKET &response, const PROCESS_PACKET &request)
{
    PROCESS_PACKET parked;
    if (TakeParkedRequest(request.msg.nContextId, &parked) != 0)
        return;   // answered already (its wait ended) or never parked
    int result = -1;
    const int login = response.msg.nResult;
    // Log-in results 0 and 1 both count as success. The parked handler runs again with resumed
    // set, so a device still not logged in fails with -1 instead of parking a second time.
    if (response.msg.nCommand == CMD_LOGIN_DEVICE && (login == 0 || login == 1)) {
        if (parked.msg.nCommand == CMD_PTZ_FUNCTION)
            result = HandlePtzFunction(&parked, true);
        else if (parked.msg.nCommand == CMD_LOGIN_READ_CONFIG)
            result = HandleLoginReadConfig(&parked, true);
    }
    // A handler that succeeded has answered itself; a failed log-in, any other command, or a
    // failing handler gets its result (-1 or the handler's) here.
    if (result != 0)
        Answer(parked, result);
}

// Reached only through the watch's expiry notify. A request already resumed is no longer parked,
// so it is not answered twice.
void CConfigureMdl::ExpireParked(int parkedId)
{
    PROCESS_PACKET parked;
    if (TakeParkedRequest(parkedId, &parked) != 0)
        return;
    qCInfo(lcConfigure) << "no log-in answer in time for command" << parked.msg.nCommand << "of device"
                        << parked.msg.nDeviceId;
    Answer(parked, -1);
}

// Thread entry; `arg` is the module passed to SetThreadFunc in the constructor.
int CConfigureMdl::ParkWatchThread(void *arg)
{
    static_cast<CConfigureMdl *>(arg)->ParkWatchLoop();
    return 0;
}

// Each pass looks at the earliest deadline, sleeps until it is due or the module stops, then pops
// it and posts an expiry. The clock is held as a shared_ptr for the loop's whole run.
void CConfigureMdl::ParkWatchLoop()
{
    const std::shared_ptr<CClock> clock = m_services.clock;
    while (!m_shutdown.IsStopped()) {
        bool have = false;
        std::pair<qint64, int> next;
        {
            QMutexLocker l(&m_parkMutex);
            if (!m_parkDeadlines.empty()) {
                have = true;
                next = m_parkDeadlines.front();
            } else {
                // The reset happens under the same lock that ParkBehindLogin holds while
                // appending. A park before the reset leaves the deque non-empty on the next pass,
                // and a park after it signals the event again.
                m_parkWake.Reset();
            }
        }
        if (!have) {
            // Rechecked so a stop that came between the loop test and the reset does not leave the
            // thread asleep.
            if (m_shutdown.IsStopped())
                break;
            // Nothing parked: asleep until a request is, or the module stops.
            clock->WaitUntil(CClock::kNoDeadline, m_parkWake);
            continue;
        }
        const qint64 left = next.first - clock->NowMs();
        if (left > 0) {
            // The wait is on m_shutdown, not m_parkWake, because newer deadlines are never earlier
            // than the front. It lasts at most kMaxRealWaitMs and the front is checked again after
            // each wait.
            clock->WaitFor(int(std::min<qint64>(left, CClock::kMaxRealWaitMs)), m_shutdown);
            continue;
        }
        {
            QMutexLocker l(&m_parkMutex);
            // Only this thread pops and appends go to the back, so the element removed is the
            // `next` read above.
            m_parkDeadlines.pop_front();
        }
        PROCESS_PACKET expiry;
        expiry.msg.nCommand = CMD_LOGIN_DEVICE;
        expiry.msg.nKind = MSG_NOTIFY;
        expiry.msg.nContextId = next.second;
        expiry.nSrcModule = MODULE_CONFIGURE;
        expiry.nDstModule = MODULE_CONFIGURE;
        // The expiry goes into this module's own inbox as a notify, so ExpireParked runs on the
        // dispatch thread, in order with ResumeAfterLogin.
        PushMessage(&expiry);
    }
}

// ---------------------------------------------------------------------------
// Configuration handle
// ---------------------------------------------------------------------------

int CConfigureMdl::GetConfigHandle(CDeviceAccess &access)
{
    // Returns 0 when there is no device or SDK. Devices other than P2P V1 with byConfigLogin use
    // their normal log-in handle; those get a second, configuration log-in made on first use and
    // stored in the data center's shared record.
    if (!access.Ready())
        return 0;
    DEVICE_INFO *device = access.Device();
    if (device->nLoginType != LOGIN_TYPE_P2P_V1 || !device->byConfigLogin)
        return device->lLoginHandle;
    if (device->lConfigHandle == 0) {
        // The fixed fields go through std::string so the SDK gets terminated text from c_str().
        const std::string address = FixedFieldBytes(device->szAddress);
        const std::string user = FixedFieldBytes(device->szUserName);
        const std::string password = FixedFieldBytes(device->szPassword);
        DEVICE_LOGIN_PARAM param = {};
        const int handle = access.Sdk()->LoginDevice(address.c_str(), device->nPort, user.c_str(), password.c_str(),
                                                     &param, NETSDK_LOGIN_P2P_V1_CONFIG);
        // The shared record changes under the data center's device lock.
        if (handle != 0 && m_services.pDataCenter->SetDeviceConfigHandle(device->nID, handle))
            return handle;
    }
    // This is the cached configuration handle, or 0 when the configuration log-in or storing its
    // handle failed.
    return device->lConfigHandle;
}

// PTZ commands always use the normal log-in handle, even for devices that have a configuration
// handle, and fail when that handle is 0.
bool CConfigureMdl::SendPtz(CDeviceAccess &access, int channel, int command, PTZ_CONTROL_PARAM *param, void *block,
                            int count)
{
    return access.Ready() && access.LoginHandle()
           && access.Sdk()->SendPtzCtrl(access.LoginHandle(), channel, command, param, block, count, false);
}

// Takes a fresh device copy for a single PTZ call.
bool CConfigureMdl::SendPtz(int deviceId, int channel, int command, PTZ_CONTROL_PARAM *param, void *block, int count)
{
    CDeviceAccess access(m_services, deviceId);
    return SendPtz(access, channel, command, param, block, count);
}

// ---------------------------------------------------------------------------
// Presets and tours
// ---------------------------------------------------------------------------

int CConfigureMdl::HandleGetPresets(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &msg = packet->msg;
    PTZ_CONTROL_PARAM param = {};
    param.byRead = 1;
    std::unique_ptr<PTZ_PRESET_BLOCK> answer(new PTZ_PRESET_BLOCK());
    if (!SendPtz(msg.nDeviceId, msg.nChannel, NETSDK_PTZ_GET_PRESETS, &param, answer.get()))
        return -1;
    // The count the SDK reports is clamped to 0..PTZ_PRESET_MAX before it is used as a loop bound,
    // so a reported -3 stores no presets.
    answer->nCount = std::max(0, std::min<int>(answer->nCount, PTZ_PRESET_MAX));
    for (int i = 0; i < answer->nCount; ++i)
        answer->stPresets[i].szName[sizeof(answer->stPresets[i].szName) - 1] = '\0';
    m_services.pDataCenter->SetPresets(MakeChannelKey(msg.nDeviceId, msg.nChannel), *answer);
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandleSetPreset(PROCESS_PACKET *packet)
{
    const SetPresetMsg m = SetPresetMsg::From(packet->msg);
    // The preset number must be within the preset range, and channel, value3 and value4 must each
    // fit a byte, because all are narrowed to std::uint8_t below.
    if (m.preset < PTZ_PRESET_NUMBER_MIN || m.preset > PTZ_PRESET_NUMBER_MAX || !InByte(m.channel)
        || !InByte(m.value3) || !InByte(m.value4))
        return -1;
    PTZ_CONTROL_PARAM param = {};
    // The preset number goes both in nValue2 and in the preset block given to the SDK.
    param.nValue2 = m.preset;
    PTZ_PRESET_INFO preset = {};
    preset.byChannel = std::uint8_t(m.channel);
    preset.byPresetNo = std::uint8_t(m.preset);
    preset.byValue3 = std::uint8_t(m.value3);
    preset.byValue4 = std::uint8_t(m.value4);
    CopyFixedText(preset.szName, sizeof(preset.szName), m.name);
    if (!SendPtz(m.deviceId, m.channel, NETSDK_PTZ_SET_PRESET, &param, &preset))
        return -1;
    // The cache changes only after the device accepted the preset.
    m_services.pDataCenter->UpdatePreset(MakeChannelKey(m.deviceId, m.channel), &preset);
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandleDeletePreset(PROCESS_PACKET *packet)
{
    const DeletePresetMsg m = DeletePresetMsg::From(packet->msg);
    if (m.preset < PTZ_PRESET_NUMBER_MIN || m.preset > PTZ_PRESET_NUMBER_MAX)
        return -1;
    PTZ_CONTROL_PARAM param = {};
    param.nValue2 = m.preset;
    // The delete carries only the preset number in nValue2.
    if (!SendPtz(m.deviceId, m.channel, NETSDK_PTZ_DELETE_PRESET, &param))
        return -1;
    PTZ_PRESET_INFO preset = {};
    preset.byPresetNo = std::uint8_t(m.preset);
    const std::string key = MakeChannelKey(m.deviceId, m.channel);
    m_services.pDataCenter->RemovePreset(key, &preset);
    // The same record, which holds only the preset number, is given to the tour-point removal, so
    // the cache also drops tour points that use this preset.
    m_services.pDataCenter->RemoveTourPoint(key, &preset);
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandleGetTour(PROCESS_PACKET *packet)
{
    const PROCESS_MSG &msg = packet->msg;
    PTZ_CONTROL_PARAM param = {};
    param.byRead = 1;
    std::unique_ptr<PTZ_TOUR_BLOCK> answer(new PTZ_TOUR_BLOCK());
    if (!SendPtz(msg.nDeviceId, msg.nChannel, NETSDK_PTZ_GET_TOURS, &param, answer.get()))
        return -1;
    // Both counts are clamped before they index stTours and stPoints, so a bad SDK count cannot
    // run past either array.
    answer->nCount = std::max(0, std::min<int>(answer->nCount, PTZ_TOUR_MAX));
    for (int i = 0; i < answer->nCount; ++i) {
        PTZ_TOUR_INFO &tour = answer->stTours[i];
        tour.byPointCount = std::uint8_t(std::min<int>(tour.byPointCount, PTZ_TOUR_POINT_MAX));
        for (int j = 0; j < tour.byPointCount; ++j)
            tour.stPoints[j].szName[sizeof(tour.stPoints[j].szName) - 1] = '\0';
    }
    m_services.pDataCenter->SetAllTours(MakeChannelKey(msg.nDeviceId, msg.nChannel), answer.get());
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandleAddTourPoint(PROCESS_PACKET *packet)
{
    const AddTourPointMsg m = AddTourPointMsg::From(packet->msg);
    // All six values are narrowed to bytes or 16-bit fields below, so each must lie in 0..255, and
    // the preset must also be at least PTZ_PRESET_NUMBER_MIN.
    if (!InByte(m.channel) || !InByte(m.tour) || !InByte(m.preset, PTZ_PRESET_NUMBER_MIN) || !InByte(m.value)
        || !InByte(m.speed) || !InByte(m.stayTime))
        return -1;
    PTZ_CONTROL_PARAM param = {};
    param.nValue1 = m.tour;
    param.nValue2 = m.preset;
    param.nValue3 = m.value;
    param.nValue4 = m.speed;
    param.nValue5 = m.stayTime;
    if (!SendPtz(m.deviceId, m.channel, NETSDK_PTZ_ADD_TOUR_POINT, &param))
        return -1;
    // The cached point is built only after the device accepted the new point.
    TOUR_POINT_RECORD point;
    point.wChannel = std::uint16_t(m.channel);
    point.wTour = std::uint16_t(m.tour);
    point.point.byStayTime = std::uint8_t(m.stayTime);
    point.point.byPresetNo = std::uint8_t(m.preset);
    point.point.byValue3 = std::uint8_t(m.speed);
    point.point.byValue4 = std::uint8_t(m.value);
    m_services.pDataCenter->AppendTourPoint(MakeChannelKey(m.deviceId, m.channel), &point);
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandleDeleteTourPoint(PROCESS_PACKET *packet)
{
    const DeleteTourPointMsg m = DeleteTourPointMsg::From(packet->msg);
    // stayTime is sent in nValue5 but is not used in the cached record.
    if (!InByte(m.channel) || !InByte(m.tour) || !InByte(m.preset, PTZ_PRESET_NUMBER_MIN))
        return -1;
    PTZ_CONTROL_PARAM param = {};
    param.nValue1 = m.tour;
    param.nValue2 = m.preset;
    param.nValue5 = m.stayTime;
    if (!SendPtz(m.deviceId, m.channel, NETSDK_PTZ_DELETE_TOUR_POINT, &param))
        return -1;
    const std::string key = MakeChannelKey(m.deviceId, m.channel);
    TOUR_POINT_RECORD point;
    point.wChannel = std::uint16_t(m.channel);
    point.wTour = std::uint16_t(m.tour);
    // The cached preset's details are used when the preset is known; otherwise a blank point
    // carries only the preset number.
    if (!m_services.pDataCenter->FindPreset(key, m.preset, &point.point)) {
        point.point = PTZ_PRESET_INFO();
        point.point.byPresetNo = std::uint8_t(m.preset);
    }
    m_services.pDataCenter->DeleteTourPoint(key, &point, -1);
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandleClearTour(PROCESS_PACKET *packet)
{
    const ClearTourMsg m = ClearTourMsg::From(packet->msg);
    // Only the tour number is narrowed-checked; it goes in nValue1.
    if (!InByte(m.tour))
        return -1;
    PTZ_CONTROL_PARAM param = {};
    param.nValue1 = m.tour;
    if (!SendPtz(m.deviceId, m.channel, NETSDK_PTZ_CLEAR_TOUR, &param))
        return -1;
    // The whole tour leaves the cache once the device has cleared it.
    m_services.pDataCenter->RemoveTour(MakeChannelKey(m.deviceId, m.channel), m.tour);
    Answer(*packet, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// PTZ movement and functions
// ---------------------------------------------------------------------------

int CConfigureMdl::HandlePtzMove(PROCESS_PACKET *packet)
{
    const PtzControlMsg m = PtzControlMsg::From(packet->msg);
    PTZ_CONTROL_PARAM param = {};
    // A direction move carries the value in both nValue1 and nValue2, a lens move only in nValue2.
    // The SDK command is the message's own, and the PTZ run state is not touched.
    if (packet->msg.nCommand == CMD_PTZ_DIRECTION)
        param.nValue1 = m.value;
    param.nValue2 = m.value;
    param.byStop = m.stop ? 1 : 0;
    if (!SendPtz(m.deviceId, m.channel, m.command, &param, nullptr, 0))
        return -1;
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandlePtzFunction(PROCESS_PACKET *packet, bool resumed)
{
    const PtzControlMsg m = PtzControlMsg::From(packet->msg);
    CDeviceAccess access(m_services, m.deviceId);
    if (!access.HasDevice())
        return -1;
    // A device that is not logged in is parked once. When resumed, the device state is still not
    // logged in after the log-in, so the handler returns -1 and ResumeAfterLogin answers with it.
    if (m_services.pDataCenter->GetDeviceState(m.deviceId) == DEVICE_STATE_NOT_LOGGED_IN)
        return resumed ? -1 : ParkBehindLogin(*packet);

    PTZ_CONTROL_PARAM param = {};
    // Go-to-preset puts the value in nValue2, a tour puts it in nValue1 along with the stop flag,
    // and commands 42–49, 53 and 54 put it in nValue1; any other command is sent with all
    // parameters zero.
    if (m.command == kPtzGoToPreset) {
        param.nValue2 = m.value;
    } else if (m.command == kPtzTour) {
        param.nValue1 = m.value;
        param.byStop = m.stop ? 1 : 0;
    } else if ((m.command >= 42 && m.command <= 49) || m.command == 53 || m.command == 54) {
        param.nValue1 = m.value;
    }
    if (!SendPtz(access, m.channel, m.command, &param, nullptr, 0))
        return -1;

    int kind = kRunNone;
    // The stored state is read first and only the device id and run kind change. A missing state
    // starts from a default-constructed one: after command 44, for example, runningFunction is
    // kRunLineScan.
    if (RunKindOf(m.command, m.stop, &kind)) {
        const std::string key = MakeChannelKey(m.deviceId, m.channel);
        PTZ_RUN_STATE state;
        if (m_services.pDataCenter->GetPtzRunState(key, &state) != 0)
            state = PTZ_RUN_STATE();
        state.nDeviceId = m.deviceId;
        state.runningFunction = kind;
        m_services.pDataCenter->SetPtzRunState(key, state);
    }
    Answer(*packet, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// Remote configuration blocks, channel names
// ---------------------------------------------------------------------------

int CConfigureMdl::OpenLoanedConfig(const PROCESS_PACKET &packet, int deviceId,
                                    std::unique_ptr<CDeviceAccess> *access, std::size_t *length,
                                    std::vector<char> *block)
{
    // Returns the configuration handle, or 0 on any failure, with `block` holding a copy of the
    // loaned block. The block's length is returned through `length` so the caller writes back only
    // that many bytes.
    const unsigned seq = packet.msg.nSeq;
    CBlockLoanTable *loans = m_services.pLoans;
    // Loans are keyed by the user interface's sequence numbers.
    if (packet.nSrcModule != MODULE_UI)
        return 0;
    *length = loans->Length(seq, BLOCK_LOAN_BLOCK);
    if (*length == 0)
        return 0;
    // The access is returned to the caller because the handle and SDK it hands out belong to that
    // one device copy.
    access->reset(new CDeviceAccess(m_services, deviceId));
    const int handle = GetConfigHandle(**access);
    if (!handle)
        return 0;
    if (!ReadLoan(loans, seq, BLOCK_LOAN_BLOCK, *length, block))
        return 0;
    return handle;
}

int CConfigureMdl::HandleGetRemoteConfig(PROCESS_PACKET *packet)
{
    const RemoteConfigMsg m = RemoteConfigMsg::From(packet->msg);
    const unsigned seq = packet->msg.nSeq;
    CBlockLoanTable *loans = m_services.pLoans;
    std::unique_ptr<CDeviceAccess> access;
    std::size_t length = 0;
    std::vector<char> output;
    // `output` already holds the caller's block, padded with zeros, so the SDK can read the block
    // it is asked to fill.
    const int handle = OpenLoanedConfig(*packet, m.deviceId, &access, &length, &output);
    if (!handle)
        return -1;
    std::vector<char> input;
    const std::size_t inputLength = loans->Length(seq, BLOCK_LOAN_INPUT);
    // The input loan is optional; when it is absent the SDK gets a null input.
    if (inputLength && !ReadLoan(loans, seq, BLOCK_LOAN_INPUT, inputLength, &input))
        return -1;
    if (!access->Sdk()->GetDevConfig(handle, m.configCommand, m.configChannel, input.empty() ? nullptr : input.data(),
                                    output.data(), CONFIG_READ_TIMEOUT_MS, m.extra, false))
        return -1;
    // Only the loan's own length is written back, never the larger scratch buffer.
    if (!loans->Write(seq, BLOCK_LOAN_BLOCK, 0, output.data(), length))
        return -1;   // the caller's wait ended meanwhile
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandleSetRemoteConfig(PROCESS_PACKET *packet)
{
    const RemoteConfigMsg m = RemoteConfigMsg::From(packet->msg);
    std::unique_ptr<CDeviceAccess> access;
    std::size_t length = 0;
    std::vector<char> block;
    // The SDK gets the scratch copy of the loaned block, at least kConfigScratchMin bytes long.
    const int handle = OpenLoanedConfig(*packet, m.deviceId, &access, &length, &block);
    if (!handle)
        return -1;
    if (!access->Sdk()->SetDevConfig(handle, m.configCommand, m.configChannel, block.data(), m.extra, false))
        return -1;
    // The answer goes out with nParam5 cleared.
    Answer(*packet, 0, [](PROCESS_MSG &r) { r.nParam5 = 0; });
    return 0;
}

int CConfigureMdl::HandleGetChannelName(PROCESS_PACKET *packet)
{
    const int deviceId = packet->msg.nDeviceId;
    CDeviceAccess access(m_services, deviceId);
    // Channel names use the configuration handle and channel -1, reading all channels in one
    // block.
    const int handle = GetConfigHandle(access);
    if (!handle)
        return -1;
    std::unique_ptr<ZR_CHANNELNAME_CFG> names(new ZR_CHANNELNAME_CFG());
    if (!access.Sdk()->GetDevConfig(handle, NETSDK_CFG_CHANNEL_NAME, -1, nullptr, names.get(),
                                    CONFIG_READ_TIMEOUT_MS, 0, false))
        return -1;
    // Every entry's last byte is forced to NUL before the names reach the data center.
    for (ZR_CHANNELNAME_ENTRY &entry : names->stChannel)
        entry.szName[sizeof(entry.szName) - 1] = '\0';
    m_services.pDataCenter->SetChannelNames(deviceId, names.get());
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandleSetChannelName(PROCESS_PACKET *packet)
{
    const int deviceId = packet->msg.nDeviceId;
    CDeviceAccess access(m_services, deviceId);
    if (!access.Ready())
        return -1;
    std::unique_ptr<ZR_CHANNELNAME_CFG> names(new ZR_CHANNELNAME_CFG());
    // The names sent are the ones cached in the data center, not taken from the message; with
    // nothing cached the request fails before any log-in.
    if (m_services.pDataCenter->GetChannelNames(deviceId, names.get()) != 0)
        return -1;
    const int handle = GetConfigHandle(access);
    if (!handle)
        return -1;
    if (!access.Sdk()->SetDevConfig(handle, NETSDK_CFG_CHANNEL_NAME, -1, names.get(), 0, false))
        return -1;
    Answer(*packet, 0, [](PROCESS_MSG &r) { r.nParam5 = 0; });
    return 0;
}

// ---------------------------------------------------------------------------
// Decoders: digital-channel tour, link, screen division, channel decoding
// ---------------------------------------------------------------------------

bool CConfigureMdl::OpenDecoderTourLoan(const PROCESS_PACKET &packet, std::unique_ptr<CDeviceAccess> *access)
{
    // nParam8 selects the decoder channel, and a negative value means the whole block. Only the
    // upper bound is checked here, since a negative channel takes the whole-block path.
    const int channel = packet.msg.nParam8;
    if (packet.nSrcModule != MODULE_UI || channel >= DECODER_CHANNEL_MAX)
        return false;
    // The loan must hold what is written: the whole block, or the channel's entry.
    const std::size_t need = channel < 0 ? sizeof(DECODER_CHANNEL_CONFIG)
                                         : DecoderEntryOffset(channel) + sizeof(DECODER_CHANNEL_ENTRY);
    if (m_services.pLoans->Length(packet.msg.nSeq, BLOCK_LOAN_BLOCK) < need)
        return false;
    access->reset(new CDeviceAccess(m_services, packet.msg.nDeviceId));
    // Decoder configuration uses the normal log-in handle, not GetConfigHandle.
    return (*access)->Ready() && (*access)->LoginHandle();
}

int CConfigureMdl::HandleGetDigitalChannelTour(PROCESS_PACKET *packet)
{
    const int channel = packet->msg.nParam8;
    const unsigned seq = packet->msg.nSeq;
    CBlockLoanTable *loans = m_services.pLoans;
    std::unique_ptr<CDeviceAccess> access;
    if (!OpenDecoderTourLoan(*packet, &access))
        return -1;
    std::unique_ptr<DECODER_CHANNEL_CONFIG> block(new DECODER_CHANNEL_CONFIG());
    // A whole-block read starts from the caller's loaned block; a single-channel read starts from
    // zeros.
    if (channel < 0 && loans->Read(seq, BLOCK_LOAN_BLOCK, 0, block.get(), sizeof(*block)) < 0)
        return -1;
    if (!access->Sdk()->GetDevConfig(access->LoginHandle(), NETSDK_CFG_DECODER_CHANNELS, channel, nullptr,
                                    block.get(), CONFIG_READ_TIMEOUT_MS, 0, false))
        return -1;
    // A single channel's result writes only its own entry at its offset, leaving the rest of the
    // caller's loan as it was.
    const bool written = channel < 0
        ? loans->Write(seq, BLOCK_LOAN_BLOCK, 0, block.get(), sizeof(*block))
        : loans->Write(seq, BLOCK_LOAN_BLOCK, DecoderEntryOffset(channel), &block->stChannel[channel],
                       sizeof(DECODER_CHANNEL_ENTRY));
    if (!written)
        return -1;
    // Decoder handlers answer with result 1 on success, unlike most others here.
    Answer(*packet, 1);
    return 0;
}

int CConfigureMdl::HandleSetDigitalChannelTour(PROCESS_PACKET *packet)
{
    const int channel = packet->msg.nParam8;
    const unsigned seq = packet->msg.nSeq;
    std::unique_ptr<CDeviceAccess> access;
    if (!OpenDecoderTourLoan(*packet, &access))
        return -1;
    std::unique_ptr<DECODER_CHANNEL_CONFIG> block(new DECODER_CHANNEL_CONFIG());
    // The whole block is taken from the loan and sent with the requested channel number.
    if (m_services.pLoans->Read(seq, BLOCK_LOAN_BLOCK, 0, block.get(), sizeof(*block)) < 0)
        return -1;
    if (!access->Sdk()->SetDevConfig(access->LoginHandle(), NETSDK_CFG_DECODER_CHANNELS, channel, block.get(), 0,
                                    false))
        return -1;
    Answer(*packet, 1);
    return 0;
}

int CConfigureMdl::HandleSetDecoderLink(PROCESS_PACKET *packet)
{
    const DecoderLinkMsg m = DecoderLinkMsg::From(packet->msg);
    // The channel indexes stChannel directly below, so it must lie in 0..DECODER_CHANNEL_MAX-1.
    if (m.decoderChannel < 0 || m.decoderChannel >= DECODER_CHANNEL_MAX)
        return -1;
    CDeviceAccess decoder(m_services, m.decoderId);
    CDeviceAccess source(m_services, m.sourceId);
    // The decoder needs an SDK and a log-in; the source only needs a device record, whose address
    // and credentials are copied in.
    if (!decoder.Ready() || !source.HasDevice() || !decoder.LoginHandle())
        return -1;
    const int handle = decoder.LoginHandle();
    std::unique_ptr<DECODER_CHANNEL_CONFIG> block(new DECODER_CHANNEL_CONFIG());
    // The decoder's current configuration for the channel is read first, so only the fields set
    // below change.
    if (!decoder.Sdk()->GetDevConfig(handle, NETSDK_CFG_DECODER_CHANNELS, m.decoderChannel, nullptr, block.get(),
                                     CONFIG_READ_TIMEOUT_MS, 0, false))
        return -1;
    const DEVICE_INFO *src = source.Device();
    DECODER_CHANNEL_ENTRY &entry = block->stChannel[m.decoderChannel];
    entry.nEnable = 1;
    entry.nLinkMode = DECODER_LINK_SINGLE;
    entry.nCfgNumber = 0;
    REMOTE_CH_CFG &source0 = entry.stRemote[0];
    source0.nEnable = 1;
    CopyFixedField(source0.szAddress, src->szAddress);
    source0.nPort = src->nPort;
    CopyFixedField(source0.szUserName, src->szUserName);
    CopyFixedField(source0.szPassword, src->szPassword);
    source0.nDevType = 0;
    source0.nRemoteChannel = m.sourceChannel;
    source0.nTransport = 0;
    const bool written = decoder.Sdk()->SetDevConfig(handle, NETSDK_CFG_DECODER_CHANNELS, m.decoderChannel,
                                                     block.get(), 0, false);
    // The source's password does not stay in memory longer than needed.
    std::memset(source0.szPassword, 0, sizeof(source0.szPassword));
    if (!written)
        return -1;
    Answer(*packet, 1);
    return 0;
}

int CConfigureMdl::HandleGetScreenDivision(PROCESS_PACKET *packet)
{
    CDeviceAccess access(m_services, packet->msg.nDeviceId);
    if (!access.Ready() || !access.LoginHandle())
        return -1;
    SCREEN_DIVISION_CONFIG block = {};
    if (!access.Sdk()->GetDevConfig(access.LoginHandle(), NETSDK_CFG_SCREEN_DIVISION, -1, nullptr, &block,
                                    CONFIG_READ_TIMEOUT_MS, 0, false))
        return -1;
    const int mode = block.nMode;
    // The mode read from the device is returned in nParam2, with result 1.
    Answer(*packet, 1, [mode](PROCESS_MSG &r) { r.nParam2 = mode; });
    return 0;
}

int CConfigureMdl::HandleSetScreenDivision(PROCESS_PACKET *packet)
{
    const ScreenDivisionMsg m = ScreenDivisionMsg::From(packet->msg);
    // A single channel must be 0..31 because it becomes a bit of a 32-bit mask: channel 5 gives
    // 0x20.
    if (m.single && (m.channel < 0 || m.channel >= 32))
        return -1;
    CDeviceAccess access(m_services, m.deviceId);
    if (!access.Ready() || !access.LoginHandle())
        return -1;
    const int handle = access.LoginHandle();
    SCREEN_DIVISION_CONFIG block = {};
    if (!access.Sdk()->GetDevConfig(handle, NETSDK_CFG_SCREEN_DIVISION, -1, nullptr, &block, CONFIG_READ_TIMEOUT_MS,
                                    0, false))
        return -1;
    if (m.single) {
        block.nMode = 0;
        block.nChannelMask = std::int32_t(1u << m.channel);
        block.byChannel = std::uint8_t(m.channel);
    } else {
        // The device's channel count is clamped to 0..32. A count of 4 gives mask 0xF, and 32
        // takes the all-ones branch because a shift by 32 is undefined.
        const int channels = std::max(0, std::min(access.Device()->nTotalChannel, 32));
        block.nMode = 2;
        block.nChannelMask = std::int32_t(channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1u);
        block.byChannel = 0;
    }
    block.byOption = 0;
    if (!access.Sdk()->SetDevConfig(handle, NETSDK_CFG_SCREEN_DIVISION, -1, &block, 0, false))
        return -1;
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandleLoginReadConfig(PROCESS_PACKET *packet, bool resumed)
{
    const int deviceId = packet->msg.nDeviceId;
    const int channel = packet->msg.nChannel;
    CDeviceAccess access(m_services, deviceId);
    if (!access.HasDevice())
        return -1;
    // As with PTZ functions, a device that is not logged in is parked once and fails with -1 when
    // resumed.
    if (m_services.pDataCenter->GetDeviceState(deviceId) == DEVICE_STATE_NOT_LOGGED_IN)
        return resumed ? -1 : ParkBehindLogin(*packet);
    const int handle = GetConfigHandle(access);
    if (!handle)
        return -1;
    CHANNEL_SOURCE_CONFIG source = {};
    CHANNEL_DECODE_CONFIG decode = {};
    // Both configurations must be read; the second read passes -1 as its time-out.
    if (!access.Sdk()->GetDevConfig(handle, NETSDK_CFG_CHANNEL_SOURCE, channel, nullptr, &source,
                                    CONFIG_READ_TIMEOUT_MS, 0, false)
        || !access.Sdk()->GetDevConfig(handle, NETSDK_CFG_CHANNEL_DECODE, channel, nullptr, &decode, -1, 0, false))
        return -1;
    // The flag is true only when all three conditions hold.
    const bool flag = source.nSourceType == 8 && source.nProtocol != 10 && decode.byDecodeEnable != 0;
    PREVIEW_WINDOW_RECORD record;
    // A window with no stored record gets a fresh one keyed by device id with the channel as its
    // mode, and only svacEnabled is changed.
    if (m_services.pDataCenter->GetPreviewWindow(deviceId, channel, &record) != 0) {
        record = PREVIEW_WINDOW_RECORD();
        record.key = deviceId;
        record.mode = channel;
    }
    record.svacEnabled = flag;
    m_services.pDataCenter->SetPreviewWindow(deviceId, channel, record);
    Answer(*packet, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// Alarm outputs, network settings, time
// ---------------------------------------------------------------------------

int CConfigureMdl::HandleAlarmOutput(PROCESS_PACKET *packet)
{
    const AlarmOutputMsg m = AlarmOutputMsg::From(packet->msg);
    // Only alarm outputs are switched: another I/O type is not reported as done.
    if (m.ioType != NETSDK_IO_ALARM_OUTPUT || m.output < 0 || m.output > 32767)
        return -1;
    CDeviceAccess access(m_services, m.deviceId);
    const int handle = GetConfigHandle(access);
    if (!handle)
        return -1;
    ALARM_OUTPUT_PARAM block = {};
    block.nOutput = std::int16_t(m.output);
    block.byState = m.on ? 1 : 0;
    if (!access.Sdk()->IoControl(handle, NETSDK_IO_ALARM_OUTPUT, &block, int(sizeof(block))))
        return -1;
    Answer(*packet, 0, [](PROCESS_MSG &r) { r.nParam5 = 0; });
    return 0;
}

int CConfigureMdl::HandleSetDeviceNetwork(PROCESS_PACKET *packet)
{
    // The message is a local copy, so wiping its password below does not touch the packet. The
    // log-in uses the address and credentials from the message, not the data center.
    SetDeviceNetworkMsg m = SetDeviceNetworkMsg::From(packet->msg);
    CNetSDK *sdk = m_services.pSdkManager ? m_services.pSdkManager->GetNetSDK(m.login.nFac) : nullptr;
    int result = -1;
    if (sdk) {
        DEVICE_LOGIN_PARAM param = {};
        const int handle = sdk->LoginDevice(m.login.szIP, m.login.nPort, m.login.szUserName, m.login.szPassword,
                                            &param, NETSDK_LOGIN_DIRECT);
        if (handle != 0) {
            // The direct log-in is logged out whether or not the set succeeded.
            if (sdk->SetDevConfig(handle, NETSDK_CFG_NETWORK, -1, &m.settings, 1, false))
                result = 0;
            sdk->Logout(handle);
        }
    }
    std::memset(m.login.szPassword, 0, sizeof(m.login.szPassword));
    if (result != 0)
        return -1;
    Answer(*packet, 0);
    return 0;
}

int CConfigureMdl::HandleSetNetworkOverLan(PROCESS_PACKET *packet)
{
    SetNetworkOverLanMsg m = SetNetworkOverLanMsg::From(packet->msg);
    // The password is wiped at once; the SDK call below gets only m.block.
    std::memset(m.login.szPassword, 0, sizeof(m.login.szPassword));
    CNetSDK *sdk = m_services.pSdkManager ? m_services.pSdkManager->GetNetSDK(m.login.nFac) : nullptr;
    if (!sdk)
        return -1;
    const int r = sdk->SetConfigOverNet(1, -1, &m.block, int(sizeof(m.block)), NETWORK_OVER_LAN_TIMEOUT_MS);
    // SDK results 0 and 1 both count as success.
    if (r != 0 && r != 1)
        return -1;
    Answer(*packet, 0);
    return 0;
}

// A notify, so nothing is answered; without a configuration handle the time is not synced.
void CConfigureMdl::HandleSyncTime(const PROCESS_PACKET &packet)
{
    CDeviceAccess access(m_services, packet.msg.nDeviceId);
    if (const int handle = GetConfigHandle(access))
        access.Sdk()->SynDeviceTime(handle);
}

// ---------------------------------------------------------------------------
// LAN search
// ---------------------------------------------------------------------------

void CConfigureMdl::SendSearchResult(int result, int sdkCount, int vendor)
{
    // Goes to the user interface as a notify: result 0 for the start or a finished search, -1 for
    // a failure; sdkCount is non-zero only in the start message and vendor is -1 there.
    PROCESS_PACKET packet;
    packet.msg.nKind = MSG_NOTIFY;
    LanSearchResultMsg m;
    m.result = result;
    m.sdkCount = sdkCount;
    m.vendor = vendor;
    m.To(packet.msg);
    packet.nSrcModule = MODULE_CONFIGURE;
    packet.nDstModule = MODULE_UI;
    SendMessage(&packet);
}

// Collects the loaded SDKs, clears old results and announces the search with the SDK count. It
// then starts vendors with no ordering rule, and after that starts vendors 3, 5 and 1 behind the
// vendors they follow.
void CConfigureMdl::HandleSearchDevice()
{
    CSDKManager *manager = m_services.pSdkManager;
    if (!manager)
        return;
    std::vector<CNetSDK *> sdks;   // in vendor order
    for (CNetSDK *sdk = manager->FirstNetSDK(); sdk; sdk = manager->NextNetSDK())
        sdks.push_back(sdk);
    // Returns sdks.end() when no loaded SDK has that vendor.
    auto loaded = [&](int fac) {
        return std::find_if(sdks.begin(), sdks.end(), [fac](CNetSDK *s) { return s->Fac() == fac; });
    };
    // The old results go before anything of the new search can arrive.
    m_services.pDataCenter->ClearSearchResults();
    SendSearchResult(0, int(sdks.size()), -1);

    // Vendor 3 is held back only when vendor 11 is also loaded; otherwise it starts in the first
    // pass.
    const bool both3And11 = loaded(3) != sdks.end() && loaded(11) != sdks.end();
    int nextWorker = 0;
    int worker0 = -1, worker11 = -1, worker5 = -1;
    for (CNetSDK *sdk : sdks) {
        const int fac = sdk->Fac();
        if (fac == 5 || fac == 1 || (fac == 3 && both3And11))
            continue;
        int used = -1;
        StartSearch(sdk, &nextWorker, &used);
        if (fac == 0)
            worker0 = used;
        else if (fac == 11)
            worker11 = used;
    }
    // Vendor 3 searches after vendor 11, vendor 5 after vendor 0 and vendor 1
    // after vendor 5. A wait that ends at its bound starts the next anyway.
    if (both3And11) {
        // worker11 is -1 when vendor 11 failed to start, and then vendor 3 starts without waiting.
        if (worker11 >= 0)
            WaitForWorker(worker11);
        int used = -1;
        StartSearch(*loaded(3), &nextWorker, &used);
    }
    const auto sdk5 = loaded(5);
    if (sdk5 != sdks.end()) {
        if (worker0 >= 0)
            WaitForWorker(worker0);
        // worker5 stays -1 if vendor 5 failed to start, so vendor 1 then starts without waiting.
        StartSearch(*sdk5, &nextWorker, &worker5);
    }
    const auto sdk1 = loaded(1);
    if (sdk1 != sdks.end()) {
        if (worker5 >= 0)
            WaitForWorker(worker5);
        int used = -1;
        StartSearch(*sdk1, &nextWorker, &used);
    }
}

// Worker slots are taken in order and never reused within one search. Every failure sends a -1
// result for the vendor, so the user interface hears about each vendor.
bool CConfigureMdl::StartSearch(CNetSDK *sdk, int *nextWorker, int *usedWorker)
{
    *usedWorker = -1;
    const int index = *nextWorker;
    if (m_shutdown.IsStopped() || index >= CONFIGURE_SEARCH_WORKERS) {
        qCInfo(lcConfigure) << "no search worker left for vendor" << sdk->Fac();
        SendSearchResult(-1, 0, sdk->Fac());
        return false;
    }
    // The slot is used up before the wait, so a failed wait also consumes it.
    ++*nextWorker;
    // A worker still busy with an earlier search is waited for, so no
    // vendor's search is skipped without an answer.
    if (m_workers[index].isRunning() && !WaitForWorker(index)) {
        SendSearchResult(-1, 0, sdk->Fac());
        return false;
    }
    // The arguments live in a member array, per slot, because the new thread reads them after this
    // call returns.
    m_searchArgs[index].pModule = this;
    m_searchArgs[index].pSdk = sdk;
    m_workers[index].SetThreadFunc(&CConfigureMdl::SearchDeviceThreadProc, &m_searchArgs[index]);
    m_workers[index].start(QThread::InheritPriority);
    *usedWorker = index;
    return true;
}

// Polls every 5 ms until the worker ends, the module stops or nSearchWaitMs passes. With
// nSearchWaitMs of 0, a running worker gives false at once.
bool CConfigureMdl::WaitForWorker(int index)
{
    CMyThread &worker = m_workers[index];
    const qint64 deadline = m_services.clock->NowMs() + m_services.nSearchWaitMs;
    while (worker.isRunning()) {
        if (m_shutdown.IsStopped() || m_services.clock->NowMs() >= deadline)
            return false;
        worker.wait(5);
    }
    return true;
}

int CConfigureMdl::SearchDeviceThreadProc(void *arg)
{
    const auto *search = static_cast<const SEARCH_THREAD_ARG *>(arg);
    // A null argument or a missing module or SDK makes the thread end without a search or a
    // result.
    if (search && search->pModule && search->pSdk)
        search->pModule->SearchWith(search->pSdk);
    return 0;
}

void CConfigureMdl::SearchWith(CNetSDK *sdk)
{
    // The result buffer is zeroed before the SDK fills it.
    std::vector<SEARCH_DEVICE_INFO> found(SEARCH_DEVICE_MAX);
    std::memset(found.data(), 0, found.size() * sizeof(SEARCH_DEVICE_INFO));
    int count = 0;
    const bool ok = sdk->SearchDevice(found.data(), &count, LAN_SEARCH_TIMEOUT_MS);
    if (ok) {
        // The reported count is clamped to 0..SEARCH_DEVICE_MAX before indexing; a negative count
        // stores nothing.
        const int n = std::max(0, std::min<int>(count, SEARCH_DEVICE_MAX));
        for (int i = 0; i < n; ++i) {
            const SEARCH_DEVICE_INFO &f = found[std::size_t(i)];
            SEARCH_DEVICE_INFO r;
            std::memset(&r, 0, sizeof(r));
            // The name is copied with strnlen limited to 32 bytes, so a name without a terminator
            // is not read past its field.
            CopyFixedText(r.szDevName, 32, f.szDevName, strnlen(f.szDevName, 32));
            CopyFixedField(r.szAddress, f.szAddress);
            CopyFixedField(r.szUserName, f.szUserName);
            CopyFixedField(r.szPassword, f.szPassword);
            r.nPort = f.nPort;
            CopyFixedField(r.szMac, f.szMac);
            r.nDevType = f.nDevType;
            // Results are kept per searching SDK, whatever the device reported.
            r.nVendor = sdk->Fac();
            r.stNet = f.stNet;
            m_services.pDataCenter->AddSearchResult(r);
        }
    }
    // Every search sends one final result for its vendor, 0 or -1, with sdkCount 0.
    SendSearchResult(ok ? 0 : -1, 0, sdk->Fac());
}
