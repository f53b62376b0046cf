// The whole client on a copy of the default data in a temporary tree laid
// out as an installation (support/ClientTree.h): this executable links
// itself into the tree and runs there as a child that calls RunClient with
// the real log-in ("admin" logs in automatically). The child opens the
// Business tab, builds a tour in the plan editor, saves it, walks to the
// e-map section, comes back, and closes the client; it ends with the number
// of failed checks. The parent then reads MonitorScheme.xml of the tree.
#include "core/records/TreeItemNode.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "emap/EMapEditPage.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "plans/BusManagePage.h"
#include "plans/MonitorPlanWidget.h"
#include "plans/MonitorTaskList.h"
#include "plans/StorePlanPage.h"
#include "uikit/SliderSplitterTree.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "support/PlanFixture.h"
#include "uikit/TipsDlg.h"
#include "uikit/ToolBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

using plantest::Channel;

namespace {

const char kChildSwitch[] = "--business-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";

using clientchild::Check;

void WalkBusiness(CMainWidget &window)
{
    window.TabButton(TAB_BUSINESS)->click();
    CBusManagePage *page = qobject_cast<CBusManagePage *>(window.Page(PAGE_BUSINESS));
    Check(page != nullptr, QStringLiteral("the Business tab shows the business page"));
    if (!page)
        return;
    Check(window.CurrentCenterPage() == page && page->isVisible(), QStringLiteral("the business page is shown"));
    Check(page->SectionIndex(CBusManagePage::KIND_STORAGE) == 0 && page->SectionIndex(CBusManagePage::KIND_TOURPLAN) == 1
              && page->SectionIndex(CBusManagePage::KIND_EMAP) == 2,
          QStringLiteral("the administrator has the storage, tour-plan and e-map sections"));
    CStorePlanPage *storage = page->StoragePage();
    Check(storage && storage->isVisible() && page->ShownPage() == storage,
          QStringLiteral("the storage section opens first, with its page"));
    if (storage)
        Check(storage->DeviceTree()->model() && storage->DeviceTree()->model()->rowCount() > 0,
              QStringLiteral("the storage page shows the device tree"));
    // Pictures for a look at the pages (a path given in the environment).
    const QString shot = qEnvironmentVariable("OVX_PLANS_SHOT");
    if (!shot.isEmpty()) {
        QCoreApplication::sendPostedEvents();
        window.grab().save(shot + QStringLiteral(".storage.png"));
    }
    page->ToolBox()->setCurrentItem(1);
    CMonitorPlanWidget *editor = page->PlanEditor();
    CMonitorTaskList *list = page->TaskList();
    Check(editor && editor->isVisible(), QStringLiteral("the plan editor shows in the tour-plan section"));
    if (!editor || !list)
        return;
    Check(!editor->isEnabled(), QStringLiteral("without tasks the editor is disabled"));
    list->AddButton()->click();
    Check(editor->isEnabled() && editor->IsNewTask(), QStringLiteral("the add button gives the editor a new task"));
    editor->NameEdit()->setText(QStringLiteral("Front tour"));
    editor->WindowCountBox()->setCurrentText(QStringLiteral("4"));
    editor->ChannelTable(1)->AddDroppedNodes({Channel(3, 0), Channel(3, 1)});
    editor->ChannelTable(2)->AddDroppedNodes({Channel(6, 0)});
    editor->changeCurrentWnd(0);
    editor->WindowTable()->RowAt(0)->ShowDetail(true);
    editor->SaveCurrentButton()->click();
    Check(list->ItemAt(0) && list->ItemAt(0)->Text() == QLatin1String("Front tour"),
          QStringLiteral("saving names the list entry"));
    if (!shot.isEmpty()) {
        QCoreApplication::sendPostedEvents();
        window.grab().save(shot + QStringLiteral(".tour.png"));
    }

    page->ToolBox()->setCurrentItem(2);
    Check(page->EMapPage() && page->EMapPage()->isVisible() && editor->isHidden(),
          QStringLiteral("the e-map section shows the e-map editor"));
    window.TabButton(TAB_MONITOR)->click();
    window.TabButton(TAB_BUSINESS)->click();
    Check(page->ShownPage() == storage, QStringLiteral("opening the tab again returns to the first section"));
    page->ToolBox()->setCurrentItem(1);
    Check(page->ShownPage() == editor && list->CurrentIndex() == 0,
          QStringLiteral("the tour section selects the first task again"));
}

int RunChild(char *program)
{
    return clientchild::RunClientChild(program, [](CMainWidget &window, QStringList &prompts) {
        WalkBusiness(window);
        Check(prompts.isEmpty(), QStringLiteral("no prompt on the way (%1)").arg(prompts.join(QLatin1Char('|'))));
        window.on_closeBtn_clicked(false, false);
    });
}

} // namespace

class TestBusinessClient : public QObject
{
    Q_OBJECT
private slots:
    void tourPlanFromTheBusinessTab();
};

void TestBusinessClient::tourPlanFromTheBusinessTab()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_plans"));
    QVERIFY(!program.isEmpty());
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), tree.Environment(), 120000);
    const QByteArray &output = run.output;
    QVERIFY2(run.clean, output.constData());
    QVERIFY2(output.contains("PASS: the client ends with 0"), output.constData());

    XMLMonitorScheme scheme;
    QCOMPARE(scheme.LoadFromFile((tree.User() + QStringLiteral("/admin/MonitorScheme.xml")).toUtf8().constData()), 0);
    XMLTask *task = scheme.FindTaskByName("Front tour");
    QVERIFY(task);
    QCOMPARE(task->GetWindowCount(), 4);
    QCOMPARE(int(task->GetWindow(0)->Channels().size()), 2);
    QCOMPARE(task->GetWindow(0)->Channels().back()->no, 1);
    QCOMPARE(task->GetWindow(1)->Channels().front()->id, 6);
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestBusinessClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_businessclient.moc"
