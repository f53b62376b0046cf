/*
 * Tests the alarm thread: it matches each pushed alarm against rules loaded from a test file and
 * the data center's accept-all setting, then posts a linkage message, a log-record notice, both or
 * nothing into the application context's event queue. Each case makes its own CAlarmHandle over
 * one shared context and collects what was posted by pushing a marker alarm and draining the queue
 * until the marker's notice appears. Other cases hold the thread in a hooked linkage look-up or in
 * an idle wait on a manual clock, to show that a stop drops queued alarms and that a stop or a
 * push wakes the idle thread. The last case checks the program-wide instance.
 */
#include "core/appcontext/AlarmInfo.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "mainwindow/AlarmHandle.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

// The one device initTestCase stores; the rows' expectations for it follow the rules in
// alarmlink.xml.
constexpr int kDevice = 1;
constexpr int kUnknownDevice = 99;  // has a rule, but is not in the data center
// No alarm under test uses this time, so a notice carrying it can only be the marker's.
constexpr int kMarkerTime = 4242;

// A device-alarm notification: the type goes in nParam2, start (1) or end (0) in nParam3, and the
// alarm's time in nParam8, which a notice carries back.
PROCESS_MSG Alarm(int device, int channel, int type, int state, int time = 1000)
{
    PROCESS_MSG m;
    m.nCommand = CMD_DEVICE_ALARM;
    m.nKind = MSG_NOTIFY;
    m.nDeviceId = device;
    m.nChannel = channel;
    m.nParam2 = type;
    m.nParam3 = state;
    m.nParam8 = time;
    return m;
}

// What the alarm thread stored, up to (not with) the marker: a disk-full
// alarm of the known device, which is noticed whatever the rules.
QList<PROCESS_MSG> PostedBeforeMarker(CAppContext *ctx, CAlarmHandle *handle)
{
    // Pushed after the alarms under test, on channel 9 and with the marker time, so its notice is
    // expected last and cannot be mistaken for theirs.
    handle->PushMessage(Alarm(kDevice, 9, ALARM_TYPE_DISK_FULL, 1, kMarkerTime));
    QList<PROCESS_MSG> out;
    // A real-time bound of 20 s: if the marker never comes, the loop still ends instead of hanging
    // the case.
    QDeadlineTimer bound(20000);
    while (!bound.hasExpired()) {
        PROCESS_MSG m;
        // Non-zero means the queue is empty for now, so poll again a millisecond later.
        if (ctx->TakeFirstEvent(&m) != 0) {
            QThread::msleep(1);
            continue;
        }
        if (m.nCommand == CMD_LOG_RECORD && m.nParam8 == kMarkerTime)
            return out;
        out.append(m);
    }
    out.append(PROCESS_MSG());  // no marker: fails the caller's checks
    return out;
}

} // namespace

class TestAlarmHandle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { CDataCenter::ReleaseInstance(); }
    void postsWhatTheRulesSay_data();
    void postsWhatTheRulesSay();
    void otherCodesAreDropped();
    void stopDiscardsQueuedAlarms();
    void stopWakesTheIdleThreadAtOnce();
    void pushWakesTheIdleThread();
    void programInstance();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CAppContext> m_ctx;
};

void TestAlarmHandle::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // One context for every case: each case drains its posts up to its marker, so the queue is
    // empty when the next case begins.
    m_ctx.reset(new CAppContext(m_dir.path() + QStringLiteral("/bin")));
    {
        CDataCenter *rules = CDataCenter::GetInstance();
        rules->LockAlarmLink();
        // A result of 0 means the rules loaded; any other fails the whole run here.
        const int loaded = rules->GetAlarmLinkConfig()->LoadFromFile(OVX_TEST_DATA_DIR "/mainwindow/alarmlink.xml");
        rules->UnlockAlarmLink();
        QCOMPARE(loaded, 0);
    }
    DEVICE_INFO device;
    device.nID = kDevice;
    CopyFixedText(device.szDevName, "Gate");
    // Only kDevice is stored; kUnknownDevice stays unknown, so its alarms post nothing even with a
    // rule and accept-all.
    QVERIFY(CDataCenter::GetInstance()->StoreDevice(device));
}

void TestAlarmHandle::postsWhatTheRulesSay_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("acceptAll");
    QTest::addColumn<bool>("linkage");
    QTest::addColumn<bool>("notice");

    QTest::newRow("motion, rule without policy") << kDevice << 0 << int(ALARM_TYPE_MOTION) << 1 << false << false << false;
    QTest::newRow("motion, all accepted") << kDevice << 0 << int(ALARM_TYPE_MOTION) << 1 << true << false << true;
    QTest::newRow("motion end, all accepted") << kDevice << 0 << int(ALARM_TYPE_MOTION) << 0 << true << false << false;
    QTest::newRow("video loss start") << kDevice << 0 << int(ALARM_TYPE_VIDEO_LOSS) << 1 << false << true << true;
    QTest::newRow("video loss end") << kDevice << 0 << int(ALARM_TYPE_VIDEO_LOSS) << 0 << false << true << false;
    QTest::newRow("alarm input takes the input source") << kDevice << 0 << int(ALARM_TYPE_INPUT) << 1 << false << true << true;
    QTest::newRow("alarm input end") << kDevice << 0 << int(ALARM_TYPE_INPUT) << 0 << false << true << false;
    // Channel 2 has an alarm-input rule only on its video-channel source.
    QTest::newRow("alarm input ignores the video source") << kDevice << 2 << int(ALARM_TYPE_INPUT) << 1 << false << false << false;
    QTest::newRow("disk full start") << kDevice << 0 << int(ALARM_TYPE_DISK_FULL) << 1 << false << false << true;
    QTest::newRow("disk full end") << kDevice << 0 << int(ALARM_TYPE_DISK_FULL) << 0 << false << false << true;
    QTest::newRow("disk error end") << kDevice << 3 << int(ALARM_TYPE_DISK_ERROR) << 0 << false << false << true;
    QTest::newRow("device not known") << kUnknownDevice << 0 << int(ALARM_TYPE_VIDEO_LOSS) << 1 << true << false << false;
    QTest::newRow("no rule, tamper") << kDevice << 5 << int(ALARM_TYPE_TAMPER) << 1 << false << false << false;
}

void TestAlarmHandle::postsWhatTheRulesSay()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(int, state);
    QFETCH(bool, acceptAll);
    QFETCH(bool, linkage);
    QFETCH(bool, notice);

    // The accept-all setting as the data center holds it.
    CDataCenter::GetInstance()->GetConfig().alarm.bAcceptAll = acceptAll;
    ALARM_HANDLE_SERVICES services;
    services.context = m_ctx.get();
    CAlarmHandle handle(services);
    // This time sets the alarm's notice apart from the marker's.
    handle.PushMessage(Alarm(device, channel, type, state, 1700000000));
    const QList<PROCESS_MSG> posted = PostedBeforeMarker(m_ctx.get(), &handle);
    // E.g. the video-loss start row expects two posts, the disk-full end row one, and the motion
    // end row with accept-all none.
    QCOMPARE(posted.size(), int(linkage) + int(notice));

    int at = 0;
    if (linkage) {
        const PROCESS_MSG &m = posted.at(at++);
        QCOMPARE(m.nCommand, int(CMD_ALARM_LINKAGE));
        QCOMPARE(m.nKind, int(MSG_NOTIFY));
        QCOMPARE(m.nParam3, state);
        ALARM_LINK_EVENT event;
        // The linkage message's nChannel is the key for taking its linkage event from the context;
        // 0 means the event was there.
        QCOMPARE(m_ctx->TakeAlarmLinkEvent(unsigned(m.nChannel), &event), 0);
        QCOMPARE(event.nDeviceId, device);
        QCOMPARE(event.nChannel, channel);
        QCOMPARE(event.nAlarmType, type);
        QVERIFY(event.pLinkage);
        QVERIFY(!event.pLinkage->IsEmpty());
        QCOMPARE(int(event.pLinkage->GetAlarmType()), type);
    }
    if (notice) {
        // When both are posted, the notice comes after the linkage.
        const PROCESS_MSG &m = posted.at(at++);
        QCOMPARE(m.nCommand, int(CMD_LOG_RECORD));
        QCOMPARE(m.nDeviceId, device);
        QCOMPARE(m.nChannel, channel);
        QCOMPARE(m.nParam2, type);
        QCOMPARE(m.nParam8, 1700000000);
    }
}

void TestAlarmHandle::otherCodesAreDropped()
{
    // With accept-all on, only the command code can keep this message from being noticed.
    CDataCenter::GetInstance()->GetConfig().alarm.bAcceptAll = true;
    ALARM_HANDLE_SERVICES services;
    services.context = m_ctx.get();
    CAlarmHandle handle(services);
    PROCESS_MSG other = Alarm(kDevice, 0, ALARM_TYPE_MOTION, 1);
    other.nCommand = CMD_LOG_RECORD;
    handle.PushMessage(other);
    // A log-record command pushed in is neither noticed nor linked.
    QVERIFY(PostedBeforeMarker(m_ctx.get(), &handle).isEmpty());
}

void TestAlarmHandle::stopDiscardsQueuedAlarms()
{
    CDataCenter::GetInstance()->GetConfig().alarm.bAcceptAll = true;
    QSemaphore entered, release;
    ALARM_HANDLE_SERVICES services;
    services.context = m_ctx.get();
    // The first look-up holds the thread until the test lets it go.
    bool first = true;
    // Runs on the alarm thread; only the first call blocks, and entered tells the test the thread
    // is inside it.
    services.findLinkage = [&](int, int, int, int) -> std::unique_ptr<CAlarmTypeLinkage> {
        if (first) {
            first = false;
            entered.release();
            release.acquire();
        }
        return nullptr;
    };
    CAlarmHandle handle(services);
    // An end posts nothing, so the context's queue stays empty for the final check.
    handle.PushMessage(Alarm(kDevice, 0, ALARM_TYPE_MOTION, 0));  // an end: posts nothing
    QVERIFY(entered.tryAcquire(1, 5000));
    handle.PushMessage(Alarm(kDevice, 1, ALARM_TYPE_MOTION, 1));
    handle.PushMessage(Alarm(kDevice, 2, ALARM_TYPE_DISK_FULL, 1));
    // Both alarms wait in the queue while the thread is held in the look-up.
    QCOMPARE(handle.QueuedCount(), 2);

    std::thread stopper([&] { handle.Stop(5000); });
    // Checked once the held look-up is let go and the stop has returned.
    const bool dropped = QTest::qWaitFor([&] { return handle.QueuedCount() == 0; }, 5000);
    release.release();
    stopper.join();
    QVERIFY(dropped);
    QVERIFY(handle.isFinished());
    PROCESS_MSG out;
    // -1 means the context's queue is empty: nothing was posted for either dropped alarm.
    QCOMPARE(m_ctx->TakeFirstEvent(&out), -1);  // neither queued alarm was handled
}

void TestAlarmHandle::stopWakesTheIdleThreadAtOnce()
{
    // Idle for a minute on a clock that does not move: only the stop can end
    // the wait, well before the stop's own bound.
    auto clock = std::make_shared<CManualClock>();
    ALARM_HANDLE_SERVICES services;
    services.context = m_ctx.get();
    services.clock = clock;
    services.idleSleepMs = 60000;
    CAlarmHandle handle(services);
    // One waiter on the manual clock means the thread has entered its idle wait.
    QTRY_COMPARE(clock->Waiting(), 1);
    QVERIFY(handle.Stop(30000));
}

void TestAlarmHandle::pushWakesTheIdleThread()
{
    // Idle waits of a minute on a clock that does not move: each alarm must
    // wake the thread itself, and each push meets the thread in its wait;
    // the disk-full alarm is noticed whatever the rules.
    auto clock = std::make_shared<CManualClock>();
    ALARM_HANDLE_SERVICES services;
    services.context = m_ctx.get();
    services.clock = clock;
    services.idleSleepMs = 60000;
    CAlarmHandle handle(services);
    for (int round = 0; round < 3; ++round) {
        QTRY_COMPARE(clock->Waiting(), 1);
        // Disk errors are noticed whatever the rules, so each round expects exactly one log
        // record, told apart by its time 7000 + round.
        handle.PushMessage(Alarm(kDevice, round, ALARM_TYPE_DISK_ERROR, 1, 7000 + round));
        const QList<PROCESS_MSG> posted = PostedBeforeMarker(m_ctx.get(), &handle);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted[0].nCommand, int(CMD_LOG_RECORD));
        QCOMPARE(posted[0].nParam8, 7000 + round);
    }
    QVERIFY(handle.Stop(-1));
}

void TestAlarmHandle::programInstance()
{
    // Earlier cases built their handles directly, so no program instance exists yet.
    QVERIFY(!CAlarmHandle::Existing());
    ALARM_HANDLE_SERVICES services;
    services.context = m_ctx.get();
    CAlarmHandle *handle = CAlarmHandle::Instance(services);
    QVERIFY(handle);
    // Called without services, Instance returns the instance already made.
    QCOMPARE(CAlarmHandle::Instance(), handle);
    QCOMPARE(CAlarmHandle::Existing(), handle);
    QVERIFY(handle->isRunning());
    CAlarmHandle::Release();
    QVERIFY(!CAlarmHandle::Existing());
    CAlarmHandle::Release();  // twice: nothing
}

QTEST_MAIN(TestAlarmHandle)
#include "tst_alarmhandle.moc"
