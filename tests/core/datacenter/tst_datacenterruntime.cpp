/*
 * Exercises the runtime caches of the CDataCenter singleton through Qt Test: search results and
 * their per-vendor walks, channel play states keyed by "device:channel" strings, talk formats,
 * channel names, device states, recording flags, PTZ presets and tours, run states, preview
 * windows and SDK vendors. Qt Test calls init before and cleanup after each test function, and
 * both release the singleton, so each function starts with a newly fetched instance. The helpers
 * in the anonymous namespace build zeroed records with fixed-width text and flatten cache contents
 * into string or number lists, so one QCOMPARE checks both content and order. Several tests run a
 * second std::thread and join it before checking, to show that one thread's walk does not move
 * another thread's cursor.
 */
#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"

#include <QtTest>

#include <cstring>
#include <thread>

namespace {

// Value-initialises the record, so every field other than vendor, address and name stays zero and
// tests set only the fields they check.
SEARCH_DEVICE_INFO Result(int vendor, const char *address, const char *name = "dev")
{
    SEARCH_DEVICE_INFO r{};
    r.nVendor = vendor;
    CopyFixedText(r.szAddress, address);
    CopyFixedText(r.szDevName, name);
    return r;
}

// "vendor:address:name" of every search result of the listed vendors.
QStringList SearchTable(CDataCenter *dc, const QList<int> &vendors)
{
    QStringList rows;
    for (int v : vendors) {
        SEARCH_DEVICE_INFO r;
        // GetFirstSearchResult fills r and returns 0 for the first entry of vendor v, each
        // GetNextSearchResult advances the walk, and -1 ends it. Vendors are read in the order the
        // caller lists them, so that order is part of what the tests compare.
        for (int ok = dc->GetFirstSearchResult(&r, v); ok == 0; ok = dc->GetNextSearchResult(&r, v))
            rows << QString("%1:%2:%3").arg(v).arg(FixedTextToString(r.szAddress), FixedTextToString(r.szDevName));
    }
    return rows;
}

// The number and both values are narrowed to uint8_t, so 256 would become 0. A null or empty name
// leaves szName all zero.
PTZ_PRESET_INFO Preset(int number, const char *name = "", int v3 = 0, int v4 = 0)
{
    PTZ_PRESET_INFO p{};
    p.byPresetNo = static_cast<std::uint8_t>(number);
    p.byValue3 = static_cast<std::uint8_t>(v3);
    p.byValue4 = static_cast<std::uint8_t>(v4);
    if (name && *name)
        CopyFixedText(p.szName, name);
    return p;
}

// Pairs a tour number with a bare preset, which is the form AppendTourPoint and DeleteTourPoint
// take.
TOUR_POINT_RECORD Point(int tour, int preset)
{
    TOUR_POINT_RECORD r;
    r.wTour = static_cast<std::uint16_t>(tour);
    r.point = Preset(preset);
    return r;
}

// The return value of GetTourPoints is ignored here. The tests expect an unknown tour to give an
// empty list.
QList<int> TourNumbers(CDataCenter *dc, const std::string &key, int tour)
{
    std::vector<PTZ_PRESET_INFO> points;
    dc->GetTourPoints(key, tour, &points);
    QList<int> numbers;
    for (const PTZ_PRESET_INFO &p : points)
        numbers << p.byPresetNo;
    return numbers;
}

} // namespace

class TestDataCenterRuntime : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void searchResultRules_data();
    void searchResultRules();
    void searchWalks();
    void searchResultToDeviceAndUpdates();
    void deviceKeysAndCacheDrop();
    void talkFormats();
    void channelNames_data();
    void channelNames();
    void deviceStatesAndScreenDivisions();
    void recordFlagWalk();
    void presets();
    void presetCountsAreClamped();
    void tours();
    void tourCountsAreClamped();
    void runStatesPreviewsAndVendors();

private:
    // Borrowed pointer to the singleton. It is valid only between init and cleanup, which control
    // its lifetime through ReleaseInstance.
    CDataCenter *m_dc = nullptr;
};

// Releasing first discards any instance left over from earlier code, so the caches start empty.
void TestDataCenterRuntime::init()
{
    CDataCenter::ReleaseInstance();
    m_dc = CDataCenter::GetInstance();
}

// Nulling the pointer after release means a stale m_dc cannot reach an instance that is gone.
void TestDataCenterRuntime::cleanup()
{
    CDataCenter::ReleaseInstance();
    m_dc = nullptr;
}

// Each row adds results in order and then lists the whole table, read vendor by vendor in the
// order 0, 1, 2, 3, 5, 11. The rows pin the duplicate-address rules for each vendor: some keep the
// first entry, some keep the last, and some results are refused when another vendor already holds
// that address.
void TestDataCenterRuntime::searchResultRules_data()
{
    QTest::addColumn<QStringList>("added"); // vendor:address:name, in order
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("vendor 1 already under vendor 3")
        << QStringList{"3:10.0.0.1:a", "1:10.0.0.1:b"} << QStringList{"3:10.0.0.1:a"};
    // The expected order follows the read order in SearchTable, not the insertion order: vendor 1
    // is read before vendor 3, so its row comes first.
    QTest::newRow("vendor 1 new") << QStringList{"3:10.0.0.1:a", "1:10.0.0.2:b"}
                                  << QStringList{"1:10.0.0.2:b", "3:10.0.0.1:a"};
    QTest::newRow("vendor 1 twice") << QStringList{"1:10.0.0.1:a", "1:10.0.0.1:b"} << QStringList{"1:10.0.0.1:a"};
    QTest::newRow("vendor 3 under vendor 11 is dropped")
        << QStringList{"11:10.0.0.1:a", "3:10.0.0.1:b"} << QStringList{"11:10.0.0.1:a"};
    QTest::newRow("vendor 3 replaces its own") << QStringList{"3:10.0.0.1:a", "3:10.0.0.1:b"}
                                               << QStringList{"3:10.0.0.1:b"};
    QTest::newRow("vendor 0 keeps the first") << QStringList{"0:10.0.0.1:a", "0:10.0.0.1:b"}
                                              << QStringList{"0:10.0.0.1:a"};
    QTest::newRow("vendor 2 keeps the second") << QStringList{"2:10.0.0.1:a", "2:10.0.0.1:b"}
                                               << QStringList{"2:10.0.0.1:b"};
    // Distinct addresses under one vendor keep their insertion order.
    QTest::newRow("vendor 2 appends others") << QStringList{"2:10.0.0.1:a", "2:10.0.0.2:b", "2:10.0.0.3:c"}
                                             << QStringList{"2:10.0.0.1:a", "2:10.0.0.2:b", "2:10.0.0.3:c"};
    // The same address under vendors 2 and 5, a pair with no rule between them, gives two separate
    // entries.
    QTest::newRow("vendors keep apart") << QStringList{"2:10.0.0.1:a", "5:10.0.0.1:b"}
                                        << QStringList{"2:10.0.0.1:a", "5:10.0.0.1:b"};
}

void TestDataCenterRuntime::searchResultRules()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    for (const QString &a : added) {
        const QStringList f = a.split(':');
        // Each row splits on ':' into vendor, address and name. None of these addresses contains a
        // colon, so there are always three fields. The QByteArray from toUtf8 lives until the end
        // of the full expression, long enough for Result to copy the text.
        m_dc->AddSearchResult(Result(f[0].toInt(), f[1].toUtf8().constData(), f[2].toUtf8().constData()));
    }
    // Only these six vendors are read, so a result under any other vendor would not appear in the
    // comparison.
    QCOMPARE(SearchTable(m_dc, {0, 1, 2, 3, 5, 11}), expected);
}

void TestDataCenterRuntime::searchWalks()
{
    SEARCH_DEVICE_INFO r;
    // With no results, both calls return -1, so calling Next before any First is harmless.
    QCOMPARE(m_dc->GetFirstSearchResult(&r, 2), -1);
    QCOMPARE(m_dc->GetNextSearchResult(&r, 2), -1);

    for (int i = 1; i <= 4; ++i)
        m_dc->AddSearchResult(Result(2, QString("10.0.0.%1").arg(i).toUtf8().constData()));
    m_dc->AddSearchResult(Result(5, "10.0.5.1"));

    QCOMPARE(m_dc->GetFirstSearchResult(&r, 2), 0);
    QCOMPARE(FixedTextToString(r.szAddress), QString("10.0.0.1"));
    // Another vendor does not continue this walk, and does not run past a list.
    QCOMPARE(m_dc->GetNextSearchResult(&r, 5), -1);

    // Another thread's walk leaves ours where it was.
    QStringList theirs;
    std::thread other([&] { theirs = SearchTable(m_dc, {2}); });
    other.join();
    // All four vendor 2 results are seen. The vendor 5 entry is not among them.
    QCOMPARE(theirs.size(), 4);

    // This walk now sits at 10.0.0.2. The other thread's full walk over vendors 2 and 5 must not
    // move it, so the next call here gives 10.0.0.3.
    QCOMPARE(m_dc->GetFirstSearchResult(&r, 2), 0);
    QCOMPARE(m_dc->GetNextSearchResult(&r, 2), 0);
    std::thread other2([&] { theirs = SearchTable(m_dc, {2, 5}); });
    other2.join();
    QCOMPARE(theirs.size(), 5);
    QCOMPARE(m_dc->GetNextSearchResult(&r, 2), 0);
    QCOMPARE(FixedTextToString(r.szAddress), QString("10.0.0.3"));

    // Clearing ends every walk.
    m_dc->ClearSearchResults();
    // After clearing, Next fails even though this walk had not reached its end.
    QCOMPARE(m_dc->GetNextSearchResult(&r, 2), -1);
    QCOMPARE(m_dc->GetFirstSearchResult(&r, 2), -1);
}

void TestDataCenterRuntime::searchResultToDeviceAndUpdates()
{
    SEARCH_DEVICE_INFO found = Result(2, "192.168.0.9", "Found cam");
    CopyFixedText(found.szUserName, "root");
    CopyFixedText(found.szPassword, "secret");
    CopyFixedText(found.szMac, "00:11:22:33:44:55");
    found.nPort = 34567;
    found.nDevType = 5; // HVR counted from 1
    // A name that fills its field without a terminator.
    std::memset(found.szDevName, 'N', sizeof found.szDevName);
    // The unterminated name checks that the copy into DEVICE_INFO keeps the text terminated: 63
    // 'N' characters come back.
    m_dc->AddSearchResult(found);

    DEVICE_INFO d;
    CopyFixedText(d.szAddress, "192.168.0.99");
    // SearchResultToDevice finds the result by the device's address, so an address with no search
    // result returns -1.
    QCOMPARE(m_dc->SearchResultToDevice(&d), -1);
    CopyFixedText(d.szAddress, "192.168.0.9");
    QCOMPARE(m_dc->SearchResultToDevice(&d), 0);
    QCOMPARE(FixedTextToString(d.szUserName), QString("root"));
    QCOMPARE(FixedTextToString(d.szPassword), QString("secret"));
    QCOMPARE(FixedTextToString(d.szMac), QString("00:11:22:33:44:55"));
    QCOMPARE(FixedTextToString(d.szDevName), QString(63, QChar('N')));
    QCOMPARE(d.nPort, 34567);
    // nDevFac takes the vendor of the matching result, 2 here.
    QCOMPARE(d.nDevFac, 2);
    // nDevType 5 in the search result comes back as DEVICE_TYPE_HVR.
    QCOMPARE(d.nDevType, int(DEVICE_TYPE_HVR));

    // FindSearchResult matches on address alone. The probe's vendor 0 differs from the stored 2,
    // yet the probe is filled in, port included.
    SEARCH_DEVICE_INFO probe = Result(0, "192.168.0.9");
    QCOMPARE(m_dc->FindSearchResult(&probe), 0);
    QCOMPARE(probe.nPort, 34567);
    SEARCH_DEVICE_INFO missing = Result(0, "1.2.3.4");
    QCOMPARE(m_dc->FindSearchResult(&missing), -1);

    ZR_NET_CONFIGURE net{};
    CopyFixedText(net.szIP, "10.20.30.40");
    net.nTcpPort = 37778;
    QCOMPARE(m_dc->UpdateSearchResultNet("1.2.3.4", net), -1);
    QCOMPARE(m_dc->UpdateSearchResultNet("192.168.0.9", net), 0);
    probe = Result(0, "10.20.30.40");
    QCOMPARE(m_dc->FindSearchResult(&probe), 0);
    QCOMPARE(probe.nPort, 37778);
    QCOMPARE(probe.stNet.nTcpPort, 37778);
    QCOMPARE(int(probe.stNet.byIP[0]), 10);
    QCOMPARE(int(probe.stNet.byIP[3]), 40);

    ZR_CONFIG_NET_COMMON block = probe.stNet;
    block.byIP[3] = 41;
    block.nHttpPort = 8080;
    QCOMPARE(m_dc->UpdateSearchResultIp("10.20.30.40", &block), 0);
    probe = Result(0, "10.20.30.41");
    QCOMPARE(m_dc->FindSearchResult(&probe), 0);
    QCOMPARE(probe.stNet.nHttpPort, 8080);
    QCOMPARE(m_dc->UpdateSearchResultIp("10.20.30.40", &block), -1);
}

void TestDataCenterRuntime::deviceKeysAndCacheDrop()
{
    // Keys are "device:channel" in decimal. ChannelKeyBelongsTo matches only when the exact device
    // number comes before the colon: "12:0" does not belong to device 1, a leading zero breaks the
    // match, and a key with no colon belongs to no device.
    QCOMPARE(MakeChannelKey(12, 3), std::string("12:3"));
    QVERIFY(ChannelKeyBelongsTo("1:0", 1));
    QVERIFY(!ChannelKeyBelongsTo("12:0", 1));
    QVERIFY(!ChannelKeyBelongsTo("01:0", 1));
    QVERIFY(!ChannelKeyBelongsTo("1", 1));

    const std::vector<std::string> keys{"1:0", "1:3", "12:0", "15:2"};
    // Every channel starts in the same state. The checks below read state 1 and streamType 2 from
    // it.
    for (const std::string &k : keys)
        m_dc->SetChannelPlayState(k, CHANNEL_PLAY_STATE{1, 2, 1, 1});

    // Logging device 1 out changes its channels only.
    m_dc->SetDevicePlayStates(1, 0, 0, 0, 1);
    CHANNEL_PLAY_STATE s;
    QVERIFY(m_dc->GetChannelPlayState("1:3", &s));
    QCOMPARE(s.state, 0);
    QVERIFY(m_dc->GetChannelPlayState("12:0", &s));
    QCOMPARE(s.state, 1);
    // streamType 2 is intact, so the change for device 1 did not touch any field of device 12.
    QCOMPARE(s.streamType, 2);

    // Removing device 1 drops its channels only.
    m_dc->ClearDeviceCache(1);
    QVERIFY(!m_dc->GetChannelPlayState("1:0", &s));
    QVERIFY(!m_dc->GetChannelPlayState("1:3", &s));
    QVERIFY(m_dc->GetChannelPlayState("12:0", &s));
    QVERIFY(m_dc->GetChannelPlayState("15:2", &s));

    // A default-constructed state has state 0 and openAnswered 1.
    CHANNEL_PLAY_STATE fresh;
    QCOMPARE(fresh.state, 0);
    QCOMPARE(fresh.openAnswered, 1);
}

void TestDataCenterRuntime::talkFormats()
{
    TALK_AUDIO_FORMAT_LIST list{};
    TALK_AUDIO_FORMAT f;
    // Device 3 has no format list yet, so the lookup fails.
    QCOMPARE(m_dc->GetTalkAudioFormat(3, 2, &f), -1);
    QCOMPARE(m_dc->SetTalkAudioFormatList(3, &list), 0);
    QCOMPARE(m_dc->GetTalkAudioFormat(3, 2, &f), -1); // empty list

    list.nCount = 2;
    list.stFormats[0] = TALK_AUDIO_FORMAT{TALK_ENCODE_PCM, 16, 8000, 0};
    list.stFormats[1] = TALK_AUDIO_FORMAT{TALK_ENCODE_G711A, 8, 8000, 0};
    list.stFormats[2] = TALK_AUDIO_FORMAT{TALK_ENCODE_G711U, 8, 8000, 0}; // beyond the count
    m_dc->SetTalkAudioFormatList(3, &list);
    QCOMPARE(m_dc->GetTalkAudioFormat(3, TALK_ENCODE_G711A, &f), 0);
    QCOMPARE(f.nEncodeType, int(TALK_ENCODE_G711A));
    // The G711U entry at index 2 lies beyond nCount 2 and is ignored. An encoding the device does
    // not offer falls back to the first listed format.
    QCOMPARE(m_dc->GetTalkAudioFormat(3, TALK_ENCODE_G711U, &f), 0);
    QCOMPARE(f.nEncodeType, int(TALK_ENCODE_PCM)); // not offered: the first

    // A count beyond the list's capacity is clamped.
    list.nCount = 100000;
    // Once the count is clamped to TALK_AUDIO_FORMAT_MAX, the last slot falls inside the list, so
    // the TALK_ENCODE_NONE entry placed there is found.
    list.stFormats[TALK_AUDIO_FORMAT_MAX - 1] = TALK_AUDIO_FORMAT{TALK_ENCODE_NONE, 0, 0, 0};
    m_dc->SetTalkAudioFormatList(4, &list);
    QCOMPARE(m_dc->GetTalkAudioFormat(4, TALK_ENCODE_NONE, &f), 0);
    QCOMPARE(f.nEncodeType, int(TALK_ENCODE_NONE));
    TALK_AUDIO_FORMAT_LIST back;
    QCOMPARE(m_dc->GetTalkAudioFormatList(4, &back), 0);
    // Reading the list back shows the stored count, the clamped value rather than 100000.
    QCOMPARE(back.nCount, int(TALK_AUDIO_FORMAT_MAX));
    list.nCount = -5;
    m_dc->SetTalkAudioFormatList(5, &list);
    // A negative count makes the lookup fail even for encoding 0, just like the empty list above.
    QCOMPARE(m_dc->GetTalkAudioFormat(5, 0, &f), -1);
}

void TestDataCenterRuntime::channelNames_data()
{
    // The rows cover both ends of the 32 slots, a UTF-8 name, a name that fills its field with no
    // terminator, a slot never named, and the indexes 32 and -1 outside 0 to 31, which both give
    // an empty string.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << 0 << QString::fromUtf8("Entrée");
    QTest::newRow("last") << 31 << "Last";
    QTest::newRow("unterminated") << 5 << QString(127, QChar('x'));
    QTest::newRow("unnamed") << 6 << "";
    QTest::newRow("32") << 32 << "";
    QTest::newRow("-1") << -1 << "";
}

void TestDataCenterRuntime::channelNames()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    // Device 7 has no names before SetChannelNames, so the lookup gives an empty string.
    QCOMPARE(m_dc->GetChannelName(7, 0), QString());
    ZR_CHANNELNAME_CFG names{};
    CopyFixedText(names.stChannel[0].szName, QString::fromUtf8("Entrée"));
    CopyFixedText(names.stChannel[31].szName, "Last");
    std::memset(names.stChannel[5].szName, 'x', sizeof names.stChannel[5].szName);
    QCOMPARE(m_dc->SetChannelNames(7, &names), 0);
    QCOMPARE(m_dc->GetChannelName(7, index), expected);
    ZR_CHANNELNAME_CFG back;
    QCOMPARE(m_dc->GetChannelNames(7, &back), 0);
    // Names were never set for device 8, so reading its whole table fails.
    QCOMPARE(m_dc->GetChannelNames(8, &back), -1);
}

void TestDataCenterRuntime::deviceStatesAndScreenDivisions()
{
    // A device with no recorded state reads as state 0.
    QCOMPARE(m_dc->GetDeviceState(4), 0);
    m_dc->SetDecoderScreenDivision(4, 4);
    m_dc->SetDeviceState(4, DEVICE_STATE_LOST);
    QCOMPARE(m_dc->GetDeviceFlagByState(4), 0); // known division, but not logged in
    m_dc->SetDeviceState(4, DEVICE_STATE_LOGGED_IN);
    QCOMPARE(m_dc->GetDeviceFlagByState(4), 4);
    m_dc->SetDeviceState(6, DEVICE_STATE_LOGGED_IN);
    QCOMPARE(m_dc->GetDeviceFlagByState(6), 0); // logged in, division unknown
    // Erasing the state leaves the screen division in place, so the two are stored apart.
    m_dc->EraseDeviceState(4);
    QCOMPARE(m_dc->GetDeviceState(4), 0);
    QCOMPARE(m_dc->GetDecoderScreenDivision(4), 4);
}

void TestDataCenterRuntime::recordFlagWalk()
{
    bool flag = false;
    std::string key;
    // With no flags recorded, both walk calls return -1.
    QCOMPARE(m_dc->GetFirstRecording(&flag, &key), -1);
    QCOMPARE(m_dc->GetNextRecording(&flag, &key), -1);
    QVERIFY(!m_dc->IsChannelRecording("1:0"));

    m_dc->SetChannelRecording("1:0", true);
    m_dc->SetChannelRecording("2:0", false);
    m_dc->SetChannelRecording("3:1", true);
    QVERIFY(m_dc->IsChannelRecording("1:0"));
    QVERIFY(!m_dc->IsChannelRecording("2:0"));

    // The walk lists keys 1:0, 2:0 and 3:1 in that order. It includes 2:0, whose flag is false, so
    // it covers every recorded channel and not only those that are recording.
    QCOMPARE(m_dc->GetFirstRecording(&flag, &key), 0);
    QCOMPARE(key, std::string("1:0"));
    QStringList theirs;
    // The other thread walks the whole list while this walk is paused after 1:0. This walk then
    // continues from 2:0.
    std::thread other([&] {
        bool f;
        std::string k;
        for (int r = m_dc->GetFirstRecording(&f, &k); r == 0; r = m_dc->GetNextRecording(&f, &k))
            theirs << QString::fromStdString(k);
    });
    other.join();
    QCOMPARE(theirs, (QStringList{"1:0", "2:0", "3:1"}));
    QCOMPARE(m_dc->GetNextRecording(&flag, &key), 0);
    QCOMPARE(key, std::string("2:0"));
    QCOMPARE(flag, false);
    QCOMPARE(m_dc->GetNextRecording(&flag, &key), 0);
    QCOMPARE(key, std::string("3:1"));
    QCOMPARE(m_dc->GetNextRecording(&flag, &key), -1);
    // Past the end, the walk keeps returning -1 and does not start over.
    QCOMPARE(m_dc->GetNextRecording(&flag, &key), -1);
}

void TestDataCenterRuntime::presets()
{
    const std::string key = "3:0";
    PTZ_PRESET_BLOCK block{};
    QVERIFY(!m_dc->HasPresets(key));
    QVERIFY(!m_dc->GetPresets(key, &block));

    // An answer without presets still counts as cached.
    block.nReserved = 77;
    block.nCount = 5; // written over below
    m_dc->SetPresets(key, PTZ_PRESET_BLOCK{});
    QVERIFY(m_dc->HasPresets(key));
    QVERIFY(m_dc->GetPresets(key, &block));
    QCOMPARE(block.nCount, 0);
    // GetPresets wrote nCount as 0 but left nReserved at 77, so it fills the count and presets
    // rather than copying the whole block.
    QCOMPARE(block.nReserved, 77);

    PTZ_PRESET_BLOCK answer{};
    answer.nCount = 3;
    answer.stPresets[0] = Preset(1, "door");
    answer.stPresets[1] = Preset(2, "yard");
    answer.stPresets[2] = Preset(1, "door again");
    m_dc->SetPresets(key, answer);
    QVERIFY(m_dc->GetPresets(key, &block));
    // Preset 1 appears twice. The later entry replaces the earlier one in its slot, leaving 2
    // presets, with "door again" at index 0.
    QCOMPARE(block.nCount, 2);
    QCOMPARE(FixedTextToString(block.stPresets[0].szName), QString("door again"));

    PTZ_PRESET_INFO p;
    QVERIFY(!m_dc->FindPreset(key, 9, &p));
    QVERIFY(m_dc->FindPreset(key, 2, &p));
    QCOMPARE(FixedTextToString(p.szName), QString("yard"));

    // SetPresetFlags copies only byValue3 and byValue4 into the stored preset with the same
    // number, so the name "ignored" is not taken.
    const PTZ_PRESET_INFO flags = Preset(2, "ignored", 7, 8);
    m_dc->SetPresetFlags(key, &flags);
    QVERIFY(m_dc->FindPreset(key, 2, &p));
    QCOMPARE(int(p.byValue3), 7);
    QCOMPARE(int(p.byValue4), 8);
    QCOMPARE(FixedTextToString(p.szName), QString("yard"));

    // The copy handed out stays valid when the cache changes.
    const PTZ_PRESET_INFO gone = Preset(2);
    m_dc->RemovePreset(key, &gone);
    QCOMPARE(FixedTextToString(p.szName), QString("yard"));
    // After RemovePreset, the lookup fails, while p above kept its own copy of the name.
    QVERIFY(!m_dc->FindPreset(key, 2, &p));

    const PTZ_PRESET_INFO added = Preset(9, "new");
    // UpdatePreset on a key with no cache creates one.
    m_dc->UpdatePreset("4:0", &added);
    QVERIFY(m_dc->HasPresets("4:0"));
    m_dc->ClearAllPresets();
    QVERIFY(!m_dc->HasPresets(key));
}

void TestDataCenterRuntime::presetCountsAreClamped()
{
    PTZ_PRESET_BLOCK answer{};
    // Preset(i) narrows to a byte. Since a duplicate number replaces the earlier preset, the count
    // check also shows that all PTZ_PRESET_MAX numbers stay distinct, with number 255 at index
    // 255.
    for (int i = 0; i < PTZ_PRESET_MAX; ++i)
        answer.stPresets[i] = Preset(i);
    answer.nCount = 5000;
    m_dc->SetPresets("1:1", answer);
    PTZ_PRESET_BLOCK back{};
    QVERIFY(m_dc->GetPresets("1:1", &back));
    QCOMPARE(back.nCount, int(PTZ_PRESET_MAX));
    QCOMPARE(int(back.stPresets[255].byPresetNo), 255);

    // A negative count is stored as an empty block that still counts as cached.
    answer.nCount = -1;
    m_dc->SetPresets("1:2", answer);
    QVERIFY(m_dc->GetPresets("1:2", &back));
    QCOMPARE(back.nCount, 0);
}

void TestDataCenterRuntime::tours()
{
    const std::string key = "5:1";
    QVERIFY(!m_dc->HasTours(key));
    PTZ_TOUR_BLOCK empty{};
    // An empty answer still marks the key as having tours.
    m_dc->SetAllTours(key, &empty);
    QVERIFY(m_dc->HasTours(key));

    PTZ_TOUR_BLOCK answer{};
    answer.nCount = 2;
    answer.stTours[0].byTourNo = 1;
    answer.stTours[0].byPointCount = 3;
    answer.stTours[0].stPoints[0] = Preset(4);
    answer.stTours[0].stPoints[1] = Preset(5);
    answer.stTours[0].stPoints[2] = Preset(4);
    answer.stTours[1].byTourNo = 2;
    answer.stTours[1].byPointCount = 1;
    answer.stTours[1].stPoints[0] = Preset(5);
    // Unlike presets, tours keep their points in the given order, duplicates included: tour 1
    // holds 4, 5, 4.
    m_dc->SetAllTours(key, &answer);
    QCOMPARE(TourNumbers(m_dc, key, 1), (QList<int>{4, 5, 4}));
    QCOMPARE(TourNumbers(m_dc, key, 2), (QList<int>{5}));
    QCOMPARE(TourNumbers(m_dc, key, 3), QList<int>());

    const TOUR_POINT_RECORD p6 = Point(2, 6);
    m_dc->AppendTourPoint(key, &p6);
    const TOUR_POINT_RECORD p7 = Point(9, 7);
    // Appending to tour 9, which the answer did not hold, creates that tour.
    m_dc->AppendTourPoint(key, &p7);
    QCOMPARE(TourNumbers(m_dc, key, 2), (QList<int>{5, 6}));
    QCOMPARE(TourNumbers(m_dc, key, 9), (QList<int>{7}));

    // Deleting a point takes the first with that preset number.
    const TOUR_POINT_RECORD del4 = Point(1, 4);
    m_dc->DeleteTourPoint(key, &del4, 3); // only -1 is a deletion by preset
    QCOMPARE(TourNumbers(m_dc, key, 1), (QList<int>{4, 5, 4}));
    m_dc->DeleteTourPoint(key, &del4, -1);
    QCOMPARE(TourNumbers(m_dc, key, 1), (QList<int>{5, 4}));

    // A deleted preset leaves every tour.
    const PTZ_PRESET_INFO preset5 = Preset(5);
    // Tour 1 goes from 5, 4 to 4, and tour 2 from 5, 6 to 6.
    m_dc->RemoveTourPoint(key, &preset5);
    QCOMPARE(TourNumbers(m_dc, key, 1), (QList<int>{4}));
    QCOMPARE(TourNumbers(m_dc, key, 2), (QList<int>{6}));

    PTZ_TOUR_INFO tour{};
    m_dc->GetTour(key, 2, &tour);
    QCOMPARE(int(tour.byPointCount), 1);
    QCOMPARE(int(tour.stPoints[0].byPresetNo), 6);
    PTZ_TOUR_INFO none{};
    // For an unknown tour, byPointCount in the caller's zeroed record stays 0.
    m_dc->GetTour(key, 42, &none);
    QCOMPARE(int(none.byPointCount), 0);

    m_dc->RemoveTour(key, 2);
    QCOMPARE(TourNumbers(m_dc, key, 2), QList<int>());
    // Removing one tour keeps the key cached. Only ClearTours drops it.
    QVERIFY(m_dc->HasTours(key));
    m_dc->ClearTours(key);
    QVERIFY(!m_dc->HasTours(key));
}

void TestDataCenterRuntime::tourCountsAreClamped()
{
    const std::string key = "6:0";
    // The block is deleted right after SetAllTours, so the reads below show that the cache holds
    // its own copy.
    auto *answer = new PTZ_TOUR_BLOCK{};
    answer->nCount = 1000; // more tours than the block holds
    for (int t = 0; t < PTZ_TOUR_MAX; ++t) {
        answer->stTours[t].byTourNo = static_cast<std::uint8_t>(t);
        answer->stTours[t].byPointCount = 200; // more points than a tour holds
        for (int p = 0; p < PTZ_TOUR_POINT_MAX; ++p)
            answer->stTours[t].stPoints[p] = Preset(p);
    }
    m_dc->SetAllTours(key, answer);
    delete answer;
    std::vector<PTZ_PRESET_INFO> points;
    // GetTourPoints returns the number of points: the 200 claimed points were clamped to
    // PTZ_TOUR_POINT_MAX, and the 1000 claimed tours to PTZ_TOUR_MAX.
    QCOMPARE(m_dc->GetTourPoints(key, PTZ_TOUR_MAX - 1, &points), int(PTZ_TOUR_POINT_MAX));
    // Tour numbers run from 0 to PTZ_TOUR_MAX - 1, so tour PTZ_TOUR_MAX does not exist and reads 0
    // points.
    QCOMPARE(m_dc->GetTourPoints(key, PTZ_TOUR_MAX, &points), 0);

    // Points appended one at a time stop at the capacity of a tour.
    for (int i = 0; i < 100; ++i) {
        const TOUR_POINT_RECORD r = Point(40, i);
        m_dc->AppendTourPoint(key, &r);
    }
    QCOMPARE(m_dc->GetTourPoints(key, 40, &points), int(PTZ_TOUR_POINT_MAX));

    // A caller's record that already counts points is never overrun.
    PTZ_TOUR_INFO tour{};
    // GetTour clamps to the tour's capacity rather than adding to, or trusting, the 250 already in
    // the record.
    tour.byPointCount = 250;
    m_dc->GetTour(key, 40, &tour);
    QCOMPARE(int(tour.byPointCount), int(PTZ_TOUR_POINT_MAX));
    QCOMPARE(int(tour.stPoints[63].byPresetNo), 63);

    m_dc->ClearAllTours();
    QVERIFY(!m_dc->HasTours(key));
}

void TestDataCenterRuntime::runStatesPreviewsAndVendors()
{
    PTZ_RUN_STATE run;
    // There is no run state for 1:0 until one is set.
    QCOMPARE(m_dc->GetPtzRunState("1:0", &run), -1);
    run.runningFunction = 3;
    run.nDeviceId = 1;
    QCOMPARE(m_dc->SetPtzRunState("1:0", run), 0);
    PTZ_RUN_STATE back;
    QCOMPARE(m_dc->GetPtzRunState("1:0", &back), 0);
    QCOMPARE(back.runningFunction, 3);

    PREVIEW_WINDOW_RECORD preview;
    // Device 2 has no preview window for mode 5 until one is set.
    QCOMPARE(m_dc->GetPreviewWindow(2, 5, &preview), -1);
    preview.key = 2;
    preview.mode = 5;
    preview.svacEnabled = true;
    std::memset(preview.decodeText, 'k', sizeof preview.decodeText); // no terminator
    m_dc->SetPreviewWindow(2, 5, preview);
    PREVIEW_WINDOW_RECORD read;
    QCOMPARE(m_dc->GetPreviewWindow(2, 5, &read), 0);
    QVERIFY(read.svacEnabled);
    // The unterminated decodeText comes back as 255 'k' characters.
    QCOMPARE(FixedTextToString(read.decodeText), QString(255, QChar('k')));
    QCOMPARE(m_dc->GetPreviewWindow(25, 0, &read), -1); // "2:5" is not "25:0"

    SDK_VENDOR_INFO v;
    QCOMPARE(m_dc->GetFirstSdkVendor(&v), -1);
    QCOMPARE(m_dc->GetNextSdkVendor(&v), -1);
    // The vendors are added out of order as 7, 2, 4. The walk returns them by ascending fac.
    for (int fac : {7, 2, 4}) {
        SDK_VENDOR_INFO info;
        info.nValid = 1;
        info.fac = fac;
        CopyFixedText(info.szInfo, QString("Vendor %1").arg(fac));
        m_dc->AddSdkVendor(fac, info);
    }
    QList<int> order;
    for (int r = m_dc->GetFirstSdkVendor(&v); r == 0; r = m_dc->GetNextSdkVendor(&v))
        order << v.fac;
    QCOMPARE(order, (QList<int>{2, 4, 7}));
    QCOMPARE(m_dc->GetSdkVendor(4, &v), 0);
    QCOMPARE(FixedTextToString(v.szInfo), QString("Vendor 4"));
    // fac 5 was never added, so the lookup fails.
    QCOMPARE(m_dc->GetSdkVendor(5, &v), -1);
}

QTEST_GUILESS_MAIN(TestDataCenterRuntime)
#include "tst_datacenterruntime.moc"
