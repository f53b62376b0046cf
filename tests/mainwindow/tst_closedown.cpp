// The main window's close-down with its device services, on a manual clock.
//
// First, no thread is stuck but the logic modules' stops use up the whole
// deadline (as the log-outs of many devices do): every thread joined after it
// still ends within its grace and is reported ended, the device file's
// pending change is written and the log database is closed.
//
// Then two threads are stuck: a logic module whose handler never returns
// (it holds the alarm rules' lock and keeps calling the services) and the
// alarm thread, which waits for that lock. The close-down ends after one
// bound of its clock and the stuck threads' graces, says which threads it
// left, and frees nothing they still use: the stuck module goes on calling
// the data center, the decode channels, the storage index and the SDK
// manager after the close-down has returned (the sanitizer build sees any use
// after free). The device file's pending change and the queued log rows are
// written all the same, and the recordings are waited for once. Its own
// executable: the services it keeps stay for the rest of the process.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/MyThread.h"
#include "core/database/LogDatabase.h"
#include "core/datacenter/DataCenter.h"
#include "core/storageindex/StorageIndexDB.h"
#include "core/util/FixedText.h"
#include "core/util/ThreadJoin.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/sdk/SDKManager.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MainWidget.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

constexpr int kDevice = 61;
constexpr int kStuckCommand = 340;  // in the configuration module's range
constexpr int kJoinBoundMs = 5000;

// What the stuck module does and what the test tells it.
struct Stuck {
    std::atomic<bool> entered{false};
    std::atomic<bool> closedDown{false};  // the close-down has returned
    std::atomic<int> callsAfter{0};       // service calls since then
    std::atomic<bool> release{false};
    std::atomic<CProcessBase *> module{nullptr};
    std::atomic<bool> alarmEntered{false};  // the alarm thread goes for the rules
};
Stuck g_stuck;

// The configuration module's place: its handler of one request never returns
// until the test lets it, holding the alarm rules' lock and calling the
// services a module reaches through the pointers it took when it began.
class CStuckModule : public CProcessBase
{
public:
    explicit CStuckModule(CLogicMdl *hub) : CProcessBase(hub, false) {}

    int DealWithOneRequest(PROCESS_PACKET *packet) override
    {
        if (packet->msg.nCommand != kStuckCommand)
            return -1;
        CAppContext *ctx = CAppContext::Instance();
        CDataCenter *dc = CDataCenter::GetInstance();
        CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
        CSDKManager *sdk = CSDKManager::Instance();
        CStorageIndexDB *index = CStorageIndexDB::Instance();
        dc->LockAlarmLink();
        g_stuck.entered = true;
        while (!g_stuck.release) {
            {
                DeviceInfoRef device(dc->GetDevice(kDevice));
                (void)dc->GetConfigCopy();
                (void)dc->GetDeviceState(kDevice);
            }
            (void)pool->GetChannel(0);
            (void)sdk->GetNetSDK(0);
            (void)index->IsCleanupRunning();
            (void)ctx->NextSequence();
            if (g_stuck.closedDown)
                ++g_stuck.callsAfter;
            QThread::msleep(2);  // the stuck loop's own pace
        }
        dc->UnlockAlarmLink();
        return -1;
    }
};

QMutex g_logMutex;
QStringList g_closeDownLog;
QtMessageHandler g_previous = nullptr;

void CatchCloseDown(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QByteArray category(context.category ? context.category : "");
    if (category == "ovx.threadjoin" || category == "ovx.mainwindow.closedown") {
        QMutexLocker lock(&g_logMutex);
        g_closeDownLog.append(text);
    }
    if (g_previous)
        g_previous(type, context, text);
}

QStringList CloseDownLog()
{
    QMutexLocker lock(&g_logMutex);
    return g_closeDownLog;
}

void ClearCloseDownLog()
{
    QMutexLocker lock(&g_logMutex);
    g_closeDownLog.clear();
}

// The close-down's steps and the joins' reports, the debug lines included.
void CatchCloseDownLog()
{
    ClearCloseDownLog();
    QLoggingCategory::setFilterRules(
        QStringLiteral("default.debug=false\novx.mainwindow.closedown.debug=true\novx.threadjoin.debug=true"));
    g_previous = qInstallMessageHandler(CatchCloseDown);
}

void StopCatching()
{
    qInstallMessageHandler(g_previous);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

// The administrator logged in on a folder of its own whose device file holds
// one group: the device file's saver and the log database's workers run.
// Returns the device file's path.
QString LogIn(const QTemporaryDir &dir)
{
    const QString users = dir.filePath(QStringLiteral("User"));
    const QString admin = users + QStringLiteral("/admin");
    if (!QDir().mkpath(admin))
        return QString();
    const QString dataFile = admin + QStringLiteral("/data.xml");
    QFile file(dataFile);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<GlobalID ID=\"2\" />\n"
               "<OrgInfo><Org ID=\"1\" OrgID=\"0\" OrgName=\"Site\" /></OrgInfo>\n");
    file.close();
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetGlobalConfigDir(users);
    dc->SetUserName(QStringLiteral("admin"));
    dc->SetDataDirectory(admin);
    dc->LoadUserData();
    return dataFile;
}

// A change of the device file that its saver writes only some thirty seconds
// later, and an operation row for the log's writer.
bool LeaveWritesPending(const char *groupName, const char *logText)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    ORG_INFO group;
    group.nParentID = 1;
    CopyFixedText(group.szOrgName, groupName);
    if (dc->AddGroup(&group) <= 0)
        return false;
    // Now, so that no purge of old rows takes it.
    dc->GetLogDatabase()->QueueOperation(CClock::System()->NowSecs(), QString::fromLatin1(logText));
    return true;
}

QByteArray ReadWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The operation log of "admin" in the users folder, read afresh.
QStringList OperationLog(const QTemporaryDir &dir)
{
    CLogDatabase log;
    log.SetUserName(QStringLiteral("admin"));
    QStringList texts;
    if (!log.Open(dir.filePath(QStringLiteral("User"))))
        return texts;
    ALARM_INFO notices[16];
    OPERATION_LOG rows[16];
    for (int i = 0; i < 16; ++i)
        rows[i].notice = &notices[i];
    OPERATION_LOG_QUERY query;
    query.from = 0;
    query.to = 2000000000;
    query.output = rows;
    query.limit = 16;
    const int found = log.QueryOperations(query);
    for (int i = 0; i < found; ++i)
        texts << QString::fromUtf8(rows[i].description);
    log.Close();
    return texts;
}

// The live-video module's place: its stop (the log-outs of many devices)
// takes the whole close-down deadline and a second more. Its worker, told to
// stop before that, ends only once its join has begun, after the deadline.
class CSlowStopModule : public CProcessBase
{
public:
    CSlowStopModule(CLogicMdl *hub, std::shared_ptr<CManualClock> clock)
        : CProcessBase(hub, false), m_clock(std::move(clock))
    {
        m_worker.SetThreadFunc(&CSlowStopModule::Worker, this);
        m_worker.start();
    }

    int DealWithOneRequest(PROCESS_PACKET *) override { return -1; }

    bool StopWorkers(const CJoinDeadline &deadline) override
    {
        m_stop.Stop();
        m_clock->SetMs(deadline.DeadlineMs() + 1000);
        return deadline.Join(&m_worker, "slow module's worker");
    }

private:
    static int Worker(void *self)
    {
        auto *module = static_cast<CSlowStopModule *>(self);
        while (!module->m_stop.WaitReal(1000)) {
        }
        QDeadlineTimer bound(30000);
        while (!CloseDownLog().join(QLatin1Char('\n')).contains(QLatin1String("the slow module's worker thread is joined late"))
               && !bound.hasExpired())
            QThread::msleep(1);
        return 0;
    }

    std::shared_ptr<CManualClock> m_clock;
    CStopFlag m_stop;
    CMyThread m_worker;
};

// Ends a close-down whose joins wait on a clock that stands: when the
// close-down has not returned after a long real time (a thread did not end),
// the clock is moved on a join bound at a time, so every waiting join ends as
// missed and the case fails on its report instead of waiting for ever.
class CMoveIfStuck
{
public:
    explicit CMoveIfStuck(std::shared_ptr<CManualClock> clock)
        : m_clock(std::move(clock)), m_thread([this] {
              if (m_done.WaitReal(kStuckAfterRealMs))
                  return;
              qWarning("the close-down is stuck on a clock that stands: the clock is moved on");
              while (!m_done.WaitReal(100))
                  m_clock->AdvanceMs(kJoinBoundMs);
          })
    {
    }
    ~CMoveIfStuck()
    {
        m_done.Stop();
        m_thread.join();
    }

private:
    static constexpr int kStuckAfterRealMs = 30000;
    std::shared_ptr<CManualClock> m_clock;
    CStopFlag m_done;
    std::thread m_thread;
};

} // namespace

class TestCloseDown : public QObject
{
    Q_OBJECT
private slots:
    void modulesUseUpTheDeadlineNoThreadStuck();
    void stuckThreadsKeepWhatTheyUse();
};

void TestCloseDown::modulesUseUpTheDeadlineNoThreadStuck()
{
    QTemporaryDir dir;
    const QString dataFile = LogIn(dir);
    QVERIFY(!dataFile.isEmpty());
    QVERIFY(CDataCenter::GetInstance()->GetLogDatabase()->IsOpen());

    // A context of its own: the program's stays for the next case.
    auto context = std::make_unique<CAppContext>(dir.filePath(QStringLiteral("bin")));
    auto clock = std::make_shared<CManualClock>(1700000000000LL);
    MAIN_WIDGET_SERVICES services;
    services.context = context.get();
    services.clock = clock;
    services.threadJoinMs = kJoinBoundMs;
    services.recordingsWaitMs = 0;
    services.modules = [clock](int id, CLogicMdl *hub) -> CProcessBase * {
        return id == MODULE_REALPLAY ? new CSlowStopModule(hub, clock) : nullptr;
    };
    auto window = std::make_unique<CMainWidget>(nullptr, services);
    QVERIFY(LeaveWritesPending("Late Group", "before the close"));
    QVERIFY(!ReadWhole(dataFile).contains("Late Group"));

    const int left = CCloseDown::ThreadsLeft();
    const int kept = CCloseDown::KeptCount();
    CatchCloseDownLog();
    // The clock stands after the module's stop: every later join ends on its
    // thread's end, none on the clock.
    bool ended = false;
    {
        const CMoveIfStuck watchdog(clock);
        ended = window->CloseDown();
    }
    StopCatching();
    const QStringList lines = CloseDownLog();
    const QString log = lines.join(QLatin1Char('\n'));
    QVERIFY2(ended, qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("the slow module's worker thread is joined late")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("did not end")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("kept until the process ends")), qPrintable(log));
    QCOMPARE(CCloseDown::ThreadsLeft(), left);
    QCOMPARE(CCloseDown::KeptCount(), kept);
    QVERIFY2(lines.contains(QStringLiteral("stores saved")) && lines.contains(QStringLiteral("data center released")),
             qPrintable(log));
    window.reset();

    QVERIFY2(ReadWhole(dataFile).contains("Late Group"), ReadWhole(dataFile).constData());
    QVERIFY(OperationLog(dir).contains(QStringLiteral("before the close")));
}

void TestCloseDown::stuckThreadsKeepWhatTheyUse()
{
    // A failed check still lets the stuck module go before the process ends.
    struct ReleaseOnExit {
        ~ReleaseOnExit() { g_stuck.release = true; }
    } releaseOnExit;
    QTemporaryDir dir;
    const QString dataFile = LogIn(dir);
    QVERIFY(!dataFile.isEmpty());
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO device;
    device.nID = kDevice;
    CopyFixedText(device.szDevName, "Stuck Recorder");
    CopyFixedText(device.szAddress, "192.0.2.61");
    device.nPort = 37777;
    device.nTotalChannel = 4;
    QVERIFY(dc->StoreDevice(device));
    dc->UpdateConfig([](SYSTEM_CONFIG &c) { c.alarm.bAcceptAll = true; });

    auto clock = std::make_shared<CManualClock>(1700000000000LL);
    MAIN_WIDGET_SERVICES services;
    services.clock = clock;
    services.threadJoinMs = kJoinBoundMs;
    services.recordingsWaitMs = 0;
    services.exitLoop = [](int) {};
    services.modules = [](int id, CLogicMdl *hub) -> CProcessBase * {
        if (id != MODULE_CONFIGURE)
            return nullptr;
        auto *module = new CStuckModule(hub);
        g_stuck.module = module;
        return module;
    };
    // The program's alarm thread, made first so that the window takes it:
    // the look-up of the rules says when it begins (and then waits for the
    // rules' lock).
    ALARM_HANDLE_SERVICES alarmServices;
    alarmServices.context = CAppContext::Instance();
    alarmServices.clock = clock;
    alarmServices.findLinkage = [](int device, int channel, int channelType, int type) {
        g_stuck.alarmEntered = true;
        return CloneAlarmLinkage(CDataCenter::GetInstance(), device, channel, channelType, type);
    };
    CAlarmHandle *alarm = CAlarmHandle::Instance(alarmServices);
    auto *window = new CMainWidget(nullptr, services);
    QCOMPARE(CAlarmHandle::Existing(), alarm);
    CAppContext *ctx = window->Context();
    CStorageIndexDB *index = CStorageIndexDB::Instance();
    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();

    // The module's handler takes the rules' lock and does not return.
    PROCESS_MSG stuck;
    stuck.nCommand = kStuckCommand;
    stuck.nKind = MSG_REQUEST;
    QCOMPARE(window->PostMessage(stuck), 0);
    QTRY_VERIFY_WITH_TIMEOUT(g_stuck.entered.load(), 10000);

    // An alarm: the alarm thread takes it and waits for the rules' lock.
    PROCESS_MSG motion;
    motion.nCommand = CMD_DEVICE_ALARM;
    motion.nKind = MSG_NOTIFY;
    motion.nDeviceId = kDevice;
    motion.nParam2 = ALARM_TYPE_MOTION;
    motion.nParam3 = 1;
    ctx->PostEvent(&motion);
    QTRY_VERIFY_WITH_TIMEOUT(g_stuck.alarmEntered.load(), 10000);

    // Writes the GUI thread leaves to the close-down, and a recording that
    // never stops.
    QVERIFY(LeaveWritesPending("Kept Group", "closed with a stuck thread"));
    dc->SetChannelRecording("61:0", true);

    // The close button, as the client's own way out: the recordings are
    // waited for there, once.
    CatchCloseDownLog();
    window->on_closeBtn_clicked(false, false);

    // One bound of the clock passes once the close-down has begun, and a
    // stuck thread's join that began after it gets its grace; no join may
    // need more. Only if one did is the clock moved again, so that the test
    // ends and says so.
    std::atomic<bool> returned{false};
    std::atomic<bool> overran{false};
    std::thread clockHand([&] {
        QDeadlineTimer begun(30000);
        while (!CCloseDown::IsRunning() && !begun.hasExpired())
            QThread::msleep(1);
        clock->AdvanceMs(kJoinBoundMs);
        int seen = 0;
        QDeadlineTimer settled(60000);
        while (!returned && !settled.hasExpired()) {
            const QStringList lines = CloseDownLog();
            for (; seen < lines.size(); ++seen) {
                const QString &line = lines[seen];
                if (line.contains(QLatin1String("is joined late"))
                    && (line.startsWith(QLatin1String("the alarm thread"))
                        || line.startsWith(QLatin1String("the configuration module thread"))))
                    clock->AdvanceMs(kLateJoinGraceMs);
            }
            QThread::msleep(2);
        }
        if (!returned) {
            overran = true;
            clock->AdvanceMs(100 * kJoinBoundMs);
        }
    });
    const bool ended = window->CloseDown();
    returned = true;
    clockHand.join();
    StopCatching();
    QVERIFY2(!overran, "a join waited beyond the close-down's deadline and its grace");
    QVERIFY(!ended);
    // Kept to the end of the process with its panes, as the client keeps it.
    CCloseDown::KeepAlive(window, "the main window");

    // Reported: which threads were left, and that the services are kept.
    const QString log = CloseDownLog().join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("the alarm thread did not end within its join bound (5000 ms)")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("the configuration module thread did not end within its join bound (5000 ms)")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("the alarm thread is kept until the process ends")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("the logic hub is kept until the process ends")), qPrintable(log));
    QVERIFY(CCloseDown::ThreadsLeft() >= 2);
    // Nothing the stuck threads reach was freed.
    QCOMPARE(CDataCenter::GetInstance(), dc);
    QCOMPARE(CStorageIndexDB::Instance(), index);
    QCOMPARE(CDecodeChannelPool::Instance(), pool);
    // The stores' last save ran all the same, and the recordings were
    // waited for once only.
    QVERIFY2(log.contains(QStringLiteral("stores saved")), qPrintable(log));
    QVERIFY2(ReadWhole(dataFile).contains("Kept Group"), ReadWhole(dataFile).constData());
    QVERIFY(OperationLog(dir).contains(QStringLiteral("closed with a stuck thread")));
    QCOMPARE(CloseDownLog().filter(QStringLiteral("still open at the close-down bound")).size(), 1);

    // The stuck module goes on calling the services after the close-down.
    g_stuck.closedDown = true;
    QTRY_VERIFY_WITH_TIMEOUT(g_stuck.callsAfter.load() >= 100, 30000);
    QVERIFY(g_stuck.module.load()->isRunning());
    QVERIFY(alarm->isRunning());

    // Let go, both threads finish what they were doing and end: the alarm
    // thread reads the rules and posts into the context, all of it alive.
    g_stuck.release = true;
    QTRY_VERIFY_WITH_TIMEOUT(g_stuck.module.load()->isFinished(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(alarm->isFinished(), 30000);
    PROCESS_MSG notice;
    bool noticed = false;
    while (ctx->TakeFirstEvent(&notice) == 0)
        noticed = noticed || (notice.nCommand == CMD_LOG_RECORD && notice.nDeviceId == kDevice);
    QVERIFY(noticed);
    dc->SetChannelRecording("61:0", false);
}

QTEST_MAIN(TestCloseDown)
#include "tst_closedown.moc"
