// The business page: its sections by the user's rights, the opening of the
// tab, switching sections, the e-map page's question when its section is
// left with unsaved changes, and the wiring of the task list and the plan
// editor.
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/UserInfoStore.h"
#include "alarms/AlarmLinkagePage.h"
#include "emap/EMapEditPage.h"
#include "emap/EditMapSources.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "plans/BusManagePage.h"
#include "plans/MonitorPlanWidget.h"
#include "plans/MonitorTaskList.h"
#include "support/ButtonListLayout.h"
#include "support/EmapFixture.h"
#include "support/PlanFixture.h"
#include "tvwall/GridPanel.h"
#include "tvwall/TVWall.h"
#include "tvwall/TVWallOption.h"
#include "tvwall/TVWallPage.h"
#include "uikit/ToolBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using plantest::Text;

namespace {

// Sets the data center's user name and that user's rights mask. A CBusManagePage built afterwards
// picks its sections from these, so each test calls this before constructing the page.
void LogIn(const char *user, int power)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetUserName(QString::fromLatin1(user));
    dc->GetUserInfo()->UserPower = power;
}

// Collects the toolbox titles in order, so one comparison checks both which sections exist and the
// order they come in.
QStringList SectionTitles(const CBusManagePage &page)
{
    QStringList titles;
    for (int i = 0; i < page.ToolBox()->Count(); ++i)
        titles << page.ToolBox()->Item(i)->Title();
    return titles;
}

} // namespace

class TestBusManagePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void sectionsByRights_data();
    void sectionsByRights();
    void openingReturnsToFirstSection();
    void sidePaneFollowsSkin();
    void sameSectionAgainShowsItsPageAgain();
    void leavingEMapAsksOnlyWhenChanged();
    void editorAndListAreWired();
    void alarmSectionClosesOnSecondChoice();
    void tvWallPagesAreWired();
    void tourAddButtonClearOfEntries_data();
    void tourAddButtonClearOfEntries();

private:
    std::unique_ptr<plantest::SchemeFolder> m_folder;
};

// Registers the tree node type and adds the plan devices. Device 50, "Wall Decoder", is the one
// tvWallPagesAreWired expects to find in the alarm page's decoder box.
void TestBusManagePage::initTestCase()
{
    RegisterTreeItemNode();
    plantest::AddPlanDevices();
    treetest::AddDevice({50, 0, "Wall Decoder", 4, DEVICE_TYPE_HVR, 0, 0, 0, "10.0.0.50"});
}

// Each test gets a fresh scheme folder holding two tasks, and the data directory points at it. The
// list therefore starts with two entries, and saved files land there.
void TestBusManagePage::init()
{
    m_folder = std::make_unique<plantest::SchemeFolder>();
    QVERIFY(m_folder->Load(plantest::TwoTasksXml()));
    CDataCenter::GetInstance()->SetDataDirectory(m_folder->dir.path());
    // Tour plan and e-map: the tour section comes first.
    LogIn("clerk", 0x81);
    // init() resets the side to the left for every test, because sidePaneFollowsSkin leaves
    // nLeftRight at 1 when it ends.
    CAppContext::Instance()->nLeftRight = 0;
}

// Deferred deletes are flushed before the folder is dropped. The operation log is then taken and
// thrown away, so a test never sees entries left by the one before.
void TestBusManagePage::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_folder.reset();
    plantest::TakeOperationLog();
}

void TestBusManagePage::cleanupTestCase()
{
    // Destroys the device list model singleton once, after every test has run.
    CMyDeviceListModel::DestroyInstance();
}

// The rights masks as bits: 0xFF gives all five sections, in the order storage, tour, TV wall,
// e-map, alarm. 0xDF clears only bit 5 (0x20), and only the TV wall goes. 0x81 is bits 0 and 7,
// which gives tour and e-map. 0x40, 0x08, 0x80 and 0x01 each give the single section named in
// their row.
void TestBusManagePage::sectionsByRights_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("power");
    QTest::addColumn<QStringList>("sections");
    const QStringList both{CatalogueText("busm.tourplan"), CatalogueText("busm.EMap")};
    const QStringList all{CatalogueText("busm.storagemanage"), CatalogueText("busm.tourplan"),
                          CatalogueText("busm.TVWall"), CatalogueText("busm.EMap"), CatalogueText("busm.AlarmLink")};
    QStringList noWall = all;
    // Index 2 of the full list is the TV-wall title.
    noWall.removeAt(2);
    QTest::newRow("administrator") << "admin" << 0xFF << all;
    QTest::newRow("administrator without bit 5") << "Admin" << 0xDF << noWall;
    QTest::newRow("rights 0 and 7") << "clerk" << 0x81 << both;
    QTest::newRow("alarm linkage only") << "clerk" << 0x40 << QStringList{CatalogueText("busm.AlarmLink")};
    QTest::newRow("backup only") << "clerk" << 0x08 << QStringList{CatalogueText("busm.storagemanage")};
    QTest::newRow("e-map only") << "clerk" << 0x80 << QStringList{CatalogueText("busm.EMap")};
    QTest::newRow("monitor plan only") << "clerk" << 0x01 << QStringList{CatalogueText("busm.tourplan")};
}

void TestBusManagePage::sectionsByRights()
{
    QFETCH(QString, user);
    QFETCH(int, power);
    QFETCH(QStringList, sections);
    LogIn(user.toLatin1().constData(), power);
    CBusManagePage page;
    QCOMPARE(SectionTitles(page), sections);
    // One past the last section names none, so SectionKind returns -1. For example, with two
    // sections, index 2 gives -1.
    QCOMPARE(page.SectionKind(sections.size()), -1);
    // A task list exists exactly when the tour section is among the sections.
    QCOMPARE(page.TaskList() != nullptr, sections.contains(CatalogueText("busm.tourplan")));
    // No page before the tab opens.
    QVERIFY(page.ShownPage() == nullptr);
}

void TestBusManagePage::openingReturnsToFirstSection()
{
    CBusManagePage page;
    page.resize(1200, 700);
    // Opening the tab selects section 0, shows the plan editor and makes it edit the list's first
    // task.
    page.slot_showBusImage();
    QCOMPARE(page.ToolBox()->CurrentIndex(), 0);
    QVERIFY(page.PlanEditor());
    QCOMPARE(page.ShownPage(), static_cast<QWidget *>(page.PlanEditor()));
    QCOMPARE(page.PlanEditor()->EditedTask(), page.TaskList()->Task(page.TaskList()->ItemAt(0)));

    // The state is moved off the defaults (task 1, e-map section) so that opening again can be
    // seen to reset both.
    page.TaskList()->SetCurrentIndex(1);
    page.ToolBox()->setCurrentItem(page.SectionIndex(CBusManagePage::KIND_EMAP));
    QCOMPARE(page.ShownPage(), static_cast<QWidget *>(page.EMapPage()));
    CMonitorPlanWidget *editor = page.PlanEditor();
    CEMapEditPage *emap = page.EMapPage();

    page.slot_showBusImage();
    QCOMPARE(page.ToolBox()->CurrentIndex(), 0);
    QCOMPARE(page.ShownPage(), static_cast<QWidget *>(editor));
    QCOMPARE(page.TaskList()->CurrentIndex(), 0);
    QCOMPARE(editor->EditedTask(), page.TaskList()->Task(page.TaskList()->ItemAt(0)));
    QVERIFY(emap->isHidden());
    // Pages are made once.
    page.ToolBox()->setCurrentItem(1);
    QCOMPARE(page.EMapPage(), emap);

    // An index that names no section shows nothing and keeps the page.
    page.switchPage(7);
    // Both 7 and -1 lie outside the two sections, so the e-map stays shown.
    page.switchPage(-1);
    QCOMPARE(page.ShownPage(), static_cast<QWidget *>(emap));
}

// Each pass builds, shows and waits for the page so its geometry is laid out. The pane counts as
// on the right when its x passes half the width, for example x > 500 at width 1000.
void TestBusManagePage::sidePaneFollowsSkin()
{
    for (int leftright : {0, 1}) {
        CAppContext::Instance()->nLeftRight = leftright;
        CBusManagePage page;
        page.resize(1000, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const bool right = page.OptionPane()->x() > page.width() / 2;
        QCOMPARE(right, leftright != 0);
    }
}

// Section 0 is already current after opening. Choosing it again still shows the editor and puts
// the task list back to its first entry.
void TestBusManagePage::sameSectionAgainShowsItsPageAgain()
{
    CBusManagePage page;
    page.slot_showBusImage();
    page.TaskList()->SetCurrentIndex(1);
    page.ToolBox()->setCurrentItem(0);
    QCOMPARE(page.ShownPage(), static_cast<QWidget *>(page.PlanEditor()));
    QVERIFY(!page.PlanEditor()->isHidden());
    QCOMPARE(page.TaskList()->CurrentIndex(), 0);
}

// The maps folder sits under the data directory set in init. It gets pictures and a map.info with
// one scene holding a single picture element.
void TestBusManagePage::leavingEMapAsksOnlyWhenChanged()
{
    const QString maps = m_folder->dir.path() + QStringLiteral("/maps");
    QVERIFY(emaptest::WritePictures(maps));
    QVERIFY(emaptest::WriteFile(maps + QStringLiteral("/map.info"),
                                emaptest::MapInfo("<SCENE id=\"10001\"><IIMG id=\"10002\" posx=\"5\" posy=\"6\" name=\"Yard\" /></SCENE>")));
    const QString question = CatalogueText("Tip.The map setting has changed,do you want to save now?");
    CBusManagePage page;
    page.slot_showBusImage();
    const int emapIndex = page.SectionIndex(CBusManagePage::KIND_EMAP);
    page.ToolBox()->setCurrentItem(emapIndex);
    CEMapEditPage *emap = page.EMapPage();
    {
        // This block records prompts while the e-map section is left without changes; none may
        // appear.
        plantest::Prompts prompts;
        page.ToolBox()->setCurrentItem(0);
        QVERIFY(prompts.texts.isEmpty());
    }
    page.ToolBox()->setCurrentItem(emapIndex);
    CMyListWidgetItem *hall = static_cast<CMyListWidgetItem *>(emap->PictureList()->item(0));
    emap->switchMapScene(hall->GetElement());
    // Switching to the first picture's scene and clearing it marks the map changed, as the next
    // check confirms.
    emap->on_clearBtn_clicked();
    QVERIFY(emap->IsChanged());
    {
        // Opening the tab again from the e-map section asks too; Cancel
        // throws the changes away and reloads the maps.
        plantest::Prompts prompts(0);
        page.slot_showBusImage();
        QCOMPARE(prompts.texts, QStringList{question});
        QVERIFY(!emap->IsChanged());
    }
    page.ToolBox()->setCurrentItem(emapIndex);
    emap->switchMapScene(static_cast<CMyListWidgetItem *>(emap->PictureList()->item(0))->GetElement());
    emap->on_clearBtn_clicked();
    // Answered with 1 this time. After this answer too, leaving the section asks the same question
    // once and clears the changed flag.
    plantest::Prompts prompts(1);
    page.ToolBox()->setCurrentItem(0);
    QCOMPARE(prompts.texts, QStringList{question});
    QVERIFY(!emap->IsChanged());
}

// The list starts with the two fixture tasks A and B. newItem adds a third at index 2, and the
// editor takes it as a new task.
void TestBusManagePage::editorAndListAreWired()
{
    CBusManagePage page;
    page.slot_showBusImage();
    CMonitorTaskList *list = page.TaskList();
    CMonitorPlanWidget *editor = page.PlanEditor();
    list->newItem();
    QVERIFY(editor->IsNewTask());
    QCOMPARE(editor->EditedTask(), list->Task(list->ItemAt(2)));
    editor->NameEdit()->setText(QStringLiteral("Evening"));
    // Saving renames the list entry. The file on disk, whose load is expected to return 0, then
    // holds the new task beside A and B.
    editor->on_saveAllBtn_clicked();
    QCOMPARE(list->ItemAt(2)->Text(), QStringLiteral("Evening"));
    XMLMonitorScheme file;
    QCOMPARE(file.LoadFromFile(m_folder->Path().toUtf8().constData()), 0);
    QVERIFY(file.HasTaskName("Evening"));
    QVERIFY(file.HasTaskName("A"));
    QVERIFY(file.HasTaskName("B"));
}

// With mask 0x40 the alarm section is section 0. Opening the tab shows its page and emits one
// refresh.
void TestBusManagePage::alarmSectionClosesOnSecondChoice()
{
    LogIn("clerk", 0x40);  // alarm linkage only: no TV-wall section
    CBusManagePage page;
    page.resize(1200, 700);
    page.show();
    QSignalSpy refreshed(&page, &CBusManagePage::sig_RefreshAlarmSourceList);
    page.slot_showBusImage();
    QVERIFY(page.AlarmLinkPage());
    QCOMPARE(page.ShownPage(), static_cast<QWidget *>(page.AlarmLinkPage()));
    QCOMPARE(refreshed.count(), 1);
    // Made for the decoder list, never shown, without an option pane.
    QVERIFY(page.TVWallPage() && page.TVWallPage()->isHidden());
    QVERIFY(page.TVWallOption() == nullptr);

    // Choosing the open section again closes it: no page is shown, the item is unchecked and no
    // refresh is emitted.
    page.ToolBox()->setCurrentItem(0);
    QVERIFY(page.ShownPage() == nullptr);
    QVERIFY(page.AlarmLinkPage()->isHidden());
    QVERIFY(!page.ToolBox()->Item(0)->isChecked());
    QCOMPARE(refreshed.count(), 1);

    // A third choice opens it again and emits a second refresh.
    page.ToolBox()->setCurrentItem(0);
    QCOMPARE(page.ShownPage(), static_cast<QWidget *>(page.AlarmLinkPage()));
    QCOMPARE(refreshed.count(), 2);
}

void TestBusManagePage::tvWallPagesAreWired()
{
    // The 0xFF mask makes all five sections, so the TV wall and alarm sections both exist.
    LogIn("admin", 0xFF);
    CBusManagePage page;
    page.resize(1400, 800);
    page.show();
    page.slot_showBusImage();
    page.ToolBox()->setCurrentItem(page.SectionIndex(CBusManagePage::KIND_TVWALL));
    CTVWallPage *wall = page.TVWallPage();
    QVERIFY(wall && !wall->isHidden());
    QCOMPARE(page.ShownPage(), static_cast<QWidget *>(wall));
    // The option pane switches the page's edit mode.
    emit page.TVWallOption()->editModeChanged(TOUR_CONFIG_MODE);
    QVERIFY(!wall->wall()->panel()->editMode());
    emit page.TVWallOption()->editModeChanged(TVWALL_CONFIG_MODE);
    QVERIFY(wall->wall()->panel()->editMode());

    // A TV-wall save refills the alarm page's decoder box.
    page.ToolBox()->setCurrentItem(page.SectionIndex(CBusManagePage::KIND_ALARMLINK));
    CAlarmLinkagePage *alarms = page.AlarmLinkPage();
    QVERIFY(alarms);
    // Moving to the alarm section keeps the same TV-wall page object.
    QCOMPARE(page.TVWallPage(), wall);
    CDataCenter::GetInstance()->m_tvWallDecoderIds = {50};
    // Device 50 is listed as a wall decoder before the save signal, so the refill can find "Wall
    // Decoder".
    emit wall->updateDecorderSetting();
    QVERIFY(alarms->DecoderList()->findText(QStringLiteral("Wall Decoder")) >= 0);
    // The data center is a singleton shared by later tests, so the decoder ids are cleared again.
    CDataCenter::GetInstance()->m_tvWallDecoderIds.clear();
}

void TestBusManagePage::tourAddButtonClearOfEntries_data()
{
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<int>("added");
    // The page in the client's smallest window and in a 1920x1080 one.
    const QSize smallest(1120, 610), full(1920, 990);
    // Four counts at two sizes make eight rows.
    for (const int added : {0, 1, 3, 12}) {
        QTest::addRow("smallest window, %d added", added) << smallest << added;
        QTest::addRow("1920x1080, %d added", added) << full << added;
    }
}

// In the tour section (all sections made) the task list's add button covers
// no task, and the section has room for it below the tasks while they fit.
void TestBusManagePage::tourAddButtonClearOfEntries()
{
    QFETCH(QSize, pageSize);
    QFETCH(int, added);
    // Admin with every right builds every section, which leaves the tour section the least room.
    LogIn("admin", 0xff);
    CBusManagePage page;
    page.resize(pageSize);
    page.show();
    page.slot_showBusImage();
    page.ToolBox()->setCurrentItem(page.SectionIndex(CBusManagePage::KIND_TOURPLAN));
    CMonitorTaskList *list = page.TaskList();
    QVERIFY(list && list->isVisible());
    for (int n = 0; n < added; ++n)
        list->AddButton()->click();
    QCOMPARE(list->Count(), 2 + added);
    // Posted events are processed before the geometry is read, so the added rows are laid out.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    const QRect button = list->AddButton()->geometry();
    // The button must lie inside the list widget itself.
    QVERIFY(list->rect().contains(button));
    QVERIFY2(listlayout::CoveredRows(*list).isEmpty(), qPrintable(listlayout::CoveredRows(*list)));
    // A scroll maximum of 0 means every task fits. The button must then start below the last task,
    // for example a top of at least 181 when the last task ends at 180.
    if (list->verticalScrollBar()->maximum() == 0) {
        const QRect last = listlayout::LastEntry(*list);
        QVERIFY2(button.top() > last.bottom(),
                 qPrintable(QStringLiteral("button at %1, last task ends at %2").arg(button.top()).arg(last.bottom())));
    } else {
        // Many tasks scroll above the button; the last one can be shown whole.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QVERIFY(list->viewport()->geometry().contains(listlayout::LastEntry(*list)));
        QVERIFY2(listlayout::CoveredRows(*list).isEmpty(), qPrintable(listlayout::CoveredRows(*list)));
    }
    // The whole list must lie inside the page, so even the smallest window does not clip it.
    QVERIFY(page.rect().contains(QRect(list->mapTo(&page, QPoint(0, 0)), list->size())));
}

QTEST_MAIN(TestBusManagePage)
#include "tst_busmanagepage.moc"
