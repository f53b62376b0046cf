// The main window's close-down with its device services while two threads
// are stuck: a logic module whose handler never returns (it holds the alarm
// rules' lock and keeps calling the services) and the alarm thread, which
// waits for that lock. The close-down ends after one bound of its clock,
// says which threads it left, and frees nothing they still use: the stuck
// module goes on calling the data center, the decode channels, the storage
// index and the SDK manager after the close-down has returned (the
// sanitizer build sees any use after free). Its own executable: the
// services it keeps stay for the rest of the process.

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/storageindex/StorageIndexDB.h"
#include "core/util/FixedText.h"
#include "core/util/ThreadJoin.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/sdk/SDKManager.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MainWidget.h"

#include <QMutex>
#include <QStringList>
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

} // namespace

class TestCloseDown : public QObject
{
    Q_OBJECT
private slots:
    void stuckThreadsKeepWhatTheyUse();
};

void TestCloseDown::stuckThreadsKeepWhatTheyUse()
{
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

    // One bound of the clock passes once the close-down has begun; no join
    // may need a second one. Only if one did is the clock moved again, so
    // that the test ends and says so.
    g_previous = qInstallMessageHandler(CatchCloseDown);
    std::atomic<bool> returned{false};
    std::atomic<bool> secondBound{false};
    std::thread clockHand([&] {
        QDeadlineTimer begun(30000);
        while (!CCloseDown::IsRunning() && !begun.hasExpired())
            QThread::msleep(1);
        clock->AdvanceMs(kJoinBoundMs);
        QDeadlineTimer settled(60000);
        while (!returned && !settled.hasExpired())
            QThread::msleep(5);
        if (!returned) {
            secondBound = true;
            clock->AdvanceMs(100 * kJoinBoundMs);
        }
    });
    const bool ended = window->CloseDown();
    returned = true;
    clockHand.join();
    QVERIFY2(!secondBound, "a join took a bound of its own after the close-down's deadline");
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
    qInstallMessageHandler(g_previous);
}

QTEST_MAIN(TestCloseDown)
#include "tst_closedown.moc"
