#include "core/appcontext/AppContext.h"
#include "devicelayer/logic/UiBridge.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// What reached the UI callback, and with which user value.
struct UiJournal {
    QMutex mutex;
    QList<PROCESS_MSG> messages;
    QList<void *> users;

    static int Callback(PROCESS_PACKET *packet, void *user)
    {
        auto *journal = static_cast<UiJournal *>(user);
        QMutexLocker l(&journal->mutex);
        journal->messages.append(packet->msg);
        journal->users.append(user);
        return 0;
    }
    int Size()
    {
        QMutexLocker l(&mutex);
        return messages.size();
    }
    PROCESS_MSG At(int i)
    {
        QMutexLocker l(&mutex);
        return messages.at(i);
    }
};

// A module that answers each request with result 10 + its id; with `early`
// set, it reports a notification to the user interface from its constructor,
// before the hub or any module thread has started.
class CEchoModule : public CProcessBase
{
public:
    CEchoModule(int id, CLogicMdl *hub, bool early) : CProcessBase(hub, false), m_id(id)
    {
        if (early) {
            PROCESS_PACKET p;
            p.msg.nCommand = CMD_DEVICE_LOGIN_STATE;
            p.msg.nKind = MSG_NOTIFY;
            p.msg.nDeviceId = 100 + id;
            p.nSrcModule = id;
            p.nDstModule = MODULE_UI;
            SendMessage(&p);
        }
    }
    ~CEchoModule() override { Stop(); }
    int DealWithOneRequest(PROCESS_PACKET *) override { return 10 + m_id; }

private:
    int m_id;
};

struct Bridge
{
    QTemporaryDir dir;
    UiJournal journal;
    std::unique_ptr<CAppContext> ctx{new CAppContext(dir.path() + QStringLiteral("/bin"))};
    explicit Bridge(bool early = false)
    {
        InstallLogicBridge(ctx.get(), &UiJournal::Callback, &journal,
                           [early](int id, CLogicMdl *hub) -> CProcessBase * {
                               return new CEchoModule(id, hub, early);
                           });
    }
};

PROCESS_MSG Request(int command)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nKind = MSG_REQUEST;
    m.nSeq = 77;
    m.nDeviceId = 33;
    return m;
}

} // namespace

class TestUiBridge : public QObject
{
    Q_OBJECT
private slots:
    void answerReachesTheCallbackWithItsUserValue_data();
    void answerReachesTheCallbackWithItsUserValue();
    void callbackIsInPlaceBeforeAnythingIsRouted();
    void releaseIsFinal();
    void noBridgeNoHub();
};

void TestUiBridge::answerReachesTheCallbackWithItsUserValue_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("result");
    QTest::newRow("live") << int(CMD_OPEN_VIDEO) << 10 + int(MODULE_REALPLAY);
    QTest::newRow("login") << int(CMD_LOGIN_DEVICE) << 10 + int(MODULE_LOGIN);
    QTest::newRow("configure") << int(CMD_GET_PRESETS) << 10 + int(MODULE_CONFIGURE);
    QTest::newRow("talk") << int(CMD_START_TALK) << 10 + int(MODULE_DEVTALK);
    QTest::newRow("playback") << int(CMD_QUERY_RECORD) << 10 + int(MODULE_PLAYBACK);
    QTest::newRow("hub's own code") << int(CMD_DEVICE_OFFLINE) << -1;
}

void TestUiBridge::answerReachesTheCallbackWithItsUserValue()
{
    QFETCH(int, command);
    QFETCH(int, result);
    Bridge bridge;
    QCOMPARE(bridge.ctx->SubmitToLogicMdl(Request(command)), 0);
    QTRY_COMPARE(bridge.journal.Size(), 1);
    const PROCESS_MSG answer = bridge.journal.At(0);
    QCOMPARE(answer.nKind, int(MSG_RESPONSE));
    QCOMPARE(answer.nSeq, 77u);
    QCOMPARE(answer.nResult, result);
    QCOMPARE(bridge.journal.users.first(), static_cast<void *>(&bridge.journal));
    QVERIFY(GetLogicHub(bridge.ctx.get()));
}

void TestUiBridge::callbackIsInPlaceBeforeAnythingIsRouted()
{
    // Each of the five modules reports before any thread runs: all five
    // reports reach the callback, none is routed into the void.
    Bridge bridge(true);
    QVERIFY(GetLogicHub(bridge.ctx.get()));
    QTRY_COMPARE(bridge.journal.Size(), 5);
    QSet<int> devices;
    for (int i = 0; i < 5; ++i)
        devices.insert(bridge.journal.At(i).nDeviceId);
    QCOMPARE(devices, (QSet<int>{101, 102, 103, 104, 107}));
}

void TestUiBridge::releaseIsFinal()
{
    Bridge bridge;
    QCOMPARE(bridge.ctx->SubmitToLogicMdl(Request(CMD_LOGIN_DEVICE)), 0);
    QTRY_COMPARE(bridge.journal.Size(), 1);

    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread sender([&] {
        while (!stop) {
            bridge.ctx->SubmitToLogicMdl(Request(CMD_OPEN_VIDEO));
            ++posted;
            QThread::usleep(200);
        }
    });
    QTRY_VERIFY(posted >= 20);
    // The hub and its five modules stop and are joined (their idle waits end
    // at the stop: tst_processbase shows that of the base they share).
    bridge.ctx->ReleaseLogicMdl();
    const int atRelease = bridge.journal.Size();
    QCOMPARE(bridge.ctx->SubmitToLogicMdl(Request(CMD_OPEN_VIDEO)), -1);
    // The sender goes on posting into no hub for a while; every thread that
    // could deliver is joined already.
    const int postedAtRelease = posted;
    QTRY_VERIFY(posted >= postedAtRelease + 20);
    stop = true;
    sender.join();
    QCOMPARE(bridge.journal.Size(), atRelease);
    QVERIFY(!GetLogicHub(bridge.ctx.get()));
}

void TestUiBridge::noBridgeNoHub()
{
    QTemporaryDir dir;
    CAppContext ctx(dir.path() + QStringLiteral("/bin"));
    QVERIFY(!GetLogicHub(&ctx));
    QCOMPARE(ctx.SubmitToLogicMdl(Request(CMD_OPEN_VIDEO)), -1);
    InstallLogicBridge(nullptr, &UiJournal::Callback, nullptr);  // harmless
}

QTEST_MAIN(TestUiBridge)
#include "tst_uibridge.moc"
