// The password change and the lock screen on the logged-in user's record:
// refused changes keep the dialog and the old password, a change is written
// to userinfo.xml and forgets the remembered password, the lock takes the new
// password at once, and only the password ends the lock.

#include "mainwindow/login/ChangePW.h"
#include "mainwindow/login/LockDlg.h"

#include "support/LoginTestSupport.h"
#include "uikit/Buttons.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <unistd.h>

using namespace logintest;

namespace {

// The password that init writes to userinfo.xml and remembers in Config.ini. Every row that
// refuses a change expects this password to still be in force afterwards.
const QString kOldPassword = QStringLiteral("old-pass");

} // namespace

class TestPasswordDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void change_data();
    void change();
    void changeThatCannotBeWrittenKeepsTheOldPassword();
    void lockTakesOnlyThePassword();
    void lockKeysAndClose();

private:
    // Users() is the global config folder that holds Config.ini. Folder() is admin's data folder
    // inside it, where userinfo.xml is kept.
    QString Users() const { return m_dir->filePath(QStringLiteral("User")); }
    QString Folder() const { return Users() + QStringLiteral("/admin"); }
    // Fills the edits of a shown dialog and presses OK.
    static void Change(ChangePW &dialog, const QString &old, const QString &fresh, const QString &confirm);
    // Builds a fresh LockDlg, types the password and presses OK. It is true only when the dialog
    // was accepted, has hidden itself and raised no prompt.
    static bool Unlocks(const QString &password);

    // Created in each init and deleted in cleanup, so every test function starts from its own user
    // files.
    QTemporaryDir *m_dir = nullptr;
};

void TestPasswordDialogs::init()
{
    // Released before the new folder is set up, so the settings below reach an instance obtained
    // after the release rather than one left by an earlier test.
    CDataCenter::ReleaseInstance();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(WriteUserInfo(Folder(), "admin", Encipher(kOldPassword), USER_TYPE_MANAGER, 255, 1));
    {
        // The inner block destroys the QSettings, which writes Config.ini before the data center
        // and the dialogs read it.
        QSettings ini(Users() + "/Config.ini", QSettings::IniFormat);
        ini.setValue("Login/User", "admin");
        ini.setValue("Login/RemeberPW", true);
        ini.setValue("Login/AutoLogin", true);
        ini.setValue("Login/PW", QString::fromLatin1(Encipher(kOldPassword)));
    }
    // The user as the log-in leaves it.
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetGlobalConfigDir(Users());
    dc->SetUserName(QStringLiteral("admin"));
    dc->SetDataDirectory(Folder());
    // The user record must load (0) from the folder just written, or every check against the old
    // password would be meaningless.
    QCOMPARE(dc->LoadUserInfo(), 0);
}

void TestPasswordDialogs::cleanup()
{
    CDataCenter::ReleaseInstance();
    // Restores the owner's rights that changeThatCannotBeWrittenKeepsTheOldPassword removes, so
    // the temporary folder and its files can be deleted.
    QFile::setPermissions(Folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    delete m_dir;
    m_dir = nullptr;
}

void TestPasswordDialogs::Change(ChangePW &dialog, const QString &old, const QString &fresh, const QString &confirm)
{
    // Entered as the operator enters text, so the edits' length limits apply.
    const std::pair<QLineEdit *, QString> entries[] = {
        {dialog.OldPasswordEdit(), old}, {dialog.NewPasswordEdit(), fresh}, {dialog.ConfirmEdit(), confirm}};
    for (const auto &entry : entries) {
        // Cleared first so that each call replaces the text instead of appending to what an
        // earlier call left.
        entry.first->clear();
        entry.first->insert(entry.second);
    }
    dialog.OkButton()->click();
}

bool TestPasswordDialogs::Unlocks(const QString &password)
{
    PromptRecorder prompts;
    LockDlg lock;
    lock.show();
    lock.PasswordEdit()->setText(password);
    lock.OkButton()->click();
    // All three conditions are needed: a refused password leaves the dialog rejected and visible,
    // and it records a prompt.
    return lock.result() == QDialog::Accepted && !lock.isVisible() && prompts.texts.isEmpty();
}

void TestPasswordDialogs::change_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("prompt"); // empty: the change is made
    QTest::addColumn<QString>("stored"); // the password in effect afterwards

    // Source of the length rows. In "input stops at 32 characters", 35 characters are typed into
    // each edit and both keep only max32. Their differing tails never reach the comparison, so the
    // change succeeds with max32.
    const QString max32 = QString(32, QLatin1Char('p'));
    const QString wrong = QStringLiteral("Tip.The password error!");
    const QString differ = QStringLiteral("Tip.Please make sure the input password is right!");
    QTest::newRow("changed") << kOldPassword << "n3w" << "n3w" << QString() << "n3w";
    // Only the letter case differs from the real old password, and it is still refused.
    QTest::newRow("wrong old password") << "old-PASS" << "n3w" << "n3w" << wrong << kOldPassword;
    QTest::newRow("confirmation differs") << kOldPassword << "n3w" << "n3W" << differ << kOldPassword;
    QTest::newRow("31 characters") << kOldPassword << max32.left(31) << max32.left(31) << QString() << max32.left(31);
    QTest::newRow("32 characters") << kOldPassword << max32 << max32 << QString() << max32;
    QTest::newRow("input stops at 32 characters")
        << kOldPassword << max32 + "xyz" << max32 + "abc" << QString() << max32;
    // An empty new password is accepted, so in this row Unlocks("") must succeed afterwards.
    QTest::newRow("empty password twice") << kOldPassword << "" << "" << QString() << "";
    // Thirty-two characters pass the edit's limit, so the refusal has to come from the check made
    // after input, not from the edit.
    QTest::newRow("too long for the cipher")
        << kOldPassword << QString(32, QChar(0x20AC)) << QString(32, QChar(0x20AC))
        << "Tip.The password is too long!" << kOldPassword;
}

void TestPasswordDialogs::change()
{
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    QFETCH(QString, confirm);
    QFETCH(QString, prompt);
    QFETCH(QString, stored);

    PromptRecorder prompts;
    ChangePW dialog;
    dialog.show();
    Change(dialog, old, fresh, confirm);

    QSettings ini(Users() + "/Config.ini", QSettings::IniFormat);
    if (prompt.isEmpty()) {
        QVERIFY(prompts.texts.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // The password now in userinfo.xml, deciphered, must be the row's new one.
        QCOMPARE(Decipher(StoredPassword(Folder())), stored);
        // A successful change clears the remembered-password flag and removes the stored password
        // from Config.ini.
        QCOMPARE(ini.value("Login/RemeberPW").toBool(), false);
        QVERIFY(!ini.contains("Login/PW"));
    } else {
        QCOMPARE(prompts.texts, Texts({prompt}));
        QVERIFY(dialog.isVisible());
        // Still Rejected because the dialog was never closed.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(Decipher(StoredPassword(Folder())), kOldPassword);
        QCOMPARE(ini.value("Login/RemeberPW").toBool(), true);
        QVERIFY(ini.contains("Login/PW"));
    }
    // The lock takes the password in effect at once, and no other.
    QVERIFY(Unlocks(stored));
    // The old password is only tested when it actually changed. For refused rows, stored equals
    // kOldPassword.
    if (stored != kOldPassword)
        QVERIFY(!Unlocks(kOldPassword));
}

void TestPasswordDialogs::changeThatCannotBeWrittenKeepsTheOldPassword()
{
    // A folder that takes no file: read-only, and, for a user whom
    // permissions do not stop, a folder where the new file would go.
    QVERIFY(QFile::setPermissions(Folder(), QFile::ReadOwner | QFile::ExeOwner));
    // Permissions do not stop root, so userinfo.xml is replaced by a directory of the same name,
    // which a file write cannot open.
    if (::geteuid() == 0) {
        QVERIFY(QFile::remove(Folder() + "/userinfo.xml"));
        QVERIFY(QDir().mkpath(Folder() + "/userinfo.xml"));
    }

    PromptRecorder prompts;
    ChangePW dialog;
    dialog.show();
    Change(dialog, kOldPassword, QStringLiteral("n3w"), QStringLiteral("n3w"));
    QCOMPARE(prompts.texts, Texts({QStringLiteral("Tip.The password could not be saved!")}));
    QVERIFY(dialog.isVisible());
    // Both checks prove that the failed write left the old password in force for the lock.
    QVERIFY(Unlocks(kOldPassword));
    QVERIFY(!Unlocks(QStringLiteral("n3w")));
}

void TestPasswordDialogs::lockTakesOnlyThePassword()
{
    PromptRecorder prompts;
    LockDlg lock;
    lock.show();
    // Waits until the window is on screen before checking which buttons are visible.
    QVERIFY(QTest::qWaitForWindowExposed(&lock));
    // No Cancel and no close button.
    QVERIFY(!lock.CancelButton()->isVisible());
    QVERIFY(!lock.CloseButton()->isVisible());
    QVERIFY(lock.OkButton()->isVisible());

    // Return in the edit checks like OK; attempts are not limited.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Three different wrong guesses, each sent with Return. Each adds one prompt and leaves
        // the lock shown.
        lock.PasswordEdit()->setText(QStringLiteral("guess%1").arg(attempt));
        QTest::keyClick(lock.PasswordEdit(), Qt::Key_Return);
    }
    QCOMPARE(prompts.texts.size(), 3);
    QCOMPARE(prompts.texts.first(), CInitLanguage::Instance()->GetString(QStringLiteral("Tip.The password error!")));
    QVERIFY(lock.isVisible());
    // The edit takes the user page's 32 characters.
    QCOMPARE(lock.PasswordEdit()->maxLength(), ChangePW::kMaxPasswordLength);

    lock.PasswordEdit()->setText(kOldPassword);
    QTest::keyClick(lock.PasswordEdit(), Qt::Key_Return);
    // Still three prompts: the right password adds none.
    QCOMPARE(prompts.texts.size(), 3);
    QVERIFY(!lock.isVisible());
    QCOMPARE(lock.result(), int(QDialog::Accepted));
}

void TestPasswordDialogs::lockKeysAndClose()
{
    PromptRecorder prompts;
    LockDlg lock;
    lock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lock));
    // Escape is sent both to the dialog and to the edit, and neither dismisses the lock.
    QTest::keyClick(&lock, Qt::Key_Escape);
    QTest::keyClick(lock.PasswordEdit(), Qt::Key_Escape);
    QVERIFY(lock.isVisible());
    // close() returns false because the close event is ignored.
    QVERIFY(!lock.close());
    QCloseEvent request;
    // A close event sent directly, as the window system would send it; the dialog must leave it
    // unaccepted.
    QApplication::sendEvent(&lock, &request);
    QVERIFY(!request.isAccepted());
    QVERIFY(lock.isVisible());
    QVERIFY(prompts.texts.isEmpty());
}

QTEST_MAIN(TestPasswordDialogs)
#include "tst_passworddialogs.moc"
