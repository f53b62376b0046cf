// The DDNS client: error texts, the port rule of an answer, the settings,
// and look-ups against the DDNS stand-in library (server given as an IP
// address or as a host name with its address cache).

#include "devicelayer/sdk/DDNSClient.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

class TestDdnsClient : public QObject
{
    Q_OBJECT

private slots:
    void errorText_data();
    void errorText();
    void answerPort_data();
    void answerPort();
    void loadSettings();
    void loadSettingsWithoutFolder();
    void overlongSettings();
};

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
        QSettings s(dir.filePath("Config.ini"), QSettings::IniFormat);
        s.setIniCodec("UTF-8");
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
    QCOMPARE(client.LoginName(), QString(63, QLatin1Char('n')));

    client.SetSettings(QString(255, QLatin1Char('b')), 1, QString(), QString());
    QCOMPARE(client.Server().size(), 255);
}

QTEST_GUILESS_MAIN(TestDdnsClient)
#include "tst_ddnsclient.moc"
