/*
 * Edits the alarm linkage rules of one alarm source taken from a CAlarmSourceList.
 * slot_ShowCurrentAlarmLinkInfo finds the list among the item's parents and keeps a clone of the
 * source in m_pEditSource. Every edit goes into that clone through m_pCurLinkage, the linkage of
 * the alarm type shown. The table's rows mirror that linkage's policies, each keyed by device id
 * and zero-based channel kept in kHiddenRole. Save checks the stay times, copies the clone into
 * the list's own source and emits sig_saveAlarmSource; Cancel clones the source again.
 * m_pendingStay keeps stay texts that were typed but refused, by type, device and channel.
 */
#include "alarms/AlarmLinkagePage.h"

#include "alarms/AlarmSourceList.h"
#include "alarms/AlarmTexts.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"
#include "uikit/TipsDlg.h"
#include "uikit/TreeWidth.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Style and picture file names handed to the app context. kRestartQuestion is both the catalogue
// key of the backup question and the object name of its prompt box.
const char kOem[] = "OEMStyle.conf";
const char kPictures[] = "PicSetting.Conf";
const char kRestartQuestion[] = "Tip.The alarmlink record configure is changed,to restart the backup progress to use the new configure?";

// The device tree's column grows with the names up to this.
constexpr int kTreeMinWidth = 150;
// BuildForm passes both bounds to FitPaneWidth and also caps m_widgetRight at the maximum, so the
// tree pane never grows past it.
constexpr int kTreeMaxWidth = 320;
// The decoder lists: at least this wide, wider for longer names up to the
// cap (a longer name is cut in the closed list, whole in its tool tip and
// in the open list).
constexpr int kDecoderListWidth = 135;
// The cap is also given to CNameComboBox, which cuts longer decoder names in the closed list.
constexpr int kDecoderListMaxWidth = 240;

// A decoder list as wide as its items need, within the bounds above.
void FitDecoderList(QComboBox *list)
{
    // The list's hint follows its widest item; the cap holds over it.
    list->setMaximumWidth(kDecoderListMaxWidth);
    // Worked: a hint of 100 gives max(135, 100) = 135, then min(240, 135) = 135; a hint of 300
    // gives 300, capped to 240.
    list->setMinimumWidth(std::min(kDecoderListMaxWidth, std::max(kDecoderListWidth, list->sizeHint().width())));
}

// Item 0 of the decoder, decoder-channel and preset lists, and the row text for a policy with no
// preset or no decoder.
QString NoLink()
{
    return CatalogueText("Alarm.NoLink");
}

QString PresetText(int preset)
{
    // Preset 0, which is stored when the list's first item is chosen, and any value out of range
    // both read as NoLink; preset 3 reads "3".
    return preset >= 1 && preset <= CAlarmLinkagePage::kMaxPreset ? QString::number(preset) : NoLink();
}

} // namespace

// services.context is taken when given, else the app-wide instance. It can still be null, so every
// styling step checks m_ctx first.
CAlarmLinkagePage::CAlarmLinkagePage(QWidget *parent, const ALARM_LINKAGE_SERVICES &services)
    : QWidget(parent)
    , m_ctx(services.context ? services.context : CAppContext::Instance())
{
    setObjectName(QStringLiteral("CAlarmLinkagePage"));
    resize(862, 771);
    BuildForm();
    RetranslateTexts();
    ApplyStyle();
    // No header text is cut: a column is at least as wide as its header needs.
    QHeaderView *header = m_tableAlarm->horizontalHeader();
    // i + 1 stops before the last column, which stretches to fill the table. Worked: a column of
    // width 70 whose header hint is 95 becomes 95 wide.
    for (int i = 0; i + 1 < header->count(); ++i)
        m_tableAlarm->setColumnWidth(i, qMax(m_tableAlarm->columnWidth(i), header->sectionSizeHint(i)));
    // ArrangeSides needs m_sides and both side widgets, which exist only once BuildForm has run.
    ArrangeSides();
    // The stay time that slot_btnAdd gives each new row until a row is clicked and its own value
    // is loaded here.
    m_editStayTime->setText(QStringLiteral("20"));
    // FillChoices runs before the signals below are connected, so filling the lists triggers no
    // slot. That is why the decoder's channels are filled by hand at the end.
    FillChoices();
    // Checkable first: the skin gives a button its checked pictures only then.
    for (CPictureButton *b : {m_btnEmap, m_btnAlarmCap, m_btnSound})
        b->setCheckable(true);
    if (m_ctx) {
        for (CPictureButton *b : {m_btnEmap, m_btnAlarmCap, m_btnSound})
            m_ctx->SetPictureButtonStyle(b, QStringLiteral("UIInside_Operate_Chk"), QLatin1String(kPictures));
        for (CPictureButton *b : {m_btnSave, m_btnCancel})
            m_ctx->SetPictureButtonStyle(b, QStringLiteral("MainWig_Operate_Btn"), QLatin1String(kPictures));
    }
    // The before-alarm list is hidden. Its single item "0" becomes current when it is added, so
    // GetTimeBefore returns 0.
    m_lbtimeBeforeAlarm->hide();
    m_cmbTimeBefore->hide();

    // Two slots are tied to one signal: this one rebuilds the rows of the chosen type, and the
    // next shows the record group only for the first type.
    connect(m_cmbAlarmType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmLinkagePage::slot_AlarmTypeChanged);
    connect(m_cmbAlarmType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmLinkagePage::slot_selectAlarmTypeChanged);
    connect(m_treeDevice, &QTreeView::clicked, this, &CAlarmLinkagePage::slot_ClickDeviceTree);
    connect(m_treeDevice, &QTreeView::doubleClicked, this, &CAlarmLinkagePage::slot_DbClickDeviceTree);
    connect(m_tableAlarm, &QTableWidget::cellPressed, this, &CAlarmLinkagePage::slot_CellClicked);
    // With mouse tracking on, cellEntered also fires on hover. The button check makes only a drag
    // with a pressed button select rows as clicks do.
    connect(m_tableAlarm, &QTableWidget::cellEntered, this, [this](int row, int column) {
        if (QApplication::mouseButtons() != Qt::NoButton)
            slot_CellClicked(row, column);
    });
    // activated fires only on a choice made by the operator. slot_CellClicked can then set the
    // list's index without writing back into the rule. The same holds for the preset, decoder and
    // decoder-channel lists below.
    connect(m_cmbWndNo, QOverload<int>::of(&QComboBox::activated), this, &CAlarmLinkagePage::slot_wndnoChanged);
    // textEdited is not emitted by setText, so loading a row into the field leaves the rule
    // untouched.
    connect(m_editStayTime, &QLineEdit::textEdited, this, &CAlarmLinkagePage::slot_stayTimeChanged);
    connect(m_spPreset, QOverload<int>::of(&QComboBox::activated), this, &CAlarmLinkagePage::slot_presetChanged);
    // currentIndexChanged does fire on setCurrentIndex. The channel list is therefore refilled for
    // the decoder that slot_CellClicked picks before it sets the channel.
    connect(m_cmbDecoder, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmLinkagePage::slot_decoderChanged);
    connect(m_cmbDecoder, QOverload<int>::of(&QComboBox::activated), this, &CAlarmLinkagePage::slot_decoderActived);
    connect(m_cmbDecoderChannel, QOverload<int>::of(&QComboBox::activated), this,
            &CAlarmLinkagePage::slot_decoderChannelChanged);
    // slot_stateChanged does nothing. The record switch reaches the rule through TakeShownSwitches
    // when saving.
    connect(m_ckLinkSave, &QCheckBox::stateChanged, this, &CAlarmLinkagePage::slot_stateChanged);
    connect(m_btnSave, &QToolButton::clicked, this, &CAlarmLinkagePage::slot_btnSave);
    connect(m_btnCancel, &QToolButton::clicked, this, &CAlarmLinkagePage::slot_btnCancel);
    // The backup request of the save step reaches the main window only when a main widget instance
    // exists at construction.
    if (CMainWidget *window = CMainWidget::Instance())
        connect(this, &CAlarmLinkagePage::sig_sendBackProgressInfo, window, &CMainWidget::slot_SendBackUpProgress);
    // The decoder list was filled before its connections: its channels now.
    slot_decoderChanged(m_cmbDecoder->currentIndex());
}

CAlarmLinkagePage::~CAlarmLinkagePage() = default;

void CAlarmLinkagePage::BuildForm()
{
    // From top to bottom the page holds the type strip, the two sides (which take all spare
    // height) and the save/cancel bar.
    auto *vertical = new QVBoxLayout(this);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->setSpacing(0);

    m_widgetAlarmType = new QWidget(this);
    m_widgetAlarmType->setObjectName(QStringLiteral("m_widgetAlarmType"));
    auto *typeRow = new QHBoxLayout(m_widgetAlarmType);
    // No margin above and below: the list takes the strip's height.
    typeRow->setContentsMargins(9, 0, 9, 0);
    m_lbAlarmType = new QLabel(m_widgetAlarmType);
    m_lbAlarmType->setObjectName(QStringLiteral("m_lbAlarmType"));
    m_cmbAlarmType = new QComboBox(m_widgetAlarmType);
    m_cmbAlarmType->setObjectName(QStringLiteral("m_cmbAlarmType"));
    m_cmbAlarmType->setMinimumWidth(90);
    // Each source has its own types: the list takes the width of its
    // longest whenever it is refilled, not only that of its first showing.
    m_cmbAlarmType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    typeRow->addWidget(m_lbAlarmType);
    typeRow->addWidget(m_cmbAlarmType);
    typeRow->addStretch();
    // Worked: a list hint of 24 gives a strip of max(30, 26) = 30.
    m_widgetAlarmType->setFixedHeight(std::max(30, m_cmbAlarmType->sizeHint().height() + 2));
    vertical->addWidget(m_widgetAlarmType);

    // Left empty here; ArrangeSides adds the two sides in the order the context asks for.
    m_sides = new QHBoxLayout;
    m_sides->setContentsMargins(0, 0, 0, 0);
    m_sides->setSpacing(0);
    vertical->addLayout(m_sides, 1);

    m_widgetLeft = new QWidget(this);
    m_widgetLeft->setObjectName(QStringLiteral("m_widgetLeft"));
    auto *left = new QVBoxLayout(m_widgetLeft);
    left->setContentsMargins(0, 0, 0, 0);
    m_tableAlarm = new QTableWidget(m_widgetLeft);
    m_tableAlarm->setObjectName(QStringLiteral("m_tableAlarm"));
    // A stretch of 1 gives the rules table all spare height; the editing frame below keeps the
    // height it needs.
    left->addWidget(m_tableAlarm, 1);
    m_frame = new QWidget(m_widgetLeft);
    m_frame->setObjectName(QStringLiteral("frame"));
    left->addWidget(m_frame);
    auto *frame = new QVBoxLayout(m_frame);
    m_lbLinkChannle = new QLabel(m_frame);
    // A copy of the label's font, so only this label turns bold at point size 10.
    QFont bold = m_lbLinkChannle->font();
    bold.setPointSize(10);
    bold.setBold(true);
    m_lbLinkChannle->setFont(bold);
    frame->addWidget(m_lbLinkChannle);

    auto *linkbase = new QGroupBox(m_frame);
    linkbase->setObjectName(QStringLiteral("linkbase"));
    auto *baseGrid = new QGridLayout(linkbase);
    m_lbLinkParam = new QLabel(linkbase);
    m_lbWndNo = new QLabel(linkbase);
    m_cmbWndNo = new QComboBox(linkbase);
    m_lbStayTime = new QLabel(linkbase);
    m_editStayTime = new QLineEdit(linkbase);
    m_editStayTime->setMaximumWidth(80);
    m_lbPreset = new QLabel(linkbase);
    m_spPreset = new QComboBox(linkbase);
    // The title spans all six columns of the window, stay and preset row.
    baseGrid->addWidget(m_lbLinkParam, 0, 0, 1, 6);
    baseGrid->addWidget(m_lbWndNo, 1, 0);
    baseGrid->addWidget(m_cmbWndNo, 1, 1);
    baseGrid->addWidget(m_lbStayTime, 1, 2);
    baseGrid->addWidget(m_editStayTime, 1, 3);
    baseGrid->addWidget(m_lbPreset, 1, 4);
    baseGrid->addWidget(m_spPreset, 1, 5);
    baseGrid->setAlignment(Qt::AlignLeft);
    frame->addWidget(linkbase);

    auto *linkWall = new QGroupBox(m_frame);
    linkWall->setObjectName(QStringLiteral("linkWall"));
    auto *wallGrid = new QGridLayout(linkWall);
    m_lbLinkWall = new QLabel(linkWall);
    m_lbDecorde = new QLabel(linkWall);
    // Decoders by name: a long name is cut, whole in the tool tip.
    m_cmbDecoder = new CNameComboBox(linkWall, kDecoderListMaxWidth);
    m_cmbDecoder->setMinimumWidth(kDecoderListWidth);
    m_lbDecChannel = new QLabel(linkWall);
    m_cmbDecoderChannel = new QComboBox(linkWall);
    m_cmbDecoderChannel->setMinimumWidth(kDecoderListWidth);
    m_cmbDecoderChannel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A list a row: the column keeps room for the device tree beside it.
    wallGrid->addWidget(m_lbLinkWall, 0, 0, 1, 2);
    wallGrid->addWidget(m_lbDecorde, 1, 0);
    wallGrid->addWidget(m_cmbDecoder, 1, 1);
    wallGrid->addWidget(m_lbDecChannel, 2, 0);
    wallGrid->addWidget(m_cmbDecoderChannel, 2, 1);
    wallGrid->setAlignment(Qt::AlignLeft);
    frame->addWidget(linkWall);

    m_groupBoxLinkSave = new QGroupBox(m_frame);
    m_groupBoxLinkSave->setObjectName(QStringLiteral("m_groupBoxLinkSave"));
    auto *saveGrid = new QGridLayout(m_groupBoxLinkSave);
    m_lbLinkStore = new QLabel(m_groupBoxLinkSave);
    m_ckLinkSave = new QCheckBox(m_groupBoxLinkSave);
    m_lbtimeBeforeAlarm = new QLabel(m_groupBoxLinkSave);
    m_cmbTimeBefore = new QComboBox(m_groupBoxLinkSave);
    m_lbTimeAfterAlarm = new QLabel(m_groupBoxLinkSave);
    m_cmbTimeAfter = new QComboBox(m_groupBoxLinkSave);
    saveGrid->addWidget(m_lbLinkStore, 0, 0, 1, 2);
    saveGrid->addWidget(m_ckLinkSave, 1, 0, 1, 2);
    saveGrid->addWidget(m_lbtimeBeforeAlarm, 2, 0);
    saveGrid->addWidget(m_cmbTimeBefore, 2, 1);
    saveGrid->addWidget(m_lbTimeAfterAlarm, 3, 0);
    saveGrid->addWidget(m_cmbTimeAfter, 3, 1);
    saveGrid->setAlignment(Qt::AlignLeft);
    frame->addWidget(m_groupBoxLinkSave);

    auto *report = new QGroupBox(m_frame);
    report->setObjectName(QStringLiteral("m_groupBoxAlarmReport"));
    auto *reportGrid = new QGridLayout(report);
    m_lbAlarmReport = new QLabel(report);
    m_btnEmap = new CPictureButton(report);
    m_btnAlarmCap = new CPictureButton(report);
    m_btnSound = new CPictureButton(report);
    reportGrid->addWidget(m_lbAlarmReport, 0, 0, 1, 3);
    int column = 0;
    for (CPictureButton *b : {m_btnEmap, m_btnAlarmCap, m_btnSound}) {
        b->setMinimumSize(70, 20);
        b->setMaximumSize(100, 20);
        reportGrid->addWidget(b, 1, column++);
    }
    reportGrid->setAlignment(Qt::AlignLeft);
    frame->addWidget(report);
    // Narrow margins: the rules table keeps its height, and the column its
    // width beside the device tree.
    for (QGridLayout *g : {baseGrid, wallGrid, saveGrid, reportGrid}) {
        g->setContentsMargins(6, 4, 6, 4);
        g->setSpacing(4);
    }
    frame->setContentsMargins(6, 6, 6, 6);
    frame->setSpacing(4);

    m_widgetRight = new QWidget(this);
    m_widgetRight->setObjectName(QStringLiteral("m_widgetRight"));
    m_widgetRight->setMaximumWidth(kTreeMaxWidth);
    auto *right = new QVBoxLayout(m_widgetRight);
    right->setContentsMargins(0, 0, 0, 0);
    m_treeDevice = new QTreeView(m_widgetRight);
    m_treeDevice->setObjectName(QStringLiteral("m_treeDevice"));
    m_treeDevice->setHeaderHidden(true);
    m_treeDevice->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_treeDevice->setMinimumHeight(150);
    m_treeDevice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree shows the shared device list model; slot_ClickDeviceTree reads its TREE_NODE_ROLE
    // data.
    m_treeDevice->setModel(CMyDeviceListModel::Instance());
    right->addWidget(m_treeDevice);
    // As wide as its rows need (the left border of the column aside) up to
    // the cap; a longer name is cut with an ellipsis and shown whole as a
    // tool tip.
    treewidth::FitPaneWidth(m_treeDevice, m_widgetRight, kTreeMinWidth, kTreeMaxWidth, 1);
    namefit::ShowCutNameTips(m_treeDevice);

    m_widgetLink = new QWidget(this);
    m_widgetLink->setObjectName(QStringLiteral("m_widgetLink"));
    // The bar's fixed 36 pixels are the reason for the zero top and bottom margins set below.
    m_widgetLink->setFixedHeight(36);
    auto *link = new QHBoxLayout(m_widgetLink);
    // No top and bottom margins: the buttons are taller than what the bar's
    // height leaves inside default margins.
    link->setContentsMargins(9, 0, 9, 0);
    link->addStretch();
    m_btnSave = new CPictureButton(m_widgetLink);
    m_btnSave->setObjectName(QStringLiteral("m_btnSave"));
    m_btnCancel = new CPictureButton(m_widgetLink);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    for (CPictureButton *b : {m_btnSave, m_btnCancel}) {
        b->setMinimumSize(80, 25);
        link->addWidget(b);
    }
    vertical->addWidget(m_widgetLink);

    // Seven columns: device name, channel, window, stay time, preset, decoder, and the delete
    // button. Only the first six get widths, because the last one stretches.
    m_tableAlarm->setColumnCount(7);
    const int widths[] = {130, 70, 70, 80, 70, 130};
    for (int i = 0; i < 6; ++i)
        m_tableAlarm->setColumnWidth(i, widths[i]);
    m_tableAlarm->horizontalHeader()->setStretchLastSection(true);
    m_tableAlarm->verticalHeader()->hide();
    m_tableAlarm->verticalHeader()->setDefaultSectionSize(25);
    namefit::OneLineCells(m_tableAlarm);
    m_tableAlarm->setAlternatingRowColors(true);
    m_tableAlarm->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableAlarm->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableAlarm->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Needed for cellEntered, which the constructor uses to select rows while dragging.
    m_tableAlarm->setMouseTracking(true);
}

// Every shown text comes from the catalogue by key. The headers below follow the column order set
// in BuildForm.
void CAlarmLinkagePage::RetranslateTexts()
{
    m_lbAlarmType->setText(CatalogueText("Alarm.Alarm type"));
    m_lbLinkChannle->setText(CatalogueText("Alarm.Link channel cfg"));
    m_lbLinkParam->setText(CatalogueText("Alarm.Link Param"));
    m_lbWndNo->setText(CatalogueText("Alarm.Wnd"));
    m_lbStayTime->setText(CatalogueText("Alarm.Stay time"));
    m_lbPreset->setText(CatalogueText("Alarm.Preset point"));
    m_lbLinkWall->setText(CatalogueText("Alarm.Link TVWall"));
    m_lbDecorde->setText(CatalogueText("Alarm.Decoder"));
    m_lbDecChannel->setText(CatalogueText("Alarm.Dec Channel"));
    m_lbLinkStore->setText(CatalogueText("Alarm.Link Storyage"));
    m_ckLinkSave->setText(CatalogueText("Alarm.LinkEnable"));
    m_lbtimeBeforeAlarm->setText(CatalogueText("Alarm.Record Time before Alarm"));
    m_lbTimeAfterAlarm->setText(CatalogueText("Alarm.Record Time after Alarm"));
    m_lbAlarmReport->setText(CatalogueText("Alarm.Alarm prompt"));
    m_btnEmap->setText(CatalogueText("Alarm.Location Emap"));
    m_btnAlarmCap->setText(CatalogueText("Alarm.Capture picture"));
    m_btnSound->setText(CatalogueText("Alarm.Sound"));
    m_btnSave->setText(CatalogueText("Alarm.Save"));
    m_btnCancel->setText(CatalogueText("Alarm.Cancel"));
    static const char *const headers[] = {"Alarm.Device name", "Alarm.ChannelNo", "Alarm.Wnd", "Alarm.Stay time",
                                          "Alarm.Preset point", "Alarm.LinkWall", "Alarm.Delete"};
    QStringList labels;
    for (const char *key : headers)
        labels << CatalogueText(key);
    m_tableAlarm->setHorizontalHeaderLabels(labels);
}

void CAlarmLinkagePage::ApplyStyle()
{
    // Without a context no style sheet is set at all.
    if (!m_ctx)
        return;
    const QString oem = QLatin1String(kOem);
    m_widgetRight->setStyleSheet(QStringLiteral("QWidget#m_widgetRight{border-left:1px solid gray;%1}")
                                     .arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_BKGround"), oem)));
    // For a nonzero OEM type the frame takes the configured background; for type 0 it takes fixed
    // colours, and the table gets its own alternating colours as well.
    if (m_ctx->GetOemType() != 0)
        m_frame->setStyleSheet(QStringLiteral("#frame{%1}")
                                   .arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/SUB_BKGround"), oem)));
    else
        m_frame->setStyleSheet(QStringLiteral(
            "#frame{background-color:rgb(241,242,243);border-top:1px solid rgb(210,210,210);"
            "border-bottom:1px solid rgb(210,210,210);} QWidget{color:#666666;}"));
    m_widgetAlarmType->setStyleSheet(QStringLiteral("QWidget#m_widgetAlarmType{%1}")
                                         .arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/TITLE_BKGround"), oem)));
    m_widgetLink->setStyleSheet(QStringLiteral("QWidget#m_widgetLink{%1} QToolButton{border:0px; color:white}")
                                    .arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/TAIL_BKGround"), oem)));
    if (m_ctx->GetOemType() == 0)
        m_tableAlarm->setStyleSheet(QStringLiteral(
            "QTableWidget{alternate-background-color: rgb(223,223,225);background: rgb(239,239,241);}"));
}

void CAlarmLinkagePage::ArrangeSides()
{
    // A nonzero nLeftRight puts the device tree first, on the left. Either way the left column
    // takes the spare width.
    if (m_ctx && m_ctx->nLeftRight != 0) {
        m_sides->addWidget(m_widgetRight);
        m_sides->addWidget(m_widgetLeft, 1);
    } else {
        m_sides->addWidget(m_widgetLeft, 1);
        m_sides->addWidget(m_widgetRight);
    }
}

void CAlarmLinkagePage::FillChoices()
{
    // Window item 0 is automatic, and items 1 to 9 sit at the index equal to their number.
    // slot_CellClicked and slot_wndnoChanged both rely on index = window + 1.
    m_cmbWndNo->addItem(CatalogueText("Alarm.AutoWnd"));
    for (int i = 1; i <= 9; ++i)
        m_cmbWndNo->addItem(QString::number(i));
    m_cmbWndNo->setCurrentIndex(0);
    // Each preset item's index equals its preset number, so index 0 (no link) stores preset 0.
    m_spPreset->addItem(NoLink(), 0);
    for (int i = 1; i <= kMaxPreset; ++i)
        m_spPreset->addItem(QString::number(i), i);
    m_cmbTimeBefore->addItem(QStringLiteral("0"));
    // The after-alarm times are 20, 40, 60, 80, 100 and 120 seconds. A rule time not in this list
    // selects nothing, and GetTimeAfter then returns -1.
    for (int seconds = 20; seconds <= 120; seconds += 20)
        m_cmbTimeAfter->addItem(QString::number(seconds));
    slot_updateDecoder();
}

void CAlarmLinkagePage::Prompt(const char *key)
{
    // The key is both the catalogue key of the text and the box's object name.
    TipsDlg box(this);
    box.setObjectName(QLatin1String(key));
    box.ShowMessage(CatalogueText(key), CatalogueText("System.Prompt"), true, 0);
}

CAlarmLinkSource *CAlarmLinkagePage::ListSource() const
{
    // The source is looked up again by its stored key on each call instead of being kept as a
    // pointer. The result is null when there is no list or the list no longer has that source.
    if (!m_list)
        return nullptr;
    return m_list->WorkConfig()->FindSource(m_sourceDevice, static_cast<short>(m_sourceChannel),
                                            static_cast<short>(m_sourceType));
}

// ---------------------------------------------------------------------------
// Showing a source and a type

void CAlarmLinkagePage::slot_ShowCurrentAlarmLinkInfo(int nOperate, CMyListItem *pList)
{
    // Resets all edit state before showing the source of the item, so nothing from the source
    // shown before can reach the new one.
    show();
    m_pCurLinkage = nullptr;
    m_pEditSource.reset();
    m_pendingStay.clear();
    m_nOperate = nOperate;
    m_cmbAlarmType->clear();
    ALARM_SOURCE_KEY key;
    CAlarmSourceList *list = nullptr;
    // The item's nearest CAlarmSourceList ancestor owns the source.
    for (QObject *o = pList; o && !list; o = o->parent())
        list = qobject_cast<CAlarmSourceList *>(o);
    m_list = list;
    // Without a list or a source key the table stays empty and m_pEditSource stays null. Add and
    // Save then refuse.
    if (!list || !SourceKeyOfItem(pList, &key)) {
        ClearPolicyRows();
        return;
    }
    m_sourceDevice = key.deviceId;
    m_sourceChannel = key.channel;
    m_sourceType = key.channelType;
    CAlarmLinkSource *source = ListSource();
    if (!source) {
        ClearPolicyRows();
        return;
    }
    // Edits apply to this clone only; the list's source changes only on Save.
    m_pEditSource = source->Clone();
    // An alarm-input source offers only the input type; any other source offers motion, tamper and
    // video loss, in that order.
    if (m_pEditSource->GetChannelType() == SOURCE_ALARM_INPUT) {
        m_cmbAlarmType->addItem(alarmtext::TypeText(NOTICE_ALARM_INPUT), int(NOTICE_ALARM_INPUT));
    } else {
        for (int type : {NOTICE_MOTION, NOTICE_TAMPER, NOTICE_VIDEO_LOSS})
            m_cmbAlarmType->addItem(alarmtext::TypeText(type), type);
    }
    m_cmbAlarmType->setCurrentIndex(0);
    // Operate 0 becomes 1 with an empty table: slot_AlarmTypeChanged acts only while m_nOperate is
    // nonzero, and slot_btnAdd only while it is 1.
    if (nOperate == 0) {
        m_pCurLinkage = nullptr;
        m_nOperate = 1;
        ClearPolicyRows();
    }
    // The rows are rebuilt for index 0 even though filling the list may already have fired the
    // slot, since it ran before operate was set.
    RefreshAlarmType();
}

void CAlarmLinkagePage::slot_ShowAlarmPage(bool bshow)
{
    setVisible(bshow);
    if (bshow)
        return;
    // The list's sources may be gone: the copy and its key go too.
    m_pCurLinkage = nullptr;
    m_pEditSource.reset();
    m_pendingStay.clear();
    m_list = nullptr;
    m_nOperate = 0;
    m_cmbAlarmType->clear();
    ClearPolicyRows();
}

void CAlarmLinkagePage::RefreshAlarmType()
{
    slot_AlarmTypeChanged(m_cmbAlarmType->currentIndex());
}

void CAlarmLinkagePage::slot_AlarmTypeChanged(int nIndex)
{
    // Index -1, which a cleared list gives, is read as type 0.
    const int type = nIndex >= 0 ? m_cmbAlarmType->itemData(nIndex).toInt() : 0;
    // With no source or operate 0 the shown rows and switches are left as they are.
    if (!m_pEditSource || m_nOperate == 0)
        return;
    ClearPolicyRows();
    CAlarmTypeLinkage *linkage = m_pEditSource->FindTypeLinkage(static_cast<short>(type));
    if (linkage) {
        ALARM_LINK_POLICY policy;
        // A policy whose device the data center no longer names gets no row, but it stays in the
        // rule.
        for (int r = linkage->FirstPolicy(&policy); r == 0; r = linkage->NextPolicy(&policy)) {
            QString name;
            if (alarmtext::DeviceName(policy.DevID, &name))
                AddPolicyRow(name, policy);
        }
    }
    // Null when the source has no linkage for this type yet; slot_btnAdd or slot_btnSave creates
    // it later. With no linkage the switches show off and the after-alarm time shows 20.
    m_pCurLinkage = linkage;
    m_btnEmap->setChecked(linkage && linkage->Emap);
    m_btnAlarmCap->setChecked(linkage && linkage->Capture);
    m_btnSound->setChecked(linkage && linkage->Sound);
    m_ckLinkSave->setChecked(linkage && linkage->AlarmRecord);
    SelectTimeAfter(linkage ? linkage->TimeAfter : 20);
}

void CAlarmLinkagePage::slot_selectAlarmTypeChanged(int nIndex)
{
    // The record group is shown only for the first type of the list: alarm input, or motion for
    // the other sources.
    m_groupBoxLinkSave->setVisible(nIndex == 0);
}

void CAlarmLinkagePage::SelectTimeAfter(int seconds)
{
    // findText returns -1 for a time not in the list, which leaves the list with no choice.
    m_cmbTimeAfter->setCurrentIndex(m_cmbTimeAfter->findText(QString::number(seconds)));
}

int CAlarmLinkagePage::GetTimeAfter() const
{
    // -1 means no choice; slot_btnSave refuses while recording is on and either time is -1.
    return m_cmbTimeAfter->currentIndex() < 0 ? -1 : m_cmbTimeAfter->currentText().toInt();
}

int CAlarmLinkagePage::GetTimeBefore() const
{
    return m_cmbTimeBefore->currentIndex() < 0 ? -1 : m_cmbTimeBefore->currentText().toInt();
}

// ---------------------------------------------------------------------------
// Rows

QString CAlarmLinkagePage::DecoderText(const ALARM_LINK_POLICY &policy) const
{
    // Builds "decoder name:channel" with a one-based channel; decoder "Wall" on channel 0 gives
    // "Wall:1". slot_CellClicked splits this text at the colon. Decoder 0, or one the data center
    // no longer names, gives NoLink.
    QString name;
    if (policy.Decoder == 0 || !alarmtext::DeviceName(policy.Decoder, &name))
        return NoLink();
    return QStringLiteral("%1:%2").arg(name).arg(policy.DecoderChanner + 1);
}

void CAlarmLinkagePage::AddPolicyRow(const QString &deviceName, const ALARM_LINK_POLICY &policy)
{
    // The device id and zero-based channel are kept in kHiddenRole so RowPolicy can find the
    // policy. The shown channel and window are one-based.
    const int row = m_tableAlarm->rowCount();
    m_tableAlarm->insertRow(row);
    auto *device = new QTableWidgetItem(deviceName);
    device->setData(kHiddenRole, qlonglong(policy.DevID));
    auto *channel = new QTableWidgetItem(QString::number(policy.Channel + 1));
    channel->setData(kHiddenRole, int(policy.Channel));
    m_tableAlarm->setItem(row, 0, device);
    m_tableAlarm->setItem(row, 1, channel);
    m_tableAlarm->setItem(row, 2, new QTableWidgetItem(QString::number(policy.window + 1)));
    // A refused stay text typed for this type, device and channel is shown in place of the rule's
    // value. It stays visible after the type is changed, and Save can then refuse it.
    const auto pending =
        m_pendingStay.find(std::make_tuple(m_cmbAlarmType->currentData().toInt(), policy.DevID, int(policy.Channel)));
    m_tableAlarm->setItem(row, 3, new QTableWidgetItem(pending != m_pendingStay.end() ? pending->second
                                                                                    : QString::number(policy.stayTime)));
    m_tableAlarm->setItem(row, 4, new QTableWidgetItem(PresetText(policy.Prepoint)));
    m_tableAlarm->setItem(row, 5, new QTableWidgetItem(DecoderText(policy)));
    // The button carries no row number; slot_DelbtnClicked finds its row by comparing the sender
    // with each row's cell widget.
    auto *remove = new QPushButton(CatalogueText("Alarm.Delete"), m_tableAlarm);
    remove->setFlat(true);
    remove->setStyleSheet(QStringLiteral("QPushButton{border:0px solid white;color:#666666;}"));
    connect(remove, &QPushButton::clicked, this, &CAlarmLinkagePage::slot_DelbtnClicked);
    m_tableAlarm->setCellWidget(row, 6, remove);
}

void CAlarmLinkagePage::ClearPolicyRows()
{
    m_tableAlarm->clearContents();
    m_tableAlarm->setRowCount(0);
    // With -1, RowPolicy refuses, so the editors stop writing into any rule.
    m_nCurRow = -1;
}

bool CAlarmLinkagePage::RowPolicy(int row, ALARM_LINK_POLICY *policy) const
{
    // Fails with no linkage, a row out of range, a missing key cell, or a FindPolicy result other
    // than 0.
    if (!m_pCurLinkage || row < 0 || row >= m_tableAlarm->rowCount())
        return false;
    const QTableWidgetItem *device = m_tableAlarm->item(row, 0);
    const QTableWidgetItem *channel = m_tableAlarm->item(row, 1);
    return device && channel
           && m_pCurLinkage->FindPolicy(device->data(kHiddenRole).toInt(), channel->data(kHiddenRole).toInt(), policy)
                  == 0;
}

// ---------------------------------------------------------------------------
// Adding a linked channel

void CAlarmLinkagePage::slot_ClickDeviceTree(QModelIndex index)
{
    // The tree role is read from column 0 of the clicked row. m_bHasTreeNode is false when the
    // node has no such data.
    m_bHasTreeNode = TreeNodeFromVariant(index.sibling(index.row(), 0).data(TREE_NODE_ROLE), &m_treeNode);
}

void CAlarmLinkagePage::slot_DbClickDeviceTree(QModelIndex index)
{
    // A double click selects the node and adds it at once.
    slot_ClickDeviceTree(index);
    slot_btnAdd();
}

const char *CAlarmLinkagePage::StayTimeRefusal(const QString &text, int *seconds)
{
    // Returns the catalogue key of the refusal, or null when the text passes. seconds is set for
    // any text that is not empty.
    if (text.isEmpty())
        return "Tip.Stay time can't be empty!";
    // A text that is no number counts as 0.
    *seconds = text.toInt();
    // Both bounds are inclusive.
    if (*seconds < kMinStaySecs || *seconds > kMaxStaySecs)
        return "Tip.The stay time should be between 10 seconds and 12 hours!";
    return nullptr;
}

bool CAlarmLinkagePage::CheckStayTime()
{
    int seconds = 0;
    if (const char *refusal = StayTimeRefusal(m_editStayTime->text(), &seconds)) {
        Prompt(refusal);
        return false;
    }
    return true;
}

bool CAlarmLinkagePage::RefuseShownRowStayTime()
{
    // The first refused row is selected, its values are loaded into the editors and the refusal is
    // shown; true means a row was refused.
    for (int row = 0; row < m_tableAlarm->rowCount(); ++row) {
        const QTableWidgetItem *item = m_tableAlarm->item(row, 3);
        int seconds = 0;
        if (const char *refusal = StayTimeRefusal(item ? item->text() : QString(), &seconds)) {
            m_tableAlarm->selectRow(row);
            slot_CellClicked(row, 3);
            Prompt(refusal);
            return true;
        }
    }
    return false;
}

bool CAlarmLinkagePage::PendingStayHasRow(int type, int device, int channel) const
{
    // As the rows of a type are built: a policy of the edited rule whose
    // device the data center still holds.
    const CAlarmTypeLinkage *linkage = m_pEditSource->FindTypeLinkage(static_cast<short>(type));
    QString name;
    return m_cmbAlarmType->findData(type) >= 0 && linkage && linkage->HasPolicy(device, channel)
           && alarmtext::DeviceName(device, &name);
}

bool CAlarmLinkagePage::CheckRowStayTimes()
{
    // The shown type's rows are checked first. Its pending texts are also in those rows, so the
    // loop below skips them.
    if (RefuseShownRowStayTime())
        return false;
    // A text kept for another alarm type of the source is refused with its
    // row, that type shown; the shown type's switches stay in the edited
    // rule meanwhile. One whose row is gone (its device was deleted) is
    // dropped: the rule keeps the last stay time that passed.
    const int shownType = m_cmbAlarmType->currentData().toInt();
    for (auto it = m_pendingStay.begin(); it != m_pendingStay.end();) {
        const auto [type, device, channel] = it->first;
        if (type == shownType) {
            ++it;
            continue;
        }
        if (!PendingStayHasRow(type, device, channel)) {
            it = m_pendingStay.erase(it);
            continue;
        }
        // The switches go into the rule first: changing the type rebuilds the switches from the
        // new type's linkage, and the ones shown would otherwise be lost.
        TakeShownSwitches();
        m_cmbAlarmType->setCurrentIndex(m_cmbAlarmType->findData(type));
        // The rows of the new type show the pending text, so this finds the refused row and
        // prompts.
        RefuseShownRowStayTime();
        return false;
    }
    return true;
}

void CAlarmLinkagePage::TakeShownSwitches()
{
    if (!m_pCurLinkage)
        return;
    // The four switches are stored as 0 or 1.
    m_pCurLinkage->Emap = m_btnEmap->isChecked() ? 1 : 0;
    m_pCurLinkage->Capture = m_btnAlarmCap->isChecked() ? 1 : 0;
    m_pCurLinkage->Sound = m_btnSound->isChecked() ? 1 : 0;
    m_pCurLinkage->AlarmRecord = m_ckLinkSave->isChecked() ? 1 : 0;
    const int before = GetTimeBefore();
    const int after = GetTimeAfter();
    // The record times change only while recording is on and both lists have a choice; otherwise
    // the rule keeps its earlier times.
    if (m_ckLinkSave->isChecked() && before >= 0 && after >= 0) {
        m_pCurLinkage->TimeAfter = static_cast<short>(after);
        m_pCurLinkage->TimeBefore = static_cast<short>(before);
    }
}

void CAlarmLinkagePage::slot_btnAdd()
{
    // Adding needs operate 1 and a shown source.
    if (m_nOperate != 1 || !m_pEditSource) {
        Prompt("Tip.Please first set the alarm source!");
        return;
    }
    // A group node, or no node clicked, adds nothing.
    if (!m_bHasTreeNode || m_treeNode.type == TREE_NODE_GROUP)
        return;
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(m_treeNode.id, &device))
        return;
    int channel = 0;
    // A channel node links its own index. A device node links channel 0, and only for IP camera
    // types; any other node adds nothing.
    if (m_treeNode.type == TREE_NODE_CHANNEL)
        channel = m_treeNode.index;
    else if (m_treeNode.type != TREE_NODE_DEVICE || !IsIpCameraType(device.nDevType))
        return;
    if (!CheckStayTime())
        return;
    // The linkage of the shown type is created on the first add.
    if (!m_pCurLinkage) {
        if (m_cmbAlarmType->currentIndex() < 0)
            return;
        m_pCurLinkage = m_pEditSource->AddTypeLinkage(static_cast<short>(m_cmbAlarmType->currentData().toInt()));
    }
    // Each device and channel pair appears at most once in a type's linkage.
    if (m_pCurLinkage->HasPolicy(device.nID, channel)) {
        Prompt("Tip.This policy is exist!");
        return;
    }
    int pane = -1;
    // The first of windows 0 to 8 that no policy uses. Worked: with windows 0, 1 and 3 used the
    // pane is 2; with all nine used the add is refused.
    for (int w = 0; w < 9 && pane < 0; ++w) {
        bool used = false;
        ALARM_LINK_POLICY p;
        for (int r = m_pCurLinkage->FirstPolicy(&p); r == 0 && !used; r = m_pCurLinkage->NextPolicy(&p))
            used = p.window == w;
        if (!used)
            pane = w;
    }
    if (pane < 0) {
        Prompt("Tip.All windows are exist!");
        return;
    }
    ALARM_LINK_POLICY policy;
    policy.DevID = device.nID;
    policy.Channel = static_cast<short>(channel);
    // The preset is the list's index, which equals the preset number; -1 becomes 0.
    policy.Prepoint = static_cast<short>(qMax(0, m_spPreset->currentIndex()));
    policy.window = static_cast<short>(pane);
    policy.stayTime = m_editStayTime->text().toInt();
    policy.Decoder = 0;
    // A new row is linked to no decoder; slot_decoderChannelChanged sets one later.
    policy.DecoderChanner = -1;
    m_pCurLinkage->AddPolicy(policy);
    QString name;
    alarmtext::DeviceName(device.nID, &name);
    AddPolicyRow(name, policy);
}

// ---------------------------------------------------------------------------
// The selected row

void CAlarmLinkagePage::slot_CellClicked(int nRow, int nColumn)
{
    // Loads the row into the editors. The shown window number is the list index (auto sits at 0),
    // and the preset is matched by its exact text.
    Q_UNUSED(nColumn);
    if (nRow < 0 || nRow >= m_tableAlarm->rowCount())
        return;
    m_nCurRow = nRow;
    auto text = [this, nRow](int column) {
        const QTableWidgetItem *item = m_tableAlarm->item(nRow, column);
        return item ? item->text() : QString();
    };
    m_cmbWndNo->setCurrentIndex(text(2).toInt());
    m_editStayTime->setText(text(3));
    m_spPreset->setCurrentIndex(m_spPreset->findText(text(4), Qt::MatchExactly | Qt::MatchCaseSensitive));
    const QStringList parts = text(5).split(QLatin1Char(':'));
    // Worked: "Wall:1" selects decoder "Wall". Its channels are refilled through
    // currentIndexChanged, and then index 1 is chosen, which is decoder channel 0. A name
    // containing a colon, or NoLink, resets both lists to 0.
    if (parts.size() == 2) {
        const int decoder = m_cmbDecoder->findText(parts[0], Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_cmbDecoder->setCurrentIndex(decoder < 0 ? 0 : decoder);
        m_cmbDecoderChannel->setCurrentIndex(parts[1].toInt());
    } else {
        m_cmbDecoder->setCurrentIndex(0);
        m_cmbDecoderChannel->setCurrentIndex(0);
    }
}

void CAlarmLinkagePage::slot_wndnoChanged(int nIndex)
{
    ALARM_LINK_POLICY policy;
    // The automatic window (index 0) is not stored for a row; only windows 1 to 9 are, kept as 0
    // to 8.
    if (nIndex < 1 || !RowPolicy(m_nCurRow, &policy))
        return;
    // Each window may be used by only one policy of the type.
    if (m_pCurLinkage->FindOtherPolicyOnWindow(policy.DevID, policy.Channel, nIndex - 1)) {
        Prompt("Tip.Current window exits!");
        return;
    }
    policy.window = static_cast<short>(nIndex - 1);
    m_pCurLinkage->UpdatePolicy(policy.DevID, policy.Channel, policy);
    m_tableAlarm->item(m_nCurRow, 2)->setText(QString::number(nIndex));
}

void CAlarmLinkagePage::slot_stayTimeChanged(QString text)
{
    ALARM_LINK_POLICY policy;
    if (!RowPolicy(m_nCurRow, &policy))
        return;
    // The row keeps what the operator typed; the rule takes it only as a
    // stay time in range, and Save refuses while a row holds anything else.
    m_tableAlarm->item(m_nCurRow, 3)->setText(text);
    const auto key = std::make_tuple(m_cmbAlarmType->currentData().toInt(), policy.DevID, int(policy.Channel));
    int seconds = 0;
    if (StayTimeRefusal(text, &seconds)) {
        // A refused text is remembered under the shown type, device and channel so it survives a
        // type change.
        m_pendingStay[key] = text;
        return;
    }
    m_pendingStay.erase(key);
    policy.stayTime = seconds;
    m_pCurLinkage->UpdatePolicy(policy.DevID, policy.Channel, policy);
}

void CAlarmLinkagePage::slot_presetChanged(int nIndex)
{
    Q_UNUSED(nIndex);
    ALARM_LINK_POLICY policy;
    if (!RowPolicy(m_nCurRow, &policy))
        return;
    // The list index is the preset number, so index 0 stores 0 (no link).
    policy.Prepoint = static_cast<short>(qMax(0, m_spPreset->currentIndex()));
    m_pCurLinkage->UpdatePolicy(policy.DevID, policy.Channel, policy);
    m_tableAlarm->item(m_nCurRow, 4)->setText(PresetText(policy.Prepoint));
}

void CAlarmLinkagePage::slot_decoderChanged(int nIndex)
{
    // Item 0 is always no link. Item k stands for decoder channel k - 1, with data k. Decoder
    // index 0, or a decoder the data center no longer has, leaves only item 0.
    m_cmbDecoderChannel->clear();
    m_cmbDecoderChannel->addItem(NoLink(), 0);
    DEVICE_INFO decoder;
    if (nIndex < 1 || !CDataCenter::GetInstance()->CopyDevice(m_cmbDecoder->itemData(nIndex).toInt(), &decoder))
        return;
    const QString channel = CatalogueText("Alarm.Channel");
    for (int i = 0; i < decoder.nTotalChannel; ++i)
        m_cmbDecoderChannel->addItem(QStringLiteral("%1%2").arg(channel).arg(i + 1), i + 1);
    FitDecoderList(m_cmbDecoderChannel);
}

// Choosing any decoder, even the one already linked, unlinks the row; a channel must then be
// picked from the channel list to link it again.
void CAlarmLinkagePage::slot_decoderActived(int nIndex)
{
    ALARM_LINK_POLICY policy;
    if (nIndex < 0 || !RowPolicy(m_nCurRow, &policy))
        return;
    policy.Decoder = 0;
    policy.DecoderChanner = -1;
    m_pCurLinkage->UpdatePolicy(policy.DevID, policy.Channel, policy);
    m_tableAlarm->item(m_nCurRow, 5)->setText(NoLink());
}

void CAlarmLinkagePage::slot_decoderChannelChanged(int nIndex)
{
    ALARM_LINK_POLICY policy;
    if (!RowPolicy(m_nCurRow, &policy))
        return;
    const int decoderId = m_cmbDecoder->currentData().toInt();
    DEVICE_INFO decoder;
    // A known decoder with channel item 1 or higher links the row; any other choice unlinks it.
    if (nIndex >= 1 && decoderId != 0 && CDataCenter::GetInstance()->CopyDevice(decoderId, &decoder)) {
        // A decoder channel may be used by only one policy of the type.
        if (m_pCurLinkage->FindOtherPolicyOnDecoder(policy.DevID, policy.Channel, decoderId, nIndex - 1)) {
            Prompt("Tip.The decorder channel is used!");
            return;
        }
        policy.Decoder = decoderId;
        policy.DecoderChanner = static_cast<short>(nIndex - 1);
    } else {
        policy.Decoder = 0;
        policy.DecoderChanner = -1;
    }
    m_pCurLinkage->UpdatePolicy(policy.DevID, policy.Channel, policy);
    m_tableAlarm->item(m_nCurRow, 5)->setText(DecoderText(policy));
}

void CAlarmLinkagePage::slot_DelbtnClicked()
{
    // The row is found by comparing the sender with each row's cell widget.
    int row = -1;
    for (int r = 0; r < m_tableAlarm->rowCount() && row < 0; ++r)
        if (m_tableAlarm->cellWidget(r, 6) == sender())
            row = r;
    if (row < 0)
        return;
    // Without a linkage the row is not removed; only the selection is cleared.
    if (m_pCurLinkage) {
        const int device = m_tableAlarm->item(row, 0)->data(kHiddenRole).toInt();
        const int channel = m_tableAlarm->item(row, 1)->data(kHiddenRole).toInt();
        // Any refused text of the row is dropped together with its policy.
        m_pendingStay.erase(std::make_tuple(m_cmbAlarmType->currentData().toInt(), device, channel));
        m_pCurLinkage->RemovePolicy(device, channel);
        m_tableAlarm->removeRow(row);
        m_nCurRow = -1;
    }
    m_tableAlarm->setCurrentCell(-1, -1);
}

void CAlarmLinkagePage::slot_stateChanged() {}

// ---------------------------------------------------------------------------
// Save and cancel

void CAlarmLinkagePage::slot_btnSave()
{
    // Saving needs a shown source; without one nothing happens.
    if (!m_pEditSource)
        return;   // no source shown, or its list was rebuilt
    // With no linkage for the shown type one is created, so the empty-table check below applies to
    // it.
    if (!m_pCurLinkage) {
        if (m_cmbAlarmType->currentIndex() < 0) {
            Prompt("Tip.Please select one alarm type!");
            return;
        }
        m_pCurLinkage = m_pEditSource->AddTypeLinkage(static_cast<short>(m_cmbAlarmType->currentData().toInt()));
    }
    if (m_tableAlarm->rowCount() == 0) {
        Prompt("Tip.Please add at least one linkage object!");
        return;
    }
    // A refused stay text of any type stops the save, and that type's row is shown.
    if (!CheckRowStayTimes())
        return;
    // The shown switches go into the clone before the record times are checked and before the
    // copy.
    TakeShownSwitches();
    if (m_ckLinkSave->isChecked() && (GetTimeBefore() < 0 || GetTimeAfter() < 0)) {
        Prompt("Tip.Please select the true alarm link record save time!");
        return;
    }
    CAlarmLinkSource *target = ListSource();
    // If the list no longer has the source, nothing is saved.
    if (!target)
        return;
    // While the backup state is nonzero, the operator is asked about a restart; answer 1 sends 4
    // to the main window. The save goes on whatever the answer.
    if (m_ctx && m_ctx->nBackupState.load() != 0) {
        TipsDlg box(this);
        box.setObjectName(QLatin1String(kRestartQuestion));
        if (box.ShowMessage(CatalogueText(kRestartQuestion), CatalogueText("System.Prompt"), false, 0) == 1)
            emit sig_sendBackProgressInfo(4);
    }
    // The clone stays the edit copy, so m_pCurLinkage and the rows remain valid after the save.
    target->CopyFrom(m_pEditSource.get());
    emit sig_saveAlarmSource();
}

void CAlarmLinkagePage::slot_btnCancel()
{
    // Cancel acts only while both the list's source and the clone exist.
    CAlarmLinkSource *source = ListSource();
    if (!source || !m_pEditSource)
        return;
    m_pCurLinkage = nullptr;
    // A fresh clone of the saved source replaces all unsaved edits, and the rows of the shown type
    // are rebuilt from it.
    m_pEditSource = source->Clone();
    m_pendingStay.clear();
    RefreshAlarmType();
}

void CAlarmLinkagePage::slot_updateDecoder()
{
    // Item 0, no link, has data 0; then come the data center's TV-wall decoder ids that it still
    // names, in its order.
    m_cmbDecoder->clear();
    m_cmbDecoder->addItem(NoLink(), qlonglong(0));
    CDataCenter *dc = CDataCenter::GetInstance();
    for (unsigned long id : dc->m_tvWallDecoderIds) {
        QString name;
        if (alarmtext::DeviceName(static_cast<int>(id), &name))
            m_cmbDecoder->addItem(name, qlonglong(id));
    }
    // The list's width follows its longest name within the decoder bounds.
    FitDecoderList(m_cmbDecoder);
}
