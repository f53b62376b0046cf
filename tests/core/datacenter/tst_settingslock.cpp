// The settings record is applied whole under the data center's settings lock
// while other threads take copies, and device edits and new log-ins are seen
// by the modules' copies as whole records. Single keys of Config.ini go
// through the data center, and waits read from it stay bounded.
#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 3000;

// Two records that differ in every field a reader off the GUI thread uses,
// with texts of different lengths, so a copy mixed from both shows.
SYSTEM_CONFIG MakeConfig(bool first)
{
    SYSTEM_CONFIG c;
    const QString tag = first ? QStringLiteral("a") : QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    c.storage.strPicturePath = QStringLiteral("/pictures/") + tag;
    c.storage.strHandleRecordPath = QStringLiteral("/records/") + tag;
    c.storage.nMiniLimitSpace = first ? 1024 : 7168;
    c.storage.bCover = first;
    c.storage.nCapture = first ? 0 : 1;
    c.alarm.bAcceptAll = first;
    c.relay.strServer = QStringLiteral("relay-") + tag;
    c.relay.strPassword = QStringLiteral("secret-") + tag;
    c.relay.nPort = first ? 8000 : 9000;
    c.timeCheck.nDayMask = first ? 0x05 : 0xFF;
    return c;
}

int WhichConfig(const SYSTEM_CONFIG &c)
{
    for (int which : {0, 1}) {
        const SYSTEM_CONFIG r = MakeConfig(which == 0);
        if (c.storage.strPicturePath == r.storage.strPicturePath
            && c.storage.strHandleRecordPath == r.storage.strHandleRecordPath
            && c.storage.nMiniLimitSpace == r.storage.nMiniLimitSpace && c.storage.bCover == r.storage.bCover
            && c.storage.nCapture == r.storage.nCapture && c.alarm.bAcceptAll == r.alarm.bAcceptAll
            && c.relay.strServer == r.relay.strServer && c.relay.strPassword == r.relay.strPassword
            && c.relay.nPort == r.relay.nPort && c.timeCheck.nDayMask == r.timeCheck.nDayMask)
            return which;
    }
    return -1;
}

int WhichStorage(const STORAGE_CONFIG &s)
{
    for (int which : {0, 1}) {
        const STORAGE_CONFIG r = MakeConfig(which == 0).storage;
        if (s.strPicturePath == r.strPicturePath && s.strHandleRecordPath == r.strHandleRecordPath
            && s.nMiniLimitSpace == r.nMiniLimitSpace && s.bCover == r.bCover)
            return which;
    }
    return -1;
}

// Two sets of log-in data for one device, differing in every text.
DEVICE_INFO MakeDevice(bool first)
{
    DEVICE_INFO d;
    CopyFixedText(d.szDevName, first ? "gate" : "gate camera with a much longer name");
    CopyFixedText(d.szAddress, first ? "10.0.0.1" : "camera-at-the-gate.example.invalid");
    CopyFixedText(d.szUserName, first ? "admin" : "operator-on-duty");
    CopyFixedText(d.szPassword, first ? "pw" : "a-long-password-of-the-operator");
    d.nPort = first ? 37777 : 8000;
    d.nDevFac = 1;
    return d;
}

int WhichDevice(const DEVICE_INFO &d)
{
    for (int which : {0, 1}) {
        const DEVICE_INFO r = MakeDevice(which == 0);
        if (FixedFieldBytes(d.szDevName) == FixedFieldBytes(r.szDevName)
            && FixedFieldBytes(d.szAddress) == FixedFieldBytes(r.szAddress)
            && FixedFieldBytes(d.szUserName) == FixedFieldBytes(r.szUserName)
            && FixedFieldBytes(d.szPassword) == FixedFieldBytes(r.szPassword) && d.nPort == r.nPort)
            return which;
    }
    return -1;
}

} // namespace

class TestSettingsLock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void settingsAppliedWholeWhileThreadsRead();
    void deviceEditsAndLoginsWhileCopied();
    void waitsStayBounded_data();
    void waitsStayBounded();
    void singleKeysGoThroughTheDataCenter();

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestSettingsLock::init()
{
    CDataCenter::ReleaseInstance();
    m_tmp.reset(new QTemporaryDir);
    QDir(m_tmp->path()).mkpath(QStringLiteral("User/admin"));
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetGlobalConfigDir(m_tmp->filePath(QStringLiteral("User")));
    dc->SetDataDirectory(m_tmp->filePath(QStringLiteral("User/admin")));
}

void TestSettingsLock::cleanup()
{
    CDataCenter::ReleaseInstance();
    m_tmp.reset();
}

void TestSettingsLock::settingsAppliedWholeWhileThreadsRead()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetConfig(MakeConfig(true));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};

    // As the live module and the alarm thread read: a copy of the record;
    // as the storage index reads: the storage part.
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!done.load()) {
                if (WhichConfig(dc->GetConfigCopy()) < 0)
                    ++torn;
                ++reads;
            }
        });
    readers.emplace_back([&] {
        while (!done.load()) {
            STORAGE_CONFIG s;
            dc->GetStorageConfig(&s);
            if (WhichStorage(s) < 0)
                ++torn;
            ++reads;
        }
    });

    // The GUI thread applies whole records and edits single fields in place
    // under the lock; the files are saved and loaded meanwhile too.
    for (int i = 0; i < kRounds; ++i) {
        dc->SetConfig(MakeConfig(i % 2 == 0));
        if (i % 500 == 0) {
            QVERIFY(dc->SaveConfig());
            QVERIFY(dc->LoadConfig());
        }
        dc->UpdateConfig([](SYSTEM_CONFIG &c) { c.bAutoLogin = !c.bAutoLogin; });
    }
    done = true;
    for (std::thread &t : readers)
        t.join();
    QCOMPARE(torn.load(), 0);
    QVERIFY(reads.load() > 0);
    // What was saved loads back as one of the two records.
    QVERIFY(dc->SaveConfig());
    dc->SetConfig(SYSTEM_CONFIG());
    QVERIFY(dc->LoadConfig());
    QCOMPARE(WhichConfig(dc->GetConfigCopy()), (kRounds - 1) % 2 == 0 ? 0 : 1);
}

void TestSettingsLock::deviceEditsAndLoginsWhileCopied()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO d = MakeDevice(true);
    d.nID = 5;
    QVERIFY(dc->StoreDevice(d));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};

    // The configuration and playback modules copy the record for each command.
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!done.load()) {
                DEVICE_INFO copy;
                if (!dc->CopyDevice(5, &copy) || WhichDevice(copy) < 0 || copy.nRefCount.loadRelaxed() != 0)
                    ++torn;
            }
        });
    // The device page edits the device; the log-in thread logs it in again.
    for (int i = 0; i < kRounds; ++i) {
        DEVICE_INFO edited = MakeDevice(i % 2 == 1);
        QCOMPARE(dc->ModifyDevice(5, &edited), 0);
        QVERIFY(dc->SetDeviceLoginHandle(5, 0));
        QVERIFY(dc->SetDeviceLoginHandle(5, 100 + i));
    }
    done = true;
    for (std::thread &t : readers)
        t.join();
    QCOMPARE(torn.load(), 0);
}

void TestSettingsLock::waitsStayBounded_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: the key is absent
    QTest::addColumn<int>("expectedMs");

    QTest::newRow("absent") << QVariant() << 30000;
    QTest::newRow("0") << QVariant(QStringLiteral("0")) << 30000;
    QTest::newRow("30") << QVariant(QStringLiteral("30")) << 30000;
    QTest::newRow("5") << QVariant(QStringLiteral("5")) << 5000;
    QTest::newRow("3,000,000") << QVariant(QStringLiteral("3000000")) << 3600 * 1000;
    QTest::newRow("beyond 64 bits") << QVariant(QStringLiteral("99999999999999999999999")) << 30000;
    QTest::newRow("-1") << QVariant(QStringLiteral("-1")) << 30000;
    QTest::newRow("not a number") << QVariant(QStringLiteral("soon")) << 30000;
}

void TestSettingsLock::waitsStayBounded()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expectedMs);

    CDataCenter *dc = CDataCenter::GetInstance();
    const QString key = QStringLiteral("Wait/RemoteConfigSeconds");
    if (stored.isValid())
        QVERIFY(dc->WriteGlobalSettings({{key, stored}}));
    QCOMPARE(dc->GlobalWaitMs(key, 30, 3600), expectedMs);
    // The cap itself never overflows when it is the largest number there is.
    QVERIFY(SecondsSettingToMs(QVariant(QStringLiteral("3000000")), 30, INT_MAX) > 0);
}

void TestSettingsLock::singleKeysGoThroughTheDataCenter()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    QVERIFY(dc->WriteGlobalSettings({{QStringLiteral("Login/User"), QStringLiteral("admin")},
                                     {QStringLiteral("Login/PW"), QStringLiteral("x")}}));
    QCOMPARE(dc->ReadGlobalSetting(QStringLiteral("Login/User")).toString(), QStringLiteral("admin"));
    QVERIFY(dc->WriteGlobalSettings({}, {QStringLiteral("Login/PW")}));
    QCOMPARE(dc->ReadGlobalSetting(QStringLiteral("Login/PW"), QStringLiteral("none")).toString(), QStringLiteral("none"));
    // The record's own keys in the same file are kept.
    dc->UpdateConfig([](SYSTEM_CONFIG &c) { c.strLanguage = QStringLiteral("English"); });
    QVERIFY(dc->SaveConfig());
    QCOMPARE(dc->ReadGlobalSetting(QStringLiteral("Login/User")).toString(), QStringLiteral("admin"));
    QCOMPARE(dc->ReadGlobalSetting(QStringLiteral("Basic/Language")).toString(), QStringLiteral("English"));
    // Without the folder nothing is written.
    dc->SetGlobalConfigDir(m_tmp->filePath(QStringLiteral("missing")));
    QVERIFY(!dc->WriteGlobalSettings({{QStringLiteral("Login/User"), QStringLiteral("x")}}));
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("missing"))));
}

QTEST_GUILESS_MAIN(TestSettingsLock)
#include "tst_settingslock.moc"
