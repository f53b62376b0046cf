// The playback window: form, skin, tabs, page switch, devices, full screen
// and maximise, and the replies and events of the device layer.
#include "playback/PlayBackDlg.h"

#include "playback/DevRecordSearchWidget.h"
#include "playback/DownloadList.h"
#include "playback/SearchResultFrame.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/ClockAlarm.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "mainwindow/ports/PagePorts.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"
#include "uikit/TitleDialog.h"
#include "uikit/ToolBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopWidget>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// Pane count taken from the front, so the grid made below, the window-target registration and
// every per-pane loop in this window number the panes the same way the front does.
constexpr int kPanes = CPlaybackHandle::kWindows;
// Index of this window's own tab among the six: clicking it does nothing, and it is checked again
// after any other tab is clicked.
constexpr int kPlaybackTab = 1;
// Flags of slot_DelGroupDev.
constexpr int kRemoveFromDeviceSearch = 1;
// The flags are bits tested with &: nType 3 removes the device from both panels, 1 only from the
// device search (which also closes its panes), and 2 only from the local search.
constexpr int kRemoveFromLocalSearch = 2;

// A tab button that never takes focus, with a minimum width of 80; the object name is what the
// skin's stylesheet rules can select it by.
QToolButton *MakeTab(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(80);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A borderless picture button for the title bar. Only the maximise button is made checkable, and
// its check state tells on_maxBtn_clicked which way to go.
CPictureButton *MakeSysButton(QWidget *parent, const char *name, bool checkable)
{
    auto *b = new CPictureButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setStyleSheet(QStringLiteral("QToolButton{border:0px;}"));
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The context falls back first to the main window's and then to the global instance. The day bar
// starts as TIME_BAR_PIXELS entries, each set to kBarEmpty.
CPlayBackDlg::CPlayBackDlg(CMainWidget *mainWindow, CAppContext *context, const LOCAL_SEARCH_SERVICES &local,
                           std::shared_ptr<CClock> clock)
    : QDialog(mainWindow),
      m_mainWindow(mainWindow),
      m_ctx(context ? context : (mainWindow ? mainWindow->Context() : CAppContext::Instance())),
      m_dayBar(CPlayWndInfo::TIME_BAR_PIXELS, CPlaybackHandle::kBarEmpty)
{
    // Registered so these types can travel as arguments of queued signals, such as the record
    // results the search panels emit.
    qRegisterMetaType<Series_Play_Info_t>("Series_Play_Info_t");
    qRegisterMetaType<ZR_Record_Result_Info>("ZR_Record_Result_Info");
    qRegisterMetaType<Btn_type_EX>("Btn_type_EX");
    setObjectName(QStringLiteral("CPlayBackDlg"));
    // The port lives in a unique_ptr and is handed to RetirePagePort when this window is
    // destroyed.
    m_port = std::make_unique<CPlaybackWindowPort>(this, this);
    // The form must be built first, because ApplySkin styles, resizes and rearranges the widgets
    // made there.
    BuildForm();
    ApplySkin();

    // The geometry that un-maximising restores; without a main window the dialog's own geometry is
    // used.
    m_normalGeometry = mainWindow ? mainWindow->geometry() : geometry();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    // Side panel: the searches and the download-list item.
    m_accordion = new CMyToolBox(this);
    m_accordion->setObjectName(QStringLiteral("accordion"));
    m_leftLayout->addWidget(m_accordion);
    // Download requests from the result list land in AddDownloadTask, which uses m_downloadList,
    // created further down this constructor.
    m_resultFrame = new CSearchResultFrame(this, m_ctx, [this](std::unique_ptr<DOWNLOAD_TASK_INFO> task) {
        return AddDownloadTask(std::move(task));
    });
    m_resultFrame->hide();
    // This connection has to exist before sig_ShowwndNo is emitted below, or the device search
    // would not learn the pane count.
    m_deviceSearch = new CDevRecordSearchWidget(this, m_ctx);
    connect(this, &CPlayBackDlg::sig_ShowwndNo, m_deviceSearch, &CDevRecordSearchWidget::slot_ShowWndNo);
    m_accordion->AddItem(CatalogueText("Playback.Device record"), m_deviceSearch, 1);
    // The local search gets the injected services; empty members fall back to the defaults
    // described in its header.
    m_localSearch = new CLocalRecordSearchWidget(this, m_ctx, local);
    m_accordion->AddItem(CatalogueText("Playback.Local record"), m_localSearch, 1);
    m_downloadItem = new QWidget(this);
    m_accordion->AddItem(CatalogueText("Playback.Download list"), m_downloadItem, 1);
    // The side panel opens on the device-record item.
    m_accordion->setCurrentItem(0);

    // Grid.
    m_grid = CVideoWnd::Create(this, WND_TYPE_PLAYBACK, kPanes);
    // The grid shows every pane, and the same count is passed to the device search through the
    // signal connected above.
    m_grid->SetShowWndNo(kPanes);
    emit sig_ShowwndNo(kPanes);
    m_verticalLayout->addWidget(m_grid);
    // m_central is whichever widget currently fills the display area; slot_switPage takes it out
    // and puts the next one in.
    m_central = m_grid;

    // One clock, injected or the system clock, is shared by the download list and the
    // picture-fetch alarm, so a test clock drives both.
    m_clock = clock ? clock : CClock::System();
    DOWNLOAD_LIST_SERVICES downloads;
    downloads.context = m_ctx;
    downloads.clock = m_clock;
    m_downloadList = new CDownloadList(downloads, this);
    m_downloadList->hide();
    // When the alarm falls due, EndUnansweredPictureFetches runs; ArmPictureBound sets it again
    // after each answered picture start.
    m_pictureBound = new CClockAlarm(m_clock, this);
    connect(m_pictureBound, &CClockAlarm::sig_due, this, &CPlayBackDlg::EndUnansweredPictureFetches);

    // Tabs.
    m_tabGroup = new QButtonGroup;
    // Button ids 0 to 5 are the indices into m_tabs, and they are the ids slot_btnClicked
    // receives.
    for (int i = 0; i < 6; ++i)
        m_tabGroup->addButton(m_tabs[i], i);
    m_tabGroup->setExclusive(true);
    // Only the playback tab is made checkable here, so it carries the group's check.
    m_tabs[kPlaybackTab]->setCheckable(true);
    m_tabs[kPlaybackTab]->setChecked(true);
    // Without a data center every tab keeps its default visibility. Otherwise each of the six
    // follows the entry at its index in the list VisibleTabs builds from the admin flag and the
    // rights callback.
    if (CDataCenter *dc = CDataCenter::GetInstance()) {
        const auto visible = VisibleTabs(dc->IsAdmin(), [dc](int n) { return dc->HasRight(n); });
        for (int i = 0; i < 6; ++i)
            m_tabs[i]->setVisible(visible[static_cast<size_t>(i)]);
    }

    // Each existing pane is registered with the context under its pane number together with its
    // native window id; calling winId() gives the pane a native window if it had none.
    for (int i = 0; i < kPanes; ++i) {
        if (QWidget *pane = m_grid->GetHWND(i))
            m_ctx->SetPlaybackWindowTarget(pane, static_cast<quintptr>(pane->winId()), i);
    }
    // This window becomes the front's receiver; the destructor withdraws that only while it is
    // still this window.
    if (CPlaybackHandle *front = Front())
        front->SetReceiver(this);

    // Changing the side panel's item swaps what fills the display area.
    connect(m_accordion, qOverload<QWidget *>(&CMyToolBox::currentItemChanged), this, &CPlayBackDlg::slot_switPage);
    connect(m_grid, &CVideoWnd::sig_activeWnd, this, &CPlayBackDlg::slot_onActiveWnd);
    connect(m_tabGroup, &QButtonGroup::idClicked, this, &CPlayBackDlg::slot_btnClicked);
    // A front made later (the main window makes its fronts after its pages)
    // registers this window itself.
    if (CPlaybackHandle *front = Front())
        connect(front, &CPlaybackHandle::sig_activeWnd, this, &CPlayBackDlg::slot_onActiveWnd, Qt::UniqueConnection);
    connect(m_tabFullScreen, &QToolButton::clicked, this, &CPlayBackDlg::slot_fullScreen);
    connect(m_grid, &CVideoWnd::sig_SliderMoved, this, &CPlayBackDlg::slot_SliderMoved);
    connect(m_grid, &CVideoWnd::sig_VoiceChanged, this, &CPlayBackDlg::slot_VoiceChange);
    connect(m_grid, &CVideoWnd::sig_OnWndBtnClick, this, &CPlayBackDlg::slot_BtnClicked);
    // Signals this window sends to its own slots. Because both ends are in one object, Qt's
    // default connection delivers them directly on the GUI thread and queues them from any other
    // thread.
    connect(this, &CPlayBackDlg::sig_wndPose, this, &CPlayBackDlg::slot_SetWndPose);
    connect(this, &CPlayBackDlg::sig_Messagebox, this, &CPlayBackDlg::slot_Messagebox);
    connect(this, &CPlayBackDlg::sig_ResetWndBtnStatus, this, &CPlayBackDlg::slot_ResetWndBtnStatus);
    connect(this, &CPlayBackDlg::sig_SetSpeedInfo, this, &CPlayBackDlg::slot_SetSpeedInfo);
    connect(this, &CPlayBackDlg::sig_SetWndBtnStatus, this, &CPlayBackDlg::slot_SetWndBtnStatus);
    connect(this, &CPlayBackDlg::sig_SetWndMessage, this, &CPlayBackDlg::slot_SetWndMessage);
    connect(this, &CPlayBackDlg::sig_FlushDownLoadStatus, this, &CPlayBackDlg::slot_FlushDownLoadStatus);
    connect(m_grid, &CVideoWnd::sig_TimerSliderdbClicked, this, &CPlayBackDlg::slot_StartTimePlayback);
    connect(m_grid, &CVideoWnd::sig_TimerSliderReleased, this, &CPlayBackDlg::slot_SeekTimePlayback);
    // The full-screen request reaches the main window only when there is one.
    if (m_mainWindow)
        connect(this, &CPlayBackDlg::sig_SetMainFullScreen, m_mainWindow, &CMainWidget::on_m_btnFullScreen_clicked);
    // Connected last, once the device search, the local search, the result frame and the accordion
    // all exist.
    ConnectSearches();

    UpdateViewType();
}

CPlayBackDlg::~CPlayBackDlg()
{
    // After the main window's close-down the front is released and the
    // road is gone with the window: only live registrations are withdrawn.
    if (CPlaybackHandle *front = Front())
        if (front->Receiver() == this)
            front->SetReceiver(nullptr);
    // Its port is kept while a dispatch may still be in it.
    bool retired = true;
    // Only a main window that is still the live instance is asked to drop this window from its
    // message road. Its answer says whether the port can go now; otherwise RetirePagePort keeps
    // it.
    if (m_mainWindow && CMainWidget::Instance() == m_mainWindow)
        retired = m_mainWindow->MessageRoad().SetPlaybackWindow(nullptr);
    RetirePagePort(std::move(m_port), retired, "the playback window's port");
    // The tab group was created without a parent, so Qt will not delete it with the dialog.
    delete m_tabGroup;
}

// The port stays owned by m_port; callers get a pointer they must not keep past the destructor.
IPlaybackWindow *CPlayBackDlg::Port() const
{
    return m_port.get();
}

// The front is a process-wide instance that can be null, so every caller checks the result.
CPlaybackHandle *CPlayBackDlg::Front() const
{
    return CPlaybackHandle::Instance();
}

QToolButton *CPlayBackDlg::TabButton(int id) const
{
    // Ids outside 0 to 5 give null instead of reading past the array.
    return id >= 0 && id < 6 ? m_tabs[id] : nullptr;
}

// --- form

void CPlayBackDlg::BuildForm()
{
    // Layout: the top bar in row 0 across both columns, the side column at (1,0), the display area
    // at (1,1) and the status bar in row 3. ApplySkin may swap the two middle cells.
    resize(1046, 772);
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("m_gridLayout"));
    m_gridLayout->setContentsMargins(1, 1, 1, 1);
    m_gridLayout->setHorizontalSpacing(1);
    m_gridLayout->setVerticalSpacing(0);

    m_topWiget = new QWidget(this);
    m_topWiget->setObjectName(QStringLiteral("topWiget"));
    m_topWiget->setFixedHeight(64);
    auto *topGrid = new QGridLayout(m_topWiget);
    topGrid->setObjectName(QStringLiteral("gridLayout"));
    topGrid->setSpacing(0);
    topGrid->setContentsMargins(0, 0, 0, 0);
    auto *row0 = new QHBoxLayout;
    row0->setObjectName(QStringLiteral("horizontalLayout_7"));
    row0->setSpacing(0);
    m_textLogo = new CTopMoveWiget(m_topWiget);
    m_textLogo->setObjectName(QStringLiteral("TextLogoWidget"));
    m_textLogo->setMinimumSize(400, 0);
    m_textLogo->setMaximumSize(400, 40);
    m_topWidget = new CTopMoveWiget(m_topWiget);
    m_topWidget->setObjectName(QStringLiteral("m_topWidget"));
    m_topWidget->setMaximumHeight(40);
    m_topWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_sysButton = new QWidget(m_topWidget);
    m_sysButton->setObjectName(QStringLiteral("sysButton"));
    m_sysbtnLayout = new QHBoxLayout(m_sysButton);
    m_sysbtnLayout->setObjectName(QStringLiteral("m_sysbtnLayout"));
    m_sysbtnLayout->setSpacing(0);
    m_sysbtnLayout->setContentsMargins(0, 0, 0, 0);
    m_sysbtnLayout->addStretch(1);
    m_minBtn = MakeSysButton(m_sysButton, "Minibtn", false);
    m_minBtn->setEnabled(false);
    m_maxBtn = MakeSysButton(m_sysButton, "maxBtn", true);
    m_closeBtn = MakeSysButton(m_sysButton, "closeBtn", false);
    m_sysbtnLayout->addWidget(m_minBtn);
    m_sysbtnLayout->addWidget(m_maxBtn);
    m_sysbtnLayout->addWidget(m_closeBtn);
    // The system buttons sit in no layout of the title bar; eventFilter moves them to the bar's
    // right edge whenever the bar is resized.
    m_sysButton->setGeometry(0, 0, 91, 20);
    row0->addWidget(m_textLogo);
    row0->addWidget(m_topWidget);
    topGrid->addLayout(row0, 0, 0);

    auto *tabWidget2 = new QWidget(m_topWiget);
    tabWidget2->setObjectName(QStringLiteral("tabWidget_2"));
    tabWidget2->setMinimumWidth(700);
    auto *row12 = new QHBoxLayout(tabWidget2);
    row12->setObjectName(QStringLiteral("horizontalLayout_12"));
    row12->setSpacing(0);
    row12->setContentsMargins(0, 0, 0, 0);
    auto *middle = new QWidget(tabWidget2);
    middle->setObjectName(QStringLiteral("widget"));
    auto *row2 = new QHBoxLayout(middle);
    row2->setObjectName(QStringLiteral("horizontalLayout_2"));
    row2->setSpacing(0);
    row2->setContentsMargins(0, 0, 0, 0);
    m_tabWidget3 = new QWidget(middle);
    m_tabWidget3->setObjectName(QStringLiteral("tabWidget_3"));
    m_tabWidget3->setMinimumHeight(22);
    m_tabLayout = new QHBoxLayout(m_tabWidget3);
    m_tabLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_tabLayout->setSpacing(0);
    m_tabLayout->setContentsMargins(0, 0, 0, 0);
    static const char *const names[6] = {"tabpage_Monitor", "tabpage_PlayBack", "tabpage_PersonnelManage",
                                         "tabpage_DevManage", "tabpage_BusinessManage", "tabpage_SystemManage"};
    // Tab object names are set in the same order as their ids, so the skin and slot_btnClicked
    // agree on which tab is which.
    for (int i = 0; i < 6; ++i) {
        m_tabs[i] = MakeTab(m_tabWidget3, names[i]);
        m_tabLayout->addWidget(m_tabs[i]);
    }
    // The stretch follows the six tabs, which pushes the full-screen tab to the right end.
    m_tabLayout->addStretch(1);
    m_tabFullScreen = MakeTab(m_tabWidget3, "tabpage_fullScreen");
    m_tabFullScreen->setCheckable(true);
    m_tabLayout->addWidget(m_tabFullScreen);
    row2->addWidget(m_tabWidget3);
    row12->addWidget(middle);
    topGrid->addWidget(tabWidget2, 1, 0);
    m_gridLayout->addWidget(m_topWiget, 0, 0, 1, 2);

    m_left = new QWidget(this);
    m_left->setObjectName(QStringLiteral("left"));
    m_left->setFixedWidth(250);
    m_leftLayout = new QVBoxLayout(m_left);
    m_leftLayout->setObjectName(QStringLiteral("leftLayout"));
    m_gridLayout->addWidget(m_left, 1, 0);

    m_disPlayWidget = new QWidget(this);
    m_disPlayWidget->setObjectName(QStringLiteral("m_disPlayWidget"));
    m_disPlayWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_verticalLayout = new QVBoxLayout(m_disPlayWidget);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(3);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->addWidget(m_disPlayWidget, 1, 1);

    m_statusBar = new QWidget(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setFixedHeight(25);
    m_gridLayout->addWidget(m_statusBar, 3, 0, 1, 2);

    connect(m_maxBtn, &QToolButton::clicked, this, &CPlayBackDlg::on_maxBtn_clicked);
    connect(m_minBtn, &QToolButton::clicked, this, &CPlayBackDlg::on_Minibtn_clicked);
    connect(m_closeBtn, &QToolButton::clicked, this, &CPlayBackDlg::on_closeBtn_clicked);

    static const char *const keys[6] = {"Playback.Monitor", "Playback.Playback", "Playback.UserManage",
                                        "Playback.DeviceManage", "Playback.Business", "Playback.SystemManage"};
    // Captions come from the catalogue keys in tab order; the full-screen caption later switches
    // between two keys in SetFullScreen.
    for (int i = 0; i < 6; ++i)
        m_tabs[i]->setText(CatalogueText(keys[i]));
    m_tabFullScreen->setText(CatalogueText("Tab.FullScreen"));
}

// The skin sizes apply only when both width and height are positive, so a skin that sets none
// keeps the form's sizes.
void CPlayBackDlg::ApplySkin()
{
    const QString pics = QStringLiteral("PicSetting.Conf");
    m_ctx->SetPictureButtonStyle(m_minBtn, QStringLiteral("MainWig_Min_Btn"), pics);
    m_ctx->SetPictureButtonStyle(m_closeBtn, QStringLiteral("MainWig_Close_Btn"), pics);
    m_ctx->SetPictureButtonStyle(m_maxBtn, QStringLiteral("MainWig_MaxNorm_Chk"), pics);
    if (m_ctx->nSysButtonWidth > 0 && m_ctx->nSysButtonHeight > 0)
        m_sysButton->setFixedSize(m_ctx->nSysButtonWidth, m_ctx->nSysButtonHeight);
    if (m_ctx->nSingleButtonWidth > 0 && m_ctx->nSingleButtonHeight > 0)
        for (CPictureButton *b : {m_minBtn, m_closeBtn, m_maxBtn})
            b->setFixedSize(m_ctx->nSingleButtonWidth, m_ctx->nSingleButtonHeight);
    m_sysbtnLayout->setSpacing(m_ctx->nSysButtonSpace);

    if (m_ctx->nPlaybackSideWidth > 0)
        m_left->setFixedWidth(m_ctx->nPlaybackSideWidth);
    const auto &side = m_ctx->playbackSideMargins;
    m_leftLayout->setContentsMargins(side.left, side.top, side.right, side.bottom);
    int left = 0, top = 0, right = 0, bottom = 0, space = 0;
    m_ctx->GetMainMargins(&left, &top, &right, &bottom);
    m_ctx->GetMainSpacing(&space);
    // With nLeftRight non-zero the side panel goes to the right: the side and display widgets swap
    // grid columns, and the full-screen edge test follows m_bPanelRight.
    m_bPanelRight = m_ctx->nLeftRight != 0;
    if (!m_bPanelRight) {
        if (m_ctx->GetOemType() == 2)
            m_textLogo->setMinimumSize(465, 40);
        m_gridLayout->setContentsMargins(left, top, right, bottom);
        m_gridLayout->setSpacing(space);
    } else {
        m_gridLayout->removeWidget(m_left);
        m_gridLayout->removeWidget(m_disPlayWidget);
        m_gridLayout->addWidget(m_left, 1, 1);
        m_gridLayout->addWidget(m_disPlayWidget, 1, 0);
        m_gridLayout->setContentsMargins(left, top, right, bottom);
        m_gridLayout->setHorizontalSpacing(space);
        if (m_ctx->GetOemType() == 1) {
            m_tabLayout->removeWidget(m_tabFullScreen);
            // The tab row holds six tabs (items 0 to 5), the stretch (6) and the full-screen tab
            // (7). Reinserting the full-screen tab at 6 places it directly after the tabs and
            // ahead of the stretch.
            m_tabLayout->insertWidget(6, m_tabFullScreen);
        }
    }

    const QString appDir = m_mainWindow ? m_mainWindow->AppDir() : QCoreApplication::applicationDirPath();
    const QString logoPath = appDir + QStringLiteral("/../Resources/NVRLogoText.png");
    // Both bars take the logo's height, and the background image is set only when the picture
    // actually loaded.
    const QPixmap logo = QFileInfo::exists(logoPath) ? QPixmap(logoPath) : QPixmap();
    m_textLogo->setFixedHeight(logo.height());
    m_topWidget->setFixedHeight(logo.height());
    if (!logo.isNull())
        m_textLogo->setStyleSheet(QStringLiteral("QWidget{background-image:url(%1);}").arg(logoPath));
    const QString titleBack = m_ctx->GetIconPath(QStringLiteral("titleBack"), QStringLiteral("MainWnd"));
    if (!titleBack.isEmpty())
        m_topWidget->setStyleSheet(QStringLiteral("QWidget#m_topWidget{background-image:url(%1);}").arg(titleBack));
    // Always filtered: resizes of the title bar, which place the system buttons. The top bar and
    // the side column are filtered only while in full screen.
    m_topWidget->installEventFilter(this);
    m_textLogo->installEventFilter(this);

    const QString oem = QStringLiteral("OEMStyle.conf");
    // Wrapping the value in an object-name selector makes it style the side column itself and not
    // the widgets inside it.
    m_left->setStyleSheet(QStringLiteral("QWidget#left{%1}")
                              .arg(m_ctx->GetStyleValue(QStringLiteral("MultiView/MAIN_BKGround"), oem)));
    // The bars' fragments are bodies of their own rules: given bare to the
    // top bar, its light text would reach the tab captions on the light tab
    // bar. The tab buttons take the skin's rules for them, as the main
    // window's do.
    m_topWiget->setStyleSheet(
        QStringLiteral("QWidget#topWiget{%1}").arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_topWiget"), oem)));
    m_tabWidget3->setStyleSheet(
        QStringLiteral("QWidget#tabWidget_3{%1}").arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_tabWidget"), oem))
        + m_ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_tabButton"), oem));
    // The status bar's value is given bare, so its rules reach the bar's children as well.
    m_statusBar->setStyleSheet(m_ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_statusBar"), oem));
    m_disPlayWidget->setStyleSheet(QStringLiteral("QWidget#m_disPlayWidget{%1}")
                                       .arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_CTGround"), oem)));
}

// --- showing

void CPlayBackDlg::ShowAt(const QRect &mainGeometry, bool fullScreen)
{
    // The geometry shown is also kept as the one to restore after maximising. Full screen is
    // applied only once the window is shown.
    setGeometry(mainGeometry);
    m_normalGeometry = mainGeometry;
    show();
    SetFullScreen(fullScreen);
    m_topWiget->show();
}

void CPlayBackDlg::SetMaxButtonChecked(bool checked)
{
    m_maxBtn->setChecked(checked);
    // The picture button's drawn state follows its check state; ShowState takes 4 for checked and
    // 0 for unchecked.
    m_maxBtn->ShowState(checked ? 4 : 0);
}

bool CPlayBackDlg::AddDownloadTask(std::unique_ptr<DOWNLOAD_TASK_INFO> task)
{
    // The download list's answer goes back to the result frame through the callback given to it.
    return m_downloadList->AddTask(std::move(task));
}

void CPlayBackDlg::ConnectSearches()
{
    CDevRecordSearchWidget *device = m_deviceSearch;
    CLocalRecordSearchWidget *local = m_localSearch;
    CSearchResultFrame *results = m_resultFrame;
    connect(this, &CPlayBackDlg::sig_ShowDevRecords, results, &CSearchResultFrame::slot_InsertRecords);
    connect(results, &CSearchResultFrame::sig_startfilePlayback, this, &CPlayBackDlg::slot_StartFilePlayback);
    connect(this, &CPlayBackDlg::sig_ClearSearchResult, results, &CSearchResultFrame::slot_ClearResult);
    // The local search's clear request goes through this window's own signal, which the line above
    // forwards to the result list.
    connect(local, &CLocalRecordSearchWidget::sig_ClearResult, this, &CPlayBackDlg::sig_ClearSearchResult);
    connect(local, &CLocalRecordSearchWidget::sig_setWndPose, this, &CPlayBackDlg::slot_SetWndPose);
    // Both search panels select a side-panel item by its index through their sig_PlayeMode.
    connect(device, qOverload<int>(&CDevRecordSearchWidget::sig_PlayeMode), m_accordion,
            qOverload<int>(&CMyToolBox::setCurrentItem));
    connect(local, qOverload<int>(&CLocalRecordSearchWidget::sig_PlayeMode), m_accordion,
            qOverload<int>(&CMyToolBox::setCurrentItem));
    connect(device, &CDevRecordSearchWidget::sig_Searched, results, &CSearchResultFrame::slot_onSearched);
    connect(local, &CLocalRecordSearchWidget::sig_Searched, results, &CSearchResultFrame::slot_onSearched);
    connect(device, &CDevRecordSearchWidget::sig_changePlaybakViewType, this, &CPlayBackDlg::slot_changePlaybakViewType);
    // The result list takes a channel change before the window.
    connect(device, &CDevRecordSearchWidget::sig_chanelListChange, results, &CSearchResultFrame::slot_chanelListChange);
    connect(device, &CDevRecordSearchWidget::sig_chanelListChange, this, &CPlayBackDlg::slot_chanelListChange);
    // Local results go straight to the result list, while device results reach it through
    // sig_ShowDevRecords.
    connect(local, &CLocalRecordSearchWidget::sig_InsertRecords, results, &CSearchResultFrame::slot_InsertRecords);
    connect(device, &CDevRecordSearchWidget::sig_showSearchResult, this, &CPlayBackDlg::slot_ShowSearchResult);
    connect(local, &CLocalRecordSearchWidget::sig_showSearchResult, this, &CPlayBackDlg::slot_ShowSearchResult);
    // The result list can ask the device search to show again the result of its last query.
    connect(results, &CSearchResultFrame::sig_ShowDevQueryResult, device, &CDevRecordSearchWidget::slot_ShowLastQueryResult);
}

void CPlayBackDlg::SetFullScreen(bool on)
{
    // Mouse tracking lets moves arrive with no button held, which the edge reveal in full screen
    // needs.
    for (QWidget *w : {static_cast<QWidget *>(this), m_disPlayWidget, static_cast<QWidget *>(m_grid), static_cast<QWidget *>(m_downloadList)})
        w->setMouseTracking(on);
    m_tabFullScreen->setChecked(on);
    if (on) {
        // In full screen the filters see moves over the child widgets, too, and a Leave from the
        // top bar or the side column hides it again.
        for (QWidget *w : {m_disPlayWidget, m_topWiget, m_left, static_cast<QWidget *>(m_downloadList)})
            w->installEventFilter(this);
        showFullScreen();
        m_bFullScreen = true;
        m_tabFullScreen->setText(CatalogueText("Tab.ExitFullScreen"));
        m_left->hide();
    } else {
        for (QWidget *w : {m_disPlayWidget, m_topWiget, m_left, static_cast<QWidget *>(m_downloadList)})
            w->removeEventFilter(this);
        // Leaving full screen takes the main window's geometry, when there is one, and shows both
        // bars again.
        showNormal();
        if (m_mainWindow)
            setGeometry(m_mainWindow->geometry());
        m_bFullScreen = false;
        m_tabFullScreen->setText(CatalogueText("Tab.FullScreen"));
        m_left->show();
        m_topWiget->show();
    }
}

void CPlayBackDlg::slot_fullScreen(bool on)
{
    // The main window switches together with this one.
    if (m_mainWindow)
        m_mainWindow->SetFullScreen(on);
    SetFullScreen(on);
}

bool CPlayBackDlg::eventFilter(QObject *watched, QEvent *event)
{
    // For example, a bar 1000 by 40 with a 91 by 20 button strip puts the strip at x 908 and y 10.
    // The max() keeps y at 0 when the strip is taller than the bar.
    if (watched == m_topWidget && event->type() == QEvent::Resize)  // right edge, centred in the bar
        m_sysButton->move(m_topWidget->width() - m_sysButton->width() - 1,
                          std::max(0, (m_topWidget->height() - m_sysButton->height()) / 2));
    // Only the top bar and the side column hide on Leave, and they are filtered only in full
    // screen.
    if (event->type() == QEvent::Leave && (watched == m_topWiget || watched == m_left))
        static_cast<QWidget *>(watched)->hide();
    if (m_bFullScreen && event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        // The watched object can be any child, so the global position is mapped into the dialog.
        // Within 3 pixels of the top the top bar shows.
        const QPoint at = mapFromGlobal(move->globalPos());
        if (at.y() < 3)
            m_topWiget->show();
        // The side column's edge depends on which side it sits: at width 1920 with the panel on
        // the right, x must be above 1917.
        const bool atEdge = m_bPanelRight ? at.x() > width() - 3 : at.x() < 3;
        if (atEdge)
            m_left->show();
    }
    // The base filter still runs for every event, so nothing is consumed here.
    return QDialog::eventFilter(watched, event);
}

void CPlayBackDlg::mouseMoveEvent(QMouseEvent *event)
{
    // Moves over the dialog itself come here already in its own coordinates; the edge rules are
    // the same as in eventFilter.
    if (m_bFullScreen) {
        const QPoint at = event->pos();
        if (at.y() < 3)
            m_topWiget->show();
        const bool atEdge = m_bPanelRight ? at.x() > width() - 3 : at.x() < 3;
        if (atEdge)
            m_left->show();
    }
    QDialog::mouseMoveEvent(event);
}

void CPlayBackDlg::on_maxBtn_clicked(bool clicked)
{
    if (clicked) {
        // The current geometry is saved before taking the primary screen's available area. With no
        // primary screen the window keeps its size.
        m_normalGeometry = geometry();
        if (QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
    } else {
        setGeometry(m_normalGeometry);
    }
}

void CPlayBackDlg::on_Minibtn_clicked()
{
    showMinimized();
}

void CPlayBackDlg::on_closeBtn_clicked()
{
    // All playback panes are closed before the window is hidden; the window is hidden, not
    // destroyed.
    if (CPlaybackHandle *front = Front())
        front->CloseAllWindows();
    hide();
}

// --- tabs and pages

void CPlayBackDlg::slot_btnClicked(int id)
{
    // Any other tab closes every pane, hides this window and the result list, and asks for that
    // page. The playback tab is checked again so it is marked when this window comes back.
    if (id == kPlaybackTab)
        return;
    if (CPlaybackHandle *front = Front())
        front->CloseAllWindows();
    hide();
    m_resultFrame->hide();
    emit sig_changeMainPage(id);
    m_tabs[kPlaybackTab]->setChecked(true);
}

void CPlayBackDlg::slot_switPage(QWidget *page)
{
    // The current central widget is hidden and taken out before the next one is added, so the
    // display area holds one at a time.
    if (m_central) {
        m_central->hide();
        m_verticalLayout->removeWidget(m_central);
    }
    // Both search panels share the grid; the download-list item shows the download list instead.
    if (page == m_deviceSearch || page == m_localSearch) {
        m_verticalLayout->addWidget(m_grid);
        m_grid->show();
        m_central = m_grid;
        UpdateViewType();
    } else if (page == m_downloadItem) {
        m_verticalLayout->addWidget(m_downloadList);
        m_downloadList->show();
        m_central = m_downloadList;
    }
}

void CPlayBackDlg::slot_ShowSearchResult()
{
    // The result list is shown, raised and activated so it comes to the front.
    m_resultFrame->show();
    m_resultFrame->raise();
    m_resultFrame->activateWindow();
}

// --- devices

void CPlayBackDlg::slot_InsertDev(long lDev, int nType)
{
    // nType 0 goes to the device search; any other value goes to the local search.
    if (nType == 0)
        m_deviceSearch->AddDevice(int(lDev));
    else
        m_localSearch->AddDevice(int(lDev));
}

void CPlayBackDlg::slot_DelGroupDev(long lDev, long lOrgID, int nType)
{
    CPlaybackHandle *front = Front();
    if (nType & kRemoveFromDeviceSearch)
        m_deviceSearch->RemoveDevice(int(lDev), int(lOrgID));
    // Panes with nState 2 that show the removed device are closed. In all-windows mode the first
    // such pane closes every pane, resets the buttons of all of them and ends the scan.
    if ((nType & kRemoveFromDeviceSearch) && front) {
        for (int i = 0; i < kPanes; ++i) {
            CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(i);
            if (!wnd || wnd->nState != 2 || wnd->nDeviceId != int(lDev))
                continue;
            if (front->AllWindowsMode()) {
                front->CloseAllWindows();
                for (int k = 0; k < kPanes; ++k)
                    EmitResetWndBtnStatus(k);
                break;
            }
            front->CloseWindow(i);
            EmitResetWndBtnStatus(i);
        }
    }
    if (nType & kRemoveFromLocalSearch)
        m_localSearch->RemoveDevice(int(lDev), int(lOrgID));
}

void CPlayBackDlg::slot_UpDateDevice(long lDevID)
{
    // Only the local search is told of device updates.
    m_localSearch->UpdateDevice(int(lDevID));
}

// --- queued signals to the grid

void CPlayBackDlg::slot_Messagebox(QString strTitle, QString strMsg)
{
    // The tip box lives on the stack, so it is gone once ShowMessage returns.
    TipsDlg box(this);
    box.ShowMessage(strMsg, strTitle, true, 0);
}

void CPlayBackDlg::slot_ResetWndBtnStatus(int nWndNo)
{
    // When the reset pane is the active one, its tool buttons are disabled and the view type is
    // worked out again.
    m_grid->ResetWnd(nWndNo);
    if (nWndNo == m_grid->ActiveWnd()) {
        m_grid->SetToolBtnEnable(false, false);
        UpdateViewType();
    }
}

void CPlayBackDlg::slot_SetWndBtnStatus(int nWndNo, Btn_type_EX nType, int nState)
{
    m_grid->SetWndBtnState(nWndNo, nType, nState);
}

void CPlayBackDlg::slot_SetWndMessage(int nWndIndex, QString msg)
{
    m_grid->SetMessage(nWndIndex, msg);
}

void CPlayBackDlg::slot_SetSpeedInfo(int nWndNo, int nSpeed)
{
    m_grid->SetSpeedInfo(nWndNo, nSpeed);
}

void CPlayBackDlg::slot_FlushDownLoadStatus(ulong lPlayID, int nType, QString strinfo)
{
    // Ids tracked as picture fetches are handled here; every other id is a queued download whose
    // status goes to the download list.
    const auto fetch = m_pictureFetches.find(unsigned(lPlayID));
    if (fetch == m_pictureFetches.end()) {
        m_downloadList->FlushStatus(lPlayID, nType, strinfo);
        return;
    }
    // A picture fetched for showing: its start was answered.
    if (nType == 1) {
        // An answered start sets the fetch's value to 0, and the bound alarm is armed again.
        fetch->second = 0;
        ArmPictureBound();
        return;
    }
    // The front has dropped a start that failed: nothing to stop.
    EndPictureFetch(unsigned(lPlayID));
    emit sig_Messagebox(CatalogueText("System.Prompt"), CatalogueText("Playback.Picture failed").arg(strinfo));
}

void CPlayBackDlg::EmitFlushDownLoadStatus(unsigned long taskId, int state, const QString &text)
{
    emit sig_FlushDownLoadStatus(taskId, state, text);
}

void CPlayBackDlg::EmitResetWndBtnStatus(int window)
{
    // Window numbers outside 0 to kPanes-1 are dropped without a signal.
    if (window >= 0 && window < kPanes)
        emit sig_ResetWndBtnStatus(window);
}

// --- replies and events (message thread: queued to the GUI thread)

void CPlayBackDlg::HandlePlaybackResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    // The request and response are captured by value, so the lambda owns its copies; the queued
    // call runs OnResponse on this object's thread.
    QMetaObject::invokeMethod(this, [this, request, response] { OnResponse(request, response); },
                              Qt::QueuedConnection);
}

void CPlayBackDlg::HandlePlaybackNotify(const PROCESS_MSG &message)
{
    QMetaObject::invokeMethod(this, [this, message] { OnNotify(message); }, Qt::QueuedConnection);
}

void CPlayBackDlg::SetWndMessage(int window, const QString &text)
{
    QMetaObject::invokeMethod(this, [this, window, text] {
        // The pane is looked up when the call runs on the GUI thread. An idle pane (nState 0) gets
        // its message cleared instead of receiving the text.
        CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(window);
        slot_SetWndMessage(window, wnd && wnd->nState != 0 ? text : QString());
    }, Qt::QueuedConnection);
}

void CPlayBackDlg::OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    // Query replies and seek replies are handled here; start and stop replies go to the front, and
    // every other command is ignored.
    switch (request.nCommand) {
    case CMD_QUERY_RECORD: OnQueryRecordReply(request, response); break;
    case CMD_START_PLAYBACK:
    case CMD_STOP_PLAYBACK:
        if (CPlaybackHandle *front = Front())
            front->HandleResponse(request, response);
        break;
    case CMD_SEEK_PLAYBACK: OnSeekReply(request); break;
    default: break;
    }
}

void CPlayBackDlg::OnSeekReply(const PROCESS_MSG &request)
{
    // A finished seek returns the pane to normal speed and play status 1 and clears its seeking
    // flag, then updates the speed shown and the pause button.
    const PlaybackSeekMsg seek = PlaybackSeekMsg::From(request);
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(seek.window);
    if (!wnd)
        return;
    wnd->nSpeed = CPlaybackHandle::kNormalSpeed;
    wnd->nPlayStatus = 1;
    wnd->seeking = false;
    emit sig_SetSpeedInfo(seek.window, CPlaybackHandle::kNormalSpeed);
    emit sig_SetWndBtnStatus(seek.window, BTN_PAUSE, 0);
}

void CPlayBackDlg::OnQueryRecordReply(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    CPlaybackStore *store = CPlaybackStore::Instance();
    // The request's nChannel carries the query id. Id 0, or any id that is not the device search's
    // current query, is dropped before the next query is sent.
    const unsigned queryId = unsigned(request.nChannel);
    if (queryId == 0 || int(queryId) != m_deviceSearch->CurrentQueryId()) {
        // A search the operator has left (another one started meanwhile):
        // its data goes, whether its query is still stored or not, and its
        // reply neither moves nor ends the search that runs now.
        store->RemoveQuery(queryId);
        store->RemoveQueryResult(queryId);
        return;
    }
    RECORD_QUERY query;
    // GetQuery returns 0 when the query is found; if it is not found, nothing is shown, but the
    // next query is still sent below.
    if (store->GetQuery(queryId, &query) == 0) {
        m_nBarDevice = query.nDeviceId;
        m_nBarChannel = query.nChannel;
        ZR_Record_Result_Info result;
        // A failed reply prompts and drops both the query and its result. A missing result drops
        // only the query.
        if (response.nResult != 0) {
            emit sig_Messagebox(CatalogueText("System.Prompt"), CatalogueText("Tip.Query Failed"));
            store->RemoveQuery(queryId);
            store->RemoveQueryResult(queryId);
        } else if (store->GetQueryResult(queryId, &result) != 0) {
            store->RemoveQuery(queryId);
        } else if (result.nFileCount > 0) {
            // Files are shown only when this query is the one QueryIdAt(0, false) gives.
            if (int(queryId) == m_deviceSearch->QueryIdAt(0, false))
                ShowDevRecords(result);
        } else {
            // With no files the result list and the day bar are cleared, the empty bar goes to the
            // grid, and the prompt names pictures or recordings according to byPicture.
            emit sig_ClearSearchResult();
            ClearDayBar();
            m_grid->SetTimerPeriod(m_dayBar.data());
            emit sig_Messagebox(CatalogueText("System.Prompt"),
                CatalogueText(query.byPicture ? "Tip.No Picture" : "Tip.No record"));
        }
    }
    // Reached by every reply that passed the check above, whatever its outcome, so the device
    // search moves on to its next query.
    m_deviceSearch->SendNextQuery();
}

void CPlayBackDlg::OnNotify(const PROCESS_MSG &message)
{
    // Position events go to OnPlaybackPosition. Error events are handled by task type only when a
    // front exists, and every message, of any kind, is then passed to the front.
    const PlaybackEventMsg event = PlaybackEventMsg::From(message);
    CPlaybackHandle *front = Front();
    CPlaybackStore *store = CPlaybackStore::Instance();
    if (event.event == PLAYBACK_EVENT_POSITION) {
        OnPlaybackPosition(message);
    } else if (event.event == PLAYBACK_EVENT_ERROR && front) {
        switch (event.taskType) {
        case PLAYBACK_TASK_FILE: {
            Series_Play_Info_t task;
            // A task the store no longer knows is not stopped again.
            if (store->FindFilePlayback(event.taskId, &task) == 0)
                front->StopFilePlayback(event.taskId, true, -1, 0, false);
            break;
        }
        case PLAYBACK_TASK_DOWNLOAD_FILE: {
            Series_Play_Info_t task;
            if (store->FindFilePlayback(event.taskId, &task) != 0)
                break;
            // A queued download shows state 4 with the reason and is stopped. A picture fetch is
            // failed only if it is still tracked, and an untracked one is left alone.
            if (!task.bOpenPicture) {
                EmitFlushDownLoadStatus(event.taskId, 4, DownloadErrorText(event.reason));
                front->StopFileDownload(event.taskId);
            } else if (m_pictureFetches.count(event.taskId) != 0) {
                FailPictureFetch(event.taskId, DownloadErrorText(event.reason));
            }
            break;
        }
        case PLAYBACK_TASK_TIME: {
            TIME_PLAYBACK_INFO task;
            if (store->FindTimePlayback(event.taskId, &task) == 0)
                front->StopTimePlayback(event.taskId, 0, false);
            break;
        }
        case PLAYBACK_TASK_DOWNLOAD_TIME: {
            // Outside the queue: the reason goes to a prompt.
            TIME_PLAYBACK_INFO task;
            if (store->FindTimePlayback(event.taskId, &task) == 0) {
                front->StopTimeDownload(event.taskId);
                emit sig_Messagebox(CatalogueText("System.Prompt"),
                                    CatalogueText("Playback.Download failed").arg(DownloadErrorText(event.reason)));
            }
            break;
        }
        default: break;
        }
    }
    if (front)
        front->HandleNotify(message);
}

void CPlayBackDlg::OnPlaybackPosition(const PROCESS_MSG &message)
{
    const PlaybackEventMsg event = PlaybackEventMsg::From(message);
    CPlaybackHandle *front = Front();
    CPlaybackStore *store = CPlaybackStore::Instance();
    // The active pane is read once, so one event compares against a single value.
    const int active = m_ctx->nActivePlaybackWnd.load();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    switch (event.taskType) {
    case PLAYBACK_TASK_FILE: {
        Series_Play_Info_t task;
        if (store->FindFilePlayback(event.taskId, &task) != 0)
            return;
        CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(task.nPlayWnd);
        if (!wnd || unsigned(wnd->nTaskId) != event.taskId)
            return;
        // With no seek recorded the gap counts as 3, which passes the check. After a seek at
        // second 100, an event at 102 (gap 2) is not shown, while one at 103 is shown and clears
        // the seek time.
        const qint64 sinceSeek = wnd->seekTime ? now - wnd->seekTime : 3;
        if (task.nPlayWnd == active && !wnd->seeking && sinceSeek > 2) {
            wnd->seekTime = 0;
            emit sig_wndPose(task.nPlayWnd, ulong(event.value), false);
        }
        if (event.value == PLAYBACK_POSITION_FINISHED && front) {
            // Last file when the next index reaches the list size: with 3 files and nCurrentFile
            // 2, 3 >= 3 is true.
            const bool last = size_t(task.nCurrentFile) + 1 >= task.files.size();
            front->StopFilePlayback(event.taskId, last, -1, 0, false);
        }
        return;
    }
    case PLAYBACK_TASK_DOWNLOAD_FILE: {
        Series_Play_Info_t task;
        if (store->FindFilePlayback(event.taskId, &task) != 0)
            return;
        // A picture fetched to be shown stays out of the queue.
        if (!task.bOpenPicture)
            m_downloadList->EmitDownloadPos(event.taskId, event.value);
        else if (event.value == PLAYBACK_POSITION_FINISHED && front) {
            // The stop puts the picture in place and shows it.
            EndPictureFetch(event.taskId);
            front->StopFileDownload(event.taskId);
        }
        return;
    }
    case PLAYBACK_TASK_TIME: {
        TIME_PLAYBACK_INFO task;
        if (store->FindTimePlayback(event.taskId, &task) != 0)
            return;
        CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(task.nPlayWnd);
        if (!wnd || unsigned(wnd->nTaskId) != event.taskId)
            return;
        if (task.nPlayWnd == active && !wnd->seeking)
            emit sig_wndPose(task.nPlayWnd, ulong(uint32_t(event.value)), true);
        if (uint32_t(event.value) >= task.tmEnd && front)
            front->StopTimePlayback(event.taskId, 0, false);
        return;
    }
    case PLAYBACK_TASK_DOWNLOAD_TIME: {
        // A span downloaded outside the queue: its stop at the end puts the
        // file in place.
        TIME_PLAYBACK_INFO task;
        // Only the finished event matters for a time download, and only while the store still
        // knows the task.
        if (event.value == PLAYBACK_POSITION_FINISHED && front && store->FindTimePlayback(event.taskId, &task) == 0)
            front->StopTimeDownload(event.taskId);
        return;
    }
    default: return;
    }
}

void CPlayBackDlg::slot_SetWndPose(int nWndNo, ulong nPose, bool bTime)
{
    ShowWndPosition(nWndNo, nPose, bTime);
}

void CPlayBackDlg::ShowWndPosition(int window, ulong value, bool byTime)
{
    // A file position sets the pane's progress value. A time position is turned into the local
    // time of day, and its hour, minute and second go to the timer slider.
    if (!byTime) {
        m_grid->SetProgressValue(window, int(value));
        return;
    }
    const QTime time = QDateTime::fromSecsSinceEpoch(qint64(value)).time();
    short hour = short(time.hour()), minute = short(time.minute()), second = short(time.second());
    m_grid->SetTimerSliderPose(hour, minute, second);
}
