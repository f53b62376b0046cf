// The log-in dialog over a temporary users folder: the stored choices of
// Config.ini and what the operator types, wrong passwords that load and write
// nothing, user folders found without regard to case, automatic log-in, the
// keys, and a log-in typed on the keyboard.

#include "mainwindow/login/LoginDialog.h"

#include "core/appcontext/AppContext.h"
#include "support/EventRound.h"
#include "support/FocusKeys.h"
#include "support/LoginTestSupport.h"
#include "uikit/Buttons.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace logintest;

namespace {

const QString kAdminPassword = QStringLiteral("secret");
const QString kGuardPassword = QStringLiteral("g1pass");

// Returns an empty array when the file cannot be opened, so a file that is missing before and
// after a test reads as equal.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each slot runs between init and cleanup, and a data-driven slot gets that pair once per row.
// Every test or row therefore starts from a fresh copy of the users folder and a freshly created
// data center.
class TestLoginDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void login_data();
    void login();
    void missingUsersFolderDisablesOk();
    void userNameTakesLettersAndDigitsOnly();
    void keys();
    void checkButtonsFollowEachOther();
    void shippedAdministratorLogsInWithEmptyPassword();
    void typedLogInWithReturn();
    void keyboardStartsInTheFirstFieldToFill_data();
    void keyboardStartsInTheFirstFieldToFill();

private:
    // Only valid between init and cleanup, because it reads m_dir.
    QString Users() const { return m_dir->filePath(QStringLiteral("User")); }
    QString Settings() const { return Users() + QStringLiteral("/Config.ini"); }
    void UseUsersFolder(const QString &users);
    // Clicks into the name, types it, tabs to the password, types it, tabs
    // to OK and presses Return, as a person would.
    void TypeLogIn(LoginDialog &dialog, const QString &name, const QString &password, bool *done);

    // Owned here: created in init and deleted in cleanup. Deleting it removes the temporary folder
    // together with everything a test wrote.
    QTemporaryDir *m_dir = nullptr;
};

// ReleaseInstance must come before anything else, so that no data center from the previous test
// still points at a deleted folder. The UseUsersFolder call at the end then reaches a new instance
// through GetInstance.
void TestLoginDialog::init()
{
    CDataCenter::ReleaseInstance();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // The fixture tree is copied first and the four users are written into it afterwards. Each
    // user gets its own folder, named exactly as the user's name is spelled, so "Guard1" keeps its
    // capital letter for the row that types the name in capitals.
    QVERIFY(CopyTree(QStringLiteral(OVX_TEST_DATA_DIR "/login/User"), Users()));
    QVERIFY(WriteUserInfo(Users() + "/admin", "admin", Encipher(kAdminPassword), USER_TYPE_MANAGER, 255, 1));
    QVERIFY(WriteUserInfo(Users() + "/Guard1", "Guard1", Encipher(kGuardPassword), USER_TYPE_NORMAL, 6, 2));
    // Stored texts that hold no password: empty, and not a cipher text.
    QVERIFY(WriteUserInfo(Users() + "/Broken", "Broken", QByteArray(), USER_TYPE_NORMAL, 0, 3));
    QVERIFY(WriteUserInfo(Users() + "/Odd", "Odd", QByteArray("ABC"), USER_TYPE_NORMAL, 0, 4));
    UseUsersFolder(Users());
}

// Configures whichever instance GetInstance returns at the moment of the call. Calling it again in
// the middle of a test, as missingUsersFolderDisablesOk does, redirects the same instance to
// another folder.
void TestLoginDialog::UseUsersFolder(const QString &users)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetGlobalConfigDir(users);
    dc->GetUserDeviceStore()->SetTickInterval(20);
}

// A failing QVERIFY or QTRY_VERIFY returns from this function early and leaves *done false.
// Callers check that flag to tell a finished typing run from an aborted one.
void TestLoginDialog::TypeLogIn(LoginDialog &dialog, const QString &name, const QString &password, bool *done)
{
    // Simulated key clicks only take effect in the active window, so the dialog must be active
    // before any typing starts.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QLineEdit *nameEdit = dialog.UserCombo()->lineEdit();
    QTest::mouseClick(nameEdit, Qt::LeftButton);
    // QTRY_VERIFY keeps processing events until focus has moved, because the click is handled
    // asynchronously.
    QTRY_VERIFY(nameEdit->hasFocus());
    QTest::keyClicks(nameEdit, name);
    QTest::keyClick(nameEdit, Qt::Key_Tab);
    QTRY_VERIFY(dialog.PasswordEdit()->hasFocus());
    QTest::keyClicks(dialog.PasswordEdit(), password);
    QTest::keyClick(dialog.PasswordEdit(), Qt::Key_Tab);
    QTRY_VERIFY(dialog.OkButton()->hasFocus());
    QTest::keyClick(dialog.OkButton(), Qt::Key_Return);
    *done = true;
}

// The instance is released before the folder is deleted, so no instance is left holding a path to
// a folder that no longer exists.
void TestLoginDialog::cleanup()
{
    CDataCenter::ReleaseInstance();
    delete m_dir;
    m_dir = nullptr;
}

// Columns: the stored log-in keys (null or -1: absent; a stored password is
// given in clear, or as "raw:<text>"), the operator's actions while the
// dialog is shown ("name:", "pw:", "save", "auto", "ok"; it is cancelled
// when still open afterwards), then what must follow.
void TestLoginDialog::login_data()
{
    QTest::addColumn<QString>("iniUser");
    QTest::addColumn<int>("iniRemember");
    QTest::addColumn<int>("iniAuto");
    QTest::addColumn<QString>("iniPassword");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QList<int>>("devices");
    QTest::addColumn<QString>("expUser");
    QTest::addColumn<int>("expRemember");
    QTest::addColumn<int>("expAuto");
    QTest::addColumn<QString>("expPassword");
    // When true, Config.ini must keep its exact bytes and the exp* columns are not read. When
    // false, the exp* columns give the keys expected afterwards.
    QTest::addColumn<bool>("settingsUnchanged");

    // Both values are null, not merely empty. login() reads a null user or password as "do not
    // store the key".
    const QStringList none;
    const QString absent;
    const QString wrong = QStringLiteral("Tip.The password error!");
    const QString noUser = QStringLiteral("Tip.Can't find the user!");

    // Nothing is stored beforehand. After a good log-in the row expects the name to be saved, both
    // check boxes off and no Login/PW key.
    QTest::newRow("administrator typed")
        << absent << -1 << -1 << absent << QStringList{"name:admin", "pw:secret", "ok"} << 1 << true << none
        << "admin" << "admin" << QList<int>{3, 7} << "admin" << 0 << 0 << absent << false;
    // Three spellings appear in one row. The data center reports the name as "guard1", the data
    // folder is "Guard1", and Login/User keeps the typed "GUARD1".
    QTest::newRow("name in capitals finds the folder Guard1")
        << absent << -1 << -1 << absent << QStringList{"name:GUARD1", "pw:g1pass", "ok"} << 1 << true << none
        << "guard1" << "Guard1" << QList<int>{7} << "GUARD1" << 0 << 0 << absent << false;
    // The enciphered password "nope" is remembered. The typed "wrong" replaces it and fails, so
    // the row expects one prompt, no user loaded and an untouched file.
    QTest::newRow("wrong password loads and writes nothing")
        << "admin" << 1 << 0 << "nope" << QStringList{"pw:wrong", "ok"} << 0 << true << QStringList{wrong} << QString()
        << QString() << QList<int>{} << absent << -1 << -1 << absent << true;
    QTest::newRow("password compared case-sensitively")
        << absent << -1 << -1 << absent << QStringList{"name:admin", "pw:SECRET", "ok"} << 0 << true
        << QStringList{wrong} << QString() << QString() << QList<int>{} << absent << -1 << -1 << absent << true;
    QTest::newRow("unknown user")
        << absent << -1 << -1 << absent << QStringList{"name:nobody", "pw:x", "ok"} << 0 << true
        << QStringList{noUser} << QString() << QString() << QList<int>{} << absent << -1 << -1 << absent << true;
    QTest::newRow("empty user name")
        << absent << -1 << -1 << absent << QStringList{"ok"} << 0 << true << QStringList{noUser} << QString()
        << QString() << QList<int>{} << absent << -1 << -1 << absent << true;
    QTest::newRow("empty stored password matches no typed one")
        << absent << -1 << -1 << absent << QStringList{"name:Broken", "ok"} << 0 << true << QStringList{wrong}
        << QString() << QString() << QList<int>{} << absent << -1 << -1 << absent << true;
    QTest::newRow("undecipherable stored password matches no typed one")
        << absent << -1 << -1 << absent << QStringList{"name:Odd", "ok"} << 0 << true << QStringList{wrong}
        << QString() << QString() << QList<int>{} << absent << -1 << -1 << absent << true;
    // Because shown is false, the dialog must not be visible when the queued lambda first runs.
    // The remembered password alone must complete the log-in.
    QTest::newRow("auto-login with the remembered password shows nothing")
        << "admin" << 1 << 1 << "secret" << QStringList{"ok"} << 1 << false << none << "admin" << "admin"
        << QList<int>{3, 7} << "admin" << 1 << 1 << "secret" << false;
    // The expected prompt list starts with a wrong-password prompt, raised before the operator
    // types. After the typed log-in succeeds, Login/PW is expected to be gone because remember is
    // off.
    QTest::newRow("auto-login without remember-password opens the dialog")
        << "admin" << 0 << 1 << "secret" << QStringList{"pw:secret", "ok"} << 1 << true << QStringList{wrong}
        << "admin" << "admin" << QList<int>{3, 7} << "admin" << 0 << 1 << absent << false;
    // Two "Can't find the user!" prompts are expected: one before the dialog shows, and one from
    // the OK click with no name offered.
    QTest::newRow("a stored name that may not be a path is not offered")
        << "../admin" << 1 << 1 << "secret" << QStringList{"ok"} << 0 << true << QStringList{noUser, noUser}
        << QString() << QString() << QList<int>{} << absent << -1 << -1 << absent << true;
    // Remember starts on, so the "save" click unchecks it. The stored password must then be
    // removed even though the log-in succeeds.
    QTest::newRow("unchecking remember-password removes the stored password")
        << "admin" << 1 << 0 << "secret" << QStringList{"save", "ok"} << 1 << true << none << "admin" << "admin"
        << QList<int>{3, 7} << "admin" << 0 << 0 << absent << false;
    // Clicking "auto" also checks remember, as checkButtonsFollowEachOther shows. That is why the
    // row expects remember 1 and the deciphered password "g1pass".
    QTest::newRow("checking auto-login remembers the password")
        << "Guard1" << 0 << 0 << absent << QStringList{"pw:g1pass", "auto", "ok"} << 1 << true << none << "guard1"
        << "Guard1" << QList<int>{7} << "Guard1" << 1 << 1 << "g1pass" << false;
    // The "raw:" prefix makes login() store "XYZ" as is, without enciphering it.
    QTest::newRow("an undecipherable remembered password leaves the box empty")
        << "admin" << 1 << 0 << "raw:XYZ" << QStringList{"ok"} << 0 << true << QStringList{wrong} << QString()
        << QString() << QList<int>{} << absent << -1 << -1 << absent << true;
}

void TestLoginDialog::login()
{
    QFETCH(QString, iniUser);
    QFETCH(int, iniRemember);
    QFETCH(int, iniAuto);
    QFETCH(QString, iniPassword);
    QFETCH(QStringList, actions);

    {
        // The inner block ends before the dialog is built. The QSettings object writes its values
        // out when destroyed, so the dialog reads them from disk.
        QSettings ini(Settings(), QSettings::IniFormat);
        ini.setValue("Basic/Title", "Test client");
        if (!iniUser.isNull())
            ini.setValue("Login/User", iniUser);
        if (iniRemember >= 0)
            ini.setValue("Login/RemeberPW", iniRemember == 1);
        if (iniAuto >= 0)
            ini.setValue("Login/AutoLogin", iniAuto == 1);
        // mid(4) drops the four characters of "raw:", so "raw:XYZ" stores "XYZ".
        if (iniPassword.startsWith("raw:"))
            ini.setValue("Login/PW", iniPassword.mid(4));
        else if (!iniPassword.isNull())
            ini.setValue("Login/PW", QString::fromLatin1(Encipher(iniPassword)));
    }
    // Taken after the setup writes, so only writes made by the dialog can change it.
    const QByteArray settingsBefore = ReadAll(Settings());

    // The recorder is created before the dialog, so it catches prompts raised while the dialog is
    // constructed or during automatic log-in.
    PromptRecorder recorder;
    LoginDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Test client"));
    bool shown = false;
    // A zero-delay timer fires only once ExecLogin's event loop runs. Visibility is read before
    // any action, because the actions themselves may close the dialog.
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.isVisible();
        for (const QString &action : actions) {
            if (action.startsWith("name:"))
                dialog.UserCombo()->setEditText(action.mid(5));
            else if (action.startsWith("pw:"))
                dialog.PasswordEdit()->setText(action.mid(3));
            else if (action == "save")
                dialog.SaveButton()->click();
            else if (action == "auto")
                dialog.AutoButton()->click();
            else if (action == "ok")
                dialog.OkButton()->click();
        }
        // Without this Cancel click, a row whose log-in fails would leave ExecLogin waiting for
        // ever.
        if (dialog.isVisible())
            dialog.CancelButton()->click();
    });
    const int result = dialog.ExecLogin();

    QTEST(result, "result");
    QTEST(shown, "shown");
    QFETCH(QStringList, prompts);
    QCOMPARE(recorder.texts, Texts(prompts));

    CDataCenter *dc = CDataCenter::GetInstance();
    QFETCH(QString, user);
    QFETCH(QString, folder);
    QCOMPARE(dc->GetUserName(), user);
    // An empty folder column expects an empty data directory. "Guard1" expects the absolute path
    // of User/Guard1 inside the temporary folder.
    QCOMPARE(dc->GetDataDirectory(), folder.isEmpty() ? QString() : QDir(Users()).absoluteFilePath(folder));
    QTEST(DeviceIds(dc), "devices");
    if (!user.isEmpty())
        QVERIFY(dc->GetUserInfo()->UserID > 0);

    QFETCH(bool, settingsUnchanged);
    if (settingsUnchanged) {
        QCOMPARE(ReadAll(Settings()), settingsBefore);
        return;
    }
    QSettings ini(Settings(), QSettings::IniFormat);
    QFETCH(QString, expUser);
    QFETCH(int, expRemember);
    QFETCH(int, expAuto);
    QFETCH(QString, expPassword);
    QCOMPARE(ini.value("Login/User").toString(), expUser);
    QCOMPARE(ini.value("Login/RemeberPW").toBool(), expRemember == 1);
    QCOMPARE(ini.value("Login/AutoLogin").toBool(), expAuto == 1);
    // A null expPassword means the key must be missing entirely, not merely empty. Otherwise the
    // stored text is deciphered and compared in clear.
    if (expPassword.isNull())
        QVERIFY(!ini.contains("Login/PW"));
    else
        QCOMPARE(Decipher(ini.value("Login/PW").toString().toLatin1()), expPassword);
    // The settings record keeps the choice just written.
    QCOMPARE(dc->GetConfig().bAutoLogin, expAuto == 1);
    // Checks that the dialog's rewrite of the log-in keys leaves the unrelated Basic/Title key
    // alone.
    QCOMPARE(ini.value("Basic/Title").toString(), QStringLiteral("Test client"));
}

void TestLoginDialog::missingUsersFolderDisablesOk()
{
    const QString missing = m_dir->filePath(QStringLiteral("fresh/User"));
    // Points the data center at a folder that does not exist yet. Building the dialog is then
    // expected to create the folder while leaving OK disabled.
    UseUsersFolder(missing);
    PromptRecorder prompts;
    LoginDialog dialog;
    QVERIFY(!dialog.OkButton()->isEnabled());
    QVERIFY(QFileInfo(missing).isDir());
    // Even with a user folder in place now, OK stays disabled.
    QVERIFY(WriteUserInfo(missing + "/admin", "admin", Encipher(kAdminPassword), USER_TYPE_MANAGER, 255, 1));
    // A click on a disabled button does nothing, so the dialog keeps its default Rejected result
    // and raises no prompt.
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QVERIFY(!dialog.OkButton()->isEnabled());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(prompts.texts.isEmpty());
    QVERIFY(CDataCenter::GetInstance()->GetUserName().isEmpty());

    // A users folder that is gone when OK is pressed.
    UseUsersFolder(Users());
    LoginDialog later;
    QVERIFY(later.OkButton()->isEnabled());
    // The folder is removed after construction, so OK starts out enabled but the users folder is
    // gone when it is pressed.
    QVERIFY(QDir(Users()).removeRecursively());
    later.UserCombo()->setEditText(QStringLiteral("admin"));
    later.PasswordEdit()->setText(kAdminPassword);
    later.OkButton()->click();
    QCOMPARE(prompts.texts, Texts({QStringLiteral("Tip.Can't find the user!")}));
    // Failing to find the user must not create the users folder again.
    QVERIFY(!QFileInfo::exists(Users()));
}

void TestLoginDialog::userNameTakesLettersAndDigitsOnly()
{
    LoginDialog dialog;
    QLineEdit *edit = dialog.UserCombo()->lineEdit();
    QVERIFY(edit);
    edit->setFocus();
    // Only letters and digits get through the filter: "ad/m.i-n ../1\" leaves "admin1".
    QTest::keyClicks(edit, QStringLiteral("ad/m.i-n ../1\\"));
    QCOMPARE(edit->text(), QStringLiteral("admin1"));
}

void TestLoginDialog::keys()
{
    PromptRecorder prompts;
    LoginDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Escape must not close the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());

    // Return acts only on the focused OK or Cancel button.
    dialog.UserCombo()->setEditText(QStringLiteral("admin"));
    dialog.PasswordEdit()->setText(QStringLiteral("wrong"));
    dialog.PasswordEdit()->setFocus();
    // Return with the password field focused starts no log-in attempt, which is why no prompt
    // follows.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(prompts.texts.isEmpty());
    dialog.OkButton()->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(prompts.texts, Texts({QStringLiteral("Tip.The password error!")}));
    QVERIFY(dialog.isVisible());
    dialog.CancelButton()->setFocus();
    // Enter on the focused Cancel button closes the dialog with Rejected.
    QTest::keyClick(&dialog, Qt::Key_Enter);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestLoginDialog::checkButtonsFollowEachOther()
{
    LoginDialog dialog;
    QVERIFY(!dialog.SaveButton()->isChecked());
    QVERIFY(!dialog.AutoButton()->isChecked());
    // Checking auto also checks save, and unchecking save clears auto, so auto is never on while
    // save is off.
    dialog.AutoButton()->click();
    QVERIFY(dialog.AutoButton()->isChecked());
    QVERIFY(dialog.SaveButton()->isChecked());
    dialog.SaveButton()->click();
    QVERIFY(!dialog.SaveButton()->isChecked());
    QVERIFY(!dialog.AutoButton()->isChecked());
    // The port row is never shown and the title is the catalogue's.
    QVERIFY(dialog.findChild<QLineEdit *>(QStringLiteral("m_portEdit"))->isHidden());
    QCOMPARE(dialog.TitleLabel()->text(),
             CInitLanguage::Instance()->GetString(QStringLiteral("Login.Video Surveillance System")));
}

void TestLoginDialog::shippedAdministratorLogsInWithEmptyPassword()
{
    const QString shipped = m_dir->filePath(QStringLiteral("shipped/User"));
    // Copies the users folder from the source tree's runtime directory. Its administrator is
    // expected to log in with an empty password and to hold rights 0 through 7.
    QVERIFY(CopyTree(QStringLiteral(OVX_SOURCE_DIR "/runtime/User"), shipped));
    UseUsersFolder(shipped);
    PromptRecorder prompts;
    LoginDialog dialog;
    dialog.UserCombo()->setEditText(QStringLiteral("admin"));
    dialog.PasswordEdit()->clear();
    dialog.OkButton()->click();
    QVERIFY(prompts.texts.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    CDataCenter *dc = CDataCenter::GetInstance();
    QVERIFY(dc->IsAdmin());
    QCOMPARE(dc->GetUserInfo()->UserType, int(USER_TYPE_MANAGER));
    QCOMPARE(dc->GetUserInfo()->UserPower, 255);
    for (int right = 0; right < 8; ++right)
        QVERIFY(dc->HasRight(right));
}

void TestLoginDialog::typedLogInWithReturn()
{
    {
        QSettings ini(Settings(), QSettings::IniFormat);
        // Written before the dialog runs, so the last check can show the key survived the dialog's
        // own writes.
        ini.setValue("Basic/Language", "English");
    }
    PromptRecorder prompts;
    LoginDialog dialog;
    bool driven = false;
    // driven stays false if TypeLogIn stopped at a failed check. The reject call that follows
    // keeps ExecLogin from hanging in that case.
    QTimer::singleShot(0, &dialog, [&] {
        TypeLogIn(dialog, QStringLiteral("admin"), kAdminPassword, &driven);
        if (dialog.isVisible())
            dialog.reject();
    });
    QCOMPARE(dialog.ExecLogin(), 1);
    QVERIFY(driven);
    QVERIFY(prompts.texts.isEmpty());

    CDataCenter *dc = CDataCenter::GetInstance();
    QCOMPARE(dc->GetUserName(), QStringLiteral("admin"));
    QCOMPARE(dc->GetDataDirectory(), QDir(Users()).absoluteFilePath(QStringLiteral("admin")));
    QCOMPARE(DeviceIds(dc), QList<int>({3, 7}));
    // Device 3 comes from the copied fixture tree. Its address shows the device data was loaded
    // from the user's folder.
    const std::optional<DEVICE_INFO> gate = dc->CopyDevice(3);
    QVERIFY(gate);
    QCOMPARE(QByteArray(gate->szAddress), QByteArray("192.168.1.3"));

    QSettings ini(Settings(), QSettings::IniFormat);
    QCOMPARE(ini.value("Login/User").toString(), QStringLiteral("admin"));
    // A typed log-in leaves both check boxes off, and the saved keys reflect that.
    QCOMPARE(ini.value("Login/RemeberPW").toBool(), false);
    QCOMPARE(ini.value("Login/AutoLogin").toBool(), false);
    QVERIFY(!ini.contains("Login/PW"));
    QCOMPARE(ini.value("Basic/Language").toString(), QStringLiteral("English"));
}

void TestLoginDialog::keyboardStartsInTheFirstFieldToFill_data()
{
    // The stored name and remembered password, the widget that must have
    // the keyboard when the dialog comes up.
    QTest::addColumn<QString>("iniUser");
    QTest::addColumn<QString>("iniPassword");
    QTest::addColumn<QString>("focused");
    QTest::newRow("nothing stored: the name") << QString() << QString() << "name";
    QTest::newRow("a stored name: the password") << "Guard1" << QString() << "password";
    // With a name and a remembered password stored, OK is expected to take focus. This case stops
    // before typing, because a keystroke there would act on OK.
    QTest::newRow("name and password stored: OK") << "Guard1" << kGuardPassword << "ok";
}

// What is typed at once reaches the field to fill; a password never lands
// in the name's clear text.
void TestLoginDialog::keyboardStartsInTheFirstFieldToFill()
{
    QFETCH(QString, iniUser);
    QFETCH(QString, iniPassword);
    QFETCH(QString, focused);
    {
        QSettings ini(Settings(), QSettings::IniFormat);
        if (!iniUser.isNull())
            ini.setValue("Login/User", iniUser);
        if (!iniPassword.isNull()) {
            ini.setValue("Login/RemeberPW", true);
            ini.setValue("Login/PW", QString::fromLatin1(Encipher(iniPassword)));
        }
    }
    LoginDialog dialog;
    dialog.show();
    // Waits up to 20000 ms for the window to become active and for pending events to settle. Focus
    // is only final once the dialog has finished settling.
    QVERIFY(QTest::qWaitForWindowActive(&dialog, 20000) && eventround::Settle(20000));
    QWidget *expected = focused == QLatin1String("name")       ? static_cast<QWidget *>(dialog.UserCombo())
                        : focused == QLatin1String("password") ? static_cast<QWidget *>(dialog.PasswordEdit())
                                                               : static_cast<QWidget *>(dialog.OkButton());
    QCOMPARE(QApplication::focusWidget(), expected);
    if (focused == QLatin1String("ok"))
        return;
    // "g1 " ends in a space. In the name field the filter drops it, leaving "g1". In the password
    // field all three characters stay, and the stored name is left unchanged.
    QVERIFY(focuskeys::Type(QStringLiteral("g1 ")));
    QCOMPARE(dialog.UserCombo()->currentText(), focused == QLatin1String("name") ? QStringLiteral("g1") : iniUser);
    QCOMPARE(dialog.PasswordEdit()->text(), focused == QLatin1String("name") ? QString() : QStringLiteral("g1 "));
    // Typing alone must never submit the dialog.
    QVERIFY(dialog.isVisible());
}

QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
