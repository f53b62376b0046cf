// The operator opens a dialog in the running client and types at once,
// without clicking into it: the keys reach the dialog's first field, the
// Space typed does not close it, and Return is OK. The whole client runs on
// the default data in a temporary tree laid out as an installation
// (support/ClientTree.h); this executable links itself into the tree and
// runs there as a child that calls RunClient with the real log-in ("admin"
// logs in by itself, with the empty password of a new install).
//
// Devices -> Add group: with the top group clicked, a click on "Add group";
// "a b" typed at once is the new group's name, and Return adds the group
// "a b" and closes the dialog. User menu -> Change password: a click on the
// key button, then on the menu's entry; "a b" typed at once is in the
// old-password field, and Return checks it as OK does (a wrong password:
// the dialog says so and stays open). The old password cleared, a new one
// typed twice (Tab to each edit) and Return change the password and close
// the dialog. Every key and click goes where the window system sends it.

#include "devices/DeviceManagePage.h"
#include "devices/GroupManagerWidget.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/UserInfoStore.h"
#include "mainwindow/login/ChangePW.h"
#include "mainwindow/login/UserPasswords.h"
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
    int resultAfterReturn = -1;  // the dialog's result once Return went
};

// From inside the dialog's own loop: waits for a `Dialog` to come up as the
// active window, types at once (Space included), then Return, and hands the
// dialog, still open or not, to `finish` if given. A dialog that did not
// come, or that is still open after `finish`, is ended, so the run goes on
// to report it.
template <typename Dialog>
void TypeAtOnce(TYPED *typed, const std::function<QLineEdit *(Dialog *)> &field,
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
    if (!dialog)
        return;
    typed->text = field(dialog)->text();
    if (typed->openAfterSpace) {
        typed->keysWent = focuskeys::Press(Qt::Key_Return) && eventround::Settle() && typed->keysWent;
        typed->openAfterReturn = dialog && dialog->isVisible();
        if (dialog)
            typed->resultAfterReturn = dialog->result();
    }
    if (dialog && finish)
        finish(dialog);
    if (dialog && dialog->isVisible())
        dialog->reject();
}

void CheckTyped(const TYPED &typed, const QString &what)
{
    Check(typed.came, QStringLiteral("%1 comes up as the active window").arg(what));
    Check(typed.keysWent && typed.text == QLatin1String(kTyped),
          QStringLiteral("the keys typed at once reach its first field (\"%1\")").arg(typed.text));
    Check(typed.openAfterSpace, QStringLiteral("Space leaves %1 open").arg(what));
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
        TypeAtOnce<CGroupAddDialog>(&typed, [](CGroupAddDialog *d) { return d->m_edGroupName; }, {});
    });
    focuskeys::Click(page->GroupPage()->m_btnAdd);
    CheckTyped(typed, QStringLiteral("the add group dialog"));
    Check(!typed.openAfterReturn && typed.resultAfterReturn == QDialog::Accepted,
          QStringLiteral("Return is OK in the add group dialog: it closes accepted"));
    Check(TreeShows(tree, QString::fromLatin1(kTyped)), QStringLiteral("Return adds the group typed"));
}

// After Return on the wrong old password: clears it (the right one is
// empty), types a new password twice, each edit reached by Tab, and presses
// Return.
struct CHANGED {
    QStringList promptsAfterWrong;  // the prompts once Return went on "a b"
    bool keysWent = false;
    bool closed = false;
    int result = -1;
};

void ChangeWithKeys(ChangePW *dialog, const QStringList &prompts, CHANGED *changed)
{
    changed->promptsAfterWrong = prompts;
    QPointer<ChangePW> d(dialog);
    bool went = true;
    for (int k = 0; k < 3; ++k)
        went = focuskeys::Press(Qt::Key_Backspace) && went;
    went = went && focuskeys::Press(Qt::Key_Tab) && focuskeys::Type(QStringLiteral("n1"));
    went = went && focuskeys::Press(Qt::Key_Tab) && focuskeys::Type(QStringLiteral("n1"));
    went = went && d && d->OldPasswordEdit()->text().isEmpty() && d->ConfirmEdit()->text() == QLatin1String("n1");
    changed->keysWent = went && focuskeys::Press(Qt::Key_Return) && eventround::Settle();
    changed->closed = d && d->isHidden();
    if (d)
        changed->result = d->result();
}

bool StoredPasswordIs(const QString &password)
{
    const CUserInfoStore *record = CDataCenter::GetInstance()->GetUserInfo();
    const QByteArray stored(record->UserPassword,
                            static_cast<int>(qstrnlen(record->UserPassword, sizeof record->UserPassword)));
    return StoredPasswordMatches(stored, password);
}

void ChangePasswordTypedAtOnce(CMainWidget &window, const QStringList &prompts)
{
    TYPED typed;
    CHANGED changed;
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
        QTimer::singleShot(0, menu, [&typed, &changed, &prompts] {
            TypeAtOnce<ChangePW>(
                &typed, [](ChangePW *d) { return d->findChild<QLineEdit *>(QStringLiteral("m_originPW")); },
                [&changed, &prompts](ChangePW *d) { ChangeWithKeys(d, prompts, &changed); });
        });
        focuskeys::Click(menu, menu->actionGeometry(change).center());
    });
    focuskeys::Click(window.KeyMenuButton());
    Check(entry, QStringLiteral("the user menu offers the password change"));
    CheckTyped(typed, QStringLiteral("the password change"));
    const QStringList wrong{CatalogueText("Tip.The password error!")};
    Check(typed.openAfterReturn && changed.promptsAfterWrong == wrong,
          QStringLiteral("Return checks the old password as OK does (%1 prompt(s): %2)")
              .arg(changed.promptsAfterWrong.size())
              .arg(changed.promptsAfterWrong.join(QLatin1String(" | "))));
    Check(changed.keysWent && changed.closed && changed.result == QDialog::Accepted
              && prompts == wrong && StoredPasswordIs(QStringLiteral("n1")),
          QStringLiteral("Return changes the password and closes the password change"));
}

void Drive(CMainWidget &window, const QStringList &prompts)
{
    window.windowHandle()->requestActivate();
    Check(livetest::WaitUntil([&window] { return QApplication::activeWindow() == &window; }),
          QStringLiteral("the main window is the active window"));
    AddGroupTypedAtOnce(window);
    ChangePasswordTypedAtOnce(window, prompts);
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
    QVERIFY2(run.output.contains("PASS: Return adds the group typed"), report.constData());
    QVERIFY2(run.output.contains("PASS: Return changes the password and closes the password change"),
             report.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr, [](CMainWidget &window, const QStringList &prompts) {
            Drive(window, prompts);
        });
    QCoreApplication app(argc, argv);
    TestDialogKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogkeys.moc"
