#include "mainwindow/MainWidget.h"

#include "mainwindow/fronts/StorageIndexAdapter.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "devicelayer/logic/UiBridge.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/sdk/DDNSClient.h"
#include "devicelayer/sdk/SDKManager.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MainSignalTypes.h"
#include "mainwindow/MainWindowLog.h"
#include "mainwindow/Notices.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "platform/uilibs/GetCPURate.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include "core/language/InitLanguage.h"
#include "core/storageindex/StorageIndexDB.h"
#include "core/util/FixedText.h"
#include "core/util/ThreadJoin.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include <atomic>

Q_LOGGING_CATEGORY(lcCloseDown, "ovx.mainwindow.closedown", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTimeCheck, "ovx.mainwindow.timecheck", QtInfoMsg)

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
      m_appDir(services.appDir.isEmpty() ? QCoreApplication::applicationDirPath() : services.appDir),
      m_factories(services.pages),
      m_recordingsWaitMs(services.recordingsWaitMs),
      m_threadJoinMs(services.threadJoinMs),
      m_ask(services.ask),
      m_poster(services.poster),
      m_exitLoop(services.exitLoop),
      m_openVideo(services.openVideo),
      m_clock(services.clock ? services.clock : CClock::System()),
      m_modules(services.modules),
      m_bDeviceServices(services.startDeviceServices),
      m_road(m_ctx, this, m_clock),
      m_aboutBox(services.aboutBox),
      m_runMenu(services.runMenu),
      m_runDialog(services.runDialog),
      m_stopAllSound(services.stopAllSound),
      m_emapFactory(services.emapWindow),
      m_noticeBarFactory(services.noticeBar)
{
    g_mainWidget.store(this);
    RegisterMainSignalTypes();
    setObjectName(QStringLiteral("CMainWidget"));

    BuildForm();
    // Flags and place before the pages make the window's native window (the
    // video panes' native windows need it): made then, it stands where it is
    // shown, and new flags do not make it anew.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(std::max(area.left(), area.left() + (area.width() - width()) / 2),
             std::max(area.top(), area.top() + (area.height() - height()) / 2));
    }
    InitUI();
    // Keeps the window buttons and the gauge in place, opens the version box.
    m_topWidget->installEventFilter(this);
    m_textLogo->installEventFilter(this);
    m_statusBar->installEventFilter(this);

    m_road.StartMessageThread();

    // A device file that could not be saved is told on this thread; the
    // saver only posts, and the call goes with the window (the handler is
    // removed before the window goes).
    CDataCenter::GetInstance()->SetSaveFailureHandler([this](const QString &path, const QString &) {
        QMetaObject::invokeMethod(this, [this, path] { ShowSaveFailure(path); }, Qt::QueuedConnection);
    });

    // Made here, on the GUI thread, so the dispatcher finds it from the first
    // alarm on.
    ALARM_HANDLE_SERVICES alarm;
    alarm.context = m_ctx;
    alarm.clock = m_clock;
    m_road.SetAlarmHandle(CAlarmHandle::Instance(alarm));

    CreateCommandFronts();
    // The fronts exist now: the e-map window made with the pages gets the
    // live front's alarm calls.
    if (m_emap)
        if (CRealPlayHandle *live = CRealPlayHandle::Instance())
            live->SetEmap(m_emap);

    if (m_bDeviceServices) {
        // Device log-ins through DDNS need the server settings.
        CDDNSClient::Instance()->LoadSettings(m_appDir + QStringLiteral("/../User"));
        InitDeviceServices();
    }

    if (m_bDeviceServices)
        QueueAllDevicesForLogin();

    auto *timeCheck = new QTimer(this);
    timeCheck->setInterval(1000);
    connect(timeCheck, &QTimer::timeout, this, [this] { RunTimeCheck(); });
    timeCheck->start();

    connect(qApp, &QCoreApplication::aboutToQuit, this, &CMainWidget::SavePreview);
    // The wrappers that end at the window itself (queued when emitted on the
    // message thread).
    connect(this, &CMainWidget::sig_SetAudioVoice, this, &CMainWidget::slot_setVoice);
    connect(this, &CMainWidget::sig_showTipMessage, this, &CMainWidget::slot_showTipMessage);
    connect(this, SIGNAL(sig_showAlarmVideoDlg(bool)), this, SLOT(slot_ShowAlarmvideoWnd()));
    connect(this, &CMainWidget::sig_freshRtMonitor, this, &CMainWidget::slot_freshRtMonitor);
    connect(this, &CMainWidget::sig_ShowEmap, this, &CMainWidget::slot_ShowEmap);
    connect(this, &CMainWidget::sig_ShowEmapOnAlarm, this, &CMainWidget::slot_ShowEmapOnAlarm);
    connect(m_KeyMenu, &QToolButton::clicked, this, &CMainWidget::slot_KeyBtnClick);

    m_bFullScreen = false;
    CreateBackupClient(services);
    if (m_ownBackupClient)
        StartBackup(CDataCenter::GetInstance()->GetConfigCopy().bStartRecordPlan);

    if (m_bDeviceServices) {
        // Recordings and snapshots of the live grid go into the index; a full
        // disk starts its clean-up.
        m_storageIndex = std::make_unique<CStorageIndexAdapter>(CStorageIndexDB::Instance());
        if (CRealPlayHandle *live = CRealPlayHandle::Instance())
            live->SetStorageIndex(m_storageIndex.get());
    }

    // The log-in goes to the operation log.
    PROCESS_MSG login;
    login.nParam2 = 10;
    login.nParam8 = static_cast<int>(m_clock->NowSecs());
    const QByteArray text = tr("[%1]").arg(CDataCenter::GetInstance()->GetUserName()).toUtf8()
                            + CInitLanguage::Instance()->GetString(QStringLiteral("Tip.Login System")).toUtf8();
    CopyFixedText(login.szText, sizeof login.szText, text);
    InsertOperateInfo(login);
}

CMainWidget::~CMainWidget()
{
    // The owner keeps a window whose close-down left a thread running; one
    // destroyed all the same (a test, once that thread has ended) frees only
    // what the close-down released.
    CloseDown();
    // The backup client goes first of the members; a backup process still
    // running (the window closed without the close button) ends with it.
    SetBackupClient(nullptr);
    m_ownBackupClient.reset();
    // The separate windows go with the frame; none of them calls back.
    if (m_emapWidget)
        disconnect(m_emapWidget, nullptr, this, nullptr);
    m_emap = nullptr;
    CMainWidget *self = this;
    g_mainWidget.compare_exchange_strong(self, nullptr);
    if (m_bEndCloseDown)
        CCloseDown::End();
}

void CMainWidget::CreateBackupClient(const MAIN_WIDGET_SERVICES &services)
{
    if (!services.startBackup.value_or(false))
        return;
    BACKUP_CLIENT_OPTIONS options = services.backup;
    if (options.program.isEmpty())
        options.program = m_appDir + QStringLiteral("/Arkivo");
    if (!options.clock)
        options.clock = m_clock;
    m_ownBackupClient = std::make_unique<CClient>(nullptr, options);
    m_ownBackupClient->SetDialogParent(this);
    SetBackupClient(m_ownBackupClient.get());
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

void CMainWidget::ShowSaveFailure(const QString &path)
{
    if (m_bLeaving || m_bClosed) {
        // The store has logged it; telling the operator now that the change
        // is kept would be untrue, and nobody may be there to answer.
        qCInfo(lcCloseDown).noquote() << "closing:" << path
                                      << "could not be saved; the changes it lacks are lost (not shown)";
        return;
    }
    if (m_bSaveFailureAsked)
        return;
    TipsDlg box(this);
    box.ShowMessage(CatalogueText("Tip.The file could not be saved!").arg(ShownUserFile(path)),
                    CatalogueText("System.Prompt"), true, 0);
}

QString CMainWidget::ShownUserFile(const QString &path)
{
    const QFileInfo file(path);
    return file.dir().dirName() + QLatin1Char('/') + file.fileName();
}

int CMainWidget::ThreadJoinMs() const
{
    if (m_threadJoinMs >= 0)
        return m_threadJoinMs;
    return CDataCenter::GetInstance()->GlobalWaitMs(QLatin1String(kThreadJoinSetting), kDefaultThreadJoinSecs,
                                                    kMaxThreadJoinSecs);
}

bool CMainWidget::CloseDown()
{
    // The close button's close-down stopped them before the windows closed;
    // a second wait would only add its bound, with its message shown after
    // the main window has gone.
    if (!m_bRecordingsWaited && !m_bClosed)
        StopAllRecordings();
    return CloseAllWork();
}

bool CMainWidget::CloseAllWork()
{
    if (m_bClosed)
        return m_bThreadsEnded;
    m_bClosed = true;
    qCDebug(lcCloseDown, "Ovx3.0----CloseAllWork");
    // Every thread joined from here on, in these steps and in the window's
    // destructor, ends by one deadline.
    m_bEndCloseDown = CCloseDown::Begin(ThreadJoinMs(), m_clock);

    if (m_cpuGauge) {
        m_cpuGauge->StopGetInfo();
        qCDebug(lcCloseDown, "CPU gauge stopped");
    }

    // The remote-configuration host gets no more replies; a wait of its
    // ends at its bound.
    m_road.SetRemoteConfigHost(nullptr);

    // Alarm thread: queued alarms are discarded. A handle that a dispatch
    // still uses is kept.
    bool ended = CAlarmHandle::Release(m_road.SetAlarmHandle(nullptr));
    qCDebug(lcCloseDown, "alarm thread stopped");

    // The playback windows stop (local files close their decode channels).
    StopPlaybacks();
    qCDebug(lcCloseDown, "playbacks stopped");

    // The alarm video pop-up closes no more panes on its own.
    if (QWidget *alarmVideo = m_pages[PAGE_ALARM_VIDEO].data())
        QMetaObject::invokeMethod(alarmVideo, "StopCloseTimer", Qt::DirectConnection);

    // A running monitor plan stops before the modules it drives.
    ended = StopMonitorPlan() && ended;
    qCDebug(lcCloseDown, "monitor plan stopped");

    // The logic modules stop before the message thread, so none is left
    // posting into a store nobody reads while the thread still runs.
    ended = m_ctx->ReleaseLogicMdl() && ended;
    qCDebug(lcCloseDown, "logic hub released");

    ended = m_road.StopMessageThread() && ended;
    qCDebug(lcCloseDown, "message thread stopped");

    // The last save of every store, whether or not the threads ended: a
    // thread that is stuck costs no change the GUI thread made. A save that
    // fails now is logged; the window that would tell it is going.
    CDataCenter::GetInstance()->SetSaveFailureHandler(nullptr);
    ended = CDataCenter::GetInstance()->FinishStores() && ended;
    qCDebug(lcCloseDown, "stores saved");

    m_bThreadsEnded = ended;
    if (!ended) {
        // A thread that did not end may still call any of them, and draw
        // into this window's panes: nothing more is freed (the window is
        // kept by its owner too).
        qCWarning(lcCloseDown, "a thread did not end by the close-down's deadline: the command fronts, the "
                               "decode channels, the storage index, the SDK manager and the data center are "
                               "kept until the process ends");
        return false;
    }

    ReleaseCommandFronts();
    qCDebug(lcCloseDown, "command fronts released");

    bool dataCenterFree = true;
    if (m_bDeviceServices) {
        CDecodeChannelPool::DestroyInstance();
        qCDebug(lcCloseDown, "decode channels released");
        // The clean-up worker reads the storage settings of the data center.
        dataCenterFree = CStorageIndexDB::DestroyInstance();
        if (dataCenterFree)
            m_storageIndex.reset();
        qCDebug(lcCloseDown, "storage index released");
        // The vendor libraries stay loaded until the process ends.
        CSDKManager::Instance()->Release();
        qCDebug(lcCloseDown, "SDK manager released");
    }

    if (dataCenterFree) {
        CDataCenter::ReleaseInstance();
        qCDebug(lcCloseDown, "data center released");
    } else {
        m_bThreadsEnded = false;
        qCWarning(lcCloseDown, "the data center is kept until the process ends: the storage clean-up still runs");
    }
    return m_bThreadsEnded;
}

int CMainWidget::RunTimeCheck()
{
    if (m_bClosed)
        return 0;
    CDataCenter *dc = CDataCenter::GetInstance();
    if (!m_timeCheck.IsDue(m_clock->Now(), dc->GetConfigCopy().timeCheck))
        return 0;
    int told = 0;
    for (DeviceInfoRef device = dc->GetFirstDevice(); device; device = dc->GetNextDevice()) {
        const int id = device.Id();
        const bool loggedIn = device.Copy().lLoginHandle != 0;
        if (!loggedIn)
            continue;
        qCDebug(lcTimeCheck, "Time Checked!");
        PROCESS_MSG msg;
        msg.nCommand = CMD_SYNC_DEVICE_TIME;
        msg.nKind = MSG_NOTIFY;
        msg.nDeviceId = id;
        Post(msg);
        ++told;
    }
    return told;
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

void CMainWidget::ShowEmapOnAlarm()
{
    emit sig_ShowEmapOnAlarm();
}

void CMainWidget::NotifyBackupStatus()
{
    emit sig_BackStatusChange();
}

void CMainWidget::SetWndFunction(int window, int mode)
{
    emit sig_SetFunctionParam(window, mode);
}
