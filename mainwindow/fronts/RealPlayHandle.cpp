/*
 * Live-view command front: a single process-wide instance turns grid, panel and PTZ actions into
 * PROCESS_MSG requests and notifies, sent through the injected poster or the main widget. It keeps
 * the live and alarm window records of the application context in step with what it asks for: it
 * fills them when an open is sent and resets them when a close is posted. An open for a device
 * that is not logged in is parked under an id that travels with the log-in request. A record start
 * on a full disk with cover enabled waits for a storage clean-up, which ends when the
 * storage-index port reports it or when the clock alarm's bound passes. Parked commands are the
 * only state guarded by a mutex.
 */
#include "mainwindow/fronts/RealPlayHandle.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/ErrorTips.h"
#include "core/language/FileFaults.h"
#include "core/language/InitLanguage.h"
#include "core/util/ClockAlarm.h"
#include "core/util/CodePage.h"
#include "core/util/FixedText.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "devicelayer/protocol/LoginMessages.h"
#include "devicelayer/protocol/TalkMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ports/SidePanelPort.h"
#include "platform/os/DiskSpace.h"

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cstring>

// Debug lines such as those in OpenVideo and SendPtzCommand stay silent unless this category is
// enabled below its info default.
Q_LOGGING_CATEGORY(lcLiveFront, "ovx.mainwindow.livefront", QtInfoMsg)

namespace {

// Atomic so Instance() reads a whole pointer; null before Create and after Release.
std::atomic<CRealPlayHandle *> g_liveFront{nullptr};

// Free space (MiB) at or below which the record folder's drive counts as full.
constexpr unsigned kRecordMinimumMiB = 1;
// The live module's capture result for a device that is not logged in.
constexpr int kCaptureNotLoggedIn = -6;

// A message of `command` about one channel.
PROCESS_MSG ChannelMessage(int command, int kind, int deviceId, int channel)
{
    // Only kind, command, device and channel are set; every other field keeps its PROCESS_MSG
    // default.
    PROCESS_MSG m;
    m.nKind = kind;
    m.nCommand = command;
    m.nDeviceId = deviceId;
    m.nChannel = channel;
    return m;
}

} // namespace

// --- lifetime

CRealPlayHandle *CRealPlayHandle::Instance()
{
    return g_liveFront.load();
}

CRealPlayHandle *CRealPlayHandle::Create(const LIVE_FRONT_SERVICES &services)
{
    // A second Create returns the first instance and ignores the new services.
    if (CRealPlayHandle *existing = g_liveFront.load())
        return existing;
    auto *front = new CRealPlayHandle(services);
    g_liveFront.store(front);
    return front;
}

void CRealPlayHandle::Release()
{
    // The pointer is cleared before the delete, so Instance() already returns null while the
    // destructor runs.
    delete g_liveFront.exchange(nullptr);
}

CRealPlayHandle::CRealPlayHandle(const LIVE_FRONT_SERVICES &services)
    : m_services(services),
      m_clock(services.clock ? services.clock : CClock::System()),
      m_guiContext(std::make_unique<QObject>()),
      m_cleanupBound(std::make_unique<CClockAlarm>(m_clock))
{
    // The connection's context is m_guiContext, not the alarm; destroying that QObject drops the
    // connection. When the bound passes, every waiting record start is finished as failed.
    QObject::connect(m_cleanupBound.get(), &CClockAlarm::sig_due, m_guiContext.get(),
                     [this] { FinishRecordsAfterCleanup(true); });
}

CRealPlayHandle::~CRealPlayHandle() = default;

bool CRealPlayHandle::SetEmap(IEmapAlarmPort *emap)
{
    return SetOrReport(m_emap, emap, kPortWaitMs, lcLiveFront, "e-map port");
}

bool CRealPlayHandle::SetAlarmVideo(IAlarmVideoPort *dialog)
{
    return SetOrReport(m_alarmVideo, dialog, kPortWaitMs, lcLiveFront, "alarm-video port");
}

bool CRealPlayHandle::SetSidePanel(ISidePanel *panel)
{
    return SetOrReport(m_sidePanel, panel, kPortWaitMs, lcLiveFront, "side-panel port");
}

bool CRealPlayHandle::SetStorageIndex(IStorageIndexPort *index)
{
    // A new port's clean-up ends reach the GUI thread; the old port's no
    // longer do.
    m_guiContext = std::make_unique<QObject>();
    // Replacing m_guiContext destroyed the old context object, which also cut the alarm connection
    // made in the constructor, so it is made again here.
    QObject::connect(m_cleanupBound.get(), &CClockAlarm::sig_due, m_guiContext.get(),
                     [this] { FinishRecordsAfterCleanup(true); });
    if (index)
        index->ConnectCleanupEnded(m_guiContext.get(), [this](quint64 handled) { OnRecordCleanupEnded(handled); });
    return SetOrReport(m_storage, index, kPortWaitMs, lcLiveFront, "storage-index port");
}

// --- helpers

int CRealPlayHandle::Post(PROCESS_MSG &msg)
{
    // The injected poster wins over the main widget; with neither, nothing is sent and -1 is
    // returned.
    if (m_services.poster)
        return m_services.poster(msg);
    if (m_services.mainWidget)
        return m_services.mainWidget->PostMessage(msg);
    return -1;
}

void CRealPlayHandle::PostNotify(int command, int deviceId)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nKind = MSG_NOTIFY;
    m.nDeviceId = deviceId;
    Post(m);
}

CDataCenter *CRealPlayHandle::DataCenter() const
{
    // Every data lookup in this file goes through here, so an injected data centre replaces the
    // process-wide one everywhere.
    return m_services.dataCenter ? m_services.dataCenter : CDataCenter::GetInstance();
}

CPlayWndInfo *CRealPlayHandle::Window(int window, int kind) const
{
    CAppContext *ctx = m_services.context;
    if (!ctx)
        return nullptr;
    // Alarm panes are looked up by the context's alarm accessor; every other kind, plan included,
    // maps to the live grid with its index range-checked.
    if (kind == VIDEO_WINDOW_ALARM)
        return ctx->GetAlarmWindow(window);
    if (window < 0 || window >= CAppContext::LIVE_WINDOWS)
        return nullptr;
    return ctx->GetWindow(window);
}

// --- log-in, log-out, talk

void CRealPlayHandle::LoginDevice(int deviceId)
{
    PROCESS_MSG m;
    m.nKind = MSG_REQUEST;
    // Plain log-in: no plan flag and no parked id, unlike the log-in OpenVideo sends.
    LoginDeviceMsg{deviceId, 0, 0}.To(m);
    Post(m);
}

void CRealPlayHandle::LogoutDevice(int deviceId)
{
    {
        DEVICE_INFO device;
        // Only a known device with a log-in handle is logged out. When some window showed it, the
        // close request carries logoutAfter 1 instead; the separate notify goes out only when no
        // window did. The talk stop follows in every case, even for an unknown device.
        if (DataCenter()->CopyDevice(deviceId, &device) && device.lLoginHandle != 0 && !CloseDeviceVideos(deviceId, 1))
            PostNotify(CMD_LOGOUT_DEVICE, deviceId);
    }
    StopTalk(deviceId);
}

bool CRealPlayHandle::CloseDeviceVideos(int deviceId, int logoutFlag)
{
    CAppContext *ctx = m_services.context;
    bool any = false;
    // Records are reset before the request is posted; when no window showed the device, nothing is
    // posted and false comes back.
    for (int i = 0; ctx && i < CAppContext::LIVE_WINDOWS + CAppContext::ALARM_WINDOWS; ++i) {
        CPlayWndInfo *wnd = ctx->GetWindow(i);
        if (wnd && wnd->nDeviceId == deviceId) {
            wnd->Reset();
            any = true;
        }
    }
    if (!any)
        return false;
    PROCESS_MSG m;
    m.nKind = MSG_REQUEST;
    CloseDeviceVideosMsg close;
    close.deviceId = deviceId;
    close.logoutAfter = logoutFlag;
    close.To(m);
    Post(m);
    return true;
}

void CRealPlayHandle::CloseDeviceVideosAndLogout(int deviceId, int loginHandle, int mode)
{
    CAppContext *ctx = m_services.context;
    CMainWidget *mw = m_services.mainWidget;
    bool any = false;
    for (int i = 0; ctx && i < CAppContext::LIVE_WINDOWS; ++i) {
        CPlayWndInfo *wnd = ctx->GetWindow(i);
        if (wnd && wnd->nDeviceId == deviceId) {
            wnd->Reset();
            // Besides the record, the main widget clears the pane itself (0 live grid, 1 alarm
            // panes).
            if (mw)
                mw->ResetWnd(i, 0);
            any = true;
        }
    }
    for (int i = 0; ctx && i < CAppContext::ALARM_WINDOWS; ++i) {
        CPlayWndInfo *wnd = ctx->GetAlarmWindow(i);
        if (wnd && wnd->nDeviceId == deviceId) {
            wnd->Reset();
            if (mw)
                mw->ResetWnd(i, 1);
            any = true;
        }
    }
    PROCESS_MSG m;
    // Something is always posted: a close that logs out afterwards when a window showed the
    // device, otherwise the log-out notify alone; both carry the mode and login handle.
    if (any) {
        m.nKind = MSG_REQUEST;
        CloseDeviceVideosMsg{deviceId, 1, mode, loginHandle}.To(m);
    } else {
        m.nKind = MSG_NOTIFY;
        LogoutDeviceMsg{deviceId, mode, loginHandle}.To(m);
    }
    Post(m);
}

void CRealPlayHandle::StartTalk(int deviceId, int value)
{
    PROCESS_MSG m;
    m.nKind = MSG_REQUEST;
    StartTalkMsg{deviceId, value}.To(m);
    Post(m);
    // The context's talk device is set right after posting, whatever Post returned; StopTalk sets
    // it back to 0.
    if (m_services.context)
        m_services.context->nTalkDeviceId = deviceId;
}

void CRealPlayHandle::StopTalk(int deviceId)
{
    PROCESS_MSG m;
    m.nKind = MSG_REQUEST;
    StopTalkMsg{deviceId}.To(m, CMD_STOP_TALK);
    Post(m);
    if (m_services.context)
        m_services.context->nTalkDeviceId = 0;
}

void CRealPlayHandle::NotifyDeviceOffline(int deviceId)
{
    // These four notifies carry only the command and the device id, through PostNotify.
    PostNotify(CMD_DEVICE_OFFLINE, deviceId);
}

void CRealPlayHandle::NotifyDeviceAdded(int deviceId)
{
    PostNotify(CMD_ADD_LOGIN_QUEUE, deviceId);
}

void CRealPlayHandle::NotifyDeviceRemoved(int deviceId)
{
    PostNotify(CMD_REMOVE_LOGIN_QUEUE, deviceId);
}

void CRealPlayHandle::NotifyDeviceChanged(int deviceId)
{
    PostNotify(CMD_UPDATE_LOGIN_DEVICE, deviceId);
}

// --- opening and closing

void CRealPlayHandle::OpenVideo(int deviceId, int channel, int streamType, int window, int kind)
{
    CPlayWndInfo *wnd = Window(window, kind);
    if (!wnd)
        return;  // no such pane: nothing to open into
    // An open pane is closed first, which posts its close and resets its record before the new
    // open is built.
    if (wnd->nState == 1)
        CloseVideo(window, kind);
    // The grid sets the pane's function mode on the GUI thread.
    if (kind != VIDEO_WINDOW_ALARM && m_services.mainWidget)
        m_services.mainWidget->SetWndFunction(window, 0);

    // An unknown device ends the open here; the pane was already closed above.
    CDataCenter *dc = DataCenter();
    DEVICE_INFO device;
    if (!dc->CopyDevice(deviceId, &device))
        return;
    const int state = dc->GetDeviceState(deviceId);

    PROCESS_MSG open;
    open.nKind = MSG_NOTIFY;
    OpenVideoMsg o;
    o.deviceId = deviceId;
    o.channel = channel;
    o.streamType = streamType;
    o.windowKind = kind;
    // The drawing surface pointer and native handle travel as integers for the live module to draw
    // into.
    o.window = reinterpret_cast<std::intptr_t>(wnd->pSurface);
    o.nativeWindow = static_cast<std::intptr_t>(wnd->hWnd);
    o.windowIndex = window;
    o.To(open);

    // No log-in handle: a lost device gets nothing. Otherwise the open notify is parked and its id
    // rides in the log-in request, with the plan flag for plan panes, so the open can be taken
    // back later with TakeParkedCommand. The window record is not filled on this path.
    if (device.lLoginHandle == 0) {
        if (state == DEVICE_STATE_LOST)
            return;
        const unsigned parked = ParkCommand(open);
        PROCESS_MSG login;
        login.nKind = MSG_REQUEST;
        LoginDeviceMsg{deviceId, kind == VIDEO_WINDOW_PLAN ? 1 : 0, static_cast<int>(parked)}.To(login);
        Post(login);
        return;
    }
    // A handle without the logged-in state (for example while logging in) drops the open.
    if (state != DEVICE_STATE_LOGGED_IN)
        return;

    const std::string key = MakeChannelKey(deviceId, channel);
    CHANNEL_PLAY_STATE cs;
    dc->GetChannelPlayState(key, &cs);
    // The channel already playing this stream type is not opened again. A live open also waits
    // until the previous live open of the channel has been answered; other kinds send anyway.
    // Example: live open with cs.state 0 and openAnswered 0 → send false, record untouched.
    const bool sameStreamOpen = cs.state == 1 && cs.streamType == streamType;
    const bool send = !sameStreamOpen && (cs.openAnswered == 1 || kind != VIDEO_WINDOW_LIVE);
    qCDebug(lcLiveFront) << "bOpenSend:" << send << "status:" << cs.state << " laseOpenBack:" << cs.openAnswered
                         << " subType:" << kind;
    if (!send)
        return;

    wnd->nDeviceId = deviceId;
    wnd->nChannel = channel;
    wnd->nStreamType = streamType;
    wnd->nPlayStatus = 1;
    wnd->nState = 1;
    wnd->nOpenPurpose = kind;
    // Channels numbered below the device's analog count are analog.
    wnd->bAnalog = channel < device.nAnalogChannel;
    if (kind == VIDEO_WINDOW_LIVE) {
        // Clearing the answered flag makes the next live open of this channel wait for this one's
        // answer.
        cs.openAnswered = 0;
        dc->SetChannelPlayState(key, cs);
    }
    Post(open);
}

void CRealPlayHandle::PostCloseVideo(CPlayWndInfo *wnd)
{
    // The request is built from the record before Reset, which clears these fields; a recording
    // window asks the module to stop its recording too.
    PROCESS_MSG m;
    m.nKind = MSG_REQUEST;
    CloseVideoByWndMsg c;
    c.deviceId = wnd->nDeviceId;
    c.channel = wnd->nChannel;
    c.windowNumber = wnd->nwndNo;
    c.stopRecord = wnd->bRecording ? 1 : 0;
    c.windowKind = wnd->nOpenPurpose;
    c.window = reinterpret_cast<std::intptr_t>(wnd->pSurface);
    c.nativeWindow = static_cast<std::intptr_t>(wnd->hWnd);
    c.To(m);
    Post(m);
    wnd->Reset();
}

void CRealPlayHandle::PairWindowsForDecodeParam(int deviceId, int channel, int window, int mode)
{
    CPlayWndInfo *wnd = Window(window, VIDEO_WINDOW_LIVE);
    // Only an open live window with purpose 1 and stream type 1 takes a decode mode; a missing
    // preview record or SVAC disabled also ends here with nothing posted.
    if (!wnd || wnd->nState != 1 || wnd->nOpenPurpose != 1 || wnd->nStreamType != 1)
        return;
    PREVIEW_WINDOW_RECORD record;
    if (DataCenter()->GetPreviewWindow(deviceId, channel, &record) != 0 || !record.svacEnabled)
        return;
    SetDecodeParamMsg m;
    m.deviceId = deviceId;
    m.channel = channel;
    m.decodeMode = mode;
    // The text is taken up to its first NUL or the whole buffer when it has none.
    m.key.assign(record.decodeText, strnlen(record.decodeText, sizeof record.decodeText));
    if (record.roi) {
        // The region-of-interest flag travels as byte 16 of the text.
        if (m.key.size() < 17)
            m.key.resize(17, '\0');
        m.key[16] = 1;
    }
    constexpr int kPairMode = 3;
    // Leaving pair mode: the partner's number and this window's surface go in the request, the
    // partner record is reset, and both sides drop the link.
    if (wnd->pPartner && mode != kPairMode) {
        CPlayWndInfo *partner = wnd->pPartner;
        m.windowNumber = partner->nwndNo;
        m.window = static_cast<std::intptr_t>(reinterpret_cast<quintptr>(wnd->pSurface));
        partner->Reset();
        partner->nDecodeMode = mode;
        wnd->pPartner = nullptr;
        wnd->bSecondary = false;
        wnd->nDecodeMode = mode;
    } else if (!wnd->pPartner && mode == kPairMode) {
        // Entering pair mode pairs with the next pane, wrapping: the last live pane pairs with
        // pane 0. Whatever the partner showed is closed first, then both records are marked open
        // on the same channel, this one primary and the partner secondary.
        const int next = (window + 1) % CAppContext::LIVE_WINDOWS;
        CPlayWndInfo *partner = Window(next, VIDEO_WINDOW_LIVE);
        if (!partner) {
            wnd->nDecodeMode = mode;
        } else {
            if (partner->nState == 1)
                CloseVideo(next, VIDEO_WINDOW_LIVE);
            partner->nDeviceId = deviceId;
            partner->nChannel = channel;
            for (CPlayWndInfo *w : {wnd, partner}) {
                w->nPlayStatus = 1;
                w->nState = 1;
                w->nOpenPurpose = 1;
                w->nStreamType = 1;
                w->nDecodeMode = mode;
            }
            wnd->pPartner = partner;
            wnd->bSecondary = false;
            partner->pPartner = wnd;
            partner->bSecondary = true;
            m.windowNumber = window;
            m.partnerWindowNumber = next;
            m.window = static_cast<std::intptr_t>(reinterpret_cast<quintptr>(wnd->pSurface));
            m.nativeWindow = static_cast<std::intptr_t>(reinterpret_cast<quintptr>(partner->pSurface));
        }
    } else {
        wnd->nDecodeMode = mode;
    }
    // The request is posted in every branch, even when no partner pane exists, and the pane's
    // message is cleared afterwards.
    PROCESS_MSG msg;
    m.To(msg);
    msg.nKind = MSG_REQUEST;
    Post(msg);
    if (CMainWidget *mw = m_services.mainWidget)
        mw->SetWndMessage(window, 0, QString());
}

void CRealPlayHandle::CloseVideo(int window, int kind)
{
    // Any kind other than alarm closes a live pane; an unknown pane does nothing.
    if (CPlayWndInfo *wnd = Window(window, kind == VIDEO_WINDOW_ALARM ? VIDEO_WINDOW_ALARM : VIDEO_WINDOW_LIVE))
        PostCloseVideo(wnd);
}

void CRealPlayHandle::CloseChannelVideos(int deviceId, int channel)
{
    CAppContext *ctx = m_services.context;
    for (int i = 0; ctx && i < CAppContext::LIVE_WINDOWS + CAppContext::ALARM_WINDOWS; ++i) {
        CPlayWndInfo *wnd = ctx->GetWindow(i);
        // Only open windows showing this device and channel are closed.
        if (wnd && wnd->nState == 1 && wnd->IsShowing(deviceId, channel))
            PostCloseVideo(wnd);
    }
}

void CRealPlayHandle::CloseAllVideos()
{
    CAppContext *ctx = m_services.context;
    for (int i = 0; ctx && i < CAppContext::LIVE_WINDOWS; ++i) {
        CPlayWndInfo *wnd = ctx->GetWindow(i);
        if (wnd && wnd->nState == 1) {
            // The flag is set whether or not the window records, so each close asks for the
            // recording to stop.
            wnd->bRecording = true;  // the close also ends the window's recording
            PostCloseVideo(wnd);
        }
    }
}

// --- recording

// Record requests carry the window number in nContextId for the reply.
void CRealPlayHandle::StartRecord(const CPlayWndInfo *wnd)
{
    if (!wnd)
        return;
    PROCESS_MSG m;
    m.nKind = MSG_REQUEST;
    // The record type comes from a copy of the stored configuration at the time of the start.
    StartRecordMsg{wnd->nDeviceId, wnd->nChannel, DataCenter()->GetConfigCopy().storage.nRecordType}.To(m);
    m.nContextId = wnd->nwndNo;
    Post(m);
}

void CRealPlayHandle::StopRecord(const CPlayWndInfo *wnd)
{
    if (!wnd)
        return;
    PROCESS_MSG m = ChannelMessage(CMD_STOP_RECORD, MSG_REQUEST, wnd->nDeviceId, wnd->nChannel);
    m.nContextId = wnd->nwndNo;
    Post(m);
}

void CRealPlayHandle::StopRecordChannel(int deviceId, int channel)
{
    PROCESS_MSG m = ChannelMessage(CMD_STOP_RECORD, MSG_REQUEST, deviceId, channel);
    Post(m);
}

int CRealPlayHandle::StartRecordAfterCleanup(const CPlayWndInfo *wnd)
{
    {
        // Without a storage-index port no clean-up can run, so the disk fault is returned at once;
        // the port is only used inside this block.
        const auto storage = m_storage.Use();
        if (!storage)
            return RECORD_DISK;  // nothing can clean
        // The token of this clean-up request; ends reported for lower tokens are ignored.
        m_cleanupRequest = storage->StartRecordCleanup();
    }
    const auto same = [wnd](const RecordAfterCleanup &r) { return r.window == wnd->nwndNo; };
    // At most one waiting start per pane: a later start replaces the earlier one.
    m_afterCleanup.erase(std::remove_if(m_afterCleanup.begin(), m_afterCleanup.end(), same), m_afterCleanup.end());
    m_afterCleanup.push_back(RecordAfterCleanup{wnd->nwndNo, wnd->nDeviceId, wnd->nChannel});
    // The bound is timed from the first waiting start; later starts do not push it back.
    if (!m_cleanupBound->IsActive())
        m_cleanupBound->StartIn(m_services.cleanupWaitMs);
    if (CMainWidget *mw = m_services.mainWidget)
        mw->SetWndMessage(wnd->nwndNo, 0, CatalogueText("Tip.Waiting for the disk clean-up..."));
    return RECORD_WAITING;
}

void CRealPlayHandle::OnRecordCleanupEnded(quint64 handled)
{
    // The end of a clean-up that began before the last start's request.
    if (m_afterCleanup.empty() || handled < m_cleanupRequest)
        return;
    FinishRecordsAfterCleanup(false);
}

void CRealPlayHandle::FinishRecordsAfterCleanup(bool boundPassed)
{
    // The list is swapped out first, so a start made while this runs waits for a new clean-up
    // instead of being lost.
    m_cleanupBound->Stop();
    std::vector<RecordAfterCleanup> waiting;
    waiting.swap(m_afterCleanup);
    if (waiting.empty())
        return;
    if (boundPassed)
        qCWarning(lcLiveFront, "the record clean-up did not end within %d ms", m_services.cleanupWaitMs);
    STORAGE_CONFIG storage;
    DataCenter()->GetStorageConfig(&storage);
    // After the bound passed, no start is tried whatever the disk holds. After a clean-up end, a
    // start needs a record folder with more than 1 MiB free.
    const bool room = !boundPassed && !storage.strHandleRecordPath.isEmpty()
                      && CheckFreeSpace(storage.strHandleRecordPath, kRecordMinimumMiB) == 0;
    CMainWidget *mw = m_services.mainWidget;
    for (const RecordAfterCleanup &r : waiting) {
        CPlayWndInfo *wnd = Window(r.window, VIDEO_WINDOW_LIVE);
        // The pane shows something else now: its start is void.
        if (!wnd || wnd->nState != 1 || !wnd->IsShowing(r.deviceId, r.channel))
            continue;
        if (room) {
            if (mw)
                mw->SetWndMessage(r.window, 0, QString());
            StartRecord(wnd);
        } else if (mw) {
            mw->SetWndMessage(r.window, 0, CatalogueText("Tip.There is no enough disk space!"));
            // The pane's record button goes back to off because no recording began.
            mw->SetWndBtnState(r.window, kRecordButton, 0);
        }
    }
}

// 0 started, 1 skipped (disk full, no cover), RECORD_WAITING (after the
// clean-up), else RECORD_NO_FOLDER, RECORD_NOT_WRITABLE or RECORD_DISK.
int CRealPlayHandle::StartRecordChecked(CPlayWndInfo *wnd, bool *)
{
    STORAGE_CONFIG storage;
    DataCenter()->GetStorageConfig(&storage);
    // Checks run in order: folder set, folder writable, then free space, so the first fault found
    // is returned.
    if (storage.strHandleRecordPath.isEmpty())
        return RECORD_NO_FOLDER;
    // A folder no file can be made in would only fail in the live module.
    const QString fault = FolderFaultText(storage.strHandleRecordPath);
    if (!fault.isEmpty()) {
        TellPane(wnd->nwndNo, VIDEO_WINDOW_LIVE, wnd->nDeviceId, wnd->nChannel,
                 CatalogueText("Live.Recording failed").arg(fault));
        return RECORD_NOT_WRITABLE;
    }
    const int space = CheckFreeSpace(storage.strHandleRecordPath, kRecordMinimumMiB);
    // -1 is a disk fault; -2 is a full disk, which waits for a clean-up only when cover is on and
    // otherwise returns 1 without recording. Any other value starts the recording.
    if (space == -1)
        return RECORD_DISK;
    if (space == -2)
        return storage.bCover ? StartRecordAfterCleanup(wnd) : 1;
    StartRecord(wnd);
    return 0;
}

int CRealPlayHandle::StartRecordAll()
{
    CAppContext *ctx = m_services.context;
    bool waiting = false;
    for (int i = 0; ctx && i < CAppContext::LIVE_WINDOWS; ++i) {
        CPlayWndInfo *wnd = ctx->GetWindow(i);
        // Closed panes and channels already recording are skipped.
        if (!wnd || wnd->nState != 1 || DataCenter()->IsChannelRecording(MakeChannelKey(wnd->nDeviceId, wnd->nChannel)))
            continue;
        const int r = StartRecordChecked(wnd, nullptr);
        // A result below zero ends the loop and is returned; panes earlier in the grid keep the
        // starts already made.
        if (r < 0)
            return r;
        waiting = waiting || r == RECORD_WAITING;
    }
    // Waiting on any pane makes the whole call report waiting; skips (1) still count as OK.
    return waiting ? RECORD_WAITING : RECORD_OK;
}

void CRealPlayHandle::StopRecordAll()
{
    CAppContext *ctx = m_services.context;
    for (int i = 0; ctx && i < CAppContext::LIVE_WINDOWS; ++i) {
        CPlayWndInfo *wnd = ctx->GetWindow(i);
        if (wnd && wnd->nState == 1 && DataCenter()->IsChannelRecording(MakeChannelKey(wnd->nDeviceId, wnd->nChannel)))
            StopRecord(wnd);
    }
}

int CRealPlayHandle::ToggleRecord(int window)
{
    CPlayWndInfo *wnd = Window(window, VIDEO_WINDOW_LIVE);
    if (!wnd || wnd->nState != 1)
        return RECORD_OK;
    // The channel's recording state decides the direction, not the pane, so a channel recorded
    // from another pane is stopped here.
    if (DataCenter()->IsChannelRecording(MakeChannelKey(wnd->nDeviceId, wnd->nChannel))) {
        StopRecord(wnd);
        return RECORD_OK;
    }
    const int r = StartRecordChecked(wnd, nullptr);
    // Faults and waiting pass through; a start (0) and a full-disk skip (1) both come back as
    // RECORD_OK.
    return r < 0 || r == RECORD_WAITING ? r : RECORD_OK;
}

QString CRealPlayHandle::RecordFolderFault(const QString &folder)
{
    // Same 1 MiB threshold as the record start checks.
    return StorageFaultText(folder, kRecordMinimumMiB);
}

void CRealPlayHandle::TellPane(int window, int kind, int deviceId, int channel, const QString &text)
{
    // Always logged, with the channel shown counting from 1, even when the pane is no longer told.
    qCWarning(lcLiveFront).noquote() << "window" << window << "of device" << deviceId << "channel" << channel + 1
                                     << ":" << text;
    CPlayWndInfo *wnd = Window(window, kind);
    // A pane that shows something else by now is not told.
    if (!wnd || !wnd->IsShowing(deviceId, channel))
        return;
    if (CMainWidget *mw = m_services.mainWidget)
        mw->SetWndMessage(window, kind == VIDEO_WINDOW_ALARM ? 1 : 0, text);
}

// --- snapshot, sound, colour, volume

bool CRealPlayHandle::CapturePicture(int window, const QString &path, int value)
{
    CPlayWndInfo *wnd = Window(window, VIDEO_WINDOW_LIVE);
    // Only a pane with play status 1 can be captured.
    if (!wnd || wnd->nPlayStatus != 1)
        return false;
    // The live module takes no snapshot of a device that is not logged in,
    // and answers nothing: the pane says so now.
    if (DataCenter()->GetDeviceState(wnd->nDeviceId) != DEVICE_STATE_LOGGED_IN) {
        // The pane shows the text for a capture result of kCaptureNotLoggedIn, and nothing is
        // posted.
        TellPane(window, VIDEO_WINDOW_LIVE, wnd->nDeviceId, wnd->nChannel,
                 GetErrorTipText(CMD_CAPTURE_RESULT, kCaptureNotLoggedIn, 0));
        return false;
    }
    PROCESS_MSG m;
    m.nKind = MSG_NOTIFY;
    CapturePictureMsg capture;
    capture.deviceId = wnd->nDeviceId;
    capture.channel = wnd->nChannel;
    capture.captureSource = kManualCapture;
    capture.windowKind = wnd->nOpenPurpose;
    capture.pictureType = value;
    capture.windowIndex = window;
    capture.To(m);
    const QByteArray utf8 = path.toUtf8();
    // The UTF-8 path is converted to the local code page into the message text, cut to its size.
    Utf8ToLocal(utf8.constData(), m.szText, sizeof(m.szText));
    Post(m);
    return true;
}

bool CRealPlayHandle::OpenSound(const CPlayWndInfo *wnd)
{
    if (!wnd)
        return false;
    PROCESS_MSG m;
    m.nKind = MSG_NOTIFY;
    // The window's current audio-opened flag travels as 1 or 0.
    OpenSoundMsg{wnd->nDeviceId, wnd->nChannel, wnd->bAudioOpened ? 1 : 0}.To(m);
    Post(m);
    return true;
}

bool CRealPlayHandle::CloseSound(const CPlayWndInfo *wnd)
{
    if (!wnd)
        return false;
    PROCESS_MSG m = ChannelMessage(CMD_CLOSE_SOUND, MSG_NOTIFY, wnd->nDeviceId, wnd->nChannel);
    m.nParam2 = 1;
    Post(m);
    return true;
}

bool CRealPlayHandle::SetColor(int brightness, int contrast, int saturation, int hue)
{
    CAppContext *ctx = m_services.context;
    if (!ctx)
        return false;
    // Colour always goes to the active live pane; a pane with play status 0 gets nothing. True
    // means posted, not applied.
    const CPlayWndInfo *wnd = Window(ctx->nActiveLiveWnd.load(), VIDEO_WINDOW_LIVE);
    if (!wnd || wnd->nPlayStatus == 0)
        return false;
    PROCESS_MSG m;
    m.nKind = MSG_NOTIFY;
    SetColorMsg{wnd->nDeviceId, wnd->nChannel, brightness, contrast, saturation, hue}.To(m);
    Post(m);
    return true;
}

bool CRealPlayHandle::GetColor(const CPlayWndInfo *wnd)
{
    if (!wnd || wnd->nPlayStatus == 0)
        return false;
    // Posting only asks; the colour values come back as a message.
    PROCESS_MSG m = ChannelMessage(CMD_GET_COLOR, MSG_NOTIFY, wnd->nDeviceId, wnd->nChannel);
    Post(m);
    return true;
}

bool CRealPlayHandle::SetVolume(const CPlayWndInfo *wnd, int volume)
{
    if (!wnd)
        return false;
    PROCESS_MSG m;
    m.nKind = MSG_NOTIFY;
    SetVolumeMsg{wnd->nDeviceId, wnd->nChannel, volume}.To(m);
    Post(m);
    return true;
}

bool CRealPlayHandle::GetVolume(const CPlayWndInfo *wnd)
{
    if (!wnd)
        return false;
    PROCESS_MSG m = ChannelMessage(CMD_GET_VOLUME, MSG_NOTIFY, wnd->nDeviceId, wnd->nChannel);
    Post(m);
    return true;
}

// --- PTZ

void CRealPlayHandle::SendPtzCommand(int code, int second, int speed)
{
    CAppContext *ctx = m_services.context;
    if (!ctx)
        return;
    // A negative active index means no active pane; PTZ needs an open one.
    const int active = ctx->nActiveLiveWnd.load();
    if (active < 0)
        return;
    const CPlayWndInfo *wnd = Window(active, VIDEO_WINDOW_LIVE);
    if (!wnd || wnd->nState != 1)
        return;
    // Speed 0 takes the context's current PTZ speed.
    if (speed == 0)
        speed = ctx->nPtzSpeed.load();
    PTZ_RUN_STATE run;
    // Without a run state for the channel, a default one is used, so the toggles below send their
    // start codes.
    if (DataCenter()->GetPtzRunState(MakeChannelKey(wnd->nDeviceId, wnd->nChannel), &run) != 0)
        run = PTZ_RUN_STATE();

    PtzControlMsg p;
    p.deviceId = wnd->nDeviceId;
    p.channel = wnd->nChannel;
    int command = CMD_PTZ_FUNCTION;
    // Directions and lens codes pass through with the speed; second nonzero marks the stop. Every
    // non-direction, non-lens code goes out as a PTZ function command.
    if ((code >= 0 && code <= 3) || (code >= 32 && code <= 35)) {
        command = CMD_PTZ_DIRECTION;
        p.command = code, p.value = speed, p.stop = second != 0;
    } else if (code >= 4 && code <= 9) {
        command = CMD_PTZ_LENS;
        p.command = code, p.value = speed, p.stop = second != 0;
    } else if (code == 11) {
        // A preset is sent only on press (second 0), with the context's preset number as its
        // value.
        if (second != 0)
            return;
        p.command = 11, p.value = ctx->nPtzPreset.load();
    } else if (code == 14) {
        p.command = 14, p.value = ctx->nPtzCruise.load(), p.stop = second != 0;
    } else if (code == 15 || code == 16) {
        // Codes 15 and 16 become command 53 or 54 by second, with value 1 or 2 by code.
        p.command = second != 0 ? 54 : 53, p.value = code == 15 ? 1 : 2;
    } else if (code == 40) {
        // Toggles: the run state decides start or stop. Example: code 44 while runningFunction is
        // 1 sends command 45 with value 1.
        p.command = run.runningFunction == 4 ? 41 : 40, p.value = 0;
    } else if (code == 44) {
        p.command = run.runningFunction == 1 ? 45 : 44, p.value = 1;
    } else if (code == 48) {
        p.command = run.runningFunction == 2 ? 49 : 48, p.value = 1;
    } else if (code == 42 || code == 43 || code == 45 || code == 46 || code == 47 || code == 49 || code == 53
               || code == 54) {
        p.command = code, p.value = 1;
    } else {
        // Any code not listed sends nothing.
        return;
    }
    PROCESS_MSG m;
    m.nKind = MSG_REQUEST;
    p.To(m, command);
    qCDebug(lcLiveFront, "send------ptz");
    Post(m);
    qCDebug(lcLiveFront, "after send------ptz");
}

// --- parked commands

unsigned CRealPlayHandle::ParkCommand(const PROCESS_MSG &msg)
{
    // The mutex makes parking, taking and counting usable from more than one thread.
    QMutexLocker l(&m_parkedMutex);
    const unsigned id = m_parkedIds.Next();
    m_parked[id] = msg;
    return id;
}

int CRealPlayHandle::TakeParkedCommand(unsigned id, PROCESS_MSG *out)
{
    QMutexLocker l(&m_parkedMutex);
    // Each id can be taken once: a second take, or an unknown id, returns -1.
    const auto it = m_parked.find(id);
    if (it == m_parked.end())
        return -1;
    // A null out discards the parked command without copying it.
    if (out)
        *out = it->second;
    m_parked.erase(it);
    return 0;
}

int CRealPlayHandle::ParkedCount() const
{
    // The count is taken under the same lock as parking and taking.
    QMutexLocker l(&m_parkedMutex);
    return static_cast<int>(m_parked.size());
}
