/*
 * Builds and runs the PTZ part of the side panel. BuildForm creates the pad, lens, speed, preset,
 * tour and switch controls. Each command button hands its code and stop flag through
 * slot_btnClicked to the services' sendPtzCommand, while slider and combo changes write speed,
 * preset and tour straight into the application context. SetActiveWnd enables or disables the
 * controls, mirrors the cached run state and refreshes the preset names for the new window.
 * Replies come in through OnResponse, which passes preset and tour replies to both function
 * dialogs and queues HandleResponse to the GUI thread; slot_btnConfig opens one dialog or the
 * other by the device's vendor code.
 */
#include "liveview/PTZContralWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "liveview/PTZButtons.h"
#include "liveview/PtzFunctionDialogs.h"
#include "uikit/Buttons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Icon group in which the context looks up every panel picture: switches, lens labels, preset jump
// and config.
const QString kIconGroup = QStringLiteral("MainWnd");
// Settings file that holds the lens buttons' tool-button styles.
const QString kPicSetting = QStringLiteral("PicSetting.Conf");

// Functions whose replies change the switches: tour, the pad centre's
// function, scan, pattern, each with its stop code.
bool IsSwitchFunction(int code)
{
    // Any other code, such as a pad move, a lens step, light or wiper, leaves the switches alone,
    // so HandleResponse ignores its replies.
    switch (code) {
    case 14: case 40: case 41: case 44: case 45: case 48: case 49:
        return true;
    default:
        return false;
    }
}

// Returns the record only when it exists, its number is below CAppContext::LIVE_WINDOWS and its
// nState is 1. Otherwise it returns null, and callers treat that window as having no PTZ target.
// GetWindow is asked first, so an out-of-range number still goes through it.
const CPlayWndInfo *LiveWindow(const CAppContext *context, int window)
{
    const CPlayWndInfo *wnd = context->GetWindow(window);
    return wnd && window < CAppContext::LIVE_WINDOWS && wnd->nState == 1 ? wnd : nullptr;
}

} // namespace

// ResolvePtzServices fills the services before BuildForm runs, because BuildForm reads
// m_services.context for sizes and pictures.
PTZContralWidget::PTZContralWidget(QWidget *parent, const PTZ_SERVICES &services)
    : QFrame(parent)
    , m_services(ResolvePtzServices(services))
{
    setObjectName(QStringLiteral("PTZContralWidget"));
    BuildForm();

    // The dialogs start hidden. Their scan and pattern buttons emit sig_btnClicked into the same
    // slot_btnClicked, so those codes reach the device exactly like panel buttons do.
    m_funcDlg = new CPtzFunctionSetWidget(this, m_services);
    m_funcDlgEx = new CPtzFuncSetWidgetEx(this, m_services);
    connect(m_funcDlg, &CPtzDialogBase::sig_btnClicked, this, &PTZContralWidget::slot_btnClicked);
    connect(m_funcDlgEx, &CPtzDialogBase::sig_btnClicked, this, &PTZContralWidget::slot_btnClicked);
}

PTZContralWidget::~PTZContralWidget() = default;

// Every panel command button is made here. It carries its code, and its sig_btnClick (code, stop
// flag) goes to slot_btnClicked. Toggle buttons are checkable and in CPushButton's toggle mode;
// push buttons are neither.
CPushButton *PTZContralWidget::MakeCommandButton(int code, bool toggle)
{
    auto *button = new CPushButton(this);
    button->SetCommand(code);
    if (toggle) {
        button->setCheckable(true);
        button->SetToggleMode(true);
    }
    connect(button, &CPushButton::sig_btnClick, this, &PTZContralWidget::slot_btnClicked);
    return button;
}

// A 31 x 17 toggle whose background changes between the "off" and "on" pictures of the MainWnd
// group. Its checked state alone decides which picture shows.
CPushButton *PTZContralWidget::MakeSwitch(int code)
{
    CPushButton *button = MakeCommandButton(code, true);
    button->setFixedSize(31, 17);
    const CAppContext *ctx = m_services.context;
    button->setStyleSheet(QStringLiteral("QToolButton{border:1px; background-image:url(%1);} "
                                         "QToolButton:checked{ background-image:url(%2);}")
                              .arg(ctx->GetIconPath(QStringLiteral("off"), kIconGroup),
                                   ctx->GetIconPath(QStringLiteral("on"), kIconGroup)));
    return button;
}

void PTZContralWidget::BuildForm()
{
    CAppContext *ctx = m_services.context;
    // The width the side panel leaves after its margins. When this is 0 or less the panel gets no
    // fixed width, and the layout fixes its size instead.
    const int width = ctx->nMainSideWidth - ctx->mainSideMargins.left - ctx->mainSideMargins.right;
    if (width > 0)
        setFixedWidth(width);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(9, 7, 9, 7);
    main->setSpacing(5);
    // As high as its rows need; as wide as the side panel, the rows sharing
    // that width (a fixed size from the rows' wishes would reach past the
    // panel where labels draw wider).
    main->setSizeConstraint(width > 0 ? QLayout::SetDefaultConstraint : QLayout::SetFixedSize);

    // Pad and lens rows.
    auto *top = new QHBoxLayout;
    // The pad reads its size and radii from the same context.
    m_pad = new CPTZButtons(this, ctx);
    // Pairs of (index into padButtons, command code). For example, index 4 is up-left with 32, and
    // index 8 is the centre with 40. Each button is given its code and connected here, because the
    // pad itself emits nothing.
    const int padCodes[9][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 32}, {5, 33}, {6, 34}, {7, 35}, {8, 40}};
    CPushButton *padButtons[9] = {m_pad->m_btnUp, m_pad->m_btnDown, m_pad->m_btnLeft, m_pad->m_btnRight,
                                  m_pad->m_btnUpLeft, m_pad->m_btnUpRight, m_pad->m_btnDownLeft,
                                  m_pad->m_btnDownRight, m_pad->m_btnCentre};
    for (const auto &pc : padCodes) {
        padButtons[pc[0]]->SetCommand(pc[1]);
        connect(padButtons[pc[0]], &CPushButton::sig_btnClick, this, &PTZContralWidget::slot_btnClicked);
    }
    top->addWidget(m_pad);
    auto *lens = new QGridLayout;
    lens->setContentsMargins(0, 0, 10, 0);
    lens->setHorizontalSpacing(0);
    lens->setVerticalSpacing(5);
    const char *const pictures[3] = {"zoom", "aperture", "focus"};
    CPushButton **lensButtons[3][2] = {{&m_btnZoomAdd, &m_btnZoomDel},
                                       {&m_btnIrisAdd, &m_btnIrisDel},
                                       {&m_btnFocusAdd, &m_btnFocusDel}};
    // Codes per row as (add, del): zoom 4/5, iris 8/9, focus 6/7. The rows follow the order of
    // pictures: zoom, aperture, focus.
    const int lensCodes[3][2] = {{4, 5}, {8, 9}, {6, 7}};
    for (int row = 0; row < 3; ++row) {
        auto *picture = new QLabel(this);
        picture->setPixmap(QPixmap(ctx->GetIconPath(QLatin1String(pictures[row]), kIconGroup)));
        lens->addWidget(picture, row, 0);
        for (int col = 0; col < 2; ++col) {
            CPushButton *button = MakeCommandButton(lensCodes[row][col], false);
            int w = 24;
            int h = 24;
            // w and h go in as 24 and are passed by address to the style lookup. Whatever is left
            // in them sizes the button, with 0 or less replaced by 24.
            button->setStyleSheet(ctx->GetToolButtonStyle(col == 0 ? QStringLiteral("PTZ_Camera_operation_ADD")
                                                                   : QStringLiteral("PTZ_Camera_operation_DEL"),
                                                          &w, &h, false, false, kPicSetting));
            button->setFixedSize(w > 0 ? w : 24, h > 0 ? h : 24);
            // The skin's pictures carry the "+" and "-": a text over them
            // would draw the sign twice.
            button->setAccessibleName(col == 0 ? QStringLiteral("+") : QStringLiteral("-"));
            *lensButtons[row][col] = button;
            lens->addWidget(button, row, col + 1);
        }
    }
    top->addLayout(lens);
    main->addLayout(top);

    // Speed, preset, tour and the switches.
    auto *grid = new QGridLayout;
    auto label = [this](const char *key) {
        auto *l = new QLabel(CatalogueText(key), this);
        return l;
    };
    QLabel *speedLabel = label("PTZ.Speed");
    speedLabel->setFixedWidth(60);
    m_sliderSpeed = new QSlider(Qt::Horizontal, this);
    m_sliderSpeed->setRange(1, 15);
    // The start value 8 is set without signals, and the value label is given the same text by
    // hand. nPtzSpeed in the context is not written until the operator moves the slider.
    m_sliderSpeed->blockSignals(true);
    m_sliderSpeed->setValue(8);
    m_sliderSpeed->blockSignals(false);
    m_lbSpeedValue = new QLabel(QStringLiteral("8"), this);
    m_lbSpeedValue->setFixedSize(30, 16);
    connect(m_sliderSpeed, &QSlider::valueChanged, this, &PTZContralWidget::slot_SpeedValueChange);
    grid->addWidget(speedLabel, 0, 0);
    grid->addWidget(m_sliderSpeed, 0, 1);
    grid->addWidget(m_lbSpeedValue, 0, 2);

    QLabel *presetLabel = label("PTZ.Prepoint");
    presetLabel->setFixedWidth(60);
    m_cmbPreset = new QComboBox(this);
    m_cmbPreset->setEditable(true);
    // This is connected before the items are added. The first addItem makes index 0 current, which
    // already writes the preset PTZ_PRESET_NUMBER_MIN into nPtzPreset.
    connect(m_cmbPreset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PTZContralWidget::slot_PointValueChange);
    // Item data holds the preset number. The text may later become "n-name", so GetPreset and the
    // context read the data, not the text.
    for (int n = PTZ_PRESET_NUMBER_MIN; n <= PTZ_PRESET_NUMBER_MAX; ++n)
        m_cmbPreset->addItem(QString::number(n), n);
    m_btnPresetCall = MakeCommandButton(11, false);
    m_btnPresetCall->setIcon(QIcon(ctx->GetIconPath(QStringLiteral("preset_jump"), kIconGroup)));
    m_btnPresetCall->setStyleSheet(QStringLiteral("border-radius:3px"));
    m_btnPresetCall->setMinimumSize(30, 23);
    m_btnPresetCall->setMaximumSize(35, 23);
    grid->addWidget(presetLabel, 1, 0);
    grid->addWidget(m_cmbPreset, 1, 1);
    grid->addWidget(m_btnPresetCall, 1, 2);

    QLabel *tourLabel = label("PTZ.LoopPoint");
    tourLabel->setFixedWidth(60);
    m_cmbCruise = new QComboBox(this);
    m_cmbCruise->setEditable(true);
    connect(m_cmbCruise, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PTZContralWidget::slot_CruiseValueChange);
    // Tour items carry only the texts 1 to 64. GetCruise and slot_CruiseValueChange parse the
    // text, so a text that is not a number gives 0.
    for (int n = 1; n <= 64; ++n)
        m_cmbCruise->addItem(QString::number(n));
    m_cmbCruise->setCurrentIndex(0);
    // The tour start/stop switch. The config button beside it opens a function dialog instead of
    // sending a command.
    m_btnCruise = MakeSwitch(14);
    m_btnConfig = new QToolButton(this);
    m_btnConfig->setFocusPolicy(Qt::NoFocus);
    m_btnConfig->setIcon(QIcon(ctx->GetIconPath(QStringLiteral("config"), kIconGroup)));
    m_btnConfig->setStyleSheet(
        QStringLiteral("border-top-right-radius:3px;border-bottom-right-radius:3px;"));
    connect(m_btnConfig, &QToolButton::clicked, this, &PTZContralWidget::slot_btnConfig);
    auto *tourButtons = new QHBoxLayout;
    tourButtons->addWidget(m_btnCruise);
    tourButtons->addWidget(m_btnConfig);
    grid->addWidget(tourLabel, 2, 0);
    grid->addWidget(m_cmbCruise, 2, 1);
    grid->addLayout(tourButtons, 2, 2);

    // Scan, pattern and tour follow the running function. Light and wiper follow their own
    // run-state flags, set only in SetActiveWnd.
    m_btnScan = MakeSwitch(44);
    m_btnPattern = MakeSwitch(48);
    m_btnLight = MakeSwitch(16);
    m_btnWiper = MakeSwitch(15);
    auto switchRow = [&](int row, const char *leftKey, CPushButton *left, const char *rightKey,
                         CPushButton *right) {
        auto *l = new QHBoxLayout;
        l->addWidget(label(leftKey));
        l->addWidget(left);
        auto *r = new QHBoxLayout;
        r->addWidget(label(rightKey));
        r->addWidget(right);
        grid->addLayout(l, row, 0);
        grid->addLayout(r, row, 2);
    };
    switchRow(3, "PTZ.Scan", m_btnScan, "PTZ.Pattern", m_btnPattern);
    switchRow(4, "PTZ.Light", m_btnLight, "PTZ.Wiper", m_btnWiper);
    main->addLayout(grid);
    // With a fixed width, the height is fixed to what the rows ask for at that width. Without one,
    // SetFixedSize above already sizes the panel.
    if (width > 0)
        setFixedHeight(main->sizeHint().height());

    // OEM type 2 gets a black background and white text on every QLabel. This runs last, so every
    // label already exists. Other OEM types take the background from OEMStyle.conf.
    if (ctx->GetOemType() != 2) {
        setStyleSheet(QStringLiteral("QWidget#PTZContralWidget{%1}")
                          .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_BKGround"),
                                                  QStringLiteral("OEMStyle.conf"))));
    } else {
        setStyleSheet(QStringLiteral("QWidget#PTZContralWidget{background:rgb(0,0,0);};"));
        for (QLabel *l : findChildren<QLabel *>())
            l->setStyleSheet(QStringLiteral("color:rgb(255,255,255)"));
    }
}

int PTZContralWidget::GetSpeed() const
{
    return m_sliderSpeed->value();
}

int PTZContralWidget::GetPreset() const
{
    // Reads the item data, so a renamed item "n-name" still yields n. An empty combo gives 0.
    return m_cmbPreset->currentData().toInt();
}

int PTZContralWidget::GetCruise() const
{
    // Parses the text, so a text that is not a number yields 0.
    return m_cmbCruise->currentText().toInt();
}

void PTZContralWidget::slot_btnClicked(int nCommand, int nStop)
{
    // Panel buttons and dialog buttons both land here, so every command this section sends leaves
    // through this one call.
    m_services.sendPtzCommand(nCommand, nStop, 0);
}

void PTZContralWidget::slot_SpeedValueChange(int nValue)
{
    m_lbSpeedValue->setText(QString::number(nValue));
    m_services.context->nPtzSpeed = nValue;
}

void PTZContralWidget::slot_PointValueChange(int nValue)
{
    // nValue is the new index. An index of -1, when the combo is emptied, finds no item data and
    // writes 0.
    m_services.context->nPtzPreset = m_cmbPreset->itemData(nValue).toInt();
}

void PTZContralWidget::slot_CruiseValueChange(int)
{
    bool ok = false;
    const int tour = m_cmbCruise->currentText().toInt(&ok, 10);
    // A tour text that cannot be parsed writes 0 rather than keeping the previous tour.
    m_services.context->nPtzCruise = ok ? tour : 0;
}

// Pad, lens, preset call and config follow enable. The five switches are also disabled for vendor
// code 1: enable true with vendor 1 leaves the pad usable but every switch disabled.
void PTZContralWidget::EnableControls(bool enable, int vendor)
{
    m_pad->setEnabled(enable);
    for (CPushButton *b : {m_btnZoomAdd, m_btnZoomDel, m_btnFocusAdd, m_btnFocusDel, m_btnIrisAdd, m_btnIrisDel,
                           m_btnPresetCall})
        b->setEnabled(enable);
    m_btnConfig->setEnabled(enable);
    const bool switches = enable && vendor != 1;
    for (CPushButton *b : {m_btnCruise, m_btnScan, m_btnPattern, m_btnLight, m_btnWiper})
        b->setEnabled(switches);
}

void PTZContralWidget::ShowRunningFunction(int function)
{
    m_btnScan->EmitChecked(function == 1);
    m_btnPattern->EmitChecked(function == 2);
    m_btnCruise->EmitChecked(function == 3);
    m_pad->m_btnCentre->EmitChecked(function == 4);
}

// A missing record changes nothing but the preset list. A record that is not live disables the
// panel and clears every switch. A live record enables the panel and mirrors the cached run state.
void PTZContralWidget::SetActiveWnd(int window)
{
    const CPlayWndInfo *wnd = m_services.context->GetWindow(window);
    if (wnd) {
        if (LiveWindow(m_services.context, window)) {
            // Vendor 2 is assumed when the data center has no such device, which keeps the
            // switches enabled.
            int vendor = 2;
            if (const std::optional<DEVICE_INFO> device = m_services.dataCenter->CopyDevice(wnd->nDeviceId))
                vendor = device->nDevFac;
            EnableControls(true, vendor);
            PTZ_RUN_STATE state;
            // A return of 0 means a run state was found. Any other result shows every switch as
            // off.
            if (m_services.dataCenter->GetPtzRunState(MakeChannelKey(wnd->nDeviceId, wnd->nChannel), &state) == 0) {
                ShowRunningFunction(state.runningFunction);
                m_btnLight->EmitChecked(state.byLight != 0);
                m_btnWiper->EmitChecked(state.byWiper != 0);
            } else {
                ShowRunningFunction(0);
                m_btnLight->EmitChecked(false);
                m_btnWiper->EmitChecked(false);
            }
        } else {
            EnableControls(false, 0);
            ShowRunningFunction(0);
            m_btnLight->EmitChecked(false);
            m_btnWiper->EmitChecked(false);
        }
        // Both dialogs are hidden whenever the record exists, so they never stay open on a channel
        // the panel no longer shows.
        m_funcDlg->hide();
        m_funcDlgEx->hide();
    }
    // This runs even without a record; RefreshPresetList then only resets the names.
    RefreshPresetList(window, true);
}

void PTZContralWidget::RefreshPresetList(int window, bool ask)
{
    // The names go back to bare numbers first, so a channel without cached names never shows the
    // previous channel's names. Item i is taken to hold the number i + 1.
    for (int i = 0; i < m_cmbPreset->count(); ++i)
        m_cmbPreset->setItemText(i, QString::number(i + 1));
    const CPlayWndInfo *wnd = LiveWindow(m_services.context, window);
    if (!wnd)
        return;
    const std::string key = MakeChannelKey(wnd->nDeviceId, wnd->nChannel);
    const std::optional<DEVICE_INFO> device = m_services.dataCenter->CopyDevice(wnd->nDeviceId);
    if (!device)
        return;
    const int vendor = device->nDevFac;
    if (vendor != 2)
        return;  // only vendor 2 devices have preset names
    // When nothing is cached, ask lets this post one CMD_GET_PRESETS. The reply reaches
    // HandleResponse, which calls back here with ask false, so an empty answer cannot start a loop
    // of requests.
    if (!m_services.dataCenter->HasPresets(key)) {
        if (ask) {
            PROCESS_MSG msg;  // every field starts at zero
            msg.nCommand = CMD_GET_PRESETS;
            msg.nKind = MSG_REQUEST;
            msg.nChannel = wnd->nChannel;
            msg.nParam4 = 1;
            msg.nDeviceId = wnd->nDeviceId;
            m_services.post(msg);
        }
        return;
    }
    PTZ_PRESET_BLOCK block;
    std::memset(&block, 0, sizeof(block));
    if (!m_services.dataCenter->GetPresets(key, &block))
        return;
    // nCount from the cache is clamped into 0..PTZ_PRESET_MAX before stPresets is indexed.
    const int count = qBound(0, static_cast<int>(block.nCount), static_cast<int>(PTZ_PRESET_MAX));
    for (int i = 0; i < count; ++i) {
        const PTZ_PRESET_INFO &p = block.stPresets[i];
        const int n = p.byPresetNo;
        // Numbers outside the preset range, or past the combo's items, are skipped. For example,
        // preset 5 named "Gate" turns item 4 into "5-Gate", while an empty name leaves "5".
        if (n < PTZ_PRESET_NUMBER_MIN || n > PTZ_PRESET_NUMBER_MAX || n > m_cmbPreset->count())
            continue;
        const QString name = FixedTextToString(p.szName);
        m_cmbPreset->setItemText(n - 1, name.isEmpty() ? QString::number(n)
                                                       : QStringLiteral("%1-%2").arg(n).arg(name));
    }
}

void PTZContralWidget::slot_btnConfig()
{
    // Uses the context's active window, not one passed in. Nothing opens unless that window is
    // live and its device is known.
    const int window = m_services.context->nActiveLiveWnd;
    const CPlayWndInfo *wnd = LiveWindow(m_services.context, window);
    if (!wnd)
        return;
    const std::optional<DEVICE_INFO> device = m_services.dataCenter->CopyDevice(wnd->nDeviceId);
    if (!device)
        return;
    const int vendor = device->nDevFac;
    // Vendor 2 gets CPtzFunctionSetWidget, with its preset table and tour lists. Every other
    // vendor gets CPtzFuncSetWidgetEx.
    if (vendor == 2) {
        m_funcDlg->Init(window, wnd->nDeviceId, wnd->nChannel);
        m_funcDlg->show();
    } else {
        m_funcDlgEx->Init(window, wnd->nDeviceId, wnd->nChannel);
        m_funcDlgEx->show();
    }
}

// Runs on the message thread. Replies in the range CMD_GET_PRESETS..CMD_CLEAR_TOUR go straight to
// both dialogs, which queue their own work. The panel's part is queued to the GUI thread with a
// copy of the request, since the reference does not outlive this call.
void PTZContralWidget::OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    if (request.nCommand >= CMD_GET_PRESETS && request.nCommand <= CMD_CLEAR_TOUR) {
        m_funcDlg->OnResponse(request, response);
        m_funcDlgEx->OnResponse(request, response);
    }
    QMetaObject::invokeMethod(this, [this, request]() { HandleResponse(request); }, Qt::QueuedConnection);
}

void PTZContralWidget::HandleResponse(const PROCESS_MSG &request)
{
    // Read on the GUI thread when the queued call runs, so this is the window active at that
    // moment, not when the reply arrived.
    const int active = m_services.context->nActiveLiveWnd;
    switch (request.nCommand) {
    case CMD_GET_PRESETS:
    case CMD_SET_PRESET:
    case CMD_DELETE_PRESET: {
        // Refreshes only when the reply's device and channel are in the active window. ask false
        // keeps the reply from starting another request.
        const CPlayWndInfo *wnd = m_services.context->FindLiveWindow(request.nDeviceId, request.nChannel);
        if (wnd && wnd->nwndNo == active)
            RefreshPresetList(active, false);
        break;
    }
    case CMD_PTZ_FUNCTION: {
        const PtzControlMsg rec = PtzControlMsg::From(request);
        if (!IsSwitchFunction(rec.command))
            break;
        // Only the channel the panel shows: a reply that comes back after the
        // operator moved to another window leaves that window's switches.
        const CPlayWndInfo *wnd = LiveWindow(m_services.context, active);
        if (!wnd || !wnd->IsShowing(rec.deviceId, rec.channel))
            break;
        PTZ_RUN_STATE state;
        // The run state is read again from the data center, not taken from the reply.
        if (m_services.dataCenter->GetPtzRunState(MakeChannelKey(rec.deviceId, rec.channel), &state) == 0)
            ShowRunningFunction(state.runningFunction);
        else
            ShowRunningFunction(0);
        break;
    }
    default:
        break;
    }
}
