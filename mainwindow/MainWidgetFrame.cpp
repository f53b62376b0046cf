// The main window's form, skin, tabs and pages.
#include "mainwindow/MainWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/skin/SkinText.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/ports/AlarmNoticeBarPort.h"
#include "mainwindow/ports/PlaybackWindowPort.h"
#include "platform/uilibs/GetCPURate.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"
#include "uikit/TitleDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QToolButton *MakeTab(QWidget *parent, const char *name, bool checkable)
{
    // The object name is what style sheets select by. NoFocus keeps a click from taking the
    // keyboard focus.
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(80);
    b->setMaximumHeight(1000);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCheckable(checkable);
    return b;
}

// Connects a signal of the window to a slot of a page that lives in a
// library the window does not see, when the page has that slot.
void ConnectIfSlot(const QObject *sender, const char *signal, const QObject *receiver, const char *slot)
{
    // indexOfSlot needs the normalised signature, such as "slot_InsertDev(long,int)" with no
    // spaces. The "2" and "1" prefixes are the codes that Qt's SIGNAL and SLOT macros add. Only
    // the receiver's slot is checked here; the sender's signal name must be right.
    if (!receiver || receiver->metaObject()->indexOfSlot(slot) < 0)
        return;
    QObject::connect(sender, ("2" + QByteArray(signal)).constData(), receiver, ("1" + QByteArray(slot)).constData());
}

void ConnectIfSignal(const QObject *sender, const char *signal, const QObject *receiver, const char *slot)
{
    // The mirror of ConnectIfSlot: only the sender's signal is checked, and the receiver's slot
    // must exist.
    if (!sender || sender->metaObject()->indexOfSignal(signal) < 0)
        return;
    QObject::connect(sender, ("2" + QByteArray(signal)).constData(), receiver, ("1" + QByteArray(slot)).constData());
}

// The title bar's size when the skin has no logo.
const QSize kTitleBarSize(400, 40);

// The window buttons never take the keyboard focus; only the maximise button is made checkable by
// its caller.
CPictureButton *MakeSysButton(QWidget *parent, const char *name, bool checkable)
{
    auto *b = new CPictureButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The layout tree is a vertical layout holding, in order: the title area m_topWiget, the body,
// then a 25-pixel status bar. The title area is a grid whose row 0 is the logo plus the button
// bar, and whose row 1 is the tab row. The object names set here are the ones InitUI's style
// sheets and the e-map resizing refer to.
void CMainWidget::BuildForm()
{
    resize(1010, 700);
    setMinimumHeight(700);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout_2"));
    vertical->setSpacing(0);
    vertical->setContentsMargins(0, 0, 0, 0);

    // Title bar: logo, the user-menu key and the window buttons.
    m_topWiget = new QWidget(this);
    m_topWiget->setObjectName(QStringLiteral("topWiget"));
    m_topWiget->setMaximumHeight(64);
    auto *grid = new QGridLayout(m_topWiget);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *row0 = new QHBoxLayout;
    row0->setObjectName(QStringLiteral("horizontalLayout_7"));
    row0->setSpacing(0);
    row0->setContentsMargins(0, 0, 0, 0);
    m_textLogo = new CTopMoveWiget(m_topWiget);
    m_textLogo->setObjectName(QStringLiteral("TextLogoWidget"));
    m_textLogo->setFixedSize(400, 40);
    m_topWidget = new CTopMoveWiget(m_topWiget);
    m_topWidget->setObjectName(QStringLiteral("m_topWidget"));
    m_topWidget->setFixedHeight(40);
    m_sysButton = new QWidget(m_topWidget);
    m_sysButton->setObjectName(QStringLiteral("sysButton"));
    // The box sits in m_topWidget without a layout. It is placed by hand here, again in InitUI,
    // and on each resize by eventFilter.
    m_sysButton->setGeometry(501, 1, 91, 20);
    m_sysbtnLayout = new QHBoxLayout(m_sysButton);
    m_sysbtnLayout->setObjectName(QStringLiteral("m_sysbtnLayout"));
    m_sysbtnLayout->setSpacing(0);
    m_sysbtnLayout->setContentsMargins(0, 0, 0, 0);
    m_KeyMenu = MakeSysButton(m_sysButton, "m_KeyMenu", false);
    m_KeyMenu->setFixedSize(20, 15);
    m_minBtn = MakeSysButton(m_sysButton, "Minibtn", false);
    m_maxBtn = MakeSysButton(m_sysButton, "maxBtn", true);
    m_closeBtn = MakeSysButton(m_sysButton, "closeBtn", false);
    for (QWidget *b : {static_cast<QWidget *>(m_KeyMenu), static_cast<QWidget *>(m_minBtn),
                       static_cast<QWidget *>(m_maxBtn), static_cast<QWidget *>(m_closeBtn)})
        m_sysbtnLayout->addWidget(b);
    row0->addWidget(m_textLogo);
    row0->addWidget(m_topWidget);
    grid->addLayout(row0, 0, 0);

    // The tab row.
    m_tabWidget = new QWidget(m_topWiget);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    m_tabWidget->setMinimumHeight(22);
    m_tabLayout = new QHBoxLayout(m_tabWidget);
    m_tabLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_tabLayout->setSpacing(0);
    m_tabLayout->setContentsMargins(0, 0, 0, 0);
    // The names follow the TAB_* order. Only the playback tab is not checkable, because it opens a
    // separate window rather than a page.
    static const char *const names[TAB_COUNT] = {"tabpage_Monitor", "tabpage_PlayBack",
                                                 "tabpage_PersonnelManage", "tabpage_DevManage",
                                                 "tabpage_BusinessManage", "tabpage_SystemManage"};
    for (int i = 0; i < TAB_COUNT; ++i) {
        m_tabs[static_cast<size_t>(i)] = MakeTab(m_tabWidget, names[i], i != TAB_PLAYBACK);
        m_tabLayout->addWidget(m_tabs[static_cast<size_t>(i)]);
    }
    m_tabs[TAB_MONITOR]->setChecked(true);
    // The expanding spacer pushes the full-screen button to the right end of the tab row.
    m_tabLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnFullScreen = MakeTab(m_tabWidget, "m_btnFullScreen", true);
    m_btnFullScreen->setMinimumWidth(0);
    m_tabLayout->addWidget(m_btnFullScreen);
    grid->addWidget(m_tabWidget, 1, 0);
    vertical->addWidget(m_topWiget);

    // The body: side panel and centre area.
    m_bodyLayout = new QHBoxLayout;
    m_bodyLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_bodyLayout->setSpacing(1);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_optionWidget = new QWidget(this);
    m_optionWidget->setObjectName(QStringLiteral("OptionWidget"));
    m_optionWidget->setFixedWidth(220);
    m_optionLayout = new QVBoxLayout(m_optionWidget);
    m_optionLayout->setObjectName(QStringLiteral("vLayout_option"));
    m_optionLayout->setSpacing(0);
    m_optionLayout->setContentsMargins(0, 0, 0, 0);
    m_centerWidget = new QWidget(this);
    m_centerWidget->setObjectName(QStringLiteral("CenterWidget"));
    m_centerLayout = new QVBoxLayout(m_centerWidget);
    m_centerLayout->setObjectName(QStringLiteral("CenterLayout"));
    m_centerLayout->setSpacing(0);
    m_centerLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->addWidget(m_optionWidget);
    // With stretch 1 the centre takes all the spare width; the side panel keeps its fixed width.
    m_bodyLayout->addWidget(m_centerWidget, 1);
    vertical->addLayout(m_bodyLayout, 1);

    m_statusBar = new QWidget(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setFixedHeight(25);
    m_statusBar->setStyleSheet(QStringLiteral("QLabel{color:white;}"));
    vertical->addWidget(m_statusBar);
}

void CMainWidget::translation()
{
    static const char *const keys[TAB_COUNT] = {"Tab.Monitor", "Tab.Playback", "Tab.UserManage",
                                                "Tab.DeviceManage", "Tab.Business", "Tab.SystemManage"};
    // The keys follow the TAB_* order, like the names in BuildForm.
    for (int i = 0; i < TAB_COUNT; ++i)
        m_tabs[static_cast<size_t>(i)]->setText(CatalogueText(keys[i]));
    m_btnFullScreen->setText(CatalogueText("Tab.FullScreen"));
}

void CMainWidget::ApplyOEMStyle()
{
    const QString oem = QStringLiteral("OEMStyle.conf");
    m_centerWidget->setStyleSheet(QStringLiteral("QWidget#CenterWidget{%1}")
                                      .arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_CTGround"), oem)));
    const QString frameStyle =
        tr("QFrame#CMainWidget{border: 1px solid %1}").arg(QColor(m_ctx->rgbBorder).name());
    // A positive nMainSideWidth overrides the form's 220-pixel side panel.
    if (m_ctx->nMainSideWidth > 0)
        m_optionWidget->setFixedWidth(m_ctx->nMainSideWidth);
    const auto &side = m_ctx->mainSideMargins;
    m_optionLayout->setContentsMargins(side.left, side.top, side.right, side.bottom);

    int left = 0, top = 0, right = 0, bottom = 0, space = 0;
    m_ctx->GetMainMargins(&left, &top, &right, &bottom);
    m_ctx->GetMainSpacing(&space);
    // nLeftRight 0 keeps the side panel on the left, and OEM type 2 widens the logo's minimum to
    // 465x40.
    if (m_ctx->nLeftRight == 0) {
        m_bodyLayout->setContentsMargins(left, top, right, bottom);
        m_bodyLayout->setSpacing(space);
        if (m_ctx->GetOemType() == 2)
            m_textLogo->setMinimumSize(465, 40);
    } else {
        // Side panel on the right: centre first, then the side panel.
        m_bodyLayout->removeWidget(m_optionWidget);
        m_bodyLayout->removeWidget(m_centerWidget);
        m_bodyLayout->addWidget(m_centerWidget, 1);
        m_bodyLayout->addWidget(m_optionWidget);
        m_bodyLayout->setContentsMargins(left, top, right, bottom);
        m_bodyLayout->setSpacing(space);
        if (m_ctx->GetOemType() == 1) {
            m_tabLayout->removeWidget(m_btnFullScreen);
            // The tab layout holds the six tabs at 0..5, then the spacer, then this button;
            // inserting at TAB_COUNT (6) moves the button next to the last tab, ahead of the
            // spacer.
            m_tabLayout->insertWidget(TAB_COUNT, m_btnFullScreen);
        }
    }
    // The frame's style sheet is applied last and replaces any sheet set on this widget before.
    setStyleSheet(frameStyle);
}

void CMainWidget::InitUI()
{
    // If the user folder is missing, this stops after the logo: no title, no pages, no tab or
    // window-button connections and no rights are applied.
    translation();
    ApplyOEMStyle();

    const QString logoPath = m_appDir + QStringLiteral("/../Resources/NVRLogoText.png");
    // The title bar takes the logo's size; without a logo it keeps the
    // form's size, so that the user menu and the window buttons stay there.
    const QPixmap logo = QFileInfo::exists(logoPath) ? QPixmap(logoPath) : QPixmap();
    // A logo that is missing or unreadable gives a null pixmap and the 400x40 size.
    const QSize logoSize = logo.isNull() ? kTitleBarSize : logo.size();
    m_textLogo->setFixedSize(logoSize);
    if (!logo.isNull())
        m_textLogo->setStyleSheet(
            QStringLiteral("QWidget#TextLogoWidget{background-image:url(%1);}").arg(SkinText::CssString(logoPath)));
    // The button bar takes the logo's height, so the button box below is centred in the same
    // height.
    m_topWidget->setFixedHeight(logoSize.height());

    const QString userDir = m_appDir + QStringLiteral("/../User");
    m_bUserFolder = QDir(userDir).exists();
    if (!m_bUserFolder) {
        Ask(CatalogueText("Tip.Can't find the user!"), CatalogueText("System.Prompt"), true);
        return;
    }

    setWindowTitle(ReadConfigValue(userDir, QStringLiteral("Basic/Title")).toString());
    const QString icon = m_ctx->GetIconPath(QStringLiteral("IPC"), QStringLiteral("MainWnd"));
    if (!icon.isEmpty())
        setWindowIcon(QIcon(icon));
    const QString titleBack = m_ctx->GetIconPath(QStringLiteral("titleBack"), QStringLiteral("MainWnd"));
    if (!titleBack.isEmpty() && QFileInfo::exists(titleBack))
        m_topWidget->setStyleSheet(QStringLiteral("QWidget#m_topWidget{ background-image:url(%1);}").arg(titleBack));

    // The bars' fragments are bodies of their own rules: given to the bar
    // bare they would also paint over the picture buttons inside it. The tab
    // buttons take the skin's rules for them.
    const QString oem = QStringLiteral("OEMStyle.conf");
    // The tab-button rules are appended as they are, since they are whole rules, while the bar's
    // fragment is wrapped in a rule of its own.
    m_tabWidget->setStyleSheet(
        QStringLiteral("QWidget#tabWidget{%1}").arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_tabWidget"), oem))
        + m_ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_tabButton"), oem));
    m_topWiget->setStyleSheet(
        QStringLiteral("QWidget#topWiget{%1}").arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_topWiget"), oem)));
    m_statusBar->setStyleSheet(m_ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_statusBar"), oem));
    m_optionWidget->setStyleSheet(QStringLiteral("QWidget#OptionWidget{%1}")
                                      .arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_CTGround"), oem)));

    const QString pics = QStringLiteral("PicSetting.Conf");
    m_ctx->SetPictureButtonStyle(m_minBtn, QStringLiteral("MainWig_Min_Btn"), pics);
    m_ctx->SetPictureButtonStyle(m_closeBtn, QStringLiteral("MainWig_Close_Btn"), pics);
    m_ctx->SetPictureButtonStyle(m_maxBtn, QStringLiteral("MainWig_MaxNorm_Chk"), pics);
    m_ctx->SetPictureButtonStyle(m_KeyMenu, QStringLiteral("MainWig_MenuNorm_Chk"), pics);
    // The box and the single buttons are resized only when both of their configured sides are
    // positive.
    if (m_ctx->nSysButtonWidth > 0 && m_ctx->nSysButtonHeight > 0)
        m_sysButton->setFixedSize(m_ctx->nSysButtonWidth, m_ctx->nSysButtonHeight);
    // The user-menu key is sized like the window buttons beside it, so that
    // its pictures show unsqueezed and it is as easy to hit.
    if (m_ctx->nSingleButtonWidth > 0 && m_ctx->nSingleButtonHeight > 0) {
        for (CPictureButton *b : {m_KeyMenu, m_minBtn, m_closeBtn, m_maxBtn})
            b->setFixedSize(m_ctx->nSingleButtonWidth, m_ctx->nSingleButtonHeight);
    }
    m_sysbtnLayout->setSpacing(m_ctx->nSysButtonSpace);
    // The box sits at the bar's right edge, centred in its height.
    m_sysButton->move(m_topWidget->width() - m_sysButton->width() - 1,
                      std::max(0, (m_topWidget->height() - m_sysButton->height()) / 2));

    // The monitor tab is set as current first, so SelectTab finds no other tab and does not swap
    // fonts.
    m_curTabButton = m_tabs[TAB_MONITOR];
    // The live page exists before CreateSeparateWindows runs.
    intPageMonitor(true);

    CreateSeparateWindows();

    connect(m_tabs[TAB_MONITOR], &QToolButton::clicked, this, &CMainWidget::intPageMonitor);
    connect(m_tabs[TAB_PLAYBACK], &QToolButton::clicked, this, &CMainWidget::intPlayback);
    connect(m_tabs[TAB_PERSONNEL], &QToolButton::clicked, this, &CMainWidget::intPagePersManage);
    connect(m_tabs[TAB_DEVICE], &QToolButton::clicked, this, &CMainWidget::intPageDevManage);
    connect(m_tabs[TAB_BUSINESS], &QToolButton::clicked, this, &CMainWidget::intPageBusManage);
    connect(m_tabs[TAB_SYSTEM], &QToolButton::clicked, this, &CMainWidget::intPageSysManage);
    // The lambda calls on_closeBtn_clicked with its default arguments rather than the clicked
    // flag.
    connect(m_closeBtn, &QToolButton::clicked, this, [this] { on_closeBtn_clicked(); });
    connect(m_minBtn, &QToolButton::clicked, this, &CMainWidget::on_Minibtn_clicked);
    connect(m_maxBtn, &QToolButton::clicked, this, &CMainWidget::on_maxBtn_clicked);
    connect(m_btnFullScreen, &QToolButton::clicked, this, &CMainWidget::on_m_btnFullScreen_clicked);

    ApplyRights();
}

void CMainWidget::ApplyRights()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    // VisibleTabs decides from the admin flag and the right lookup; hidden tabs keep any pages
    // they already made.
    const auto visible = VisibleTabs(dc->IsAdmin(), [dc](int n) { return dc->HasRight(n); });
    for (int i = 0; i < TAB_COUNT; ++i)
        m_tabs[static_cast<size_t>(i)]->setVisible(visible[static_cast<size_t>(i)]);
}

QWidget *CMainWidget::MakeSeparatePage(int kind)
{
    // A page is made once by its factory and starts hidden. Without a factory the result is null.
    // Because the slot is a QPointer it becomes null when the page is deleted, and the next call
    // makes the page again.
    QPointer<QWidget> &page = m_pages[static_cast<size_t>(kind)];
    if (!page && m_factories[static_cast<size_t>(kind)]) {
        page = m_factories[static_cast<size_t>(kind)](this);
        if (page)
            page->hide();
    }
    return page;
}

void CMainWidget::CreateSeparateWindows()
{
    // The playback window, the alarm-video window and the alarm notice
    // window: made once, hidden. Their slots are connected when they have
    // them.
    if (QWidget *playback = MakeSeparatePage(PAGE_PLAYBACK)) {
        ConnectIfSlot(this, "sig_UpdateDevice(long)", playback, "slot_UpDateDevice(long)");
        ConnectIfSlot(this, "sig_insertDeviceToPlaybackDlg(long,int)", playback, "slot_InsertDev(long,int)");
        ConnectIfSlot(this, "sig_delGroupDevFromPlaybackDlg(long,long,int)", playback, "slot_DelGroupDev(long,long,int)");
        ConnectIfSignal(playback, "sig_changeMainPage(int)", this, "slot_ChangePage(int)");
        ConnectIfSignal(playback, "sig_SetMainFullScreen(bool)", this, "on_m_btnFullScreen_clicked(bool)");
    }
    if (QWidget *alarmVideo = MakeSeparatePage(PAGE_ALARM_VIDEO)) {
        ConnectIfSlot(this, "sig_resetAlarmWnd(int)", alarmVideo, "slot_resetWnd(int)");
        ConnectIfSlot(this, "sig_SetWndTitle(int,int,QString)", alarmVideo, "slot_SetWindTitle(int,int,QString)");
        ConnectIfSlot(this, "sig_SetWndMessage(int,int,QString)", alarmVideo, "slot_SetMessage(int,int,QString)");
    }
    if (QWidget *notice = MakeSeparatePage(PAGE_ALARM_NOTICE)) {
        ConnectIfSlot(this, "sig_UpdateDevice(long)", notice, "slot_UpDateDevice(long)");
        ConnectIfSlot(this, "sig_InsertAlarmInfo(long)", notice, "slot_InsertOneAlarmToTalbe(long)");
        ConnectIfSlot(this, "sig_InsertOperateInfo(long,QString)", notice, "slot_InsertOneSysInfo(long,QString)");
        ConnectIfSlot(this, "sig_AddDevice(long)", notice, "slot_addDevice(long)");
        ConnectIfSlot(this, "sig_DelDevice(long,long)", notice, "slot_delDevice(long,long)");
    }
    // The notice bar is made after the notice window, whose slot_ShowAllInfoDlg link it uses.
    CreateNoticeBar();

    // The e-map window: the size of the main window, hidden.
    if (m_emapFactory && !m_emap) {
        m_emap = m_emapFactory(this);
        m_emapWidget = m_emap ? m_emap->EmapWindow() : nullptr;
        if (!m_emapWidget) {
            m_emap = nullptr;
        } else {
            m_emapWidget->resize(size());
            m_emapWidget->hide();
            connect(this, &CMainWidget::sig_DelDevice, m_emapWidget, [this](long device, long group) {
                if (m_emap)
                    m_emap->DeviceDeleted(device, group);
            });
            connect(this, &CMainWidget::sig_DelGroupOrg, m_emapWidget, [this](long group) {
                if (m_emap)
                    m_emap->GroupDeleted(group);
            });
            // Gone before the window: the live front stops calling it.
            connect(m_emapWidget, &QObject::destroyed, this, [this] {
                m_emap = nullptr;
                // Once the main window is closed, the live front is no longer told.
                if (!m_bClosed)
                    if (CRealPlayHandle *live = CRealPlayHandle::Instance())
                        live->SetEmap(nullptr);
            });
        }
    }
}

IEmapWindowPort *CMainWidget::EmapWindow() const
{
    // The port is returned only while the e-map window is set.
    return m_emapWidget ? m_emap : nullptr;
}

void CMainWidget::CreateCpuGauge()
{
    // The gauge is made once. Its first position fits the 1010x700 form; eventFilter moves it to
    // the corner when the status bar changes, and raise keeps it above the status bar.
    if (m_cpuGauge)
        return;
    m_cpuGauge = GetCPURate::Create(this);
    m_cpuGauge->setGeometry(800, 665, 180, 25);
    m_cpuGauge->show();
    m_cpuGauge->raise();
}

void CMainWidget::CreateNoticeBar()
{
    if (m_noticeBar || !m_noticeBarFactory)
        return;
    QWidget *bar = m_noticeBarFactory(this);
    // A widget from the factory that does not implement the port is deleted, and no bar exists. A
    // bar that does is placed in the 25-pixel status bar at (10, 0) and starts rolling only after
    // its connections are made.
    auto *port = dynamic_cast<IAlarmNoticeBarPort *>(bar);
    if (!port) {
        delete bar;
        return;
    }
    m_noticeBar = bar;
    bar->setParent(m_statusBar);
    bar->setGeometry(10, 0, 631, 25);
    bar->show();
    ConnectIfSlot(this, "sig_InsertAlarmInfo(long)", bar, "slot_InsertOneAlarmToTalbe(long)");
    ConnectIfSlot(this, "sig_InsertOperateInfo(long,QString)", bar, "slot_InsertOneOperatetoTalbe(long,QString)");
    ConnectIfSignal(bar, "sig_mousePress()", this, "slot_ShowAllInfoDlg()");
    port->StartRolling();
}

GetCPURate *CMainWidget::CpuGauge() const
{
    return m_cpuGauge.data();
}

QToolButton *CMainWidget::TabButton(int tab) const
{
    // An out-of-range tab gives null; Page below does the same for page numbers.
    return tab >= 0 && tab < TAB_COUNT ? m_tabs[static_cast<size_t>(tab)] : nullptr;
}

QWidget *CMainWidget::Page(int page) const
{
    return page >= 0 && page < MAIN_PAGE_COUNT ? m_pages[static_cast<size_t>(page)].data() : nullptr;
}

QWidget *CMainWidget::ShowCenterPage(int kind, bool show)
{
    // The previous centre page is only removed and hidden; it stays in m_pages and is reused next
    // time.
    if (m_curCenter) {
        m_centerLayout->removeWidget(m_curCenter);
        m_curCenter->hide();
    }
    m_curCenter = nullptr;
    QPointer<QWidget> &page = m_pages[static_cast<size_t>(kind)];
    if (!page) {
        const MainPageFactory &make = m_factories[static_cast<size_t>(kind)];
        page = make ? make(this) : nullptr;
        // If there is no factory or the factory fails, an empty placeholder named "EmptyPage" plus
        // the kind number fills the slot, so later calls reuse it rather than trying again.
        if (!page) {
            // The page's slot stays empty.
            page = new QWidget(this);
            page->setObjectName(QStringLiteral("EmptyPage%1").arg(kind));
        }
    }
    m_centerLayout->addWidget(page);
    // Passing false lets the caller connect the page before it is shown.
    if (show)
        page->show();
    m_curCenter = page;
    return page;
}

void CMainWidget::SelectTab(int tab)
{
    QToolButton *button = m_tabs[static_cast<size_t>(tab)];
    // The fonts of the old and new button are swapped, so the font of the selected tab moves with
    // the selection, and the old button is unchecked.
    if (m_curTabButton && m_curTabButton != button) {
        const QFont former = m_curTabButton->font();
        m_curTabButton->setFont(button->font());
        button->setFont(former);
        m_curTabButton->setChecked(false);
    }
    button->setChecked(true);
    m_curTabButton = button;
}

void CMainWidget::intPageMonitor(bool)
{
    if (m_curSide) {
        m_optionLayout->removeWidget(m_curSide);
        m_curSide->hide();
    }
    ShowCenterPage(PAGE_LIVE_GRID);
    QPointer<QWidget> &side = m_pages[PAGE_LIVE_SIDE];
    // The side page is made once, lazily, and replaces whatever side page was shown before.
    if (!side && m_factories[PAGE_LIVE_SIDE])
        side = m_factories[PAGE_LIVE_SIDE](this);
    if (side) {
        m_optionLayout->addWidget(side);
        side->show();
    }
    m_curSide = side;
    // The CPU gauge is created the first time the live page is shown.
    CreateCpuGauge();
    SelectTab(TAB_MONITOR);
    m_optionWidget->show();
}

void CMainWidget::intPlayback(bool)
{
    MakeSeparatePage(PAGE_PLAYBACK);
    slot_ShowPlaybackDlg();
    // The playback window is separate: the tabs keep their state.
    if (m_curTabButton && m_curTabButton != m_tabs[TAB_PLAYBACK])
        m_curTabButton->setChecked(true);
}

void CMainWidget::intPagePersManage(bool)
{
    m_optionWidget->hide();
    ShowCenterPage(PAGE_PERSONNEL);
    SelectTab(TAB_PERSONNEL);
}

void CMainWidget::intPageDevManage(bool)
{
    m_optionWidget->hide();
    ShowCenterPage(PAGE_DEVICE);
    SelectTab(TAB_DEVICE);
}

void CMainWidget::intPageBusManage(bool)
{
    m_optionWidget->hide();
    // Read before ShowCenterPage can make the page, so the signal is connected only when the page
    // is first made, and only if it has the slot; a placeholder page has none. The page is shown
    // after connecting, then asked to show its image.
    const bool made = m_pages[PAGE_BUSINESS];
    QWidget *page = ShowCenterPage(PAGE_BUSINESS, false);
    if (!made && page->metaObject()->indexOfSlot("slot_showBusImage()") >= 0)
        connect(this, SIGNAL(sig_ShowbusPage()), page, SLOT(slot_showBusImage()));
    page->show();
    emit sig_ShowbusPage();
    SelectTab(TAB_BUSINESS);
}

void CMainWidget::intPageSysManage(bool)
{
    m_optionWidget->hide();
    ShowCenterPage(PAGE_SYSTEM);
    SelectTab(TAB_SYSTEM);
}

void CMainWidget::intPageRemoteCfg(long device)
{
    // The cast converts the long to ulong, so a negative id such as -1 becomes a very large value.
    intPageRemoteCfg(static_cast<ulong>(device));
}

void CMainWidget::slot_ChangePage(int page)
{
    // Page numbers are TAB_* values; an unknown value switches nothing.
    switch (page) {
    case TAB_MONITOR: intPageMonitor(true); break;
    case TAB_PLAYBACK: intPlayback(true); break;
    case TAB_PERSONNEL: intPagePersManage(true); break;
    case TAB_DEVICE: intPageDevManage(true); break;
    case TAB_BUSINESS: intPageBusManage(true); break;
    case TAB_SYSTEM: intPageSysManage(true); break;
    default: break;
    }
    // The title bar is shown after any request, which reveals it even in full screen.
    m_topWiget->show();
}

int CMainWidget::Ask(const QString &text, const QString &title, bool hideCancel)
{
    // The m_ask hook receives only the text and title, not hideCancel. Otherwise the result of the
    // tips dialog is returned.
    if (m_ask)
        return m_ask(text, title);
    TipsDlg box;
    return box.ShowMessage(text, title, hideCancel, 0);
}
