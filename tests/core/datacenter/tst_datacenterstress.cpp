// Several threads add, modify, look up, walk and release devices and use the
// run-time tables of the data center at the same time, while the device
// file's saver thread runs. Run under the sanitizer build, this shows that
// shared records are neither freed too early nor leaked.

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/DeviceFileTestUtil.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"

#include <QFile>
#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>

namespace {

constexpr int kAdders = 3;
constexpr int kDevicesPerAdder = 40;
constexpr int kContested = 10; // addresses every adder tries to add
constexpr int kMinRunMs = 1500;  // the loops run at least this long
constexpr int kMinLoops = 20;    // and at least this many rounds each

DEVICE_INFO NewDevice(const QString &address, int group)
{
    DEVICE_INFO d;
    CopyFixedText(d.szAddress, address);
    CopyFixedText(d.szDevName, QString("dev %1").arg(address));
    CopyFixedText(d.szUserName, "admin");
    d.nPort = 37777;
    d.nOrgID = group;
    d.nDevFac = 1;
    return d;
}

QList<int> SortedFileDeviceIds(const QString &path)
{
    QList<int> ids = FileDeviceIds(path);
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class TestDataCenterStress : public QObject
{
    Q_OBJECT
private slots:
    void concurrentDeviceTraffic();
};

void TestDataCenterStress::concurrentDeviceTraffic()
{
    // Drop any instance left by an earlier test so that GetInstance below builds a fresh one,
    // which then loads only this test's copy of the device file.
    CDataCenter::ReleaseInstance();
    // The data file is copied into a temporary directory, so the saver thread writes to that copy
    // and never to the test data; the copy is then made writable by its owner.
    QTemporaryDir tmp;
    const QString file = tmp.filePath("data.xml");
    QVERIFY(QFile::copy(QString(OVX_TEST_DATA_DIR) + "/datacenter/data.xml", file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    CDataCenter *dc = CDataCenter::GetInstance();
    XMLDeviceInfo *store = dc->GetUserDeviceStore();
    store->SetFullRecord(true);
    QCOMPARE(store->LoadFile(file.toUtf8().constData()), 0);
    // Builds a group tree: group 0 has children 1 and 2, and group 3 sits under 1. Adders put each
    // new device in group i % 4, so every device lands in one of these groups.
    for (int g : {0, 1, 2, 3}) {
        ORG_INFO group;
        group.nID = g;
        group.nParentID = g == 3 ? 1 : 0;
        if (g == 0)
            group.vecChildID = {1, 2};
        if (g == 1)
            group.vecChildID = {3};
        dc->StoreGroup(group);
    }
    DEVICE_INFO read;
    // Loads every device read from the file into the data center. The walk ends at the first
    // nonzero return.
    for (int r = store->GetFirstDevice(read); r == 0; r = store->GetNextDevice(read))
        dc->StoreDevice(read);
    store->SetTickInterval(5);
    // The saver thread started here keeps running next to every worker thread until the final
    // ReleaseInstance.
    store->start();

    std::atomic<bool> stop{false};
    // Each loop thread owns one slot: the modifier uses 0, the readers use seed - 1 (1 and 2), the
    // remover uses 3 and the table loops use seed - 1 (4 and 5). loopsDone and the final check
    // need every slot to reach kMinLoops.
    std::atomic<int> rounds[6] = {};
    std::atomic<int> failures{0};
    // Guards added and contestedWins. Both are written by the adders, and added is also sampled by
    // the remover.
    QMutex addedLock;
    std::vector<int> added;
    std::map<QString, int> contestedWins;

    auto adder = [&](int t) {
        for (int i = 0; i < kDevicesPerAdder; ++i) {
            // Addresses 10.t.i.1 are unique per adder, so 3 × 40 = 120 ids are expected. Even
            // values of i pass true as AddDevice's second argument, odd values pass false.
            DEVICE_INFO d = NewDevice(QString("10.%1.%2.1").arg(t).arg(i), i % 4);
            const int id = dc->AddDevice(&d, i % 2 == 0);
            // A new device must get a positive id, and that id must also be written back into
            // d.nID.
            if (id <= 0 || d.nID != id)
                ++failures;
            // The lock is held for the rest of the iteration, so the contested AddDevice and the
            // update of contestedWins run under it as well.
            QMutexLocker lock(&addedLock);
            added.push_back(id);
            if (i < kContested) {
                DEVICE_INFO c = NewDevice(QString("172.16.0.%1").arg(i), 1);
                const int cid = dc->AddDevice(&c);
                if (cid > 0)
                    ++contestedWins[QString("172.16.0.%1").arg(i)];
                else if (cid != 0)
                    ++failures;
            }
        }
    };

    auto modifier = [&](unsigned seed) {
        std::mt19937 rng(seed);
        // Each round walks from the first device past 0 to 7 entries. It edits a plain copy and
        // drops the held reference before ModifyDevice runs on that id.
        while (!stop) {
            ++rounds[0];
            DeviceInfoRef d = dc->GetFirstDevice();
            const int skip = static_cast<int>(rng() % 8);
            for (int i = 0; d && i < skip; ++i)
                d = dc->GetNextDevice();
            // The walk ended before reaching the skip count. The round has already been counted,
            // so the loop just starts the next round.
            if (!d)
                continue;
            const int id = d.Id();
            DEVICE_INFO edited = d.Copy();
            d.Reset();
            CopyFixedText(edited.szDevName, QString("renamed %1").arg(rng() % 1000));
            if (dc->ModifyDevice(id, &edited) != 0)
                ++failures;
            // The same id also goes through the device state, channel play state and device play
            // state tables.
            dc->SetDeviceState(id, rng() % 2 ? DEVICE_STATE_LOGGED_IN : DEVICE_STATE_LOST);
            dc->SetChannelPlayState(MakeChannelKey(id, 0), CHANNEL_PLAY_STATE{1, 1, 1, 1});
            dc->SetDevicePlayStates(id, 0, 0, 0, 1);
        }
    };

    auto reader = [&](unsigned seed) {
        std::mt19937 rng(seed);
        while (!stop) {
            ++rounds[seed - 1];
            // Ids drawn from 5 to 154. An id with no device yields an empty reference, and the
            // checks below are skipped for it.
            const int id = 5 + static_cast<int>(rng() % 150);
            if (DeviceInfoRef d = dc->GetDevice(id)) {
                // Copy the held record after the look-up's lock is gone.
                const DEVICE_INFO copy = d.Copy();
                // The name must end within its field. If strnlen reaches the full field size, no
                // terminator was found.
                if (strnlen(copy.szDevName, sizeof copy.szDevName) >= sizeof copy.szDevName)
                    ++failures;
                if (copy.nID != id || d.Id() != id)
                    ++failures;
            }
            // Builds keys of the form "10.t.i.1:37777" from the adders' addresses and port. The
            // result is ignored, because only the concurrent lookup is under test.
            const QByteArray key = QString("10.%1.%2.1:37777").arg(rng() % kAdders).arg(rng() % kDevicesPerAdder).toUtf8();
            dc->FindDeviceByAddress(key.constData());
            int walked = 0;
            int last = 0;
            // The walk must give strictly rising ids, which also means the final walk below comes
            // out in ascending order.
            for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice()) {
                if (d.Id() <= last)
                    ++failures; // a walk never goes back or repeats
                last = d.Id();
                ++walked;
            }
            std::vector<GROUP_DEVICE_STATE> states;
            dc->GetGroupDeviceStates(0, &states);
            (void)walked;
        }
    };

    auto remover = [&](unsigned seed) {
        std::mt19937 rng(seed);
        while (!stop) {
            ++rounds[3];
            int victim = 0;
            {
                QMutexLocker lock(&addedLock);
                if (added.size() > 10)
                    victim = added[rng() % added.size()];
            }
            if (victim > 0 && rng() % 3 == 0)
                dc->RemoveDevice(victim);
            std::this_thread::yield();
        }
    };

    auto tables = [&](unsigned seed) {
        std::mt19937 rng(seed);
        while (!stop) {
            ++rounds[seed - 1];
            // The keys name channel 0 of ids 0 to 4, so both table loops contend on the same five
            // keys.
            const std::string key = MakeChannelKey(static_cast<int>(rng() % 5), 0);
            PTZ_PRESET_INFO p{};
            // The value in 0..299 wraps into 8 bits, for example 290 becomes 34.
            p.byPresetNo = static_cast<std::uint8_t>(rng() % 300);
            dc->UpdatePreset(key, &p);
            PTZ_PRESET_INFO copy;
            dc->FindPreset(key, p.byPresetNo, &copy);
            if (rng() % 4 == 0)
                dc->RemovePreset(key, &p);
            TOUR_POINT_RECORD point;
            point.wTour = static_cast<std::uint16_t>(rng() % 3);
            point.point = p;
            dc->AppendTourPoint(key, &point);
            std::vector<PTZ_PRESET_INFO> points;
            // This thread appends a point every round, so a tour reporting more than
            // PTZ_TOUR_POINT_MAX points would show that appends are not capped.
            if (dc->GetTourPoints(key, point.wTour, &points) > PTZ_TOUR_POINT_MAX)
                ++failures;
            if (rng() % 8 == 0)
                dc->ClearTours(key);
            SEARCH_DEVICE_INFO r{};
            r.nVendor = static_cast<int>(rng() % 4);
            CopyFixedText(r.szAddress, QString("192.168.9.%1").arg(rng() % 20));
            dc->AddSearchResult(r);
            SEARCH_DEVICE_INFO out;
            // The loop body is empty on purpose: only the walk itself is exercised, here and in
            // the recording walk below.
            for (int ok = dc->GetFirstSearchResult(&out, r.nVendor); ok == 0;
                 ok = dc->GetNextSearchResult(&out, r.nVendor)) {
            }
            if (rng() % 50 == 0)
                dc->ClearSearchResults();
            bool flag;
            std::string k;
            dc->SetChannelRecording(key, rng() % 2);
            for (int ok = dc->GetFirstRecording(&flag, &k); ok == 0; ok = dc->GetNextRecording(&flag, &k)) {
            }
            PREVIEW_WINDOW_RECORD preview;
            dc->SetPreviewWindow(1, static_cast<int>(rng() % 4), preview);
            dc->GetPreviewWindow(1, static_cast<int>(rng() % 4), &preview);
            dc->SetDecoderScreenDivision(1, rng() % 2 ? 1 : 4);
            dc->GetDeviceFlagByState(1);
        }
    };

    // The clock starts before any thread does, so the adders' running time counts toward
    // kMinRunMs.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < kAdders; ++t)
        workers.emplace_back(adder, t);
    std::vector<std::thread> loops;
    loops.emplace_back(modifier, 1u);
    loops.emplace_back(reader, 2u);
    loops.emplace_back(reader, 3u);
    loops.emplace_back(remover, 4u);
    loops.emplace_back(tables, 5u);
    loops.emplace_back(tables, 6u);
    for (std::thread &w : workers)
        w.join();
    // Let the loops go on a while after the adders are done (bounded).
    auto loopsDone = [&] {
        for (const std::atomic<int> &r : rounds) {
            if (r < kMinLoops)
                return false;
        }
        return true;
    };
    // Waits until at least 1500 ms have passed and every slot has reached 20 rounds, but gives up
    // after 60 s. A slot that falls short then fails the QVERIFY after the join.
    while ((clock.elapsed() < kMinRunMs || !loopsDone()) && clock.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Every loop checks stop once per round, so each join waits for at most one more round.
    stop = true;
    for (std::thread &l : loops)
        l.join();

    QCOMPARE(failures.load(), 0);
    for (const std::atomic<int> &r : rounds)
        QVERIFY(r >= kMinLoops);

    // Every new id was drawn once; every contested address was added once.
    std::set<int> unique(added.begin(), added.end());
    QCOMPARE(int(unique.size()), int(added.size()));
    // A key enters contestedWins only on a win, so a size of 10 means every contested address was
    // won, and each count of 1 means it was won only once.
    QCOMPARE(int(contestedWins.size()), kContested);
    for (const auto &win : contestedWins)
        QCOMPARE(win.second, 1);

    // Memory and file agree. A count left over anywhere would keep its record
    // past the release below: the sanitizer build reports it as a leak.
    QCOMPARE(dc->SaveDeviceFile(), 0);
    QList<int> memory;
    // Walked after the save, so these ids come out ascending and can be compared with the sorted
    // ids read back from the file.
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
        memory << d.Id();
    QCOMPARE(memory, SortedFileDeviceIds(file));

    CDataCenter::ReleaseInstance();
}

QTEST_GUILESS_MAIN(TestDataCenterStress)
#include "tst_datacenterstress.moc"
