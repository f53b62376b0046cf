/*
 * Turns configuration requests into PROCESS_MSG requests and their replies into Qt signals. Each
 * request method fills a message, either directly or through a protocol message's To, and sends it
 * through Post, or through PostLending when a caller's block must be lent under the request's
 * sequence number. The returned number is that sequence, or 0 when nothing went out.
 * HandleResponse gets the original request together with its reply, switches on the request's
 * command, updates the data center for screen divisions, withdraws tour-block loans and emits the
 * matching signal. The single front lives in an atomic pointer that Create sets and Release
 * clears.
 */
#include "mainwindow/fronts/ConfigureHandle.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "devicelayer/logic/BlockLoans.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/RealPlayHandle.h"

#include <QLoggingCategory>

#include <atomic>
#include <cstring>

Q_LOGGING_CATEGORY(lcConfigureFront, "ovx.mainwindow.configurefront", QtInfoMsg)

namespace {

std::atomic<CConfigureHandle *> g_configureFront{nullptr};

} // namespace

CConfigureHandle *CConfigureHandle::Instance()
{
    return g_configureFront.load();
}

CConfigureHandle *CConfigureHandle::Create(const CONFIGURE_FRONT_SERVICES &services)
{
    // A second Create returns the first front and ignores the services it was given.
    if (CConfigureHandle *existing = g_configureFront.load())
        return existing;
    auto *front = new CConfigureHandle(services);
    g_configureFront.store(front);
    return front;
}

void CConfigureHandle::Release()
{
    // exchange clears the registered pointer before the delete, so Instance returns null from then
    // on, and a second Release deletes nothing.
    delete g_configureFront.exchange(nullptr);
}

CConfigureHandle::CConfigureHandle(const CONFIGURE_FRONT_SERVICES &services, QObject *parent)
    : QObject(parent), m_services(services)
{
}

CConfigureHandle::~CConfigureHandle() = default;

CDataCenter *CConfigureHandle::DataCenter() const
{
    // A null data-center service falls back to the process-wide one on every call.
    return m_services.dataCenter ? m_services.dataCenter : CDataCenter::GetInstance();
}

unsigned CConfigureHandle::Post(PROCESS_MSG &msg)
{
    // Every message is marked as a request before it is sent.
    msg.nKind = MSG_REQUEST;
    int posted = -1;
    // The poster hook takes precedence over the main window; with neither, posted stays -1 and the
    // call reports 0.
    if (m_services.poster)
        posted = m_services.poster(msg);
    else if (m_services.mainWidget)
        posted = m_services.mainWidget->PostMessage(msg);
    // Only a zero result from the sender counts as sent; msg.nSeq is read after the send and
    // returned to the caller.
    return posted == 0 ? msg.nSeq : 0;
}

unsigned CConfigureHandle::PostLending(PROCESS_MSG &msg, void *block, std::size_t length)
{
    msg.nKind = MSG_REQUEST;
    // A null block or a zero length sends nothing and returns 0, though the message has already
    // been marked as a request.
    if (!block || length == 0)
        return 0;
    // The block is registered in the loan table together with the request; any non-zero result
    // makes the call return 0.
    if (PostUiRequestWithLoans(m_services.context, msg, CBlockLoanTable::Instance(),
                               {BLOCK_LOAN{BLOCK_LOAN_BLOCK, block, length}}) != 0)
        return 0;
    return msg.nSeq;
}

unsigned CConfigureHandle::PostRemoteConfig(int command, long device, int configChannel, int configCommand, int extra,
                                            void *block, std::size_t length)
{
    PROCESS_MSG m;
    RemoteConfigMsg r;
    // The long device id is narrowed to int, as in every request of this front.
    r.deviceId = int(device);
    r.configCommand = configCommand;
    r.configChannel = configChannel;
    r.extra = extra;
    r.To(m, command);
    return PostLending(m, block, length);
}

unsigned CConfigureHandle::GetRemoteConfig(long device, int configChannel, int configCommand, int extra, void *block,
                                           std::size_t length)
{
    return PostRemoteConfig(CMD_GET_REMOTE_CONFIG, device, configChannel, configCommand, extra, block, length);
}

unsigned CConfigureHandle::SetRemoteConfig(long device, int configChannel, int configCommand, int extra, void *block,
                                           std::size_t length)
{
    return PostRemoteConfig(CMD_SET_REMOTE_CONFIG, device, configChannel, configCommand, extra, block, length);
}

unsigned CConfigureHandle::GetChannelNames(long device)
{
    PROCESS_MSG m;
    m.nCommand = CMD_GET_CHANNEL_NAME;
    m.nDeviceId = int(device);
    return Post(m);
}

unsigned CConfigureHandle::SetChannelNames(long device, const ZR_CHANNELNAME_CFG &names)
{
    // Stored first: the module writes the stored names to the device.
    DataCenter()->SetChannelNames(int(device), &names);
    PROCESS_MSG m;
    m.nCommand = CMD_SET_CHANNEL_NAME;
    m.nDeviceId = int(device);
    return Post(m);
}

unsigned CConfigureHandle::PostDigitalChannelTour(int command, long device, int decoderChannel, void *block,
                                                  std::size_t length)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nDeviceId = int(device);
    // The decoder channel travels in nParam8, which HandleResponse reads back from the request to
    // report which channel answered.
    m.nParam8 = decoderChannel;
    return PostLending(m, block, length);
}

unsigned CConfigureHandle::GetDigitalChannelTour(long device, int decoderChannel, void *block, std::size_t length)
{
    return PostDigitalChannelTour(CMD_GET_DIGITAL_CHANNEL_TOUR, device, decoderChannel, block, length);
}

unsigned CConfigureHandle::SetDigitalChannelTour(long device, int decoderChannel, void *block, std::size_t length)
{
    return PostDigitalChannelTour(CMD_SET_DIGITAL_CHANNEL_TOUR, device, decoderChannel, block, length);
}

unsigned CConfigureHandle::SetDecoderLink(long sourceDevice, int sourceChannel, long decoder, int decoderChannel)
{
    PROCESS_MSG m;
    // The field order here is decoder, decoder channel, source device, source channel.
    DecoderLinkMsg{int(decoder), decoderChannel, int(sourceDevice), sourceChannel}.To(m);
    return Post(m);
}

unsigned CConfigureHandle::GetScreenDivision(long decoder)
{
    PROCESS_MSG m;
    m.nCommand = CMD_GET_SCREEN_DIVISION;
    m.nDeviceId = int(decoder);
    return Post(m);
}

unsigned CConfigureHandle::SetScreenDivision(long decoder, int single, int channel)
{
    PROCESS_MSG m;
    // Any non-zero single asks for one screen; HandleResponse reads this flag back from the
    // request to work out 1 or 4 screens.
    ScreenDivisionMsg{int(decoder), single != 0, channel}.To(m);
    return Post(m);
}

unsigned CConfigureHandle::SetAlarmOutput(long device, int output, int value, bool on)
{
    PROCESS_MSG m;
    AlarmOutputMsg a;
    a.deviceId = int(device);
    a.on = on;
    a.output = output;
    a.ioType = value;
    a.To(m);
    return Post(m);
}

unsigned CConfigureHandle::SetDeviceNetwork(const ZR_NET_CONFIGURE &settings, const LOGININFO &login)
{
    PROCESS_MSG m;
    SetDeviceNetworkMsg n;
    n.settings = settings;
    n.login = login;
    n.To(m);
    // The password held in n is zeroed once m has been filled from it; the message itself still
    // carries it to Post.
    std::memset(n.login.szPassword, 0, sizeof(n.login.szPassword));
    return Post(m);
}

unsigned CConfigureHandle::SetNetworkOverLan(const ZR_CONFIG_NET_COMMON &block, const LOGININFO &login)
{
    PROCESS_MSG m;
    SetNetworkOverLanMsg n;
    n.block = block;
    n.login = login;
    n.To(m);
    std::memset(n.login.szPassword, 0, sizeof(n.login.szPassword));
    return Post(m);
}

void CConfigureHandle::LoginDevice(long device)
{
    // Logging in is done by the live-view front; when there is none, the call does nothing.
    if (CRealPlayHandle *live = CRealPlayHandle::Instance())
        live->LoginDevice(int(device));
}

void CConfigureHandle::OnDeviceLogined(long device)
{
    // The division request goes out before listeners hear of the login.
    GetScreenDivision(device);
    emit sig_deviceLogined(device);
}

void CConfigureHandle::HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    // The device comes from the request; only the screen-division read and the alarm-output case
    // also use fields of the reply.
    const long device = request.nDeviceId;
    const int result = response.nResult;
    switch (request.nCommand) {
    case CMD_GET_CHANNEL_NAME:
        // Channel-name replies succeed on 0; a failed read reports -1, while a failed write emits
        // nothing.
        if (result == 0)
            emit sig_RefreshChannelName(device);
        else
            emit sig_GetChannelNameResult(device, -1);
        break;
    case CMD_SET_CHANNEL_NAME:
        if (result == 0)
            emit sig_RefreshChannelName(device);
        break;
    case CMD_GET_DIGITAL_CHANNEL_TOUR:
        // The module has written the block before it answered.
        CBlockLoanTable::Instance()->Withdraw(request.nSeq);
        // Tour replies count as success only when the result is exactly 1, unlike the other
        // commands here.
        emit updateDigiChTourCfg(result == 1, device, request.nParam8);
        break;
    case CMD_SET_DIGITAL_CHANNEL_TOUR:
        CBlockLoanTable::Instance()->Withdraw(request.nSeq);
        emit digiChTourSeted(result == 1, device, request.nParam8);
        break;
    case CMD_SET_DECODER_LINK:
        // A link leaves the decoder's division as it is.
        emit linkWallResponse(result >= 0);
        break;
    case CMD_GET_SCREEN_DIVISION:
        // Only an answer that read the device says what the division is.
        if (result >= 0) {
            // A zero nParam2 in the reply means one screen, anything else four; the reply's device
            // id is the one stored and announced.
            DataCenter()->SetDecoderScreenDivision(response.nDeviceId, response.nParam2 == 0 ? 1 : 4);
            emit refreshDecodeScreenDiv(static_cast<ulong>(response.nDeviceId));
        }
        break;
    case CMD_SET_SCREEN_DIVISION: {
        const ScreenDivisionMsg m = ScreenDivisionMsg::From(request);
        const int screens = m.single ? 1 : 4;
        // The screen count comes from the request, so a failed reply still reports what was asked,
        // with ok false, and leaves the stored division unchanged.
        if (result >= 0)
            DataCenter()->SetDecoderScreenDivision(m.deviceId, screens);
        emit screenDivisionSet(result >= 0, static_cast<ulong>(m.deviceId), screens);
        break;
    }
    case CMD_ALARM_OUTPUT: {
        // Only a zero result updates the tree picture.
        if (result != 0)
            break;
        DeviceInfoRef dev(DataCenter()->GetDevice(int(device)));
        if (dev && m_services.mainWidget) {
            const AlarmOutputMsg a = AlarmOutputMsg::From(request);
            // The reply's nParam2 is passed as the channel, and the image state is 0 when the
            // output was switched on and 1 when it was switched off.
            m_services.mainWidget->SetChannelImage(static_cast<QTreeWidgetItem *>(dev.TreeItem()), device,
                                                   response.nParam2, a.on ? 0 : 1,
                                                   IsIpCameraType(dev.Copy().nDevType), true);
        }
        break;
    }
    default:
        break;  // 266, 272 and the rest
    }
}
