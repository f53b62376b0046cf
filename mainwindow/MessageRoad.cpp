/*
 * Carries messages between the main window and the logic hub. PostMessage hands requests and
 * notices to the hub, and OnLogicMdlMessage stores each hub packet in the context's event store. A
 * message thread started by StartMessageThread drains that store and hands each event to
 * DispatchMessage. Responses are first matched with their pending request and then routed by
 * command code, and notifications are routed by code alone. The targets are the main window port
 * and the owners registered through the Set methods, and StopMessageThread ends the loop by
 * setting the stop flag and ringing the context's event bell.
 */
#include "mainwindow/MessageRoad.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "devicelayer/logic/ProcessBase.h"
#include "core/util/ThreadJoin.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MainWindowLog.h"
#include "mainwindow/MainWindowPort.h"
#include "mainwindow/ports/ConfigureFrontPort.h"
#include "mainwindow/ports/DevicePagePort.h"
#include "mainwindow/ports/LiveVideoFrontPort.h"
#include "mainwindow/ports/PlaybackWindowPort.h"
#include "mainwindow/ports/RemoteConfigHostPort.h"
#include "mainwindow/ports/SidePanelPort.h"

#include <algorithm>

// Debug output is off by default because the category's threshold is QtInfoMsg, so the qCDebug
// drop notice below appears only when enabled.
Q_LOGGING_CATEGORY(lcMessageRoad, "ovx.mainwindow.road", QtInfoMsg)

namespace {

// The operation-log entries of CMD_LOG_RECORD carry this in param 1.
constexpr int kOperationLogType = 10;

} // namespace

// This is the hub's packet callback, and user must be the CAppContext whose store the message
// thread reads. A null packet or user is ignored, and the result is 0 in every case.
int OnLogicMdlMessage(PROCESS_PACKET *packet, void *user)
{
    if (packet && user)
        static_cast<CAppContext *>(user)->PostEvent(&packet->msg);
    return 0;
}

// A null clock falls back to CClock::System(), and a null data center makes DataCenter() use the
// singleton instead.
CMessageRoad::CMessageRoad(CAppContext *context, IMainWindowPort *mainWindow, std::shared_ptr<CClock> clock,
                           const MESSAGE_ROAD_SETTINGS &settings, CDataCenter *dataCenter)
    : m_ctx(context),
      m_mainWindow(mainWindow),
      m_clock(clock ? std::move(clock) : CClock::System()),
      m_settings(settings),
      m_dataCenter(dataCenter)
{
    // The same stopTimeoutMs also bounds the join in StopMessageThread and each owner change made
    // through SetOrReport.
    m_thread.SetStopTimeout(m_settings.stopTimeoutMs);
    m_thread.setObjectName(QStringLiteral("MessageRoad"));
}

CMessageRoad::~CMessageRoad()
{
    // The thread is stopped before the members it reads are destroyed.
    StopMessageThread();
}

// --- sending

int CMessageRoad::PostMessage(PROCESS_MSG &msg)
{
    // Without a context nothing is registered or sent, and the result is -1.
    if (!m_ctx)
        return -1;
    const bool request = msg.nKind == MSG_REQUEST;
    // The pending copy exists before the hub can see the request, so its
    // answer always finds it.
    if (request)
        m_ctx->AddPendingRequest(&msg);
    // A submit result of 0 means success, and the pending copy then waits for the hub's answer.
    if (m_ctx->SubmitToLogicMdl(msg) == 0)
        return 0;
    // On a failed submit the pending copy is taken back by its sequence number; otherwise no
    // answer would ever remove it.
    if (request) {
        PROCESS_MSG dropped;
        m_ctx->TakePendingRequest(msg.nSeq, &dropped);
    }
    qCDebug(lcMessageRoad, "no logic hub: message %d dropped", msg.nCommand);
    return -1;
}

// --- the message thread

void CMessageRoad::StartMessageThread()
{
    // While the thread is running a second start does nothing.
    if (m_thread.isRunning())
        return;
    // The stop flag is cleared so that a thread started again after StopMessageThread does not
    // leave its loop at once.
    m_stop.Reset();
    m_thread.SetThreadFunc(&CMessageRoad::MessageThreadProc, this);
    m_thread.setObjectName(QStringLiteral("MessageRoad"));
    m_thread.start(QThread::InheritPriority);
}

bool CMessageRoad::StopMessageThread()
{
    m_stop.Stop();
    // The ring wakes a loop waiting on the event bell so it sees the stop without sleeping out
    // idleSleepMs.
    if (m_ctx)
        m_ctx->EventBell().Ring();
    // This returns whether the thread ended within stopTimeoutMs.
    return CCloseDown::Deadline(m_settings.stopTimeoutMs).Join(&m_thread, "message");
}

int CMessageRoad::MessageThreadProc(void *road)
{
    if (road)
        static_cast<CMessageRoad *>(road)->MessageLoop();
    return 0;
}

void CMessageRoad::MessageLoop()
{
    // The mode is fixed once per run of the loop, and without a context the loop only sleeps until
    // stopped.
    const bool polling = QueuePollingMode() || !m_ctx;
    while (!m_stop.IsStopped()) {
        // Re-armed before the store is read: an event stored after the read
        // rings it again, and the wait below ends at once.
        if (!polling)
            m_ctx->EventBell().Rearm();
        PROCESS_MSG msg;
        if (m_ctx && m_ctx->TakeFirstEvent(&msg) == 0) {
            DispatchMessage(msg);
            // The store is drained without waiting, and the loop sleeps only once a read finds
            // nothing.
            continue;
        }
        if (polling) {
            // In polling mode each sleep is the shorter of the two limits; for example,
            // idleSleepMs 500 with a 50 ms turn gives 50 ms, and a stop ends the wait early.
            m_clock->WaitFor(std::min(m_settings.idleSleepMs, kQueuePollingTurnMs), m_stop);
            continue;
        }
        // A stop set after the read is seen here, or its ring ends the wait.
        if (m_stop.IsStopped())
            break;
        // The wait lasts at most idleSleepMs and ends early when a newly stored event or
        // StopMessageThread rings the bell.
        m_clock->WaitFor(m_settings.idleSleepMs, m_ctx->EventBell());
    }
}

// --- dispatching

int CMessageRoad::DispatchMessage(const PROCESS_MSG &msg)
{
    // Kinds other than response and notify, requests among them, are dropped, and the result is
    // always 0.
    if (msg.nKind == MSG_RESPONSE)
        DispatchResponse(msg);
    else if (msg.nKind == MSG_NOTIFY)
        DispatchNotify(msg);
    return 0;
}

// Responses: matched once with their pending request, then by code:
//   152-154, 156-159, 202, 272, 352, 353  live-video front
//   252-261                               side panel
//   262, 263                              remote-configuration host
//   264-271, 273                          configuration front
//   274, 275                              device page
//   402-406, 408                          playback window
//   any other (407 among them)            consumed without effect
void CMessageRoad::DispatchResponse(const PROCESS_MSG &response)
{
    PROCESS_MSG request;
    // Taking the pending request removes it, so a second response with the same sequence number
    // finds nothing and is dropped here.
    if (!m_ctx || m_ctx->TakePendingRequest(response.nSeq, &request) != 0)
        return;  // no pending request: answered already, or never asked

    const int code = response.nCommand;
    // The switch runs before the range tests below, so these single codes are routed before any
    // range could claim them.
    switch (code) {
    case CMD_CLOSE_VIDEO_BY_WND:
    case CMD_CLOSE_VIDEO_BY_CAMERA:
    case CMD_CLOSE_DEVICE_VIDEOS:
    case CMD_EXCHANGE_VIDEO_WND:
    case CMD_START_RECORD:
    case CMD_STOP_RECORD:
    case CMD_SET_DECODE_PARAM:
    case CMD_LOGIN_DEVICE:
    case CMD_LOGIN_READ_CONFIG:
    case CMD_START_TALK:
    case CMD_STOP_TALK:
        if (const auto live = m_liveFront.Use())
            live->HandleResponse(request, response);
        return;
    case CMD_GET_REMOTE_CONFIG:
        if (const auto host = m_remoteConfig.Use())
            host->OnGetConfigReply(request.nSeq, response.nParam8, response.nResult);
        return;
    case CMD_SET_REMOTE_CONFIG:
        if (const auto host = m_remoteConfig.Use())
            host->OnSetConfigReply(request.nSeq, response.nParam8, response.nResult);
        return;
    case CMD_ALARM_OUTPUT:
        if (const auto configure = m_configureFront.Use())
            configure->HandleResponse(request, response);
        return;
    case CMD_SET_DEVICE_NETWORK:
        if (const auto page = m_devicePage.Use())
            page->OnSetNetworkResponse(request, response);
        return;
    case CMD_SET_NETWORK_OVER_LAN:
        if (const auto page = m_devicePage.Use())
            page->OnSetNetworkOverLanResponse(request, response);
        return;
    default:
        break;
    }
    // Codes in none of these ranges fall through without effect.
    if (code >= CMD_GET_PRESETS && code <= CMD_PTZ_FUNCTION) {
        if (const auto panel = m_sidePanel.Use())
            panel->OnResponse(request, response);
    } else if (code >= CMD_GET_CHANNEL_NAME && code <= CMD_SET_SCREEN_DIVISION) {
        if (const auto configure = m_configureFront.Use())
            configure->HandleResponse(request, response);
    } else if ((code >= CMD_QUERY_RECORD && code <= CMD_SEEK_PLAYBACK) || code == CMD_SET_PLAYBACK_DECODE_PARAM) {
        if (const auto window = m_playbackWindow.Use())
            window->HandlePlaybackResponse(request, response);
    }
}

// Notifications by code:
//   1, 3, 4, 6, 10, 11, 14  live-video front (4 without one: its event is dropped)
//   2                       alarm thread
//   5                       main window: operation notice (param 1 = 10) or alarm notice
//   7                       playback window
//   8                       data center: the device record is written to the device file
//   9                       device page
//   12                      volume of the active live window's channel
//   13                      message of the pane whose decoder refused its password
//   15                      side panel
//   0, above 15             consumed without effect
void CMessageRoad::DispatchNotify(const PROCESS_MSG &msg)
{
    // Every owner call is skipped when its owner is unset, so the notification is simply consumed.
    switch (msg.nCommand) {
    case CMD_DEVICE_LOGIN_STATE:
    case CMD_VIDEO_OPEN_RESULT:
    case CMD_VIDEO_STREAM_STATUS:
    case CMD_RECORD_FILE_DONE:
    case CMD_DISK_SPACE_LOW:
    case CMD_CAPTURE_RESULT:
        if (const auto live = m_liveFront.Use())
            live->HandleNotify(msg);
        break;
    case CMD_ALARM_LINKAGE:
        if (const auto live = m_liveFront.Use())
            live->HandleNotify(msg);
        else
            DropAlarmLinkEvent(msg);
        break;
    case CMD_DEVICE_ALARM:
        if (const auto alarms = m_alarmHandle.Use())
            alarms->PushMessage(msg);
        break;
    case CMD_LOG_RECORD:
        if (m_mainWindow) {
            // nParam2 equal to kOperationLogType marks an operation-log entry, and every other
            // value is treated as an alarm notice.
            if (msg.nParam2 == kOperationLogType)
                m_mainWindow->InsertOperateInfo(msg);
            else
                m_mainWindow->InsertAlarmInfo(msg);
        }
        break;
    case CMD_PLAYBACK_EVENT:
        if (const auto window = m_playbackWindow.Use())
            window->HandlePlaybackNotify(msg);
        break;
    case CMD_DEVICE_LOGGED_IN:
        // DataCenter() supplies the injected data center, or the singleton when none was given.
        if (CDataCenter *dc = DataCenter())
            dc->SaveDevice(msg.nDeviceId);
        break;
    case CMD_LAN_SEARCH_RESULT:
        if (const auto page = m_devicePage.Use())
            page->SearchResult(msg.nResult, msg.nChannel, msg.nParam2);
        break;
    case CMD_VOLUME_VALUE:
        ReportVolume(msg);
        break;
    case CMD_DECODE_PASSWORD_ERROR:
        ReportDecodePasswordError(msg);
        break;
    case CMD_COLOR_VALUE:
        if (const auto panel = m_sidePanel.Use())
            panel->OnNotify(msg);
        break;
    default:
        break;
    }
}

void CMessageRoad::DropAlarmLinkEvent(const PROCESS_MSG &msg)
{
    // Nobody carries the linkage out: its stored event and the rule it holds
    // would otherwise stay for the rest of the run.
    ALARM_LINK_EVENT event;
    if (m_ctx)
        m_ctx->TakeAlarmLinkEvent(static_cast<unsigned>(msg.nChannel), &event);
}

void CMessageRoad::ReportVolume(const PROCESS_MSG &msg)
{
    if (!m_ctx || !m_mainWindow)
        return;
    const int active = m_ctx->nActiveLiveWnd.load();
    // A negative active index or one past the live windows means no live window is active, so
    // nothing is shown.
    if (active < 0 || active >= CAppContext::LIVE_WINDOWS)
        return;
    const CPlayWndInfo *wnd = m_ctx->GetWindow(active);
    // The volume in nParam2 is shown only when the active window is in state 1, is showing this
    // device and channel, and has sound on.
    if (wnd && wnd->nState == 1 && wnd->IsShowing(msg.nDeviceId, msg.nChannel) && wnd->bSound)
        m_mainWindow->SetAudioVoice(msg.nParam2);
}

void CMessageRoad::ReportDecodePasswordError(const PROCESS_MSG &msg)
{
    // The channel field carries a pane index: live panes come first, and playback panes follow.
    // For example, LIVE_WINDOWS + 2 means playback pane 2.
    const int index = msg.nChannel;
    const QString text = CInitLanguage::Instance()->GetString(QStringLiteral("Tip.Please input right decode password!"));
    if (index >= 0 && index < CAppContext::LIVE_WINDOWS) {
        if (m_mainWindow)
            m_mainWindow->SetWndMessage(index, 0, text);
    } else if (index >= CAppContext::LIVE_WINDOWS && index < CAppContext::LIVE_WINDOWS + CAppContext::PLAYBACK_WINDOWS) {
        if (const auto window = m_playbackWindow.Use())
            window->SetWndMessage(index - CAppContext::LIVE_WINDOWS, text);
    }
    // Any other index names no window: dropped.
}

CDataCenter *CMessageRoad::DataCenter() const
{
    return m_dataCenter ? m_dataCenter : CDataCenter::GetInstance();
}

// --- owners

bool CMessageRoad::SetLiveVideoFront(ILiveVideoFront *front)
{
    // Each owner setter goes through SetOrReport with the stop timeout and a name used in its log
    // line, and returns SetOrReport's result.
    return SetOrReport(m_liveFront, front, m_settings.stopTimeoutMs, lcMessageRoad, "live-video front");
}

bool CMessageRoad::SetConfigureFront(IConfigureFront *front)
{
    return SetOrReport(m_configureFront, front, m_settings.stopTimeoutMs, lcMessageRoad, "configuration front");
}

bool CMessageRoad::SetSidePanel(ISidePanel *panel)
{
    return SetOrReport(m_sidePanel, panel, m_settings.stopTimeoutMs, lcMessageRoad, "side panel");
}

bool CMessageRoad::SetDevicePage(IDevicePage *page)
{
    return SetOrReport(m_devicePage, page, m_settings.stopTimeoutMs, lcMessageRoad, "device page");
}

bool CMessageRoad::SetPlaybackWindow(IPlaybackWindow *window)
{
    return SetOrReport(m_playbackWindow, window, m_settings.stopTimeoutMs, lcMessageRoad, "playback window");
}

bool CMessageRoad::SetRemoteConfigHost(IRemoteConfigHost *host)
{
    return SetOrReport(m_remoteConfig, host, m_settings.stopTimeoutMs, lcMessageRoad, "remote-configuration host");
}

bool CMessageRoad::SetAlarmHandle(CAlarmHandle *handle)
{
    return SetOrReport(m_alarmHandle, handle, m_settings.stopTimeoutMs, lcMessageRoad, "alarm thread");
}
