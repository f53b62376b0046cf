// The operator opens a dialog in the running client and types at once,
// without clicking into it: the keys reach the dialog's first field, and the
// Space typed does not close it. The whole client runs on the default data
// in a temporary tree laid out as an installation (support/ClientTree.h);
// this executable links itself into the tree and runs there as a child that
// calls RunClient with the real log-in ("admin" logs in by itself).
//
// Devices -> Add group: with the top group clicked, a click on "Add group";
// "a b" typed at once is the new group's name, Return leaves the dialog
// open, and OK adds the group "a b". User menu -> Change password: a click
// on the key button, then on the menu's entry; "a b" typed at once is in the
// old-password field, and the close button still closes the dialog with the
// mouse. Every key and click goes where the window system sends it.

#include "devices/DeviceManagePage.h"
#include "devices/GroupManagerWidget.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/login/ChangePW.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"
#include "support/EventRound.h"
#include "support/FocusKeys.h"
#include "support/LiveTestSupport.h"
#include "uikit/Buttons.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace {

const char kChildSwitch[] = "--dialogkeys-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
const char kTyped[] = "a b";

using clientchild::Check;

// What the operator saw of a dialog that came up.
struct TYPED {
    bool came = false;      // the dialog came up as the active window
    bool keysWent = false;  // every key had a window to go to
    QString text;           // the field after the keys
    bool openAfterSpace = false;
    bool openAfterReturn = false;
};

// From inside the dialog's own loop: waits for a `Dialog` to come up as the
// active window, types at once (Space included), then Return when asked,
// and hands the dialog, still open or not, to `finish`. A dialog that did
// not come is ended, so the run goes on to report it.
template <typename Dialog>
void TypeAtOnce(TYPED *typed, const std::function<QLineEdit *(Dialog *)> &field, bool pressReturn,
                const std::function<void(Dialog *)> &finish)
{
    QPointer<Dialog> dialog;
    typed->came = livetest::WaitUntil([&dialog] {
        dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        return dialog && QApplication::activeWindow() == dialog;
    });
    if (!typed->came || !eventround::Settle()) {
        clientchild::RejectActiveModal();
        return;
    }
    typed->keysWent = focuskeys::Type(QString::fromLatin1(kTyped));
    typed->openAfterSpace = dialog && dialog->isVisible();
    if (dialog && pressReturn) {
        typed->keysWent = focuskeys::Press(Qt::Key_Return) && typed->keysWent;
        typed->openAfterReturn = dialog && dialog->isVisible();
    }
    if (!dialog)
        return;
    typed->text = field(dialog)->text();
    finish(dialog);
    if (dialog && dialog->isVisible())
        dialog->reject();
}

void CheckTyped(const TYPED &typed, const QString &what, bool pressedReturn)
{
    Check(typed.came, QStringLiteral("%1 comes up as the active window").arg(what));
    Check(typed.keysWent && typed.text == QLatin1String(kTyped),
          QStringLiteral("the keys typed at once reach its first field (\"%1\")").arg(typed.text));
    Check(typed.openAfterSpace, QStringLiteral("Space leaves %1 open").arg(what));
    if (pressedReturn)
        Check(typed.openAfterReturn, QStringLiteral("Return leaves %1 open").arg(what));
}

bool TreeShows(QTreeWidget *tree, const QString &name)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == name)
            return true;
    return false;
}

void AddGroupTypedAtOnce(CMainWidget &window)
{
    focuskeys::Click(window.TabButton(TAB_DEVICE));
    auto *page = qobject_cast<CDeviceManagePage *>(window.Page(PAGE_DEVICE));
    Check(page && page->isVisible(), QStringLiteral("the Devices tab shows the device page"));
    if (!page)
        return;
    QTreeWidget *tree = page->GroupPage()->Tree();
    QTreeWidgetItem *top = tree->topLevelItem(0);
    Check(top != nullptr, QStringLiteral("the group tree has a top group"));
    if (!top)
        return;
    focuskeys::Click(tree->viewport(), tree->visualItemRect(top).center());
    Check(tree->currentItem() == top, QStringLiteral("the click makes the top group the current one"));

    TYPED typed;
    QTimer::singleShot(0, page, [&typed] {
        TypeAtOnce<CGroupAddDialog>(
            &typed, [](CGroupAddDialog *d) { return d->m_edGroupName; }, true,
            [](CGroupAddDialog *d) { focuskeys::Click(d->m_btnOK); });
    });
    focuskeys::Click(page->GroupPage()->m_btnAdd);
    CheckTyped(typed, QStringLiteral("the add group dialog"), true);
    Check(TreeShows(tree, QString::fromLatin1(kTyped)), QStringLiteral("OK adds the group typed"));
}

void ChangePasswordTypedAtOnce(CMainWidget &window)
{
    TYPED typed;
    bool entry = false;
    // The menu's loop, then the dialog's inside it.
    QTimer::singleShot(0, &window, [&] {
        QMenu *menu = nullptr;
        livetest::WaitUntil([&menu] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        });
        QAction *change = nullptr;
        if (menu)
            for (QAction *action : menu->actions())
                if (action->data().toInt() == MENU_CHANGE_PASSWORD)
                    change = action;
        entry = change != nullptr;
        if (!change) {
            if (menu)
                menu->close();
            return;
        }
        QTimer::singleShot(0, menu, [&typed] {
            TypeAtOnce<ChangePW>(
                &typed, [](ChangePW *d) { return d->findChild<QLineEdit *>(QStringLiteral("m_originPW")); }, false,
                [](ChangePW *d) { focuskeys::Click(d->CloseButton()); });
        });
        focuskeys::Click(menu, menu->actionGeometry(change).center());
    });
    focuskeys::Click(window.KeyMenuButton());
    Check(entry, QStringLiteral("the user menu offers the password change"));
    CheckTyped(typed, QStringLiteral("the password change"), false);
}

void Drive(CMainWidget &window)
{
    window.windowHandle()->requestActivate();
    Check(livetest::WaitUntil([&window] { return QApplication::activeWindow() == &window; }),
          QStringLiteral("the main window is the active window"));
    AddGroupTypedAtOnce(window);
    ChangePasswordTypedAtOnce(window);
}

} // namespace

class TestDialogKeys : public QObject
{
    Q_OBJECT
private slots:
    void keysTypedAtOnceReachTheDialog();
};

void TestDialogKeys::keysTypedAtOnceReachTheDialog()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_keys"));
    QVERIFY(!program.isEmpty());
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), tree.ShippedEnvironment(), 240000);
    const QByteArray report = run.output + "\nstarted " + QByteArray::number(run.started) + ", ended in time "
                              + QByteArray::number(run.ended) + ", exited with 0 " + QByteArray::number(run.clean);
    QVERIFY2(run.clean && !run.output.contains("FAIL:"), report.constData());
    QVERIFY2(run.output.contains("PASS: OK adds the group typed"), report.constData());
    QVERIFY2(run.output.contains("PASS: Space leaves the password change open"), report.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr, [](CMainWidget &window, const QStringList &) {
            Drive(window);
        });
    QCoreApplication app(argc, argv);
    TestDialogKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogkeys.moc"
