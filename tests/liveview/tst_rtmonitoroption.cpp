// The live-view side panel: its sections, the PTZ right, the wheel, and what
// it routes from the message thread and the main window to the tree, the PTZ
// panel and the tools.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/datacenter/DataCenter.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "liveview/ColorControlWidget.h"
#include "liveview/PTZContralWidget.h"
#include "liveview/RTMonitorOption.h"
#include "liveview/devicetree/DeviceTreeWidget.h"
#include "liveview/devicetree/MyTreeWidget.h"
#include "support/DeviceTreeFixture.h"
#include "support/PtzTestSupport.h"
#include "uikit/ToolBox.h"

#include <QComboBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <memory>
#include <thread>

using namespace ptztest;

namespace {

// Ids used by the tree fixture and by the lookups below: one group, a DVR whose spec gives it 4
// channels, and a second device with an address.
enum : int { kGroup = 1, kDvr = 10, kPtzCam = 20 };

// A parent with the main window's slot for the window count.
class CCountParent : public QWidget
{
    Q_OBJECT
public:
    // Every count received, in order.
    QList<int> counts;
public slots:
    // The panel's window-count requests arrive here; windowCountAndAlarmVideoRequests expects them
    // to come in as {9, 16}.
    void slot_changeWndNum(int count) { counts << count; }
};

// Runs the call on a new thread and joins it, so the call is made off the GUI thread and has
// returned before the test goes on; its effects on widgets still wait for DrainGui.
void OnMessageThread(const std::function<void()> &call)
{
    std::thread thread(call);
    thread.join();
}

// Finds a device's tree row through the pointer held by its DEVICE_INFO copy; an id the data
// centre does not know gives nullptr.
QTreeWidgetItem *DeviceRow(int id)
{
    const std::optional<DEVICE_INFO> device = CDataCenter::GetInstance()->CopyDevice(id);
    return device ? static_cast<QTreeWidgetItem *>(device->pTreeItem) : nullptr;
}

// Presses and releases at (5, 5) inside the title, as a click would.
void PressTitle(CElasticWnd *section)
{
    QWidget *title = section->TitleWidget();
    QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

} // namespace

// Each test builds its own panel through Make and drops it in cleanup; the tree fixture is built
// once for the whole run.
class TestRTMonitorOption : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void sections();
    void ptzSectionByRight_data();
    void ptzSectionByRight();
    void wheelDoesNotScroll();
    void notificationsReachTheirOwner();
    void repliesAndActiveWindowReachThePtzPanel();
    void windowCountAndAlarmVideoRequests();
    void detachRunsBeforeTheSectionsGo();

private:
    // Gives the panel the recorder's PTZ services, so PTZ requests are counted in m_rec.
    std::unique_ptr<CRTMonitorOption> Make(QWidget *parent = nullptr);

    Recorder m_rec;
    std::unique_ptr<CRTMonitorOption> m_panel;
};

void TestRTMonitorOption::initTestCase()
{
    // Turns off debug output of the default category.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    CAppContext::Instance()->LoadTreeIcons();
    // The group and both devices are added once and shared by every test.
    treetest::AddGroup(kGroup, kGroup, "Site");
    treetest::DeviceSpec dvr{kDvr, kGroup, "Dvr", 4, DEVICE_TYPE_DVR};
    QVERIFY(treetest::AddDevice(dvr));
    treetest::DeviceSpec cam{kPtzCam, kGroup, "Dome", 8, DEVICE_TYPE_DVR, 0, 0, 2};
    cam.address = "10.0.0.20";
    QVERIFY(treetest::AddDevice(cam));
}

void TestRTMonitorOption::init()
{
    // Each test starts as "admin", with window 0 active and windows 0 to 3 stopped.
    CDataCenter::GetInstance()->SetUserName(QStringLiteral("admin"));
    CAppContext *ctx = CAppContext::Instance();
    ctx->nActiveLiveWnd = 0;
    for (int i = 0; i < 4; ++i)
        StopWindow(ctx, i);
    m_rec = Recorder();
    m_rec.context = ctx;
}

void TestRTMonitorOption::cleanup()
{
    m_panel.reset();
}

void TestRTMonitorOption::cleanupTestCase()
{
    CDataCenter::ReleaseInstance();
}

std::unique_ptr<CRTMonitorOption> TestRTMonitorOption::Make(QWidget *parent)
{
    RTMONITOR_SERVICES services;
    services.ptz = m_rec.Services();
    return std::make_unique<CRTMonitorOption>(parent, services);
}

void TestRTMonitorOption::sections()
{
    m_panel = Make();
    CElasticWnd *devices = m_panel->SectionWidget(CRTMonitorOption::SECTION_DEVICES);
    CElasticWnd *ptz = m_panel->SectionWidget(CRTMonitorOption::SECTION_PTZ);
    CElasticWnd *tools = m_panel->SectionWidget(CRTMonitorOption::SECTION_TOOLS);
    // Each section's body is the matching panel widget.
    QCOMPARE(devices->BodyWidget(), static_cast<QWidget *>(m_panel->DeviceTree()));
    QCOMPARE(ptz->BodyWidget(), static_cast<QWidget *>(m_panel->PtzPanel()));
    QCOMPARE(tools->BodyWidget(), static_cast<QWidget *>(m_panel->ToolsPanel()));
    // A screen-division title exists but is hidden within the content.
    QVERIFY(m_panel->ScreenDivTitle() && !m_panel->ScreenDivTitle()->isVisibleTo(m_panel->Content()));
    // A height of 900 gives the sections room; waiting for the window to be exposed makes the
    // isVisible checks meaningful.
    m_panel->resize(m_panel->width(), 900);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));

    // Device list open and pinned, PTZ open, tools collapsed.
    QVERIFY(devices->IsAlwaysExpanded());
    QVERIFY(m_panel->DeviceTree()->isVisible());
    QVERIFY(ptz->IsExpanded());
    QVERIFY(m_panel->PtzPanel()->isVisible());
    QVERIFY(!tools->IsExpanded());
    QVERIFY(!m_panel->ToolsPanel()->isVisible());

    // The device list's title does not collapse it; the tools' title opens
    // the tools.
    PressTitle(devices);
    QVERIFY(m_panel->DeviceTree()->isVisible());
    PressTitle(tools);
    QVERIFY(tools->IsExpanded());
    QVERIFY(m_panel->ToolsPanel()->isVisible());
}

void TestRTMonitorOption::ptzSectionByRight_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<unsigned>("power");
    QTest::addColumn<bool>("ptz");
    // Admin gets the PTZ section with power 0; for another user only bit 2 of UserPower decides:
    // 0xFF without bit 2 (0xFB) hides it, bit 2 alone (4) shows it.
    QTest::newRow("administrator") << "admin" << 0u << true;
    QTest::newRow("user without right 2") << "bob" << unsigned(0xFF & ~(1u << 2)) << false;
    QTest::newRow("user with right 2 only") << "bob" << (1u << 2) << true;
}

void TestRTMonitorOption::ptzSectionByRight()
{
    QFETCH(QString, user);
    QFETCH(unsigned, power);
    QFETCH(bool, ptz);
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetUserName(user);
    // The power is set in the data centre's user record before the panel is built.
    dc->GetUserInfo()->UserPower = power;
    m_panel = Make();
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    QCOMPARE(m_panel->SectionWidget(CRTMonitorOption::SECTION_PTZ)->isVisible(), ptz);
    QVERIFY(m_panel->SectionWidget(CRTMonitorOption::SECTION_DEVICES)->isVisible());
    QVERIFY(m_panel->SectionWidget(CRTMonitorOption::SECTION_TOOLS)->isVisible());
    // Set back to 0 so later tests are not affected.
    dc->GetUserInfo()->UserPower = 0;
}

void TestRTMonitorOption::wheelDoesNotScroll()
{
    m_panel = Make();
    // A height of 120 makes the content taller than the panel, so the scroll bar has a range.
    m_panel->resize(m_panel->width(), 120);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    QScrollBar *bar = m_panel->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);  // there is something to scroll
    QCOMPARE(bar->value(), 0);
    const QPointF at(10, 60);
    // One wheel notch down (-120) is sent to the viewport; the bar must stay at 0.
    QWheelEvent wheel(at, m_panel->viewport()->mapToGlobal(at.toPoint()), QPoint(0, -120), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_panel->viewport(), &wheel);
    QCOMPARE(bar->value(), 0);
}

void TestRTMonitorOption::notificationsReachTheirOwner()
{
    m_panel = Make();
    CDeviceTreeWidget *tree = m_panel->DeviceTree();
    QTreeWidgetItem *dvr = DeviceRow(kDvr);
    QVERIFY(tree->IsTreeRow(dvr));
    // The DVR row has no channel rows yet; they only appear after the login-state notice below.
    QCOMPARE(dvr->childCount(), 0);
    CDataCenter::GetInstance()->SetDeviceState(kDvr, DEVICE_STATE_LOGGED_IN);

    // The active window shows the DVR's channel 2.
    PlayLive(CAppContext::Instance(), 0, kDvr, 2);
    QSignalSpy colour(m_panel->ToolsPanel(), &CToolsWidget::sig_setColor);

    PROCESS_MSG log;
    log.nCommand = CMD_LOG_RECORD;
    log.nKind = MSG_NOTIFY;
    log.nDeviceId = kDvr;
    ColorValueMsg value;
    // Brightness 11, contrast 22, saturation 33 and hue 44 for channel 2 of the DVR, packed into
    // the message by To.
    value.deviceId = kDvr;
    value.channel = 2;
    value.brightness = 11;
    value.contrast = 22;
    value.saturation = 33;
    value.hue = 44;
    PROCESS_MSG colourMsg;
    colourMsg.nCommand = CMD_COLOR_VALUE;
    colourMsg.nKind = MSG_NOTIFY;
    value.To(colourMsg);
    PROCESS_MSG state;
    state.nCommand = CMD_DEVICE_LOGIN_STATE;
    state.nKind = MSG_NOTIFY;
    state.nDeviceId = kDvr;
    // Both notices are delivered from another thread.
    OnMessageThread([&] {
        m_panel->OnNotify(log);
        m_panel->OnNotify(colourMsg);
    });
    QVERIFY(DrainGui(m_panel.get()));
    // Neither the log record nor the colour value touches the tree.
    QCOMPARE(dvr->childCount(), 0);
    // The tools move their colour page (a tools panel without one shows
    // nothing).
    const bool colourPage = m_panel->ToolsPanel()->findChild<CColorControlWidget *>() != nullptr;
    QCOMPARE(colour.count(), colourPage ? 1 : 0);
    if (colourPage)
        QCOMPARE(colour.at(0), (QList<QVariant>{11, 22, 33, 44}));

    OnMessageThread([&] { m_panel->OnNotify(state); });
    QVERIFY(DrainGui(m_panel.get()));
    // The login-state notice makes the tree add the DVR's 4 channel rows and leaves the colour spy
    // unchanged.
    QCOMPARE(dvr->childCount(), 4);
    QCOMPARE(colour.count(), colourPage ? 1 : 0);
}

void TestRTMonitorOption::repliesAndActiveWindowReachThePtzPanel()
{
    m_panel = Make();
    PTZContralWidget *ptz = m_panel->PtzPanel();
    PlayLive(CAppContext::Instance(), 1, kPtzCam, 3);
    CAppContext::Instance()->nActiveLiveWnd = 1;
    // Making window 1 active, where the camera's channel 3 plays, posts one preset request for
    // that device and channel.
    m_panel->SetActiveWnd(1);
    QCOMPARE(m_rec.CountPosted(CMD_GET_PRESETS), 1);
    const PROCESS_MSG request = m_rec.posted.first();
    QCOMPARE(request.nDeviceId, kPtzCam);
    QCOMPARE(request.nChannel, 3);

    CachePresets(kPtzCam, 3, {Preset(3, 5, "Gate")});
    // The reply goes through the panel's OnResponse from another thread; the combo fills only once
    // DrainGui has run.
    ReplyOnMessageThread(request, 0, [this](const PROCESS_MSG &q, const PROCESS_MSG &r) { m_panel->OnResponse(q, r); });
    QVERIFY(DrainGui(m_panel.get()));
    // The cached preset 5, "Gate", shows as "5-Gate" at combo index 4.
    QCOMPARE(ptz->m_cmbPreset->itemText(4), QStringLiteral("5-Gate"));
}

void TestRTMonitorOption::windowCountAndAlarmVideoRequests()
{
    CCountParent parent;
    m_panel = Make(&parent);
    QSignalSpy alarmVideo(m_panel.get(), &CRTMonitorOption::sig_ShowAlarmVideoWnd);
    // Called with 9 through the ILiveLayoutPort interface and with 16 through the tree's signal;
    // both reach the parent, in that order.
    static_cast<ILiveLayoutPort *>(m_panel.get())->ChangeWndNum(9);
    emit m_panel->DeviceTree()->sig_ChangeWndNum(16);
    QCOMPARE(parent.counts, (QList<int>{9, 16}));
    // The tools panel's request surfaces once as the panel's sig_ShowAlarmVideoWnd.
    m_panel->ToolsPanel()->slot_showAlarmvideoWnd();
    QCOMPARE(alarmVideo.count(), 1);
    m_panel.reset();  // before its parent
}

void TestRTMonitorOption::detachRunsBeforeTheSectionsGo()
{
    m_panel = Make();
    int detached = 0;
    bool treeAlive = false;
    QPointer<CDeviceTreeWidget> tree = m_panel->DeviceTree();
    // The callback records how often it ran and whether the device tree still existed at that
    // moment.
    m_panel->SetDetach([&] {
        ++detached;
        treeAlive = !tree.isNull();
    });
    // Destroying the panel runs the callback once, while the tree still exists; the tree is gone
    // afterwards.
    m_panel.reset();
    QCOMPARE(detached, 1);
    QVERIFY(treeAlive);
    QVERIFY(tree.isNull());
}

// Creates the application object and runs every private slot of the class.
QTEST_MAIN(TestRTMonitorOption)
#include "tst_rtmonitoroption.moc"
