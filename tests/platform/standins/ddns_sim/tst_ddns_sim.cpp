// The DDNS stand-in as the client uses it: connect to the server of its
// table, look a device id up, close.

#include "platform/sdkabi/DdnsTypes.h"
#include "platform/standins/ddns_sim/DdnsSimControl.h"

#include <QtTest>

#include <cstring>
#include <dlfcn.h>

class TestDdnsSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void connectNeedsTheTableServer_data();
    void connectNeedsTheTableServer();
    void queryResolvesDeviceIds_data();
    void queryResolvesDeviceIds();
    void slowAnswerTimesOut();
    void closedHandleAnswersNothing();

private:
    // m_lib is opened once in initTestCase and shared by every test function, so state is returned
    // to the table's contents by init, not by reloading.
    void* m_lib = nullptr;
    PFN_DDNSClientApi_ConnectDDNSServer m_connect = nullptr;
    PFN_DDNSClientApi_QueryDevByID m_query = nullptr;
    PFN_DDNSClientApi_Close m_close = nullptr;
    PFN_SimDdns_Reset m_reset = nullptr;
    PFN_SimDdns_GetCounter m_counter = nullptr;
};

void TestDdnsSim::initTestCase()
{
    // RTLD_LOCAL keeps the library's symbols out of the global namespace. Entry points are reached
    // only through dlsym.
    m_lib = dlopen(OVX_DDNS_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(m_lib, dlerror());
    m_connect = reinterpret_cast<PFN_DDNSClientApi_ConnectDDNSServer>(dlsym(m_lib, "DDNSClientApi_ConnectDDNSServer"));
    m_query = reinterpret_cast<PFN_DDNSClientApi_QueryDevByID>(dlsym(m_lib, "DDNSClientApi_QueryDevByID"));
    m_close = reinterpret_cast<PFN_DDNSClientApi_Close>(dlsym(m_lib, "DDNSClientApi_Close"));
    m_reset = reinterpret_cast<PFN_SimDdns_Reset>(dlsym(m_lib, "SimDdns_Reset"));
    m_counter = reinterpret_cast<PFN_SimDdns_GetCounter>(dlsym(m_lib, "SimDdns_GetCounter"));
    // A single missing symbol fails initTestCase, and QtTest then runs none of the test functions.
    QVERIFY(m_connect && m_query && m_close && m_reset && m_counter);
}

void TestDdnsSim::init()
{
    // The table is reloaded before every test function, so counters such as OpenConnections and
    // WaitedMs start from zero each time.
    QCOMPARE(m_reset(OVX_TEST_DATA_DIR "/platform/standins/ddns_sim/TestTable.ini"), 0);
}

void TestDdnsSim::connectNeedsTheTableServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("connects");
    // Only the table's server at port 6000 is accepted. "localhost" is accepted as the same host,
    // while a different port or address is refused.
    QTest::newRow("table server") << "127.0.0.1" << 6000 << true;
    QTest::newRow("same host by name") << "localhost" << 6000 << true;
    QTest::newRow("wrong port") << "127.0.0.1" << 6001 << false;
    QTest::newRow("other server") << "127.0.0.2" << 6000 << false;
    QTest::newRow("empty address") << "" << 0 << false;
}

void TestDdnsSim::connectNeedsTheTableServer()
{
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(bool, connects);
    // The temporary from toUtf8() lives until the end of the full expression, so the pointer is
    // valid for the whole call.
    const int handle = m_connect(server.toUtf8().constData(), port);
    QCOMPARE(handle >= 0, connects);
    if (connects) {
        QCOMPARE(m_counter("OpenConnections"), 1LL);
        QCOMPARE(m_close(handle), 0);
    }
    // The count is checked on both paths, so a refused connect is also shown to leave no
    // connection open.
    QCOMPARE(m_counter("OpenConnections"), 0LL);
}

void TestDdnsSim::queryResolvesDeviceIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("clientPort");
    QTest::newRow("main port") << "SER-MAIN" << 0 << "127.0.0.1" << 37777;
    QTest::newRow("alternative port only") << "SER-ALT" << 0 << "127.0.0.2" << 8000;
    QTest::newRow("unknown id") << "SER-NONE" << int(DDNS_ERR_NO_SUCH_DEVICE) << "" << 0;
}

void TestDdnsSim::queryResolvesDeviceIds()
{
    QFETCH(QString, id);
    QFETCH(int, result);
    QFETCH(QString, address);
    QFETCH(int, clientPort);
    const int handle = m_connect("127.0.0.1", 6000);
    QVERIFY(handle >= 0);
    DDNS_QUERY_RESULT answer;
    // The result is zeroed so that fields the query does not write cannot match by chance.
    std::memset(&answer, 0, sizeof(answer));
    QCOMPARE(m_query(handle, id.toUtf8().constData(), &answer, 6000), result);
    if (result == 0) {
        QCOMPARE(QByteArray(answer.szAddress), address.toUtf8());
        // The client's rule: the main port, or the alternative one when the
        // three port fields are all 0.
        const int port = (answer.nPortCheck1 == 0 && answer.nPort == 0 && answer.nPortCheck2 == 0) ? answer.nAltPort
                                                                                                  : answer.nPort;
        QCOMPARE(port, clientPort);
    }
    QCOMPARE(m_close(handle), 0);
}

// WaitedMs adds up the time each query spent waiting: 100 for the query that timed out, then 400
// for the one that waited for the answer.
void TestDdnsSim::slowAnswerTimesOut()
{
    // The answer takes 400 ms: a query that allows 100 gives up after its
    // own 100, one that allows more waits the whole 400.
    const int handle = m_connect("127.0.0.1", 6000);
    DDNS_QUERY_RESULT answer{};
    QCOMPARE(m_query(handle, "SER-SLOW", &answer, 100), int(DDNS_ERR_QUERY_TIMEOUT));
    QCOMPARE(m_counter("WaitedMs"), 100LL);
    // The second query on the same handle still succeeds, so a timeout leaves the connection
    // usable.
    QCOMPARE(m_query(handle, "SER-SLOW", &answer, 6000), 0);
    QCOMPARE(m_counter("WaitedMs"), 100LL + 400LL);
    QCOMPARE(answer.nPort, 9000);
    m_close(handle);
}

// After Close, the handle's number is refused by both Query and a second Close.
void TestDdnsSim::closedHandleAnswersNothing()
{
    const int handle = m_connect("127.0.0.1", 6000);
    QCOMPARE(m_close(handle), 0);
    DDNS_QUERY_RESULT answer{};
    QCOMPARE(m_query(handle, "SER-MAIN", &answer, 6000), int(DDNS_ERR_QUERY_SEND));
    QCOMPARE(m_close(handle), -1);
}

QTEST_GUILESS_MAIN(TestDdnsSim)
#include "tst_ddns_sim.moc"
