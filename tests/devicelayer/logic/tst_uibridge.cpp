#include "core/appcontext/AppContext.h"
#include "devicelayer/logic/UiBridge.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What the test modules received: module id, message, the thread it ran on.
struct Received {
    int module;
    PROCESS_MSG msg;
    QThread *thread;
};

class CModuleLog
{
public:
    void Add(int module, const PROCESS_MSG &msg)
    {
        QMutexLocker l(&m_mutex);
        m_items.append({module, msg, QThread::currentThread()});
    }
    QList<Received> Items()
    {
        QMutexLocker l(&m_mutex);
        return m_items;
    }

private:
    QMutex m_mutex;
    QList<Received> m_items;
};

// A module that logs every request and notification and answers each request
// with result 10 + its id.
class CEchoModule : public CProcessBase
{
public:
    CEchoModule(int id, CLogicMdl *hub, CModuleLog *log) : CProcessBase(hub, false), m_id(id), m_log(log) {}
    ~CEchoModule() override { Stop(); }
    int DealWithOneRequest(PROCESS_PACKET *p) override
    {
        m_log->Add(m_id, p->msg);
        return 10 + m_id;
    }
    int DealWithOneNotify(PROCESS_PACKET *p) override
    {
        m_log->Add(m_id, p->msg);
        return 0;
    }

private:
    int m_id;
    CModuleLog *m_log;
};

// One event taken from the store, with the pending request it was matched to.
struct Taken {
    PROCESS_MSG event;
    bool matched = false;
    PROCESS_MSG request;
};

// Stands in for the main window's message thread: takes the events lowest id
// first, sleeping while the store is empty, and pairs each response with its
// pending request.
class CMessageTaker
{
public:
    explicit CMessageTaker(CAppContext *ctx) : m_ctx(ctx), m_thread([this] { Run(); }) {}
    ~CMessageTaker()
    {
        m_stop = true;
        m_thread.join();
    }
    QList<Taken> WaitFor(int count, int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            {
                QMutexLocker l(&m_mutex);
                if (m_taken.size() >= count || t.elapsed() > timeoutMs)
                    return m_taken;
            }
            QThread::msleep(2);
        }
    }

private:
    void Run()
    {
        while (!m_stop) {
            Taken t;
            if (m_ctx->TakeFirstEvent(&t.event) != 0) {
                QThread::msleep(2);
                continue;
            }
            if (t.event.nKind == MSG_RESPONSE)
                t.matched = m_ctx->TakePendingRequest(t.event.nSeq, &t.request) == 0;
            QMutexLocker l(&m_mutex);
            m_taken.append(t);
        }
    }

    CAppContext *m_ctx;
    std::atomic<bool> m_stop{false};
    QMutex m_mutex;
    QList<Taken> m_taken;
    std::thread m_thread;  // last: starts once the members above exist
};

// A context beside an empty folder, with the bridge and echo modules.
struct Bus
{
    QTemporaryDir dir;
    CModuleLog log;
    std::unique_ptr<CAppContext> ctx{new CAppContext(dir.path() + QStringLiteral("/bin"))};
    Bus()
    {
        CModuleLog *l = &log;
        InstallLogicBridge(ctx.get(), [l](int id, CLogicMdl *hub) -> CProcessBase * {
            return new CEchoModule(id, hub, l);
        });
    }
};

PROCESS_MSG Request(int command, int param = 0)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nKind = MSG_REQUEST;
    m.nParam2 = param;
    m.nDeviceId = 33;
    return m;
}

} // namespace

class TestUiBridge : public QObject
{
    Q_OBJECT
private slots:
    void requestIsAnsweredOnceAndMatched_data();
    void requestIsAnsweredOnceAndMatched();
    void unknownCodeIsAnsweredWithMinusOne_data();
    void unknownCodeIsAnsweredWithMinusOne();
    void notificationIsNeitherStampedNorKept();
    void floodFromSeveralThreads();
    void releaseIsPromptAndFinal();
    void noBridgeNoHub();
};

void TestUiBridge::requestIsAnsweredOnceAndMatched_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("module");
    QTest::addColumn<bool>("otherThread");
    QTest::newRow("live") << int(CMD_OPEN_VIDEO) << int(MODULE_REALPLAY) << false;
    QTest::newRow("login") << int(CMD_LOGIN_DEVICE) << int(MODULE_LOGIN) << false;
    QTest::newRow("configure") << int(CMD_GET_PRESETS) << int(MODULE_CONFIGURE) << false;
    QTest::newRow("talk") << int(CMD_START_TALK) << int(MODULE_DEVTALK) << false;
    QTest::newRow("playback") << int(CMD_QUERY_RECORD) << int(MODULE_PLAYBACK) << false;
    QTest::newRow("live, other thread") << int(CMD_CLOSE_VIDEO_BY_WND) << int(MODULE_REALPLAY) << true;
    QTest::newRow("playback, other thread") << 499 << int(MODULE_PLAYBACK) << true;
}

void TestUiBridge::requestIsAnsweredOnceAndMatched()
{
    QFETCH(int, command);
    QFETCH(int, module);
    QFETCH(bool, otherThread);
    Bus bus;
    CMessageTaker taker(bus.ctx.get());

    PROCESS_MSG sent = Request(command, 5);
    if (otherThread)
        std::thread([&] { PostUiMessage(bus.ctx.get(), sent); }).join();
    else
        PostUiMessage(bus.ctx.get(), sent);
    QVERIFY(sent.nSeq != 0);  // stamped into the caller's message

    const QList<Taken> taken = taker.WaitFor(1);
    QCOMPARE(taken.size(), 1);
    const Taken &answer = taken.first();
    QCOMPARE(answer.event.nKind, int(MSG_RESPONSE));
    QCOMPARE(answer.event.nSeq, sent.nSeq);
    QCOMPARE(answer.event.nResult, 10 + module);
    QCOMPARE(answer.event.nDeviceId, 33);
    QVERIFY(answer.matched);
    QCOMPARE(answer.request.nCommand, command);
    QCOMPARE(answer.request.nSeq, sent.nSeq);
    QCOMPARE(answer.request.nKind, int(MSG_REQUEST));

    // It reached the module that owns the code, on that module's thread.
    const QList<Received> got = bus.log.Items();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().module, module);
    QCOMPARE(got.first().msg.nSeq, sent.nSeq);
    CLogicMdl *hub = GetLogicHub(bus.ctx.get());
    QVERIFY(hub);
    QCOMPARE(got.first().thread, static_cast<QThread *>(hub->Module(module)));

    // Exactly once: a marker behind it on the same path is answered, and
    // no second answer for the first came before the marker's.
    PROCESS_MSG marker = Request(command, 6);
    PostUiMessage(bus.ctx.get(), marker);
    const QList<Taken> withMarker = taker.WaitFor(2);
    QCOMPARE(withMarker.size(), 2);
    QCOMPARE(withMarker.last().event.nSeq, marker.nSeq);
    PROCESS_MSG none;
    QCOMPARE(bus.ctx->TakePendingRequest(sent.nSeq, &none), -1);
}

void TestUiBridge::unknownCodeIsAnsweredWithMinusOne_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("between live and login") << 200;
    QTest::newRow("above playback") << 500;
    QTest::newRow("hub's own code") << int(CMD_DEVICE_OFFLINE);
}

void TestUiBridge::unknownCodeIsAnsweredWithMinusOne()
{
    QFETCH(int, command);
    Bus bus;
    CMessageTaker taker(bus.ctx.get());
    PROCESS_MSG sent = Request(command);
    PostUiMessage(bus.ctx.get(), sent);
    const QList<Taken> taken = taker.WaitFor(1);
    QCOMPARE(taken.size(), 1);
    QCOMPARE(taken.first().event.nResult, -1);
    QCOMPARE(taken.first().event.nSeq, sent.nSeq);
    QVERIFY(taken.first().matched);
    // A marker request behind it reaches its module and is answered; the
    // unknown code reached no module and was answered once.
    PROCESS_MSG marker = Request(CMD_OPEN_VIDEO);
    PostUiMessage(bus.ctx.get(), marker);
    const QList<Taken> withMarker = taker.WaitFor(2);
    QCOMPARE(withMarker.size(), 2);
    QCOMPARE(withMarker.last().event.nSeq, marker.nSeq);
    QCOMPARE(bus.log.Items().size(), 1);
    QCOMPARE(bus.log.Items().first().msg.nSeq, marker.nSeq);
}

void TestUiBridge::notificationIsNeitherStampedNorKept()
{
    Bus bus;
    PROCESS_MSG note = Request(CMD_OPEN_VIDEO);
    note.nKind = MSG_NOTIFY;
    PostUiMessage(bus.ctx.get(), note);
    QCOMPARE(note.nSeq, 0u);
    QTRY_COMPARE(bus.log.Items().size(), 1);
    QCOMPARE(bus.log.Items().first().module, int(MODULE_REALPLAY));
    QCOMPARE(bus.log.Items().first().msg.nKind, int(MSG_NOTIFY));
    PROCESS_MSG out;
    QCOMPARE(bus.ctx->TakePendingRequest(1, &out), -1);
    // A notification gets no answer: the first event to come is the answer
    // of a marker request posted behind it to the same module.
    PROCESS_MSG marker = Request(CMD_OPEN_VIDEO);
    PostUiMessage(bus.ctx.get(), marker);
    bool got = false;
    QTRY_VERIFY(got || (got = bus.ctx->TakeFirstEvent(&out) == 0));
    QCOMPARE(out.nKind, int(MSG_RESPONSE));
    QCOMPARE(out.nSeq, marker.nSeq);
}

void TestUiBridge::floodFromSeveralThreads()
{
    Bus bus;
    CMessageTaker taker(bus.ctx.get());
    constexpr int kSenders = 6, kEach = 300;
    const int commands[kSenders] = {CMD_OPEN_VIDEO, CMD_LOGIN_DEVICE, CMD_GET_PRESETS,
                                    CMD_START_TALK, CMD_QUERY_RECORD, CMD_OPEN_VIDEO};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&bus, &commands, s] {
            for (int i = 0; i < kEach; ++i) {
                PROCESS_MSG m = Request(commands[s], s);
                m.nParam3 = i;
                PostUiMessage(bus.ctx.get(), m);
            }
        });
    }
    for (auto &t : senders)
        t.join();

    const QList<Taken> taken = taker.WaitFor(kSenders * kEach, 20000);
    QCOMPARE(taken.size(), kSenders * kEach);
    QVector<int> next(kSenders, 0);
    QSet<unsigned> seqs;
    for (const Taken &t : taken) {
        QVERIFY(t.matched);
        QCOMPARE(t.request.nParam2, t.event.nParam2);
        QCOMPARE(t.request.nParam3, t.event.nParam3);
        const int s = t.event.nParam2;
        QCOMPARE(t.event.nParam3, next[s]);  // each sender's order kept
        ++next[s];
        seqs.insert(t.event.nSeq);
    }
    QCOMPARE(seqs.size(), kSenders * kEach);
    QCOMPARE(bus.log.Items().size(), kSenders * kEach);
}

void TestUiBridge::releaseIsPromptAndFinal()
{
    Bus bus;
    CMessageTaker taker(bus.ctx.get());
    PROCESS_MSG first = Request(CMD_LOGIN_DEVICE);
    PostUiMessage(bus.ctx.get(), first);
    QCOMPARE(taker.WaitFor(1).size(), 1);

    // Senders keep posting from another thread while the hub goes away.
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread sender([&] {
        while (!stop) {
            PROCESS_MSG m = Request(CMD_OPEN_VIDEO);
            PostUiMessage(bus.ctx.get(), m);
            ++posted;
            QThread::usleep(200);
        }
    });
    QTRY_VERIFY(posted >= 20);
    QElapsedTimer t;
    t.start();
    bus.ctx->ReleaseLogicMdl();
    QVERIFY2(t.elapsed() < 1000, "the hub and its five modules stop and are joined at once");
    QVERIFY(!bus.ctx->GetLogicMdl());
    const int deliveredAtRelease = bus.log.Items().size();

    // Posting afterwards is harmless: no hub is made again, nothing is kept
    // pending, nothing is delivered.
    PROCESS_MSG late = Request(CMD_OPEN_VIDEO);
    PostUiMessage(bus.ctx.get(), late);
    PROCESS_MSG out;
    QCOMPARE(bus.ctx->TakePendingRequest(late.nSeq, &out), -1);
    // The sender goes on posting into no hub for a while.
    const int postedAtRelease = posted;
    QTRY_VERIFY(posted >= postedAtRelease + 20);
    stop = true;
    sender.join();
    QCOMPARE(bus.log.Items().size(), deliveredAtRelease);
    QVERIFY(!bus.ctx->GetLogicMdl());
    bus.ctx->ReleaseLogicMdl();  // twice: nothing to do

    // Every answer that reached the store before the release is matched to
    // its request; no answer came for a request that was not delivered.
    const QList<Taken> taken = taker.WaitFor(INT_MAX, 0);
    QVERIFY(taken.size() <= deliveredAtRelease);
    for (const Taken &each : taken)
        QVERIFY(each.matched);
}

void TestUiBridge::noBridgeNoHub()
{
    QTemporaryDir dir;
    CAppContext ctx(dir.path() + QStringLiteral("/bin"));
    PROCESS_MSG m = Request(CMD_OPEN_VIDEO);
    QCOMPARE(PostUiMessage(&ctx, m), 0);
    QVERIFY(!GetLogicHub(&ctx));
    PROCESS_MSG out;
    QCOMPARE(ctx.TakePendingRequest(m.nSeq, &out), -1);

    // The callback stores a copy of the packet's message in the context it
    // was given, and nothing without one.
    PROCESS_PACKET packet;
    packet.msg = Request(CMD_VIDEO_OPEN_RESULT);
    packet.msg.nKind = MSG_NOTIFY;
    packet.nSrcModule = MODULE_REALPLAY;
    packet.nDstModule = MODULE_UI;
    QCOMPARE(OnLogicMdlMessage(&packet, nullptr), 0);
    QCOMPARE(ctx.TakeFirstEvent(&out), -1);
    QCOMPARE(OnLogicMdlMessage(&packet, &ctx), 0);
    QCOMPARE(ctx.TakeFirstEvent(&out), 0);
    QCOMPARE(out.nCommand, int(CMD_VIDEO_OPEN_RESULT));
}

QTEST_MAIN(TestUiBridge)
#include "tst_uibridge.moc"
