/*
 * Tests XMLMonitorScheme with its XMLTask, XMLWindow, XMLChannel and XMLProject objects. It covers
 * golden-file round trips, values read back, result codes with their GetLastError texts, partial
 * loads, the id counter, window slot limits, length limits on names and paths, and editing and
 * cursors in memory. CopyFixture copies a plans fixture into a temporary folder as
 * MonitorScheme.xml. LoadFromFile keeps that path even when the load fails, so SaveToFile without
 * an argument writes back there unless an earlier failed load blocks it. Tasks, channels and
 * projects are walked through cursors held by their owners, so every walk starts with its First
 * call.
 */
#include "core/xmlstores/XMLMonitorScheme.h"
#include "core/xmlstores/XmlStoreTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

using XmlStoreTest::ReadAll;
using XmlStoreTest::Plans::CopyFixture;
using XmlStoreTest::Plans::Fixture;

// Walks with FirstTask and NextTask, which moves the scheme's own task cursor.
QStringList TaskNames(XMLMonitorScheme &scheme)
{
    QStringList names;
    for (XMLTask *t = scheme.FirstTask(); t; t = scheme.NextTask())
        names << QString::fromUtf8(t->GetName());
    return names;
}

// Packs each channel as id times 100 plus no. For example, id 12 with no 1 gives 1201, and id 7
// with no 0 gives 700.
QList<int> TourIds(XMLWindow *w)
{
    QList<int> ids;
    for (XMLChannel *c = w->FirstChannel(); c; c = w->NextChannel())
        ids << c->id * 100 + c->no;
    return ids;
}

// The exact bytes an empty scheme saves: the declaration with a space before "?>", a newline, a
// self-closing root and a final newline.
const QByteArray kEmptyScheme =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MonitorScheme />\n";

} // namespace

class TestMonitorScheme : public QObject
{
    Q_OBJECT
private slots:
    void goldenRoundTrip_data();
    void goldenRoundTrip();
    void loadedValues();
    void emptySchemeAndEmptyRoot();
    void resultCodes_data();
    void resultCodes();
    void partialLoadKeepsTasksReadBefore();
    void missingFileThenFirstSave();
    void idsAboveEveryFileId_data();
    void idsAboveEveryFileId();
    void counterAtCeilingStaysUnique();
    void windowCountsClampedToSlots();
    void boundedNamesAndPath();
    void taskAndProjectOperations();
    void taskWindowsAndCopies();
    void tourCursor();
};

// Both inputs must save to exactly the golden file's bytes, so the loose file's order and number
// forms are rewritten to the standard form.
void TestMonitorScheme::goldenRoundTrip_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("golden") << "MonitorScheme_golden.xml";
    QTest::newRow("loose order, skipped windows, atoi numbers") << "MonitorScheme_loose.xml";
}

void TestMonitorScheme::goldenRoundTrip()
{
    QFETCH(QString, input);
    QTemporaryDir dir;
    // CopyFixture returns the copy's path as UTF-8 bytes, which are passed to the store as a C
    // string.
    const QByteArray path = CopyFixture(dir, input, "MonitorScheme.xml");
    XMLMonitorScheme scheme;
    QCOMPARE(scheme.LoadFromFile(path.constData()), 0);
    // A null path saves to the path kept by the load, the same as the call with no argument
    // further down.
    QCOMPARE(scheme.SaveToFile(0), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(path)), ReadAll(Fixture("MonitorScheme_golden.xml")));
    // After saving, the folder holds only the target file, so no extra or temporary files are
    // left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"MonitorScheme.xml"});

    // A second load and save in a fresh object must give the same bytes, so the golden form stays
    // as it is.
    XMLMonitorScheme again;
    QCOMPARE(again.LoadFromFile(path.constData()), 0);
    QCOMPARE(again.SaveToFile(), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(path)), ReadAll(Fixture("MonitorScheme_golden.xml")));
}

// Save then load gives back tasks, windows with their channels in order,
// the counter, every project and every entry with its end time.
void TestMonitorScheme::loadedValues()
{
    XMLMonitorScheme scheme;
    QCOMPARE(scheme.LoadFromFile(Fixture("MonitorScheme_golden.xml").toUtf8().constData()), 0);
    // The counter comes from the file's idCreator, not from the highest task id.
    QCOMPARE(scheme.GetIdCreator(), 5);
    QCOMPARE(TaskNames(scheme),
             (QStringList{"Lobby tour", QString::fromUtf8("Entrée & parking"), "Empty"}));
    XMLTask *lobby = scheme.FindTaskById(2);
    QVERIFY(lobby);
    // Windows exist up to the task's count of 4. Window 1 exists but has no channels, and index 4
    // is past the count, so it gives null.
    QCOMPARE(lobby->GetWindowCount(), 4);
    QCOMPARE(TourIds(lobby->GetWindow(0)), (QList<int>{1200, 1201, 700}));
    QVERIFY(lobby->GetWindow(1) && TourIds(lobby->GetWindow(1)).isEmpty());
    QCOMPARE(TourIds(lobby->GetWindow(2)), QList<int>{715});
    QVERIFY(lobby->GetWindow(4) == nullptr);
    XMLChannel *c = lobby->GetWindow(0)->FirstChannel();
    // The second channel of window 0, the one with tour id 1201, carries the non-default values
    // checked below.
    c = lobby->GetWindow(0)->NextChannel();
    QCOMPARE(c->subStream, 1);
    QCOMPARE(c->timeSpan, 20);
    QCOMPARE(c->presetPos, 3);
    QCOMPARE(scheme.FindTaskByName("Empty")->GetWindowCount(), 0);

    QStringList projects;
    for (XMLProject *p = scheme.FirstProject(); p; p = scheme.NextProject())
        projects << QString::fromUtf8(p->GetName());
    // Projects are kept in file order, and a duplicate name is not merged into the other.
    QCOMPARE(projects, (QStringList{"Weekdays", "Weekdays", "Night"}));
    XMLProject *weekdays = scheme.FindProjectByName("Weekdays");
    // The entry is looked up by task id and begin time.
    XMLItemTask *item = weekdays->FindItemTask(5, 1080);
    QVERIFY(item);
    QCOMPARE(item->endTime, -1); // written unsigned, read back as the same int
    QCOMPARE(weekdays->FindItemTask(2, 1200)->endTime, 0);
    QVERIFY(!weekdays->HasItemTask(2, 1080));
}

// A root with neither Tasks nor Projects loads as an empty scheme, and an
// empty scheme saves as the declaration and an empty root.
void TestMonitorScheme::emptySchemeAndEmptyRoot()
{
    QTemporaryDir dir;
    const QByteArray path = CopyFixture(dir, "MonitorScheme_empty_root.xml", "MonitorScheme.xml");
    XMLMonitorScheme scheme;
    QCOMPARE(scheme.LoadFromFile(path.constData()), 0);
    QVERIFY(scheme.FirstTask() == nullptr);
    QVERIFY(scheme.FirstProject() == nullptr);
    // No idCreator was read, so the counter stays at 0.
    QCOMPARE(scheme.GetIdCreator(), 0);
    QCOMPARE(scheme.SaveToFile(), 0);
    QCOMPARE(ReadAll(QString::fromUtf8(path)), kEmptyScheme);

    // Without tasks the counter is not written, so it restarts after a load.
    XMLTask *t = scheme.CreateTask("Temp", 1);
    QCOMPARE(t->GetId(), 1);
    QCOMPARE(scheme.DeleteTask(1), 0);
    QCOMPARE(scheme.SaveToFile(), 0);
    QCOMPARE(scheme.LoadFromFile(path.constData()), 0);
    // The deleted task's id was never written, so after the reload the next id is 1 again.
    QCOMPARE(scheme.NextId(), 1);
}

// Each row gives a fixture, whether a null path is passed instead, the code and error text
// expected, and the tasks left after the load. Null path keeps "Before". A file that fails to
// parse or has no root leaves nothing. The missing-attribute rows keep "First", the task read
// before the load stopped, except when idCreator is missing.
void TestMonitorScheme::resultCodes_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("nullPath");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("tasksAfter");

    QTest::newRow("-101 null path") << "MonitorScheme_golden.xml" << true << -101
                                    << "Invalid Param" << QStringList{"Before"};
    QTest::newRow("-102 not well-formed") << "MonitorScheme_broken.xml" << false << -102
                                          << "Load File Failed" << QStringList();
    QTest::newRow("-201 no MonitorScheme") << "MonitorScheme_noroot.xml" << false << -201
                                           << "Not Found Root Node" << QStringList();
    QTest::newRow("-202 Tasks without idCreator")
        << "MonitorScheme_ids_no_counter.xml" << false << -202 << "Not Found Attribute=[idCreator]"
        << QStringList();
    QTest::newRow("-202 Task without id") << "MonitorScheme_task_no_id.xml" << false << -202
                                          << "Not Found Attribute=[id]" << QStringList{"First"};
    QTest::newRow("-202 Task without windows")
        << "MonitorScheme_task_no_windows.xml" << false << -202 << "Not Found Attribute=[windows]"
        << QStringList{"First"};
    QTest::newRow("-202 Task without name") << "MonitorScheme_task_no_name.xml" << false << -202
                                            << "Not Found Attribute=[name]" << QStringList{"First"};
    QTest::newRow("-202 Window without wndNO")
        << "MonitorScheme_window_no_wndno.xml" << false << -202 << "Not Found Attribute=[wndNO]"
        << QStringList{"First"};
    QTest::newRow("-202 Channel without presetPos")
        << "MonitorScheme_channel_no_presetpos.xml" << false << -202
        << "Not Found Attribute=[presetPos]" << QStringList{"First"};
    QTest::newRow("-202 Project without name")
        << "MonitorScheme_project_no_name.xml" << false << -202 << "Not Found Attribute=[name]"
        << QStringList{"First"};
    QTest::newRow("-202 ITask without beginTime")
        << "MonitorScheme_itask_no_begintime.xml" << false << -202
        << "Not Found Attribute=[beginTime]" << QStringList{"First"};
}

// Each result code with its text; the file is never replaced afterwards.
void TestMonitorScheme::resultCodes()
{
    QFETCH(QString, fixture);
    QFETCH(bool, nullPath);
    QFETCH(int, expected);
    QFETCH(QString, error);
    QFETCH(QStringList, tasksAfter);

    QTemporaryDir dir;
    const QByteArray path = CopyFixture(dir, fixture, "MonitorScheme.xml");
    QVERIFY(!path.isEmpty());
    const QByteArray original = ReadAll(QString::fromUtf8(path));

    XMLMonitorScheme scheme;
    // "Before" exists only so the rows can show whether the load cleared the scheme before
    // failing.
    scheme.CreateTask("Before", 1);
    QCOMPARE(scheme.LoadFromFile(nullPath ? nullptr : path.constData()), expected);
    QCOMPARE(QString::fromUtf8(scheme.GetLastError()), error);
    QCOMPARE(TaskNames(scheme), tasksAfter);

    // An edit after the failed load is not written over the file.
    scheme.CreateTask("After", 1);
    if (nullPath) {
        QCOMPARE(scheme.SaveToFile(), -101); // no path was ever kept
        QCOMPARE(QString::fromUtf8(scheme.GetLastError()), QString("Invalid Param"));
    } else {
        // A failed load blocks writing back to its path, and the error text changes to the save's
        // text.
        QCOMPARE(scheme.SaveToFile(), -102);
        QCOMPARE(QString::fromUtf8(scheme.GetLastError()), QString("Save File Failed"));
    }
    QCOMPARE(ReadAll(QString::fromUtf8(path)), original);
    // The refused save leaves no other file in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"MonitorScheme.xml"});
}

void TestMonitorScheme::partialLoadKeepsTasksReadBefore()
{
    XMLMonitorScheme scheme;
    QCOMPARE(scheme.LoadFromFile(Fixture("MonitorScheme_channel_no_presetpos.xml").toUtf8().constData()),
             -202);
    // The task being read when the load stopped stays with its first channel.
    XMLTask *t = scheme.FindTaskById(1);
    QVERIFY(t);
    QCOMPARE(TourIds(t->GetWindow(0)), QList<int>{1200});

    QCOMPARE(scheme.LoadFromFile(Fixture("MonitorScheme_itask_no_begintime.xml").toUtf8().constData()),
             -202);
    // The Day project keeps the entry read before the missing beginTime, and nothing after it.
    XMLProject *day = scheme.FindProjectByName("Day");
    QVERIFY(day && day->HasItemTask(1, 60));
    QVERIFY(day->NextItemTask() == nullptr);
}

void TestMonitorScheme::missingFileThenFirstSave()
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("MonitorScheme.xml").toUtf8();
    XMLMonitorScheme scheme;
    scheme.CreateTask("Old", 1);
    // A file that does not exist fails with -102. The scheme is still cleared, and the path is
    // kept for the save below.
    QCOMPARE(scheme.LoadFromFile(path.constData()), -102);
    QCOMPARE(QString::fromUtf8(scheme.GetLastError()), QString("Load File Failed"));
    QVERIFY(scheme.FirstTask() == nullptr);
    // Nothing on disk to protect: the first save creates the file.
    scheme.CreateTask("New", 2)->CreateWindows(2);
    QCOMPARE(scheme.SaveToFile(), 0);
    XMLMonitorScheme back;
    QCOMPARE(back.LoadFromFile(path.constData()), 0);
    QCOMPARE(TaskNames(back), QStringList{"New"});

    // A folder that does not exist: the save fails with its text.
    XMLMonitorScheme elsewhere;
    // The load fails and keeps a path inside a folder that does not exist. The later save fails at
    // the file, not at the path check.
    QCOMPARE(elsewhere.LoadFromFile(dir.filePath("none/MonitorScheme.xml").toUtf8().constData()), -102);
    QCOMPARE(elsewhere.SaveToFile(), -102);
    QCOMPARE(QString::fromUtf8(elsewhere.GetLastError()), QString("Save File Failed"));
    XMLMonitorScheme fresh;
    // A scheme that never loaded has no path, so the save is refused as an invalid parameter.
    QCOMPARE(fresh.SaveToFile(), -101);
}

// nextId is the id the next created task must get. In every row it is above every task id read
// from the file, even when the counter is lower or was never read.
void TestMonitorScheme::idsAboveEveryFileId_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("nextId");
    QTest::newRow("counter below the ids") << "MonitorScheme_ids_above_counter.xml" << 0 << 10;
    QTest::newRow("counter missing") << "MonitorScheme_ids_no_counter.xml" << -202 << 8;
    QTest::newRow("load stopped before the highest id") << "MonitorScheme_task_no_id.xml" << -202 << 7;
}

void TestMonitorScheme::idsAboveEveryFileId()
{
    QFETCH(QString, fixture);
    QFETCH(int, expected);
    QFETCH(int, nextId);
    XMLMonitorScheme scheme;
    QCOMPARE(scheme.LoadFromFile(Fixture(fixture).toUtf8().constData()), expected);
    XMLTask *t = scheme.CreateTask("New", 1);
    QCOMPARE(t->GetId(), nextId);
    // The new id must not clash with a task read from the file, since the lookup has to return the
    // new task.
    QCOMPARE(scheme.FindTaskById(nextId), t);
}

// A counter that cannot go higher hands out unused ids instead of
// overflowing.
void TestMonitorScheme::counterAtCeilingStaysUnique()
{
    XMLMonitorScheme scheme;
    // The file's counter is already at the int maximum.
    QCOMPARE(scheme.LoadFromFile(Fixture("MonitorScheme_ids_at_ceiling.xml").toUtf8().constData()), 0);
    QCOMPARE(scheme.GetIdCreator(), 2147483647);
    // The counter cannot go up, so new tasks get unused lower ids, 2 and then 3, instead of
    // wrapping.
    QCOMPARE(scheme.CreateTask("a", 1)->GetId(), 2);
    QCOMPARE(scheme.CreateTask("b", 1)->GetId(), 3);
    QCOMPARE(scheme.FindTaskById(2147483647)->GetName(), "Last");
}

// Window counts from the file are kept within the 64 slots; the windows up
// to the count are created and the file's windows in range keep their tours.
void TestMonitorScheme::windowCountsClampedToSlots()
{
    QTemporaryDir dir;
    const QByteArray path = CopyFixture(dir, "MonitorScheme_window_counts.xml", "MonitorScheme.xml");
    XMLMonitorScheme scheme;
    QCOMPARE(scheme.LoadFromFile(path.constData()), 0);
    XMLTask *seventy = scheme.FindTaskById(1);
    // Task 1 is held to the 64 window slots, indices 0 to 63, and its window 63 keeps tour 163,
    // that is id 1 and no 63.
    QCOMPARE(seventy->GetWindowCount(), 64);
    QCOMPARE(TourIds(seventy->GetWindow(63)), QList<int>{163});
    QVERIFY(seventy->GetWindow(64) == nullptr);
    // A negative index is outside the slots and gives null, just like 64.
    QVERIFY(seventy->GetWindow(-1) == nullptr);
    QCOMPARE(scheme.FindTaskById(2)->GetWindowCount(), 0);
    QCOMPARE(scheme.FindTaskById(3)->GetWindowCount(), 64);

    // After the save, task 1's windows attribute and its number of Window elements are both 64,
    // and task 2 writes 0.
    QCOMPARE(scheme.SaveToFile(), 0);
    TiXmlDocument doc;
    QVERIFY(doc.LoadFile(path.constData()));
    const TiXmlElement *task = doc.RootElement()->FirstChildElement("Tasks")->FirstChildElement("Task");
    QCOMPARE(QString(task->Attribute("windows")), QString("64"));
    int windows = 0;
    for (const TiXmlElement *w = task->FirstChildElement("Window"); w; w = w->NextSiblingElement("Window"))
        ++windows;
    QCOMPARE(windows, 64);
    QCOMPARE(QString(task->NextSiblingElement("Task")->Attribute("windows")), QString("0"));

    // The constructor also holds the count to 64. It sets the count without creating window
    // objects, as the null window 0 below shows.
    XMLTask direct(1, "x", 1000);
    QCOMPARE(direct.GetWindowCount(), 64);
    QCOMPARE(direct.CreateWindows(65), -1);
    QCOMPARE(direct.SetWindowCount(-1), -1);
    QVERIFY(direct.GetWindow(0) == nullptr); // refused calls changed nothing
}

// Names that do not fit are cut at a character boundary; a path that does
// not fit is refused, so saves can never go to a cut path.
void TestMonitorScheme::boundedNamesAndPath()
{
    // 40 characters of two bytes each make 80 bytes of UTF-8.
    QString longName;
    for (int i = 0; i < 40; ++i)
        longName += QChar(0x00E9); // two bytes each in UTF-8
    const QByteArray utf8 = longName.toUtf8();
    XMLTask task(1, utf8.constData(), 1);
    // Cut to 62 bytes, 31 whole characters, rather than at a byte inside a character. Projects use
    // the same limit.
    QCOMPARE(std::strlen(task.GetName()), size_t(62));
    QCOMPARE(QString::fromUtf8(task.GetName()), longName.left(31));
    XMLProject project(utf8.constData());
    QCOMPARE(std::strlen(project.GetName()), size_t(62));

    QTemporaryDir dir;
    const QByteArray path = dir.filePath("MonitorScheme.xml").toUtf8();
    XMLMonitorScheme scheme;
    scheme.CreateTask(utf8.constData(), 1);
    // The missing file fails to load but its path is kept, so the save below creates it with the
    // cut name.
    QCOMPARE(scheme.LoadFromFile(path.constData()), -102); // keeps the path
    scheme.CreateTask(utf8.constData(), 1);
    QCOMPARE(scheme.SaveToFile(), 0);
    XMLMonitorScheme back;
    QCOMPARE(back.LoadFromFile(path.constData()), 0);
    QCOMPARE(QString::fromUtf8(back.FirstTask()->GetName()), longName.left(31));

    // A file name of 300 characters makes a path longer than the scheme will keep.
    const QByteArray longPath = dir.filePath(QString(300, QChar('p'))).toUtf8();
    QCOMPARE(back.LoadFromFile(longPath.constData()), -101);
    QCOMPARE(QString::fromUtf8(back.GetLastError()), QString("Invalid Param"));
    QCOMPARE(TaskNames(back).size(), 1); // unchanged
    // The refused path did not replace the kept one, so the save goes to the old file and no
    // long-named file appears.
    QCOMPARE(back.SaveToFile(), 0);      // still the old path
    QVERIFY(!QFile::exists(QString::fromUtf8(longPath)));
}

void TestMonitorScheme::taskAndProjectOperations()
{
    XMLMonitorScheme scheme;
    // A null name is refused with null, and adding a null task is refused with -1.
    QVERIFY(scheme.CreateTask(nullptr, 1) == nullptr);
    QCOMPARE(scheme.AddTask(nullptr), -1);
    scheme.CreateTask("A", 1);
    scheme.CreateTask("B", 1);
    scheme.CreateTask("C", 1);
    // Each created task takes the next counter value, so the three tasks get ids 1, 2 and 3.
    QCOMPARE(scheme.GetIdCreator(), 3);

    // A task added always gets a fresh id, whatever it carried.
    auto *added = new XMLTask(7, "D", 4);
    QCOMPARE(scheme.AddTask(added), 0);
    QCOMPARE(added->GetId(), 4);
    QCOMPARE(scheme.GetIdCreator(), 4);

    // Name lookups are exact and case-sensitive, and a null name matches nothing.
    QVERIFY(scheme.HasTaskName("D"));
    QVERIFY(!scheme.HasTaskName("d"));
    QVERIFY(!scheme.HasTaskName(nullptr));
    QCOMPARE(scheme.FindTaskByName("B")->GetId(), 2);

    QVERIFY(scheme.CreateProject(nullptr) == nullptr);
    XMLProject *day = scheme.CreateProject("Day");
    // Entries take a task id first. Day has two entries for task 4 and one for task 1, and Night
    // has one for task 4.
    day->AddItemTask(4, 60, 120);
    day->AddItemTask(1, 120, 180);
    day->AddItemTask(4, 600, 700);
    auto *night = new XMLProject("Night");
    night->AddItemTask(4, 0, 10);
    QCOMPARE(scheme.AddProject(night), 0);
    QCOMPARE(scheme.AddProject(nullptr), -1);

    // Deleting a task removes its entries from every project.
    QCOMPARE(scheme.DeleteTask(4), 0);
    // A second delete of the same id finds nothing and returns -1.
    QCOMPARE(scheme.DeleteTask(4), -1);
    QVERIFY(!day->HasItemTask(4, 60) && !day->HasItemTask(4, 600));
    QVERIFY(day->HasItemTask(1, 120));
    QVERIFY(night->FirstItemTask() == nullptr);

    QCOMPARE(scheme.DeleteTaskByName(nullptr), 0);
    QCOMPARE(scheme.DeleteTaskByName("zzz"), -1);
    QCOMPARE(scheme.DeleteTaskByName("A"), 0);
    // Deleting by name also removes that task's entries, here task 1's entry from Day.
    QVERIFY(!day->HasItemTask(1, 120));
    QCOMPARE(TaskNames(scheme), (QStringList{"B", "C"}));

    QCOMPARE(day->RemoveItemTask(9, 9), -1);
    day->AddItemTask(2, 5, 6);
    // An entry is removed by task id and begin time, and a pair that is not present returns -1.
    QCOMPARE(day->RemoveItemTask(2, 5), 0);

    QCOMPARE(scheme.DeleteProjectByName(nullptr), -1);
    QCOMPARE(scheme.DeleteProjectByName("none"), 0);
    QCOMPARE(scheme.DeleteProjectByName("Night"), 0);
    QVERIFY(!scheme.HasProjectName("Night"));
    QVERIFY(scheme.HasProjectName("Day"));

    // Project copies append the other's entries to their own.
    XMLProject copy("Mine");
    copy.AddItemTask(3, 1, 2);
    day->AddItemTask(2, 30, 40);
    QCOMPARE(copy.CopyFrom(day), 0);
    // CopyFrom takes the other project's name as well, while adding its entries to the ones
    // already there.
    QCOMPARE(QString(copy.GetName()), QString("Day"));
    QVERIFY(copy.HasItemTask(3, 1) && copy.HasItemTask(2, 30));
    QCOMPARE(copy.CopyFrom(nullptr), -1);
    // Clone returns a new object that the caller owns, so it is held in a unique_ptr.
    std::unique_ptr<XMLProject> clone(day->Clone());
    QVERIFY(clone->HasItemTask(2, 30));

    // The task cursor stays safe when the task under it is deleted.
    QCOMPARE(scheme.FirstTask()->GetId(), 2);
    QCOMPARE(scheme.DeleteTask(2), 0);
    // After the task under the cursor is deleted, NextTask gives null and keeps giving null.
    QVERIFY(scheme.NextTask() == nullptr);
    QVERIFY(scheme.NextTask() == nullptr);

    scheme.ClearTasks();
    // ClearTasks also resets the counter, so the next id is 1 again.
    QCOMPARE(scheme.GetIdCreator(), 0);
    QCOMPARE(scheme.NextId(), 1);
}

void TestMonitorScheme::taskWindowsAndCopies()
{
    XMLTask task(3, "Cams", 0);
    // Setting the count creates one window per slot, and each window knows its own index.
    QCOMPARE(task.SetWindowCount(4), 0);
    for (int i = 0; i < 4; ++i)
        QVERIFY(task.GetWindow(i) && task.GetWindow(i)->GetIndex() == i);
    task.GetWindow(1)->AddChannel(1, 0, 0, 10, -1);
    task.GetWindow(1)->AddChannel(1, 1, 1, 20, 2);
    task.GetWindow(3)->AddChannel(2, 0, 0, 5, -1);

    // Shrinking deletes the windows above; growing back gives empty ones.
    QCOMPARE(task.SetWindowCount(2), 0);
    QVERIFY(task.GetWindow(3) == nullptr);
    QCOMPARE(task.SetWindowCount(4), 0);
    QVERIFY(task.GetWindow(3)->FirstChannel() == nullptr);
    QCOMPARE(TourIds(task.GetWindow(1)), (QList<int>{100, 101}));
    // A count above 64 is refused and leaves the current count alone.
    QCOMPARE(task.SetWindowCount(65), -1);
    QCOMPARE(task.GetWindowCount(), 4);

    QCOMPARE(task.SetWindow(nullptr), -1);
    auto *outside = new XMLWindow(64);
    // SetWindow puts a window at the window's own index. Index 64 is outside the slots, so it is
    // refused, and the test deletes the window itself.
    QCOMPARE(task.SetWindow(outside), -1);
    delete outside;
    auto *replacement = new XMLWindow(2);
    replacement->AddChannel(9, 9, 0, 1, -1);
    // The accepted window replaces whatever was at index 2, and GetWindow returns that same
    // object.
    QCOMPARE(task.SetWindow(replacement), 0);
    QCOMPARE(task.GetWindow(2), replacement);

    std::unique_ptr<XMLTask> clone(task.Clone());
    QCOMPARE(clone->GetId(), 3);
    QCOMPARE(QString(clone->GetName()), QString("Cams"));
    QCOMPARE(clone->GetWindowCount(), 4);
    // The clone has its own window objects but the same tours, including tour 909 from the
    // replacement window.
    QVERIFY(clone->GetWindow(1) != task.GetWindow(1));
    QCOMPARE(TourIds(clone->GetWindow(1)), (QList<int>{100, 101}));
    QCOMPARE(TourIds(clone->GetWindow(2)), QList<int>{909});

    XMLTask other(8, "Other", 0);
    other.SetWindowCount(9);
    // CopyFrom takes over the source's id and window count. The former count of 9 drops to 4, so
    // index 5 is gone.
    QCOMPARE(other.CopyFrom(&task), 0);
    QCOMPARE(other.GetWindowCount(), 4);
    QVERIFY(other.GetWindow(5) == nullptr);
    QCOMPARE(other.GetId(), 3);
    QCOMPARE(other.CopyFrom(nullptr), -1);
    // Copying from itself returns 0 and keeps its windows and tours intact.
    QCOMPARE(other.CopyFrom(&other), 0);
    QCOMPARE(TourIds(other.GetWindow(1)), (QList<int>{100, 101}));

    XMLWindow *w = task.GetWindow(1);
    // A channel is removed by id and no; a pair not in the window returns -1.
    QCOMPARE(w->RemoveChannel(1, 5), -1);
    QCOMPARE(w->RemoveChannel(1, 0), 0);
    QCOMPARE(w->AppendChannel(nullptr), -1);
    // AppendChannel takes a new channel and adds it at the end of the window.
    QCOMPARE(w->AppendChannel(new XMLChannel(4, 4, 0, 4, -1)), 0);
    QCOMPARE(TourIds(w), (QList<int>{101, 404}));
    // The clone copies the remaining channel's values: tour 101 with timeSpan 20 and presetPos 2.
    std::unique_ptr<XMLChannel> cc(w->FirstChannel()->Clone());
    QCOMPARE(cc->presetPos, 2);
    QCOMPARE(cc->timeSpan, 20);

    // ClearWindows drops every window and sets the count to 0.
    task.ClearWindows();
    QCOMPARE(task.GetWindowCount(), 0);
    QVERIFY(task.GetWindow(1) == nullptr);
}

void TestMonitorScheme::tourCursor()
{
    XMLWindow w(0);
    // An empty window has no tour channel to give.
    QVERIFY(w.NextTourChannel(1) == nullptr);
    w.AddChannel(1, 0, 0, 1, -1);
    w.AddChannel(2, 0, 0, 1, -1);
    w.AddChannel(3, 0, 0, 1, -1);
    QList<int> seen;
    // With argument 1 the tour cursor moves on and wraps from the last channel back to the first:
    // 1, 2, 3, then 1, 2.
    for (int i = 0; i < 5; ++i)
        seen << w.NextTourChannel(1)->id;
    QCOMPARE(seen, (QList<int>{1, 2, 3, 1, 2}));
    // With argument 0 the tour goes back to the first channel, and moving on from there gives 2.
    QCOMPARE(w.NextTourChannel(0)->id, 1);
    QCOMPARE(w.NextTourChannel(1)->id, 2);

    // The listing cursor is separate from the tour cursor.
    QCOMPARE(w.FirstChannel()->id, 1);
    QCOMPARE(w.NextTourChannel(1)->id, 3);
    QCOMPARE(w.NextChannel()->id, 2);

    // Removing the channels under the cursors leaves them safe.
    QCOMPARE(w.RemoveChannel(3, 0), 0);
    // The tour cursor was on channel 3 when it was removed, so the next step wraps to 1.
    QCOMPARE(w.NextTourChannel(1)->id, 1);
    QCOMPARE(w.RemoveChannel(2, 0), 0);
    // The listing cursor was on channel 2 when it was removed, so NextChannel gives null.
    QVERIFY(w.NextChannel() == nullptr);
    w.ClearChannels();
    QVERIFY(w.NextTourChannel(1) == nullptr);
    QVERIFY(w.NextChannel() == nullptr);

    w.AddChannel(5, 0, 0, 1, -1);
    w.AddChannel(6, 0, 0, 1, -1);
    w.NextTourChannel(1);
    // ResetCursors sends the tour back to the first channel and leaves the listing cursor with
    // nothing, so a listing has to start with FirstChannel.
    w.ResetCursors();
    QCOMPARE(w.NextTourChannel(1)->id, 5);
    QVERIFY(w.NextChannel() == nullptr);
}

QTEST_GUILESS_MAIN(TestMonitorScheme)
#include "tst_monitorscheme.moc"
