// The live grid end to end: 64 panes registered as live windows 0-63, live
// video of a simulated channel opened through the device layer into pane 5,
// shown there frame after frame, and the pane idle again after the close.
#include "platform/standins/videopane/VideoWndGrid.h"

#include "core/appcontext/AppContext.h"
#include "devicelayer/logic/LogicMdl.h"
#include "support/LiveTestSupport.h"

#include <QtTest>

using namespace livetest;

namespace {
constexpr int kGate = 1;       // CAMA, vendor 0
constexpr int kLiveWindow = 1;
constexpr int kStreamSub = 2;
} // namespace

class TestVideoWndLive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveVideoInPaneFive();

private:
    int Request(PROCESS_MSG m);
    StandIns m_sim;
    CLogicMdl *m_hub = nullptr;
    UiLog m_ui;
    // Pre-incremented in Request, so the first request carries 101 and each later one a fresh
    // sequence that its response is matched by.
    unsigned m_nextSeq = 100;
};

void TestVideoWndLive::initTestCase()
{
    QVERIFY(m_sim.SetUp());
    QVERIFY(StoreDevice(kGate, FixtureDevices()[0], "Gate Recorder"));
    m_hub = new CLogicMdl();
    // Responses and notifies from the hub land in m_ui, which Request and the test's wait loops
    // search.
    m_hub->SetUiCallback(&UiLog::Callback, &m_ui);
}

void TestVideoWndLive::cleanupTestCase()
{
    // The hub goes first, then pending events run, and only then are the targets cleared: the
    // panes belonged to the test's local grid and are already destroyed, so the context must not
    // keep pointing at them.
    delete m_hub;
    m_hub = nullptr;
    QCoreApplication::processEvents();
    for (int i = 0; i < CAppContext::LIVE_WINDOWS; ++i)
        CAppContext::Instance()->SetLiveWindowTarget(nullptr, 0, i);
    CDecodeChannelPool::DestroyInstance();
}

// Submits the message as a request, polls the UI log until a response with the same sequence
// appears, and returns that response's result.
int TestVideoWndLive::Request(PROCESS_MSG m)
{
    m.nKind = MSG_REQUEST;
    m.nSeq = ++m_nextSeq;
    const unsigned seq = m.nSeq;
    m_hub->SubmitFromUi(m);
    QList<PROCESS_MSG> found;
    const bool answered = WaitUntil([&] {
        found = m_ui.Find([seq](const PROCESS_MSG &r) { return r.nKind == MSG_RESPONSE && r.nSeq == seq; });
        return !found.isEmpty();
    });
    // INT_MIN marks a wait that timed out, apart from any real result.
    return answered ? found.first().nResult : INT_MIN;
}

void TestVideoWndLive::liveVideoInPaneFive()
{
    CVideoWndGrid grid(nullptr, WND_TYPE_LIVE, 64);
    grid.resize(1280, 960);
    // Of the 64 panes only 16 are shown; pane 5 falls among them, which the visibility check below
    // relies on.
    grid.SetShowWndNo(16);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    CAppContext *context = CAppContext::Instance();
    for (int i = 0; i < 64; ++i) {
        CVideoPane *pane = grid.GetHWND(i);
        QVERIFY(pane);
        // Live window i is bound to pane i and its native handle.
        context->SetLiveWindowTarget(pane, pane->NativeHandle(), i);
    }
    CVideoPane *pane = grid.GetHWND(5);
    QVERIFY(pane->isVisible());

    // Log the device in through the log-in module, then open channel 3 into
    // pane 5 as the live front does.
    PROCESS_MSG queue;
    queue.nCommand = CMD_ADD_LOGIN_QUEUE;
    queue.nKind = MSG_NOTIFY;
    queue.nDeviceId = kGate;
    // Queued as a notify with no wait; the log-in request follows.
    m_hub->SubmitFromUi(queue);
    PROCESS_MSG login;
    login.nCommand = CMD_LOGIN_DEVICE;
    login.nDeviceId = kGate;
    const int loggedIn = Request(login);
    // Both 0 and 1 count as a successful log-in.
    QVERIFY(loggedIn == 0 || loggedIn == 1);

    PROCESS_MSG open;
    open.nCommand = CMD_OPEN_VIDEO;
    open.nKind = MSG_NOTIFY;
    open.nDeviceId = kGate;
    open.nChannel = 3;
    open.nParam2 = kStreamSub;
    open.nParam3 = kLiveWindow;
    // The pane travels as a pointer-sized integer and its index in nParam9; the open result is
    // found by nParam4 == 5.
    open.nParam5 = reinterpret_cast<intptr_t>(pane);
    open.nParam9 = 5;
    m_hub->SubmitFromUi(open);
    QVERIFY(WaitUntil([&] {
        return !m_ui.Find([](const PROCESS_MSG &r) {
                        return r.nKind == MSG_NOTIFY && r.nCommand == CMD_VIDEO_OPEN_RESULT && r.nParam4 == 5;
                    }).isEmpty();
    }));
    // Gives ResetWnd a title to clear.
    grid.SetTitle(5, QStringLiteral("Gate Recorder - 4"));

    unsigned first = 0, second = 0;
    QVERIFY(WaitForPicture(pane, "CAMA", 3, 0, &first));
    // The second wait starts from the first frame's number, so first < second shows frames keep
    // arriving.
    QVERIFY(WaitForPicture(pane, "CAMA", 3, first, &second));
    QVERIFY(first < second);
    // Only pane 5 shows it.
    QVERIFY(grid.GetHWND(4)->FrameImage().isNull());
    QVERIFY(grid.GetHWND(6)->FrameImage().isNull());

    PROCESS_MSG close;
    close.nCommand = CMD_CLOSE_VIDEO_BY_WND;
    close.nDeviceId = kGate;
    close.nChannel = 3;
    close.nParam4 = kLiveWindow;
    close.nParam5 = reinterpret_cast<intptr_t>(pane);
    QCOMPARE(Request(close), 0);
    grid.ResetWnd(5);
    QVERIFY(pane->FrameImage().isNull());
    QVERIFY(grid.Title(5).isEmpty());
    QCOMPARE(grid.WndBtnState(5, BTN_RECORD), 0);
    // The pane counts as idle only once the player holds no windows.
    QVERIFY(WaitUntil([] { return NewPlayer::Instance()->WindowCount() == 0; }));
    // Nothing draws into it any more.
    bool marker = false;
    // QTRY_VERIFY keeps the event loop running until the 100 ms timer fires, so any late frame
    // would be drawn before the last check.
    QTimer::singleShot(100, this, [&] { marker = true; });
    QTRY_VERIFY(marker);
    QVERIFY(pane->FrameImage().isNull());

    PROCESS_MSG logout;
    logout.nCommand = CMD_LOGOUT_DEVICE;
    logout.nDeviceId = kGate;
    // The log-out result is not checked.
    Request(logout);
}

QTEST_MAIN(TestVideoWndLive)
#include "tst_videownd_live.moc"
