// The monitor task list and the plan editor wired as the business page wires
// them, over a MonitorScheme.xml in a temporary folder: loading, saving by
// id, deleting, the editor's checks and table edits, and failed writes.
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "plans/MonitorPlanWidget.h"
#include "plans/MonitorTaskList.h"
#include "support/PlanFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>

#include <memory>

using plantest::Text;

using plantest::Channel;

namespace {

// Builds the list and editor the way the tests need them. A host widget owns both as children, and
// WireTourSection connects them before the first row is selected, so the editor starts on task A.
struct Page {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    CMonitorTaskList *list = nullptr;
    CMonitorPlanWidget *editor = nullptr;

    Page()
    {
        list = new CMonitorTaskList(host.get());
        editor = new CMonitorPlanWidget(host.get());
        plantest::WireTourSection(list, editor);
        list->SetCurrentIndex(0);
    }
    // Flushes queued deletions before the next test builds its own page, so nothing queued for
    // deletion by this page outlives it.
    ~Page() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Returns the list's own task for a row. listLoadsTasksInOrder shows this is a copy, separate
    // from the data center's scheme object.
    XMLTask *Copy(int row) const { return list->Task(list->ItemAt(row)); }
};

// The scheme as a fresh load of the file reads it.
std::unique_ptr<XMLMonitorScheme> Reload(const QString &path)
{
    auto scheme = std::make_unique<XMLMonitorScheme>();
    // The load result is not checked here; callers judge the file by the ids and names they find
    // in it.
    scheme->LoadFromFile(path.toUtf8().constData());
    return scheme;
}

// Collects task ids in the order the scheme's FirstTask/NextTask walk yields them, which the tests
// treat as file order.
QList<int> TaskIds(XMLMonitorScheme *scheme)
{
    QList<int> ids;
    for (XMLTask *t = scheme->FirstTask(); t; t = scheme->NextTask())
        ids << t->GetId();
    return ids;
}

} // namespace

class TestMonitorPlans : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void listLoadsTasksInOrder();
    void newTaskTakesItsIdOnce();
    void saveAllStoresEveryTaskOnce();
    void deleting();
    void taskNames_data();
    void taskNames();
    void secondSaveEditsAndDuplicateNewNameIsRefused();
    void stayTimeKeepsTenSecondsMinimum();
    void droppedChannelIsSavedAsShown();
    void windowCountHidesAndRestoresTables();
    void clearEmptiesWithoutWriting();
    void refusedSaveAllEmitsNothing();
    void runningTaskIsProtected();
    void emptyListDisablesEditor();
    void failedWritesAreTold();

private:
    // Recreated in init for every test, so each test starts from the same two-task file.
    std::unique_ptr<plantest::SchemeFolder> m_folder;
};

void TestMonitorPlans::initTestCase()
{
    RegisterTreeItemNode();
    plantest::AddPlanDevices();
}

void TestMonitorPlans::init()
{
    m_folder = std::make_unique<plantest::SchemeFolder>();
    // Every test starts from tasks A (id 3) and B (id 7), as listLoadsTasksInOrder checks.
    QVERIFY(m_folder->Load(plantest::TwoTasksXml()));
    // No task counts as running unless a test marks one.
    plantest::SetRunning(nullptr);
    // Drains the operation log so each test compares only the entries it caused itself.
    plantest::TakeOperationLog();
}

void TestMonitorPlans::cleanup()
{
    // Drops the folder fixture after each test, so the next init begins from a new one.
    m_folder.reset();
}

void TestMonitorPlans::cleanupTestCase()
{
    // Destroys the device-list singleton once, after all tests have run.
    CMyDeviceListModel::DestroyInstance();
}

void TestMonitorPlans::listLoadsTasksInOrder()
{
    Page page;
    QCOMPARE(page.list->Count(), 2);
    QCOMPARE(page.list->ItemAt(0)->Text(), QStringLiteral("A"));
    QCOMPARE(page.list->ItemAt(1)->Text(), QStringLiteral("B"));
    QCOMPARE(page.Copy(0)->GetId(), 3);
    QCOMPARE(page.Copy(1)->GetId(), 7);
    // Copies, not the scheme's objects.
    QVERIFY(page.Copy(0) != CDataCenter::GetInstance()->GetMonitorScheme()->FindTaskById(3));
    QCOMPARE(page.editor->EditedTask(), page.Copy(0));
    QVERIFY(page.editor->isEnabled());
    // For a stored task the editor is enabled but its name field is not; task A's first window
    // table holds two rows.
    QVERIFY(!page.editor->NameEdit()->isEnabled());
    QCOMPARE(page.editor->ChannelTable(1)->Rows().size(), 2);
}

void TestMonitorPlans::newTaskTakesItsIdOnce()
{
    Page page;
    page.list->newItem();
    // newItem appends an unsaved task and moves the editor to it.
    QCOMPARE(page.list->Count(), 3);
    // Id -1 marks a task that was never stored.
    QCOMPARE(page.Copy(2)->GetId(), -1);
    QVERIFY(page.editor->IsNewTask());
    QCOMPARE(page.editor->EditedTask(), page.Copy(2));

    // SaveTasks returns 0 on success. The first save gives the new task an id above 7, the highest
    // stored id.
    QCOMPARE(page.list->SaveTasks(), 0);
    const int id = page.Copy(2)->GetId();
    QVERIFY(id > 7);
    // A second save must keep that id, so the file lists it once, after 3 and 7.
    QCOMPARE(page.list->SaveTasks(), 0);
    QCOMPARE(TaskIds(Reload(m_folder->Path()).get()), (QList<int>{3, 7, id}));
}

void TestMonitorPlans::saveAllStoresEveryTaskOnce()
{
    Page page;
    page.list->newItem();
    // The two new tasks are rows 2 and 3; the editor is on row 3, the last one added.
    page.list->newItem();
    // N2 is saved first with "save current", then "save all" from N2.
    page.editor->NameEdit()->setText(QStringLiteral("N2"));
    QVERIFY(page.editor->SaveCurrentTask());
    const int n2 = page.Copy(3)->GetId();
    QVERIFY(n2 > 7);
    QCOMPARE(page.list->ItemAt(3)->Text(), QStringLiteral("N2"));
    QSignalSpy saveAll(page.editor, &CMonitorPlanWidget::saveAll);
    // Save all then also stores the unnamed task at row 2; the signal fires once.
    page.editor->on_saveAllBtn_clicked();
    QCOMPARE(saveAll.count(), 1);

    std::unique_ptr<XMLMonitorScheme> file = Reload(m_folder->Path());
    const QList<int> ids = TaskIds(file.get());
    QCOMPARE(ids.size(), 4);
    QCOMPARE(ids.mid(0, 2), (QList<int>{3, 7}));
    QCOMPARE(ids.count(n2), 1);
    // The order of the two new ids in the file is not fixed, so row 2's id is whichever of the
    // last two is not n2.
    QCOMPARE(page.Copy(2)->GetId(), ids.at(3) == n2 ? ids.at(2) : ids.at(3));
    QCOMPARE(QByteArray(file->FindTaskById(n2)->GetName()), QByteArray("N2"));
}

void TestMonitorPlans::deleting()
{
    Page page;
    // Snapshot used to prove that the refused delete wrote nothing.
    const QByteArray before = m_folder->Contents();
    // The running B is refused and stays.
    plantest::SetRunning("B");
    {
        plantest::Prompts prompts;
        page.list->removeItem(page.list->ItemAt(1));
        QCOMPARE(prompts.texts, QStringList{CatalogueText("Tip.Please first stop the task!")});
    }
    QCOMPARE(page.list->Count(), 2);
    QCOMPARE(m_folder->Contents(), before);
    QVERIFY(plantest::TakeOperationLog().isEmpty());

    // Not running: gone from the file at once, and logged.
    plantest::SetRunning(nullptr);
    page.list->removeItem(page.list->ItemAt(1));
    QCOMPARE(page.list->Count(), 1);
    // Deletion rewrites the file at once, without a call to SaveTasks.
    QCOMPARE(TaskIds(Reload(m_folder->Path()).get()), QList<int>{3});
    QCOMPARE(plantest::TakeOperationLog(), QStringList{CatalogueText("Tip.Del monitor task") + "[B]"});

    // A task never stored: no file change, no log entry.
    page.list->newItem();
    const QByteArray stored = m_folder->Contents();
    // Only A remains, so the new task is row 1.
    page.list->removeItem(page.list->ItemAt(1));
    QCOMPARE(page.list->Count(), 1);
    QCOMPARE(m_folder->Contents(), stored);
    QVERIFY(plantest::TakeOperationLog().isEmpty());
    // After the delete the editor falls back to row 0.
    QCOMPARE(page.editor->EditedTask(), page.Copy(0));
}

void TestMonitorPlans::taskNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    QTest::newRow("63 characters") << QString(63, QLatin1Char('n')) << true;
    QTest::newRow("64 characters") << QString(64, QLatin1Char('n')) << false;
    QTest::newRow("empty") << QString() << false;
    // Length is judged in UTF-8 bytes, not characters. U+00E9 takes two bytes, so 31 of them plus
    // 'a' make 63 bytes and are kept. 32 of them make 64 bytes and are refused, as are 64 plain
    // characters and an empty name.
    QTest::newRow("63 bytes of UTF-8") << (QString(31, QChar(0xE9)) + QLatin1Char('a')) << true;
    QTest::newRow("64 bytes of UTF-8") << QString(32, QChar(0xE9)) << false;
}

void TestMonitorPlans::taskNames()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);
    Page page;
    page.list->newItem();
    page.editor->NameEdit()->setText(name);
    const QByteArray before = m_folder->Contents();
    plantest::Prompts prompts;
    // SaveCurrentTask returns whether the task was stored.
    QCOMPARE(page.editor->SaveCurrentTask(), saved);
    if (saved) {
        QVERIFY(prompts.texts.isEmpty());
        std::unique_ptr<XMLMonitorScheme> file = Reload(m_folder->Path());
        QVERIFY(file->HasTaskName(name.toUtf8().constData()));
        QCOMPARE(plantest::TakeOperationLog(),
            QStringList{CatalogueText("Tip.Add new monitor task") + "[" + name + "]"});
    } else {
        QCOMPARE(prompts.texts, QStringList{CatalogueText("Tip.Task name is empty or longer than 64!")});
        QCOMPARE(m_folder->Contents(), before);
        QVERIFY(plantest::TakeOperationLog().isEmpty());
        // A refused save leaves the new task at row 2 unstored, with id still -1.
        QCOMPARE(page.Copy(2)->GetId(), -1);
    }
}

void TestMonitorPlans::secondSaveEditsAndDuplicateNewNameIsRefused()
{
    Page page;
    page.list->newItem();
    page.editor->NameEdit()->setText(QStringLiteral("A"));
    {
        plantest::Prompts prompts;
        // "A" already names task 3, so a new task under that name is refused.
        QVERIFY(!page.editor->SaveCurrentTask());
        QCOMPARE(prompts.texts, QStringList{CatalogueText("Tip.This task has exits!")});
    }
    page.editor->NameEdit()->setText(QStringLiteral("Night"));
    QVERIFY(page.editor->SaveCurrentTask());
    // A second save of the same task is an edit. The log shows Add and then Edit, and the file
    // holds three tasks, not four.
    QVERIFY(page.editor->SaveCurrentTask());
    QCOMPARE(plantest::TakeOperationLog(), (QStringList{CatalogueText("Tip.Add new monitor task") + "[Night]",
                                                       CatalogueText("Tip.Edit monitor task") + "[Night]"}));
    QCOMPARE(TaskIds(Reload(m_folder->Path()).get()).size(), 3);
    // A stored task saves under its own name without the duplicate check.
    page.list->SetCurrentIndex(0);
    QVERIFY(page.editor->SaveCurrentTask());
}

void TestMonitorPlans::stayTimeKeepsTenSecondsMinimum()
{
    Page page;
    QSpinBox *sec = page.editor->SecondSpin();
    QCOMPARE(page.editor->GetStayTime(), QStringLiteral("10"));
    // While minutes are 0 the seconds spin cannot go below 10, so 3 becomes 10.
    sec->setValue(3);
    QCOMPARE(sec->value(), 10);
    page.editor->MinuteSpin()->setValue(1);
    // The test calls onHourMinSpanEdited itself after each minute change. With one minute, 0
    // seconds is allowed and the stay is 60.
    page.editor->onHourMinSpanEdited();
    sec->setValue(0);
    QCOMPARE(page.editor->GetStayTime(), QStringLiteral("60"));
    page.editor->MinuteSpin()->setValue(0);
    // Back at zero minutes, the seconds return to the 10 minimum.
    page.editor->onHourMinSpanEdited();
    QCOMPARE(sec->value(), 10);
}

void TestMonitorPlans::droppedChannelIsSavedAsShown()
{
    Page page;
    page.list->newItem();
    page.editor->NameEdit()->setText(QStringLiteral("Drop"));
    page.editor->MinuteSpin()->setValue(1);
    page.editor->onHourMinSpanEdited();
    page.editor->SecondSpin()->setValue(30);
    // With index 1 selected, the dropped row shows the sub-stream text and the save stores
    // subStream 1.
    page.editor->StreamTypeBox()->setCurrentIndex(1);
    // AddDroppedNodes returns how many nodes it took. The row shows 90, the 1 minute and 30
    // seconds set above.
    QCOMPARE(page.editor->ChannelTable(1)->AddDroppedNodes({Channel(2, 0)}), 1);
    QCOMPARE(page.editor->ChannelTable(1)->Rows().first()->Texts().mid(2, 3), (QStringList{"1", "90", CatalogueText("Monitor.SubStram")}));
    QVERIFY(page.editor->SaveCurrentTask());

    std::unique_ptr<XMLMonitorScheme> file = Reload(m_folder->Path());
    XMLTask *task = file->FindTaskByName("Drop");
    QVERIFY(task);
    QCOMPARE(task->GetWindowCount(), 1);
    const std::vector<XMLChannel *> &channels = task->GetWindow(0)->Channels();
    QCOMPARE(int(channels.size()), 1);
    QCOMPARE(channels[0]->id, 2);
    QCOMPARE(channels[0]->no, 0);
    // 60 + 30 seconds from the spins.
    QCOMPARE(channels[0]->timeSpan, 90);
    QCOMPARE(channels[0]->subStream, 1);  // the sub stream, as the plan runner reads it
    QCOMPARE(channels[0]->presetPos, 0);
}

void TestMonitorPlans::windowCountHidesAndRestoresTables()
{
    Page page;
    page.list->SetCurrentIndex(1);  // B: four windows, window 2 lists one channel
    QCOMPARE(page.editor->WindowCountBox()->currentText(), QStringLiteral("4"));
    page.editor->WindowCountBox()->setCurrentText(QStringLiteral("16"));
    // There is one more tab than windows: 16 windows give 17 tabs, and 4 give 5.
    QCOMPARE(page.editor->TabBar()->count(), 17);
    CMonitorPlanTable *window9 = page.editor->ChannelTable(9);
    QVERIFY(window9);
    page.editor->WindowCountBox()->setCurrentText(QStringLiteral("4"));
    QCOMPARE(page.editor->TabBar()->count(), 5);
    // Shrinking hides the surplus rows 4 to 15 instead of dropping them. Table 9 stays the same
    // object, so growing back restores it with its rows.
    for (int row = 4; row < 16; ++row)
        QVERIFY(page.editor->WindowTable()->RowAt(row)->isHidden());
    QCOMPARE(page.editor->ChannelTable(9), window9);  // kept

    page.editor->WindowCountBox()->setCurrentText(QStringLiteral("16"));
    QCOMPARE(page.editor->TabBar()->count(), 17);
    QVERIFY(!page.editor->WindowTable()->RowAt(15)->isHidden());
    // Window 2's single channel survives the shrink and the regrow.
    QCOMPARE(page.editor->ChannelTable(2)->Rows().size(), 1);

    // The new count is what a save stores.
    QVERIFY(page.editor->SaveCurrentTask());
    QCOMPARE(Reload(m_folder->Path())->FindTaskById(7)->GetWindowCount(), 16);
}

void TestMonitorPlans::clearEmptiesWithoutWriting()
{
    Page page;
    page.list->SetCurrentIndex(1);
    page.editor->ChannelTable(1)->AddDroppedNodes({Channel(1, 2)});
    const QByteArray before = m_folder->Contents();

    // On window 1's tab only that window.
    page.editor->changeCurrentWnd(1);
    page.editor->ClearPlanTables();
    QVERIFY(page.editor->EditedTask()->GetWindow(0)->Channels().empty());
    QCOMPARE(page.editor->EditedTask()->GetWindow(1)->Channels().size(), std::size_t(1));

    page.editor->changeCurrentWnd(0);
    // Tab 0 covers every window, so clearing there empties all four.
    page.editor->ClearPlanTables();
    for (int w = 0; w < 4; ++w)
        QVERIFY(page.editor->EditedTask()->GetWindow(w)->Channels().empty());
    QVERIFY(page.editor->ChannelTable(2)->Rows().isEmpty());
    // Clearing changes only the edited copy; the file is untouched.
    QCOMPARE(m_folder->Contents(), before);
}

void TestMonitorPlans::refusedSaveAllEmitsNothing()
{
    Page page;
    page.list->newItem();
    page.editor->NameEdit()->clear();
    plantest::Prompts prompts;
    QSignalSpy saveAll(page.editor, &CMonitorPlanWidget::saveAll);
    const QByteArray before = m_folder->Contents();
    page.editor->on_saveAllBtn_clicked();
    // An empty name on the new task stops save all before the signal and before any write.
    QCOMPARE(saveAll.count(), 0);
    QCOMPARE(m_folder->Contents(), before);
}

void TestMonitorPlans::runningTaskIsProtected()
{
    // Marked running before the page is built, so task A is loaded already protected.
    plantest::SetRunning("A");
    Page page;
    QVERIFY(!page.editor->IsEditable());
    QVERIFY(!page.editor->ChannelTable(1)->editable);
    plantest::Prompts prompts;
    QCOMPARE(page.editor->ChannelTable(1)->AddDroppedNodes({Channel(1, 0)}), 0);
    QVERIFY(!page.editor->SaveCurrentTask());
    // The refused drop and the refused save each prompt once.
    QCOMPARE(prompts.texts, (QStringList{CatalogueText("Tip.Please first stop the task!"),
        CatalogueText("Tip.Please first stop the task!")}));
    page.list->SetCurrentIndex(1);
    // Switching to B, which is not running, makes the editor and its tables editable again.
    QVERIFY(page.editor->IsEditable());
    QVERIFY(page.editor->ChannelTable(1)->editable);
}

void TestMonitorPlans::emptyListDisablesEditor()
{
    Page page;
    page.list->removeItem(page.list->ItemAt(0));
    page.list->removeItem(page.list->ItemAt(0));
    QCOMPARE(page.list->Count(), 0);
    // With no tasks left, the editor is disabled and holds no task.
    QVERIFY(!page.editor->isEnabled());
    QVERIFY(page.editor->EditedTask() == nullptr);
    QVERIFY(page.editor->ChannelTable(1)->Rows().isEmpty());
}

void TestMonitorPlans::failedWritesAreTold()
{
    const QString told = CatalogueText("Tip.The monitor plans could not be saved!");
    // A scheme that failed to load (no idCreator) is never written over.
    {
        const QByteArray broken = "<?xml version=\"1.0\"?><MonitorScheme><Tasks>"
                                  "<Task id=\"3\" name=\"A\" windows=\"1\"/></Tasks></MonitorScheme>";
        // Load reports failure for this file; the page is built anyway.
        QVERIFY(!m_folder->Load(broken));
        Page page;
        page.list->newItem();
        page.editor->NameEdit()->setText(QStringLiteral("X"));
        plantest::Prompts prompts;
        QVERIFY(!page.editor->SaveCurrentTask());
        page.list->SaveTasks();
        // One prompt comes from the refused save current and one from SaveTasks. The file stays
        // byte for byte the same.
        QCOMPARE(prompts.texts, (QStringList{told, told}));
        QCOMPARE(m_folder->Contents(), broken);
        QVERIFY(plantest::TakeOperationLog().isEmpty());
    }
    // A folder that cannot be written (gone): save current, save all and
    // delete are each told, nothing is logged.
    QVERIFY(m_folder->Load(plantest::TwoTasksXml()));
    Page page;
    // The folder is removed after the page is built, so only the writes fail.
    QVERIFY(QDir(m_folder->dir.path()).removeRecursively());
    plantest::Prompts prompts;
    QVERIFY(!page.editor->SaveCurrentTask());
    QVERIFY(page.list->SaveTasks() != 0);
    page.list->removeItem(page.list->ItemAt(1));
    // One prompt each for save current, save all and the delete.
    QCOMPARE(prompts.texts, (QStringList{told, told, told}));
    QVERIFY(plantest::TakeOperationLog().isEmpty());
    // Memory keeps the change.
    QCOMPARE(TaskIds(CDataCenter::GetInstance()->GetMonitorScheme()), QList<int>{3});
}

QTEST_MAIN(TestMonitorPlans)
#include "tst_monitorplans.moc"
