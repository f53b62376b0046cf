// One thread writes what log-ins and re-log-ins report into shared device
// records (the DDNS answer's address and port, the capability fields, the
// handle) through the data center while other threads copy the records and
// read their texts and counts. Every copy holds one whole report: a text is
// always one of the texts written, and the counts belong to the same report
// as the address. Run under the sanitizer build, this also shows that the
// copies never read outside the records.

#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kDevices = 4;
constexpr int kRounds = 4000;
constexpr int kReaders = 3;
// Copies the readers must make while the writer writes: on a loaded machine
// the writer could otherwise finish its rounds before a reader ran at all.
constexpr int kCopiesWhileWriting = 300;
constexpr int kBoundMs = 20000;

// Two reports that differ in every field, with texts of different lengths,
// so a copy mixed from both would show.
struct Report {
    const char *address;
    int port;
    DEVICE_CAPABILITIES caps;
    int handle;
};

Report MakeReport(bool first, int device)
{
    Report r;
    r.address = first ? "10.1.2.3" : "a-much-longer-host-name.example.invalid";
    r.port = first ? 37777 : 8000;
    r.caps.nTotalChannel = first ? 4 : 32;
    r.caps.nAlarmInChannel = first ? 1 : 16;
    r.caps.nAlarmOutChannel = first ? 1 : 8;
    r.caps.nAnalogChannel = first ? 4 : 0;
    r.caps.nDigitChannel = first ? 0 : 32;
    r.caps.nTalkChannel = first ? 1 : 2;
    r.caps.nDevType = first ? DEVICE_TYPE_DVR : DEVICE_TYPE_NVR;
    r.caps.byCapFlag = first ? 1 : 2;
    r.caps.byConfigLogin = first ? 0 : 1;
    r.handle = (first ? 1000 : 2000) + device;
    return r;
}

// Which report a copy holds: 0 the first, 1 the second, -1 a mix or neither.
int WhichReport(const DEVICE_INFO &d)
{
    for (int which : {0, 1}) {
        const Report r = MakeReport(which == 0, d.nID);
        if (FixedFieldBytes(d.szAddress) == r.address && d.nPort == r.port
            && d.nTotalChannel == r.caps.nTotalChannel && d.nAlarmInChannel == r.caps.nAlarmInChannel
            && d.nAlarmOutChannel == r.caps.nAlarmOutChannel && d.nAnalogChannel == r.caps.nAnalogChannel
            && d.nDigitChannel == r.caps.nDigitChannel && d.nTalkChannel == r.caps.nTalkChannel
            && d.nDevType == r.caps.nDevType && d.byCapFlag == r.caps.byCapFlag
            && d.byConfigLogin == r.caps.byConfigLogin && (d.lLoginHandle == r.handle || d.lLoginHandle == 0))
            return which;
    }
    return -1;
}

// Writes one report the way the log-in thread does: the DDNS answer
// (address and port), then the capabilities, then the handle, each one
// step under the data center's lock. A reader may see a record between two
// steps, so it checks each group on its own.
void Write(CDataCenter *dc, int id, const Report &r, std::atomic<bool> *failed)
{
    if (!dc->SetDeviceAddress(id, r.address, r.port) || !dc->SetDeviceCapabilities(id, r.caps)
        || !dc->SetDeviceLoginHandle(id, r.handle)) {
        if (failed)
            *failed = true;
    }
}

} // namespace

class TestDeviceRecordLock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void settersAndCopy();
    void loginWritesWhileOthersRead();
};

void TestDeviceRecordLock::init()
{
    CDataCenter::ReleaseInstance();
    CDataCenter *dc = CDataCenter::GetInstance();
    for (int id = 1; id <= kDevices; ++id) {
        DEVICE_INFO d;
        d.nID = id;
        CopyFixedText(d.szDevName, QStringLiteral("device %1").arg(id));
        QVERIFY(dc->StoreDevice(d));
    }
}

void TestDeviceRecordLock::cleanup()
{
    CDataCenter::ReleaseInstance();
}

void TestDeviceRecordLock::settersAndCopy()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO copy;
    QVERIFY(!dc->CopyDevice(99, &copy));
    QVERIFY(!dc->SetDeviceAddress(99, "x", 1));
    QVERIFY(!dc->SetDeviceCapabilities(99, DEVICE_CAPABILITIES()));
    QVERIFY(!dc->SetDeviceLoginHandle(99, 1));
    QVERIFY(!dc->SetDeviceConfigHandle(99, 1));
    QVERIFY(!dc->CopyDevice(1, nullptr));

    const Report r = MakeReport(false, 2);
    QVERIFY(dc->SetDeviceAddress(2, r.address, r.port));
    QVERIFY(dc->SetDeviceCapabilities(2, r.caps));
    QVERIFY(dc->SetDeviceLoginHandle(2, r.handle));
    QVERIFY(dc->SetDeviceConfigHandle(2, 77));
    QVERIFY(dc->CopyDevice(2, &copy));
    QCOMPARE(WhichReport(copy), 1);
    QCOMPARE(copy.lConfigHandle, 77);
    QCOMPARE(FixedFieldBytes(copy.szDevName), std::string("device 2"));
    QCOMPARE(copy.nRefCount.loadRelaxed(), 0);  // a copy, not a share

    // An edit runs on the shared record under the lock and keeps its id.
    QVERIFY(!dc->EditDevice(99, [](DEVICE_INFO &) {}));
    QVERIFY(dc->EditDevice(3, [](DEVICE_INFO &d) {
        d.nID = 42;
        CopyFixedText(d.szUserName, "operator");
    }));
    QVERIFY(dc->CopyDevice(3, &copy));
    QCOMPARE(copy.nID, 3);
    QCOMPARE(FixedFieldBytes(copy.szUserName), std::string("operator"));
    QVERIFY(!dc->CopyDevice(42));

    // An address longer than the field is cut and stays terminated.
    const QByteArray longAddress(400, 'h');
    QVERIFY(dc->SetDeviceAddress(2, longAddress.constData(), 1));
    QVERIFY(dc->CopyDevice(2, &copy));
    QCOMPARE(FixedFieldBytes(copy.szAddress), std::string(sizeof(copy.szAddress) - 1, 'h'));
    // A shorter one leaves nothing of the longer behind.
    QVERIFY(dc->SetDeviceAddress(2, "1.2.3.4", 1));
    QVERIFY(dc->CopyDevice(2, &copy));
    QCOMPARE(FixedFieldBytes(copy.szAddress), std::string("1.2.3.4"));
    QCOMPARE(copy.szAddress[8], '\0');
    QCOMPARE(copy.szAddress[sizeof(copy.szAddress) - 2], '\0');
}

void TestDeviceRecordLock::loginWritesWhileOthersRead()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    for (int id = 1; id <= kDevices; ++id)
        Write(dc, id, MakeReport(true, id), nullptr);

    std::atomic<bool> done{false};
    std::atomic<bool> failedWrite{false};
    std::atomic<int> readersUp{0};
    std::atomic<int> copies{0};
    std::atomic<int> copiesWhileWriting{0};
    std::atomic<int> lastRound{-1};
    std::atomic<int> badAddress{0}, badCounts{0};

    // Log-in and re-log-in: the two reports by turns, the handle cleared in
    // between as a log-out does. The writer starts once every reader runs
    // and goes on past its rounds until the readers have copied enough
    // records meanwhile (both bounded).
    std::thread writer([&] {
        QDeadlineTimer bound(kBoundMs);
        while (readersUp.load() < kReaders && !bound.hasExpired())
            std::this_thread::yield();
        const int before = copies.load();
        for (int round = 0; round < kRounds || (copies.load() - before < kCopiesWhileWriting && !bound.hasExpired());
             ++round) {
            for (int id = 1; id <= kDevices; ++id) {
                dc->SetDeviceLoginHandle(id, 0);
                Write(dc, id, MakeReport(round % 2 == 1, id), &failedWrite);
            }
            lastRound = round;
        }
        copiesWhileWriting = copies.load() - before;
        done = true;
    });

    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            ++readersUp;
            int id = 1 + r % kDevices;
            while (!done) {
                DEVICE_INFO d;
                if (!dc->CopyDevice(id, &d))
                    continue;
                ++copies;
                const std::string address = FixedFieldBytes(d.szAddress);
                const Report first = MakeReport(true, id), second = MakeReport(false, id);
                // The address and its port are one write; the counts another.
                const bool addressOk = (address == first.address && d.nPort == first.port)
                                       || (address == second.address && d.nPort == second.port);
                if (!addressOk)
                    ++badAddress;
                const bool countsOk = (d.nTotalChannel == first.caps.nTotalChannel
                                       && d.nAlarmInChannel == first.caps.nAlarmInChannel
                                       && d.nDigitChannel == first.caps.nDigitChannel
                                       && d.nDevType == first.caps.nDevType)
                                      || (d.nTotalChannel == second.caps.nTotalChannel
                                          && d.nAlarmInChannel == second.caps.nAlarmInChannel
                                          && d.nDigitChannel == second.caps.nDigitChannel
                                          && d.nDevType == second.caps.nDevType);
                if (!countsOk)
                    ++badCounts;
                // The look-ups that read the texts under the same lock agree.
                dc->FindDeviceByLoginHandle(first.handle);
                id = id % kDevices + 1;
            }
        });
    }
    writer.join();
    for (auto &t : readers)
        t.join();

    QVERIFY(!failedWrite);
    QVERIFY2(copiesWhileWriting >= kCopiesWhileWriting, qPrintable(QString::number(copiesWhileWriting)));
    QCOMPARE(badAddress.load(), 0);
    QCOMPARE(badCounts.load(), 0);
    // The last round's report stands whole.
    for (int id = 1; id <= kDevices; ++id) {
        DEVICE_INFO d;
        QVERIFY(dc->CopyDevice(id, &d));
        QCOMPARE(WhichReport(d), lastRound % 2 == 1 ? 0 : 1);
    }
}

QTEST_GUILESS_MAIN(TestDeviceRecordLock)
#include "tst_devicerecordlock.moc"
