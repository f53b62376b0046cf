// The playback record store: queries and their accumulated results, tasks
// copied in and out, the channel look-up and the decoder parameters.

#include "devicelayer/sessions/PlaybackStore.h"

#include <QtTest>

#include <cstring>

namespace {

// Each record is zeroed first, padding included, so the later memcmp checks compare defined bytes.
// Start times are consecutive 60-second spans: Files(2, …, 1000) gives 1000–1060 and 1060–1120.
std::vector<RECORD_FILE_INFO> Files(int count, int deviceId, int channel, uint32_t firstStart)
{
    std::vector<RECORD_FILE_INFO> files;
    files.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        RECORD_FILE_INFO &f = files[size_t(i)];
        std::memset(&f, 0, sizeof(f));
        f.nDeviceId = deviceId;
        // The channel is narrowed to a byte, so values above 255 wrap around.
        f.byChannel = uint8_t(channel);
        f.tmStart = firstStart + uint32_t(i) * 60;
        f.tmEnd = f.tmStart + 60;
    }
    return files;
}

} // namespace

class TestPlaybackStore : public QObject
{
    Q_OBJECT

private slots:
    void queriesAreCopies();
    void completionsAccumulate();
    void emptyCompletions();
    void resultCopiesOutliveTheirRemoval();
    void channelLookUpReadsTheFirstFileOfNonEmptyResults();
    void tasksAreCopiedInAndOut();
    void decoderParametersAreAbsent();
};

// The store is one process-wide instance, so each test here uses its own ids and removes what it
// adds.
void TestPlaybackStore::queriesAreCopies()
{
    CPlaybackStore *store = CPlaybackStore::Instance();
    RECORD_QUERY q{};
    q.nQueryId = 1;
    q.tmStart = 100;
    QCOMPARE(store->PutQuery(1, q), 0);
    q.tmStart = 999;                         // the stored copy does not change
    RECORD_QUERY out{};
    QCOMPARE(store->GetQuery(1, &out), 0);
    QCOMPARE(out.tmStart, 100u);
    QCOMPARE(store->SetQueryStartTime(1, 500), 0);
    QCOMPARE(store->GetQuery(1, &out), 0);
    QCOMPARE(out.tmStart, 500u);
    // An unknown id answers -1, but removing a query that is already gone still answers 0.
    QCOMPARE(store->SetQueryStartTime(2, 500), -1);
    QCOMPARE(store->RemoveQuery(1), 0);
    QCOMPARE(store->GetQuery(1, &out), -1);
    QCOMPARE(store->RemoveQuery(1), 0);
}

// Appends under one id accumulate in call order. The total here is 320 + 5 = 325, while nAdded
// counts only the last append, 5.
void TestPlaybackStore::completionsAccumulate()
{
    CPlaybackStore *store = CPlaybackStore::Instance();
    const auto first = Files(320, 5, 2, 1000);
    const auto second = Files(5, 5, 2, 900000);
    store->AppendQueryFiles(7, first.data(), 320);
    store->AppendQueryFiles(7, second.data(), 5);
    ZR_Record_Result_Info r;
    QCOMPARE(store->GetQueryResult(7, &r), 0);
    QCOMPARE(r.nFileCount, 325);
    QCOMPARE(r.nAdded, 5);
    QVERIFY(std::memcmp(r.Files(), first.data(), 320 * sizeof(RECORD_FILE_INFO)) == 0);
    QVERIFY(std::memcmp(r.Files() + 320, second.data(), 5 * sizeof(RECORD_FILE_INFO)) == 0);
    // A result can be removed only once; the second removal answers -1.
    QCOMPARE(store->RemoveQueryResult(7), 0);
    QCOMPARE(store->RemoveQueryResult(7), -1);
}

// An empty append still creates a result, with zero files and a null file pointer.
void TestPlaybackStore::emptyCompletions()
{
    CPlaybackStore *store = CPlaybackStore::Instance();
    store->AppendQueryFiles(8, nullptr, 0);
    ZR_Record_Result_Info r;
    QCOMPARE(store->GetQueryResult(8, &r), 0);
    QCOMPARE(r.nFileCount, 0);
    QVERIFY(r.Files() == nullptr);
    // An empty completion on top of files keeps them, with nothing added.
    const auto files = Files(3, 1, 0, 1000);
    store->AppendQueryFiles(8, files.data(), 3);
    store->AppendQueryFiles(8, nullptr, 0);
    QCOMPARE(store->GetQueryResult(8, &r), 0);
    QCOMPARE(r.nFileCount, 3);
    QCOMPARE(r.nAdded, 0);
    store->RemoveQueryResult(8);
}

// The copy owns its own files: after removal and a new one-file search under id 9, it still holds
// 4 files, and the fourth starts at 1000 + 3 × 60 = 1180.
void TestPlaybackStore::resultCopiesOutliveTheirRemoval()
{
    CPlaybackStore *store = CPlaybackStore::Instance();
    const auto files = Files(4, 1, 0, 1000);
    store->AppendQueryFiles(9, files.data(), 4);
    ZR_Record_Result_Info copy;
    QCOMPARE(store->GetQueryResult(9, &copy), 0);
    store->RemoveQueryResult(9);
    store->AppendQueryFiles(9, files.data(), 1);  // a new search under the same id
    QCOMPARE(copy.nFileCount, 4);
    QCOMPARE(copy.Files()[3].tmStart, files[3].tmStart);
    store->RemoveQueryResult(9);
}

// A match needs the first file's device id and channel to both agree. Empty results are skipped,
// and later files do not count.
void TestPlaybackStore::channelLookUpReadsTheFirstFileOfNonEmptyResults()
{
    CPlaybackStore *store = CPlaybackStore::Instance();
    store->AppendQueryFiles(20, nullptr, 0);                  // empty: ignored
    auto mixed = Files(2, 3, 1, 1000);
    mixed[1].byChannel = 6;                                   // only the first file counts
    store->AppendQueryFiles(21, mixed.data(), 2);
    QVERIFY(store->HasResultForChannel(3, 1));
    QVERIFY(!store->HasResultForChannel(3, 6));
    QVERIFY(!store->HasResultForChannel(4, 1));
    ZR_Record_Result_Info r;
    QVERIFY(store->FindResultForChannel(3, 1, &r));
    QCOMPARE(r.nFileCount, 2);
    store->RemoveQueryResult(20);
    store->RemoveQueryResult(21);
    QVERIFY(!store->HasResultForChannel(3, 1));
}

// Tasks start with play window -1. Put and Find copy the whole task, files vector included. Port
// updates and removals of unknown ids answer -1.
void TestPlaybackStore::tasksAreCopiedInAndOut()
{
    CPlaybackStore *store = CPlaybackStore::Instance();
    Series_Play_Info_t task;
    QCOMPARE(task.nPlayWnd, -1);
    task.nTaskId = 30;
    task.files = Files(2, 1, 0, 1000);
    QCOMPARE(store->PutFilePlayback(30, task), 0);
    QCOMPARE(store->SetFilePlaybackPort(30, 12), 0);
    QCOMPARE(store->SetFilePlaybackPort(31, 12), -1);
    Series_Play_Info_t out;
    QCOMPARE(store->FindFilePlayback(30, &out), 0);
    QCOMPARE(out.nPlayerPort, 12);
    QCOMPARE(int(out.files.size()), 2);
    QCOMPARE(store->RemoveFilePlayback(30), 0);
    QCOMPARE(store->RemoveFilePlayback(30), -1);
    QCOMPARE(store->FindFilePlayback(30, &out), -1);

    // Time playback tasks follow the same copy-in, copy-out rules, with a start time kept
    // unchanged.
    TIME_PLAYBACK_INFO t;
    QCOMPARE(t.nPlayWnd, -1);
    t.nTaskId = 32;
    t.tmPlayFrom = 1500;
    QCOMPARE(store->PutTimePlayback(32, t), 0);
    TIME_PLAYBACK_INFO tout;
    QCOMPARE(store->FindTimePlayback(32, &tout), 0);
    QCOMPARE(tout.tmPlayFrom, 1500u);
    QCOMPARE(store->RemoveTimePlayback(32), 0);
    QCOMPARE(store->FindTimePlayback(32, &tout), -1);
}

// No decoder parameters are stored, so every key, negative ones included, answers -1.
void TestPlaybackStore::decoderParametersAreAbsent()
{
    DECODE_PARAM_INFO p;
    for (int key : {0, 1, 8, -1})
        QCOMPARE(CPlaybackStore::Instance()->GetDecodeParam(key, &p), -1);
}

QTEST_GUILESS_MAIN(TestPlaybackStore)
#include "tst_playbackstore.moc"
