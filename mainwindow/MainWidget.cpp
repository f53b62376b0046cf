#include "mainwindow/MainWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "devicelayer/logic/UiBridge.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/sdk/SDKManager.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MainSignalTypes.h"
#include "mainwindow/MainWindowLog.h"
#include "mainwindow/Notices.h"
#include "uikit/TipsDlg.h"

#include <atomic>

Q_LOGGING_CATEGORY(lcCloseDown, "ovx.mainwindow.closedown", QtInfoMsg)

namespace {

std::atomic<CMainWidget *> g_mainWidget{nullptr};

} // namespace

void RegisterMainSignalTypes()
{
    qRegisterMetaType<QTreeWidgetItem *>("QTreeWidgetItem*");
    qRegisterMetaType<CPlayWndInfo *>("CPlayWndInfo*");
}

CMainWidget *CMainWidget::Instance()
{
    return g_mainWidget.load();
}

CMainWidget::CMainWidget(QWidget *parent, const MAIN_WIDGET_SERVICES &services)
    : QFrame(parent),
      m_ctx(services.context ? services.context : CAppContext::Instance()),
      m_clock(services.clock ? services.clock : CClock::System()),
      m_modules(services.modules),
      m_bDeviceServices(services.startDeviceServices),
      m_road(m_ctx, this, m_clock)
{
    g_mainWidget.store(this);
    RegisterMainSignalTypes();

    m_road.StartMessageThread();

    // Made here, on the GUI thread, so the dispatcher finds it from the first
    // alarm on.
    ALARM_HANDLE_SERVICES alarm;
    alarm.context = m_ctx;
    alarm.clock = m_clock;
    m_road.SetAlarmHandle(CAlarmHandle::Instance(alarm));

    CreateCommandFronts();

    if (m_bDeviceServices)
        InitDeviceServices();
}

CMainWidget::~CMainWidget()
{
    CloseAllWork();
    CMainWidget *self = this;
    g_mainWidget.compare_exchange_strong(self, nullptr);
}

void CMainWidget::InitDeviceServices()
{
    CSDKCatalogue::SetErrorPrompt([](const QString &title, const QString &text) {
        TipsDlg box;
        box.ShowMessage(text, title, true, 0);
    });
    CSDKManager::Instance()->LoadAll();

    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
    CAppContext *ctx = m_ctx;
    pool->SetEventPoster([ctx](const PROCESS_MSG &msg) { ctx->PostEvent(&msg); });
    pool->CreateChannels(CDecodeChannelPool::MAX_CHANNEL_COUNT);

    // The hub gets the UI callback before it starts routing.
    InstallLogicBridge(m_ctx, &OnLogicMdlMessage, m_ctx, m_modules);
    m_ctx->GetLogicMdl();
}

void CMainWidget::CloseAllWork()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    qCDebug(lcCloseDown, "Ovx3.0----CloseAllWork");

    // Alarm thread: queued alarms are discarded.
    m_road.SetAlarmHandle(nullptr);
    if (CAlarmHandle *alarm = CAlarmHandle::Existing())
        alarm->Stop(-1);
    CAlarmHandle::Release();
    qCDebug(lcCloseDown, "alarm thread stopped");

    // A running monitor plan stops before the modules it drives.
    StopMonitorPlan();
    qCDebug(lcCloseDown, "monitor plan stopped");

    // The logic modules stop before the message thread, so none is left
    // posting into a store nobody reads while the thread still runs.
    m_ctx->ReleaseLogicMdl();
    qCDebug(lcCloseDown, "logic hub released");

    m_road.StopMessageThread();
    qCDebug(lcCloseDown, "message thread stopped");

    ReleaseCommandFronts();
    qCDebug(lcCloseDown, "command fronts released");

    if (m_bDeviceServices) {
        CDecodeChannelPool::DestroyInstance();
        qCDebug(lcCloseDown, "decode channels released");
        // The vendor libraries stay loaded until the process ends.
        CSDKManager::Instance()->Release();
        qCDebug(lcCloseDown, "SDK manager released");
    }

    CDataCenter::ReleaseInstance();
    qCDebug(lcCloseDown, "data center released");
}

// --- notices

void CMainWidget::InsertAlarmInfo(const PROCESS_MSG &message)
{
    if (const unsigned id = MakeAlarmNotice(m_ctx, message))
        emit sig_InsertAlarmInfo(static_cast<long>(id));
}

void CMainWidget::InsertOperateInfo(const PROCESS_MSG &message)
{
    const QByteArray text = MessageTextBytes(message);
    if (const unsigned id = MakeOperateNotice(m_ctx, message))
        emit sig_InsertOperateInfo(static_cast<long>(id), tr(text.constData()));
}

void CMainWidget::SetAudioVoice(int volume)
{
    emit sig_SetAudioVoice(volume);
}

// --- wrappers

void CMainWidget::StartReconnectTimer()
{
    emit sig_startReconnectTimer();
}

void CMainWidget::SetWndBtnState(int window, int button, int state)
{
    emit sig_SetWndBtnState(window, button, state);
}

void CMainWidget::CreateDevChannelItem(QTreeWidgetItem *item, long device, int channels, int alarmOutputs, bool bIpc)
{
    emit sig_CreateDevChannelItem(item, device, channels, alarmOutputs, bIpc);
}

void CMainWidget::SetDevImage(QTreeWidgetItem *item, long device, int image, bool bIpc)
{
    emit sig_SetDevImage(item, device, image, bIpc);
}

void CMainWidget::SetChannelImage(QTreeWidgetItem *item, long device, int channel, int image, bool bIpc, bool bAlarm)
{
    emit sig_SetChannelImage(item, device, channel, image, bIpc, bAlarm);
}

void CMainWidget::ResetWnd(int window, int type)
{
    if (type == 0)
        emit sig_resetWnd(window);
    else if (type == 1)
        emit sig_resetAlarmWnd(window);
}

void CMainWidget::SetActiveWnd(int window)
{
    const int split = m_ctx->nSplitCount.load();
    emit sig_setActiceWnd(window >= 0 && window < split ? window : 0);
}

void CMainWidget::ShowAlarmVideoDlg()
{
    emit sig_showAlarmVideoDlg(true);
}

void CMainWidget::InsertDeviceToPlayback(long device, int flag)
{
    emit sig_insertDeviceToPlaybackDlg(device, flag);
}

void CMainWidget::DelGroupDevFromPlayback(long device, long group, int flag)
{
    emit sig_delGroupDevFromPlaybackDlg(device, group, flag);
}

void CMainWidget::UpdateDevice(long device)
{
    emit sig_UpdateDevice(device);
}

void CMainWidget::SetWndTitle(int window, int type, const QString &title)
{
    emit sig_SetWndTitle(window, type, title);
}

void CMainWidget::SetWndMessage(int window, int type, const QString &text)
{
    emit sig_SetWndMessage(window, type, text);
}

void CMainWidget::FreshRtMonitor(int window)
{
    emit sig_freshRtMonitor(window);
}

void CMainWidget::RefreshWndBtnStatus(CPlayWndInfo *wnd)
{
    emit sig_RefreshWndBtnStatus(wnd);
}

void CMainWidget::ShowTipMessage(const QString &text, bool show)
{
    if (show)
        emit sig_showTipMessage(text);
}

void CMainWidget::ShowEmap()
{
    emit sig_ShowEmap();
}

void CMainWidget::NotifyBackupStatus()
{
    emit sig_BackStatusChange();
}

void CMainWidget::SetWndFunction(int window, int mode)
{
    emit sig_SetFunctionParam(window, mode);
}
