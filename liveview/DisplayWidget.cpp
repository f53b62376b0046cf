/*
 * Hosts the live video grid and turns its pane events into actions: button clicks, the right-click
 * menu, PTZ drags, region selections and pane swaps become front calls or PROCESS_MSG posts. Each
 * dependency comes from DISPLAY_SERVICES when it is set and otherwise from a process-wide
 * instance, through accessors such as Front, Data, Post and Ask. Pane state lives in the context's
 * CPlayWndInfo records, reached through Live, and most actions need nState 1. A one-second timer
 * reopens panes marked for reconnection once their device is back.
 */
#include "liveview/DisplayWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/datacenter/SystemConfig.h"
#include "core/records/DeviceInfo.h"
#include "core/language/InitLanguage.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "devicelayer/sdk/PlaySDK.h"
#include "devicelayer/sessions/LiveFileNames.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "uikit/TipsDlg.h"

#include <QCursor>
#include <QDir>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>

#include <cstring>

Q_LOGGING_CATEGORY(lcDisplay, "ovx.liveview.display", QtWarningMsg)

namespace {

// The default front forwards each call to the CRealPlayHandle instance, looked up on every call.
// When there is none, it does nothing and returns 0 or false.
class RealPlayFront : public ILiveGridFront
{
public:
    static CRealPlayHandle *H() { return CRealPlayHandle::Instance(); }
    void CloseVideo(int w, int k) override { if (H()) H()->CloseVideo(w, k); }
    int ToggleRecord(int w) override { return H() ? H()->ToggleRecord(w) : 0; }
    void StartRecord(const CPlayWndInfo *w) override { if (H()) H()->StartRecord(w); }
    bool CapturePicture(int w, const QString &p, int v) override { return H() && H()->CapturePicture(w, p, v); }
    bool OpenSound(const CPlayWndInfo *w) override { return H() && H()->OpenSound(w); }
    bool CloseSound(const CPlayWndInfo *w) override { return H() && H()->CloseSound(w); }
    bool GetVolume(const CPlayWndInfo *w) override { return H() && H()->GetVolume(w); }
    void SendPtzCommand(int c, int s, int sp) override { if (H()) H()->SendPtzCommand(c, s, sp); }
};

// A single stateless instance, used whenever services.front is null.
RealPlayFront g_realPlayFront;

QString Tr(const QString &key)
{
    CInitLanguage *lang = CInitLanguage::Instance();
    return lang ? lang->GetString(key) : key;
}

// Writes x then y as two 32-bit integers into the first 8 bytes of a message text field.
void PutPoint(char *out, QPoint p)
{
    const qint32 xy[2] = {p.x(), p.y()};
    std::memcpy(out, xy, sizeof xy);
}

} // namespace

CDisplayWidget::CDisplayWidget(QWidget *parent, const DISPLAY_SERVICES &services)
    : QWidget(parent), m_services(services)
{
    if (CInitLanguage *lang = CInitLanguage::Instance())
        CVideoWnd::SetLanguageFile(lang->GetLanguageFile());
    m_videoWnd = CVideoWnd::Create(this, WND_TYPE_LIVE, CVideoWnd::kMaxPanes);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->setSizeConstraint(QLayout::SetMaximumSize);
    layout->addWidget(m_videoWnd, 0, 0);
    m_timer = new QTimer(this);

    // Starts with 4 panes shown and the tool buttons disabled, through refreshWndStatus(nullptr).
    setPageNum(4);
    refreshWndStatus(nullptr);
    // services.context is used here and throughout with no fallback, so it must be supplied.
    // winId() gives each pane a native handle, and that handle is registered under the pane's
    // index.
    for (int i = 0; i < CAppContext::LIVE_WINDOWS; ++i) {
        if (QWidget *pane = m_videoWnd->GetHWND(i))
            m_services.context->SetLiveWindowTarget(pane, pane->winId(), i);
    }

    connect(m_timer, &QTimer::timeout, this, &CDisplayWidget::slot_TimerOut);
    // A click and the setter reach the main window by the same signal.
    connect(m_videoWnd, &CVideoWnd::sig_activeWnd, this, &CDisplayWidget::sig_activeWnd);
    if (parent && parent->metaObject()->indexOfSlot("slot_onActiveWnd(int)") >= 0)
        connect(this, SIGNAL(sig_activeWnd(int)), parent, SLOT(slot_onActiveWnd(int)));
    if (CMainWidget *main = CMainWidget::Instance()) {
        if (main->metaObject()->indexOfSlot("slot_setDecVoice(int,int)") >= 0)
            connect(m_videoWnd, SIGNAL(sig_VoiceChanged(int,int)), main, SLOT(slot_setDecVoice(int,int)));
    }
    connect(m_videoWnd, &CVideoWnd::sig_OnWndBtnClick, this, &CDisplayWidget::slot_OnWndBtnClicked);
    connect(m_videoWnd, &CVideoWnd::sig_OnRightMouseClick, this, &CDisplayWidget::slot_OnRBtnWnd);
    connect(m_videoWnd, &CVideoWnd::sig_SendPtzCommand, this, &CDisplayWidget::slot_OnPTZSend);
    connect(m_videoWnd, &CVideoWnd::sig_RectanglePoint, this, &CDisplayWidget::slot_RectanglePoint);
    connect(m_videoWnd, &CVideoWnd::sig_SelectRegion, this, &CDisplayWidget::slot_RealRange);
    connect(m_videoWnd, &CVideoWnd::sig_ChangeWnd, this, &CDisplayWidget::slot_ExchangeDisplay);
    connect(m_videoWnd, &CVideoWnd::sig_wndNumberChanged, this, &CDisplayWidget::onWndNumberChanged);
    connect(m_videoWnd, &CVideoWnd::sig_DbClickWnd, this, &CDisplayWidget::slot_DbClickWnd);
}

CDisplayWidget::~CDisplayWidget()
{
    m_timer->stop();
}

CPlayWndInfo *CDisplayWidget::Live(int pane) const
{
    if (pane < 0 || pane >= CAppContext::LIVE_WINDOWS)
        return nullptr;
    return m_services.context->GetWindow(pane);
}

ILiveGridFront *CDisplayWidget::Front() const
{
    return m_services.front ? m_services.front : &g_realPlayFront;
}

CDataCenter *CDisplayWidget::Data() const
{
    return m_services.dataCenter ? m_services.dataCenter : CDataCenter::GetInstance();
}

// Returns the poster's result, or -1 when there is neither a poster nor a main window.
int CDisplayWidget::Post(PROCESS_MSG &msg)
{
    if (m_services.poster)
        return m_services.poster(msg);
    CMainWidget *main = CMainWidget::Instance();
    return main ? main->PostMessage(msg) : -1;
}

void CDisplayWidget::Fresh(int pane)
{
    if (m_services.freshRtMonitor)
        m_services.freshRtMonitor(pane);
    else if (CMainWidget *main = CMainWidget::Instance())
        main->FreshRtMonitor(pane);
}

// Returns the prompt's answer; the callers treat 1 as confirmation.
int CDisplayWidget::Ask(const QString &key, bool hideCancel)
{
    const QString text = Tr(key);
    const QString title = Tr(QStringLiteral("System.Prompt"));
    if (m_services.ask)
        return m_services.ask(text, title, hideCancel);
    TipsDlg dialog(this);
    return dialog.ShowMessage(text, title, hideCancel, 0);
}

// Maps ToggleRecord's codes to prompts: -1 for a missing directory, -2 for lack of disk space. Any
// other value shows nothing.
void CDisplayWidget::ShowRecordError(int result)
{
    if (result == -1)
        Ask(QStringLiteral("Tip.The directory is not exist!"), true);
    else if (result == -2)
        Ask(QStringLiteral("Tip.There is no enough disk space!"), true);
}

// Copies the device record once and fills only the outputs that are non-null; returns false when
// the data center lacks the device.
bool CDisplayWidget::DeviceKnown(int deviceId, int *vendor, QString *name, QString *address)
{
    const std::optional<DEVICE_INFO> info = Data()->CopyDevice(deviceId);
    if (!info)
        return false;
    if (vendor)
        *vendor = info->nDevFac;
    if (name)
        *name = QString::fromUtf8(info->szDevName);
    if (address)
        *address = QString::fromUtf8(info->szAddress);
    return true;
}

void CDisplayWidget::setPageNum(int count)
{
    m_videoWnd->SetShowWndNo(count);
    m_services.context->nSplitCount = count;
}

// The grid already shows count panes, so only the context's copy of the count is updated.
void CDisplayWidget::onWndNumberChanged(int count) { m_services.context->nSplitCount = count; }

// Emits only when the library accepted the pane and either its active pane or the context's
// differed; choosing again the pane already active in both emits nothing.
void CDisplayWidget::slot_setActiveWnd(int pane)
{
    const int before = m_videoWnd->ActiveWnd();
    m_videoWnd->SetActiveWnd(pane);
    if (m_videoWnd->ActiveWnd() != pane)
        return;   // hidden or unknown: the library kept its pane
    if (before != pane || m_services.context->nActiveLiveWnd.load() != pane)
        emit sig_activeWnd(pane);
}
void CDisplayWidget::slot_resetWnd(int pane) { m_videoWnd->ResetWnd(pane); }
void CDisplayWidget::SetVoiceValue(int value) { m_videoWnd->SetVoiceValue(-1, value); }
void CDisplayWidget::slot_SetFunctionParam(int pane, int mode) { m_videoWnd->SetFunctionParam(pane, mode); }

void CDisplayWidget::slot_SetWndBtnState(int pane, Btn_type_EX button, int state)
{
    m_videoWnd->SetWndBtnState(pane, button, state);
}

void CDisplayWidget::slot_SetMessage(int pane, int type, const QString &text)
{
    // Texts for other window types are ignored, since the grid was created for live panes.
    if (type == WND_TYPE_LIVE)
        m_videoWnd->SetMessage(pane, text);
}

void CDisplayWidget::slot_SetWindTitle(int pane, int type, const QString &text)
{
    if (type == WND_TYPE_LIVE)
        m_videoWnd->SetTitle(pane, text);
}

void CDisplayWidget::refreshWndStatus(CPlayWndInfo *wnd)
{
    // With a window record, the pane's sound and record buttons mirror its flags and its message
    // is cleared.
    m_videoWnd->SetToolBtnEnable(wnd != nullptr, wnd ? wnd->bAnalog : false);
    if (!wnd)
        return;
    m_videoWnd->SetWndBtnState(wnd->nwndNo, BTN_SOUND, wnd->bSound ? 1 : 0);
    m_videoWnd->SetWndBtnState(wnd->nwndNo, BTN_RECORD, wnd->bRecording ? 1 : 0);
    m_videoWnd->SetMessage(wnd->nwndNo, QString());
}

void CDisplayWidget::slot_startReconnectTimer()
{
    // start() on an active timer would restart its interval, so repeated calls leave the running
    // tick alone.
    if (!m_timer->isActive())
        m_timer->start(1000);
}

void CDisplayWidget::slot_OnWndBtnClicked(int pane, Btn_type_EX button)
{
    CPlayWndInfo *wnd = Live(pane);
    switch (button) {
    case BTN_CLOSE:
        // A pane that is recording asks first, and any answer other than 1 keeps the video open.
        if (wnd && wnd->bRecording
            && Ask(QStringLiteral("Tip.This operation will stop local record,continue or not?"), false) != 1)
            return;
        Front()->CloseVideo(pane, 1);
        break;
    case BTN_RECORD:
    case BTN_STOP_RECORD:
        RecordPane(pane, button == BTN_RECORD);
        break;
    case BTN_SNAPSHOT: {
        // An empty path, from a pane that is not live or a device that is unknown, skips the
        // capture.
        const QString path = SnapshotFileName(pane);
        if (!path.isEmpty())
            Front()->CapturePicture(pane, QString::fromLocal8Bit(path.toLocal8Bit()), CaptureFormat());
        break;
    }
    case BTN_SOUND:
        ExclusiveSound(pane);
        break;
    default:
        break;
    }
}

// The record button acts on its own pane only. The pane asks to stop while
// its button shows "on", to start otherwise (the side panel's button always
// asks to start, which toggles); the button follows the front's answer.
void CDisplayWidget::RecordPane(int pane, bool toggle)
{
    CPlayWndInfo *wnd = Live(pane);
    if (!wnd || wnd->nState != 1) {
        m_videoWnd->SetWndBtnState(pane, BTN_RECORD, 0);
        return;
    }
    // Recording state comes from the data center by channel key, not from the pane's bRecording
    // flag.
    const bool recording = Data()->IsChannelRecording(MakeChannelKey(wnd->nDeviceId, wnd->nChannel));
    // BTN_RECORD always toggles. BTN_STOP_RECORD toggles only while the channel records; otherwise
    // it just resets the button.
    if (toggle || recording)
        ShowRecordError(Front()->ToggleRecord(pane));
    else
        m_videoWnd->SetWndBtnState(pane, BTN_RECORD, 0);
}

void CDisplayWidget::ExclusiveSound(int pane)
{
    CPlayWndInfo *wnd = Live(pane);
    auto stopAll = [this] {
        if (m_services.stopAllSound)
            m_services.stopAllSound();
        else
            StopAllPlayerSound();
    };
    if (!wnd || wnd->nState != 1) {
        m_videoWnd->SetWndBtnState(pane, BTN_SOUND, 0);
        Fresh(pane);
        return;
    }
    // Turning sound off closes it on the front, silences every player, clears both flags and
    // refreshes the side panel for this pane.
    if (wnd->bSound) {
        Front()->CloseSound(wnd);
        stopAll();
        wnd->bSound = false;
        wnd->bAudioOpened = false;
        m_videoWnd->SetWndBtnState(pane, BTN_SOUND, 0);
        Fresh(pane);
        return;
    }
    // Listening cannot start while nTalkDeviceId is nonzero; the button is reset instead.
    if (m_services.context->nTalkDeviceId != 0) {
        m_videoWnd->SetWndBtnState(pane, BTN_SOUND, 0);
        Fresh(pane);
        return;
    }
    // Every player is silenced first, so this pane's sound is the only one playing.
    stopAll();
    wnd->bSound = true;
    Front()->OpenSound(wnd);
    wnd->bAudioOpened = true;
    Front()->GetVolume(wnd);
    // Other live panes lose bSound and their button light, but only this pane is refreshed; panes
    // that are not live are left as they are.
    for (int i = 0; i < CAppContext::LIVE_WINDOWS; ++i) {
        if (i == pane) {
            m_videoWnd->SetWndBtnState(i, BTN_SOUND, 1);
            Fresh(i);
            continue;
        }
        CPlayWndInfo *other = Live(i);
        if (other && other->nState == 1) {
            other->bSound = false;
            m_videoWnd->SetWndBtnState(i, BTN_SOUND, 0);
        }
    }
}

int CDisplayWidget::CaptureFormat() const
{
    // Read at the moment of the snapshot, so a changed setting applies at once.
    if (m_services.captureFormat)
        return m_services.captureFormat();
    // Copies the whole configuration to read a single field.
    return Data()->GetConfigCopy().storage.nCapture;
}

QString CDisplayWidget::SnapshotFileName(int pane)
{
    CPlayWndInfo *wnd = Live(pane);
    QString name, address;
    // Needs a live pane and a known device; an empty device name falls back to the address.
    if (!wnd || wnd->nState != 1 || !DeviceKnown(wnd->nDeviceId, nullptr, &name, &address))
        return QString();
    QString folder;
    if (m_services.pictureFolder) {
        folder = m_services.pictureFolder();
    } else {
        STORAGE_CONFIG storage{};
        Data()->GetStorageConfig(&storage);
        folder = storage.strPicturePath;
    }
    const int format = CaptureFormat();
    const QString device = SanitizeFileNamePart(name.isEmpty() ? address : name);
    const QString channel =
        SanitizeFileNamePart(QStringLiteral("%1_%2").arg(Tr(QStringLiteral("Dev.Channel"))).arg(wnd->nChannel + 1));
    const QDateTime now = m_services.now ? m_services.now() : QDateTime::currentDateTime();
    // Creates the folder when it is missing, so the capture has somewhere to write.
    QDir().mkpath(folder);
    // Example: with the catalogue text Channel, device Lobby, nChannel 2 and format 1, and
    // assuming sanitizing keeps both parts, the name is
    // folder/Lobby_Channel_3-<yyyyMMdd_hhmmss>.bmp.
    return folder + QLatin1Char('/') + device + QLatin1Char('_') + channel + QLatin1Char('-')
           + now.toString(QStringLiteral("yyyyMMdd_hhmmss")) + (format == 0 ? QStringLiteral(".jpg") : QStringLiteral(".bmp"));
}

void CDisplayWidget::slot_OnRBtnWnd(int pane)
{
    CPlayWndInfo *wnd = Live(pane);
    int vendor = 0;
    // No menu appears for a pane that is not live or a device that is unknown.
    if (!wnd || wnd->nState != 1 || !DeviceKnown(wnd->nDeviceId, &vendor))
        return;
    QMenu menu(this);
    // Each action carries its command number as data and its key as object name;
    // slot_OnMenuTriggered switches on the number.
    auto add = [&menu](const QString &key, int data) {
        QAction *a = menu.addAction(Tr(key));
        a->setData(data);
        a->setObjectName(key);
        return a;
    };
    // Vendor 12 gets no PTZ entry, and vendors 4 and 9 no region entry; each check mark shows the
    // pane's current mode.
    if (vendor != 12) {
        QAction *a = add(QStringLiteral("Dis.Ptz simulate"), 2);
        a->setCheckable(true);
        a->setChecked(wnd->nFunction == VIDEO_FUNCTION_PTZ);
    }
    if (vendor != 4 && vendor != 9) {
        QAction *a = add(QStringLiteral("Dis.Region enlarge"), 3);
        a->setCheckable(true);
        a->setChecked(wnd->nFunction == VIDEO_FUNCTION_ZOOM);
    }
    add(Data()->IsChannelRecording(MakeChannelKey(wnd->nDeviceId, wnd->nChannel)) ? QStringLiteral("Dis.Stop Record") : QStringLiteral("Dis.Start Record"), 6);
    menu.addSeparator();
    add(QStringLiteral("Dis.Close Video"), 4);
    add(QStringLiteral("Dis.Close All Video"), 5);
    // The menu is local, so this connection ends with it; exec blocks until an entry is chosen or
    // the menu is dismissed.
    connect(&menu, &QMenu::triggered, this, &CDisplayWidget::slot_OnMenuTriggered);
    if (m_services.runMenu)
        m_services.runMenu(menu);
    else
        menu.exec(QCursor::pos());
}

// Keeps the library and the pane record in the same mode.
void CDisplayWidget::SetMode(int pane, int mode)
{
    m_videoWnd->SetFunctionParam(pane, mode);
    if (CPlayWndInfo *wnd = Live(pane))
        wnd->nFunction = mode;
}

void CDisplayWidget::slot_OnMenuTriggered(QAction *action)
{
    if (!action)
        return;
    // The pane acted on is the context's active window index.
    const int pane = m_services.context->nActiveLiveWnd;
    CPlayWndInfo *wnd = Live(pane);
    if (!wnd || wnd->nState != 1)
        return;
    const QPoint origin(0, 0);
    switch (action->data().toInt()) {
    case 2: {
        const int before = wnd->nFunction;
        // PTZ toggles off. Switching from zoom to PTZ also posts the all-zero range, which
        // slot_RealRange treats as zoom off.
        if (before == VIDEO_FUNCTION_PTZ) {
            SetMode(pane, VIDEO_FUNCTION_OFF);
        } else {
            SetMode(pane, VIDEO_FUNCTION_PTZ);
            if (before == VIDEO_FUNCTION_ZOOM)
                slot_RealRange(pane, origin, origin);
        }
        break;
    }
    case 3:
        if (wnd->nFunction == VIDEO_FUNCTION_ZOOM) {
            slot_RealRange(pane, origin, origin);
            SetMode(pane, VIDEO_FUNCTION_OFF);
        } else {
            SetMode(pane, VIDEO_FUNCTION_ZOOM);
        }
        break;
    case 4:
        if (!wnd->bRecording
            || Ask(QStringLiteral("Tip.This operation will stop local record,continue or not?"), false) == 1)
            Front()->CloseVideo(pane, 1);
        SetMode(pane, VIDEO_FUNCTION_NONE);
        break;
    case 5:
        // Closes every pane by index whatever its state, then clears the function mode of the
        // active pane only.
        for (int i = 0; i < CAppContext::LIVE_WINDOWS; ++i)
            Front()->CloseVideo(i, 1);
        m_videoWnd->SetFunctionParam(pane, VIDEO_FUNCTION_NONE);
        break;
    case 6:
        // Unlike the pane button, this always toggles.
        ShowRecordError(Front()->ToggleRecord(pane));
        break;
    default:
        break;
    }
}

int CDisplayWidget::PtzCodeOfMouseCommand(int command)
{
    // Commands 1 to 10 map by position in the table, so command 5 gives 32; anything else gives
    // -1, which is still sent.
    static const int codes[] = {0, 1, 2, 3, 32, 34, 33, 35, 4, 5};
    return command >= 1 && command <= 10 ? codes[command - 1] : -1;
}

// The pane argument is not passed on; value goes as the second argument and 0 as the third.
void CDisplayWidget::slot_OnPTZSend(int, int command, int value)
{
    Front()->SendPtzCommand(PtzCodeOfMouseCommand(command), value, 0);
}

void CDisplayWidget::PostRegion(int command, int pane, QPoint start, QPoint end, int zoom)
{
    CPlayWndInfo *wnd = Live(pane);
    if (!wnd || wnd->nState != 1)
        return;
    PROCESS_MSG msg;
    msg.nKind = MSG_NOTIFY;
    msg.nCommand = command;
    msg.nChannel = wnd->nChannel;
    msg.nParam2 = wnd->nStreamType;
    // Only the real-range command carries the zoom flag, in nParam3.
    if (command == CMD_SET_REAL_RANGE)
        msg.nParam3 = zoom;
    msg.nParam5 = reinterpret_cast<std::intptr_t>(wnd->pSurface);
    msg.nDeviceId = wnd->nDeviceId;
    msg.nParam9 = wnd->nwndNo;
    PutPoint(msg.szText, start);
    PutPoint(msg.szText2, end);
    Post(msg);
}

void CDisplayWidget::slot_RectanglePoint(int pane, QPoint start, QPoint end)
{
    PostRegion(CMD_SET_DISPLAY_RECT, pane, start, end, 0);
}

void CDisplayWidget::slot_RealRange(int pane, QPoint start, QPoint end)
{
    // Zoom is off when start lies right of both end and 0, or when both points are zero:
    // (0,0),(0,0) gives off, (10,5),(4,8) gives off, and (2,2),(9,9) gives on.
    const bool off = start.x() > qMax(end.x(), 0) || (start.isNull() && end.isNull());
    PostRegion(CMD_SET_REAL_RANGE, pane, start, end, off ? 0 : 1);
}

void CDisplayWidget::slot_DbClickWnd(int pane)
{
    CPlayWndInfo *wnd = Live(pane);
    // A double-click only leaves zoom; in other modes it does nothing.
    if (!wnd || wnd->nFunction != VIDEO_FUNCTION_ZOOM)
        return;
    slot_RealRange(pane, QPoint(0, 0), QPoint(0, 0));
    SetMode(pane, VIDEO_FUNCTION_OFF);
}

void CDisplayWidget::slot_ExchangeDisplay(int source, int destination)
{
    qCDebug(lcDisplay) << "111 slot_ExchangeDisplay Src is" << source << "Dst is" << destination;
    CPlayWndInfo *src = Live(source);
    CPlayWndInfo *dst = Live(destination);
    // Needs both records and at least one live pane, so a swap with an empty pane is allowed.
    if (!src || !dst || (src->nState != 1 && dst->nState != 1))
        return;
    if (src->nOpenPurpose > 1 || dst->nOpenPurpose > 1)
        return;
    for (CPlayWndInfo *w : {src, dst}) {
        int vendor = 0;
        // Either device being vendor 4 or 9 blocks the swap; an unknown device does not.
        if (DeviceKnown(w->nDeviceId, &vendor) && (vendor == 4 || vendor == 9))
            return;
    }
    PROCESS_MSG msg;
    msg.nKind = MSG_REQUEST;
    msg.nCommand = CMD_EXCHANGE_VIDEO_WND;
    // For this command the device ids go in nChannel and nParam2, the channels in nParam3 and
    // nParam4, the surfaces in nParam5 and nParam6, and the pane indices in nDeviceId and nParam8.
    msg.nChannel = src->nDeviceId;
    msg.nParam2 = dst->nDeviceId;
    msg.nParam3 = src->nChannel;
    msg.nParam4 = dst->nChannel;
    msg.nParam5 = reinterpret_cast<std::intptr_t>(src->pSurface);
    msg.nParam6 = reinterpret_cast<std::intptr_t>(dst->pSurface);
    msg.nDeviceId = source;
    msg.nParam8 = destination;
    Post(msg);
}

void CDisplayWidget::slot_TimerOut()
{
    // Panes whose device is back: reopened now, or waiting for the answer.
    bool due = false;
    for (int i = 0; i < CAppContext::LIVE_WINDOWS; ++i) {
        CPlayWndInfo *wnd = Live(i);
        if (!wnd || !wnd->bReconnect)
            continue;
        if (Data()->GetDeviceState(wnd->nDeviceId) != 2)
            continue;  // the device is still away: nothing to ask for yet
        due = true;
        // The key is deviceId:channel, so device 7, channel 2 gives 7:2.
        const std::string key = QStringLiteral("%1:%2").arg(wnd->nDeviceId).arg(wnd->nChannel).toStdString();
        CHANNEL_PLAY_STATE state;
        Data()->GetChannelPlayState(key, &state);
        if (state.openAnswered != 1 || state.state != 0)
            continue;  // an open is outstanding: it is asked for once
        // Cleared before posting, so later ticks skip the pane while this open is outstanding.
        state.openAnswered = 0;
        Data()->SetChannelPlayState(key, state);
        OpenVideoMsg open;
        open.deviceId = wnd->nDeviceId;
        open.channel = wnd->nChannel;
        open.streamType = wnd->nStreamType;
        open.windowKind = wnd->nOpenPurpose;
        open.window = reinterpret_cast<std::intptr_t>(wnd->pSurface);
        open.nativeWindow = static_cast<std::intptr_t>(wnd->hWnd);
        open.windowIndex = wnd->nwndNo;
        PROCESS_MSG msg;
        msg.nKind = MSG_NOTIFY;
        open.To(msg);
        Post(msg);
        // A pane that was recording starts recording again along with the reopen.
        if (wnd->bRecording)
            Front()->StartRecord(wnd);
    }
    // With every waiting pane's device still away the timer sleeps; a
    // device's log-in starts it again (slot_startReconnectTimer).
    if (!due)
        m_timer->stop();
}
