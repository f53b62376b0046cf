/*
 * Runs the alarm video pop-up: a video window of kPanes panes whose playback state lives in the
 * app context's alarm windows, reached through Pane. The live-video front calls ShowAlarmLinkage
 * and OpenWindowVideo through the page port, possibly from another thread; those calls are moved
 * onto the dialog's thread. RunAlarmLinkage walks a rule's policies. For each one it opens or
 * refreshes a pane, calls a PTZ preset and links a decoder. OpenPane either posts an open or parks
 * it behind a device log-in. A one-second timer closes panes whose stay time has passed, and stops
 * itself when no pane is in alarm use.
 */
#include "alarms/AlarmVideoDlg.h"

#include "alarms/AlarmTexts.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "devicelayer/protocol/LoginMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/ports/PagePorts.h"
#include "platform/uilibs/VideoWnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSound>
#include <QThread>
#include <QVBoxLayout>

// Debug lines of this category are hidden unless logging rules enable them.
Q_LOGGING_CATEGORY(lcAlarmVideo, "ovx.alarms.video", QtWarningMsg)

namespace {

// PTZ function 11: call a preset.
constexpr int kCallPreset = 11;
// The linkage's alarm source in a capture request.
constexpr int kAlarmCaptureWindow = 2;

} // namespace

CAlarmVideoDlg::CAlarmVideoDlg(QWidget *parent, const ALARM_VIDEO_SERVICES &services)
    : CTitleDialog(parent)
    , m_ctx(services.context ? services.context : CAppContext::Instance())
    , m_clock(services.clock ? services.clock : CClock::System())
    , m_services(services)
{
    setObjectName(QStringLiteral("CAlarmVideoDlg"));
    resize(768, 576);
    SetTitle(CatalogueText("Alarm.Alarm video"));
    m_videoWnd = CVideoWnd::Create(this, WND_TYPE_ALARM, kPanes);
    m_videoWnd->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_bodyLayout->addWidget(m_videoWnd);
    m_videoWnd->SetShowWndNo(kPanes);
    // Hands each pane's widget and native window id to the context as alarm window i. Pane(i) and
    // the open and close messages then read them back from there.
    for (int i = 0; i < kPanes; ++i)
        if (QWidget *pane = m_videoWnd->GetHWND(i))
            if (m_ctx)
                m_ctx->SetAlarmWindowTarget(pane, pane->winId(), i);

    // The stay times are counted in whole seconds, so the timer ticks once a second.
    m_closeTimer.setInterval(1000);
    connect(&m_closeTimer, &QTimer::timeout, this, &CAlarmVideoDlg::slot_timerOut);
    connect(this, &CAlarmVideoDlg::sig_playSound, this, &CAlarmVideoDlg::slot_playSound);
    connect(m_videoWnd, &CVideoWnd::sig_OnWndBtnClick, this, &CAlarmVideoDlg::slot_OnWndBtnClicked);
    if (CConfigureHandle *configure = CConfigureHandle::Instance())
        connect(configure, &CConfigureHandle::linkWallResponse, this, &CAlarmVideoDlg::onLinkWallResponse);

    m_front = services.front;
    // The port is registered only when a front was supplied. The destructor unregisters it.
    if (m_front) {
        m_port = std::make_unique<CAlarmVideoPagePort>(this, this);
        m_front->SetAlarmVideo(m_port.get());
    }
}

CAlarmVideoDlg::~CAlarmVideoDlg()
{
    // The front stops calling before anything here goes; its port is kept
    // while a call of the front may still be in it.
    bool retired = true;
    // Unregisters only when this front is still the live instance. Otherwise retired stays true.
    if (m_front && CRealPlayHandle::Instance() == m_front)
        retired = m_front->SetAlarmVideo(nullptr);
    RetirePagePort(std::move(m_port), retired, "the alarm video pop-up's port");
    for (int i = 0; i < kPanes; ++i) {
        // Panes still in alarm use with a start time get a close posted before the dialog goes.
        CPlayWndInfo *wnd = Pane(i);
        if (wnd && wnd->nOpenPurpose == VIDEO_WINDOW_ALARM && wnd->tStart != 0)
            CloseAlarmLinkVideoInside(i);
    }
    StopCloseTimer();
}

// Returns null for a pane outside 0..kPanes-1, or when there is no context. Every caller checks
// for null.
CPlayWndInfo *CAlarmVideoDlg::Pane(int pane) const
{
    return m_ctx && pane >= 0 && pane < kPanes ? m_ctx->GetAlarmWindow(pane) : nullptr;
}

// An injected poster comes first, then the main window. The result is -1 when neither exists.
int CAlarmVideoDlg::Post(PROCESS_MSG &msg)
{
    if (m_services.poster)
        return m_services.poster(msg);
    CMainWidget *window = CMainWidget::Instance();
    return window ? window->PostMessage(msg) : -1;
}

int CAlarmVideoDlg::CaptureTypeOf(int alarmType)
{
    static const int types[] = {11, 12, 16, 15};
    // Alarm types 0–3 map to their capture sources. Every other type gives 0.
    return alarmType >= 0 && alarmType < 4 ? types[alarmType] : 0;
}

QString CAlarmVideoDlg::PaneTitle(int deviceId, int alarmType)
{
    QString name;
    // If the device is gone, name stays empty, so the title is just ":" plus the type.
    alarmtext::DeviceName(deviceId, &name);
    QString title = name + QLatin1Char(':');
    if (alarmType >= 0 && alarmType < 4)
        title += QStringLiteral("[%1]").arg(alarmtext::TypeText(alarmType));
    return title;
}

// ---------------------------------------------------------------------------
// Port calls

void CAlarmVideoDlg::ShowAlarmLinkage(const ALARM_LINK_EVENT &event)
{
    if (!event.pLinkage)
        return;
    // The rule is shared and never changed: the queued call keeps it.
    const std::shared_ptr<const CAlarmTypeLinkage> linkage = event.pLinkage;
    const int device = event.nDeviceId;
    const int type = event.nAlarmType;
    // On the dialog's own thread the call runs at once. From elsewhere it is queued, and the
    // lambda's shared_ptr keeps the rule alive until the queued call runs.
    if (QThread::currentThread() == thread()) {
        RunAlarmLinkage(device, type, *linkage);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, device, type, linkage] { RunAlarmLinkage(device, type, *linkage); }, Qt::QueuedConnection);
}

void CAlarmVideoDlg::OpenWindowVideo(int deviceId, int channel, int stayTime, int pane, bool capture,
                                     const QString &text, int captureType)
{
    if (QThread::currentThread() == thread()) {
        OpenPane(deviceId, channel, stayTime, pane, capture, text, captureType);
        return;
    }
    // [=] copies every argument, including text, so the queued call does not depend on the
    // caller's data.
    QMetaObject::invokeMethod(
        this,
        [=] { OpenPane(deviceId, channel, stayTime, pane, capture, text, captureType); },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// The work

int CAlarmVideoDlg::RunAlarmLinkage(int deviceId, int alarmType, const CAlarmTypeLinkage &rule)
{
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(deviceId, &device))
        return -1;
    if (rule.Sound)
        emit sig_playSound(alarmType);
    const QString title = PaneTitle(deviceId, alarmType);
    const bool capture = rule.Capture != 0;
    const int captureType = CaptureTypeOf(alarmType);

    // The walk's cursor lives in the rule: walk a copy.
    std::unique_ptr<CAlarmTypeLinkage> walk(rule.Clone());
    ALARM_LINK_POLICY policy;
    // The walk continues while FirstPolicy or NextPolicy returns 0.
    for (int r = walk->FirstPolicy(&policy); r == 0; r = walk->NextPolicy(&policy)) {
        const int pane = policy.window;
        if (CPlayWndInfo *wnd = Pane(pane)) {
            // If the pane already shows this device and channel, its stay restarts from now
            // instead of reopening it. Because no open happens, a capture is requested directly.
            if (wnd->nState != 0 && wnd->IsShowing(policy.DevID, policy.Channel)) {
                qCDebug(lcAlarmVideo, "The alarm wnd is open and is same with the one that you want to open");
                wnd->tStart = m_clock->NowSecs();
                wnd->nStayTime = policy.stayTime;
                StartCloseTimer();
                if (capture) {
                    PROCESS_MSG msg;
                    msg.nKind = MSG_NOTIFY;
                    CapturePictureMsg c;
                    c.deviceId = policy.DevID;
                    c.channel = policy.Channel;
                    c.captureSource = captureType;
                    c.windowKind = kAlarmCaptureWindow;
                    c.windowIndex = pane;
                    c.To(msg);
                    Post(msg);
                }
            } else {
                // OpenPane closes whatever the pane showed before opening the new stream.
                OpenPane(policy.DevID, policy.Channel, policy.stayTime, pane, capture, QString(), captureType);
            }
            // The preset is called whether the pane was refreshed or reopened.
            if (policy.Prepoint != 0) {
                PROCESS_MSG msg;
                msg.nKind = MSG_REQUEST;
                PtzControlMsg ptz;
                ptz.deviceId = policy.DevID;
                ptz.channel = policy.Channel;
                ptz.command = kCallPreset;
                ptz.value = policy.Prepoint;
                ptz.To(msg, CMD_PTZ_FUNCTION);
                Post(msg);
            }
            // The title is set after the open, which goes through CloseAlarmLinkVideoInside and
            // its ResetWnd.
            m_videoWnd->SetTitle(pane, title);
        }
        // The decoder link does not depend on the pane: it runs even when the policy's window
        // number has no pane.
        if (policy.Decoder != 0) {
            if (m_services.decoderLink)
                m_services.decoderLink(policy.DevID, policy.Channel, policy.Decoder, policy.DecoderChanner);
            else if (CConfigureHandle *configure = CConfigureHandle::Instance())
                configure->SetDecoderLink(policy.DevID, policy.Channel, policy.Decoder, policy.DecoderChanner);
        }
    }
    return 0;
}

// Closes the pane first. If the pane or the device is then missing, it stays empty. The result is
// always 0.
int CAlarmVideoDlg::OpenPane(int deviceId, int channel, int stayTime, int pane, bool capture, const QString &text,
                             int captureType)
{
    CloseAlarmLinkVideoInside(pane);
    CPlayWndInfo *wnd = Pane(pane);
    DEVICE_INFO device;
    if (!wnd || !CDataCenter::GetInstance()->CopyDevice(deviceId, &device))
        return 0;
    // Login types from LOGIN_TYPE_P2P_V1 upward use stream type 2; others use 1.
    const int streamType = device.nLoginType >= LOGIN_TYPE_P2P_V1 ? 2 : 1;

    PROCESS_MSG open;
    open.nKind = MSG_NOTIFY;
    OpenVideoMsg o;
    o.deviceId = deviceId;
    o.channel = channel;
    o.streamType = streamType;
    o.windowKind = VIDEO_WINDOW_ALARM;
    o.captureSource = captureType;
    o.window = reinterpret_cast<std::intptr_t>(wnd->pSurface);
    o.nativeWindow = static_cast<std::intptr_t>(wnd->hWnd);
    o.captureAfterOpen = capture ? 1 : 0;
    o.windowIndex = pane;

    // If the device is logged in, the pane state is set before posting. tStart is not set here:
    // slot_timerOut skips the pane while tStart is 0, yet keeps ticking because nOpenPurpose is
    // VIDEO_WINDOW_ALARM.
    if (device.lLoginHandle != 0) {
        wnd->nDeviceId = deviceId;
        wnd->nChannel = channel;
        wnd->nStreamType = streamType;
        wnd->nPlayStatus = 1;
        wnd->nState = 1;
        wnd->nOpenPurpose = VIDEO_WINDOW_ALARM;
        wnd->nStayTime = stayTime;
        StartCloseTimer();
        o.To(open);
        Post(open);
        return 0;
    }
    // Parked behind a log-in, with what the resumed open needs.
    o.stayTime = stayTime;
    o.text = text;
    o.To(open);
    unsigned parked = 0;
    if (m_services.park)
        parked = m_services.park(open);
    else if (CRealPlayHandle *front = CRealPlayHandle::Instance())
        parked = front->ParkCommand(open);
    PROCESS_MSG login;
    login.nKind = MSG_REQUEST;
    LoginDeviceMsg{deviceId, 0, static_cast<int>(parked)}.To(login);
    Post(login);
    return 0;
}

// Only a pane in state 1 is closed. It posts the close with the pane's device, channel and
// surfaces, then clears both the pane information and its view.
int CAlarmVideoDlg::CloseAlarmLinkVideoInside(int pane)
{
    CPlayWndInfo *wnd = Pane(pane);
    if (!wnd || wnd->nState != 1)
        return 0;
    PROCESS_MSG msg;
    msg.nKind = MSG_REQUEST;
    CloseVideoByWndMsg c;
    c.deviceId = wnd->nDeviceId;
    c.channel = wnd->nChannel;
    c.windowNumber = pane;
    c.stopRecord = 0;
    c.windowKind = VIDEO_WINDOW_ALARM;
    c.window = reinterpret_cast<std::intptr_t>(wnd->pSurface);
    c.nativeWindow = static_cast<std::intptr_t>(wnd->hWnd);
    c.To(msg);
    Post(msg);
    wnd->Reset();
    if (m_videoWnd)
        m_videoWnd->ResetWnd(pane);
    qCDebug(lcAlarmVideo, "CAlarmVideoDlg::CloseAlarmLinkVideoInside  %d", pane);
    return 0;
}

void CAlarmVideoDlg::StartCloseTimer()
{
    // Guarded because start on a running QTimer restarts it and would push the next tick back.
    if (!m_closeTimer.isActive())
        m_closeTimer.start();
}

void CAlarmVideoDlg::StopCloseTimer()
{
    if (m_closeTimer.isActive())
        m_closeTimer.stop();
}

// ---------------------------------------------------------------------------
// Slots

void CAlarmVideoDlg::slot_timerOut()
{
    // Truncated to 32 bits like tStart, so the subtraction below compares values of the same
    // width.
    const quint32 now = static_cast<quint32>(m_clock->NowSecs());
    for (int i = 0; i < kPanes; ++i) {
        CPlayWndInfo *wnd = Pane(i);
        if (!wnd || wnd->nOpenPurpose != VIDEO_WINDOW_ALARM || wnd->tStart == 0)
            continue;
        // Unsigned: a clock set back before the start closes the pane.
        if (now - static_cast<quint32>(wnd->tStart) > static_cast<quint32>(wnd->nStayTime)) {
            qCDebug(lcAlarmVideo, "pane %d stayed its %d s (started %lld, now %u)", i, wnd->nStayTime,
                    static_cast<long long>(wnd->tStart), now);
            CloseAlarmLinkVideoInside(i);
        }
    }
    // Nothing left to time (no pane shows an alarm's video or waits for
    // its open result): asleep until a pane is opened again.
    for (int i = 0; i < kPanes; ++i)
        if (const CPlayWndInfo *wnd = Pane(i); wnd && wnd->nOpenPurpose == VIDEO_WINDOW_ALARM)
            return;
    m_closeTimer.stop();
}

void CAlarmVideoDlg::slot_setActiveWnd(int nWndIndex)
{
    if (m_videoWnd)
        m_videoWnd->SetActiveWnd(nWndIndex);
}

void CAlarmVideoDlg::slot_resetWnd(int nWndIndex)
{
    if (m_videoWnd)
        m_videoWnd->ResetWnd(nWndIndex);
}

void CAlarmVideoDlg::slot_OnWndBtnClicked(int nWndIndex, Btn_type_EX btnType)
{
    // Only the close button is handled; other buttons are ignored.
    if (btnType == BTN_CLOSE)
        CloseAlarmLinkVideoInside(nWndIndex);
}

QString CAlarmVideoDlg::SoundFile() const
{
    // Looks for appDir/../Resources/sound/alarmsound.wav. The result is empty if the Resources
    // directory is missing or the path is not a regular file.
    const QString appDir =
        m_services.appDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_services.appDir;
    const QDir resources(appDir + QStringLiteral("/../Resources"));
    if (!resources.exists())
        return QString();
    const QString path = QDir::cleanPath(resources.absoluteFilePath(QStringLiteral("sound/alarmsound.wav")));
    return QFileInfo(path).isFile() ? path : QString();
}

void CAlarmVideoDlg::slot_playSound(int nType)
{
    // Every alarm type plays the same sound file.
    Q_UNUSED(nType);
    const QString path = SoundFile();
    if (path.isEmpty())
        return;
    if (m_services.playSound)
        m_services.playSound(path);
    else
        QSound::play(path);
}

void CAlarmVideoDlg::slot_SetMessage(int nWndNo, int nWndType, QString strMsg)
{
    // Only window type 1 is handled; other types are ignored.
    if (nWndType == 1 && m_videoWnd)
        m_videoWnd->SetMessage(nWndNo, strMsg);
}

void CAlarmVideoDlg::slot_SetWindTitle(int nWndNo, int nWndType, QString strMsg)
{
    if (nWndType == 1 && m_videoWnd)
        m_videoWnd->SetTitle(nWndNo, strMsg);
}

void CAlarmVideoDlg::onLinkWallResponse(bool ok)
{
    // The result is only logged.
    qCDebug(lcAlarmVideo) << (ok ? "Link successfully" : "Link failed");
}
