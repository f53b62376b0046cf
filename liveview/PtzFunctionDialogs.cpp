/*
 * Implements the two non-modal PTZ function dialogs on a shared base. CPtzDialogBase holds the
 * services and the bound window, device and channel, which Bind sets from each dialog's Init. It
 * builds the scan/pattern buttons and builds and posts the requests. On a reply it queues
 * HandleResponse to the GUI thread, which drops failed replies and replies for another binding
 * before handing the rest to the subclass's HandleOwnResponse. CPtzFunctionSetWidget keeps a
 * preset table, a preset combo and a tour table. CPtzFuncSetWidgetEx keeps preset fields and, for
 * vendor codes 4 and 6 only, a tour table of points. Both draw from the data center cache on Init
 * and post a fetch only when the cache holds nothing.
 */
#include "liveview/PtzFunctionDialogs.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

namespace {

// Alternating row colours for every table that MakeTable builds.
const char kTableStyle[] =
    "QTableWidget{alternate-background-color: rgb(223,223,225);background: rgb(239,239,241);}";

// Each call builds one table with single whole-row selection, no editing and no row numbers. A
// width of 0 hides its column, which keeps a value readable by CellNumber without showing it.
// Columns beyond the widths list keep their default width.
QTableWidget *MakeTable(const QStringList &headers, const QList<int> &widths, QWidget *owner)
{
    auto *table = new QTableWidget(0, headers.size(), owner);
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->setStyleSheet(QString::fromLatin1(kTableStyle));
    for (int c = 0; c < widths.size(); ++c) {
        table->setColumnWidth(c, widths.at(c));
        if (widths.at(c) == 0)
            table->setColumnHidden(c, true);
    }
    return table;
}

// Replaces the items in the row's first cells.size() columns. The row must already exist, and
// columns past the list keep their items.
void SetRow(QTableWidget *table, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

// Returns -1 for an empty cell. A text that is not a number gives 0.
int CellNumber(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text().toInt() : -1;
}

QSpinBox *MakeSpin(int min, int max, int value, QWidget *owner)
{
    auto *spin = new QSpinBox(owner);
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

// A checkable flat tool button used as a section title. It starts checked, and only
// CPtzFunctionSetWidget connects its clicks to switch sections.
QToolButton *MakeTitle(const QString &text, QWidget *owner)
{
    auto *title = new QToolButton(owner);
    title->setText(text);
    title->setCheckable(true);
    title->setChecked(true);
    title->setAutoRaise(true);
    return title;
}

// The cached name, or the number when the name is empty: preset 7 with no name shows "7".
QString PresetText(const PTZ_PRESET_INFO &preset)
{
    const QString name = FixedTextToString(preset.szName);
    return name.isEmpty() ? QString::number(preset.byPresetNo) : name;
}

bool ValidPreset(int number)
{
    return number >= PTZ_PRESET_NUMBER_MIN && number <= PTZ_PRESET_NUMBER_MAX;
}

} // namespace

// ------------------------------------------------------------ shared base

CPtzDialogBase::CPtzDialogBase(const PTZ_SERVICES &services, QWidget *parent)
    : CTitleDialog(parent)
    , m_services(ResolvePtzServices(services))
{
    // Stays above other windows and can be minimised. It is non-modal, so the panel stays usable
    // while it is open.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint);
    setModal(false);
}

// The text comes from the language catalogue by key, and the picture style from PicSetting.Conf.
CPictureButton *CPtzDialogBase::MakeButton(const QString &key, QWidget *owner)
{
    auto *button = new CPictureButton(owner);
    button->setText(CInitLanguage::Instance()->GetString(key));
    m_services.context->SetPictureButtonStyle(button, QStringLiteral("UIInside_Operate_Chk"),
                                              QStringLiteral("PicSetting.Conf"));
    return button;
}

// Both dialogs share these four buttons, and this must run before a subclass lays them out. Each
// one only emits sig_btnClicked, which the panel connects to its command slot, so these commands
// go through the panel and not through Post.
void CPtzDialogBase::MakeScanPatternButtons(QWidget *owner)
{
    m_lbScanPattern = new QLabel(CatalogueText("PTZ.LineScan/Pattern"), owner);
    m_lbLineScan = new QLabel(CatalogueText("PTZ.LineScan"), owner);
    m_lbPattern = new QLabel(CatalogueText("PTZ.Pattern"), owner);
    m_btnSetLeft = MakeButton(QStringLiteral("PTZ.SetLeft"), owner);
    m_btnSetRignt = MakeButton(QStringLiteral("PTZ.SetRight"), owner);
    m_btnStartSet = MakeButton(QStringLiteral("PTZ.StartSet"), owner);
    m_btnStopSet = MakeButton(QStringLiteral("PTZ.StopSet"), owner);
    connect(m_btnSetLeft, &QToolButton::clicked, this, &CPtzDialogBase::slot_OnbtnSetLeft);
    connect(m_btnSetRignt, &QToolButton::clicked, this, &CPtzDialogBase::slot_OnBtnSetRight);
    connect(m_btnStartSet, &QToolButton::clicked, this, &CPtzDialogBase::slot_OnBtnStartSet);
    connect(m_btnStopSet, &QToolButton::clicked, this, &CPtzDialogBase::slot_OnBtnStopSet);
}

// Set-left 42, set-right 43, start-set 46 and stop-set 47. Each is sent once with stop flag 0, and
// no stop follows.
void CPtzDialogBase::slot_OnbtnSetLeft() { emit sig_btnClicked(42, 0); }
void CPtzDialogBase::slot_OnBtnSetRight() { emit sig_btnClicked(43, 0); }
void CPtzDialogBase::slot_OnBtnStartSet() { emit sig_btnClicked(46, 0); }
void CPtzDialogBase::slot_OnBtnStopSet() { emit sig_btnClicked(47, 0); }

// Every request and every reply check uses this binding. Each dialog's Init sets it.
void CPtzDialogBase::Bind(int window, int deviceId, int channel)
{
    m_window = window;
    m_deviceId = deviceId;
    m_channel = channel;
}

// Checks only that the bound window still exists with nState 1, not that it still shows the bound
// device. Every command slot returns silently when this check fails.
bool CPtzDialogBase::WindowPlaysLive() const
{
    const CPlayWndInfo *wnd = m_services.context->GetWindow(m_window);
    return wnd && wnd->nState == 1;
}

std::string CPtzDialogBase::Key() const
{
    return MakeChannelKey(m_deviceId, m_channel);
}

// nContextId carries the bound window, so HandleResponse can match a reply to this dialog's
// binding.
PROCESS_MSG CPtzDialogBase::NewRequest(int command) const
{
    PROCESS_MSG msg;  // every field starts at zero
    msg.nCommand = command;
    msg.nKind = MSG_REQUEST;
    msg.nDeviceId = m_deviceId;
    msg.nChannel = m_channel;
    msg.nContextId = m_window;
    return msg;
}

int CPtzDialogBase::Post(PROCESS_MSG &msg)
{
    return m_services.post(msg);
}

// An empty name edit sends the number as text: preset 12 with no name is named "12".
QByteArray CPtzDialogBase::PresetName(const QLineEdit *edit, int number)
{
    const QByteArray name = edit->text().toUtf8();
    return name.isEmpty() ? QByteArray::number(number) : name;
}

// value3 carries the speed and value4 the stay time. These are the bytes DrawPresets later reads
// back as byValue3 and byValue4.
void CPtzDialogBase::PostSetPreset(int preset, const QLineEdit *nameEdit, int speed, int stayTime)
{
    SetPresetMsg rec;
    rec.value3 = speed;
    rec.value4 = stayTime;
    rec.preset = preset;
    rec.name = PresetName(nameEdit, preset);
    PostRecord(CMD_SET_PRESET, rec);
}

void CPtzDialogBase::PostDeletePreset(int preset, const QLineEdit *nameEdit)
{
    // Built by hand, not with PostRecord: the record fills msg first, then the name is copied into
    // szText with room for PTZ_PRESET_NAME_MAX + 1 bytes.
    PROCESS_MSG msg = NewRequest(CMD_DELETE_PRESET);
    DeletePresetMsg rec;
    rec.deviceId = m_deviceId;
    rec.channel = m_channel;
    rec.preset = preset;
    rec.To(msg);
    CopyFixedText(msg.szText, PTZ_PRESET_NAME_MAX + 1, PresetName(nameEdit, preset));
    Post(msg);
}

// SelectedTour is the subclass's tour spin value. Nothing is removed locally until the reply comes
// back.
void CPtzDialogBase::slot_OnBtnClearTrace()
{
    if (!WindowPlaysLive())
        return;
    PostClearTour(SelectedTour());
}

// Changing the tour number only redraws from the cache; it never posts a fetch.
void CPtzDialogBase::slot_OnTraceValueChanged(int tour)
{
    DrawTour(tour);
}

void CPtzDialogBase::PostClearTour(int tour)
{
    ClearTourMsg rec;
    rec.tour = tour;
    PostRecord(CMD_CLEAR_TOUR, rec);
}

// Runs on the message thread. Copies of both messages are queued, so the work and every widget
// change happen on the GUI thread.
void CPtzDialogBase::OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    QMetaObject::invokeMethod(
        this, [this, request, response]() { HandleResponse(request, response); }, Qt::QueuedConnection);
}

void CPtzDialogBase::HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    // Only successful replies, with nResult 0, change the tables.
    if (response.nResult != 0)
        return;
    // A reply for another window, device or channel is dropped. This happens, for example, when
    // Init rebinds the dialog while an old request is still pending.
    if (request.nContextId != m_window || request.nDeviceId != m_deviceId || request.nChannel != m_channel)
        return;
    HandleOwnResponse(request);
}

// ------------------------------------------------------------ CPtzFuncSetWidgetEx

CPtzFuncSetWidgetEx::CPtzFuncSetWidgetEx(QWidget *parent, const PTZ_SERVICES &services)
    : CPtzDialogBase(services, parent)
{
    // All content lives in one frame, added to the title dialog's body layout and painted with the
    // OEM pop-up background.
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setStyleSheet(QStringLiteral("QFrame#frame{%1}")
                             .arg(m_services.context->GetStyleValue(QStringLiteral("/MultiView/POP_BKGround"),
                                                                    QStringLiteral("OEMStyle.conf"))));
    frame->setMinimumSize(324, 445);
    m_bodyLayout->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);

    MakeScanPatternButtons(frame);
    layout->addWidget(m_lbScanPattern);
    auto *scan = new QGridLayout;
    scan->addWidget(m_lbLineScan, 0, 0);
    scan->addWidget(m_btnSetLeft, 0, 1);
    scan->addWidget(m_btnSetRignt, 0, 2);
    scan->addWidget(m_lbPattern, 1, 0);
    scan->addWidget(m_btnStartSet, 1, 1);
    scan->addWidget(m_btnStopSet, 1, 2);
    layout->addLayout(scan);

    m_lbPreset = MakeTitle(CatalogueText("PTZ.Preset"), frame);
    layout->addWidget(m_lbPreset);
    auto *preset = new QGridLayout;
    // The preset number and name feed both add and delete. The name edit carries a
    // CUtf8LengthValidator of PTZ_PRESET_NAME_MAX.
    m_spinPoint = MakeSpin(PTZ_PRESET_NUMBER_MIN, PTZ_PRESET_NUMBER_MAX, 1, frame);
    m_editName = new QLineEdit(frame);
    m_editName->setValidator(new CUtf8LengthValidator(PTZ_PRESET_NAME_MAX, m_editName));
    m_btnAddPoint = MakeButton(QStringLiteral("PTZ.Add"), frame);
    m_btnDelPoint = MakeButton(QStringLiteral("PTZ.Del"), frame);
    preset->addWidget(new QLabel(CatalogueText("PTZ.PointNum"), frame), 0, 0);
    preset->addWidget(m_spinPoint, 0, 1);
    preset->addWidget(new QLabel(CatalogueText("PTZ.PointName"), frame), 1, 0);
    preset->addWidget(m_editName, 1, 1);
    preset->addWidget(m_btnAddPoint, 2, 0);
    preset->addWidget(m_btnDelPoint, 2, 1);
    layout->addLayout(preset);

    m_lbTour = MakeTitle(CatalogueText("PTZ.Cruising"), frame);
    layout->addWidget(m_lbTour);
    auto *tour = new QGridLayout;
    // Tour numbers run 1 to 8. Stay time and speed start as "1" in plain text edits and are read
    // through EditNumber.
    m_spinTrace = MakeSpin(1, 8, 1, frame);
    m_spinPoint2 = MakeSpin(PTZ_PRESET_NUMBER_MIN, PTZ_PRESET_NUMBER_MAX, 1, frame);
    m_lbTime = new QLabel(CatalogueText("PTZ.StayTime"), frame);
    m_editName_2 = new QLineEdit(QStringLiteral("1"), frame);
    m_lbSpeed = new QLabel(CatalogueText("PTZ.Speed"), frame);
    m_editSpeed = new QLineEdit(QStringLiteral("1"), frame);
    tour->addWidget(new QLabel(CatalogueText("PTZ.Tour NO."), frame), 0, 0);
    tour->addWidget(m_spinTrace, 0, 1);
    tour->addWidget(new QLabel(CatalogueText("PTZ.Preset"), frame), 1, 0);
    tour->addWidget(m_spinPoint2, 1, 1);
    tour->addWidget(m_lbTime, 2, 0);
    tour->addWidget(m_editName_2, 2, 1);
    tour->addWidget(m_lbSpeed, 3, 0);
    tour->addWidget(m_editSpeed, 3, 1);
    layout->addLayout(tour);
    // The fourth column is hidden by its width of 0. It holds each point's index, which deletion
    // matches on.
    m_tableTrace = MakeTable({CatalogueText("PTZ.Point No."), CatalogueText("PTZ.StayTime"), CatalogueText("PTZ.Speed"),
                              CatalogueText("PTZ.Point_No")},
                             {100, 100, 100, 0}, frame);
    layout->addWidget(m_tableTrace);
    auto *tourButtons = new QHBoxLayout;
    m_btnClear = MakeButton(QStringLiteral("PTZ.Clear"), frame);
    m_btnAddPoint_2 = MakeButton(QStringLiteral("PTZ.Add"), frame);
    m_btnDelPoint_2 = MakeButton(QStringLiteral("PTZ.Del"), frame);
    tourButtons->addWidget(m_btnClear);
    tourButtons->addWidget(m_btnAddPoint_2);
    tourButtons->addWidget(m_btnDelPoint_2);
    layout->addLayout(tourButtons);

    connect(m_btnAddPoint, &QToolButton::clicked, this, &CPtzFuncSetWidgetEx::slot_OnBtnAddpoint);
    connect(m_btnDelPoint, &QToolButton::clicked, this, &CPtzFuncSetWidgetEx::slot_OnBtnDelpoint);
    connect(m_btnAddPoint_2, &QToolButton::clicked, this, &CPtzFuncSetWidgetEx::slot_OnBtnAddTracepoint);
    connect(m_btnDelPoint_2, &QToolButton::clicked, this, &CPtzFuncSetWidgetEx::slot_OnBtnDelTracepoint);
    connect(m_btnClear, &QToolButton::clicked, this, &CPtzFuncSetWidgetEx::slot_OnBtnClearTrace);
    connect(m_spinTrace, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CPtzFuncSetWidgetEx::slot_OnTraceValueChanged);
    connect(m_tableTrace, &QTableWidget::cellClicked, this, &CPtzFuncSetWidgetEx::slot_OnListSelected);
    // Starts hidden; the panel shows it after Init.
    hide();
}

void CPtzFuncSetWidgetEx::Init(int window, int deviceId, int channel)
{
    Bind(window, deviceId, channel);
    // The vendor code is read again on each Init. An unknown device gives 0, which hides the tour
    // fields.
    m_vendor = 0;
    if (const std::optional<DEVICE_INFO> device = m_services.dataCenter->CopyDevice(deviceId))
        m_vendor = device->nDevFac;
    // Only vendor codes 4 and 6 show the stay time, speed and tour table. Other vendors keep just
    // the preset and tour-number fields and never fetch tours.
    const bool tours = m_vendor == 4 || m_vendor == 6;
    m_lbTime->setVisible(tours);
    m_editName_2->setVisible(tours);
    m_lbSpeed->setVisible(tours);
    m_editSpeed->setVisible(tours);
    m_tableTrace->setVisible(tours);
    // The table is cleared before the early return, so no rows from an old channel survive a
    // rebinding.
    m_tableTrace->setRowCount(0);
    if (!tours)
        return;
    // Draws the cache first, then fetches only when no tours are cached. The CMD_GET_TOUR reply
    // redraws through HandleOwnResponse.
    DrawTour(m_spinTrace->value());
    if (!m_services.dataCenter->HasTours(Key())) {
        PROCESS_MSG msg = NewRequest(CMD_GET_TOUR);
        Post(msg);
    }
}

// Blank text gives 1, a non-number gives 0, and anything else its parsed value with no bounds: "
// 7 " gives 7, "x" gives 0.
int CPtzFuncSetWidgetEx::EditNumber(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

void CPtzFuncSetWidgetEx::slot_OnBtnAddpoint()
{
    if (!WindowPlaysLive())
        return;
    // 5 and 5 stand in for the speed and stay time this dialog does not ask for.
    PostSetPreset(m_spinPoint->value(), m_editName, 5, 5);
}

void CPtzFuncSetWidgetEx::slot_OnBtnDelpoint()
{
    if (!WindowPlaysLive())
        return;
    PostDeletePreset(m_spinPoint->value(), m_editName);
}

void CPtzFuncSetWidgetEx::slot_OnBtnAddTracepoint()
{
    if (!WindowPlaysLive())
        return;
    // HandleOwnResponse reads these fields back in the same mapping when the reply appends the
    // row. The new point's index is the current row count, so a fourth point gets index 3.
    AddTourPointMsg rec;
    rec.tour = SelectedTour();
    rec.preset = m_spinPoint2->value();
    rec.value = EditNumber(m_editName_2);         // stay time: byte 4 of the point
    rec.speed = EditNumber(m_editSpeed);          // byte 3
    rec.stayTime = m_tableTrace->rowCount();      // byte 1: the point's index in the tour
    PostRecord(CMD_ADD_TOUR_POINT, rec);
}

void CPtzFuncSetWidgetEx::slot_OnBtnDelTracepoint()
{
    if (!WindowPlaysLive())
        return;
    // Vendor 6 deletes only the last point: m_pointIndex must equal rowCount - 1, or a tip shows
    // and nothing is sent.
    if (m_vendor == 6 && m_pointIndex != m_tableTrace->rowCount() - 1) {
        TipsDlg tips(this);
        tips.ShowMessage(CatalogueText("Tip.Error,You can only delete the last point!"), CatalogueText("Prompt"), true,
                         0);
        return;
    }
    // Sent with the tour, the spin's preset and the index. The reply removes the row that matches
    // both preset and index.
    DeleteTourPointMsg rec;
    rec.tour = SelectedTour();
    rec.preset = m_spinPoint2->value();
    rec.stayTime = m_pointIndex;  // byte 1 of the point: its index
    PostRecord(CMD_DELETE_TOUR_POINT, rec);
}

int CPtzFuncSetWidgetEx::SelectedTour() const
{
    return m_spinTrace->value();
}

// Loads the clicked point into the edit fields and makes its index the deletion target. An empty
// number cell sets the preset spin to -1, which QSpinBox clamps to its minimum.
void CPtzFuncSetWidgetEx::slot_OnListSelected(int row, int)
{
    if (row < 0 || row >= m_tableTrace->rowCount())
        return;
    m_spinPoint2->setValue(CellNumber(m_tableTrace, row, 0));
    if (const QTableWidgetItem *item = m_tableTrace->item(row, 1))
        m_editName_2->setText(item->text());
    if (const QTableWidgetItem *item = m_tableTrace->item(row, 2))
        m_editSpeed->setText(item->text());
    m_pointIndex = CellNumber(m_tableTrace, row, 3);
}

// Rebuilds the table from this tour's cached points. An empty cache leaves the table empty, and
// m_pointIndex then keeps its old value.
void CPtzFuncSetWidgetEx::DrawTour(int tour)
{
    m_tableTrace->setRowCount(0);
    std::vector<PTZ_PRESET_INFO> points;
    m_services.dataCenter->GetTourPoints(Key(), tour, &points);
    for (const PTZ_PRESET_INFO &p : points)
        AppendTourRow(p.byPresetNo, p.byValue4, p.byValue3, p.byStayTime);
}

void CPtzFuncSetWidgetEx::AppendTourRow(int preset, int stayTime, int speed, int index)
{
    const int row = m_tableTrace->rowCount();
    m_tableTrace->insertRow(row);
    SetRow(m_tableTrace, row,
           {QString::number(preset), QString::number(stayTime), QString::number(speed), QString::number(index)});
    // The last appended row becomes the deletion target, so after a draw or an add the target is
    // the last point.
    m_pointIndex = index;
}

void CPtzFuncSetWidgetEx::HandleOwnResponse(const PROCESS_MSG &request)
{
    // Tour replies touch only the table of the tour now in the spin. Replies for another tour
    // appear only when that tour is drawn from the cache.
    const int current = m_spinTrace->value();
    switch (request.nCommand) {
    case CMD_GET_TOUR:
        DrawTour(current);
        break;
    case CMD_ADD_TOUR_POINT: {
        const AddTourPointMsg rec = AddTourPointMsg::From(request);
        if (rec.tour == current)
            AppendTourRow(rec.preset, rec.value, rec.speed, rec.stayTime);
        break;
    }
    case CMD_DELETE_TOUR_POINT: {
        const DeleteTourPointMsg rec = DeleteTourPointMsg::From(request);
        if (rec.tour != current)
            break;
        for (int row = 0; row < m_tableTrace->rowCount(); ++row) {
            if (CellNumber(m_tableTrace, row, 0) == rec.preset && CellNumber(m_tableTrace, row, 3) == rec.stayTime) {
                m_tableTrace->removeRow(row);
                // After the point with index k is deleted, the target becomes k - 1: removing
                // index 3 leaves 2, the new last point when 3 was last.
                m_pointIndex = rec.stayTime - 1;
                break;
            }
        }
        break;
    }
    case CMD_CLEAR_TOUR:
        if (ClearTourMsg::From(request).tour == current)
            m_tableTrace->setRowCount(0);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------ CPtzFunctionSetWidget

CPtzFunctionSetWidget::CPtzFunctionSetWidget(QWidget *parent, const PTZ_SERVICES &services)
    : CPtzDialogBase(services, parent)
{
    // One frame, at least 561 x 300 and at most 400 high, holds the scan row, the two section
    // titles and the two sections.
    auto *frame = new QFrame(this);
    frame->setMinimumSize(561, 300);
    frame->setMaximumHeight(400);
    m_bodyLayout->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);

    MakeScanPatternButtons(frame);
    QFont bold = m_lbScanPattern->font();
    bold.setBold(true);
    m_lbScanPattern->setFont(bold);
    auto *scan = new QHBoxLayout;
    scan->addWidget(m_lbScanPattern);
    scan->addWidget(m_lbLineScan);
    scan->addWidget(m_btnSetLeft);
    scan->addWidget(m_btnSetRignt);
    scan->addWidget(m_lbPattern);
    scan->addWidget(m_btnStartSet);
    scan->addWidget(m_btnStopSet);
    layout->addLayout(scan);

    // The titles act as tabs: preset starts checked and shown, tour starts unchecked with its
    // section hidden below.
    auto *titles = new QHBoxLayout;
    m_lbPreset = MakeTitle(CatalogueText("PTZ.Preset"), frame);
    m_lbTour = MakeTitle(CatalogueText("PTZ.Cruising"), frame);
    m_lbTour->setChecked(false);
    titles->addWidget(m_lbPreset);
    titles->addWidget(m_lbTour);
    titles->addStretch();
    layout->addLayout(titles);

    m_widgetPreset = new QWidget(frame);
    auto *preset = new QGridLayout(m_widgetPreset);
    m_spinPoint = MakeSpin(PTZ_PRESET_NUMBER_MIN, PTZ_PRESET_NUMBER_MAX, 1, m_widgetPreset);
    m_editName = new QLineEdit(m_widgetPreset);
    m_editName->setValidator(new CUtf8LengthValidator(PTZ_PRESET_NAME_MAX, m_editName));
    // Speed runs 1 to 15 starting at 5, stay time 1 to 255 starting at 10. Both are sent with Add
    // and shown in the table's last two columns.
    m_spinSpeed = MakeSpin(1, 15, 5, m_widgetPreset);
    m_spinTime = MakeSpin(1, 255, 10, m_widgetPreset);
    m_btnAddPoint = MakeButton(QStringLiteral("PTZ.Add"), m_widgetPreset);
    m_btnDelPoint = MakeButton(QStringLiteral("PTZ.Del"), m_widgetPreset);
    preset->addWidget(new QLabel(CatalogueText("PTZ.PointNum"), m_widgetPreset), 0, 0);
    preset->addWidget(m_spinPoint, 0, 1);
    preset->addWidget(new QLabel(CatalogueText("PTZ.PointName"), m_widgetPreset), 0, 2);
    preset->addWidget(m_editName, 0, 3);
    preset->addWidget(new QLabel(CatalogueText("PTZ.Speed"), m_widgetPreset), 1, 0);
    preset->addWidget(m_spinSpeed, 1, 1);
    preset->addWidget(new QLabel(CatalogueText("PTZ.StayTime"), m_widgetPreset), 1, 2);
    preset->addWidget(m_spinTime, 1, 3);
    preset->addWidget(m_btnAddPoint, 2, 2);
    preset->addWidget(m_btnDelPoint, 2, 3);
    m_tablePoint = MakeTable({CatalogueText("PTZ.Point No."), CatalogueText("PTZ.PointName"),
                              CatalogueText("PTZ.StayTime"), CatalogueText("PTZ.Speed")},
                             {150, 150, 100, 100}, m_widgetPreset);
    preset->addWidget(m_tablePoint, 3, 0, 1, 4);
    layout->addWidget(m_widgetPreset);

    m_widgetTrace = new QWidget(frame);
    auto *trace = new QGridLayout(m_widgetTrace);
    m_spinTrace = MakeSpin(1, 8, 1, m_widgetTrace);
    // Lists only the presets in the preset table. AddPresetRow and RemovePreset keep the two in
    // step.
    m_cmbPointNum = new QComboBox(m_widgetTrace);
    m_btnClear = MakeButton(QStringLiteral("PTZ.Clear"), m_widgetTrace);
    m_btnAddPoint_2 = MakeButton(QStringLiteral("PTZ.Add"), m_widgetTrace);
    m_btnDelPoint_2 = MakeButton(QStringLiteral("PTZ.Del"), m_widgetTrace);
    trace->addWidget(new QLabel(CatalogueText("PTZ.Tour NO."), m_widgetTrace), 0, 0);
    trace->addWidget(m_spinTrace, 0, 1);
    trace->addWidget(new QLabel(CatalogueText("PTZ.Point No."), m_widgetTrace), 0, 2);
    trace->addWidget(m_cmbPointNum, 0, 3);
    trace->addWidget(m_btnClear, 1, 1);
    trace->addWidget(m_btnAddPoint_2, 1, 2);
    trace->addWidget(m_btnDelPoint_2, 1, 3);
    // Three headers but two widths, so the third column keeps its default width and gets no data.
    m_tableTrace = MakeTable({CatalogueText("PTZ.Point No."), CatalogueText("PTZ.PointName"), QString()}, {100, 100},
                             m_widgetTrace);
    trace->addWidget(m_tableTrace, 2, 0, 1, 4);
    layout->addWidget(m_widgetTrace);
    m_widgetTrace->hide();

    connect(m_btnAddPoint, &QToolButton::clicked, this, &CPtzFunctionSetWidget::slot_OnBtnAddpoint);
    connect(m_btnDelPoint, &QToolButton::clicked, this, &CPtzFunctionSetWidget::slot_OnBtnDelpoint);
    connect(m_btnAddPoint_2, &QToolButton::clicked, this, &CPtzFunctionSetWidget::slot_OnBtnAddTracepoint);
    connect(m_btnDelPoint_2, &QToolButton::clicked, this, &CPtzFunctionSetWidget::slot_OnBtnDelTracepoint);
    connect(m_btnClear, &QToolButton::clicked, this, &CPtzFunctionSetWidget::slot_OnBtnClearTrace);
    connect(m_spinTrace, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CPtzFunctionSetWidget::slot_OnTraceValueChanged);
    connect(m_tablePoint, &QTableWidget::cellClicked, this, &CPtzFunctionSetWidget::slot_OnTablePointListSel);
    connect(m_lbPreset, &QToolButton::clicked, this, &CPtzFunctionSetWidget::slot_OnBtnPreset);
    connect(m_lbTour, &QToolButton::clicked, this, &CPtzFunctionSetWidget::slot_OnBtnTour);
    hide();
}

// Each part draws from the cache at once and posts a fetch only when the cache holds none, so
// reopening on the same channel sends nothing. Each reply then redraws through HandleOwnResponse.
void CPtzFunctionSetWidget::Init(int window, int deviceId, int channel)
{
    Bind(window, deviceId, channel);
    DrawPresets();
    if (!m_services.dataCenter->HasPresets(Key())) {
        PROCESS_MSG msg = NewRequest(CMD_GET_PRESETS);
        Post(msg);
    }
    DrawTour(m_spinTrace->value());
    if (!m_services.dataCenter->HasTours(Key())) {
        PROCESS_MSG msg = NewRequest(CMD_GET_TOUR);
        Post(msg);
    }
}

// Shows the preset section. slot_OnBtnTour does the reverse, and each keeps exactly one title
// checked even when the checked one is clicked again.
void CPtzFunctionSetWidget::slot_OnBtnPreset()
{
    m_lbPreset->setChecked(true);
    m_lbTour->setChecked(false);
    m_widgetTrace->hide();
    m_widgetPreset->show();
}

void CPtzFunctionSetWidget::slot_OnBtnTour()
{
    m_lbTour->setChecked(true);
    m_lbPreset->setChecked(false);
    m_widgetPreset->hide();
    m_widgetTrace->show();
}

void CPtzFunctionSetWidget::slot_OnBtnAddpoint()
{
    if (!WindowPlaysLive())
        return;
    PostSetPreset(m_spinPoint->value(), m_editName, m_spinSpeed->value(), m_spinTime->value());
}

void CPtzFunctionSetWidget::slot_OnBtnDelpoint()
{
    if (!WindowPlaysLive())
        return;
    PostDeletePreset(m_spinPoint->value(), m_editName);
}

void CPtzFunctionSetWidget::slot_OnBtnAddTracepoint()
{
    if (!WindowPlaysLive())
        return;
    bool ok = false;
    // The number comes from the combo text, so a tour point can only be a preset already in the
    // table.
    const int preset = m_cmbPointNum->currentText().toInt(&ok, 10);
    if (!ok || !ValidPreset(preset))
        return;  // no preset to add (the list is empty)
    AddTourPointMsg rec;
    rec.tour = SelectedTour();
    rec.preset = preset;
    PostRecord(CMD_ADD_TOUR_POINT, rec);
}

void CPtzFunctionSetWidget::slot_OnBtnDelTracepoint()
{
    if (!WindowPlaysLive())
        return;
    // Deletes by the selected row's preset number. The reply removes every row of that preset in
    // this tour, not only the selected one.
    const int row = m_tableTrace->currentRow();
    if (row < 0 || !m_tableTrace->item(row, 0))
        return;
    DeleteTourPointMsg rec;
    rec.tour = SelectedTour();
    rec.preset = CellNumber(m_tableTrace, row, 0);
    PostRecord(CMD_DELETE_TOUR_POINT, rec);
}

int CPtzFunctionSetWidget::SelectedTour() const
{
    return m_spinTrace->value();
}

void CPtzFunctionSetWidget::slot_OnTablePointListSel(int row, int)
{
    if (row < 0 || row >= m_tablePoint->rowCount())
        return;
    // Only the number and name fields are filled. Speed and stay time keep their values, and an
    // invalid number leaves the spin unchanged.
    const int number = CellNumber(m_tablePoint, row, 0);
    if (ValidPreset(number))
        m_spinPoint->setValue(number);
    if (const QTableWidgetItem *item = m_tablePoint->item(row, 1))
        m_editName->setText(item->text());
}

// The table and combo are cleared before the read, so a failed cache read leaves both empty.
// Invalid numbers in the block are skipped.
void CPtzFunctionSetWidget::DrawPresets()
{
    m_tablePoint->setRowCount(0);
    m_cmbPointNum->clear();
    PTZ_PRESET_BLOCK block;
    std::memset(&block, 0, sizeof(block));
    if (!m_services.dataCenter->GetPresets(Key(), &block))
        return;
    const int count = qBound(0, static_cast<int>(block.nCount), static_cast<int>(PTZ_PRESET_MAX));
    for (int i = 0; i < count; ++i) {
        const PTZ_PRESET_INFO &p = block.stPresets[i];
        if (!ValidPreset(p.byPresetNo))
            continue;
        AddPresetRow(p.byPresetNo, PresetText(p), p.byValue4, p.byValue3);
    }
}

// Works as an upsert by number: an existing row is overwritten in place and the combo is left
// alone, while a new number appends a row and a combo item. The combo therefore holds each number
// once. An empty name shows the number.
void CPtzFunctionSetWidget::AddPresetRow(int number, const QString &name, int stayTime, int speed)
{
    const QStringList cells = {QString::number(number), name.isEmpty() ? QString::number(number) : name,
                               QString::number(stayTime), QString::number(speed)};
    for (int row = 0; row < m_tablePoint->rowCount(); ++row) {
        if (CellNumber(m_tablePoint, row, 0) == number) {
            SetRow(m_tablePoint, row, cells);
            return;
        }
    }
    const int row = m_tablePoint->rowCount();
    m_tablePoint->insertRow(row);
    SetRow(m_tablePoint, row, cells);
    m_cmbPointNum->addItem(QString::number(number));
}

// Removes every table row with this number, its combo entry and all of its rows in the current
// tour table.
void CPtzFunctionSetWidget::RemovePreset(int number)
{
    for (int row = m_tablePoint->rowCount() - 1; row >= 0; --row) {
        if (CellNumber(m_tablePoint, row, 0) == number)
            m_tablePoint->removeRow(row);
    }
    const int entry = m_cmbPointNum->findText(QString::number(number));
    if (entry >= 0)
        m_cmbPointNum->removeItem(entry);
    RemoveTourRows(number);
}

// The point count is capped at PTZ_TOUR_POINT_MAX. The info starts zeroed, so a read that leaves
// it untouched draws nothing.
void CPtzFunctionSetWidget::DrawTour(int tour)
{
    m_tableTrace->setRowCount(0);
    PTZ_TOUR_INFO info;
    std::memset(&info, 0, sizeof(info));
    m_services.dataCenter->GetTour(Key(), tour, &info);
    const int count = qMin(static_cast<int>(info.byPointCount), static_cast<int>(PTZ_TOUR_POINT_MAX));
    for (int i = 0; i < count; ++i)
        AppendTourRow(info.stPoints[i].byPresetNo);
}

// A point is listed only if its preset is valid and still cached, so a tour point whose preset was
// deleted does not appear. The name comes from the cache, not from the preset table.
void CPtzFunctionSetWidget::AppendTourRow(int preset)
{
    PTZ_PRESET_INFO cached;
    std::memset(&cached, 0, sizeof(cached));
    if (!ValidPreset(preset) || !m_services.dataCenter->FindPreset(Key(), preset, &cached))
        return;
    const int row = m_tableTrace->rowCount();
    m_tableTrace->insertRow(row);
    SetRow(m_tableTrace, row, {QString::number(preset), PresetText(cached)});
}

void CPtzFunctionSetWidget::RemoveTourRows(int preset)
{
    for (int row = m_tableTrace->rowCount() - 1; row >= 0; --row) {
        if (CellNumber(m_tableTrace, row, 0) == preset)
            m_tableTrace->removeRow(row);
    }
}

// Preset replies are handled whichever section is showing. Tour replies are handled only for the
// tour number now in the spin.
void CPtzFunctionSetWidget::HandleOwnResponse(const PROCESS_MSG &request)
{
    const int current = m_spinTrace->value();
    switch (request.nCommand) {
    case CMD_GET_PRESETS:
        DrawPresets();
        break;
    case CMD_SET_PRESET: {
        const SetPresetMsg rec = SetPresetMsg::From(request);
        // The row comes from the reply's own record: its name, the stay time from value4 and the
        // speed from value3.
        if (ValidPreset(rec.preset))
            AddPresetRow(rec.preset, QString::fromUtf8(rec.name), rec.value4, rec.value3);
        break;
    }
    case CMD_DELETE_PRESET:
        RemovePreset(DeletePresetMsg::From(request).preset);
        break;
    case CMD_GET_TOUR:
        DrawTour(current);
        break;
    case CMD_ADD_TOUR_POINT: {
        const AddTourPointMsg rec = AddTourPointMsg::From(request);
        if (rec.tour == current)
            AppendTourRow(rec.preset);
        break;
    }
    case CMD_DELETE_TOUR_POINT: {
        const DeleteTourPointMsg rec = DeleteTourPointMsg::From(request);
        if (rec.tour == current)
            RemoveTourRows(rec.preset);
        break;
    }
    case CMD_CLEAR_TOUR:
        if (ClearTourMsg::From(request).tour == current)
            m_tableTrace->setRowCount(0);
        break;
    default:
        break;
    }
}
