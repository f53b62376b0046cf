/*
 * Builds the TV-wall page: the wall canvas, a stacked right-hand area with the tour form and the
 * remote-channel form, and a bottom bar with save and cancel for the layout. Focusing a decoder
 * channel clears the tour form and asks the decoder for that channel's tour configuration through
 * the configuration front, logging the device in first when needed. Answers arrive as signals and
 * are matched to pending requests by direction, decoder and channel. m_tourCfg is the working copy
 * for the focused decoder: answers fill one channel of it, both forms edit its focused entry, and
 * apply sends a copy of the whole block.
 */
#include "tvwall/TVWallPage.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/Clock.h"
#include "core/util/FixedText.h"
#include "devicelayer/logic/BlockLoans.h"
#include "devicelayer/protocol/LogMessages.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "tvwall/TVWall.h"
#include "tvwall/TourRecord.h"
#include "uikit/Buttons.h"
#include "uikit/PlainTexts.h"
#include "uikit/TipsDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSpinBox>
#include <QStackedWidget>

#include <cstring>

Q_LOGGING_CATEGORY(lcTVWallPage, "ovx.tvwall.page", QtWarningMsg)

using namespace tourrecord;

namespace {

// The style file from which every picture button of the page takes its images.
const char *const kPicSetting = "PicSetting.Conf";

// The wall's layout file in the data folder; empty when there is no folder.
QString WallFile()
{
    const QString dataDir = CDataCenter::GetInstance()->GetDataDirectory();
    return dataDir.isEmpty() ? QString() : dataDir + QStringLiteral("/TVWall.xml");
}
// Four groups of three digits; the part after ';' makes a space the blank character.
const char *const kIpMask = "000.000.000.000; ";

QLabel *NewLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Some show device names: every label of the page shows its text as it stands.
    label->setTextFormat(Qt::PlainText);
    return label;
}

CPictureButton *NewButton(QWidget *parent, const char *name)
{
    auto *button = new CPictureButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// A dotted IPv4 address goes into the masked field; anything else (a host
// name) is shown as it is, without the mask.
void SetAddressText(QLineEdit *edit, const QString &address)
{
    QHostAddress ip;
    // An empty text counts as dotted so that a cleared field keeps the mask. An IPv4 text is
    // masked, while a host name or an IPv6 address is shown without a mask.
    const bool dotted = address.isEmpty() || (ip.setAddress(address) && ip.protocol() == QAbstractSocket::IPv4Protocol);
    edit->setInputMask(dotted ? QString::fromLatin1(kIpMask) : QString());
    edit->setText(address);
}

} // namespace

// The order matters: the form is built first, then the layout is loaded, then validators, styles
// and connections are set. initControls fills the combo boxes before the first layout is shown,
// and connectSlotsByName runs last, once every named child exists.
CTVWallPage::CTVWallPage(QWidget *parent)
    : QWidget(parent), m_tourCfg(std::make_unique<DIGI_CH_TOUR_CFG>()), m_clock(CClock::System())
{
    buildForm();
    // Until an answer arrives, every field of the working copy reads zero.
    std::memset(m_tourCfg.get(), 0, sizeof(DIGI_CH_TOUR_CFG));

    m_treeChannelList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_treeChannelList->setColumnWidth(0, 20);

    // Without a data folder nothing is loaded and the wall stays empty at its first size.
    if (const QString file = WallFile(); !file.isEmpty())
        m_TVWall->loadFromXML(file);

    // The configuration number accepts 1 to 999, the port 1 to 65535 and the preset 1 to 99999.
    m_leCfgNum->setValidator(new QIntValidator(1, 999, m_leCfgNum));
    m_lePort->setValidator(new QIntValidator(1, 65535, m_lePort));
    m_lePreset->setValidator(new QIntValidator(1, 99999, m_lePreset));

    CAppContext *ctx = CAppContext::Instance();
    rightStack->setStyleSheet(QStringLiteral("QWidget#stackpage1{\tborder-left:1px solid #b2b2b2;%1}")
                                  .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_BKGround"),
                                                          QStringLiteral("OEMStyle.conf"))));
    for (CPictureButton *b : {m_determineBtn, m_cancelBtn, m_saveBtn, m_applyBtn, m_tourCancelBtn, m_remoteCancelBtn})
        ctx->SetPictureButtonStyle(b, QStringLiteral("UIInside_Operate_Chk"), QString::fromLatin1(kPicSetting));
    for (CPictureButton *b : {m_presetEnable, m_checkable})
        ctx->SetPictureButtonStyle(b, QStringLiteral("MainWig_onOFF_Chk"), QString::fromLatin1(kPicSetting));

    connect(m_TVWall, &CTVWall::channelFocused, this, &CTVWallPage::changeFocusedChannel);
    connect(m_TVWall, &CTVWall::screenNumChanged, this, &CTVWallPage::screenNumChanged);
    // Without a front none of its answers are connected, and postTour sends nothing.
    if (CConfigureHandle *front = CConfigureHandle::Instance()) {
        connect(front, &CConfigureHandle::updateDigiChTourCfg, this, &CTVWallPage::updateDigiChTour);
        connect(front, &CConfigureHandle::sig_deviceLogined, this, &CTVWallPage::deviceLogined);
        connect(front, &CConfigureHandle::digiChTourSeted, this, &CTVWallPage::digiChTourCfgSeted);
        connect(front, &CConfigureHandle::refreshDecodeScreenDiv, this, &CTVWallPage::refreshDecodeScreenDiv);
        connect(front, &CConfigureHandle::screenDivisionSet, this, &CTVWallPage::screenDivisionSet);
    } else {
        qCWarning(lcTVWallPage) << "no configuration front: decoder requests are not sent";
    }
    connect(m_treeChannelList, &CMyTreeForChTour::itemDroped, this, &CTVWallPage::onDropEvent);
    connect(m_treeChannelList, &QTreeWidget::doubleClicked, this, &CTVWallPage::onRomoteChannelModeUI);
    connect(m_treeChannelList, &QTreeWidget::itemClicked, this, &CTVWallPage::OnTreeItemClicked);
    // A check toggled by keyboard arrives through itemChanged and is stored the same way as a
    // click. fillTourList blocks signals so that filling the list does not write back.
    connect(m_treeChannelList, &QTreeWidget::itemChanged, this, &CTVWallPage::OnTreeItemClicked);
    connect(m_cbLinkMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CTVWallPage::onLinkModeChanged);
    connect(m_cbRmDev, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTVWallPage::onRomoteDeviceSelected);

    initControls();
    showWallLayout();
    setTexts();
    // Connects on_m_applyBtn_clicked and the other named slots; the object names given in
    // buildForm must stay as they are.
    QMetaObject::connectSlotsByName(this);
}

// Each pending request that has a sequence number is withdrawn from the loan table before
// m_pending frees its block.
CTVWallPage::~CTVWallPage()
{
    // The blocks lent for answers still to come are taken back before they go.
    for (const Pending &p : m_pending)
        if (p.seq)
            CBlockLoanTable::Instance()->Withdraw(p.seq);
}

// A null clock means the system clock. The clock is read only for the time of the operation log.
void CTVWallPage::SetClock(std::shared_ptr<CClock> clock)
{
    m_clock = clock ? std::move(clock) : CClock::System();
}

// --- form

void CTVWallPage::buildForm()
{
    // A three-column grid: the top bar in row 0, the canvas and the right stack in row 1, and the
    // bottom bar in row 2.
    setObjectName(QStringLiteral("CTVWallPage"));
    resize(802, 444);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("top"));
    m_top->setFixedHeight(30);
    m_top->setAttribute(Qt::WA_StyledBackground);
    m_top->setStyleSheet(QStringLiteral("QWidget#top{border-bottom:1px solid rgb(176, 176, 176);"
                                        "background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
                                        "stop:0 rgba(253, 253, 253, 255), stop:1 rgba(230, 230, 230, 255));}"));
    grid->addWidget(m_top, 0, 0, 1, 3);

    m_TVWall = new CTVWall(this);
    m_TVWall->setObjectName(QStringLiteral("m_TVWall"));
    m_TVWall->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_TVWall, 1, 0);

    rightStack = new QStackedWidget(this);
    rightStack->setObjectName(QStringLiteral("rightStack"));
    // As wide as the forms' texts need: a combo box shows its longest
    // catalogue text whole ("Video and audio", not "Video o"). No fixed
    // minimum below that: when the page is narrow (the window's default
    // width) the canvas beside gives way, not the forms' texts.
    rightStack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Stack index 0 is the tour form and 1 is the remote-channel form; every setCurrentIndex call
    // on the page relies on this order.
    rightStack->addWidget(buildTourForm());
    rightStack->addWidget(buildRemoteForm());
    grid->addWidget(rightStack, 1, 1);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("bottom"));
    m_bottom->setFixedHeight(36);
    m_bottom->setAttribute(Qt::WA_StyledBackground);
    m_bottom->setStyleSheet(QStringLiteral("QWidget#bottom{border-top:1px solid rgb(176, 176, 176);"
                                           "background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
                                           "stop:0 rgba(249, 249, 249, 255), stop:1 rgba(221, 218, 217, 255));}"
                                           "QToolButton{color:white;border:0px;}"));
    auto *bottomLayout = new QHBoxLayout(m_bottom);
    bottomLayout->setContentsMargins(9, 0, 9, 0);
    bottomLayout->setSpacing(6);
    bottomLayout->addSpacerItem(new QSpacerItem(50, 15, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_saveBtn = NewButton(m_bottom, "m_saveBtn");
    m_cancelBtn = NewButton(m_bottom, "m_cancelBtn");
    for (CPictureButton *b : {m_saveBtn, m_cancelBtn}) {
        b->setFixedSize(100, 24);
        bottomLayout->addWidget(b);
    }
    grid->addWidget(m_bottom, 2, 0, 1, 3);
}

QWidget *CTVWallPage::buildTourForm()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("stackpage1"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto *grid = new QGridLayout(page);
    grid->setSpacing(4);
    grid->setContentsMargins(6, 6, 6, 6);

    m_lbtagetChannel = NewLabel(page, "m_lbtagetChannel");
    m_lbtagetChannel->setWordWrap(true);
    grid->addWidget(m_lbtagetChannel, 0, 0, 1, 2);

    m_lbEnable = NewLabel(page, "m_lbEnable");
    m_checkable = NewButton(page, "m_checkable");
    m_checkable->setCheckable(true);
    m_checkable->setFixedSize(31, 17);
    grid->addWidget(m_lbEnable, 2, 0);
    grid->addWidget(m_checkable, 2, 1);

    m_lbDecodePolicy = NewLabel(page, "m_lbDecodePolicy");
    m_cbDecodePolicy = new QComboBox(page);
    m_cbDecodePolicy->setObjectName(QStringLiteral("m_cbDecodePolicy"));
    grid->addWidget(m_lbDecodePolicy, 3, 0);
    grid->addWidget(m_cbDecodePolicy, 3, 1);

    m_lbAVDecode = NewLabel(page, "m_lbAVDecode");
    m_cbAVDecode = new QComboBox(page);
    m_cbAVDecode->setObjectName(QStringLiteral("m_cbAVDecode"));
    grid->addWidget(m_lbAVDecode, 4, 0);
    grid->addWidget(m_cbAVDecode, 4, 1);

    m_lbLinkMode = NewLabel(page, "m_lbLinkMode");
    m_cbLinkMode = new QComboBox(page);
    m_cbLinkMode->setObjectName(QStringLiteral("m_cbLinkMode"));
    grid->addWidget(m_lbLinkMode, 5, 0);
    grid->addWidget(m_cbLinkMode, 5, 1);

    m_lbCfgNum = NewLabel(page, "m_lbCfgNum");
    m_leCfgNum = new QLineEdit(page);
    m_leCfgNum->setObjectName(QStringLiteral("m_leCfgNum"));
    grid->addWidget(m_lbCfgNum, 6, 0);
    grid->addWidget(m_leCfgNum, 6, 1);

    m_lbStayTime = NewLabel(page, "m_lbStayTime");
    m_spStayTime = new QSpinBox(page);
    m_spStayTime->setObjectName(QStringLiteral("m_spStayTime"));
    grid->addWidget(m_lbStayTime, 7, 0);
    grid->addWidget(m_spStayTime, 7, 1);

    m_lbChannelList = NewLabel(page, "m_lbChannelList");
    grid->addWidget(m_lbChannelList, 8, 0, 1, 2);

    m_treeChannelList = new CMyTreeForChTour(page);
    m_treeChannelList->setObjectName(QStringLiteral("m_treeChannelList"));
    m_treeChannelList->setHeaderHidden(true);
    // Column 0 holds the check box and the one-based row number, and column 1 holds the row text
    // set by addTourListRow.
    m_treeChannelList->setColumnCount(2);
    m_treeChannelList->setRootIsDecorated(false);
    grid->addWidget(m_treeChannelList, 9, 0, 1, 2);

    m_applyBtn = NewButton(page, "m_applyBtn");
    m_tourCancelBtn = NewButton(page, "m_tourCancelBtn");
    for (CPictureButton *b : {m_applyBtn, m_tourCancelBtn}) {
        b->setFixedWidth(76);
        b->setMinimumHeight(20);
        b->setStyleSheet(QStringLiteral("border:0px;"));
    }
    grid->addWidget(m_applyBtn, 10, 0);
    grid->addWidget(m_tourCancelBtn, 10, 1);
    return page;
}

QWidget *CTVWallPage::buildRemoteForm()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("stackpage2"));
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("QWidget#stackpage2{border-left:1px solid #b2b2b2;"
                                       "background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
                                       "stop:0 rgba(255, 255, 255, 255), stop:1 rgba(237, 237, 237, 255));}"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(6);

    m_lbRemotCfg = NewLabel(page, "m_lbRemotCfg");
    QFont bold = m_lbRemotCfg->font();
    bold.setBold(true);
    bold.setPointSize(10);
    m_lbRemotCfg->setFont(bold);
    grid->addWidget(m_lbRemotCfg, 0, 0, 1, 3);

    // The label goes in column 0 and the control spans columns 1 and 2. The preset row is placed
    // by hand so its switch can sit in column 2.
    auto row = [&](int r, QLabel *label, QWidget *control) {
        grid->addWidget(label, r, 0);
        grid->addWidget(control, r, 1, 1, 2);
    };
    auto edit = [&](const char *name) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto combo = [&](const char *name) {
        auto *c = new QComboBox(page);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    m_lbCfgName = NewLabel(page, "m_lbCfgName");
    m_leCfgName = edit("m_leCfgName");
    row(1, m_lbCfgName, m_leCfgName);
    m_lbDevType = NewLabel(page, "m_lbDevType");
    m_cbDevType = combo("m_cbDevType");
    row(3, m_lbDevType, m_cbDevType);
    m_lbRmDev = NewLabel(page, "m_lbRmDev");
    m_cbRmDev = combo("m_cbRmDev");
    // Device names are the operator's and may be long: the list keeps a
    // width of its own (each name is whole in its tool tip and the pop-up).
    m_cbRmDev->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cbRmDev->setMinimumContentsLength(16);
    row(4, m_lbRmDev, m_cbRmDev);
    m_lbIP = NewLabel(page, "m_lbIP");
    m_leIP = edit("m_leIP");
    m_leIP->setInputMask(QString::fromLatin1(kIpMask));
    row(5, m_lbIP, m_leIP);
    m_lbPort = NewLabel(page, "m_lbPort");
    m_lePort = edit("m_lePort");
    row(6, m_lbPort, m_lePort);
    m_lbRmChannel = NewLabel(page, "m_lbRmChannel");
    m_cbRmChannel = combo("m_cbRmChannel");
    // Editable so a channel number can be typed when the device's channel count is unknown.
    m_cbRmChannel->setEditable(true);
    row(8, m_lbRmChannel, m_cbRmChannel);
    m_lbStreamType = NewLabel(page, "m_lbStreamType");
    m_cbStreamType = combo("m_cbStreamType");
    row(11, m_lbStreamType, m_cbStreamType);
    m_lbProtocol = NewLabel(page, "m_lbProtocol");
    m_cbProtocol = combo("m_cbProtocol");
    row(16, m_lbProtocol, m_cbProtocol);
    m_lbPreset = NewLabel(page, "m_lbPreset");
    m_lePreset = edit("m_lePreset");
    m_presetEnable = NewButton(page, "m_presetEnable");
    m_presetEnable->setCheckable(true);
    m_presetEnable->setFixedSize(31, 17);
    grid->addWidget(m_lbPreset, 19, 0);
    grid->addWidget(m_lePreset, 19, 1);
    grid->addWidget(m_presetEnable, 19, 2);
    m_lbUserName = NewLabel(page, "m_lbUserName");
    m_leUserName = edit("m_leUserName");
    row(21, m_lbUserName, m_leUserName);
    m_lbPassword = NewLabel(page, "m_lbPassword");
    m_lePassword = edit("m_lePassword");
    m_lePassword->setEchoMode(QLineEdit::Password);
    row(22, m_lbPassword, m_lePassword);
    // The spacer takes the spare height, so the two buttons stay at the foot of the form.
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 23, 0);
    m_determineBtn = NewButton(page, "m_determineBtn");
    m_remoteCancelBtn = NewButton(page, "m_remoteCancelBtn");
    m_determineBtn->setFixedSize(76, 20);
    m_remoteCancelBtn->setFixedSize(76, 20);
    grid->addWidget(m_determineBtn, 24, 0);
    grid->addWidget(m_remoteCancelBtn, 24, 1, 1, 2);
    return page;
}

void CTVWallPage::initControls()
{
    fillComboItems();
    rightStack->setCurrentIndex(0);
}

// Item positions double as stored codes. AV decode index equals nAVDecode (0 to 2). The policy
// index is nDecodePolicy + 2. Link mode 0 is single and 1 is multiple. Stream 0 is main and 1 is
// sub. Protocol 0 is TCP and 1 is UDP.
void CTVWallPage::fillComboItems()
{
    for (const QString &key : DeviceTypeKeys())
        m_cbDevType->addItem(CInitLanguage::Instance()->GetString(key));
    m_cbDevType->setCurrentIndex(0);
    m_cbStreamType->addItems({CatalogueText("MainStream"), CatalogueText("SubStream")});
    m_cbProtocol->addItems({QStringLiteral("TCP"), QStringLiteral("UDP")});
    m_cbAVDecode->addItems({CatalogueText("Only Video"), CatalogueText("Only Audio"), CatalogueText("Video & Audio")});
    m_cbDecodePolicy->addItems(
        {CatalogueText("The real-time"), CatalogueText("Real-time"), CatalogueText("Defalut"),
            CatalogueText("Fluent"), CatalogueText("The most fluent")});
    // Index 2 stands for decode policy 0.
    m_cbDecodePolicy->setCurrentIndex(2);
    m_cbLinkMode->addItems({CatalogueText("Single"), CatalogueText("multiple")});
}

void CTVWallPage::setTexts()
{
    m_saveBtn->setText(CatalogueText("TVWall.Save"));
    for (CPictureButton *b : {m_cancelBtn, m_tourCancelBtn, m_remoteCancelBtn})
        b->setText(CatalogueText("TVWall.Cancel"));
    m_lbEnable->setText(CatalogueText("TVWall.Enable"));
    m_lbDecodePolicy->setText(CatalogueText("TVWall.Decode policy"));
    m_lbAVDecode->setText(CatalogueText("TVWall.AVDecode"));
    m_lbLinkMode->setText(CatalogueText("TVWall.Link mode"));
    m_lbCfgNum->setText(CatalogueText("TVWall.No."));
    m_lbStayTime->setText(CatalogueText("TVWall.StayTime(s)"));
    m_lbChannelList->setText(CatalogueText("TVWall.Remote channel"));
    m_applyBtn->setText(CatalogueText("TVWall.Apply"));
    m_lbRemotCfg->setText(CatalogueText("TVWall.RemoteConfigure:"));
    m_lbCfgName->setText(CatalogueText("TVWall.ConfigureName:"));
    m_lbDevType->setText(CatalogueText("TVWall.DeviceType:"));
    m_lbRmDev->setText(CatalogueText("TVWall.DeviceName:"));
    m_lbIP->setText(CatalogueText("TVWall.IPAddress:"));
    m_lbPort->setText(CatalogueText("TVWall.Port:"));
    m_lbRmChannel->setText(CatalogueText("TVWall.RemoteChannel:"));
    m_lbStreamType->setText(CatalogueText("TVWall.StreamType:"));
    m_lbProtocol->setText(CatalogueText("TVWall.Protocol:"));
    m_lbPreset->setText(CatalogueText("TVWall.Preset:"));
    m_lbUserName->setText(CatalogueText("TVWall.UserName:"));
    m_lbPassword->setText(CatalogueText("TVWall.Password:"));
    m_determineBtn->setText(CatalogueText("TVWall.Determine"));
}

// Shows a modal tip with catalogue texts. Callers pass 0 with "Prompt" and 1 with "error".
void CTVWallPage::prompt(const char *key, const char *titleKey, int iconKind)
{
    TipsDlg tips;
    tips.ShowMessage(CatalogueText(key), CatalogueText(titleKey), true, iconKind);
}

// --- modes and focus

void CTVWallPage::changeEditMode(EDITMODE editMode)
{
    // Wall mode unlocks the canvas and shows the save bar; tour mode locks the canvas and shows
    // the right stack.
    if (editMode == TVWALL_CONFIG_MODE) {
        m_TVWall->changeEditMode(true);
        showWallLayout();
    } else {
        m_TVWall->changeEditMode(false);
        showTourLayout();
    }
}

void CTVWallPage::showWallLayout()
{
    // The apply and cancel buttons of the tour form are hidden on their own as well as with the
    // stack.
    rightStack->hide();
    m_applyBtn->hide();
    m_tourCancelBtn->hide();
    m_bottom->show();
}

void CTVWallPage::showTourLayout()
{
    rightStack->show();
    m_applyBtn->show();
    m_tourCancelBtn->show();
    m_bottom->hide();
}

// The defaults follow fillComboItems: AV decode index 2 and the default decode policy.
// onLinkModeChanged is called directly because setCurrentIndex(0) emits nothing when the index is
// already 0.
void CTVWallPage::clearTourForm()
{
    m_checkable->setChecked(false);
    m_cbAVDecode->setCurrentIndex(2);
    m_cbDecodePolicy->setCurrentIndex(2);
    m_cbLinkMode->setCurrentIndex(0);
    onLinkModeChanged(0);
    m_spStayTime->setValue(0);
    m_leCfgNum->clear();
    m_treeChannelList->clear();
}

// Always switches to the tour form and clears it. An invalid id or channel clears only the label
// and keeps the previous focus. The stack stays disabled until updateDigiChTour enables it, so an
// unknown device leaves it disabled. A device that is not logged in is asked to log in, and
// deviceLogined then reads its tours.
void CTVWallPage::changeFocusedChannel(int DevID, int channelID)
{
    rightStack->setCurrentIndex(0);
    clearTourForm();
    if (DevID == -1 || channelID < 0 || channelID >= DECODER_CHANNEL_MAX) {
        m_lbtagetChannel->clear();
        return;
    }
    if (DevID != m_focusDevId) {
        // Entries read for another decoder mean nothing for this one.
        std::memset(m_tourCfg.get(), 0, sizeof(DIGI_CH_TOUR_CFG));
    }
    // The focus is set before any request, so that answers for this decoder pass the check in the
    // handlers.
    m_focusDevId = DevID;
    m_focusChannel = channelID;
    m_treeChannelList->m_bDropEnabled = false;

    DEVICE_INFO device;
    const bool known = CDataCenter::GetInstance()->CopyDevice(DevID, &device);
    QString name = QString::number(DevID);
    if (known)
        name = DeviceDisplayName(device);
    // The channel is shown one-based, so channelID 0 shows as 1. An unknown device is named by its
    // number.
    m_lbtagetChannel->setText(
        QStringLiteral("%1:%2 %3%4").arg(CatalogueText("Device"), name, CatalogueText("Channel")).arg(channelID + 1));
    rightStack->setEnabled(false);
    if (!known)
        return;
    if (device.lLoginHandle == 0) {
        if (CConfigureHandle *front = CConfigureHandle::Instance())
            front->LoginDevice(DevID);
        return;
    }
    readTour(DevID, channelID);
}

// Only the focused decoder counts. Its focused channel is read first, then every other digital
// channel up to nDigitChannel, capped at DECODER_CHANNEL_MAX. With 6 channels and focus 2, the
// reads go 2, 0, 1, 3, 4, 5, and each answer fills its own channel's entry.
void CTVWallPage::deviceLogined(long lDevID)
{
    if (lDevID != m_focusDevId)
        return;
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(int(lDevID), &device))
        return;
    // The focused channel first, then every other digital channel.
    readTour(lDevID, m_focusChannel);
    const int channels = std::max(0, std::min(device.nDigitChannel, int(DECODER_CHANNEL_MAX)));
    for (int ch = 0; ch < channels; ++ch)
        if (ch != m_focusChannel)
            readTour(lDevID, ch);
}

// --- requests and answers

DIGI_CH_TOUR &CTVWallPage::focusedEntry()
{
    // The focus is clamped into the array, so a channel of -1 reads entry 0.
    const int ch = std::max(0, std::min(m_focusChannel, int(DECODER_CHANNEL_MAX) - 1));
    return m_tourCfg->stChannel[ch];
}

void CTVWallPage::readTour(long decoder, int channel)
{
    postTour(false, decoder, channel);
}

void CTVWallPage::writeTour(long decoder, int channel)
{
    postTour(true, decoder, channel);
}

// Nothing is posted without a front or with a channel out of range, and no answer follows. A read
// lends a zeroed block. A write lends a copy of the whole working copy, every channel included.
void CTVWallPage::postTour(bool write, long decoder, int channel)
{
    CConfigureHandle *front = CConfigureHandle::Instance();
    if (!front || channel < 0 || channel >= DECODER_CHANNEL_MAX)
        return;
    // A read fills a block of its own; a write sends a copy of the working copy.
    Pending p;
    p.write = write;
    p.decoder = decoder;
    p.channel = channel;
    p.block = std::make_unique<DIGI_CH_TOUR_CFG>();
    if (write)
        std::memcpy(p.block.get(), m_tourCfg.get(), sizeof(DIGI_CH_TOUR_CFG));
    else
        std::memset(p.block.get(), 0, sizeof(DIGI_CH_TOUR_CFG));
    p.seq = write ? front->SetDigitalChannelTour(decoder, channel, p.block.get(), sizeof(DIGI_CH_TOUR_CFG))
                  : front->GetDigitalChannelTour(decoder, channel, p.block.get(), sizeof(DIGI_CH_TOUR_CFG));
    const bool posted = p.seq != 0;
    // The entry is kept even when the request was not sent, so the queued failure answer finds it
    // in takePending. The answer is queued so the caller finishes before the handlers run, as they
    // would for a real answer.
    m_pending.push_back(std::move(p));
    if (posted)
        return;
    // Not sent: answered as a failure, like a request the decoder refused.
    QMetaObject::invokeMethod(
        this,
        [this, write, decoder, channel] {
            if (write)
                digiChTourCfgSeted(false, decoder, channel);
            else
                updateDigiChTour(false, decoder, channel);
        },
        Qt::QueuedConnection);
}

// Takes the first entry pushed with this key, so repeated requests are matched oldest first. With
// no match, the returned Pending has a null block.
CTVWallPage::Pending CTVWallPage::takePending(bool write, long decoder, int channel)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->write == write && it->decoder == decoder && it->channel == channel) {
            Pending p = std::move(*it);
            m_pending.erase(it);
            return p;
        }
    }
    return Pending();
}

// The matched entry is always removed. Only a successful read copies the answered channel into the
// working copy; on failure that entry stays as it was. The form and list are then refilled from
// the focused entry, which may be a different channel from the one answered.
void CTVWallPage::updateDigiChTour(bool bSuccess, long decoder, int channel)
{
    const Pending p = takePending(false, decoder, channel);
    if (!p.block || decoder != m_focusDevId)
        return; // another requester's answer, or a decoder no longer focused
    if (bSuccess)
        m_tourCfg->stChannel[channel] = p.block->stChannel[channel];

    showTourForm();
    m_treeChannelList->clear();
    // The texts of the first four channels go to the wall's screens 0 to 3.
    for (int s = 0; s < 4; ++s)
        m_TVWall->setShowMessage(ScreenText(m_tourCfg->stChannel[s], CatalogueText("multiple")), m_focusDevId, s);
    fillTourList();
    // Drops are allowed only after a good read, so dropped sources land in an entry that mirrors
    // the decoder.
    m_treeChannelList->m_bDropEnabled = bSuccess;
    if (!bSuccess)
        prompt("Tip.Get digital Channel Tour failed!", "Prompt", 0);
    rightStack->setEnabled(true);
}

// Out-of-range codes leave a combo box with no selection (-1).
void CTVWallPage::showTourForm()
{
    const DIGI_CH_TOUR &e = focusedEntry();
    m_checkable->setChecked(e.nEnable != 0);
    m_cbAVDecode->setCurrentIndex(e.nAVDecode >= 0 && e.nAVDecode <= 2 ? e.nAVDecode : -1);
    // nDecodePolicy -2 to 2 becomes index 0 to 4; for example -1 shows index 1.
    m_cbDecodePolicy->setCurrentIndex(e.nDecodePolicy >= -2 && e.nDecodePolicy <= 2 ? e.nDecodePolicy + 2 : -1);
    m_cbLinkMode->setCurrentIndex(e.nLinkMode == DECODER_LINK_MULTIPLE ? 1 : 0);
    onLinkModeChanged(m_cbLinkMode->currentIndex());
    // nCfgNumber is zero-based and is shown one-based. The value is widened so that adding 1
    // cannot overflow.
    m_leCfgNum->setText(QString::number(qint64(e.nCfgNumber) + 1));
    m_spStayTime->setValue(e.nStayTime);
}

void CTVWallPage::fillTourList()
{
    // Blocking signals keeps setCheckState from firing itemChanged into OnTreeItemClicked while
    // the list fills.
    const QSignalBlocker quiet(m_treeChannelList);
    m_treeChannelList->clear();
    const int count = UsedCount(focusedEntry());
    for (int j = 0; j < count; ++j)
        addTourListRow(j);
}

void CTVWallPage::addTourListRow(int index)
{
    const REMOTE_CH_CFG &cfg = focusedEntry().stRemote[index];
    auto *item = new QTreeWidgetItem(m_treeChannelList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, cfg.nEnable ? Qt::Checked : Qt::Unchecked);
    item->setText(0, QString::number(index + 1));
    item->setText(1, RowText(cfg));
}

// After a successful write the focused channel is read again, so the form shows what the decoder
// now holds.
void CTVWallPage::digiChTourCfgSeted(bool bSuccess, long decoder, int channel)
{
    const Pending p = takePending(true, decoder, channel);
    if (!p.block || decoder != m_focusDevId)
        return;
    if (bSuccess)
        readTour(m_focusDevId, m_focusChannel);
    else
        prompt("Set digital channel tour configure failed!", "error", 1);
}

// --- the tour form

void CTVWallPage::onLinkModeChanged(int index)
{
    // Single shows the configuration number and multiple shows the stay time; any other index
    // changes nothing.
    if (index == 0) {
        m_lbStayTime->hide();
        m_spStayTime->hide();
        m_lbCfgNum->show();
        m_leCfgNum->show();
    } else if (index == 1) {
        m_lbStayTime->show();
        m_spStayTime->show();
        m_lbCfgNum->hide();
        m_leCfgNum->hide();
    }
}

void CTVWallPage::OnTreeItemClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item)
        return;
    // Rows map one to one onto the entry's remote configurations. A row at or beyond the used
    // count is not written.
    const int r = m_treeChannelList->indexOfTopLevelItem(item);
    DIGI_CH_TOUR &e = focusedEntry();
    if (r < 0 || r >= UsedCount(e))
        return;
    e.stRemote[r].nEnable = item->checkState(0) == Qt::Checked ? 1 : 0;
}

void CTVWallPage::onDropEvent(const Tree_Item_Node &node)
{
    DEVICE_INFO device;
    // A negative index, or a device that is not known, is ignored.
    if (node.index < 0 || !CDataCenter::GetInstance()->CopyDevice(node.id, &device))
        return;
    // FillFreeConfiguration returns the slot it filled, or a negative number when it filled none.
    // The local copy's password is zeroed before any return.
    const int j = FillFreeConfiguration(focusedEntry(), device, node.index);
    std::memset(device.szPassword, 0, sizeof device.szPassword);
    if (j < 0)
        return;
    // Only an existing row is updated. Signals are blocked so that the check it gets does not go
    // through OnTreeItemClicked.
    if (QTreeWidgetItem *item = m_treeChannelList->topLevelItem(j)) {
        const QSignalBlocker quiet(m_treeChannelList);
        item->setText(1, RowText(focusedEntry().stRemote[j]));
        item->setCheckState(0, Qt::Checked);
    }
}

void CTVWallPage::on_m_applyBtn_clicked()
{
    DIGI_CH_TOUR &e = focusedEntry();
    const bool single = m_cbLinkMode->currentIndex() != 1;
    // The number names one of the configurations in use (an empty field the
    // first); a channel without any has only the first.
    const QString numberText = m_leCfgNum->text().trimmed();
    // An empty field means 1. With 3 configurations in use, "4" is refused in single mode. In
    // multiple mode an invalid number is ignored and nCfgNumber keeps its value.
    bool parsed = numberText.isEmpty();
    const int number = parsed ? 1 : numberText.toInt(&parsed);
    const bool numberOk = parsed && number >= 1 && number <= std::max(1, UsedCount(e));
    if (single && !numberOk) {
        prompt("TVWall.The configuration number is out of range!", "Prompt", 0);
        return;
    }
    e.nEnable = m_checkable->isChecked() ? 1 : 0;
    // A combo box with no selection is stored as its first item. For the policy that first item is
    // -2, since max(0, -1) - 2 gives -2.
    e.nAVDecode = std::max(0, m_cbAVDecode->currentIndex());
    e.nDecodePolicy = std::max(0, m_cbDecodePolicy->currentIndex()) - 2;
    e.nLinkMode = single ? DECODER_LINK_SINGLE : DECODER_LINK_MULTIPLE;
    e.nStayTime = m_spStayTime->value();
    if (numberOk)
        e.nCfgNumber = number - 1;
    // The whole working copy is sent. The form is refreshed only after digiChTourCfgSeted reads
    // the channel back.
    writeTour(m_focusDevId, m_focusChannel);
}

// The tour form's edits live in the working copy: the focused channel is read
// from the decoder again, which puts back what it holds.
void CTVWallPage::on_m_tourCancelBtn_clicked()
{
    // With no focused decoder there is nothing to read back.
    if (m_focusDevId != -1)
        changeFocusedChannel(m_focusDevId, m_focusChannel);
}

// The wall goes back to the layout last saved.
void CTVWallPage::on_m_cancelBtn_clicked()
{
    // Without a data folder the wall keeps its edits.
    if (const QString file = WallFile(); !file.isEmpty())
        m_TVWall->reloadFromXML(file);
}

// --- the wall: layout and screen division

void CTVWallPage::on_m_saveBtn_clicked()
{
    // The decoder settings signal and the operation log follow only a successful write.
    const QString file = WallFile();
    if (file.isEmpty() || !m_TVWall->savetoXML(file))
        return;
    emit updateDecorderSetting();
    postOperationLog();
}

void CTVWallPage::postOperationLog()
{
    PROCESS_MSG message;
    message.nKind = MSG_NOTIFY;
    OperationLogMsg entry;
    // The clock's seconds are stored as an int.
    entry.time = int(m_clock->NowSecs());
    entry.text = CatalogueText("Tip.Edit TVwall configure!").toUtf8();
    entry.To(message);
    CAppContext::Instance()->PostEvent(&message);
}

void CTVWallPage::refreshDecodeScreenDiv(ulong lDevID)
{
    // Ids above INT_MAX are ignored because the data center takes an int.
    if (lDevID > ulong(INT_MAX))
        return;
    // A stored division of 0 counts as a failed read, and the wall is not updated.
    if (CDataCenter::GetInstance()->GetDecoderScreenDivision(int(lDevID)) == 0) {
        prompt("Get screen division failed!", "error", 1);
        return;
    }
    m_TVWall->changeScreenNum(lDevID);
}

void CTVWallPage::screenNumChanged(ulong devId, int num)
{
    CConfigureHandle *front = CConfigureHandle::Instance();
    // The division is sent only while the decoder is logged in. A num of 1 sends 1 and any other
    // count sends 0. Otherwise the prompt is shown and the wall goes back to the stored division.
    if (front && devId <= ulong(INT_MAX)
        && CDataCenter::GetInstance()->GetDeviceState(int(devId)) == DEVICE_STATE_LOGGED_IN) {
        front->SetScreenDivision(long(devId), num == 1 ? 1 : 0, 0);
        return;
    }
    prompt("TVWall.The device has been dropped or logined out!Please login the device first!", "Prompt", 0);
    m_TVWall->changeScreenNum(devId);
}

void CTVWallPage::screenDivisionSet(bool ok, ulong lDevID, int screens)
{
    Q_UNUSED(screens)
    // The stored division is the decoder's: the new one, or after a failed
    // switch the one it kept, which the monitors show before the prompt.
    m_TVWall->changeScreenNum(lDevID);
    if (!ok)
        prompt("TVWall.The decoder refused to change its screen division!", "Prompt", 0);
}

// --- the remote-channel form

void CTVWallPage::showEvent(QShowEvent *event)
{
    // The list is rebuilt on each show with signals blocked, so onRomoteDeviceSelected does not
    // fire while it fills. Index 0 is the placeholder, and each item's data holds the device's
    // address.
    const QSignalBlocker quiet(m_cbRmDev);
    m_cbRmDev->clear();
    m_cbRmDev->addItem(CatalogueText("Select Device"));
    CDataCenter *dc = CDataCenter::GetInstance();
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice()) {
        const DEVICE_INFO copy = d.Copy();
        const QString address = FixedTextToString(copy.szAddress);
        QString text = FixedTextToString(copy.szDevName);
        // A device without a name is listed by its address.
        if (text.isEmpty())
            text = address;
        m_cbRmDev->addItem(text, address);
        m_cbRmDev->setItemData(m_cbRmDev->count() - 1, PlainTexts::ToolTip(text), Qt::ToolTipRole);
    }
    m_cbRmDev->setCurrentIndex(0);
    QWidget::showEvent(event);
}

void CTVWallPage::onRomoteDeviceSelected(int index)
{
    // The placeholder and an empty selection leave the address field as it is.
    if (index > 0)
        SetAddressText(m_leIP, m_cbRmDev->itemData(index).toString());
}

void CTVWallPage::clearRemoteForm()
{
    // Only fields are reset; the edit state set by onRomoteChannelModeUI is left as it is.
    m_cbDevType->setCurrentIndex(0);
    for (QLineEdit *e : {m_leCfgName, m_lePort, m_lePreset, m_leUserName, m_lePassword})
        e->clear();
    SetAddressText(m_leIP, QString());
    m_cbRmChannel->clear();
    m_cbRmChannel->setEditText(QString());
    m_cbStreamType->setCurrentIndex(0);
    m_cbProtocol->setCurrentIndex(0);
    m_presetEnable->setChecked(false);
}

void CTVWallPage::onRomoteChannelModeUI(QModelIndex modelIndex)
{
    // A click on a child row is taken as its top-level row.
    while (modelIndex.parent().isValid())
        modelIndex = modelIndex.parent();
    const int row = modelIndex.row();
    DIGI_CH_TOUR &e = focusedEntry();
    if (!modelIndex.isValid() || row < 0 || row >= UsedCount(e))
        return;
    clearRemoteForm();
    // The edit state is kept for storeRemoteForm: the row, its stored type, whether the type is
    // shown in full (types 0 and 3), and whether its address is shown (also type 8). Other types
    // show only the device type.
    m_editIndex = row;
    const REMOTE_CH_CFG &r = e.stRemote[row];
    m_editStoredType = r.nDevType;
    m_editFull = r.nDevType == 0 || r.nDevType == 3;
    m_editAddress = m_editFull || r.nDevType == 8;
    const QString address = Latin1Field(r.szAddress, sizeof r.szAddress);
    m_cbDevType->setCurrentIndex(DeviceTypePosition(r.nDevType));
    if (r.nDevType == 0 || r.nDevType == 3) {
        m_leCfgName->setText(FixedTextToString(r.szName));
        SetAddressText(m_leIP, address);
        m_lePort->setText(QString::number(r.nPort));
        // The known-device lookup key is the address and port joined by a colon. When a device is
        // found, the channel list offers 1 to its channel count, capped at 256, and the stored
        // zero-based channel selects its item.
        const QByteArray key = QStringLiteral("%1:%2").arg(address).arg(r.nPort).toUtf8();
        DeviceInfoRef device(CDataCenter::GetInstance()->FindDeviceByAddress(key.constData()));
        const int channels = device ? std::max(0, std::min(device.Copy().nTotalChannel, 256)) : 0;
        if (channels > 0) {
            for (int ch = 1; ch <= channels; ++ch)
                m_cbRmChannel->addItem(QString::number(ch));
            m_cbRmChannel->setCurrentIndex(r.nRemoteChannel >= 0 && r.nRemoteChannel < channels ? r.nRemoteChannel
                                                                                               : -1);
        } else {
            // Without a known device the stored channel is shown one-based as typed text.
            m_cbRmChannel->setEditText(QString::number(qint64(r.nRemoteChannel) + 1));
        }
        m_cbStreamType->setCurrentIndex(r.nStreamType == 1 ? 1 : 0);
        m_cbProtocol->setCurrentIndex(r.nTransport == 1 ? 1 : 0);
        m_presetEnable->setChecked(r.nPresetEnable != 0);
        m_lePreset->setText(QString::number(r.nPresetNo));
        m_leUserName->setText(Latin1Field(r.szUserName, sizeof r.szUserName));
        m_lePassword->setText(Latin1Field(r.szPassword, sizeof r.szPassword));
    } else if (r.nDevType == 8) {
        SetAddressText(m_leIP, address);
        m_cbRmChannel->setEditText(QString::number(qint64(r.nRemoteChannel) + 1));
    }
    // Kept so storeRemoteForm can tell whether the operator changed the typed channel.
    m_editChannelText = m_cbRmChannel->currentText();
    // Modified flags are cleared so that only the operator's later edits count in storeRemoteForm.
    for (QLineEdit *e : {m_leCfgName, m_leIP, m_lePort, m_lePreset, m_leUserName, m_lePassword})
        e->setModified(false);
    rightStack->setCurrentIndex(1);
}

// Writes the form into the edited row of the working copy. It returns true without storing when
// the edit index no longer names a row in use. It returns false, writing nothing, when a Latin-1
// field holds other characters.
bool CTVWallPage::storeRemoteForm()
{
    DIGI_CH_TOUR &e = focusedEntry();
    if (m_editIndex < 0 || m_editIndex >= UsedCount(e))
        return true;
    // The masked address field reads "..." while empty.
    QString address = m_leIP->text().trimmed();
    // An empty masked field reads as dots only, such as "...", and counts as no address.
    if (!m_leIP->inputMask().isEmpty() && address.count(QLatin1Char('.')) == address.size())
        address.clear();
    if (!IsLatin1(m_leUserName->text()) || !IsLatin1(m_lePassword->text()) || !IsLatin1(address))
        return false;
    // A field is written when the form showed it from the configuration or
    // the operator changed it; what the form did not show stays as it was.
    auto take = [this](const QLineEdit *edit) { return m_editFull || edit->isModified(); };
    REMOTE_CH_CFG &r = e.stRemote[m_editIndex];
    // The stored type is given so that DeviceTypeCode can fall back on it.
    r.nDevType = DeviceTypeCode(m_cbDevType->currentIndex(), m_editStoredType);
    if (take(m_leCfgName))
        SetUtf8Field(r.szName, sizeof r.szName, m_leCfgName->text());
    if (m_editAddress || m_leIP->isModified())
        SetLatin1Field(r.szAddress, sizeof r.szAddress, address);
    if (take(m_leUserName))
        SetLatin1Field(r.szUserName, sizeof r.szUserName, m_leUserName->text());
    if (take(m_lePassword))
        SetLatin1Field(r.szPassword, sizeof r.szPassword, m_lePassword->text());
    if (take(m_lePort))
        r.nPort = m_lePort->text().toInt();
    if (take(m_lePreset))
        r.nPresetNo = m_lePreset->text().toInt();
    // A list stores the selected zero-based index. Typed text is stored only for a row whose
    // address was shown, or when the text changed: "3" stores 2, while 0 or text that does not
    // parse is dropped.
    if (m_cbRmChannel->count() > 0) {
        if (m_cbRmChannel->currentIndex() >= 0)
            r.nRemoteChannel = m_cbRmChannel->currentIndex();
    } else if (m_editAddress || m_cbRmChannel->currentText() != m_editChannelText) {
        bool ok = false;
        const int typed = m_cbRmChannel->currentText().trimmed().toInt(&ok);
        if (ok && typed >= 1)
            r.nRemoteChannel = typed - 1;
    }
    // For rows not shown in full, these controls write only when set away from their first item,
    // so an untouched form leaves the stored values as they are.
    if (m_editFull || m_cbStreamType->currentIndex() != 0)
        r.nStreamType = std::max(0, m_cbStreamType->currentIndex());
    if (m_editFull || m_cbProtocol->currentIndex() != 0)
        r.nTransport = std::max(0, m_cbProtocol->currentIndex());
    if (m_editFull || m_presetEnable->isChecked())
        r.nPresetEnable = m_presetEnable->isChecked() ? 1 : 0;
    return true;
}

// The row changes only in the working copy. Apply sends it to the decoder. On refusal the remote
// form stays open.
void CTVWallPage::on_m_determineBtn_clicked()
{
    if (!storeRemoteForm()) {
        prompt("TVWall.User name, password and address take Latin-1 characters only!", "Prompt", 0);
        return;
    }
    rightStack->setCurrentIndex(0);
}

void CTVWallPage::on_m_remoteCancelBtn_clicked()
{
    // The form is left without calling storeRemoteForm, so the working copy is unchanged.
    rightStack->setCurrentIndex(0);
}
