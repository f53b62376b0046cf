/*
 * Tests the two stores the storage page writes: CXmlBackUpManager for backup.xml, which holds
 * general settings, disks and channels, and CXmlBackupPeriodTimeManager for backupPeriod.xml,
 * which holds weekdays with numbered periods. For both, SaveToFile takes no path and writes back
 * to the path given to the last LoadFromFile. Tests therefore load first, even from a file that
 * does not exist, and a manager that was never loaded refuses to save with -101. Fixtures are
 * copied into a QTemporaryDir, and the saved files are checked byte for byte along with the
 * directory listing.
 */
#include "core/xmlstores/XmlBackUpManager.h"
#include "core/xmlstores/XmlBackupPeriodTimeManager.h"
#include "core/xmlstores/XmlStoreTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

using XmlStoreTest::ReadAll;
using XmlStoreTest::Plans::CopyFixture;
using XmlStoreTest::Plans::Fixture;

// Walks the plan's own channel cursor, so the names come back in held order and the walk moves
// that shared cursor. Name is a NUL-terminated buffer read as UTF-8.
QStringList ChannelNames(CXmlBackUpManager &plan)
{
    QStringList names;
    for (CXmlBackupChannel *c = plan.FirstChannel(); c; c = plan.NextChannel())
        names << QString::fromUtf8(c->Name);
    return names;
}

// Disk ids in the order the disk cursor gives them, duplicates included.
QList<int> DiskIds(CXmlBackUpManager &plan)
{
    QList<int> ids;
    for (CXmlBackupDisk *d = plan.FirstDisk(); d; d = plan.NextDisk())
        ids << d->Diskid;
    return ids;
}

// The values of a plan that was never loaded, which a missing file also leaves in place. A failing
// QCOMPARE returns only from this helper, so the calling slot carries on after it.
void VerifyDefaults(const CXmlBackUpManager &plan)
{
    QCOMPARE(plan.GetPacketTime(), 15);
    QCOMPARE(plan.GetCover(), false);
    QCOMPARE(plan.GetLinkPacketTime(), 1);
    QCOMPARE(plan.GetReservetime(), 5);
    QCOMPARE(QString(plan.GetName()), QString());
}

} // namespace

class TestBackupPlan : public QObject
{
    Q_OBJECT
private slots:
    void planGoldenRoundTrip_data();
    void planGoldenRoundTrip();
    void planLoadedValues();
    void planPartialMaininfo();
    void planWithoutChannelsOrDisks();
    void planResultCodes_data();
    void planResultCodes();
    void planMissingFileKeepsDefaults();
    void planBoundedTexts();
    void planOperations();

    void periodGoldenRoundTrip_data();
    void periodGoldenRoundTrip();
    void periodLoadedValues();
    void periodEmptyTables();
    void periodResultCodes_data();
    void periodResultCodes();
    void storagePageSequence();
};

// ---------------------------------------------------------------------------
// backup.xml

void TestBackupPlan::planGoldenRoundTrip_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The loose file saves as the golden one, while the name-only file saves to its own expected
    // file, because its missing numbers were read as 0.
    QTest::newRow("golden") << "backup_golden.xml" << "backup_golden.xml";
    QTest::newRow("loose order, Cover 7, extras") << "backup_loose.xml" << "backup_golden.xml";
    QTest::newRow("Maininfo with only Name") << "backup_name_only.xml" << "backup_name_only_saved.xml";
}

void TestBackupPlan::planGoldenRoundTrip()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // A copy, since SaveToFile writes back to the loaded path.
    const QByteArray path = CopyFixture(dir, input, "backup.xml");
    CXmlBackUpManager plan;
    QCOMPARE(plan.LoadFromFile(path.constData()), 0);
    QCOMPARE(plan.SaveToFile(), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(path)), ReadAll(Fixture(expected)));
    // Only the target remains in the folder, so the save left no temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"backup.xml"});

    // A fresh manager reloads the saved file and saves again, giving the same bytes.
    CXmlBackUpManager again;
    QCOMPARE(again.LoadFromFile(path.constData()), 0);
    QCOMPARE(again.SaveToFile(), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(path)), ReadAll(Fixture(expected)));
}

void TestBackupPlan::planLoadedValues()
{
    CXmlBackUpManager plan;
    QCOMPARE(plan.LoadFromFile(Fixture("backup_loose.xml").toUtf8().constData()), 0);
    QCOMPARE(plan.GetPacketTime(), 30);
    QCOMPARE(plan.GetCover(), true); // "7" reads as on
    QCOMPARE(plan.GetLinkPacketTime(), 2);
    QCOMPARE(plan.GetReservetime(), 5);
    // A name holding a quote and an ampersand comes back as plain text.
    QCOMPARE(QString::fromUtf8(plan.GetName()), QString("Plan \"A\" & more"));
    QCOMPARE(DiskIds(plan), (QList<int>{1, 3}));
    // Channels stay in document order, and the two entries named "Channel0" are both kept.
    QCOMPARE(ChannelNames(plan), (QStringList{"Channel0", "Port1", "Channel15", "Channel0"}));
    CXmlBackupChannel *c = plan.FirstChannel();
    c = plan.NextChannel();
    QCOMPARE(c->DevID, 12);
    QCOMPARE(c->ChannelNo, 1);
    QCOMPARE(c->channeltype, 3);
    c = plan.NextChannel();
    QCOMPARE(c->DevID, 7);
    QCOMPARE(c->ChannelNo, 15);
    // HasChannel takes device then channel: (7,15) matches device 7, channel 15, and the swapped
    // pair does not.
    QVERIFY(plan.HasChannel(7, 15));
    QVERIFY(!plan.HasChannel(15, 7));
}

// Missing numbers of Maininfo read as 0, not as the defaults; a missing Name
// keeps the one held. Without Maininfo nothing general changes.
void TestBackupPlan::planPartialMaininfo()
{
    CXmlBackUpManager plan;
    QCOMPARE(plan.LoadFromFile(Fixture("backup_name_only.xml").toUtf8().constData()), 0);
    QCOMPARE(plan.GetPacketTime(), 0);
    QCOMPARE(plan.GetCover(), false);
    QCOMPARE(plan.GetLinkPacketTime(), 0);
    QCOMPARE(plan.GetReservetime(), 0);
    QCOMPARE(QString(plan.GetName()), QString("Only a name"));

    // These values are set before a second load, to show which ones it keeps: the packet time
    // survives and the disk is dropped.
    plan.SetPacketTime(45);
    plan.AddDisk(9);
    QCOMPARE(plan.LoadFromFile(Fixture("backup_no_maininfo.xml").toUtf8().constData()), 0);
    QCOMPARE(plan.GetPacketTime(), 45);
    QCOMPARE(QString(plan.GetName()), QString("Only a name"));
    QVERIFY(plan.FirstDisk() == nullptr); // lists are always replaced
    // Channel numbers that are absent read as 0.
    QCOMPARE(ChannelNames(plan), (QStringList{"Channel2", "NoNumbers"}));
    // The channel without numbers reads as device 0, channel 0.
    QVERIFY(plan.HasChannel(0, 0));

    // Golden content has channels, and loading name-only content after it leaves none.
    QCOMPARE(plan.LoadFromFile(Fixture("backup_golden.xml").toUtf8().constData()), 0);
    QCOMPARE(plan.LoadFromFile(Fixture("backup_name_only.xml").toUtf8().constData()), 0);
    QVERIFY(plan.FirstChannel() == nullptr); // no ChannelS: no channels
}

// A plan with no channels writes Maininfo only; without disks Maininfo has
// no children.
void TestBackupPlan::planWithoutChannelsOrDisks()
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("backup.xml").toUtf8();
    CXmlBackUpManager plan;
    // The load fails with -102 but keeps the path, so the save below creates the file with the
    // defaults.
    QCOMPARE(plan.LoadFromFile(path.constData()), -102);
    QCOMPARE(plan.SaveToFile(), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(path)),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                        "<BackupManager>\n"
                        "    <Maininfo Name=\"\" PacketTime=\"15\" Cover=\"0\" Reservetime=\"5\" Linkpackettime=\"1\" />\n"
                        "</BackupManager>\n"));
}

void TestBackupPlan::planResultCodes_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("nullPath");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("channelsAfter");

    // channelsAfter shows what a failed load leaves: a null path keeps "Before", a broken file or
    // a missing root clears the channels, and -202 keeps the channels read before the nameless
    // one.
    QTest::newRow("-101 null path") << "backup_golden.xml" << true << -101 << QStringList{"Before"};
    QTest::newRow("-102 not well-formed") << "backup_broken.xml" << false << -102 << QStringList();
    QTest::newRow("-201 no BackupManager") << "backup_noroot.xml" << false << -201 << QStringList();
    QTest::newRow("-202 Channel without Name")
        << "backup_channel_no_name.xml" << false << -202 << QStringList{"Channel0"};
}

void TestBackupPlan::planResultCodes()
{
    QFETCH(QString, fixture);
    QFETCH(bool, nullPath);
    QFETCH(int, expected);
    QFETCH(QStringList, channelsAfter);

    QTemporaryDir dir;
    const QByteArray path = CopyFixture(dir, fixture, "backup.xml");
    QVERIFY(!path.isEmpty());
    const QByteArray original = ReadAll(QString::fromUtf8(path));

    CXmlBackUpManager plan;
    // A preset channel, so that channelsAfter can tell whether the load cleared the list.
    plan.AddChannel(1, 1, "Before", 2);
    QCOMPARE(plan.LoadFromFile(nullPath ? nullptr : path.constData()), expected);
    QCOMPARE(ChannelNames(plan), channelsAfter);

    // The storage page saves after its edits: the file is not replaced.
    plan.AddChannel(2, 2, "After", 2);
    // Even after edits, the save is refused: -101 when no path was given, and -102 when the load
    // of that path failed.
    QCOMPARE(plan.SaveToFile(), nullPath ? -101 : -102);
    QCOMPARE(ReadAll(QString::fromUtf8(path)), original);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"backup.xml"});
}

void TestBackupPlan::planMissingFileKeepsDefaults()
{
    QTemporaryDir dir;
    CXmlBackUpManager plan;
    // A missing file gives -102 and keeps the defaults and the empty channel list.
    QCOMPARE(plan.LoadFromFile(dir.filePath("backup.xml").toUtf8().constData()), -102);
    VerifyDefaults(plan);
    QVERIFY(plan.FirstChannel() == nullptr);

    // A folder that does not exist cannot be written.
    CXmlBackUpManager elsewhere;
    // The path is kept, but its folder does not exist, so the save fails with -102. The fresh
    // manager was never loaded and gets -101.
    QCOMPARE(elsewhere.LoadFromFile(dir.filePath("none/backup.xml").toUtf8().constData()), -102);
    QCOMPARE(elsewhere.SaveToFile(), -102);
    CXmlBackUpManager fresh;
    QCOMPARE(fresh.SaveToFile(), -101);
    VerifyDefaults(fresh);
}

// Texts that do not fit their fields are cut at a character boundary; a
// path that does not fit is refused.
void TestBackupPlan::planBoundedTexts()
{
    QTemporaryDir dir;
    // There are 200 copies of U+00E9, two bytes each in UTF-8, so the text is 400 bytes.
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QChar(0x00E9);
    const QByteArray utf8 = longText.toUtf8();

    CXmlBackUpManager plan;
    // The channel name is cut to 34 bytes, exactly 17 two-byte characters, so no character is
    // split. A null name gives an empty string.
    CXmlBackupChannel *c = plan.AddChannel(1, 0, utf8.constData(), 2);
    QCOMPARE(std::strlen(c->Name), size_t(34));
    QCOMPARE(QString::fromUtf8(c->Name), longText.left(17));
    QVERIFY(plan.AddChannel(1, 1, nullptr, 2)->Name[0] == '\0');

    // A long plan name in the file is cut to the 256-byte field.
    const QString path = dir.filePath("backup.xml");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The same 400-byte text is written as both the plan name and a channel name, to show that
        // loading cuts them too.
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<BackupManager><Maininfo Name=\""
                + utf8 + "\"/><ChannelS><Channel Name=\"" + utf8 + "\"/></ChannelS></BackupManager>\n");
    }
    QCOMPARE(plan.LoadFromFile(path.toUtf8().constData()), 0);
    // The plan name keeps 254 bytes, which is 127 whole characters. The channel name is cut to the
    // same 17 characters as when added directly.
    QCOMPARE(std::strlen(plan.GetName()), size_t(254));
    QCOMPARE(QString::fromUtf8(plan.GetName()), longText.left(127));
    QCOMPARE(ChannelNames(plan), QStringList{longText.left(17)});

    // The folder path plus 300 characters is refused with -101 before anything is read, so the
    // plan keeps its one channel. The period manager refuses the path too, and with no path held
    // its save gives -101.
    const QByteArray longPath = dir.filePath(QString(300, QChar('b'))).toUtf8();
    QCOMPARE(plan.LoadFromFile(longPath.constData()), -101);
    QCOMPARE(ChannelNames(plan).size(), 1); // unchanged
    CXmlBackupPeriodTimeManager periods;
    QCOMPARE(periods.LoadFromFile(longPath.constData()), -101);
    QCOMPARE(periods.SaveToFile(), -101);
}

void TestBackupPlan::planOperations()
{
    CXmlBackUpManager plan;
    VerifyDefaults(plan);
    plan.SetPacketTime(60);
    plan.SetCover(true);
    plan.SetLinkPacketTime(4);
    QCOMPARE(plan.GetPacketTime(), 60);
    QCOMPARE(plan.GetCover(), true);
    QCOMPARE(plan.GetLinkPacketTime(), 4);

    // AddDisk accepts the duplicate 1. RemoveDisk(1) takes out only the first match, which leaves
    // 2, 1, and returns false for an id it does not hold.
    plan.AddDisk(1);
    plan.AddDisk(2);
    plan.AddDisk(1);
    QVERIFY(plan.HasDisk(2));
    QVERIFY(plan.RemoveDisk(1)); // reports the removal
    QCOMPARE(DiskIds(plan), (QList<int>{2, 1}));
    QVERIFY(!plan.RemoveDisk(7));
    // The cursor stood on disk 2. After its removal, NextDisk yields nullptr while disk 1 is still
    // in the list.
    QCOMPARE(plan.FirstDisk()->Diskid, 2);
    QVERIFY(plan.RemoveDisk(2));
    QVERIFY(plan.NextDisk() == nullptr); // cursor safe after removal
    plan.ClearDisks();
    QVERIFY(!plan.HasDisk(1));

    plan.AddChannel(3, 0, "Channel0", 2);
    QCOMPARE(plan.FirstChannel()->DevID, 3);
    // ClearChannels ends the walk in progress and empties the list.
    plan.ClearChannels();
    QVERIFY(plan.NextChannel() == nullptr);
    QVERIFY(plan.FirstChannel() == nullptr);
}

// ---------------------------------------------------------------------------
// backupPeriod.xml

void TestBackupPlan::periodGoldenRoundTrip_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("golden") << "backupPeriod_golden.xml";
    QTest::newRow("loose order, defaults, extras") << "backupPeriod_loose.xml";
}

void TestBackupPlan::periodGoldenRoundTrip()
{
    QFETCH(QString, input);
    QTemporaryDir dir;
    // A copy, because the manager saves back to the path it loaded.
    const QByteArray path = CopyFixture(dir, input, "backupPeriod.xml");
    CXmlBackupPeriodTimeManager periods;
    QCOMPARE(periods.LoadFromFile(path.constData()), 0);
    QCOMPARE(periods.SaveToFile(), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(path)), ReadAll(Fixture("backupPeriod_golden.xml")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"backupPeriod.xml"});
}

// Periods are numbered 0, 1, 2, ... in document order per weekday;
// duplicate weekdays are kept as they are.
void TestBackupPlan::periodLoadedValues()
{
    CXmlBackupPeriodTimeManager periods;
    QCOMPARE(periods.LoadFromFile(Fixture("backupPeriod_golden.xml").toUtf8().constData()), 0);
    // Five Week entries are held, duplicate weekdays included.
    QCOMPARE(periods.Weeks().size(), size_t(5));
    CXmlBackupWeek *tuesday = periods.FindWeek(2);
    QVERIFY(tuesday);
    QList<int> indices;
    for (CXmlBackupPeriod *p = tuesday->FirstPeriod(); p; p = tuesday->NextPeriod())
        indices << p->index;
    QCOMPARE(indices, (QList<int>{0, 1, 2, 3}));
    CXmlBackupPeriod *fourth = tuesday->FindPeriod(3);
    QVERIFY(fourth);
    QCOMPARE(fourth->Status, 0);
    // A negative start time is kept as read.
    QCOMPARE(fourth->StartTime, -5);
    QCOMPARE(tuesday->FindPeriod(1)->Status, 1);
    QVERIFY(tuesday->FindPeriod(4) == nullptr);
    // Weeks() is indexed by position, so [3] is the fourth Week element, whatever its WeekNo.
    QCOMPARE(periods.Weeks()[3]->FindPeriod(0)->StartTime, 100);
    // Weekday 1 is present but has no periods, while weekday 3 is absent. 86400 is the last second
    // of the day as an end time.
    QVERIFY(periods.FindWeek(1)->FirstPeriod() == nullptr);
    QVERIFY(periods.FindWeek(3) == nullptr);
    QCOMPARE(periods.FindWeek(0)->FindPeriod(1)->EndTime, 86400);
}

// A weekday without periods is an empty Week; no weekdays writes the root
// alone; a file without Weeks has no weekdays.
void TestBackupPlan::periodEmptyTables()
{
    QTemporaryDir dir;
    const QByteArray path = CopyFixture(dir, "backupPeriod_no_weeks.xml", "backupPeriod.xml");
    CXmlBackupPeriodTimeManager periods;
    // A weekday held before the load is dropped, since a load replaces the weeks even when the
    // file has no Weeks element.
    periods.AddWeek(4);
    QCOMPARE(periods.LoadFromFile(path.constData()), 0);
    QVERIFY(periods.Weeks().empty());
    QCOMPARE(periods.SaveToFile(), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(path)),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<BackupManager />\n"));

    // A weekday without periods is written as a self-closing Week inside Weeks.
    periods.AddWeek(3);
    QCOMPARE(periods.SaveToFile(), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(path)),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                        "<BackupManager>\n"
                        "    <Weeks>\n"
                        "        <Week WeekNo=\"3\" />\n"
                        "    </Weeks>\n"
                        "</BackupManager>\n"));
}

void TestBackupPlan::periodResultCodes_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("nullPath");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("weeksAfter");
    // weeksAfter counts the weekdays left by the failed load: a null path keeps the preset weekday
    // 6, while a broken file or a missing root clears it.
    QTest::newRow("-101 null path") << "backupPeriod_golden.xml" << true << -101 << 1;
    QTest::newRow("-102 not well-formed") << "backupPeriod_broken.xml" << false << -102 << 0;
    QTest::newRow("-201 no BackupManager") << "backupPeriod_noroot.xml" << false << -201 << 0;
}

void TestBackupPlan::periodResultCodes()
{
    QFETCH(QString, fixture);
    QFETCH(bool, nullPath);
    QFETCH(int, expected);
    QFETCH(int, weeksAfter);

    QTemporaryDir dir;
    const QByteArray path = CopyFixture(dir, fixture, "backupPeriod.xml");
    QVERIFY(!path.isEmpty());
    const QByteArray original = ReadAll(QString::fromUtf8(path));

    CXmlBackupPeriodTimeManager periods;
    // AddPeriod takes index, status, start and end, as the status-2 periods of storagePageSequence
    // show.
    periods.AddWeek(6)->AddPeriod(0, 2, 0, 60);
    QCOMPARE(periods.LoadFromFile(nullPath ? nullptr : path.constData()), expected);
    QCOMPARE(int(periods.Weeks().size()), weeksAfter);

    // An edit after the failed load, so that the refused save below would have something new to
    // write.
    periods.AddWeek(0);
    QCOMPARE(periods.SaveToFile(), nullPath ? -101 : -102);
    QCOMPARE(ReadAll(QString::fromUtf8(path)), original);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"backupPeriod.xml"});
}

// The storage page's save: seven weekdays, sections with start before end
// as periods of Status 2, both files written and read back.
void TestBackupPlan::storagePageSequence()
{
    QTemporaryDir dir;
    const QByteArray planPath = dir.filePath("backup.xml").toUtf8();
    const QByteArray periodPath = dir.filePath("backupPeriod.xml").toUtf8();
    CXmlBackUpManager plan;
    CXmlBackupPeriodTimeManager periods;
    // Both files are missing. The loads return -102 but keep their paths for the saves below.
    QCOMPARE(plan.LoadFromFile(planPath.constData()), -102);
    QCOMPARE(periods.LoadFromFile(periodPath.constData()), -102);

    plan.SetPacketTime(45);
    plan.SetLinkPacketTime(3);
    plan.SetCover(true);
    plan.ClearChannels();
    plan.AddChannel(12, 0, "Channel0", 2);
    plan.AddChannel(12, 1, "Port1", 3);
    QCOMPARE(plan.SaveToFile(), 0);

    periods.ClearWeeks();
    for (int d = 0; d < 7; ++d) {
        CXmlBackupWeek *week = periods.AddWeek(d);
        // Section j becomes period j only when its start is before its end. {7200,7200} and the
        // {0,0} pairs never qualify, and for d = 0 the first section is {0,0} too, so Sunday gets
        // sections 2 and 5 only.
        const int sections[6][2] = {{0, 3600 * d}, {7200, 7200}, {8000, 9000}, {0, 0}, {0, 0}, {86000, 86400}};
        for (int j = 0; j < 6; ++j) {
            // The FindPeriod check keeps any one index from being added twice to a weekday.
            if (sections[j][0] < sections[j][1] && !week->FindPeriod(j))
                week->AddPeriod(j, 2, sections[j][0], sections[j][1]);
        }
    }
    QCOMPARE(periods.SaveToFile(), 0);

    CXmlBackUpManager planBack;
    QCOMPARE(planBack.LoadFromFile(planPath.constData()), 0);
    QCOMPARE(planBack.GetPacketTime(), 45);
    QCOMPARE(planBack.GetLinkPacketTime(), 3);
    QCOMPARE(planBack.GetCover(), true);
    QCOMPARE(planBack.GetReservetime(), 5);
    QCOMPARE(ChannelNames(planBack), (QStringList{"Channel0", "Port1"}));

    CXmlBackupPeriodTimeManager periodsBack;
    QCOMPARE(periodsBack.LoadFromFile(periodPath.constData()), 0);
    QCOMPARE(periodsBack.Weeks().size(), size_t(7));
    // Sunday had no first section: its periods are renumbered from 0.
    CXmlBackupWeek *sunday = periodsBack.FindWeek(0);
    // After the reload, Sunday's sections 2 (8000–9000) and 5 (86000–86400) are numbered 0 and 1.
    QCOMPARE(sunday->FindPeriod(0)->StartTime, 8000);
    QCOMPARE(sunday->FindPeriod(1)->EndTime, 86400);
    QVERIFY(sunday->FindPeriod(2) == nullptr);
    CXmlBackupWeek *saturday = periodsBack.FindWeek(6);
    // For Saturday, d = 6, the first section ends at 6 × 3600 = 21600. Section 5 becomes period 2
    // because section 1 was dropped.
    QCOMPARE(saturday->FindPeriod(0)->EndTime, 6 * 3600);
    QCOMPARE(saturday->FindPeriod(0)->Status, 2);
    QCOMPARE(saturday->FindPeriod(2)->StartTime, 86000);
}

// Runs each private slot as a test on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBackupPlan)
#include "tst_backupplan.moc"
