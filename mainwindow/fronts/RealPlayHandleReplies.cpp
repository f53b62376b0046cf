// The receiving half of the live-video front: replies and notifications, on
// the main window's message thread.

#include "mainwindow/fronts/RealPlayHandle.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/ErrorTips.h"
#include "core/language/FileFaults.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "devicelayer/protocol/LoginMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "mainwindow/ports/SidePanelPort.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

// Only declares the category; it must be defined once with Q_LOGGING_CATEGORY in some translation
// unit for the qCDebug in ApplyVideoOpenResult to link.
Q_DECLARE_LOGGING_CATEGORY(lcLiveFront)

namespace {

// Operation-log entries of CMD_LOG_RECORD carry this in param 1.
constexpr int kOperationLog = 10;
// Alarm type of a lost connection.
constexpr int kDisconnectAlarm = 7;
// Button of a video pane that shows the sound.
constexpr int kSoundButton = 4;
// Capture kinds of alarm snapshots, stored under one record type.
constexpr int kAlarmCaptureA = 15;
constexpr int kAlarmCaptureB = 16;
// Both alarm capture kinds are filed in the storage index under this one record type, while any
// other capture kind, kManualCapture included, is filed under its own value (see OnCaptureDone).
constexpr int kAlarmCaptureRecordType = 11;
// A finished recording at or below this size holds no video.
constexpr qint64 kMinRecordBytes = 1024;
// Reason of a recording file closed because its disk was full.
constexpr int kRecordStoppedDiskFull = 2;

// A plain cast of the device's tree handle to the item type the main window's image setters take;
// nothing checks the handle's real type, and a null handle stays null.
QTreeWidgetItem *TreeItem(const DeviceInfoRef &device)
{
    return static_cast<QTreeWidgetItem *>(device.TreeItem());
}


} // namespace

// Dispatches by the command of the request being answered, not the reply's, because most handlers
// read their parameters from the request; commands not listed are ignored.
void CRealPlayHandle::HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    switch (request.nCommand) {
    case CMD_CLOSE_VIDEO_BY_WND: OnCloseByWndResponse(request); break;
    case CMD_CLOSE_VIDEO_BY_CAMERA: OnCloseByCameraResponse(request); break;
    case CMD_CLOSE_DEVICE_VIDEOS: OnCloseDeviceResponse(request, response); break;
    case CMD_EXCHANGE_VIDEO_WND: OnExchangeVideoWndResponse(response); break;
    case CMD_SET_DECODE_PARAM: OnSetDecodeParamResponse(request, response); break;
    case CMD_START_RECORD:
    case CMD_STOP_RECORD: OnRecordResponse(request, response); break;
    case CMD_LOGIN_DEVICE: OnLoginResponse(request, response); break;
    // The config read that follows a log-in carries the parked open's id in nContextId; its reply
    // resumes that open whatever the reply's result.
    case CMD_LOGIN_READ_CONFIG: ResumeParkedOpenVideo(request); break;
    case CMD_START_TALK:
        // A talk start that failed (any non-zero result) clears the context's talk device id; a
        // successful one leaves it unchanged here.
        if (response.nResult != 0 && m_services.context)
            m_services.context->nTalkDeviceId = 0;
        break;
    default: break;  // 353 and the rest
    }
}

// Dispatches unsolicited messages by their own command; per the class notes they arrive on the
// message thread one at a time, so these handlers never interleave with each other.
void CRealPlayHandle::HandleNotify(const PROCESS_MSG &message)
{
    switch (message.nCommand) {
    case CMD_DEVICE_LOGIN_STATE: OnDeviceLoginState(message); break;
    case CMD_VIDEO_OPEN_RESULT: OnVideoOpenResult(message); break;
    case CMD_ALARM_LINKAGE: OnAlarmLinkage(message); break;
    // A stream-status notice is treated as a stream closed: every live or alarm pane still showing
    // that channel is cleared.
    case CMD_VIDEO_STREAM_STATUS: OnStreamClosed(message); break;
    case CMD_RECORD_FILE_DONE: OnRecordFileDone(message); break;
    // A low-disk notice only asks the storage port to start the record clean-up; with no port
    // installed nothing happens.
    case CMD_DISK_SPACE_LOW: OnDiskSpaceLow(); break;
    case CMD_CAPTURE_RESULT: OnCaptureDone(message); break;
    default: break;
    }
}

// --- replies

void CRealPlayHandle::OnCloseByWndResponse(const PROCESS_MSG &request)
{
    // The reply carries only the result, so the device, channel and pane come from the request;
    // the result is not looked at, so the tree and pane are updated either way.
    const CloseVideoByWndMsg c = CloseVideoByWndMsg::From(request);
    CMainWidget *mw = m_services.mainWidget;
    // Without the main window's wrappers there is nothing to redraw.
    if (!mw)
        return;
    CDataCenter *dc = DataCenter();
    {
        DeviceInfoRef device(dc->GetDevice(c.deviceId));
        if (device) {
            CHANNEL_PLAY_STATE cs;
            dc->GetChannelPlayState(MakeChannelKey(c.deviceId, c.channel), &cs);
            // The tree image is redrawn only when the channel's stored play state is 0: an IP
            // camera gets image 0 with the ipc flag set, any other device image 1.
            if (cs.state == 0) {
                const bool ipc = IsIpCameraType(device.Copy().nDevType);
                mw->SetChannelImage(TreeItem(device), c.deviceId, c.channel, ipc ? 0 : 1, ipc, false);
            }
        }
    }
    // An alarm pane is reset whenever its record exists; a live pane only when its record's nState
    // is no longer 1.
    if (c.windowKind == VIDEO_WINDOW_ALARM) {
        if (Window(c.windowNumber, VIDEO_WINDOW_ALARM))
            mw->ResetWnd(c.windowNumber, 1);
    } else if (const CPlayWndInfo *wnd = Window(c.windowNumber, VIDEO_WINDOW_LIVE)) {
        // A window that shows another video by now keeps its picture.
        if (wnd->nState != 1)
            mw->ResetWnd(c.windowNumber, 0);
    }
}

// Closing by camera can empty several panes, so after redrawing the channel image it resets every
// live pane whose record has nState 0, not only the pane that showed this channel.
void CRealPlayHandle::OnCloseByCameraResponse(const PROCESS_MSG &request)
{
    CMainWidget *mw = m_services.mainWidget;
    CDataCenter *dc = DataCenter();
    DeviceInfoRef device(dc->GetDevice(request.nDeviceId));
    if (!mw || !device)
        return;
    CHANNEL_PLAY_STATE cs;
    dc->GetChannelPlayState(MakeChannelKey(request.nDeviceId, request.nChannel), &cs);
    // A non-zero play state skips both the tree image and the pane resets.
    if (cs.state != 0)
        return;
    const bool ipc = IsIpCameraType(device.Copy().nDevType);
    mw->SetChannelImage(TreeItem(device), request.nDeviceId, request.nChannel, ipc ? 0 : 1, ipc, false);
    for (int i = 0; i < CAppContext::LIVE_WINDOWS; ++i) {
        const CPlayWndInfo *wnd = Window(i, VIDEO_WINDOW_LIVE);
        if (wnd && wnd->nState == 0)
            mw->ResetWnd(wnd->nwndNo, 0);
    }
}

// Only a successful device close resets the emptied live panes and, when the request's logoutAfter
// is non-zero, chains a log-out built from the request's deviceId, logoutMode and loginHandle.
void CRealPlayHandle::OnCloseDeviceResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    if (response.nResult != 0)
        return;
    if (CMainWidget *mw = m_services.mainWidget) {
        for (int i = 0; i < CAppContext::LIVE_WINDOWS; ++i) {
            const CPlayWndInfo *wnd = Window(i, VIDEO_WINDOW_LIVE);
            if (wnd && wnd->nState == 0)
                mw->ResetWnd(wnd->nwndNo, 0);
        }
    }
    const CloseDeviceVideosMsg c = CloseDeviceVideosMsg::From(request);
    // The log-out is posted as a notify, and Post's return value is not checked.
    if (c.logoutAfter != 0) {
        PROCESS_MSG m;
        m.nKind = MSG_NOTIFY;
        LogoutDeviceMsg{c.deviceId, c.logoutMode, c.loginHandle}.To(m);
        Post(m);
    }
}

// The reply names the two panes: a in nDeviceId and b in nParam8. A pane is cleared before the
// swap when the record it is about to receive is not playing; for example, with a=3 and b=7 and
// pane 7 idle, pane 3 is reset.
void CRealPlayHandle::OnExchangeVideoWndResponse(const PROCESS_MSG &response)
{
    const int a = response.nDeviceId;
    const int b = response.nParam8;
    CPlayWndInfo *wa = Window(a, VIDEO_WINDOW_LIVE);
    CPlayWndInfo *wb = Window(b, VIDEO_WINDOW_LIVE);
    CMainWidget *mw = m_services.mainWidget;
    if (!wa || !wb)
        return;
    if (mw && wb->nPlayStatus == 0)
        mw->ResetWnd(a, 0);
    if (mw && wa->nPlayStatus == 0)
        mw->ResetWnd(b, 0);
    // A three-way swap through a scratch record built with 0: afterwards wa holds wb's former play
    // state and wb holds wa's.
    CPlayWndInfo temp(0);
    temp.CopyPlayState(*wa);
    wa->CopyPlayState(*wb);
    wb->CopyPlayState(temp);
    if (mw) {
        // The second pane becomes active, and the titles are read from the records after the swap,
        // so each pane shows the title of what it now plays.
        mw->SetActiveWnd(b);
        mw->SetWndTitle(a, 0, wa->strTitle);
        mw->SetWndTitle(b, 0, wb->strTitle);
    }
}

// Only a successful reply does anything. With window set and nativeWindow 0, only that pane is
// updated; with both set, the pane and its partner are updated; with window 0, nothing is.
void CRealPlayHandle::OnSetDecodeParamResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    CMainWidget *mw = m_services.mainWidget;
    if (response.nResult != 0 || !mw)
        return;
    const SetDecodeParamMsg m = SetDecodeParamMsg::From(request);
    // Sets a pane's record and sound buttons from its record; it returns false when the number has
    // no record, which in the single-pane case also skips the monitor refresh.
    auto showButtons = [this, mw](int window) {
        const CPlayWndInfo *wnd = Window(window, VIDEO_WINDOW_LIVE);
        if (!wnd)
            return false;
        mw->SetWndBtnState(window, kRecordButton, wnd->bRecording ? 1 : 0);
        mw->SetWndBtnState(window, kSoundButton, wnd->bSound ? 1 : 0);
        return true;
    };
    // Without a context this is -1, so the paired case skips its refresh through the active >= 0
    // test.
    const int active = m_services.context ? m_services.context->nActiveLiveWnd.load() : -1;
    if (m.window != 0 && m.nativeWindow == 0) {
        if (showButtons(m.windowNumber) && m.windowNumber == active)
            mw->FreshRtMonitor(m.windowNumber);
    } else if (m.window != 0 && m.nativeWindow != 0) {
        showButtons(m.windowNumber);
        showButtons(m.partnerWindowNumber);
        if (active >= 0)
            mw->FreshRtMonitor(active);
    }
}

// Serves both start and stop replies. The pane comes from the request's nContextId, and the
// recording flag is read from the data center rather than the reply, so the pane and tree show the
// channel's stored state.
void CRealPlayHandle::OnRecordResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    const int deviceId = request.nDeviceId;
    const int window = request.nContextId;
    const bool recording = DataCenter()->IsChannelRecording(MakeChannelKey(deviceId, request.nChannel));
    CPlayWndInfo *wnd = Window(window, VIDEO_WINDOW_LIVE);
    int image = 0;
    int channel = request.nChannel;
    if (wnd) {
        wnd->bRecording = recording;
        // Image is 0 unless the pane plays (nState 1); then it is 3 when recording and 2 when not.
        // For example, a playing pane that is not recording gives 2. Without a pane record the
        // tree uses the request's channel and image 0.
        image = wnd->nState == 1 ? (recording ? 3 : 2) : 0;
        channel = wnd->nChannel;
    }
    CMainWidget *mw = m_services.mainWidget;
    if (!mw)
        return;
    if (wnd && wnd->nState == 1)
        mw->SetWndBtnState(window, kRecordButton, recording ? 1 : 0);
    {
        DeviceInfoRef device(DataCenter()->GetDevice(deviceId));
        if (device) {
            // An IP camera gets the image on its device node; any other device gets it on the
            // channel node.
            if (IsIpCameraType(device.Copy().nDevType))
                mw->SetDevImage(TreeItem(device), deviceId, image, true);
            else
                mw->SetChannelImage(TreeItem(device), deviceId, channel, image, false, false);
        }
    }
    mw->FreshRtMonitor(window);
    // A start the live module refused says why, after the refresh (which
    // clears the pane's message).
    if (request.nCommand == CMD_START_RECORD && response.nResult != 0 && !recording) {
        STORAGE_CONFIG storage;
        DataCenter()->GetStorageConfig(&storage);
        // The reason is looked for at the manual-record folder from the storage config; when no
        // fault is found there, the catalogue's unknown-error text is used.
        QString reason = RecordFolderFault(storage.strHandleRecordPath);
        if (reason.isEmpty())
            reason = CatalogueText("Tip.Unknown error!");
        TellPane(window, VIDEO_WINDOW_LIVE, deviceId, request.nChannel, CatalogueText("Live.Recording failed").arg(reason));
    }
}

// First writes the outcome to the operation log and, on success, builds the channel tree. Then it
// takes the command parked under the request's parkedId out of the table, whether or not the
// device is still known, and may rerun it.
void CRealPlayHandle::OnLoginResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    const LoginDeviceMsg login = LoginDeviceMsg::From(request);
    const int result = response.nResult;
    CMainWidget *mw = m_services.mainWidget;
    {
        DeviceInfoRef device(DataCenter()->GetDevice(login.deviceId));
        if (device) {
            const DEVICE_INFO info = device.Copy();
            QString line = CatalogueText("Oper.Device") + QStringLiteral("[%1]").arg(DeviceDisplayName(info));
            bool write = true;
            const bool ipc = IsIpCameraType(info.nDevType);
            if (result == 0) {
                line += CatalogueText("Tip.Login success");
                if (mw) {
                    // Alarm outputs are given to the tree only when nDevFac is 3; any other device
                    // gets 0.
                    const int outputs = info.nDevFac == 3 ? info.nAlarmOutChannel : 0;
                    mw->CreateDevChannelItem(TreeItem(device), login.deviceId, info.nTotalChannel, outputs, ipc);
                    mw->SetDevImage(TreeItem(device), login.deviceId, 0, ipc);
                    mw->InsertDeviceToPlayback(login.deviceId, 0);
                    mw->NotifyDeviceLogined(login.deviceId);
                }
            } else if (info.lLoginHandle == 0) {
                line += CatalogueText("Tip.Login error");
                write = login.planWindow != 1;
            } else {
                line += CatalogueText("Tip.Login success");
            }
            if (write && mw) {
                PROCESS_MSG log;
                log.nCommand = CMD_LOG_RECORD;
                log.nKind = MSG_NOTIFY;
                log.nParam2 = kOperationLog;
                // Seconds of the front's clock, narrowed to int for the log record's field.
                log.nParam8 = static_cast<int>(m_clock->NowSecs());
                CopyFixedText(log.szText, line);
                mw->InsertOperateInfo(log);
            }
        }
    }

    PROCESS_MSG parked;
    // A non-zero return means nothing came out of the table, so there is nothing to resume; the
    // log entry above has already been written.
    if (TakeParkedCommand(static_cast<unsigned>(login.parkedId), &parked) != 0)
        return;
    // Only results 0 and 1 resume, and only a parked open; any other parked command, or any other
    // result, is discarded here because it has already been taken out of the table.
    if ((result != 0 && result != 1) || parked.nCommand != CMD_OPEN_VIDEO)
        return;  // dropped
    const OpenVideoMsg open = OpenVideoMsg::From(parked);
    // Live and plan opens go back through OpenVideo. An alarm open goes to the alarm-video port
    // with its stay time, capture flag, text and capture source, and is dropped when no port is
    // installed.
    if (open.windowKind == VIDEO_WINDOW_LIVE || open.windowKind == VIDEO_WINDOW_PLAN) {
        OpenVideo(open.deviceId, open.channel, open.streamType, open.windowIndex, open.windowKind);
    } else if (open.windowKind == VIDEO_WINDOW_ALARM) {
        if (const auto alarmVideo = m_alarmVideo.Use())
            alarmVideo->OpenWindowVideo(open.deviceId, open.channel, open.stayTime, open.windowIndex,
                                        open.captureAfterOpen != 0, open.text, open.captureSource);
    }
}

// Resumes whatever is parked under nContextId as an open, without checking the parked command's
// kind or the reply's result.
void CRealPlayHandle::ResumeParkedOpenVideo(const PROCESS_MSG &request)
{
    PROCESS_MSG parked;
    if (TakeParkedCommand(static_cast<unsigned>(request.nContextId), &parked) != 0)
        return;
    const OpenVideoMsg open = OpenVideoMsg::From(parked);
    OpenVideo(open.deviceId, open.channel, open.streamType, open.windowIndex, open.windowKind);
}

// --- notifications

void CRealPlayHandle::OnDeviceLoginState(const PROCESS_MSG &message)
{
    // Branches on the data center's stored state rather than on the message. Any state other than
    // logged-in treats a non-zero handle in nParam8 as a lost session.
    const int deviceId = message.nDeviceId;
    const int handle = message.nParam8;
    CDataCenter *dc = DataCenter();
    CMainWidget *mw = m_services.mainWidget;
    if (dc->GetDeviceState(deviceId) == DEVICE_STATE_LOGGED_IN) {
        if (mw) {
            mw->InsertDeviceToPlayback(deviceId, 0);
            mw->UpdateDevice(deviceId);
        }
        // A decoder the automatic log-in brought in has its screen division
        // read as after the operator's log-in, unless that read is known.
        DEVICE_INFO device;
        if (dc->CopyDevice(deviceId, &device) && device.nDevType == DEVICE_TYPE_DECODER
            && dc->GetDecoderScreenDivision(deviceId) == 0)
            if (CConfigureHandle *configure = CConfigureHandle::Instance())
                configure->GetScreenDivision(deviceId);
    } else {
        DeviceInfoRef device(dc->GetDevice(deviceId));
        if (device) {
            const DEVICE_INFO info = device.Copy();
            if (handle != 0) {
                PROCESS_MSG logout;
                logout.nKind = MSG_NOTIFY;
                // The stale handle from nParam8 is logged out with mode 14, before the panes are
                // marked and the reconnect timer starts.
                LogoutDeviceMsg{deviceId, 14, handle}.To(logout);
                Post(logout);
                NotifyDeviceOffline(deviceId);
                // Only the operator's panes wait for the device to come back.
                for (int i = 0; i < CAppContext::LIVE_WINDOWS; ++i) {
                    CPlayWndInfo *wnd = Window(i, VIDEO_WINDOW_LIVE);
                    // Only playing panes (nState 1) opened from the live view for this device are
                    // marked; ApplyVideoOpenResult then keeps such a pane's record when a reopen
                    // fails, except for result -14.
                    if (wnd && wnd->nState == 1 && wnd->nOpenPurpose == VIDEO_WINDOW_LIVE && wnd->nDeviceId == deviceId)
                        wnd->bReconnect = true;
                }
                if (mw) {
                    mw->StartReconnectTimer();
                    PROCESS_MSG alarm;
                    alarm.nCommand = CMD_LOG_RECORD;
                    alarm.nKind = MSG_NOTIFY;
                    alarm.nDeviceId = deviceId;
                    alarm.nParam2 = kDisconnectAlarm;
                    alarm.nParam8 = static_cast<int>(m_clock->NowSecs());
                    mw->InsertAlarmInfo(alarm);
                }
            }
            // The emap and the playback list are told whenever the device is known and not logged
            // in, even when the handle was 0.
            if (const auto emap = m_emap.Use())
                emap->PostDeviceOffline(deviceId, info.nAlarmInChannel);
            if (mw)
                mw->DelGroupDevFromPlayback(deviceId, info.nOrgID, 1);
        }
    }
    // The side panel gets every login-state message, in either state and even for an unknown
    // device.
    if (const auto panel = m_sidePanel.Use())
        panel->OnNotify(message);
}

// Marks the channel's open as answered on the calling thread, then applies the pane update:
// directly for live panes, and queued to the GUI thread for alarm panes when called from another
// thread.
void CRealPlayHandle::OnVideoOpenResult(const PROCESS_MSG &message)
{
    const VideoOpenResultMsg r = VideoOpenResultMsg::From(message);
    const bool alarm = r.windowKind == VIDEO_WINDOW_ALARM;
    CDataCenter *dc = DataCenter();

    const std::string key = MakeChannelKey(r.deviceId, r.channel);
    CHANNEL_PLAY_STATE cs;
    if (dc->GetChannelPlayState(key, &cs)) {
        cs.openAnswered = 1;
        dc->SetChannelPlayState(key, cs);
    }
    // Alarm-pane records are written on the GUI thread only, in order with
    // the pop-up's own work there.
    QCoreApplication *app = QCoreApplication::instance();
    // The queued call copies the message and runs only while this front is still the registered
    // Instance(), so a call that arrives after Release finds null and is skipped.
    if (alarm && app && QThread::currentThread() != app->thread()) {
        CRealPlayHandle *front = this;
        QMetaObject::invokeMethod(
            app,
            [front, message] {
                if (CRealPlayHandle::Instance() == front)
                    front->ApplyVideoOpenResult(message);
            },
            Qt::QueuedConnection);
        return;
    }
    ApplyVideoOpenResult(message);
}

// Updates the pane record and view for an open result; callers run it on the GUI thread for alarm
// panes.
void CRealPlayHandle::ApplyVideoOpenResult(const PROCESS_MSG &message)
{
    const VideoOpenResultMsg r = VideoOpenResultMsg::From(message);
    const bool alarm = r.windowKind == VIDEO_WINDOW_ALARM;
    const int type = alarm ? 1 : 0;
    CDataCenter *dc = DataCenter();
    CMainWidget *mw = m_services.mainWidget;
    CPlayWndInfo *wnd = Window(r.windowIndex, alarm ? VIDEO_WINDOW_ALARM : VIDEO_WINDOW_LIVE);
    if (!wnd)
        return;

    // A result for a pane that is closed or now shows another channel: a successful stream is
    // closed by window at once, and a failed one is ignored.
    if (wnd->nState == 0 || !wnd->IsShowing(r.deviceId, r.channel)) {
        qCDebug(lcLiveFront, "some thing error this should not be happen!");
        if (r.result == 0) {
            // The pane shows something else now: nobody wants this stream.
            PROCESS_MSG close;
            close.nKind = MSG_REQUEST;
            CloseVideoByWndMsg c;
            c.deviceId = r.deviceId;
            c.channel = r.channel;
            c.windowNumber = wnd->nwndNo;
            // The pane's surface pointer travels as an integer in the close message.
            c.window = reinterpret_cast<std::intptr_t>(wnd->pSurface);
            c.To(close);
            Post(close);
        }
        return;
    }

    if (r.result != 0) {
        const QString text = GetErrorTip(message);
        // For -14 the pane is reset only when another playing pane of the same kind shows the same
        // stream. Any other failure resets the pane unless it is waiting to reconnect. The error
        // text is shown in both cases.
        if (r.result == -14) {
            bool other = false;
            const int count = alarm ? CAppContext::ALARM_WINDOWS : CAppContext::LIVE_WINDOWS;
            for (int i = 0; i < count && !other; ++i) {
                const CPlayWndInfo *w = Window(i, alarm ? VIDEO_WINDOW_ALARM : VIDEO_WINDOW_LIVE);
                other = w && w != wnd && w->nState == 1 && w->IsSameStream(*wnd);
            }
            if (other)
                wnd->Reset();
        } else if (!wnd->bReconnect) {
            wnd->Reset();
        }
        if (mw)
            mw->SetWndMessage(r.windowIndex, type, text);
        return;
    }

    DeviceInfoRef device(dc->GetDevice(r.deviceId));
    const DEVICE_INFO info = device.Copy();
    if (device && mw) {
        const bool ipc = IsIpCameraType(info.nDevType);
        // On success the channel image is 2 for an IP camera and 0 for other devices.
        mw->SetChannelImage(TreeItem(device), r.deviceId, wnd->nChannel, ipc ? 2 : 0, ipc, false);
    }
    // A successful open ends any reconnect wait set by OnDeviceLoginState.
    wnd->bReconnect = false;
    if (!alarm && m_services.context && r.windowIndex == m_services.context->nActiveLiveWnd.load() && mw)
        mw->RefreshWndBtnStatus(wnd);
    // Only alarm panes record their start time, in seconds of the front's clock.
    if (alarm)
        wnd->tStart = m_clock->NowSecs();
    if (device) {
        // The title is the device's display name and the channel name joined by a colon; for
        // example, a device shown as Lobby with a channel named Door gives Lobby:Door.
        const QString title = QStringLiteral("%1:%2").arg(DeviceDisplayName(info), dc->GetChannelName(r.deviceId, r.channel));
        wnd->strTitle = title;
        if (mw)
            mw->SetWndTitle(r.windowIndex, type, title);
    }
}

// The message's nChannel is the id of a linkage event held by the context. A missing context or
// event returns -1 and does nothing; otherwise nParam3 of 1 is a start and any other value an end.
int CRealPlayHandle::OnAlarmLinkage(const PROCESS_MSG &message)
{
    CAppContext *ctx = m_services.context;
    ALARM_LINK_EVENT event;
    if (!ctx || ctx->TakeAlarmLinkEvent(static_cast<unsigned>(message.nChannel), &event) != 0)
        return -1;
    const bool start = message.nParam3 == 1;
    const ALARM_CONFIG settings = DataCenter()->GetConfigCopy().alarm;
    CMainWidget *mw = m_services.mainWidget;
    // Without an alarm-video port nothing is shown, and the emap is not told either, because its
    // step sits inside this block.
    if (const auto alarmVideo = m_alarmVideo.Use()) {
        if (settings.bPopDialog && start && mw)
            mw->ShowAlarmVideoDlg();
        if (start)
            alarmVideo->ShowAlarmLinkage(event);
        // The emap is told on both start and end, with the alarm type reduced to 0 or 1.
        if (event.pLinkage && event.pLinkage->Emap) {
            if (start && settings.bPopEmap && mw)
                mw->ShowEmapOnAlarm();
            if (const auto emap = m_emap.Use())
                emap->PostAlarm(event.nDeviceId, event.nChannel, event.nAlarmType != 0 ? 1 : 0, start ? 1 : 0);
        }
    }
    return 0;
}

// Scans live panes (type 0), then alarm panes (type 1); every pane still showing the channel is
// reset in both view and record, then shows the error text.
void CRealPlayHandle::OnStreamClosed(const PROCESS_MSG &message)
{
    const int deviceId = message.nDeviceId;
    const int channel = message.nParam8;
    const QString text = GetErrorTip(message);
    CMainWidget *mw = m_services.mainWidget;
    for (int type = 0; type < 2; ++type) {
        const int count = type ? CAppContext::ALARM_WINDOWS : CAppContext::LIVE_WINDOWS;
        for (int i = 0; i < count; ++i) {
            CPlayWndInfo *wnd = Window(i, type ? VIDEO_WINDOW_ALARM : VIDEO_WINDOW_LIVE);
            if (!wnd || wnd->nState == 0 || !wnd->IsShowing(deviceId, channel))
                continue;
            if (mw) {
                mw->ResetWnd(i, type);
                mw->FreshRtMonitor(i);
            }
            wnd->Reset();
            if (mw)
                mw->SetWndMessage(i, type, text);
        }
    }
    // Sets the tree image back to the closed value: 0 for an IP camera, 1 for other devices.
    DeviceInfoRef device(DataCenter()->GetDevice(deviceId));
    if (device && mw) {
        const bool ipc = IsIpCameraType(device.Copy().nDevType);
        mw->SetChannelImage(TreeItem(device), deviceId, channel, ipc ? 0 : 1, ipc, false);
    }
}

// Packs one file for the storage index. The size is stored in KiB rounded down, so 5000 bytes
// become 4; the record type and channel are cut to one byte and the times to 32 bits.
void CRealPlayHandle::AddToIndex(int deviceId, const QString &path, bool picture, int recordType, int channel,
                                 int start, int end, qint64 bytes)
{
    RECORD_FILE_INFO file = {};
    file.nDeviceId = deviceId;
    file.byPicture = picture ? 1 : 0;
    file.byRecordType = static_cast<std::uint8_t>(recordType);
    file.byChannel = static_cast<std::uint8_t>(channel);
    file.tmStart = static_cast<std::uint32_t>(start);
    file.tmEnd = static_cast<std::uint32_t>(end);
    CopyFixedText(file.szFileName, path);
    file.nFileSize = static_cast<std::uint32_t>(bytes / 1024);
    {
        DEVICE_INFO device;
        // The address is copied only for a device still known, reading at most 64 bytes and
        // stopping at the first zero.
        if (DataCenter()->CopyDevice(deviceId, &device))
            CopyFixedText(file.szAddress, 64, QByteArray(device.szAddress, int(strnlen(device.szAddress, 64))));
    }
    if (const auto storage = m_storage.Use())
        storage->AddFile(file);
}

// Handles a finished recording file: updates the stored recording flag, the live pane, the index
// and the tree, in that order. An unknown device stops everything.
void CRealPlayHandle::OnRecordFileDone(const PROCESS_MSG &message)
{
    const RecordFileDoneMsg r = RecordFileDoneMsg::From(message);
    CDataCenter *dc = DataCenter();
    int devType = 0;
    QTreeWidgetItem *item = nullptr;
    {
        DeviceInfoRef device(dc->GetDevice(r.deviceId));
        if (!device)
            return;
        devType = device.Copy().nDevType;
        item = TreeItem(device);
    }
    // Reasons 0, 2 and 3 mark the channel as no longer recording; any other reason keeps it
    // recording.
    const bool recording = !(r.reason == 0 || r.reason == 2 || r.reason == 3);
    dc->SetChannelRecording(MakeChannelKey(r.deviceId, r.channel), recording);

    CMainWidget *mw = m_services.mainWidget;
    int image = 0;
    int window = -1;
    if (CAppContext *ctx = m_services.context) {
        // When the context finds a live pane for the channel, its record button, monitor and flag
        // follow the new state, and the image becomes 3 or 2 as in OnRecordResponse; with no pane
        // the image stays 0.
        if (CPlayWndInfo *wnd = ctx->FindLiveWindow(r.deviceId, r.channel)) {
            window = wnd->nwndNo;
            if (mw) {
                mw->SetWndBtnState(wnd->nwndNo, kRecordButton, recording ? 1 : 0);
                mw->FreshRtMonitor(wnd->nwndNo);
            }
            wnd->bRecording = recording;
            image = recording ? 3 : 2;
        }
    }

    const QString path = r.folder + QLatin1Char('/') + r.fileName;
    const QFileInfo info(path);
    // A file of 1024 bytes or less is deleted instead of indexed, so a 900-byte file is removed. A
    // larger one is indexed as record type 4 with its real size.
    if (!r.fileName.isEmpty() && info.isFile()) {
        if (info.size() > kMinRecordBytes)
            AddToIndex(r.deviceId, path, false, 4, r.channel, r.startTime, r.endTime, info.size());
        else
            QFile::remove(path);
    }

    // Reason 3 leaves the tree image untouched. Reason 2 (kRecordStoppedDiskFull) also makes the
    // found live pane say the disk is full; a channel with no live pane gets only the flag and the
    // image.
    if (r.reason != 3 && mw) {
        if (IsIpCameraType(devType))
            mw->SetDevImage(item, r.deviceId, image, true);
        else
            mw->SetChannelImage(item, r.deviceId, r.channel, image, false, false);
    }
    // Stopped because the disk is full: no prompt, but the pane says why.
    if (r.reason == kRecordStoppedDiskFull && window >= 0)
        TellPane(window, VIDEO_WINDOW_LIVE, r.deviceId, r.channel,
                 CatalogueText("Live.Recording stopped").arg(CatalogueText("Tip.There is no enough disk space!")));
}

void CRealPlayHandle::OnDiskSpaceLow()
{
    if (const auto storage = m_storage.Use())
        storage->StartRecordCleanup();
}

// A failed capture is explained in its pane. A successful one is indexed only when the device is
// still known and the file exists.
void CRealPlayHandle::OnCaptureDone(const PROCESS_MSG &message)
{
    const CaptureResultMsg c = CaptureResultMsg::From(message);
    if (c.result != 0) {
        // Why, as far as the picture's side shows it: its folder cannot be
        // written or its disk is full; else what the module answered.
        QString reason = FileFaultText(c.path);
        // An empty text means no folder or disk fault was found at the picture's path; then -1
        // gives the unknown-error text and any other code the module's error tip.
        if (reason.isEmpty())
            reason = c.result == -1 ? CatalogueText("Tip.Unknown error!") : GetErrorTip(message);
        TellPane(c.windowIndex, c.windowKind == VIDEO_WINDOW_ALARM ? VIDEO_WINDOW_ALARM : VIDEO_WINDOW_LIVE,
                 c.deviceId, c.channel, CatalogueText("Live.Snapshot failed").arg(reason));
        return;
    }
    {
        // The device reference is only checked for existence and is released before indexing.
        DeviceInfoRef device(DataCenter()->GetDevice(c.deviceId));
        if (!device)
            return;
    }
    const QFileInfo info(c.path);
    if (c.path.isEmpty() || !info.isFile())
        return;
    // Both alarm capture kinds file as kAlarmCaptureRecordType, while a manual capture files as
    // its own kind, 14. The start and end times are both the capture time.
    const int type = (c.captureSource == kAlarmCaptureA || c.captureSource == kAlarmCaptureB) ? kAlarmCaptureRecordType
                                                                                             : c.captureSource;
    AddToIndex(c.deviceId, c.path, true, type, c.channel, c.captureTime, c.captureTime, info.size());
}
