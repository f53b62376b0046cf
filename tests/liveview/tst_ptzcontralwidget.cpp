// The PTZ panel on its own: the codes its buttons send and the context
// values they carry, enabling by window and vendor, the preset names it asks
// for and shows, the switches a function reply sets, and the function
// dialogs it opens. Replies come in on a thread of their own, like the main
// window's message thread; the widgets change only once the GUI thread runs.
#include "liveview/PTZContralWidget.h"

#include "liveview/PTZButtons.h"
#include "liveview/PtzFunctionDialogs.h"
#include "support/PtzTestSupport.h"
#include "mainwindow/MessageRoad.h"
#include "mainwindow/ports/SidePanelPort.h"
#include "uikit/Buttons.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

using namespace ptztest;

namespace {
// These numbers are device ids. initTestCase stores each of them with the vendor shown in its
// name.
constexpr int kVendor1 = 301;  // vendor 1: no PTZ switches
constexpr int kVendor2 = 302;  // vendor 2: preset names
constexpr int kVendor4 = 304;
constexpr int kMissing = 399;  // not in the data center
// Stands in for the configuration module behind the real message road: a
// preset request is answered after the presets are cached, as the module
// does.
class PresetHub : public ILogicHub
{
public:
    explicit PresetHub(CAppContext *ctx) : m_ctx(ctx) {}
    // Only preset requests are answered. Preset 5, named "Gate", is cached for the requested
    // channel first, and then a copy of the request, turned into a response with result 0, is
    // posted back through the context. The panel reads names from the cache when the reply
    // arrives, so the order matters.
    void SubmitFromUi(const PROCESS_MSG &msg) override
    {
        if (msg.nCommand != CMD_GET_PRESETS)
            return;
        CachePresets(msg.nDeviceId, msg.nChannel, {Preset(msg.nChannel, 5, "Gate")});
        PROCESS_MSG response = msg;
        response.nKind = MSG_RESPONSE;
        response.nResult = 0;
        m_ctx->PostEvent(&response);
    }

private:
    CAppContext *m_ctx;
};

// The side panel's part: hands every reply to the PTZ panel.
class SidePanel : public ISidePanel
{
public:
    PTZContralWidget *panel = nullptr;
    QThread *thread = nullptr;
    // Records the thread the reply arrives on, so that a test can check that replies come from the
    // message thread and not the GUI thread.
    void OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        thread = QThread::currentThread();
        panel->OnResponse(request, response);
    }
    void OnNotify(const PROCESS_MSG &) override {}
};

} // namespace

// Each test gets a fresh context, Recorder and shown panel from init(). The devices are stored
// once for the whole run. CDataCenter is a shared instance, so its presets and tours are cleared
// in init() and the instance is released only after the last test.
class TestPtzContralWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startValues();
    void pushButtons_data();
    void pushButtons();
    void switches_data();
    void switches();
    void sliderSpeedGoesWithTheNextCommand();
    void windowWithoutVideoDisablesAndShowsBareNumbers();
    void vendorOneLeavesSwitchesDisabled();
    void runStateOnActivation();
    void presetNamesAskedOnceAndShown();
    void presetReplyForAnotherChannelChangesNothing();
    void presetNamesThroughTheMessageRoad();
    void functionReplyChecksOnlyItsSwitch();
    void configButtonOpensTheVendorsDialog();
    void dialogButtonsReachTheFront();

private:
    void Click(CPushButton *button);
    CPushButton *ButtonByName(const QString &name);
    void Activate(int window);

    QTemporaryDir m_dir;
    std::unique_ptr<CAppContext> m_ctx;
    // The panel is built from Recorder's services. Recorder's commands list holds what the buttons
    // sent through the front, and its posted list holds the requests the panel posted.
    Recorder m_rec;
    std::unique_ptr<PTZContralWidget> m_panel;
};

// The devices go into the data center once, with vendors 1, 2 and 4, and every test reads them.
void TestPtzContralWidget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir().mkpath(m_dir.path() + QStringLiteral("/bin"));
    StoreDevice(kVendor1, 1);
    StoreDevice(kVendor2, 2);
    StoreDevice(kVendor4, 4);
}

void TestPtzContralWidget::init()
{
    m_ctx = std::make_unique<CAppContext>(m_dir.path() + QStringLiteral("/bin"));
    // The Recorder is reset and pointed at the new context before Services() is taken for the
    // panel.
    m_rec = Recorder();
    m_rec.context = m_ctx.get();
    // The data center outlives each test, so presets and tours cached by an earlier test would
    // otherwise change what the panel shows.
    CDataCenter::GetInstance()->ClearAllPresets();
    CDataCenter::GetInstance()->ClearAllTours();
    m_panel = std::make_unique<PTZContralWidget>(nullptr, m_rec.Services());
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
}

void TestPtzContralWidget::cleanup()
{
    // The panel goes first, since its services were built around the context.
    m_panel.reset();
    m_ctx.reset();
}

void TestPtzContralWidget::cleanupTestCase()
{
    CDataCenter::ReleaseInstance();
}

// Presses and releases at the button's centre. For a push button this sends both the start and the
// stop. For a switch it is one toggle.
void TestPtzContralWidget::Click(CPushButton *button)
{
    const QPoint at = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, at);
}

CPushButton *TestPtzContralWidget::ButtonByName(const QString &name)
{
    PTZContralWidget &p = *m_panel;
    const QMap<QString, CPushButton *> buttons = {
        {"up", p.m_pad->m_btnUp},        {"down", p.m_pad->m_btnDown},   {"left", p.m_pad->m_btnLeft},
        {"right", p.m_pad->m_btnRight},  {"upleft", p.m_pad->m_btnUpLeft},
        {"upright", p.m_pad->m_btnUpRight}, {"downleft", p.m_pad->m_btnDownLeft},
        {"downright", p.m_pad->m_btnDownRight}, {"centre", p.m_pad->m_btnCentre},
        {"zoom+", p.m_btnZoomAdd},       {"zoom-", p.m_btnZoomDel},      {"focus+", p.m_btnFocusAdd},
        {"focus-", p.m_btnFocusDel},     {"iris+", p.m_btnIrisAdd},      {"iris-", p.m_btnIrisDel},
        {"preset", p.m_btnPresetCall},   {"tour", p.m_btnCruise},        {"scan", p.m_btnScan},
        {"pattern", p.m_btnPattern},     {"light", p.m_btnLight},        {"wiper", p.m_btnWiper},
    };
    // An unknown name gives a null pointer, which the callers' QVERIFY(b && ...) catches.
    return buttons.value(name);
}

// Keeps the context's active window and the panel's in step. The tests always change them
// together.
void TestPtzContralWidget::Activate(int window)
{
    m_ctx->nActiveLiveWnd = window;
    m_panel->SetActiveWnd(window);
}

// The preset list holds 255 entries whose text and data are the preset number, so index 254 is
// preset 255. The tour list holds 64 entries, and the context's preset and tour both start at 1.
void TestPtzContralWidget::startValues()
{
    QCOMPARE(m_panel->objectName(), QStringLiteral("PTZContralWidget"));
    QCOMPARE(m_ctx->nPtzPreset.load(), 1);
    QCOMPARE(m_ctx->nPtzCruise.load(), 1);
    QCOMPARE(m_panel->m_sliderSpeed->value(), 8);
    QCOMPARE(m_panel->m_lbSpeedValue->text(), QStringLiteral("8"));
    QCOMPARE(m_panel->m_cmbPreset->count(), 255);
    QCOMPARE(m_panel->m_cmbPreset->itemText(254), QStringLiteral("255"));
    QCOMPARE(m_panel->m_cmbPreset->itemData(254).toInt(), 255);
    QCOMPARE(m_panel->m_cmbCruise->count(), 64);
    QVERIFY(m_panel->FunctionDialog()->isHidden());
    QVERIFY(m_panel->FunctionDialogEx()->isHidden());
}

// These are the codes that the push buttons send. The pad codes are the same ids that
// tst_ptzbuttons gives each sector.
void TestPtzContralWidget::pushButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::newRow("pad up") << "up" << 0;
    QTest::newRow("pad down") << "down" << 1;
    QTest::newRow("pad left") << "left" << 2;
    QTest::newRow("pad right") << "right" << 3;
    QTest::newRow("pad up-left") << "upleft" << 32;
    QTest::newRow("pad up-right") << "upright" << 33;
    QTest::newRow("pad down-left") << "downleft" << 34;
    QTest::newRow("pad down-right") << "downright" << 35;
    QTest::newRow("zoom +") << "zoom+" << 4;
    QTest::newRow("zoom -") << "zoom-" << 5;
    QTest::newRow("focus +") << "focus+" << 6;
    QTest::newRow("focus -") << "focus-" << 7;
    QTest::newRow("iris +") << "iris+" << 8;
    QTest::newRow("iris -") << "iris-" << 9;
    QTest::newRow("preset call") << "preset" << 11;
}

void TestPtzContralWidget::pushButtons()
{
    QFETCH(QString, button);
    QFETCH(int, code);
    // Window 0 plays channel 1 of a vendor 2 device. Caching an empty preset list first means the
    // activation asks for no preset names, which is why posted is expected to stay empty.
    PlayLive(m_ctx.get(), 0, kVendor2, 1);
    CachePresets(kVendor2, 1, {});
    Activate(0);
    CPushButton *b = ButtonByName(button);
    QVERIFY(b && b->isEnabled());
    const QPoint at = b->rect().center();
    // The code goes out on the press with stop 0 and again on the release with stop 1.
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(m_rec.commands.size(), 1);
    QCOMPARE(m_rec.commands.at(0).code, code);
    QCOMPARE(m_rec.commands.at(0).stop, 0);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(m_rec.commands.size(), 2);
    QCOMPARE(m_rec.commands.at(1).code, code);
    QCOMPARE(m_rec.commands.at(1).stop, 1);
    QCOMPARE(m_rec.posted.size(), 0);  // the panel sends commands only through the front
}

// These are the codes of the buttons that stay checked. They send their code on release, and the
// stop value follows the checked state.
void TestPtzContralWidget::switches_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::newRow("scan") << "scan" << 44;
    QTest::newRow("pattern") << "pattern" << 48;
    QTest::newRow("tour") << "tour" << 14;
    QTest::newRow("light") << "light" << 16;
    QTest::newRow("wiper") << "wiper" << 15;
    QTest::newRow("pad centre") << "centre" << 40;
}

void TestPtzContralWidget::switches()
{
    QFETCH(QString, button);
    QFETCH(int, code);
    PlayLive(m_ctx.get(), 0, kVendor2, 1);
    CachePresets(kVendor2, 1, {});
    Activate(0);
    CPushButton *b = ButtonByName(button);
    QVERIFY(b && b->isEnabled());
    // The release after this press checks the switch and sends stop 0. Click() then unchecks it
    // and sends stop 1, so the switch ends unchecked after two commands.
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    QCOMPARE(m_rec.commands.size(), 0);  // a switch sends on release only
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    Click(b);
    QCOMPARE(m_rec.commands.size(), 2);
    QCOMPARE(m_rec.commands.at(0).code, code);
    QCOMPARE(m_rec.commands.at(0).stop, 0);
    QCOMPARE(m_rec.commands.at(1).code, code);
    QCOMPARE(m_rec.commands.at(1).stop, 1);
    QVERIFY(!b->isChecked());
}

// Each command carries the speed, preset and tour as they stand when it is sent. The preset and
// tour are the combo index plus one, so index 6 gives preset 7 and index 2 gives tour 3.
void TestPtzContralWidget::sliderSpeedGoesWithTheNextCommand()
{
    PlayLive(m_ctx.get(), 0, kVendor2, 1);
    CachePresets(kVendor2, 1, {});
    Activate(0);
    m_panel->m_sliderSpeed->setValue(12);
    QCOMPARE(m_panel->m_lbSpeedValue->text(), QStringLiteral("12"));
    QCOMPARE(m_panel->GetSpeed(), 12);
    m_panel->m_cmbPreset->setCurrentIndex(6);
    m_panel->m_cmbCruise->setCurrentIndex(2);
    Click(m_panel->m_pad->m_btnUp);
    QCOMPARE(m_rec.commands.size(), 2);
    QCOMPARE(m_rec.commands.at(0).code, 0);
    QCOMPARE(m_rec.commands.at(0).speed, 12);
    QCOMPARE(m_rec.commands.at(0).preset, 7);
    QCOMPARE(m_rec.commands.at(0).cruise, 3);
    // A typed tour that is not a number gives tour 0.
    m_panel->m_cmbCruise->setEditText(QStringLiteral("x"));
    m_panel->slot_CruiseValueChange(0);
    QCOMPARE(m_ctx->nPtzCruise.load(), 0);
}

void TestPtzContralWidget::windowWithoutVideoDisablesAndShowsBareNumbers()
{
    CachePresets(kVendor2, 1, {Preset(1, 5, "Gate")});
    PlayLive(m_ctx.get(), 0, kVendor2, 1);
    Activate(0);
    QCOMPARE(m_panel->m_cmbPreset->itemText(4), QStringLiteral("5-Gate"));
    // EmitChecked checks the switches by hand, so the activation below has checked switches to
    // clear.
    m_panel->m_btnScan->EmitChecked(true);
    m_panel->m_btnLight->EmitChecked(true);
    m_panel->m_pad->m_btnCentre->EmitChecked(true);

    // A window without video disables every PTZ control and unchecks every switch. The preset list
    // and the speed slider stay enabled, the list goes back to the bare numbers 1 to 255, and no
    // preset request is posted.
    StopWindow(m_ctx.get(), 3);
    Activate(3);
    for (QWidget *w : QList<QWidget *>{m_panel->m_pad, m_panel->m_btnZoomAdd, m_panel->m_btnZoomDel,
                                       m_panel->m_btnFocusAdd, m_panel->m_btnFocusDel, m_panel->m_btnIrisAdd,
                                       m_panel->m_btnIrisDel, m_panel->m_btnPresetCall, m_panel->m_btnConfig,
                                       m_panel->m_btnCruise, m_panel->m_btnScan, m_panel->m_btnPattern,
                                       m_panel->m_btnLight, m_panel->m_btnWiper})
        QVERIFY(!w->isEnabled());
    for (CPushButton *b : {m_panel->m_btnCruise, m_panel->m_btnScan, m_panel->m_btnPattern, m_panel->m_btnLight,
                           m_panel->m_btnWiper, m_panel->m_pad->m_btnCentre})
        QVERIFY(!b->isChecked());
    QVERIFY(m_panel->m_cmbPreset->isEnabled());
    QVERIFY(m_panel->m_sliderSpeed->isEnabled());
    for (int i = 0; i < 255; ++i)
        QCOMPARE(m_panel->m_cmbPreset->itemText(i), QString::number(i + 1));
    QCOMPARE(m_rec.CountPosted(CMD_GET_PRESETS), 0);

    // A channel without names after one with names shows bare numbers too.
    Activate(0);
    // Going back to window 0 shows the cached names again. Channel 2's preset 5 has an empty name,
    // so it shows "5" and the "Gate" name from channel 1 does not carry over.
    QCOMPARE(m_panel->m_cmbPreset->itemText(4), QStringLiteral("5-Gate"));
    CachePresets(kVendor2, 2, {Preset(2, 5, "")});
    PlayLive(m_ctx.get(), 1, kVendor2, 2);
    Activate(1);
    QCOMPARE(m_panel->m_cmbPreset->itemText(4), QStringLiteral("5"));
}

void TestPtzContralWidget::vendorOneLeavesSwitchesDisabled()
{
    // Vendor 1 keeps the pad, the zoom buttons and preset call enabled, but leaves every switch
    // disabled.
    PlayLive(m_ctx.get(), 0, kVendor1, 0);
    Activate(0);
    QVERIFY(m_panel->m_pad->isEnabled());
    QVERIFY(m_panel->m_btnZoomAdd->isEnabled());
    QVERIFY(m_panel->m_btnPresetCall->isEnabled());
    for (CPushButton *b : {m_panel->m_btnCruise, m_panel->m_btnScan, m_panel->m_btnPattern, m_panel->m_btnLight,
                           m_panel->m_btnWiper})
        QVERIFY(!b->isEnabled());
    QCOMPARE(m_rec.CountPosted(CMD_GET_PRESETS), 0);  // only vendor 2 has names

    // A device the data center does not hold counts as vendor 2 for enabling.
    PlayLive(m_ctx.get(), 1, kMissing, 0);
    Activate(1);
    QVERIFY(m_panel->m_btnScan->isEnabled());
    QCOMPARE(m_rec.CountPosted(CMD_GET_PRESETS), 0);
}

// On activation the panel reads the run state stored under the channel key of the device and
// channel. Running function 3 checks the tour switch, byLight checks the light, and the scan
// switch that was checked beforehand is cleared.
void TestPtzContralWidget::runStateOnActivation()
{
    PTZ_RUN_STATE state;
    state.runningFunction = 3;
    state.byLight = 1;
    CDataCenter::GetInstance()->SetPtzRunState(MakeChannelKey(kVendor4, 6), state);
    PlayLive(m_ctx.get(), 2, kVendor4, 6);
    m_panel->m_btnScan->EmitChecked(true);
    Activate(2);
    QVERIFY(m_panel->m_btnCruise->isChecked());
    QVERIFY(!m_panel->m_btnScan->isChecked());
    QVERIFY(m_panel->m_btnLight->isChecked());
    QVERIFY(!m_panel->m_btnWiper->isChecked());
    QVERIFY(m_rec.commands.isEmpty());  // showing the state sends nothing
}

void TestPtzContralWidget::presetNamesAskedOnceAndShown()
{
    PlayLive(m_ctx.get(), 4, kVendor2, 3);
    Activate(4);
    // Activating a vendor 2 channel whose presets are not cached posts exactly one CMD_GET_PRESETS
    // request. The request carries the channel, the device and nParam4 1.
    QCOMPARE(m_rec.posted.size(), 1);
    const PROCESS_MSG request = m_rec.posted.at(0);
    QCOMPARE(request.nCommand, int(CMD_GET_PRESETS));
    QCOMPARE(request.nKind, int(MSG_REQUEST));
    QCOMPARE(request.nChannel, 3);
    QCOMPARE(request.nParam4, 1);
    QCOMPARE(request.nDeviceId, kVendor2);
    QCOMPARE(request.nParam2, 0);
    QCOMPARE(request.nContextId, 0);

    // The configuration module caches the answer, then the reply comes.
    CachePresets(kVendor2, 3, {Preset(3, 5, "Gate"), Preset(3, 6, "")});
    // The reply arrives on a thread of its own, so the panel must not touch the combo box until
    // DrainGui lets the GUI thread run.
    ReplyOnMessageThread(request, 0, [this](const PROCESS_MSG &q, const PROCESS_MSG &r) {
        m_panel->OnResponse(q, r);
    });
    QCOMPARE(m_panel->m_cmbPreset->itemText(4), QStringLiteral("5"));  // not yet: GUI thread only
    QVERIFY(DrainGui(m_panel.get()));
    QCOMPARE(m_panel->m_cmbPreset->itemText(4), QStringLiteral("5-Gate"));
    // Preset 6 has an empty name, so it shows only its number.
    QCOMPARE(m_panel->m_cmbPreset->itemText(5), QStringLiteral("6"));
    QCOMPARE(m_rec.posted.size(), 1);  // the reply asks nothing more
}

void TestPtzContralWidget::presetReplyForAnotherChannelChangesNothing()
{
    PlayLive(m_ctx.get(), 0, kVendor2, 4);
    PlayLive(m_ctx.get(), 1, kVendor2, 5);
    Activate(0);
    QCOMPARE(m_rec.posted.size(), 1);
    // Names for the shown channel arrive in the cache by another road; a
    // reply for the channel of window 1 must not redraw window 0's list.
    CachePresets(kVendor2, 4, {Preset(4, 2, "Door")});
    CachePresets(kVendor2, 5, {Preset(5, 2, "Yard")});
    // This request names channel 5, the channel of window 1, while window 0 is the one shown. Only
    // the request the panel posted for channel 4 may redraw the list, and item 1 is preset 2.
    PROCESS_MSG other;
    other.nCommand = CMD_GET_PRESETS;
    other.nChannel = 5;
    other.nDeviceId = kVendor2;
    other.nParam4 = 1;
    ReplyOnMessageThread(other, 0, [this](const PROCESS_MSG &q, const PROCESS_MSG &r) { m_panel->OnResponse(q, r); });
    QVERIFY(DrainGui(m_panel.get()));
    QCOMPARE(m_panel->m_cmbPreset->itemText(1), QStringLiteral("2"));

    // The shown channel's own reply redraws it.
    ReplyOnMessageThread(m_rec.posted.at(0), 0,
                         [this](const PROCESS_MSG &q, const PROCESS_MSG &r) { m_panel->OnResponse(q, r); });
    QVERIFY(DrainGui(m_panel.get()));
    QCOMPARE(m_panel->m_cmbPreset->itemText(1), QStringLiteral("2-Door"));
}

void TestPtzContralWidget::presetNamesThroughTheMessageRoad()
{
    // A real message road runs here, with PresetHub as its logic module. The side panel forwards
    // replies, and the panel's post goes through the road, so the request, the cache, the reply
    // and the redraw all take the real path.
    m_ctx->SetLogicMdlFactory([this]() { return new PresetHub(m_ctx.get()); });
    CMessageRoad road(m_ctx.get(), nullptr);
    SidePanel side;
    side.panel = m_panel.get();
    road.SetSidePanel(&side);
    road.StartMessageThread();
    PTZ_SERVICES services = m_rec.Services();
    services.post = [&road](PROCESS_MSG &msg) { return road.PostMessage(msg); };
    PTZContralWidget panel(nullptr, services);
    // The side panel is switched to this local panel, which is the one whose requests go through
    // the road.
    side.panel = &panel;

    PlayLive(m_ctx.get(), 6, kVendor2, 7);
    m_ctx->nActiveLiveWnd = 6;
    panel.SetActiveWnd(6);
    // QTRY_COMPARE keeps the event loop running until the reply from the message thread has
    // reached the combo box.
    QTRY_COMPARE(panel.m_cmbPreset->itemText(4), QStringLiteral("5-Gate"));
    QVERIFY(side.thread && side.thread != QThread::currentThread());
    // The road is detached from the local side panel, its thread is stopped, and then the logic
    // module is released, all before the locals go out of scope.
    road.SetSidePanel(nullptr);
    QVERIFY(road.StopMessageThread());
    m_ctx->ReleaseLogicMdl();
}

void TestPtzContralWidget::functionReplyChecksOnlyItsSwitch()
{
    PlayLive(m_ctx.get(), 0, kVendor4, 2);
    PlayLive(m_ctx.get(), 1, kVendor4, 3);
    Activate(0);
    for (CPushButton *b : {m_panel->m_btnCruise, m_panel->m_btnScan, m_panel->m_pad->m_btnCentre,
                           m_panel->m_btnLight})
        b->EmitChecked(true);
    // Both channels hold the same run state, so only the reply's channel and function decide what
    // changes.
    PTZ_RUN_STATE state;
    state.runningFunction = 2;
    CDataCenter::GetInstance()->SetPtzRunState(MakeChannelKey(kVendor4, 2), state);
    CDataCenter::GetInstance()->SetPtzRunState(MakeChannelKey(kVendor4, 3), state);

    // Sends a CMD_PTZ_FUNCTION reply for the given channel and function from the message thread,
    // then lets the GUI thread apply it.
    auto reply = [this](int channel, int function) {
        PROCESS_MSG q;
        q.nCommand = CMD_PTZ_FUNCTION;
        q.nDeviceId = kVendor4;
        q.nChannel = channel;
        q.nParam2 = function;
        ReplyOnMessageThread(q, 0, [this](const PROCESS_MSG &a, const PROCESS_MSG &b) { m_panel->OnResponse(a, b); });
        QVERIFY(DrainGui(m_panel.get()));
    };
    // A function reply of a channel that is not shown, and a function that is
    // not a switch, leave the switches.
    reply(3, 48);
    reply(2, 16);
    QVERIFY(m_panel->m_btnCruise->isChecked());
    QVERIFY(!m_panel->m_btnPattern->isChecked());

    // A pattern reply for the shown channel checks pattern and unchecks the tour, scan and centre
    // switches. The light switch stays as it was, and nothing is sent.
    reply(2, 48);
    QVERIFY(m_panel->m_btnPattern->isChecked());
    QVERIFY(!m_panel->m_btnCruise->isChecked());
    QVERIFY(!m_panel->m_btnScan->isChecked());
    QVERIFY(!m_panel->m_pad->m_btnCentre->isChecked());
    QVERIFY(m_panel->m_btnLight->isChecked());  // light and wiper are not touched
    QVERIFY(m_rec.commands.isEmpty());
}

void TestPtzContralWidget::configButtonOpensTheVendorsDialog()
{
    PlayLive(m_ctx.get(), 0, kVendor2, 1);
    CachePresets(kVendor2, 1, {});
    Activate(0);
    // A vendor 2 device opens FunctionDialog, filled with the window, device and channel. A vendor
    // 4 device opens FunctionDialogEx instead, and activating a new window hides both dialogs.
    m_panel->m_btnConfig->click();
    QVERIFY(m_panel->FunctionDialog()->isVisible());
    QVERIFY(m_panel->FunctionDialogEx()->isHidden());
    QCOMPARE(m_panel->FunctionDialog()->Window(), 0);
    QCOMPARE(m_panel->FunctionDialog()->DeviceId(), kVendor2);
    QCOMPARE(m_panel->FunctionDialog()->Channel(), 1);

    PlayLive(m_ctx.get(), 1, kVendor4, 2);
    Activate(1);
    QVERIFY(m_panel->FunctionDialog()->isHidden());  // a new active window hides them
    m_panel->m_btnConfig->click();
    QVERIFY(m_panel->FunctionDialogEx()->isVisible());
    QCOMPARE(m_panel->FunctionDialogEx()->Vendor(), 4);

    // A missing device opens nothing.
    m_panel->FunctionDialogEx()->hide();
    PlayLive(m_ctx.get(), 2, kMissing, 0);
    Activate(2);
    // The slot is called directly, and with a device the data center does not hold it opens
    // neither dialog.
    m_panel->slot_btnConfig();
    QVERIFY(m_panel->FunctionDialog()->isHidden());
    QVERIFY(m_panel->FunctionDialogEx()->isHidden());
}

void TestPtzContralWidget::dialogButtonsReachTheFront()
{
    // The dialogs are never shown here, yet their buttons still take the synthetic mouse events.
    // Each button sends its code once, on release, with stop 0.
    const QList<QPair<QToolButton *, int>> buttons = {
        {m_panel->FunctionDialogEx()->m_btnSetLeft, 42}, {m_panel->FunctionDialogEx()->m_btnSetRignt, 43},
        {m_panel->FunctionDialog()->m_btnStartSet, 46}, {m_panel->FunctionDialog()->m_btnStopSet, 47}};
    for (const auto &[button, code] : buttons) {
        m_rec.commands.clear();
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QCOMPARE(m_rec.commands.size(), 0);
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QCOMPARE(m_rec.commands.size(), 1);
        QCOMPARE(m_rec.commands.at(0).code, code);
        QCOMPARE(m_rec.commands.at(0).stop, 0);
    }
}

QTEST_MAIN(TestPtzContralWidget)
#include "tst_ptzcontralwidget.moc"
