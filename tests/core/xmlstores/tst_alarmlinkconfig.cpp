/*
 * Tests CAlarmLinkConfig's loading, saving and in-memory editing through Qt Test slots. Each slot
 * builds its own config and QTemporaryDir, so no state carries from one slot to the next. Fixtures
 * are read straight from the data folder, or copied into the temporary folder when a test must
 * show that a failed load keeps a later save from replacing that file. SourceKeys and Policy turn
 * configs and policy records into values the assertions can compare. Results are compared as plain
 * numbers, as the row names of resultCodes_data spell out: 0 for success, then -101, -102, -201
 * and -401.
 */
#include "core/xmlstores/AlarmLinkConfig.h"
#include "core/xmlstores/XmlFile.h"
#include "core/xmlstores/XmlStoreTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using XmlStoreTest::ReadAll;
using XmlStoreTest::Plans::CopyFixture;
using XmlStoreTest::Plans::Fixture;

// Walks the config's own source cursor, so the keys come back in the config's iteration order, and
// the walk moves that shared cursor. Each key is text from CAlarmLinkConfig::SourceKey, such as
// "12:3:1" for device 12, channel 3, channel type 1.
QStringList SourceKeys(CAlarmLinkConfig &config)
{
    QStringList keys;
    for (CAlarmLinkSource *s = config.FirstSource(); s; s = config.NextSource())
        keys << QString::fromStdString(
            CAlarmLinkConfig::SourceKey(s->GetDeviceId(), s->GetChannel(), s->GetChannelType()));
    return keys;
}

// Fills only the fields these tests look at. decoderCh defaults to -1 and stayTime is always 30,
// so records built here differ only in the identifying and window/decoder fields.
ALARM_LINK_POLICY Policy(int dev, short ch, short window, short decoder = 0, short decoderCh = -1)
{
    ALARM_LINK_POLICY p;
    p.DevID = dev;
    p.Channel = ch;
    p.window = window;
    p.Decoder = decoder;
    p.DecoderChanner = decoderCh;
    p.stayTime = 30;
    return p;
}

} // namespace

class TestAlarmLinkConfig : public QObject
{
    Q_OBJECT
private slots:
    void goldenRoundTrip_data();
    void goldenRoundTrip();
    void loadedValues();
    void buildOrdersSourcesAndRules();
    void resultCodes_data();
    void resultCodes();
    void partlyReadRuleKeepsItsDefaults();
    void missingFileKeepsConfigAndSaveCreatesIt();
    void saveFailureLeavesOldFile();
    void loadAfterRepairLiftsSaveGuard();
    void policyOperations();
    void sourcesAndDeepCopies();
    void cursorsSurviveRemoval();
};

// Loading then saving gives exactly the golden file, whatever order and
// extra content the input had.
void TestAlarmLinkConfig::goldenRoundTrip_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("golden") << "alarmlink_golden.xml";
    QTest::newRow("unordered, extras, duplicate rule") << "alarmlink_unordered.xml";
}

void TestAlarmLinkConfig::goldenRoundTrip()
{
    QFETCH(QString, input);
    QTemporaryDir dir;
    CAlarmLinkConfig config;
    // Loads straight from the fixture, since only the save below writes, and that goes into the
    // temporary folder.
    QCOMPARE(config.LoadFromFile(Fixture(input).toUtf8().constData()), 0);
    const QByteArray out = dir.filePath("alarmlink.xml").toUtf8();
    QCOMPARE(config.SaveToFile(out.constData()), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(out)), ReadAll(Fixture("alarmlink_golden.xml")));

    // Saved, loaded and saved again without changes: the same bytes.
    CAlarmLinkConfig again;
    // A second config reloads the saved output, so the comparison at the end checks that the saved
    // bytes are a fixed point of load then save.
    QCOMPARE(again.LoadFromFile(out.constData()), 0);
    const QByteArray out2 = dir.filePath("again.xml").toUtf8();
    QCOMPARE(again.SaveToFile(out2.constData()), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(out2)), ReadAll(QString::fromUtf8(out)));
    // Only the two targets: no temporary files left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestAlarmLinkConfig::loadedValues()
{
    CAlarmLinkConfig config;
    QCOMPARE(config.LoadFromFile(Fixture("alarmlink_golden.xml").toUtf8().constData()), 0);
    // Keys sort byte-wise as text: "12:0:0" < "12:3:1" < "3:0:0" < "4294967295:-2:0". Device -1
    // appears as 4294967295 because the key prints the id unsigned, while channel -2 keeps its
    // sign.
    QCOMPARE(SourceKeys(config),
             (QStringList{"12:0:0", "12:3:1", "3:0:0", "4294967295:-2:0"}));
    QVERIFY(config.HasSource(-1, -2, 0));
    // A source with no rules is still loaded and kept as a source of its own.
    QVERIFY(config.FindSource(-1, -2, 0)->TypeLinkages().empty());

    CAlarmLinkSource *src = config.FindSource(12, 0, 0);
    QVERIFY(src);
    CAlarmTypeLinkage *motion = src->FindTypeLinkage(1);
    QVERIFY(motion);
    QCOMPARE(motion->AlarmRecord, short(1));
    QCOMPARE(motion->Emap, short(1));
    QCOMPARE(motion->Sound, short(1));
    ALARM_LINK_POLICY p;
    // FindPolicy looks up device 12, channel 5 and copies the record into p. The Decoder text
    // 3000000000 exceeds int range, so the int compared is the wrapped value 3000000000 -
    // 4294967296 = -1294967296.
    QCOMPARE(motion->FindPolicy(12, 5, &p), 0);
    QCOMPARE(p.Decoder, int(3000000000u)); // unsigned text keeps its 32-bit pattern
    QCOMPARE(p.DecoderChanner, short(2));
    QCOMPARE(p.stayTime, 15);
    // A rule written without policies comes back empty.
    CAlarmTypeLinkage *lost = src->FindTypeLinkage(3);
    // The type 3 rule exists with no policies but keeps the times read from its element: 5 before
    // and 30 after, not the defaults 10 and 60.
    QVERIFY(lost && lost->IsEmpty());
    QCOMPARE(lost->TimeBefore, short(5));
    QCOMPARE(lost->TimeAfter, short(30));
    QCOMPARE(src->FindTypeLinkage(0)->FindPolicy(7, 0, &p), 0);
    QCOMPARE(p.window, short(8));
    QCOMPARE(p.Prepoint, short(256));
    QVERIFY(src->HasTypeLinkage(2));

    // The duplicate MotionDetecet of the unordered file was ignored.
    CAlarmLinkConfig other;
    QCOMPARE(other.LoadFromFile(Fixture("alarmlink_unordered.xml").toUtf8().constData()), 0);
    // A policy for device 55, channel 5 is absent from the loaded MotionDetecet rule, which shows
    // that the rule kept is not the duplicate one.
    QVERIFY(!other.FindSource(12, 0, 0)->FindTypeLinkage(1)->HasPolicy(55, 5));
    QVERIFY(!other.HasSource(1, 1, 1));
}

// The worked examples on ordering: device 12 before device 3 (byte-wise
// keys), MotionDetecet before AlarmSensor, rules of other types not written.
void TestAlarmLinkConfig::buildOrdersSourcesAndRules()
{
    QTemporaryDir dir;
    CAlarmLinkConfig config;
    // Device 3 is added before device 12, yet the expected file lists 12 first, so the save writes
    // sources in key order and not in insertion order.
    config.AddSource(3, 0, 0);
    CAlarmLinkSource *s12 = config.AddSource(12, 0, 0);
    s12->AddTypeLinkage(0);
    s12->AddTypeLinkage(1);
    s12->AddTypeLinkage(5); // no element for this type
    const QByteArray path = dir.filePath("alarmlink.xml").toUtf8();
    QCOMPARE(config.SaveToFile(path.constData()), 0);
    // The exact layout: four-space indent, a fixed attribute order, and " />" for elements without
    // children. The two rules carry the default times 10 and 60 of freshly added rules.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<AlarmLink>\n"
        "    <AlarmDevice DevID=\"12\" Channel=\"0\" ChannelType=\"0\">\n"
        "        <MotionDetecet AlarmRecord=\"0\" TimeBefore=\"10\" TimeAfter=\"60\" Emap=\"0\" Capture=\"0\" Sound=\"0\" />\n"
        "        <AlarmSensor AlarmRecord=\"0\" TimeBefore=\"10\" TimeAfter=\"60\" Emap=\"0\" Capture=\"0\" Sound=\"0\" />\n"
        "    </AlarmDevice>\n"
        "    <AlarmDevice DevID=\"3\" Channel=\"0\" ChannelType=\"0\" />\n"
        "</AlarmLink>\n";
    QCOMPARE(ReadAll(QString::fromUtf8(path)), expected);

    // A config with no sources still writes the declaration and an empty root.
    CAlarmLinkConfig empty;
    QCOMPARE(empty.SaveToFile(path.constData()), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(path)),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<AlarmLink />\n"));
}

// Each result code for the case that causes it. A file that fails to load
// is never replaced by a later save.
void TestAlarmLinkConfig::resultCodes_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("nullPath");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("keysAfter");

    // Every row starts from the single source 99:0:0. keysAfter shows what a failed load leaves
    // behind: a null path or a file that cannot be parsed leaves the config as it was, a missing
    // root clears it, and -401 keeps the sources read before the failing element.
    const QStringList before{"99:0:0"};
    QTest::newRow("-101 null path") << "alarmlink_golden.xml" << true << -101 << before;
    QTest::newRow("-102 not well-formed") << "alarmlink_broken.xml" << false << -102 << before;
    QTest::newRow("-201 no AlarmLink") << "alarmlink_noroot.xml" << false << -201 << QStringList();
    QTest::newRow("-401 AlarmDevice without ChannelType")
        << "alarmlink_device_no_channeltype.xml" << false << -401 << QStringList{"3:0:0"};
    QTest::newRow("-401 VideoLost without TimeAfter")
        << "alarmlink_videolost_no_timeafter.xml" << false << -401 << QStringList{"12:0:0"};
    QTest::newRow("-401 Policy without Decoder")
        << "alarmlink_policy_no_decoder.xml" << false << -401 << QStringList{"12:0:0"};
}

void TestAlarmLinkConfig::resultCodes()
{
    QFETCH(QString, fixture);
    QFETCH(bool, nullPath);
    QFETCH(int, expected);
    QFETCH(QStringList, keysAfter);

    QTemporaryDir dir;
    // A copy, because the test checks that the file at this path keeps its bytes after the refused
    // save below.
    const QByteArray path = CopyFixture(dir, fixture, "alarmlink.xml");
    QVERIFY(!path.isEmpty());
    const QByteArray original = ReadAll(QString::fromUtf8(path));

    CAlarmLinkConfig config;
    // A preset source, so that keysAfter can tell whether the load cleared the config or left it
    // alone.
    config.AddSource(99, 0, 0)->AddTypeLinkage(1);
    QCOMPARE(config.LoadFromFile(nullPath ? nullptr : path.constData()), expected);
    QCOMPARE(SourceKeys(config), keysAfter);

    // Whatever was read stays in memory, but the file is not replaced.
    if (nullPath)
        QCOMPARE(config.SaveToFile(nullptr), -101);
    else
        QCOMPARE(config.SaveToFile(path.constData()), -102);
    // The refused save wrote nothing. The next check also shows that no temporary or backup file
    // was left beside the target.
    QCOMPARE(ReadAll(QString::fromUtf8(path)), original);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"alarmlink.xml"});
}

// A rule cut short by a missing attribute keeps what was read and the
// defaults of the rest; the rules before it stay whole.
void TestAlarmLinkConfig::partlyReadRuleKeepsItsDefaults()
{
    CAlarmLinkConfig config;
    // VideoLost lacks TimeAfter, so the load stops with -401 partway through this source.
    QCOMPARE(config.LoadFromFile(Fixture("alarmlink_videolost_no_timeafter.xml").toUtf8().constData()),
             -401);
    CAlarmLinkSource *src = config.FindSource(12, 0, 0);
    QVERIFY(src);
    // The MotionDetecet rule, read before the failing element, is complete, with its policy for
    // device 3, channel 1.
    QVERIFY(src->FindTypeLinkage(1) && src->FindTypeLinkage(1)->HasPolicy(3, 1));
    CAlarmTypeLinkage *lost = src->FindTypeLinkage(3);
    QVERIFY(lost);
    // AlarmRecord 1 and TimeBefore 5 were read. TimeAfter 60 and Emap 0 are the defaults of a new
    // rule, because reading stopped at the missing attribute.
    QCOMPARE(lost->AlarmRecord, short(1));
    QCOMPARE(lost->TimeBefore, short(5));
    QCOMPARE(lost->TimeAfter, short(60));
    QCOMPARE(lost->Emap, short(0));
    QVERIFY(!src->HasTypeLinkage(0));
}

void TestAlarmLinkConfig::missingFileKeepsConfigAndSaveCreatesIt()
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("alarmlink.xml").toUtf8();
    CAlarmLinkConfig config;
    config.AddSource(5, 1, 0);
    // A missing file reports -102, the same code as an unparseable one. Unlike the -102 row of
    // resultCodes, it leaves the save below free to write.
    QCOMPARE(config.LoadFromFile(path.constData()), -102);
    QCOMPARE(SourceKeys(config), QStringList{"5:1:0"});
    // Nothing to protect: the first save of a new user creates the file.
    QCOMPARE(config.SaveToFile(path.constData()), 0);
    QVERIFY(QFile::exists(QString::fromUtf8(path)));
}

void TestAlarmLinkConfig::saveFailureLeavesOldFile()
{
    QTemporaryDir dir;
    CAlarmLinkConfig config;
    config.AddSource(1, 0, 0);
    // A missing parent folder fails the write with -102, while an empty path is refused with -101,
    // the same code as a null path.
    QCOMPARE(config.SaveToFile(dir.filePath("no/such/folder/alarmlink.xml").toUtf8().constData()),
             -102);
    QCOMPARE(config.SaveToFile(""), -101);

    // A folder in place of the file: the write fails and the folder stays.
    const QString blocked = dir.filePath("blocked.xml");
    QVERIFY(QDir().mkdir(blocked));
    QCOMPARE(config.SaveToFile(blocked.toUtf8().constData()), -102);
    QVERIFY(QFileInfo(blocked).isDir());
}

void TestAlarmLinkConfig::loadAfterRepairLiftsSaveGuard()
{
    QTemporaryDir dir;
    // Decoder is missing from a policy, so the load returns -401 and the save guard is set for
    // this path.
    const QByteArray path = CopyFixture(dir, "alarmlink_policy_no_decoder.xml", "alarmlink.xml");
    CAlarmLinkConfig config;
    QCOMPARE(config.LoadFromFile(path.constData()), -401);
    // The partly read rule holds the policy read before the failing one.
    QVERIFY(config.FindSource(12, 0, 0)->FindTypeLinkage(1)->HasPolicy(3, 1));
    QVERIFY(!config.FindSource(12, 0, 0)->FindTypeLinkage(1)->HasPolicy(5, 1));
    // Another path is not guarded.
    QCOMPARE(config.SaveToFile(dir.filePath("copy.xml").toUtf8().constData()), 0);

    // The broken file is replaced with golden content. A successful load of the same path then
    // clears the guard the -401 load had set.
    QVERIFY(QFile::remove(QString::fromUtf8(path)));
    QVERIFY(QFile::copy(Fixture("alarmlink_golden.xml"), QString::fromUtf8(path)));
    QCOMPARE(config.LoadFromFile(path.constData()), 0);
    // Removing a source makes the saved file differ from golden, so the reload afterwards shows
    // the save really wrote to the formerly guarded path.
    config.RemoveSource(3, 0, 0);
    QCOMPARE(config.SaveToFile(path.constData()), 0);
    CAlarmLinkConfig back;
    QCOMPARE(back.LoadFromFile(path.constData()), 0);
    QCOMPARE(SourceKeys(back), (QStringList{"12:0:0", "12:3:1", "4294967295:-2:0"}));
}

void TestAlarmLinkConfig::policyOperations()
{
    // A new rule starts with TimeBefore 10, TimeAfter 60 and no policies. Both cursor calls on it
    // report -1.
    CAlarmTypeLinkage rule(1);
    QCOMPARE(rule.GetAlarmType(), short(1));
    QCOMPARE(rule.TimeBefore, short(10));
    QCOMPARE(rule.TimeAfter, short(60));
    QVERIFY(rule.IsEmpty());
    ALARM_LINK_POLICY p;
    QCOMPARE(rule.FirstPolicy(&p), -1);
    QCOMPARE(rule.NextPolicy(&p), -1);

    // Policy (1,0) uses window 0 and decoder 40 channel 1, (1,1) uses window 1 and no decoder, and
    // (2,0) uses window 2.
    rule.AddPolicy(Policy(1, 0, 0, 40, 1));
    rule.AddPolicy(Policy(1, 1, 1));
    rule.AddPolicy(Policy(2, 0, 2));

    // Window and decoder checks look at other channels only.
    QVERIFY(!rule.FindOtherPolicyOnWindow(1, 0, 0));
    QVERIFY(rule.FindOtherPolicyOnWindow(2, 0, 0));
    QVERIFY(!rule.FindOtherPolicyOnWindow(2, 0, 5));
    QVERIFY(!rule.FindOtherPolicyOnDecoder(1, 0, 40, 1));
    QVERIFY(rule.FindOtherPolicyOnDecoder(1, 1, 40, 1));
    QVERIFY(!rule.FindOtherPolicyOnDecoder(1, 1, 40, 2));

    // UpdatePolicy overwrites all fields, the identifying ones included.
    ALARM_LINK_POLICY moved = Policy(9, 4, 6);
    moved.Prepoint = 7;
    // Policy (1,1) is overwritten in place by the (9,4) record. A second update of (1,1) gives -1
    // because no policy is held under that key any more.
    QCOMPARE(rule.UpdatePolicy(1, 1, moved), 0);
    QVERIFY(!rule.HasPolicy(1, 1));
    QCOMPARE(rule.FindPolicy(9, 4, &p), 0);
    QCOMPARE(p.Prepoint, short(7));
    QCOMPARE(rule.UpdatePolicy(1, 1, moved), -1);

    ALARM_LINK_POLICY untouched = Policy(77, 7, 7);
    // A failed lookup leaves the output record untouched: DevID stays 77.
    QCOMPARE(rule.FindPolicy(3, 3, &untouched), -1);
    QCOMPARE(untouched.DevID, 77);
    QCOMPARE(rule.RemovePolicy(3, 3), -1);

    QList<int> walk;
    // The walk follows insertion order, and the updated policy keeps the slot of the one it
    // replaced, giving 1, 9, 2. After the end, NextPolicy keeps returning -1.
    for (int r = rule.FirstPolicy(&p); r == 0; r = rule.NextPolicy(&p))
        walk << p.DevID;
    QCOMPARE(walk, (QList<int>{1, 9, 2}));
    QCOMPARE(rule.NextPolicy(&p), -1);

    // The caller owns the Clone result. Its policies are independent, since the removal from rule
    // below leaves the copy's (9,4) in place.
    std::unique_ptr<CAlarmTypeLinkage> copy(rule.Clone());
    QCOMPARE(rule.RemovePolicy(9, 4), 0);
    QVERIFY(copy->HasPolicy(9, 4));
    rule.ClearPolicies();
    QVERIFY(rule.IsEmpty());
    // A null source is refused with -1. Copying from itself returns 0 and keeps the policies.
    QCOMPARE(copy->CopyFrom(nullptr), -1);
    QCOMPARE(copy->CopyFrom(copy.get()), 0);
    QVERIFY(copy->HasPolicy(9, 4));
}

void TestAlarmLinkConfig::sourcesAndDeepCopies()
{
    CAlarmLinkConfig config;
    CAlarmLinkSource *a = config.AddSource(12, 3, 1);
    QCOMPARE(a->GetDeviceId(), 12);
    QCOMPARE(a->GetChannel(), short(3));
    QCOMPARE(a->GetChannelType(), short(1));
    a->AddTypeLinkage(0)->AddPolicy(Policy(1, 0, 0));
    QVERIFY(config.HasSource(12, 3, 1));
    QVERIFY(!config.HasSource(12, 3, 0));

    // A source put under a key replaces the one held there.
    CAlarmLinkSource *replacement = config.PutSource(std::make_unique<CAlarmLinkSource>(12, 3, 1));
    QCOMPARE(config.FindSource(12, 3, 1), replacement);
    QVERIFY(!replacement->HasTypeLinkage(0));
    // Re-keyed and filed again, it is held once under its new key.
    replacement->SetKey(13, 0, 0);
    config.RefileSource(replacement);
    QCOMPARE(SourceKeys(config), QStringList{"13:0:0"});
    config.RefileSource(replacement);
    QCOMPARE(SourceKeys(config), QStringList{"13:0:0"});
    QCOMPARE(config.FindSource(13, 0, 0), replacement);
    // One it does not hold is not filed.
    CAlarmLinkSource stranger(14, 0, 0);
    config.RefileSource(&stranger);
    QCOMPARE(SourceKeys(config), QStringList{"13:0:0"});

    replacement->AddTypeLinkage(3)->AddPolicy(Policy(4, 4, 4));
    // A deep copy: removing rule 3 from the original leaves the clone's rule and policy in place.
    // A second removal of that rule gives -1.
    std::unique_ptr<CAlarmLinkConfig> clone(config.Clone());
    QVERIFY(replacement->RemoveTypeLinkage(3) == 0);
    QCOMPARE(replacement->RemoveTypeLinkage(3), -1);
    QVERIFY(clone->FindSource(13, 0, 0)->FindTypeLinkage(3)->HasPolicy(4, 4));

    // Source CopyFrom takes device id and channel and keeps its channel type.
    CAlarmLinkSource target(1, 1, 1);
    QCOMPARE(target.CopyFrom(clone->FindSource(13, 0, 0)), 0);
    QCOMPARE(target.GetDeviceId(), 13);
    QCOMPARE(target.GetChannel(), short(0));
    QCOMPARE(target.GetChannelType(), short(1));
    QVERIFY(target.FindTypeLinkage(3)->HasPolicy(4, 4));
    QCOMPARE(target.CopyFrom(nullptr), -1);

    QCOMPARE(config.CopyFrom(nullptr), -1);
    // Copying from itself returns 0 and keeps the sources. Copying from the clone fills the config
    // with new source objects, as the pointer comparison shows.
    QCOMPARE(config.CopyFrom(&config), 0);
    QCOMPARE(SourceKeys(config), QStringList{"13:0:0"});
    QCOMPARE(config.RemoveSource(13, 0, 0), 0);
    QCOMPARE(config.RemoveSource(13, 0, 0), -1);
    QCOMPARE(config.CopyFrom(clone.get()), 0);
    QCOMPARE(SourceKeys(config), QStringList{"13:0:0"});
    QVERIFY(config.FindSource(13, 0, 0) != clone->FindSource(13, 0, 0));
    // ClearSources empties the config, so the cursor has nothing to start from.
    config.ClearSources();
    QVERIFY(config.FirstSource() == nullptr);
}

void TestAlarmLinkConfig::cursorsSurviveRemoval()
{
    CAlarmLinkConfig config;
    config.AddSource(1, 0, 0);
    config.AddSource(2, 0, 0);
    config.AddSource(3, 0, 0);
    QCOMPARE(config.FirstSource()->GetDeviceId(), 1);
    // The source the cursor waits on goes away: the walk goes on after it.
    QCOMPARE(config.RemoveSource(2, 0, 0), 0);
    QCOMPARE(config.NextSource()->GetDeviceId(), 3);
    // Once the walk has ended, every further call keeps returning nullptr.
    QVERIFY(config.NextSource() == nullptr);
    QVERIFY(config.NextSource() == nullptr);

    CAlarmTypeLinkage rule(0);
    rule.AddPolicy(Policy(1, 0, 0));
    rule.AddPolicy(Policy(2, 0, 1));
    ALARM_LINK_POLICY p;
    QCOMPARE(rule.FirstPolicy(&p), 0);
    QCOMPARE(rule.NextPolicy(&p), 0);
    // (2,0), the policy last returned, is removed, so the walk ends. After ClearPolicies the
    // cursor still reports the end.
    QCOMPARE(rule.RemovePolicy(2, 0), 0);
    QCOMPARE(rule.NextPolicy(&p), -1);
    rule.ClearPolicies();
    QCOMPARE(rule.NextPolicy(&p), -1);
}

// Runs each private slot as a test on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAlarmLinkConfig)
#include "tst_alarmlinkconfig.moc"
