// The storage plan: the time-sections dialog, the week grid's bars and day
// edits, and the page over backup.xml and backupPeriod.xml in a temporary
// folder (adding cameras from device-tree rows, saving, the restart question,
// renaming, failed writes).
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/XmlBackUpManager.h"
#include "core/xmlstores/XmlBackupPeriodTimeManager.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "plans/StorePlanPage.h"
#include "plans/StorePlanTable.h"
#include "plans/TimeSect.h"
#include "support/PlanFixture.h"
#include "uikit/Buttons.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimeEdit>

#include <memory>

using plantest::Text;

namespace {

// Fields are set as given, so the edge cases can build an end of 24:00:00 or a begin after the
// end.
TIME_SECTION Section(int bh, int bm, int bs, int eh, int em, int es)
{
    TIME_SECTION s;
    s.beginHour = bh, s.beginMinute = bm, s.beginSecond = bs;
    s.endHour = eh, s.endMinute = em, s.endSecond = es;
    return s;
}

void ClearWeek(WEEK_SECTIONS &week)
{
    // Resets every section of every day to a default TIME_SECTION, whose EndSeconds() is 0. The
    // tests read an end of 0 as "untouched".
    for (auto &day : week)
        for (TIME_SECTION &s : day)
            s = TIME_SECTION();
}

bool SameSection(const TIME_SECTION &a, const TIME_SECTION &b)
{
    // Only begin and end seconds are compared, so sections with different fields but the same
    // times match.
    return a.BeginSeconds() == b.BeginSeconds() && a.EndSeconds() == b.EndSeconds();
}

// Device-tree rows as the page's tree hands them over (role 33 by value).
class TreeRows
{
public:
    // Each call appends a new item to the owned model, so the returned index stays valid as long
    // as this object lives.
    QModelIndex Row(int type, int device, int index)
    {
        Tree_Item_Node node;
        node.type = type;
        node.id = device;
        node.index = index;
        QStandardItem *item = new QStandardItem(QStringLiteral("row"));
        item->setData(TreeNodeToVariant(node), TREE_NODE_ROLE);
        m_model.appendRow(item);
        return item->index();
    }

private:
    QStandardItemModel m_model;
};

// backup.xml and backupPeriod.xml in a temporary folder, loaded into the
// data center's stores.
struct PlanFiles {
    QTemporaryDir dir;
    QString Plan() const { return dir.path() + QStringLiteral("/backup.xml"); }
    QString Periods() const { return dir.path() + QStringLiteral("/backupPeriod.xml"); }

    // An empty payload writes no file, so in a fresh folder the stores load from a missing file.
    void Load(const QByteArray &plan, const QByteArray &periods)
    {
        if (!plan.isEmpty())
            plantest::WriteBytes(Plan(), plan);
        if (!periods.isEmpty())
            plantest::WriteBytes(Periods(), periods);
        CDataCenter *dc = CDataCenter::GetInstance();
        CXmlBackUpManager *m = dc->GetBackupManager();
        // Packet time 15, link packet time 1 and cover off are set before loading.
        // emptyStoresSaveDefaults expects exactly these when no file exists, and
        // hiddenValuesSavedAsLoaded shows that a file's values replace them.
        m->SetPacketTime(15);
        m->SetLinkPacketTime(1);
        m->SetCover(false);
        m->LoadFromFile(Plan().toUtf8().constData());
        // Weeks are cleared first, so periods from an earlier test do not remain in the shared
        // store.
        dc->GetBackupPeriodManager()->ClearWeeks();
        dc->GetBackupPeriodManager()->LoadFromFile(Periods().toUtf8().constData());
    }
    QByteArray Read(const QString &path) const
    {
        QFile f(path);
        // Returns an empty array when the file cannot be opened, such as after the folder is
        // removed.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

class TestStorePlan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void dialogShowsAndWritesDay();
    void dialogRefusesBeginAfterEnd();
    void dialogCopiesToDays();
    void dialogCancelAndCloseChangeNothing();
    void gridBars_data();
    void gridBars();
    void gridDayButtonEditsItsDay();

    void emptyStoresSaveDefaults();
    void addingCameras();
    void renamingFollowsDevice();
    void periodsLoadAndSave();
    void hiddenValuesSavedAsLoaded();
    void restartQuestion_data();
    void restartQuestion();
    void failedWritesAreTold();
};

void TestStorePlan::initTestCase()
{
    RegisterTreeItemNode();
    // Group 1 and four devices the page tests rely on: Gate (11), Door (12), an unnamed device at
    // Door's address (13) and Store (14). Devices 77 and 99 are not added.
    treetest::AddGroup(1, 1, "Site");
    treetest::AddDevice({11, 1, "Gate", 4, DEVICE_TYPE_DVR, 0, 2});
    treetest::AddDevice({12, 1, "Door", 1, DEVICE_TYPE_IPC, 0, 0, 0, "192.168.1.10"});
    treetest::AddDevice({13, 1, "", 1, DEVICE_TYPE_IPCX, 0, 0, 0, "192.168.1.10"});
    treetest::AddDevice({14, 1, "Store", 8, DEVICE_TYPE_NVR});
}

void TestStorePlan::cleanup()
{
    // restartQuestion changes the backup state, so it is reset after each test. Queued deletions
    // and the operation log are flushed so nothing carries over.
    CAppContext::Instance()->nBackupState = BACKUP_NONE;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    plantest::TakeOperationLog();
}

void TestStorePlan::cleanupTestCase()
{
    CMyDeviceListModel::DestroyInstance();
}

// ---------------------------------------------------------------- dialog

void TestStorePlan::dialogShowsAndWritesDay()
{
    WEEK_SECTIONS week;
    ClearWeek(week);
    week[2][0] = Section(8, 0, 0, 24, 0, 0);
    week[2][3] = Section(10, 0, 0, 12, 30, 0);
    // A section that begins and ends at 23:59.
    week[2][5] = Section(23, 59, 0, 23, 59, 0);
    CTimeSect dialog;
    dialog.SetSections(week[2]);
    dialog.SetWeek(&week, 2);
    QCOMPARE(dialog.BeginEdit(0)->time(), QTime(8, 0));
    // An end of 24:00 shows as 23:59 in the time edit.
    QCOMPARE(dialog.EndEdit(0)->time(), QTime(23, 59));
    // The edited day's own box is ticked and cannot be unticked.
    QVERIFY(dialog.DayBox(2)->isChecked() && !dialog.DayBox(2)->isEnabled());
    dialog.slot_onBtnOk();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(SameSection(week[2][0], Section(8, 0, 0, 24, 0, 0)));
    QVERIFY(SameSection(week[2][3], Section(10, 0, 0, 12, 30, 0)));
    // On OK, an end of 23:59 is written back as 24:00. So [2][0] keeps its 24:00, [2][5] becomes
    // 23:59 to 24:00, and [2][3] is unchanged.
    QVERIFY(SameSection(week[2][5], Section(23, 59, 0, 24, 0, 0)));
    // No other day was touched.
    QCOMPARE(week[1][0].EndSeconds(), 0);
}

void TestStorePlan::dialogRefusesBeginAfterEnd()
{
    WEEK_SECTIONS week;
    ClearWeek(week);
    CTimeSect dialog;
    dialog.SetSections(week[4]);
    dialog.SetWeek(&week, 4);
    dialog.BeginEdit(1)->setTime(QTime(9, 0));
    dialog.EndEdit(1)->setTime(QTime(8, 0));
    plantest::Prompts prompts;
    dialog.slot_onBtnOk();
    // 9:00 to 8:00 is refused with one prompt. The dialog stays unaccepted and the day keeps its
    // empty section.
    QCOMPARE(prompts.texts, QStringList{CatalogueText("Config.tip.The begin time should smaller than the end time")});
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(week[4][1].EndSeconds(), 0);
}

void TestStorePlan::dialogCopiesToDays()
{
    WEEK_SECTIONS week;
    ClearWeek(week);
    CTimeSect dialog;
    dialog.SetSections(week[1]);
    dialog.SetWeek(&week, 1);
    dialog.BeginEdit(0)->setTime(QTime(6, 0));
    dialog.EndEdit(0)->setTime(QTime(7, 0));
    // Copy-all ticks every day box.
    dialog.CopyAllBox()->click();
    for (int d = 0; d < kWeekDays; ++d)
        QVERIFY(dialog.DayBox(d)->isChecked());
    // Unticking one day unticks copy-all, and ticking that day again restores it.
    dialog.DayBox(5)->click();
    QVERIFY(!dialog.CopyAllBox()->isChecked());
    dialog.DayBox(5)->click();
    QVERIFY(dialog.CopyAllBox()->isChecked());
    dialog.slot_onBtnOk();
    // After OK, section 0 is 06:00 to 07:00 on all seven days.
    for (int d = 0; d < kWeekDays; ++d)
        QVERIFY2(SameSection(week[d][0], Section(6, 0, 0, 7, 0, 0)), qPrintable(QString::number(d)));
}

void TestStorePlan::dialogCancelAndCloseChangeNothing()
{
    // Runs once through Cancel and once through the close button.
    for (bool viaClose : {false, true}) {
        WEEK_SECTIONS week;
        ClearWeek(week);
        CTimeSect dialog;
        dialog.SetSections(week[0]);
        dialog.SetWeek(&week, 0);
        dialog.BeginEdit(0)->setTime(QTime(1, 0));
        dialog.EndEdit(0)->setTime(QTime(2, 0));
        dialog.CopyAllBox()->click();
        if (viaClose)
            dialog.CloseButton()->click();
        else
            dialog.CancelButton()->click();
        // Both paths reject, and no day is written even though copy-all was ticked.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        for (int d = 0; d < kWeekDays; ++d)
            QCOMPARE(week[d][0].EndSeconds(), 0);
    }
}

// ---------------------------------------------------------------- grid

void TestStorePlan::gridBars_data()
{
    QTest::addColumn<QList<int>>("times");  // begin h, m, s, end h, m, s
    QTest::addColumn<QRect>("bar");
    // The expected rectangles fit a day laid over 539 pixels from x 36. 08:00 lands at 36 + 8/24 ×
    // 539 ≈ 215, one hour is about 22 wide, and two minutes come to under a pixel yet get width 1.
    QTest::newRow("08:00-09:00") << QList<int>{8, 0, 0, 9, 0, 0} << QRect(215, 117, 22, 30);
    QTest::newRow("whole day") << QList<int>{0, 0, 0, 24, 0, 0} << QRect(36, 117, 539, 30);
    QTest::newRow("to 23:59") << QList<int>{0, 0, 0, 23, 59, 0} << QRect(36, 117, 538, 30);
    QTest::newRow("two minutes") << QList<int>{10, 0, 0, 10, 2, 0} << QRect(260, 117, 1, 30);
    // A 30-second section and one that begins after its end get no bar, only a null QRect.
    QTest::newRow("30 seconds") << QList<int>{10, 0, 10, 10, 0, 40} << QRect();
    QTest::newRow("begin after end") << QList<int>{11, 0, 0, 10, 0, 0} << QRect();
}

void TestStorePlan::gridBars()
{
    QFETCH(QList<int>, times);
    QFETCH(QRect, bar);
    CStorePlanTable grid;
    const TIME_SECTION section = Section(times[0], times[1], times[2], times[3], times[4], times[5]);
    grid.GetSections(true)[3][1] = section;  // Wednesday, second section
    grid.SetPaintRect();
    // Bar reads the rectangle that SetPaintRect laid out for day 3, section 1.
    QCOMPARE(grid.Bar(3, 1), bar);
    // Painting leaves the table as it stands.
    grid.grab();
    QCOMPARE(grid.GetSections(false)[3][1].EndSeconds(), section.EndSeconds());
}

void TestStorePlan::gridDayButtonEditsItsDay()
{
    CStorePlanTable grid;
    grid.GetSections(true)[0][0] = Section(1, 0, 0, 2, 0, 0);
    grid.SetPaintRect();
    const QRect sunday = grid.Bar(0, 0);
    int editedDay = -1;
    // The runner stands in for running the dialog. It records the one day whose box is disabled,
    // which is the day being edited, sets 08:00 to 09:00 and presses OK.
    grid.SetDialogRunner([&editedDay](CTimeSect &dialog) {
        for (int d = 0; d < kWeekDays; ++d)
            if (!dialog.DayBox(d)->isEnabled())
                editedDay = d;
        dialog.BeginEdit(0)->setTime(QTime(8, 0));
        dialog.EndEdit(0)->setTime(QTime(9, 0));
        dialog.slot_onBtnOk();
        return dialog.result();
    });
    grid.DayButton(3)->click();
    QCOMPARE(editedDay, 3);
    // Day 3 gets the same bar as gridBars' 08:00-09:00 row, and day 0's bar does not move.
    QCOMPARE(grid.Bar(3, 0), QRect(215, 117, 22, 30));
    QCOMPARE(grid.Bar(0, 0), sunday);

    grid.SetDialogRunner([](CTimeSect &dialog) {
        dialog.BeginEdit(0)->setTime(QTime(0, 0));
        dialog.EndEdit(0)->setTime(QTime(5, 0));
        dialog.slot_onBtnCancel();
        return dialog.result();
    });
    grid.DayButton(3)->click();
    // A cancelled dialog leaves day 3's bar as it was.
    QCOMPARE(grid.Bar(3, 0), QRect(215, 117, 22, 30));
}

// ---------------------------------------------------------------- page

void TestStorePlan::emptyStoresSaveDefaults()
{
    PlanFiles files;
    files.Load(QByteArray(), QByteArray());
    CStorePlanPage page;
    // With no files, the page starts with no cameras.
    QCOMPARE(page.CameraList()->count(), 0);
    plantest::Prompts prompts(0);
    page.slot_SaveStoragePlan();
    CXmlBackUpManager plan;
    // LoadFromFile returns 0 for the saved file, and the defaults set in PlanFiles::Load come
    // back.
    QCOMPARE(plan.LoadFromFile(files.Plan().toUtf8().constData()), 0);
    QCOMPARE(plan.GetPacketTime(), 15);
    QCOMPARE(plan.GetLinkPacketTime(), 1);
    QVERIFY(!plan.GetCover());
    QVERIFY(plan.FirstChannel() == nullptr);
    CXmlBackupPeriodTimeManager periods;
    QCOMPARE(periods.LoadFromFile(files.Periods().toUtf8().constData()), 0);
    // Seven weeks are written, each with no periods.
    QCOMPARE(int(periods.Weeks().size()), 7);
    for (const CXmlBackupWeek *week : periods.Weeks())
        QVERIFY(week->Periods().empty());
}

void TestStorePlan::addingCameras()
{
    PlanFiles files;
    files.Load(QByteArray(), QByteArray());
    CStorePlanPage page;
    TreeRows rows;
    page.slot_DbClickDeviceTree(rows.Row(TREE_NODE_CHANNEL, 11, 0));
    QCOMPARE(page.CameraList()->count(), 1);
    // Channel index 0 is shown as number 1 after the device name, just as Store's index 5 becomes
    // Store_6 below.
    QCOMPARE(page.RowWidget(0)->Name(), QStringLiteral("Gate_1"));
    {
        plantest::Prompts prompts;
        page.slot_DbClickDeviceTree(rows.Row(TREE_NODE_CHANNEL, 11, 0));
        // Adding the same channel again prompts once and adds nothing.
        QCOMPARE(prompts.texts, QStringList{CatalogueText("Tip.This channel has been added!")});
        QCOMPARE(page.CameraList()->count(), 1);
        // Passed over without a word: a group, an alarm output, an NVR and a
        // DVR device row, a device that does not exist.
        page.slot_DbClickDeviceTree(rows.Row(TREE_NODE_GROUP, 1, 0));
        page.slot_DbClickDeviceTree(rows.Row(TREE_NODE_ALARM_OUT, 11, 0));
        page.slot_DbClickDeviceTree(rows.Row(TREE_NODE_DEVICE, 14, 0));
        page.slot_DbClickDeviceTree(rows.Row(TREE_NODE_DEVICE, 11, 0));
        page.slot_DbClickDeviceTree(rows.Row(TREE_NODE_CHANNEL, 99, 0));
        // Only the duplicate prompt was raised.
        QCOMPARE(prompts.texts.size(), 1);
    }
    // An IP camera's device row stands for its channel 0; no name: address.
    page.slot_DbClickDeviceTree(rows.Row(TREE_NODE_DEVICE, 12, 0));
    page.slot_DbClickDeviceTree(rows.Row(TREE_NODE_DEVICE, 13, 0));
    page.slot_DbClickDeviceTree(rows.Row(TREE_NODE_CHANNEL, 14, 5));
    QCOMPARE(page.Cameras().size(), 4);
    QStringList names;
    for (int i = 0; i < page.CameraList()->count(); ++i)
        names << page.RowWidget(i)->Name();
    names.sort();
    // Names are sorted because list order is not checked. Device 13 has no name, so its address is
    // used.
    QCOMPARE(names, (QStringList{"192.168.1.10_1", "Door_1", "Gate_1", "Store_6"}));

    // Closing a row takes its camera out.
    for (int i = 0; i < page.CameraList()->count(); ++i)
        if (page.RowWidget(i)->Name() == QLatin1String("Door_1"))
            page.RowWidget(i)->CloseButton()->click();
    // Closing Door's row removes it, and IsChannelAdded no longer finds it.
    QCOMPARE(page.CameraList()->count(), 3);
    QVERIFY(!page.IsChannelAdded(12, 0));

    plantest::Prompts prompts(0);
    page.slot_SaveStoragePlan();
    CXmlBackUpManager plan;
    QCOMPARE(plan.LoadFromFile(files.Plan().toUtf8().constData()), 0);
    CXmlBackupChannel *first = plan.FirstChannel();
    QVERIFY(first);
    // Gate's channel comes first in the file, named Channel0 with channeltype 2. The closed Door
    // channel is absent.
    QCOMPARE(first->DevID, 11);
    QCOMPARE(first->ChannelNo, 0);
    QCOMPARE(QByteArray(first->Name), QByteArray("Channel0"));
    QCOMPARE(first->channeltype, 2);
    QVERIFY(plan.HasChannel(13, 0));
    QVERIFY(plan.HasChannel(14, 5));
    QVERIFY(!plan.HasChannel(12, 0));
}

void TestStorePlan::renamingFollowsDevice()
{
    PlanFiles files;
    files.Load("<BackupManager><Maininfo PacketTime=\"15\"/><ChannelS>"
               "<Channel DevID=\"11\" ChannelNo=\"0\" Name=\"Channel0\" channeltype=\"2\"/>"
               "<Channel DevID=\"11\" ChannelNo=\"1\" Name=\"Channel1\" channeltype=\"2\"/>"
               "<Channel DevID=\"11\" ChannelNo=\"2\" Name=\"Port2\" channeltype=\"3\"/>"
               "<Channel DevID=\"77\" ChannelNo=\"0\" Name=\"Channel0\" channeltype=\"2\"/>"
               "</ChannelS></BackupManager>",
               QByteArray());
    CStorePlanPage page;
    QCOMPARE(page.CameraList()->count(), 3);  // device 77 is gone
    // Closing row 0 leaves two of Gate's channels.
    page.RowWidget(0)->CloseButton()->click();
    CDataCenter::GetInstance()->EditDevice(11, [&](DEVICE_INFO &gate) {
        treetest::SetText(gate.szDevName, sizeof gate.szDevName, "Gate West");
    });
    // slot_UpdateDevice re-reads device 11's name, so every remaining row takes the new prefix.
    page.slot_UpdateDevice(11);
    QStringList names;
    for (int i = 0; i < page.CameraList()->count(); ++i)
        names << page.RowWidget(i)->Name();
    for (const QString &name : names)
        QVERIFY2(name.startsWith(QLatin1String("Gate West_")), qPrintable(name));
    // The name is set back so that later tests find Gate again.
    CDataCenter::GetInstance()->EditDevice(11, [&](DEVICE_INFO &gate) {
        treetest::SetText(gate.szDevName, sizeof gate.szDevName, "Gate");
    });

    plantest::Prompts prompts(0);
    page.slot_SaveStoragePlan();
    const QByteArray saved = files.Read(files.Plan());
    // The save drops the missing device 77 and writes only the two open rows.
    QVERIFY(!saved.contains("DevID=\"77\""));
    QCOMPARE(saved.count("<Channel "), 2);
}

void TestStorePlan::periodsLoadAndSave()
{
    PlanFiles files;
    QByteArray seven;
    // Day 1 gets seven half-hour periods, starting at each hour from 0 to 6.
    for (int i = 0; i < 7; ++i)
        seven += "<Period Status=\"2\" StartTime=\"" + QByteArray::number(i * 3600) + "\" EndTime=\""
                 + QByteArray::number(i * 3600 + 1800) + "\"/>";
    // Day 2 holds a zero-length period at 500 s, 08:00 to 24:00 (28800 to 86400 s), and 10:00:10
    // to 10:00:40 (36010 to 36040 s).
    files.Load(QByteArray(), "<BackupManager><Weeks>"
                             "<Week WeekNo=\"1\">" + seven + "</Week>"
                             "<Week WeekNo=\"2\"><Period Status=\"2\" StartTime=\"500\" EndTime=\"500\"/>"
                             "<Period Status=\"2\" StartTime=\"28800\" EndTime=\"86400\"/>"
                             "<Period Status=\"2\" StartTime=\"36010\" EndTime=\"36040\"/></Week>"
                             "</Weeks></BackupManager>");
    CStorePlanPage page;
    const WEEK_SECTIONS &week = page.WeekGrid()->GetSections(false);
    // Section 5 of day 1 begins at 5 × 3600 = 18000.
    QCOMPARE(week[1][5].BeginSeconds(), 5 * 3600);
    // The zero-length period is not kept, so 08:00-24:00 is section 0 and the 30-second period is
    // section 1.
    QVERIFY(SameSection(week[2][0], Section(8, 0, 0, 24, 0, 0)));
    QVERIFY(page.WeekGrid()->Bar(2, 1).isNull());  // 30 seconds: no bar
    plantest::Prompts prompts(0);
    page.slot_SaveStoragePlan();

    CXmlBackupPeriodTimeManager periods;
    QCOMPARE(periods.LoadFromFile(files.Periods().toUtf8().constData()), 0);
    // Seven periods went in for day 1 and six come out.
    QCOMPARE(int(periods.FindWeek(1)->Periods().size()), 6);
    const std::vector<CXmlBackupPeriod *> &tuesday = periods.FindWeek(2)->Periods();
    // Day 2 saves two periods; the zero-length one is gone.
    QCOMPARE(int(tuesday.size()), 2);
    QCOMPARE(tuesday[0]->StartTime, 28800);
    QCOMPARE(tuesday[0]->EndTime, 86400);
    QCOMPARE(tuesday[0]->Status, 2);
    // Saved as it stood, not cut by the painting.
    QCOMPARE(tuesday[1]->StartTime, 36010);
    QCOMPARE(tuesday[1]->EndTime, 36040);
}

void TestStorePlan::hiddenValuesSavedAsLoaded()
{
    PlanFiles files;
    // Maininfo values that the page does not show.
    files.Load("<BackupManager><Maininfo Name=\"plan\" PacketTime=\"20\" Cover=\"1\" Reservetime=\"3\" "
               "Linkpackettime=\"7\"/></BackupManager>",
               QByteArray());
    CStorePlanPage page;
    plantest::Prompts prompts(0);
    page.slot_SaveStoragePlan();
    CXmlBackUpManager plan;
    QCOMPARE(plan.LoadFromFile(files.Plan().toUtf8().constData()), 0);
    QCOMPARE(plan.GetPacketTime(), 20);
    QCOMPARE(plan.GetLinkPacketTime(), 7);
    QVERIFY(plan.GetCover());
    // Each hidden value is written back as it was loaded.
    QCOMPARE(plan.GetReservetime(), 3);
}

// After a save the page offers the restart; a backup program that does not
// record by time (or does not run) records no plan, and the page says so.
void TestStorePlan::restartQuestion_data()
{
    QTest::addColumn<int>("backupState");
    QTest::addColumn<bool>("noted");
    // Only timed recording on gets no extra note.
    QTest::newRow("timed recording on") << int(BACKUP_RECORDING) << false;
    QTest::newRow("without timed recording") << int(BACKUP_PAUSED) << true;
    QTest::newRow("no backup program") << int(BACKUP_NONE) << true;
}

void TestStorePlan::restartQuestion()
{
    QFETCH(int, backupState);
    QFETCH(bool, noted);
    CAppContext::Instance()->nBackupState = backupState;
    PlanFiles files;
    files.Load(QByteArray(), QByteArray());
    CStorePlanPage page;
    QSignalSpy restart(&page, &CStorePlanPage::sig_SendBackUpProgressInfo);
    {
        plantest::Prompts prompts(0);
        page.slot_SaveStoragePlan();
        QStringList expected{CatalogueText("Tip.Restart the backup progress to use the configure?")};
        if (noted)
            expected << CatalogueText("Tip.The storage plan records only with timed recording on!");
        QCOMPARE(prompts.texts, expected);
    }
    // No restart signal follows, yet both files are written and the edit is logged.
    QCOMPARE(restart.count(), 0);
    QVERIFY(QFile::exists(files.Plan()) && QFile::exists(files.Periods()));
    QCOMPARE(plantest::TakeOperationLog(), QStringList{CatalogueText("Tip.Edit backup configure!")});
    // The Prompts argument is the only change from the first save, and now the signal fires once,
    // carrying 4.
    plantest::Prompts prompts(1);
    page.slot_SaveStoragePlan();
    QCOMPARE(restart.count(), 1);
    QCOMPARE(restart.first().first().toInt(), 4);
}

void TestStorePlan::failedWritesAreTold()
{
    const QString told = CatalogueText("Tip.The storage plan could not be saved!");
    {
        // backup.xml that failed to load stays as it is.
        PlanFiles files;
        // The root element is never closed, so the load fails.
        const QByteArray broken = "<BackupManager><ChannelS><Channel DevID=\"11\"/></ChannelS>";
        files.Load(broken, QByteArray());
        CStorePlanPage page;
        plantest::Prompts prompts;
        page.slot_SaveStoragePlan();
        QCOMPARE(prompts.texts, QStringList{told});
        // The file is unchanged, the failure is told once and nothing is logged.
        QCOMPARE(files.Read(files.Plan()), broken);
        QVERIFY(plantest::TakeOperationLog().isEmpty());
    }
    // A folder that cannot be written (gone).
    PlanFiles files;
    files.Load(QByteArray(), QByteArray());
    CStorePlanPage page;
    // The folder is removed after the page is built.
    QVERIFY(QDir(files.dir.path()).removeRecursively());
    QSignalSpy restart(&page, &CStorePlanPage::sig_SendBackUpProgressInfo);
    plantest::Prompts prompts;
    page.slot_SaveStoragePlan();
    // Only the failure is told: no restart question, no signal and no log entry.
    QCOMPARE(prompts.texts, QStringList{told});
    QCOMPARE(restart.count(), 0);
    QVERIFY(plantest::TakeOperationLog().isEmpty());
}

QTEST_MAIN(TestStorePlan)
#include "tst_storeplan.moc"
