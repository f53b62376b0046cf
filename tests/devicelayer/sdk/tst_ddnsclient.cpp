// The DDNS client: error texts, the port rule of an answer, the settings,
// and look-ups against the DDNS stand-in library (server given as an IP
// address or as a host name with its address cache).

#include "devicelayer/sdk/DDNSClient.h"
#include "platform/sdkabi/DdnsTypes.h"
#include "platform/standins/ddns_sim/DdnsSimControl.h"
#include "support/StandinLibrary.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

// An address, so the client uses it as it stands and never runs the host look-up for it.
const char kServer[] = "127.0.0.1";
const int kServerPort = 6000;  // the stand-in's table

// Host look-up that counts its calls and answers a fixed address.
struct CountingLookup {
    // A shared pointer, so the test and every copy of the returned function see the same count.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    // When left empty, the look-up answers no address; failedHostLookupIsNotCached depends on
    // this.
    QString answer;
    CDDNSClient::HostLookup Function() const
    {
        // The lambda takes its own copies rather than referring to this struct, which in
        // resolveFailures is a temporary gone before the client calls it.
        auto c = calls;
        const QString a = answer;
        return [c, a](const QString &) {
            ++*c;
            return a;
        };
    }
};

} // namespace

class TestDdnsClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void errorText_data();
    void errorText();
    void answerPort_data();
    void answerPort();
    void loadSettings();
    void loadSettingsWithoutFolder();
    void overlongSettings();

    void resolveWithIpServer();
    void resolveFailures_data();
    void resolveFailures();
    void hostNameResolvedOnceUntilConnectFails();
    void failedHostLookupIsNotCached();
    void concurrentLookups();
    void defaultLibraryIsTheOneInTheSdkFolder();

private:
    // Returns -1 when the counter function was not resolved, which makes the checks against fixed
    // counts fail.
    long long Counter(const char *name) const { return m_counter ? m_counter(name) : -1; }
    std::unique_ptr<CDDNSClient> NewClient(const QString &server, int port,
                                           const CountingLookup &lookup) const;

    // Resolved from the same library copy the client loads, so resetting and counting act on the
    // client's own connections.
    PFN_SimDdns_Reset m_reset = nullptr;
    PFN_SimDdns_GetCounter m_counter = nullptr;
};

void TestDdnsClient::initTestCase()
{
    // The same library the client loads (a second load gives the same copy).
    StandinLibrary lib;
    QVERIFY2(lib.Open(QStringLiteral(OVX_DDNS_SIM_LIBRARY)) && lib.Resolve(&m_reset, "SimDdns_Reset")
                 && lib.Resolve(&m_counter, "SimDdns_GetCounter"),
             lib.Error());
}

void TestDdnsClient::init()
{
    // Runs before every test, so the connection counters start from zero; a failed reset aborts
    // the test.
    if (m_reset)
        QCOMPARE(m_reset(nullptr), 0);
}

std::unique_ptr<CDDNSClient> TestDdnsClient::NewClient(const QString &server, int port,
                                                       const CountingLookup &lookup) const
{
    auto client = std::make_unique<CDDNSClient>();
    client->SetLibraryPath(QStringLiteral(OVX_DDNS_SIM_LIBRARY));
    client->SetHostLookup(lookup.Function());
    client->SetSettings(server, port, QStringLiteral("user"), QStringLiteral("pass"));
    return client;
}

void TestDdnsClient::resolveWithIpServer()
{
    CountingLookup lookup;
    lookup.answer = QStringLiteral("192.0.2.99");
    auto client = NewClient(kServer, kServerPort, lookup);
    QVERIFY(!client->ServerIsHostName());

    DDNS_QUERY_RESULT r;
    // Filled with 0xAB so that a field ResolveDevice leaves unset does not read as zero or as an
    // empty address.
    std::memset(&r, 0xAB, sizeof(r));
    int error = 0;
    QVERIFY(client->ResolveDevice("SIMDVR0001", &r, &error));
    QCOMPARE(error, 0);
    QCOMPARE(DdnsAnswerAddress(r), QStringLiteral("127.0.0.1"));
    QCOMPARE(DdnsAnswerPort(r), 37777);

    // Only the alternative port in the answer: the port falls back to it.
    QVERIFY(client->ResolveDevice("SIMNVR0001", &r, &error));
    QCOMPARE(DdnsAnswerAddress(r), QStringLiteral("127.0.0.3"));
    QCOMPARE(DdnsAnswerPort(r), 8000);

    // An address server is used as it stands: never resolved, nothing cached.
    QCOMPARE(lookup.calls->load(), 0);
    QVERIFY(client->CachedServerAddress().isEmpty());
    // Every look-up opened and closed its own connection.
    QCOMPARE(Counter("Connects"), 2);
    QCOMPARE(Counter("Closes"), 2);
    QCOMPARE(Counter("OpenConnections"), 0);
}

void TestDdnsClient::resolveFailures_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("error");
    // Code 8 has the device-not-found text in errorText_data; code 3, used below, has the
    // cannot-connect text.
    QTest::newRow("unknown device id") << QString(kServer) << kServerPort << QByteArray("NOSUCH") << 8;
    QTest::newRow("empty device id") << QString(kServer) << kServerPort << QByteArray() << 8;
    QTest::newRow("wrong server port") << QString(kServer) << 1 << QByteArray("SIMDVR0001") << 3;
    QTest::newRow("server that is not the DDNS server")
        << QStringLiteral("127.0.0.9") << kServerPort << QByteArray("SIMDVR0001") << 3;
    // No server at all is reported with the connection-failure code as well.
    QTest::newRow("no server") << QString() << 0 << QByteArray("SIMDVR0001") << 3;
}

void TestDdnsClient::resolveFailures()
{
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QByteArray, id);
    QFETCH(int, error);
    auto client = NewClient(server, port, CountingLookup());
    DDNS_QUERY_RESULT r;
    // Zeroed, so the check below can see whether an address was written.
    std::memset(&r, 0, sizeof(r));
    int code = 0;
    QVERIFY(!client->ResolveDevice(id.constData(), &r, &code));
    QCOMPARE(code, error);
    QCOMPARE(r.szAddress[0], '\0');  // the caller's answer is left alone
    QCOMPARE(Counter("OpenConnections"), 0);
    // Equal counts hold whether or not a connect was attempted, which covers rows that fail before
    // connecting.
    QCOMPARE(Counter("Closes"), Counter("Connects"));
}

void TestDdnsClient::hostNameResolvedOnceUntilConnectFails()
{
    CountingLookup lookup;
    lookup.answer = QStringLiteral("127.0.0.1");
    // A name rather than an address, so the client runs the look-up and caches its answer.
    auto client = NewClient(QStringLiteral("ddns.sim.test"), kServerPort, lookup);
    QVERIFY(client->ServerIsHostName());

    DDNS_QUERY_RESULT r;
    int error = 0;
    QVERIFY(client->ResolveDevice("SIMDVR0001", &r, &error));
    QVERIFY(client->ResolveDevice("SIMIPC0001", &r, &error));
    // One look-up served both resolutions through the cache.
    QCOMPARE(lookup.calls->load(), 1);
    QCOMPARE(client->CachedServerAddress(), QStringLiteral("127.0.0.1"));

    // A failed query keeps the cache: the server was reached.
    QVERIFY(!client->ResolveDevice("NOSUCH", &r, &error));
    QCOMPARE(client->CachedServerAddress(), QStringLiteral("127.0.0.1"));

    // A failed connection clears it: the next look-up resolves the name again.
    client->SetSettings(QStringLiteral("ddns.sim.test"), 1, QString(), QString());
    QVERIFY(!client->ResolveDevice("SIMDVR0001", &r, &error));
    QCOMPARE(error, 3);
    QCOMPARE(lookup.calls->load(), 1);
    QVERIFY(client->CachedServerAddress().isEmpty());

    client->SetSettings(QStringLiteral("ddns.sim.test"), kServerPort, QString(), QString());
    QVERIFY(client->ResolveDevice("SIMDVR0001", &r, &error));
    // The cache is empty, so the name is looked up again and the count rises to 2.
    QCOMPARE(lookup.calls->load(), 2);

    // Another server name does not reuse the first one's address.
    client->SetSettings(QStringLiteral("other.sim.test"), kServerPort, QString(), QString());
    QVERIFY(client->CachedServerAddress().isEmpty());
}

void TestDdnsClient::failedHostLookupIsNotCached()
{
    CountingLookup lookup;  // answers no address
    auto client = NewClient(QStringLiteral("unresolvable.sim.test"), kServerPort, lookup);
    DDNS_QUERY_RESULT r;
    int error = 0;
    // The empty answer fails before any connection is made and is reported as code 3.
    QVERIFY(!client->ResolveDevice("SIMDVR0001", &r, &error));
    QCOMPARE(error, 3);
    QVERIFY(!client->ResolveDevice("SIMDVR0001", &r, &error));
    // Each failed resolution calls the look-up again because nothing was cached, and no connect
    // was ever made.
    QCOMPARE(lookup.calls->load(), 2);
    QCOMPARE(Counter("Connects"), 0);
}

void TestDdnsClient::errorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "DDNS Interal Error";
    QTest::newRow("1") << 1 << "DDNSNo Error";
    QTest::newRow("2") << 2 << "DDNS Invalid Ip or Port";
    QTest::newRow("3") << 3 << "DDNS Cannot Connect to The DDNS Server";
    QTest::newRow("4") << 4 << "DDNS Send Login Request Failed";
    QTest::newRow("5") << 5 << "DDNS User Name or Password Is Not Correct";
    QTest::newRow("6") << 6 << "DDNS Login to The DDNS Server Timeout";
    QTest::newRow("7") << 7 << "DDNS Send Query By ID Request Failed";
    QTest::newRow("8") << 8 << "DDNS The Device of This ID Is Not Existed";
    QTest::newRow("9") << 9 << "DDNS Query By ID Timeout";
    // No language file is loaded here: the catalogue answers with the key.
    QTest::newRow("10") << 10 << "Tip.DDNS UnKnown Error";
    QTest::newRow("-1") << -1 << "Tip.DDNS UnKnown Error";
}

void TestDdnsClient::errorText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // Pre-set so the test shows the text is replaced, not appended to.
    QString out = QStringLiteral("stale");
    GetDDNSErrorText(code, &out);
    QCOMPARE(out, text);
    GetDDNSErrorText(code, nullptr);  // no target: nothing happens
}

void TestDdnsClient::answerPort_data()
{
    QTest::addColumn<int>("alt");
    QTest::addColumn<int>("check1");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("check2");
    QTest::addColumn<int>("expected");
    // The main port wins when it is non-zero. nAltPort is used only when nPort, nPortCheck1 and
    // nPortCheck2 are all zero, and either check being non-zero forces the main port even when it
    // is 0.
    QTest::newRow("main port") << 9000 << 0 << 37777 << 0 << 37777;
    QTest::newRow("all three zero: alternative") << 9000 << 0 << 0 << 0 << 9000;
    QTest::newRow("check 1 set: main port even when 0") << 9000 << 1 << 0 << 0 << 0;
    QTest::newRow("check 2 set: main port even when 0") << 9000 << 0 << 0 << 5 << 0;
}

void TestDdnsClient::answerPort()
{
    QFETCH(int, alt);
    QFETCH(int, check1);
    QFETCH(int, port);
    QFETCH(int, check2);
    QFETCH(int, expected);
    DDNS_QUERY_RESULT r;
    std::memset(&r, 0, sizeof(r));
    r.nAltPort = alt;
    r.nPortCheck1 = check1;
    r.nPort = port;
    r.nPortCheck2 = check2;
    QCOMPARE(DdnsAnswerPort(r), expected);
}

void TestDdnsClient::loadSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // Scoped, so QSettings writes Config.ini to disk before the client reads it.
        QSettings s(dir.filePath("Config.ini"), QSettings::IniFormat);
        s.setIniCodec("UTF-8");
        // These are the ini keys LoadSettings reads from the given folder.
        s.setValue("DDNS/ServerIP", "ddns.test.invalid");
        s.setValue("DDNS/ServerPort", 16000);
        s.setValue("DDNS/LoginName", "operator");
        s.setValue("DDNS/LoginPwd", "secret");
    }
    CDDNSClient client;
    QVERIFY(client.LoadSettings(dir.path()));
    QCOMPARE(client.Server(), QStringLiteral("ddns.test.invalid"));
    QCOMPARE(client.ServerPort(), 16000);
    QCOMPARE(client.LoginName(), QStringLiteral("operator"));
    QVERIFY(client.ServerIsHostName());

    {
        // Only the server is changed; reloading shows the host-name flag following the new value.
        QSettings s(dir.filePath("Config.ini"), QSettings::IniFormat);
        s.setValue("DDNS/ServerIP", "192.0.2.7");
    }
    QVERIFY(client.LoadSettings(dir.path()));
    QCOMPARE(client.Server(), QStringLiteral("192.0.2.7"));
    QVERIFY(!client.ServerIsHostName());
}

void TestDdnsClient::loadSettingsWithoutFolder()
{
    CDDNSClient client;
    client.SetSettings("192.0.2.1", 1234, "u", "p");
    QTemporaryDir dir;
    // A folder that does not exist makes LoadSettings fail.
    QVERIFY(!client.LoadSettings(dir.filePath("missing")));
    // The settings stay as they were.
    QCOMPARE(client.Server(), QStringLiteral("192.0.2.1"));
    QCOMPARE(client.ServerPort(), 1234);
}

void TestDdnsClient::overlongSettings()
{
    CDDNSClient client;
    client.SetSettings(QString(300, QLatin1Char('a')), 1, QString(100, QLatin1Char('n')),
                       QString(100, QLatin1Char('p')));
    // A cut server name would name another host: it is refused whole.
    QVERIFY(client.Server().isEmpty());
    // The login name, by contrast, is cut to 63 characters.
    QCOMPARE(client.LoginName(), QString(63, QLatin1Char('n')));

    // 255 characters are kept whole where 300 were refused.
    client.SetSettings(QString(255, QLatin1Char('b')), 1, QString(), QString());
    QCOMPARE(client.Server().size(), 255);
}

void TestDdnsClient::concurrentLookups()
{
    // The module threads and the GUI thread look devices up at the same
    // time, while a failing connection clears the shared address cache.
    CountingLookup lookup;
    lookup.answer = QStringLiteral("127.0.0.1");
    auto client = NewClient(QStringLiteral("ddns.sim.test"), kServerPort, lookup);
    std::atomic<int> found{0};
    std::atomic<int> failed{0};
    QList<QThread *> threads;
    // Thread 0 switches between the working port and port 1 on each pass, while the other five
    // threads resolve 30 times each.
    for (int t = 0; t < 6; ++t) {
        threads.append(QThread::create([&, t] {
            for (int i = 0; i < 30; ++i) {
                DDNS_QUERY_RESULT r;
                int error = 0;
                if (t == 0) {
                    client->SetSettings(QStringLiteral("ddns.sim.test"), i % 2 ? 1 : kServerPort,
                                        QString(), QString());
                    continue;
                }
                // Each resolution either finds the device or fails with code 3 because port 1 was
                // set at the time; any other outcome breaks the total below.
                if (client->ResolveDevice("SIMIPC0001", &r, &error))
                    ++found;
                else if (error == 3)
                    ++failed;
            }
        }));
        threads.last()->start();
    }
    for (QThread *t : threads) {
        QVERIFY(t->wait(30000));
        delete t;
    }
    // Five resolving threads times 30 passes gives 150.
    QCOMPARE(found + failed, 5 * 30);
    // No connection stays open, and each connect was closed, even with the cache being cleared at
    // the same time.
    QCOMPARE(Counter("OpenConnections"), 0);
    QCOMPARE(Counter("Closes"), Counter("Connects"));
}

void TestDdnsClient::defaultLibraryIsTheOneInTheSdkFolder()
{
    // No library path set: the client finds the library the build lays out
    // beside the executable (SDK/), as it does at run time.
    CDDNSClient client;
    // Neither SetLibraryPath nor SetHostLookup is called, so the default library is used, and with
    // an address server no look-up runs.
    client.SetSettings(QString::fromLatin1(kServer), kServerPort, QString(), QString());
    DDNS_QUERY_RESULT result;
    std::memset(&result, 0, sizeof result);
    int error = -1;
    QVERIFY(client.ResolveDevice("SIMDVR0001", &result, &error));
    QCOMPARE(QByteArray(result.szAddress), QByteArray("127.0.0.1"));
    QCOMPARE(DdnsAnswerPort(result), 37777);
}

QTEST_GUILESS_MAIN(TestDdnsClient)
#include "tst_ddnsclient.moc"
