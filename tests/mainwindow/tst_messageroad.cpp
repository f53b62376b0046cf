#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/language/InitLanguage.h"
#include "devicelayer/logic/UiBridge.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MessageRoad.h"
#include "mainwindow/ports/PagePorts.h"
#include "support/CallbackGate.h"
#include "support/RecordingOwners.h"

#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using roadtest::Call;
using roadtest::CRecordingOwners;

namespace {

// A module that answers each request with result 10 + its id.
class CEchoModule : public CProcessBase
{
public:
    CEchoModule(int id, CLogicMdl *hub) : CProcessBase(hub, false), m_id(id) {}
    ~CEchoModule() override { Stop(); }
    int DealWithOneRequest(PROCESS_PACKET *) override { return 10 + m_id; }

private:
    int m_id;
};

// A context beside an empty folder, its road with every owner recorded, and
// (when asked) a hub of echo modules behind it.
struct Road
{
    QTemporaryDir dir;
    std::unique_ptr<CAppContext> ctx{new CAppContext(dir.path() + QStringLiteral("/bin"))};
    CRecordingOwners owners;
    std::unique_ptr<CMessageRoad> road;

    explicit Road(bool withHub, MESSAGE_ROAD_SETTINGS settings = MESSAGE_ROAD_SETTINGS(),
                  std::shared_ptr<CClock> clock = CClock::System())
    {
        road.reset(new CMessageRoad(ctx.get(), &owners, std::move(clock), settings));
        owners.RegisterWith(*road);
        if (withHub)
            InstallLogicBridge(ctx.get(), &OnLogicMdlMessage, ctx.get(), [](int id, CLogicMdl *hub) -> CProcessBase * {
                return new CEchoModule(id, hub);
            });
    }
    ~Road()
    {
        road.reset();  // the thread stops before the context goes
    }

    // A marker behind everything stored so far: an operation notice whose
    // param 7 is `tag`; waits until the dispatcher reached it.
    bool Drain(int tag)
    {
        PROCESS_MSG marker;
        marker.nCommand = CMD_LOG_RECORD;
        marker.nKind = MSG_NOTIFY;
        marker.nParam2 = 10;
        marker.nParam8 = tag;
        ctx->PostEvent(&marker);
        return owners.WaitFor([tag](const Call &c) { return c.owner == "operate-notice" && c.message.nParam8 == tag; });
    }
};

PROCESS_MSG Message(int command, int kind)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nKind = kind;
    return m;
}

// A playback window as a page is one: a QObject on the GUI thread that
// records, there, the playback events it is handed (their param 8).
class CPlaybackPage : public QObject, public IPlaybackWindow
{
public:
    explicit CPlaybackPage(QList<int> *seen) : m_seen(seen) {}
    void HandlePlaybackResponse(const PROCESS_MSG &, const PROCESS_MSG &) override {}
    void HandlePlaybackNotify(const PROCESS_MSG &message) override
    {
        QVERIFY(QThread::currentThread() == thread());
        m_seen->append(message.nParam8);
    }
    void SetWndMessage(int, const QString &) override {}

private:
    QList<int> *m_seen;
};

// The page's port, whose first call waits at a gate before it goes on: a
// dispatch that runs in the port for longer than any bound.
class CHeldPort : public CPlaybackWindowPort
{
public:
    CHeldPort(CPlaybackPage *page, CallbackGate *gate, std::atomic<bool> *done)
        : CPlaybackWindowPort(page, page), m_gate(gate), m_done(done)
    {
    }
    void HandlePlaybackNotify(const PROCESS_MSG &message) override
    {
        m_gate->Pass();
        CPlaybackWindowPort::HandlePlaybackNotify(message);
        *m_done = true;
    }

private:
    CallbackGate *m_gate;
    std::atomic<bool> *m_done;
};

} // namespace

class TestMessageRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void responseReachesItsOwnerOnce_data();
    void responseReachesItsOwnerOnce();
    void notificationReachesItsOwner_data();
    void notificationReachesItsOwner();
    void alarmGoesToTheAlarmThread();
    void volumeOnlyForTheActiveWindowWithSound_data();
    void volumeOnlyForTheActiveWindowWithSound();
    void decodePasswordErrorNamesItsWindow_data();
    void decodePasswordErrorNamesItsWindow();
    void linkageNobodyTakesIsDropped();
    void requestsFromTwoThreadsAtOnce();
    void handlerWaitingForAWorkerThatPostsDoesNotHang();
    void floodKeepsStoreOrder();
    void postWithoutHub();
    void storedEventWakesTheIdleThread();
    void stopIsPromptAndFinal();
    void stopThatTakesTooLongIsReported();
    void pageGoesWhileADispatchStillRunsInItsPort();
};

void TestMessageRoad::responseReachesItsOwnerOnce_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("owner");
    for (int code : {152, 153, 154, 156, 157, 158, 159, 202, 272, 352, 353})
        QTest::addRow("%d live front", code) << code << "live";
    for (int code = 252; code <= 261; ++code)
        QTest::addRow("%d side panel", code) << code << "side";
    QTest::newRow("262 host") << 262 << "host-get";
    QTest::newRow("263 host") << 263 << "host-set";
    for (int code : {264, 265, 267, 268, 269, 270, 271, 273})
        QTest::addRow("%d configuration front", code) << code << "configure";
    QTest::newRow("274 device page") << 274 << "device-net";
    QTest::newRow("275 device page") << 275 << "device-lan";
    for (int code : {402, 403, 404, 405, 406, 408})
        QTest::addRow("%d playback window", code) << code << "playback";
    QTest::newRow("407 consumed") << 407 << "";
    QTest::newRow("160 not a request") << 160 << "";
    QTest::newRow("276 not a request") << 276 << "";
}

void TestMessageRoad::responseReachesItsOwnerOnce()
{
    QFETCH(int, command);
    QFETCH(QString, owner);
    Road r(false);

    PROCESS_MSG request = Message(command, MSG_REQUEST);
    request.nDeviceId = 7;
    request.nParam3 = 41;
    request.nContextId = 5;
    r.ctx->AddPendingRequest(&request);
    QVERIFY(request.nSeq != 0);

    PROCESS_MSG response = request;
    response.nKind = MSG_RESPONSE;
    response.nResult = -3;
    response.nParam8 = 1234;  // the configuration command of 262 and 263
    response.nParam3 = 42;    // the module wrote into the answer
    r.ctx->PostEvent(&response);
    r.ctx->PostEvent(&response);  // a second answer finds no request
    r.road->StartMessageThread();
    QVERIFY(r.Drain(1));

    QList<Call> calls = r.owners.Calls();
    calls.removeLast();  // the marker
    if (owner.isEmpty()) {
        QVERIFY(calls.isEmpty());
    } else {
        QCOMPARE(calls.size(), 1);
        const Call &c = calls.first();
        QCOMPARE(c.owner, owner);
        QVERIFY(c.thread != QThread::currentThread());  // the message thread
        if (owner.startsWith("host")) {
            QCOMPARE(unsigned(c.a), request.nSeq);
            QCOMPARE(c.b, 1234);
            QCOMPARE(c.c, -3);
        } else {
            QCOMPARE(c.request.nKind, int(MSG_REQUEST));
            QCOMPARE(c.request.nParam3, 41);
            QCOMPARE(c.request.nSeq, request.nSeq);
            QCOMPARE(c.message.nKind, int(MSG_RESPONSE));
            QCOMPARE(c.message.nParam3, 42);
            QCOMPARE(c.message.nResult, -3);
            QCOMPARE(c.message.nContextId, 5);
        }
    }
    // The pending copy is gone in every case, 407 included.
    PROCESS_MSG none;
    QCOMPARE(r.ctx->TakePendingRequest(request.nSeq, &none), -1);
}

void TestMessageRoad::notificationReachesItsOwner_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("param2");
    QTest::addColumn<QString>("owner");
    for (int code : {1, 3, 4, 6, 10, 11, 14})
        QTest::addRow("%d live front", code) << code << 0 << "live-notify";
    QTest::newRow("5 alarm notice") << 5 << 3 << "alarm-notice";
    QTest::newRow("5 operation notice") << 5 << 10 << "operate-notice";
    QTest::newRow("7 playback window") << 7 << 0 << "playback-notify";
    QTest::newRow("9 device page") << 9 << 6 << "device-search";
    QTest::newRow("15 side panel") << 15 << 0 << "side-notify";
    QTest::newRow("0 consumed") << 0 << 0 << "";
    QTest::newRow("16 consumed") << 16 << 0 << "";
    QTest::newRow("101 consumed") << 101 << 0 << "";
}

void TestMessageRoad::notificationReachesItsOwner()
{
    QFETCH(int, command);
    QFETCH(int, param2);
    QFETCH(QString, owner);
    Road r(false);
    PROCESS_MSG note = Message(command, MSG_NOTIFY);
    note.nResult = 4;
    note.nChannel = 5;
    note.nParam2 = param2;
    note.nDeviceId = 9;
    r.ctx->PostEvent(&note);
    r.road->StartMessageThread();
    QVERIFY(r.Drain(2));

    QList<Call> calls = r.owners.Calls();
    calls.removeLast();
    if (owner.isEmpty()) {
        QVERIFY(calls.isEmpty());
        return;
    }
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().owner, owner);
    if (owner == "device-search") {
        QCOMPARE(calls.first().a, 4);
        QCOMPARE(calls.first().b, 5);
        QCOMPARE(calls.first().c, 6);
    } else {
        QCOMPARE(calls.first().message.nCommand, command);
        QCOMPARE(calls.first().message.nDeviceId, 9);
    }
}

void TestMessageRoad::alarmGoesToTheAlarmThread()
{
    Road r(false);
    ALARM_HANDLE_SERVICES services;
    services.context = r.ctx.get();
    CAlarmHandle alarms(services);
    alarms.Stop(-1);  // keeps what reaches it in its queue
    r.road->SetAlarmHandle(&alarms);

    PROCESS_MSG alarm = Message(CMD_DEVICE_ALARM, MSG_NOTIFY);
    alarm.nDeviceId = 3;
    r.ctx->PostEvent(&alarm);
    r.road->StartMessageThread();
    QVERIFY(r.Drain(3));
    QCOMPARE(alarms.QueuedCount(), 1);
    QCOMPARE(r.owners.Calls().size(), 1);  // only the marker
    r.road->SetAlarmHandle(nullptr);
}

void TestMessageRoad::volumeOnlyForTheActiveWindowWithSound_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("active, sound on, showing") << 2 << 1 << true << 4 << true;
    QTest::newRow("another window is active") << 1 << 1 << true << 4 << false;
    QTest::newRow("no active window") << -1 << 1 << true << 4 << false;
    QTest::newRow("sound off") << 2 << 1 << false << 4 << false;
    QTest::newRow("other channel") << 2 << 1 << true << 5 << false;
    QTest::newRow("window not live") << 2 << 0 << true << 4 << false;
}

void TestMessageRoad::volumeOnlyForTheActiveWindowWithSound()
{
    QFETCH(int, active);
    QFETCH(int, state);
    QFETCH(bool, sound);
    QFETCH(int, channel);
    QFETCH(bool, emitted);
    Road r(false);
    // The channel shows in windows 0 (sound on, not active) and 2.
    for (int i : {0, 2}) {
        CPlayWndInfo *wnd = r.ctx->GetWindow(i);
        wnd->nState = i == 2 ? state : 1;
        wnd->nDeviceId = 8;
        wnd->nChannel = 4;
        wnd->bSound = i == 2 ? sound : true;
    }
    r.ctx->nActiveLiveWnd = active;

    PROCESS_MSG volume = Message(CMD_VOLUME_VALUE, MSG_NOTIFY);
    volume.nDeviceId = 8;
    volume.nChannel = channel;
    volume.nParam2 = 7;
    r.road->DispatchMessage(volume);
    const QList<Call> calls = r.owners.CallsOf("volume");
    QCOMPARE(calls.size(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(calls.first().a, 7);
}

void TestMessageRoad::decodePasswordErrorNamesItsWindow_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("window");
    QTest::newRow("live 0") << 0 << "live-message" << 0;
    QTest::newRow("live 63") << 63 << "live-message" << 63;
    QTest::newRow("64 is playback 0") << 64 << "playback-message" << 0;
    QTest::newRow("72 is playback 8") << 72 << "playback-message" << 8;
    QTest::newRow("73 names no window") << 73 << "" << 0;
    QTest::newRow("79 names no window") << 79 << "" << 0;
    QTest::newRow("negative") << -1 << "" << 0;
}

void TestMessageRoad::decodePasswordErrorNamesItsWindow()
{
    QFETCH(int, index);
    QFETCH(QString, owner);
    QFETCH(int, window);
    Road r(false);
    PROCESS_MSG error = Message(CMD_DECODE_PASSWORD_ERROR, MSG_NOTIFY);
    error.nChannel = index;
    r.road->DispatchMessage(error);
    const QList<Call> calls = r.owners.Calls();
    if (owner.isEmpty()) {
        QVERIFY(calls.isEmpty());
        return;
    }
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().owner, owner);
    QCOMPARE(calls.first().a, window);
    QCOMPARE(calls.first().text,
             CInitLanguage::Instance()->GetString(QStringLiteral("Tip.Please input right decode password!")));
    if (owner == "live-message")
        QCOMPARE(calls.first().b, 0);
}

void TestMessageRoad::linkageNobodyTakesIsDropped()
{
    Road r(false);
    auto store = [&r] {
        ALARM_LINK_EVENT event;
        event.nDeviceId = 1;
        event.pLinkage = std::make_shared<CAlarmTypeLinkage>(0);
        return r.ctx->PushAlarmLinkEvent(&event);
    };
    PROCESS_MSG linkage = Message(CMD_ALARM_LINKAGE, MSG_NOTIFY);

    // With a live-video front the event is the front's to take.
    linkage.nChannel = store();
    r.road->DispatchMessage(linkage);
    QCOMPARE(r.owners.CallsOf("live-notify").size(), 1);
    ALARM_LINK_EVENT kept;
    QCOMPARE(r.ctx->TakeAlarmLinkEvent(unsigned(linkage.nChannel), &kept), 0);

    // Without one, the event and its rule copy go (the sanitizer build sees
    // a leak otherwise).
    r.road->SetLiveVideoFront(nullptr);
    linkage.nChannel = store();
    r.road->DispatchMessage(linkage);
    QCOMPARE(r.ctx->TakeAlarmLinkEvent(unsigned(linkage.nChannel), &kept), -1);
    QCOMPARE(r.owners.CallsOf("live-notify").size(), 1);
}

void TestMessageRoad::requestsFromTwoThreadsAtOnce()
{
    Road r(true);
    r.road->StartMessageThread();
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> ready{0};
        PROCESS_MSG sent[2];
        int posted[2] = {-2, -2};
        auto post = [&](int i) {
            sent[i] = Message(i == 0 ? CMD_CLOSE_VIDEO_BY_WND : CMD_LOGIN_DEVICE, MSG_REQUEST);
            sent[i].nParam3 = round * 2 + i;
            ++ready;
            while (ready.load() < 2) {
            }
            posted[i] = r.road->PostMessage(sent[i]);
        };
        std::thread a(post, 0), b(post, 1);
        a.join();
        b.join();
        QCOMPARE(posted[0], 0);
        QCOMPARE(posted[1], 0);
        QVERIFY(sent[0].nSeq != 0 && sent[1].nSeq != 0);
        QVERIFY(sent[0].nSeq != sent[1].nSeq);
    }
    QVERIFY(r.owners.WaitFor([&](const Call &) { return r.owners.CallsOf("live").size() == 2 * kRounds; }));
    QSet<unsigned> seqs;
    for (const Call &c : r.owners.CallsOf("live")) {
        QCOMPARE(c.request.nSeq, c.message.nSeq);
        QCOMPARE(c.request.nParam3, c.message.nParam3);  // its own request
        QCOMPARE(c.message.nResult, 10 + (c.message.nCommand == CMD_LOGIN_DEVICE ? MODULE_LOGIN : MODULE_REALPLAY));
        seqs.insert(c.message.nSeq);
    }
    QCOMPARE(seqs.size(), 2 * kRounds);
}

// A handler on the message thread waits for a lock that a worker holds while
// that worker posts to the road and registers an owner (as a page does when
// it comes up). The handler runs with no lock of the road held, so the
// worker's calls return, it lets its lock go, and the handler goes on. Had
// the dispatch held the road's owner lock, the worker would wait for the
// dispatch and the dispatch for the worker: the handler's bounded wait would
// then end empty.
void TestMessageRoad::handlerWaitingForAWorkerThatPostsDoesNotHang()
{
    constexpr int kBoundMs = 20000;  // only a hang fails on it
    Road r(true);
    r.road->StartMessageThread();
    QMutex pageLock;
    QSemaphore workerLocked, handlerEntered;
    std::atomic<int> handlerGotLock{-1};
    r.owners.onLiveNotify = [&](const PROCESS_MSG &m) {
        if (m.nCommand != CMD_VIDEO_OPEN_RESULT)
            return;
        handlerEntered.release();
        const bool got = pageLock.tryLock(kBoundMs);
        handlerGotLock = got ? 1 : 0;
        if (got)
            pageLock.unlock();
    };
    CRecordingOwners otherPanel;
    std::atomic<int> workerPosted{-1};
    std::atomic<bool> workerRegistered{false};
    std::thread worker([&] {
        QMutexLocker held(&pageLock);
        workerLocked.release();
        if (!handlerEntered.tryAcquire(1, kBoundMs))
            return;
        PROCESS_MSG login = Message(CMD_LOGIN_DEVICE, MSG_REQUEST);
        login.nParam3 = 77;
        workerPosted = r.road->PostMessage(login);
        workerRegistered = r.road->SetSidePanel(&otherPanel) && r.road->SetSidePanel(&r.owners);
    });
    QVERIFY(workerLocked.tryAcquire(1, kBoundMs));
    PROCESS_MSG opened = Message(CMD_VIDEO_OPEN_RESULT, MSG_NOTIFY);
    r.ctx->PostEvent(&opened);
    worker.join();
    QVERIFY(r.owners.WaitFor([&](const Call &) { return handlerGotLock.load() >= 0; }, kBoundMs));
    QCOMPARE(handlerGotLock.load(), 1);
    QCOMPARE(workerPosted.load(), 0);
    QVERIFY(workerRegistered);
    // The worker's request was answered to its owner after the handler.
    QVERIFY(r.owners.WaitFor(
        [](const Call &c) { return c.owner == "live" && c.request.nParam3 == 77; }, kBoundMs));
}

void TestMessageRoad::floodKeepsStoreOrder()
{
    Road r(true);
    r.road->StartMessageThread();
    // Notifications stored straight from two threads, and requests answered
    // by the hub, all at once.
    constexpr int kEach = 1500;
    std::vector<std::thread> threads;
    for (int s = 0; s < 2; ++s)
        threads.emplace_back([&r, s] {
            for (int i = 0; i < kEach; ++i) {
                PROCESS_MSG note = Message(CMD_DEVICE_LOGIN_STATE, MSG_NOTIFY);
                note.nDeviceId = s;
                note.nParam8 = i;
                r.ctx->PostEvent(&note);
            }
        });
    threads.emplace_back([&r] {
        for (int i = 0; i < kEach; ++i) {
            PROCESS_MSG request = Message(CMD_START_RECORD, MSG_REQUEST);
            request.nParam8 = i;
            r.road->PostMessage(request);
        }
    });
    for (auto &t : threads)
        t.join();
    QVERIFY(r.owners.WaitFor([&](const Call &) { return r.owners.Calls().size() == 3 * kEach; }, 20000));

    int next[3] = {0, 0, 0};
    for (const Call &c : r.owners.Calls()) {
        const int stream = c.owner == "live" ? 2 : c.message.nDeviceId;
        QCOMPARE(c.message.nParam8, next[stream]);
        ++next[stream];
        if (c.owner == "live")
            QCOMPARE(c.request.nParam8, c.message.nParam8);
    }
}

void TestMessageRoad::postWithoutHub()
{
    Road r(false);
    PROCESS_MSG request = Message(CMD_OPEN_SOUND, MSG_REQUEST);
    QCOMPARE(r.road->PostMessage(request), -1);
    PROCESS_MSG out;
    QCOMPARE(r.ctx->TakePendingRequest(request.nSeq, &out), -1);  // taken back

    CMessageRoad nowhere(nullptr, nullptr);
    QCOMPARE(nowhere.PostMessage(request), -1);

    Road hub(true);
    PROCESS_MSG note = Message(CMD_OPEN_SOUND, MSG_NOTIFY);
    QCOMPARE(hub.road->PostMessage(note), 0);
    QCOMPARE(note.nSeq, 0u);  // a notification gets no number
    hub.ctx->ReleaseLogicMdl();
    QCOMPARE(hub.road->PostMessage(request), -1);
    QCOMPARE(hub.ctx->TakePendingRequest(request.nSeq, &out), -1);
}

void TestMessageRoad::storedEventWakesTheIdleThread()
{
    // Idle waits of a minute on a clock that does not move: every stored
    // event must wake the thread, from whichever thread it is stored; each
    // marker finds the thread in its wait.
    MESSAGE_ROAD_SETTINGS settings;
    settings.idleSleepMs = 60000;
    auto clock = std::make_shared<CManualClock>();
    Road r(false, settings, clock);
    r.road->StartMessageThread();
    QTRY_COMPARE(clock->Waiting(), 1);
    QVERIFY(r.Drain(1));
    QTRY_COMPARE(clock->Waiting(), 1);
    bool drained = false;
    std::thread other([&] { drained = r.Drain(2); });
    other.join();
    QVERIFY(drained);
    QTRY_COMPARE(clock->Waiting(), 1);
    QVERIFY(r.Drain(3));
    QVERIFY(r.road->StopMessageThread());
}

void TestMessageRoad::stopIsPromptAndFinal()
{
    // Idle for a minute on a clock that does not move: only the stop can end
    // the wait, well before the stop's own bound.
    MESSAGE_ROAD_SETTINGS settings;
    settings.idleSleepMs = 60000;
    settings.stopTimeoutMs = 30000;
    auto clock = std::make_shared<CManualClock>();
    Road r(false, settings, clock);
    r.road->StartMessageThread();
    QVERIFY(r.road->IsMessageThreadRunning());
    QTRY_COMPARE(clock->Waiting(), 1);
    QVERIFY(r.road->StopMessageThread());
    QVERIFY(!r.road->IsMessageThreadRunning());

    // Posted afterwards: stays in the store, never dispatched.
    PROCESS_MSG late = Message(CMD_DEVICE_LOGIN_STATE, MSG_NOTIFY);
    r.ctx->PostEvent(&late);
    QVERIFY(r.owners.Calls().isEmpty());
    PROCESS_MSG out;
    QCOMPARE(r.ctx->TakeFirstEvent(&out), 0);
    QCOMPARE(out.nCommand, int(CMD_DEVICE_LOGIN_STATE));
    QVERIFY(r.road->StopMessageThread());  // twice: nothing to do
}

void TestMessageRoad::stopThatTakesTooLongIsReported()
{
    MESSAGE_ROAD_SETTINGS settings;
    settings.stopTimeoutMs = 50;
    Road r(false, settings);
    QSemaphore entered, release;
    r.owners.onLiveNotify = [&](const PROCESS_MSG &) {
        entered.release();
        release.acquire();
    };
    PROCESS_MSG first = Message(CMD_DEVICE_LOGIN_STATE, MSG_NOTIFY);
    PROCESS_MSG second = first;
    second.nDeviceId = 2;
    r.ctx->PostEvent(&first);
    r.ctx->PostEvent(&second);
    r.road->StartMessageThread();
    QVERIFY(entered.tryAcquire(1, 5000));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the message thread did not end within its join bound \\(50 ms\\)"));
    // Checked once the held dispatch is let go.
    const bool stopped = r.road->StopMessageThread();
    release.release();
    QVERIFY(!stopped);
    // The dispatch in progress finishes; the next message is not taken.
    QVERIFY(QTest::qWaitFor([&] { return !r.road->IsMessageThreadRunning(); }, 5000));
    QCOMPARE(r.owners.Calls().size(), 1);
    PROCESS_MSG out;
    QCOMPARE(r.ctx->TakeFirstEvent(&out), 0);
    QCOMPARE(out.nDeviceId, 2);
}

// A page sits in the road's slot through its port. It goes while a dispatch
// runs in the port past the setter's bound: the setter says so, the port is
// kept (never freed), the page is freed, and the dispatch, once it goes on,
// finds the page gone (the sanitizer build sees any use of the freed page).
// A page withdrawn with nothing running in its port frees it; calls on the
// page's thread reach it at once, calls from the message thread in order.
void TestMessageRoad::pageGoesWhileADispatchStillRunsInItsPort()
{
    MESSAGE_ROAD_SETTINGS settings;
    settings.stopTimeoutMs = 100;  // the setter's bound; the gate outlasts it
    Road r(true, settings);
    r.road->StartMessageThread();

    QList<int> seen;
    auto *page = new CPlaybackPage(&seen);
    CallbackGate gate;
    std::atomic<bool> done{false};
    auto port = std::make_unique<CHeldPort>(page, &gate, &done);
    QVERIFY(r.road->SetPlaybackWindow(port.get()));
    PROCESS_MSG event = Message(CMD_PLAYBACK_EVENT, MSG_NOTIFY);
    event.nParam8 = 1;
    r.ctx->PostEvent(&event);
    QTRY_VERIFY(gate.entered.load());

    // The page goes the way a page does: withdrawn, then its port retired.
    const int keptBefore = CCloseDown::KeptCount();
    const bool retired = r.road->SetPlaybackWindow(nullptr);
    QVERIFY(!retired);
    RetirePagePort(std::move(port), retired, "the test page's port");
    QCOMPARE(CCloseDown::KeptCount(), keptBefore + 1);
    delete page;

    gate.Open();
    QTRY_VERIFY(done.load());
    QVERIFY(r.Drain(1));
    QCoreApplication::processEvents();  // what the port handed on finds no page
    QVERIFY(seen.isEmpty());

    // A page with nothing running in its port: the port goes with it.
    auto *second = new CPlaybackPage(&seen);
    auto secondPort = std::make_unique<CPlaybackWindowPort>(second, second);
    QVERIFY(r.road->SetPlaybackWindow(secondPort.get()));
    for (int tag : {2, 3}) {
        event.nParam8 = tag;
        r.ctx->PostEvent(&event);
    }
    QTRY_COMPARE(seen, (QList<int>{2, 3}));
    PROCESS_MSG direct = event;
    direct.nParam8 = 4;
    secondPort->HandlePlaybackNotify(direct);  // on the page's thread: at once
    QCOMPARE(seen, (QList<int>{2, 3, 4}));
    const bool secondRetired = r.road->SetPlaybackWindow(nullptr);
    QVERIFY(secondRetired);
    RetirePagePort(std::move(secondPort), secondRetired, "the test page's port");
    QCOMPARE(CCloseDown::KeptCount(), keptBefore + 1);
    delete second;
}

QTEST_MAIN(TestMessageRoad)
#include "tst_messageroad.moc"
