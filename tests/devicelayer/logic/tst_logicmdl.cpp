/*
 * Tests a hub that sends packets from the UI to per-module worker threads by command code and
 * returns their answers through a UI callback. Each hub built here gets its modules from a factory
 * that makes CTestModule objects. These modules log every packet into one shared CJournal,
 * together with the thread that handled it, and UiCallback logs answers into the same journal
 * under MODULE_UI. The tests submit messages, then poll the journal with WaitFor and check what
 * arrived, where, and in which order. The callback must be set before submitting, because answers
 * that reach the hub earlier are dropped and never delivered later.
 */
#include "devicelayer/logic/LogicMdl.h"

#include <QtTest>
#include <thread>

namespace {

// One journal entry: the module that got the message (or MODULE_UI), a copy of it, and the thread
// it was handled on, so tests can check it ran on that module's own thread.
struct Seen {
    int module;
    PROCESS_MSG msg;
    QThread *thread;
};

// Everything the modules and the UI callback receive, in arrival order.
class CJournal
{
public:
    // Locked because module threads and the UI callback add entries at the same time.
    void Add(int module, const PROCESS_MSG &msg)
    {
        QMutexLocker l(&m_mutex);
        m_seen.append({module, msg, QThread::currentThread()});
    }
    // Returns a copy taken under the lock, so callers can iterate while writers keep adding.
    QList<Seen> Snapshot()
    {
        QMutexLocker l(&m_mutex);
        return m_seen;
    }
    // Polls every 2 ms, keeping only the entries of one module. It returns at the first look with
    // at least count entries, or once the timeout passes. Callers compare the size to tell a
    // timeout apart, and the list may hold more than count.
    QList<Seen> WaitFor(int count, int module, int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            QList<Seen> of;
            for (const Seen &s : Snapshot())
                if (s.module == module)
                    of << s;
            if (of.size() >= count || t.elapsed() > timeoutMs)
                return of;
            QThread::msleep(2);
        }
    }

private:
    QMutex m_mutex;
    QList<Seen> m_seen;
};

// A module that logs what it receives and answers requests with result 7;
// command 199 it answers itself, through the hub, with result 0.
class CTestModule : public CProcessBase
{
public:
    CTestModule(int id, CLogicMdl *hub, CJournal *j) : CProcessBase(hub, false), m_id(id), m_journal(j) {}
    ~CTestModule() override { Stop(); }
    // Result 7 becomes the response's nResult. For command 199 the handler sends its own response
    // with result 0, and the tests require that only that one answer reaches the UI.
    int DealWithOneRequest(PROCESS_PACKET *p) override
    {
        m_journal->Add(m_id, p->msg);
        if (p->msg.nCommand == 199) {
            PROCESS_PACKET r;
            MakeResponse(*p, &r, 0);
            SendMessage(&r);
            return 0;
        }
        return 7;
    }
    int DealWithOneNotify(PROCESS_PACKET *p) override
    {
        m_journal->Add(m_id, p->msg);
        return 0;
    }
private:
    int m_id;
    CJournal *m_journal;
};

// user is the journal pointer given to SetUiCallback.
int UiCallback(PROCESS_PACKET *p, void *user)
{
    static_cast<CJournal *>(user)->Add(MODULE_UI, p->msg);
    return 0;
}

// The hub calls the factory with each module id, and every module made here shares the journal.
CLogicMdl *NewHub(CJournal *journal)
{
    return new CLogicMdl([journal](int id, CLogicMdl *hub) -> CProcessBase * {
        return new CTestModule(id, hub, journal);
    });
}

// Fields not set here keep their defaults.
PROCESS_MSG Msg(int command, int kind, unsigned seq = 0)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nKind = kind;
    m.nSeq = seq;
    return m;
}

} // namespace

class TestLogicMdl : public QObject
{
    Q_OBJECT
private slots:
    void destinationByCode_data();
    void destinationByCode();
    void requestReachesItsModuleAndIsAnsweredOnce_data();
    void requestReachesItsModuleAndIsAnsweredOnce();
    void hubAnswersCodesNoModuleOwns();
    void offlineNotificationClosesVideoAndTalk();
    void uiPacketsBeforeCallbackAreDropped();
    void floodFromSeveralThreadsKeepsEverySendersOrder();
    void shutdownIsPromptAndDeliversNothingAfter();
    void alarmModuleAnswersNothing();
    void stuckModuleDoesNotHoldUpShutdown();
};

void TestLogicMdl::destinationByCode_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("module");
    // Ranges follow the rows: 152–199 realplay, 202–249 login, 252–349 configure, 352–399 talk,
    // 402–499 playback. The boundary codes just below and above each range, low codes and
    // negatives go to the logic module. For example, 249 gives login and 250 gives logic.
    const QList<QPair<int, int>> table = {
        {151, MODULE_LOGIC}, {152, MODULE_REALPLAY}, {199, MODULE_REALPLAY}, {200, MODULE_LOGIC},
        {201, MODULE_LOGIC}, {202, MODULE_LOGIN}, {249, MODULE_LOGIN}, {250, MODULE_LOGIC},
        {251, MODULE_LOGIC}, {252, MODULE_CONFIGURE}, {349, MODULE_CONFIGURE}, {350, MODULE_LOGIC},
        {351, MODULE_LOGIC}, {352, MODULE_DEVTALK}, {399, MODULE_DEVTALK}, {400, MODULE_LOGIC},
        {401, MODULE_LOGIC}, {402, MODULE_PLAYBACK}, {499, MODULE_PLAYBACK}, {500, MODULE_LOGIC},
        {101, MODULE_LOGIC}, {-5, MODULE_LOGIC}};
    for (const auto &row : table)
        QTest::addRow("%d", row.first) << row.first << row.second;
}

void TestLogicMdl::destinationByCode()
{
    QFETCH(int, command);
    QFETCH(int, module);
    QCOMPARE(CLogicMdl::DestinationForCommand(command), module);
}

void TestLogicMdl::requestReachesItsModuleAndIsAnsweredOnce_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("result");
    QTest::newRow("answered by the base") << 160 << int(MODULE_REALPLAY) << 7;
    QTest::newRow("answered by the handler") << 199 << int(MODULE_REALPLAY) << 0;
    QTest::newRow("login") << 202 << int(MODULE_LOGIN) << 7;
    QTest::newRow("configure") << 300 << int(MODULE_CONFIGURE) << 7;
    QTest::newRow("talk") << 352 << int(MODULE_DEVTALK) << 7;
    QTest::newRow("playback") << 402 << int(MODULE_PLAYBACK) << 7;
}

void TestLogicMdl::requestReachesItsModuleAndIsAnsweredOnce()
{
    QFETCH(int, command);
    QFETCH(int, module);
    QFETCH(int, result);
    CJournal journal;
    std::unique_ptr<CLogicMdl> hub(NewHub(&journal));
    hub->SetUiCallback(UiCallback, &journal);

    // The sequence 1234 and context 77 must come back unchanged in the response.
    PROCESS_MSG m = Msg(command, MSG_REQUEST, 1234);
    m.nContextId = 77;
    hub->SubmitFromUi(m);

    const QList<Seen> atModule = journal.WaitFor(1, module);
    QCOMPARE(atModule.size(), 1);
    QCOMPARE(atModule.first().msg.nCommand, command);
    // Module returns the module's thread object, so the handler must have run on that module's
    // thread.
    QCOMPARE(atModule.first().thread, static_cast<QThread *>(hub->Module(module)));

    const QList<Seen> answers = journal.WaitFor(1, MODULE_UI);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().msg.nKind, int(MSG_RESPONSE));
    QCOMPARE(answers.first().msg.nSeq, 1234u);
    QCOMPARE(answers.first().msg.nContextId, 77);
    QCOMPARE(answers.first().msg.nResult, result);
    // Exactly once: a marker request behind it in the same inbox is answered,
    // and still only one answer carries the first request's number.
    hub->SubmitFromUi(Msg(command, MSG_REQUEST, 5678));
    const QList<Seen> withMarker = journal.WaitFor(2, MODULE_UI);
    QCOMPARE(withMarker.size(), 2);
    QCOMPARE(withMarker.last().msg.nSeq, 5678u);
    QCOMPARE(withMarker.first().msg.nSeq, 1234u);
}

void TestLogicMdl::hubAnswersCodesNoModuleOwns()
{
    CJournal journal;
    std::unique_ptr<CLogicMdl> hub(NewHub(&journal));
    hub->SetUiCallback(UiCallback, &journal);
    // Both codes map to MODULE_LOGIC, which answers -1 itself. The answers must keep the
    // submission order.
    hub->SubmitFromUi(Msg(500, MSG_REQUEST, 9));
    hub->SubmitFromUi(Msg(101, MSG_REQUEST, 10));
    const QList<Seen> answers = journal.WaitFor(2, MODULE_UI);
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers[0].msg.nSeq, 9u);
    QCOMPARE(answers[0].msg.nResult, -1);
    QCOMPARE(answers[1].msg.nSeq, 10u);
    QCOMPARE(answers[1].msg.nResult, -1);
}

void TestLogicMdl::offlineNotificationClosesVideoAndTalk()
{
    CJournal journal;
    std::unique_ptr<CLogicMdl> hub(NewHub(&journal));
    hub->SetUiCallback(UiCallback, &journal);
    // The hub turns the offline notice into close-video for realplay and stop-talk for talk. Both
    // keep the device id but reset the channel (3 here) to 0.
    PROCESS_MSG m = Msg(CMD_DEVICE_OFFLINE, MSG_NOTIFY);
    m.nDeviceId = 42;
    m.nChannel = 3;
    hub->SubmitFromUi(m);

    const QList<Seen> live = journal.WaitFor(1, MODULE_REALPLAY);
    const QList<Seen> talk = journal.WaitFor(1, MODULE_DEVTALK);
    QCOMPARE(live.size(), 1);
    QCOMPARE(talk.size(), 1);
    QCOMPARE(live.first().msg.nCommand, int(CMD_CLOSE_DEVICE_VIDEO));
    QCOMPARE(talk.first().msg.nCommand, int(CMD_STOP_DEVICE_TALK));
    for (const Seen &s : {live.first(), talk.first()}) {
        QCOMPARE(s.msg.nKind, int(MSG_NOTIFY));
        QCOMPARE(s.msg.nDeviceId, 42);
        QCOMPARE(s.msg.nChannel, 0);
    }
    // A notification is never answered: requests queued behind it in both
    // modules' inboxes are, and theirs are the only answers.
    hub->SubmitFromUi(Msg(CMD_OPEN_VIDEO, MSG_REQUEST, 5));
    hub->SubmitFromUi(Msg(CMD_START_TALK, MSG_REQUEST, 6));
    const QList<Seen> answers = journal.WaitFor(2, MODULE_UI);
    QCOMPARE(answers.size(), 2);
    // The two modules run on separate threads, so only the set of answers is checked, not their
    // order.
    QSet<unsigned> numbers;
    for (const Seen &a : answers)
        numbers.insert(a.msg.nSeq);
    QCOMPARE(numbers, QSet<unsigned>({5u, 6u}));
}

void TestLogicMdl::uiPacketsBeforeCallbackAreDropped()
{
    CJournal journal;
    std::unique_ptr<CLogicMdl> hub(NewHub(&journal));
    // No callback yet, so this request's answer must be dropped.
    hub->SubmitFromUi(Msg(160, MSG_REQUEST, 1));
    // A marker behind the request in the module's inbox: once it arrives,
    // the request's answer is in the hub's inbox; a second marker through
    // the hub's inbox arrives once the hub has handled (dropped) the answer.
    hub->SubmitFromUi(Msg(161, MSG_NOTIFY, 3));
    // Counts request 160 and notification 161, both in the realplay inbox.
    QCOMPARE(journal.WaitFor(2, MODULE_REALPLAY).size(), 2);
    hub->SubmitFromUi(Msg(162, MSG_NOTIFY, 4));
    QCOMPARE(journal.WaitFor(3, MODULE_REALPLAY).size(), 3);
    // From here answers are logged. Only sequence 2 may appear, which shows sequence 1's answer
    // was discarded, not held back.
    hub->SetUiCallback(UiCallback, &journal);
    hub->SubmitFromUi(Msg(160, MSG_REQUEST, 2));
    const QList<Seen> answers = journal.WaitFor(1, MODULE_UI);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().msg.nSeq, 2u);
}

void TestLogicMdl::floodFromSeveralThreadsKeepsEverySendersOrder()
{
    CJournal journal;
    std::unique_ptr<CLogicMdl> hub(NewHub(&journal));
    hub->SetUiCallback(UiCallback, &journal);
    // 6 senders × 400 = 2400 requests with commands 160–165, all realplay. nParam2 names the
    // sender, nParam3 its index, and sequences run 1..2400.
    constexpr int kSenders = 6, kEach = 400;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&hub, s] {
            for (int i = 0; i < kEach; ++i) {
                PROCESS_MSG m = Msg(160 + s, MSG_REQUEST, unsigned(s * kEach + i + 1));
                m.nParam2 = s;
                m.nParam3 = i;
                hub->SubmitFromUi(m);
            }
        });
    }
    for (auto &t : senders)
        t.join();

    const QList<Seen> answers = journal.WaitFor(kSenders * kEach, MODULE_UI, 20000);
    QCOMPARE(answers.size(), kSenders * kEach);
    QVector<int> next(kSenders, 0);
    // Answers from different senders may interleave, but each sender's indexes must come back as
    // 0, 1, 2, … with no gap or swap.
    for (const Seen &a : answers) {
        const int s = a.msg.nParam2;
        QCOMPARE(a.msg.nParam3, next[s]);
        ++next[s];
    }
}

void TestLogicMdl::shutdownIsPromptAndDeliversNothingAfter()
{
    CJournal journal;
    // A raw pointer, because it is deleted by hand after Shutdown.
    auto *hub = NewHub(&journal);
    hub->SetUiCallback(UiCallback, &journal);
    CProcessBase *live = hub->Module(MODULE_REALPLAY);
    QVERIFY(live->isRunning());
    // Stopped before submitting: the request must reach no module and get no answer, so the
    // journal stays empty.
    hub->Stop();
    hub->SubmitFromUi(Msg(160, MSG_REQUEST, 1));
    // Every thread joins within the join bound, and none delivered it.
    QVERIFY(hub->Shutdown());
    delete hub;
    QVERIFY(journal.Snapshot().isEmpty());
}

void TestLogicMdl::alarmModuleAnswersNothing()
{
    // Without a parent a request gets no response and nothing can be sent.
    CAlarmMdl alarm;
    PROCESS_PACKET p;
    p.msg = Msg(202, MSG_REQUEST, 5);
    // A push returns 0. The first ProcessOneMessage handles the packet and returns 0, and the
    // second finds the queue empty and returns 1.
    QCOMPARE(alarm.PushMessage(&p), 0);
    QCOMPARE(alarm.ProcessOneMessage(), 0);
    QCOMPARE(alarm.ProcessOneMessage(), 1);
    // Sending fails with -1 without a parent, and nSeq stays 5, so the packet was left as it was.
    QCOMPARE(alarm.SendMessage(&p), -1);
    QCOMPARE(p.msg.nSeq, 5u);
}

namespace {

// A configuration module whose handler does not return until released.
class CStuckModule : public CProcessBase
{
public:
    explicit CStuckModule(CLogicMdl *hub) : CProcessBase(hub, false) {}
    ~CStuckModule() override { Stop(); }
    // Signals that it has entered, then blocks until released (at most 20 s), so the test controls
    // how long the configure thread stays busy.
    int DealWithOneRequest(PROCESS_PACKET *) override
    {
        entered.release();
        release.tryAcquire(1, 20000);
        return -1;
    }
    QSemaphore entered;
    QSemaphore release;
};

} // namespace

void TestLogicMdl::stuckModuleDoesNotHoldUpShutdown()
{
    CJournal journal;
    CStuckModule *stuck = nullptr;
    // Captured by reference: the hub runs the factory while it is being built, so stuck is set by
    // the next line.
    auto *hub = new CLogicMdl([&](int id, CLogicMdl *h) -> CProcessBase * {
        if (id == MODULE_CONFIGURE)
            return stuck = new CStuckModule(h);
        return new CTestModule(id, h, &journal);
    });
    QVERIFY(stuck);
    // Shutdown waits up to 300 ms for each thread to join.
    hub->SetJoinTimeoutMs(300);
    hub->SubmitFromUi(Msg(CMD_GET_PRESETS, MSG_REQUEST, 1));
    // Entered shows that CMD_GET_PRESETS was sent to the configure module.
    QVERIFY(stuck->entered.tryAcquire(1, 5000));

    // The failed join logs this critical message, and the test must expect it or it fails.
    QTest::ignoreMessage(QtCriticalMsg, "the configuration module thread did not stop within its join bound");
    QElapsedTimer t;
    t.start();
    // The shutdown gives up on the stuck module at the join bound: it
    // returns while the module is still inside its handler.
    QVERIFY(!hub->Shutdown());
    // 250 rather than 300 leaves room for timer slack.
    QVERIFY(t.elapsed() >= 250);
    // The other threads ended; the stuck one still runs and the hub stays.
    QVERIFY(!hub->isRunning());
    QVERIFY(!hub->Module(MODULE_REALPLAY)->isRunning());
    QVERIFY(stuck->isRunning());

    // Once its handler returns, the module ends and the hub can go.
    stuck->release.release();
    QVERIFY(hub->Shutdown());
    delete hub;
}

QTEST_GUILESS_MAIN(TestLogicMdl)
#include "tst_logicmdl.moc"
