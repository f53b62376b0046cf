// The host of the remote-configuration library: command 0 from the data
// center, the bounded wait for the matching reply (late replies of other
// requests, a reply matched before the number is known, the time-out), input
// held back while painting and timers go on, and a configuration block of a
// simulated device read and written back through the stand-in library, the
// configuration front, the real modules and the network stand-in; the
// wait's bound read from Config.ini, and the host as the main window's
// centre page.

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/Clock.h"
#include "core/util/FixedText.h"
#include "devicelayer/logic/BlockLoans.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/remotecfg/SubRemoteCfg.h"
#include "platform/sdkabi/ConfigureTypes.h"
#include "platform/sdkabi/NetSdkTypes.h"
#include "support/LiveTestSupport.h"
#include "support/ThreadCount.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kDevice = 41;

// The main windows' worker threads and QtTest's watchdog are gone before the
// process ends.
testsupport::ThreadsGoneAtExit g_threadsGoneAtExit;

// A host whose requests go to the test: `post` answers the sequence number.
struct Requests {
    std::vector<int> commands;
    std::vector<std::size_t> lengths;
    std::vector<unsigned> withdrawn;
    std::function<unsigned()> post;
};

REMOTE_CFG_SERVICES TestServices(Requests *r, std::shared_ptr<CClock> clock)
{
    REMOTE_CFG_SERVICES s;
    auto request = [r](long, int, int command, int, void *, std::size_t length) {
        r->commands.push_back(command);
        r->lengths.push_back(length);
        return r->post ? r->post() : 0u;
    };
    s.getConfig = request;
    s.setConfig = request;
    s.withdraw = [r](unsigned seq) { r->withdrawn.push_back(seq); };
    s.clock = std::move(clock);
    s.timeoutMs = 30000;
    s.libraryPath = QStringLiteral("/nonexistent/libConfigure.so");
    return s;
}

// Should a reply a case sends be lost, the clock is moved past every wait's
// bound after a few seconds of real time: the wait ends with -1 and the case
// fails on it instead of waiting for ever on a clock nothing moves.
class CLostReplyGuard
{
public:
    explicit CLostReplyGuard(const std::shared_ptr<CManualClock> &clock)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [clock] { clock->AdvanceMs(3600 * 1000 + 1); });
        m_timer.start(10000);
    }

private:
    QTimer m_timer;
};

} // namespace

class TestSubRemoteCfg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandZeroFromDataCenter();
    void lateReplyOfAnotherRequest();
    void replyBeforeTheNumberIsKnown();
    void timeOutAnswersFailure();
    void waitPaintsButHoldsInput();
    void blockReadAndWrittenEndToEnd();
    // Each makes a main window of its own (without device services).
    void waitBoundFromConfig_data();
    void waitBoundFromConfig();
    void hostIsTheCentrePage();

private:
    std::shared_ptr<CManualClock> m_clock = std::make_shared<CManualClock>();
    std::unique_ptr<CLostReplyGuard> m_guard;
};

void TestSubRemoteCfg::init()
{
    m_guard = std::make_unique<CLostReplyGuard>(m_clock);
}

void TestSubRemoteCfg::cleanup()
{
    m_guard.reset();
}

void TestSubRemoteCfg::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\novx.mainwindow.remotecfg.warning=false"));
    DEVICE_INFO d;
    d.nID = kDevice;
    d.nTotalChannel = 8;
    d.nAlarmInChannel = 4;
    d.nAlarmOutChannel = 2;
    d.nAnalogChannel = 3;
    d.nDigitChannel = 5;
    d.nTalkChannel = 7;      // not part of the block
    d.byConfigLogin = 1;
    d.byCapFlag = 0x5a;
    CopyFixedText(d.szAddress, "10.0.0.41");
    QVERIFY(CDataCenter::GetInstance()->StoreDevice(d));
}

void TestSubRemoteCfg::commandZeroFromDataCenter()
{
    Requests r;
    CSubRemoteCfg host(nullptr, TestServices(&r, m_clock));
    QVERIFY(!host.LibraryLoaded());
    host.SetDevice(kDevice);

    unsigned char block[kConfigureCapsSize + 4];
    std::memset(block, 0xAA, sizeof(block));
    QCOMPARE(CSubRemoteCfg::GetConfigCallback(CONFIGURE_CMD_DEVICE_CAPS, 0, 0, block, &host, kConfigureCapsSize), 0);
    QVERIFY(r.commands.empty());   // answered here, nothing sent
    const int32_t *ints = reinterpret_cast<const int32_t *>(block);
    QCOMPARE(ints[0], 8);
    QCOMPARE(ints[1], 4);
    QCOMPARE(ints[2], 2);
    QCOMPARE(ints[3], 3);
    QCOMPARE(ints[4], 5);
    for (int offset = 20; offset < 32; ++offset)
        QCOMPARE(int(block[offset]), 0);
    QCOMPARE(int(block[32]), 1);
    QCOMPARE(int(block[33]), 0x5a);
    QCOMPARE(int(block[34]), 0);
    QCOMPARE(int(block[35]), 0);
    QCOMPARE(int(block[36]), 0xAA);   // nothing past the block

    // A buffer shorter than the block is not written.
    unsigned char small[8];
    std::memset(small, 0xAA, sizeof(small));
    QCOMPARE(host.GetConfig(CONFIGURE_CMD_DEVICE_CAPS, 0, 0, small, sizeof(small)), -1);
    QCOMPARE(int(small[0]), 0xAA);

    // A device the data center no longer holds; a null context.
    host.SetDevice(kDevice + 1000);
    QCOMPARE(host.GetConfig(CONFIGURE_CMD_DEVICE_CAPS, 0, 0, block, kConfigureCapsSize), -1);
    QCOMPARE(CSubRemoteCfg::GetConfigCallback(1, 0, 0, block, nullptr, kConfigureCapsSize), 0);
    QCOMPARE(CSubRemoteCfg::SetConfigCallback(1, 0, 0, nullptr, 4), 0);
}

void TestSubRemoteCfg::lateReplyOfAnotherRequest()
{
    Requests r;
    CSubRemoteCfg host(nullptr, TestServices(&r, m_clock));
    host.SetDevice(kDevice);
    bool stillWaiting = false;
    // During the wait: the reply of an earlier request (6), then, behind
    // it, the awaited one (7).
    r.post = [&] {
        QTimer::singleShot(0, &host, [&] {
            std::thread([&] { host.OnGetConfigReply(6, 1, -5); }).join();
            QTimer::singleShot(0, &host, [&] {
                stillWaiting = host.IsWaiting();
                std::thread([&] { host.OnGetConfigReply(7, 1, 0); }).join();
            });
        });
        return 7u;
    };
    char buffer[64] = {};
    QCOMPARE(host.GetConfig(1, -1, 0, buffer, sizeof(buffer)), 0);
    QVERIFY(stillWaiting);
    QCOMPARE(r.lengths, std::vector<std::size_t>{sizeof(buffer)});
    QCOMPARE(r.withdrawn, std::vector<unsigned>{7});
    QVERIFY(!host.IsWaiting());

    // A write answered with failure returns it.
    r.post = [&] {
        QTimer::singleShot(0, &host, [&] { host.OnSetConfigReply(8, 1, -1); });
        return 8u;
    };
    QCOMPARE(CSubRemoteCfg::SetConfigCallback(1, -1, reinterpret_cast<intptr_t>(buffer), &host, 16), -1);
    QCOMPARE(r.lengths.back(), std::size_t(16));
}

void TestSubRemoteCfg::replyBeforeTheNumberIsKnown()
{
    Requests r;
    CSubRemoteCfg host(nullptr, TestServices(&r, m_clock));
    host.SetDevice(kDevice);
    // The message thread matches the reply before the post has returned.
    r.post = [&] {
        std::thread([&] { host.OnGetConfigReply(9, 1, 0); }).join();
        return 9u;
    };
    // Should the reply be lost, the bound ends the wait with -1.
    QTimer guard;
    connect(&guard, &QTimer::timeout, [&] { m_clock->AdvanceMs(60000); });
    guard.start(5000);
    char buffer[16] = {};
    QCOMPARE(host.GetConfig(1, -1, 0, buffer, sizeof(buffer)), 0);
    QCOMPARE(r.withdrawn, std::vector<unsigned>{9});

    // Nothing sent: failure at once, nothing to withdraw.
    r.post = [] { return 0u; };
    QCOMPARE(host.GetConfig(1, -1, 0, buffer, sizeof(buffer)), -1);
    QCOMPARE(r.withdrawn.size(), std::size_t(1));
}

void TestSubRemoteCfg::timeOutAnswersFailure()
{
    Requests r;
    CSubRemoteCfg host(nullptr, TestServices(&r, m_clock));
    host.SetDevice(kDevice);
    r.post = [&] {
        QTimer::singleShot(0, &host, [&] { m_clock->AdvanceMs(29999); });
        QTimer::singleShot(30, &host, [&] { m_clock->AdvanceMs(1); });
        return 11u;
    };
    char buffer[16] = {};
    QCOMPARE(host.GetConfig(1, -1, 0, buffer, sizeof(buffer)), -1);
    QCOMPARE(r.withdrawn, std::vector<unsigned>{11});
    // Its reply, coming later, ends no later wait.
    host.OnGetConfigReply(11, 1, 0);
    bool stillWaiting = false;
    r.post = [&] {
        QTimer::singleShot(0, &host, [&] {
            host.OnGetConfigReply(11, 1, 0);
            QTimer::singleShot(0, &host, [&] {
                stillWaiting = host.IsWaiting();
                host.OnGetConfigReply(12, 1, 0);
            });
        });
        return 12u;
    };
    QCOMPARE(host.GetConfig(1, -1, 0, buffer, sizeof(buffer)), 0);
    QVERIFY(stillWaiting);
}

void TestSubRemoteCfg::waitPaintsButHoldsInput()
{
    Requests r;
    CSubRemoteCfg host(nullptr, TestServices(&r, m_clock));
    host.SetDevice(kDevice);

    QWidget window;
    window.resize(200, 100);
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    button->setGeometry(10, 10, 80, 30);
    auto *edit = new QLineEdit(&window);
    edit->setGeometry(100, 10, 80, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    QSignalSpy clicked(button, &QPushButton::clicked);

    // A ticking "video" that repaints during the wait.
    struct Painted : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent *) override { ++paints; }
    };
    auto *video = new Painted;
    video->setParent(&window);
    video->setGeometry(0, 50, 200, 50);
    video->show();
    QTimer frames;
    int ticks = 0;
    int paintsAtStart = -1;
    connect(&frames, &QTimer::timeout, [&] {
        if (paintsAtStart < 0)
            paintsAtStart = video->paints;
        video->repaint();
        if (++ticks == 5) {
            // Clicks and keys while waiting.
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::keyClicks(edit, QStringLiteral("abc"));
            QTimer::singleShot(0, &host, [&] { host.OnGetConfigReply(13, 1, 0); });
        }
    });
    r.post = [&] {
        frames.start(1);
        return 13u;
    };
    char buffer[16] = {};
    QCOMPARE(host.GetConfig(1, -1, 0, buffer, sizeof(buffer)), 0);
    frames.stop();
    QVERIFY(ticks >= 5);
    QVERIFY(video->paints >= paintsAtStart + 5);
    QCOMPARE(clicked.size(), 0);
    QVERIFY(edit->text().isEmpty());

    // After the wait input works again.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
}

MAIN_WIDGET_SERVICES WindowOnly()
{
    MAIN_WIDGET_SERVICES services;
    services.startDeviceServices = false;
    services.ask = [](const QString &, const QString &) { return 1; };
    return services;
}

void TestSubRemoteCfg::waitBoundFromConfig_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("waitMs");
    QTest::newRow("unset") << QString() << 30000;
    QTest::newRow("45 s") << "45" << 45000;
    QTest::newRow("an hour") << "3600" << 3600000;
    QTest::newRow("beyond an hour: an hour") << "3601" << 3600000;
    QTest::newRow("milliseconds would overflow an int") << "3000000" << 3600000;
    QTest::newRow("zero") << "0" << 30000;
    QTest::newRow("negative") << "-5" << 30000;
    QTest::newRow("not a number") << "soon" << 30000;
}

void TestSubRemoteCfg::waitBoundFromConfig()
{
    QFETCH(QString, value);
    QFETCH(int, waitMs);
    QTemporaryDir dir;
    CDataCenter::GetInstance()->SetGlobalConfigDir(dir.path());
    if (!value.isNull()) {
        QFile file(dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Wait]\nRemoteConfigSeconds=" + value.toUtf8() + "\n");
    }
    CMainWidget w(nullptr, WindowOnly());
    QCOMPARE(w.RemoteConfigWaitMs(), waitMs);
}

// The host takes the main window's centre area as its page (the library's
// page filling it), and choosing a tab puts that tab's page in its place.
void TestSubRemoteCfg::hostIsTheCentrePage()
{
    QTemporaryDir dir;
    CDataCenter::GetInstance()->SetGlobalConfigDir(dir.path());
    CMainWidget w(nullptr, WindowOnly());
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *live = w.CurrentCenterPage();

    CSubRemoteCfg *host = w.intPageRemoteCfg(ulong(kDevice));
    QVERIFY2(host->LibraryLoaded(), qPrintable(host->LibraryError()));
    QCOMPARE(w.CurrentCenterPage(), static_cast<QWidget *>(host));
    QCOMPARE(host->parentWidget(), w.CenterWidget());
    QVERIFY(host->isVisible());
    QVERIFY(!w.OptionWidget()->isVisible());
    QTRY_COMPARE(host->size(), w.CenterWidget()->contentsRect().size());
    auto *caps = host->findChild<QLabel *>(QStringLiteral("capsLabel"));
    QVERIFY(caps && caps->isVisible());
    QWidget *page = caps;
    while (page->parentWidget() != host)
        page = page->parentWidget();
    QTRY_COMPARE(page->geometry(), host->rect());
    // The page follows the window's size.
    w.resize(1400, 900);
    QTRY_COMPARE(page->geometry(), host->rect());
    QCOMPARE(host->rect().size(), w.CenterWidget()->contentsRect().size());

    QTest::mouseClick(w.TabButton(TAB_MONITOR), Qt::LeftButton);
    QCOMPARE(w.CurrentCenterPage(), live);
    QVERIFY(!host->isVisible());
    QVERIFY(w.OptionWidget()->isVisible());

    // A later request shows the same host for the other device.
    QCOMPARE(w.intPageRemoteCfg(ulong(kDevice + 1)), host);
    QCOMPARE(host->Device(), kDevice + 1);
    QCOMPARE(w.CurrentCenterPage(), static_cast<QWidget *>(host));
    QVERIFY(host->isVisible());
}

void TestSubRemoteCfg::blockReadAndWrittenEndToEnd()
{
    QTemporaryDir dir;
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetGlobalConfigDir(dir.path());
    const livetest::SimDeviceSpec spec = livetest::FixtureDevices()[0];
    QVERIFY(livetest::StoreDevice(1, spec, "Gate Camera"));

    auto *w = new CMainWidget;
    CAppContext *ctx = w->Context();
    livetest::StandIns standIns;
    QVERIFY(standIns.SetUp());
    QVERIFY(livetest::LogInDirect(1));
    QCOMPARE(w->RemoteConfigWaitMs(), 30000);

    // The host the main window makes, over the stand-in library.
    REMOTE_CFG_SERVICES services;
    services.libraryPath = QStringLiteral(OVX_CONFIGURE_LIBRARY);
    services.languageFile = QStringLiteral("/nonexistent/English.ini");
    auto *host = new CSubRemoteCfg(w, services);
    QVERIFY2(host->LibraryLoaded(), qPrintable(host->LibraryError()));
    w->MessageRoad().SetRemoteConfigHost(host);
    host->resize(400, 300);
    host->SetDevice(1);
    host->ShowConfigWindow(true);

    auto *caps = host->findChild<QLabel *>(QStringLiteral("capsLabel"));
    auto *names = host->findChild<QTableWidget *>(QStringLiteral("channelNames"));
    auto *save = host->findChild<QPushButton *>(QStringLiteral("saveButton"));
    QVERIFY(caps && names && save);
    QVERIFY2(caps->text().contains(QString::number(spec.channels)), qPrintable(caps->text()));
    QCOMPARE(names->rowCount(), spec.channels);   // read through 262 from the device
    QVERIFY(save->isEnabled());

    names->item(2, 0)->setText(QStringLiteral("Porch"));
    save->click();                                // written through 263
    QCOMPARE(CBlockLoanTable::Instance()->Count(), 0);

    // Read again from the device: the name stands.
    names->item(2, 0)->setText(QString());
    host->SetDevice(1);
    QCOMPARE(names->rowCount(), spec.channels);
    QCOMPARE(names->item(2, 0)->text(), QStringLiteral("Porch"));
    QCOMPARE(CBlockLoanTable::Instance()->Count(), 0);

    livetest::LogOutDirect(1);
    w->CloseAllWork();
    delete w;
    PROCESS_MSG out;
    while (ctx->TakeFirstEvent(&out) == 0) {
    }
    CAppContext::DestroyInstance();
}

QTEST_MAIN(TestSubRemoteCfg)
#include "tst_subremotecfg.moc"
