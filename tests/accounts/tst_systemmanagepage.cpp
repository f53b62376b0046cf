// The system settings page on a data center with temporary Config.ini files:
// what it shows of the record, what OK applies and saves, the restart and
// backup questions, the address rule, the drive rule and the autostart entry.
#include "accounts/SystemManagePage.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "platform/os/AutoStart.h"
#include "platform/os/DiskSpace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Every restart question begins with this text; restartList cuts it off and compares only the
// numbered change lines.
const QString kRestartHead = QStringLiteral("The following changes take effect after the application restarts:");
// ask() receives this exact text when a backup setting changed; freeSpace looks for it in m_asked.
const QString kBackupQuestion = QStringLiteral("The backup settings changed. Restart the backup program now?");

// Replaces the file's contents with bytes. It returns true only when the file opened and every
// byte was written, so a short write fails the QVERIFY around it.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Each slot runs on a fresh data center and page built in init(). The page reaches dialogs only
// through the ask and tell callbacks set in NewPage, so tests read m_asked and m_told instead of
// clicking message boxes.
class TestSystemManagePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void freeSpace_data();
    void freeSpace();
    void logTimesAndUntouchedValues();
    void typedNumbersOutOfRange_data();
    void typedNumbersOutOfRange();
    void dayMaskAndExclusiveChoices();
    void restartList_data();
    void restartList();
    void badAddressesStoreNothing_data();
    void badAddressesStoreNothing();
    void leavingTheTabDropsEdits();
    void changeButtonsLockEachRow();
    void driveRule();
    void autoStart();
    void failuresAreTold();
    void foldersMustBeWritable_data();
    void foldersMustBeWritable();
    void applyWhileThreadsRead();

private:
    // Looks a widget up by object name under the page. A missing name ends the whole run through
    // qFatal instead of returning null, so every caller may use the result directly.
    template <typename T>
    T *Child(const char *name) const
    {
        T *w = m_page->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    void NewPage();
    // Clicking this button is what validates, applies and saves the page in every test below.
    void Ok() { Child<QToolButton>("m_btnOK")->click(); }
    CDataCenter *Dc() const { return CDataCenter::GetInstance(); }

    // Holds the bin and Language folders for the whole run; the language singleton points into it
    // until cleanupTestCase.
    QTemporaryDir m_root;
    // Made anew in init() and deleted in cleanup(), so each test starts with no Config.ini and no
    // autostart entry.
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<CSystemManagePage> m_page;
    // Every text passed to ask(), in call order.
    QStringList m_asked;
    // Every text passed to tell(); empty means no failure or refusal was reported.
    QStringList m_told;
    // Returned by ask(): 0 declines a question and 1 accepts it, so tests that need the backup
    // command set 1.
    int m_answer = 0;
    // Counts sig_sendBackProgressInfo emissions, one for each accepted backup restart.
    int m_backupCommands = 0;
};

void TestSystemManagePage::initTestCase()
{
    // Two language files beside a program folder.
    QDir(m_root.path()).mkpath(QStringLiteral("bin"));
    QDir(m_root.path()).mkpath(QStringLiteral("Language"));
    // English.ini comes from the source tree, so the page's real strings, such as the restart and
    // refusal texts, are there. Deutsch.ini only names a second language with one string, which
    // gives the language combo its second entry.
    QVERIFY(QFile::copy(QStringLiteral(OVX_SOURCE_DIR "/runtime/Language/English.ini"),
                        m_root.filePath(QStringLiteral("Language/English.ini"))));
    QVERIFY(WriteFile(m_root.filePath(QStringLiteral("Language/Deutsch.ini")),
                      "[Info]\nLanguage=Deutsch\n\n[String]\nSys.OK=OK\n"));
    // SetPath gets the bin folder, and both language files sit in Language beside it; English is
    // the language every test starts in.
    CInitLanguage::Instance()->SetPath(m_root.filePath(QStringLiteral("bin")));
    QVERIFY(CInitLanguage::Instance()->SelectLanguage(QStringLiteral("English")));
}

void TestSystemManagePage::cleanupTestCase()
{
    // These singletons go last, after every test's cleanup, because each page and data center used
    // them.
    CInitLanguage::DestroyInstance();
    CAppContext::DestroyInstance();
}

void TestSystemManagePage::init()
{
    // Drops any data center left over from a failed test before a new one is pointed at this
    // test's folders.
    CDataCenter::ReleaseInstance();
    m_tmp.reset(new QTemporaryDir);
    QDir(m_tmp->path()).mkpath(QStringLiteral("User/admin"));
    // There are two Config.ini files, the global one under User and the user one under User/admin,
    // and tests read back both.
    Dc()->SetGlobalConfigDir(m_tmp->filePath(QStringLiteral("User")));
    Dc()->SetDataDirectory(m_tmp->filePath(QStringLiteral("User/admin")));
    // Loading from empty folders must succeed; the values below then form the stored record every
    // test starts from.
    QVERIFY(Dc()->LoadConfig());
    Dc()->UpdateConfig([](SYSTEM_CONFIG &c) {
        c.strLanguage = QStringLiteral("English");
        c.ddns.strServer = QStringLiteral("ddns.example.net");
        c.ddns.nPort = 15000;
        c.relay.strServer = QStringLiteral("relay.example.net");
        c.relay.nPort = 8000;
        c.relay.strPassword = QStringLiteral("key1");
        // 5120 MB, which the page shows as 5 GB.
        c.storage.nMiniLimitSpace = 5120;
        c.storage.nTimePackInterval = 15;
    });
    m_asked.clear();
    m_told.clear();
    m_answer = 0;
    m_backupCommands = 0;
    // The record folder's drive is 100 GB.
    SetDiskSpaceSource([](const QString &, DISK_SPACE_INFO *info) {
        info->totalBytes = 100ull << 30;
        info->freeBytes = 50ull << 30;
        return true;
    });
    // The page is built after the record is set, so it shows these values from the start.
    NewPage();
}

void TestSystemManagePage::cleanup()
{
    // The page goes before the data center it reads, and the disk source is reset so no lambda
    // outlives this test.
    m_page.reset();
    SetDiskSpaceSource({});
    CDataCenter::ReleaseInstance();
    m_tmp.reset();
}

void TestSystemManagePage::NewPage()
{
    // These services take the place of message boxes and of the system autostart folder, so
    // nothing leaves the temporary tree.
    SYSTEM_PAGE_SERVICES services;
    services.ask = [this](const QString &text, const QString &) {
        m_asked << text;
        return m_answer;
    };
    services.tell = [this](const QString &text, const QString &) { m_told << text; };
    services.autoStartFolder = m_tmp->filePath(QStringLiteral("config/autostart"));
    // The path holds a space, so autoStart can check how the Exec line is quoted.
    services.clientPath = QStringLiteral("/opt/ovx client/bin/ovxclient");
    m_page.reset(new CSystemManagePage(nullptr, nullptr, services));
    // Every backup command must carry 4; the count lets freeSpace tell whether an accepted
    // question led to one.
    connect(m_page.get(), &CSystemManagePage::sig_sendBackProgressInfo, this, [this](int n) {
        QCOMPARE(n, 4);
        ++m_backupCommands;
    });
    // The page is shown so that hide and show in leavingTheTabDropsEdits, and focus in
    // changeButtonsLockEachRow, behave as they do on screen.
    m_page->show();
}

void TestSystemManagePage::freeSpace_data()
{
    QTest::addColumn<int>("storedMb");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("edit");     // 0: untouched
    QTest::addColumn<int>("savedMb");
    QTest::addColumn<bool>("backupAsked");

    // The box works in GB: 5120 / 1024 = 5 is shown, and typing 7 stores 7 * 1024 = 7168 MB. That
    // change asks the backup question.
    QTest::newRow("5120 MB shows 5, 7 stores 7168") << 5120 << 5 << 7 << 7168 << true;
    // 1 MB shows as 1 rather than 1 / 1024 = 0. Left untouched, it is saved back as 1 and no
    // question is asked.
    QTest::newRow("1 MB shows 1 and stays") << 1 << 1 << 0 << 1 << false;
    QTest::newRow("untouched 5120 stays") << 5120 << 5 << 0 << 5120 << false;
    // 200 * 1024 MB is 200 GB, which is above the 100 GB drive from init(), so the box shows 100.
    // Left untouched, the stored 204800 MB is kept.
    QTest::newRow("above the drive shows its size") << 200 * 1024 << 100 << 0 << 200 * 1024 << false;
}

void TestSystemManagePage::freeSpace()
{
    QFETCH(int, storedMb);
    QFETCH(int, shown);
    QFETCH(int, edit);
    QFETCH(int, savedMb);
    QFETCH(bool, backupAsked);

    // The record is set directly and the page reloaded, so the box starts from storedMb.
    Dc()->UpdateConfig([storedMb](SYSTEM_CONFIG &c) { c.storage.nMiniLimitSpace = storedMb; });
    m_page->LoadFromConfig();
    auto *box = Child<QSpinBox>("m_spbMiniLimitSpace");
    QCOMPARE(box->value(), shown);
    if (edit)
        box->setValue(edit);
    // Accept the backup question, so a changed size must also emit one backup command.
    m_answer = 1;
    Ok();
    QCOMPARE(Dc()->GetConfigCopy().storage.nMiniLimitSpace, savedMb);
    QCOMPARE(m_asked.contains(kBackupQuestion), backupAsked);
    QCOMPARE(m_backupCommands, backupAsked ? 1 : 0);
    // Both files hold what was applied.
    QSettings user(m_tmp->filePath(QStringLiteral("User/admin/Config.ini")), QSettings::IniFormat);
    QCOMPARE(user.value(QStringLiteral("Storage/MiniLimitSpace")).toInt(), savedMb);
}

void TestSystemManagePage::logTimesAndUntouchedValues()
{
    // Read from the files: 0 arrives as 10; 400 shows as 365 and stays.
    QVERIFY(WriteFile(m_tmp->filePath(QStringLiteral("User/admin/Config.ini")),
                      "[Others]\nAlarmLogSaveTime=0\nSystemLogSaveTime=400\n"));
    // Reloading the record from the file is what brings these out-of-range values in; the page
    // then limits only what its boxes display.
    QVERIFY(Dc()->LoadConfig());
    m_page->LoadFromConfig();
    QCOMPARE(Child<QSpinBox>("m_spbAlarmLogSV")->value(), 10);
    QCOMPARE(Child<QSpinBox>("m_spbSysLogSV")->value(), 365);
    // OK with no edit: the alarm time is saved as the 10 its box shows, while 400 is kept because
    // its box was never changed.
    Ok();
    QCOMPARE(Dc()->GetConfigCopy().logSave.nAlarmLogSaveTime, 10);
    QCOMPARE(Dc()->GetConfigCopy().logSave.nSystemLogSaveTime, 400);
    // Once the box is edited, its value replaces the stored one.
    Child<QSpinBox>("m_spbSysLogSV")->setValue(200);
    Ok();
    QCOMPARE(Dc()->GetConfigCopy().logSave.nSystemLogSaveTime, 200);
}

// What the operator types into a number box: a number its range refuses is
// told with the range and saves nothing; a number inside it is saved.
void TestSystemManagePage::typedNumbersOutOfRange_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("saved");
    // The refusal text names the box's label and its range, here 5 to 99.
    const QString manual = QStringLiteral("\"Manual recording file length (min)\": enter a number from 5 to 99. Nothing was saved.");
    QTest::newRow("manual length 3") << "m_spbHandPackInterval" << "3" << manual << 30;
    // An emptied box gets the same refusal as a number below the range.
    QTest::newRow("manual length empty") << "m_spbHandPackInterval" << "" << manual << 30;
    // An empty told column means no refusal is expected and the typed number is saved.
    QTest::newRow("manual length 42") << "m_spbHandPackInterval" << "42" << QString() << 42;
    QTest::newRow("alarm log days 9") << "m_spbAlarmLogSV" << "9"
                                      << "\"Keep alarm logs (days)\": enter a number from 10 to 365. Nothing was saved."
                                      << 30;
}

void TestSystemManagePage::typedNumbersOutOfRange()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, told);
    QFETCH(int, saved);
    // Both boxes start at 30, which is the value expected whenever a refusal saves nothing.
    Dc()->UpdateConfig([](SYSTEM_CONFIG &c) {
        c.storage.nHandlePackInterval = 30;
        c.logSave.nAlarmLogSaveTime = 30;
    });
    m_page->LoadFromConfig();
    // A marker edit elsewhere on the page. It reaches the record only when OK saves, so the last
    // check shows whether the whole page was applied.
    Child<QCheckBox>("m_ckAutoLogin")->setChecked(true);
    QSpinBox *edit = Child<QSpinBox>(qPrintable(box));
    // Selecting all and deleting empties the box before typing, so its text is exactly what the
    // row typed.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    // The spin box keeps the raw typed text even when it is out of range, so the range is judged
    // on OK.
    QCOMPARE(edit->text(), typed);
    Ok();
    QCOMPARE(m_told, told.isEmpty() ? QStringList() : QStringList{told});
    const SYSTEM_CONFIG c = Dc()->GetConfigCopy();
    QCOMPARE(box == QLatin1String("m_spbAlarmLogSV") ? c.logSave.nAlarmLogSaveTime : c.storage.nHandlePackInterval,
             saved);
    QCOMPARE(c.bAutoLogin, told.isEmpty());
}

void TestSystemManagePage::dayMaskAndExclusiveChoices()
{
    // Check on, Tuesday (bit 2), and a bit the page does not show (8).
    Dc()->UpdateConfig([](SYSTEM_CONFIG &c) {
        c.timeCheck.nDayMask = 0x105;
        c.timeCheck.tmCheckTime = QTime(12, 0);
    });
    m_page->LoadFromConfig();
    auto *check = Child<QCheckBox>("m_ckbCheckTime");
    auto *tuesday = Child<QToolButton>("m_btnTuesday");
    auto *friday = Child<QToolButton>("m_btnFriday");
    QVERIFY(check->isChecked());
    QVERIFY(tuesday->isChecked() && tuesday->isEnabled());
    QVERIFY(!friday->isChecked());
    QCOMPARE(Child<QTimeEdit>("m_teTime")->time(), QTime(12, 0));
    friday->click();
    Ok();
    // Friday adds 1 << 5: 0x105 | 0x20 = 0x125, and bit 8 is kept although no button shows it.
    QCOMPARE(Dc()->GetConfigCopy().timeCheck.nDayMask, 0x105 | (1 << 5));
    // Unchecking keeps the day states; bit 0 alone is cleared.
    check->click();
    // The day buttons are disabled but keep their checked state.
    QVERIFY(!tuesday->isEnabled() && tuesday->isChecked());
    QVERIFY(!Child<QTimeEdit>("m_teTime")->isEnabled());
    Ok();
    // 0x125 with bit 0 cleared gives 0x124; Tuesday, Friday and bit 8 all stay set.
    QCOMPARE(Dc()->GetConfigCopy().timeCheck.nDayMask, 0x104 | (1 << 5));

    // JPEG/BMP and AVI/h264 are exclusive pair by pair.
    auto *jpeg = Child<QRadioButton>("m_radioJPEG");
    auto *bmp = Child<QRadioButton>("m_radioBMP");
    auto *avi = Child<QRadioButton>("m_radioavi");
    auto *h264 = Child<QRadioButton>("m_radioh264");
    // The starting record has JPEG and h264 selected.
    QVERIFY(jpeg->isChecked() && h264->isChecked());
    bmp->click();
    // Each pair is its own group: picking BMP leaves h264 alone, and picking AVI then leaves BMP
    // alone.
    QVERIFY(!jpeg->isChecked() && h264->isChecked());
    avi->click();
    QVERIFY(bmp->isChecked() && !h264->isChecked());
    Ok();
    // BMP and AVI are each stored as 1.
    QCOMPARE(Dc()->GetConfigCopy().storage.nCapture, 1);
    QCOMPARE(Dc()->GetConfigCopy().storage.nRecordType, 1);
    // The capture choice is also read back from the global Config.ini under User.
    QSettings global(m_tmp->filePath(QStringLiteral("User/Config.ini")), QSettings::IniFormat);
    QCOMPARE(global.value(QStringLiteral("Storyage/Capture")).toInt(), 1);
}

void TestSystemManagePage::restartList_data()
{
    QTest::addColumn<QStringList>("steps"); // "lang", "back", "arsp", "relayAddr", "key", "ok"
    QTest::addColumn<QStringList>("lists"); // the list of each restart question, in order

    const QString lang = QStringLiteral("Change of the language.");
    const QString arsp = QStringLiteral("Change of the ARSP server address.");
    const QString relay = QStringLiteral("Change of the relay server settings.");
    // Each list is the text between the head and the closing question; "all three" names language,
    // ARSP and relay in that order.
    QTest::newRow("all three") << QStringList{"lang", "arsp", "key", "ok"}
                               << QStringList{"\n  1." + lang + "\n 2." + arsp + "\n 3." + relay};
    // Going back to the stored language before OK leaves nothing that needs a restart.
    QTest::newRow("another language and back") << QStringList{"lang", "back", "ok"} << QStringList();
    QTest::newRow("relay key alone") << QStringList{"key", "ok"} << QStringList{"\n 1." + relay};
    // Changing the relay address alone gives the same single relay line as changing the key alone.
    QTest::newRow("relay address") << QStringList{"relayAddr", "ok"} << QStringList{"\n 1." + relay};
    // With m_answer at 0 the first question is declined. The second OK asks again, but lists only
    // ARSP and relay, without the language line.
    QTest::newRow("declined, then OK again")
        << QStringList{"lang", "arsp", "key", "ok", "ok"}
        << QStringList{"\n  1." + lang + "\n 2." + arsp + "\n 3." + relay, "\n 1." + arsp + "\n 2." + relay};
    QTest::newRow("nothing changed") << QStringList{"ok"} << QStringList();
}

void TestSystemManagePage::restartList()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lists);

    auto *combo = Child<QComboBox>("m_cmblanguage");
    // The two entries are English and Deutsch from initTestCase.
    QCOMPARE(combo->count(), 2);
    const int stored = combo->currentIndex();
    // Steps run in order, and any step not named in the branches, such as "ok", clicks OK.
    for (const QString &step : steps) {
        if (step == QLatin1String("lang"))
            combo->setCurrentIndex(1 - stored);
        else if (step == QLatin1String("back"))
            combo->setCurrentIndex(stored);
        else if (step == QLatin1String("arsp"))
            Child<QLineEdit>("m_leARSPAddr")->setText(QStringLiteral("arsp.example.org:15001"));
        else if (step == QLatin1String("relayAddr"))
            Child<QLineEdit>("m_leZKP2PServerAddr")->setText(QStringLiteral("relay.example.org:8001"));
        else if (step == QLatin1String("key"))
            Child<QLineEdit>("m_leZKP2Pkey")->setText(QStringLiteral("key2"));
        else
            Ok(); // declined: m_answer is 0
    }
    // For the relay key alone, the asked text after the head is "\n 1.Change of the relay server
    // settings.\nDo you want to restart the application now?". section(0, -2) on '\n' drops the
    // last line and leaves "\n 1.Change of the relay server settings.".
    QStringList got;
    for (const QString &text : m_asked)
        if (text.startsWith(kRestartHead))
            got << text.mid(kRestartHead.size()).section(QLatin1Char('\n'), 0, -2);
    QCOMPARE(got, lists);
    // Every restart question ends with the same closing line.
    for (const QString &text : m_asked)
        if (text.startsWith(kRestartHead))
            QVERIFY(text.endsWith(QStringLiteral("\nDo you want to restart the application now?")));
    // "arsp.example.org:15001" is stored split at the colon into server and port, although every
    // row here declines the restart.
    if (steps.contains(QStringLiteral("arsp"))) {
        QCOMPARE(Dc()->GetConfigCopy().ddns.strServer, QStringLiteral("arsp.example.org"));
        QCOMPARE(Dc()->GetConfigCopy().ddns.nPort, 15001);
    }
    // No step in these rows is refused, so tell() is never called.
    QVERIFY(m_told.isEmpty());
}

void TestSystemManagePage::badAddressesStoreNothing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    // Five malformed forms for each address row: no port, port 0, port 70000 (above 65535), no
    // host, and a port that is not a number. That makes ten rows in all.
    for (const char *edit : {"m_leARSPAddr", "m_leZKP2PServerAddr"})
        for (const char *text : {"host", "host:0", "host:70000", ":80", "host:port"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(edit, text))) << edit << text;
}

void TestSystemManagePage::badAddressesStoreNothing()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);

    // Only whether the global Config.ini exists is compared, so the test does not depend on its
    // contents.
    const QByteArray before = QFile(m_tmp->filePath(QStringLiteral("User/Config.ini"))).exists()
                                  ? QByteArray("exists")
                                  : QByteArray("absent");
    // This marker edit must stay out of the record when OK refuses, as in typedNumbersOutOfRange.
    Child<QCheckBox>("m_ckAutoLogin")->setChecked(true);
    Child<QLineEdit>(qPrintable(edit))->setText(text);
    // Accepting every question means any restart or backup question would show up in m_asked.
    m_answer = 1;
    Ok();
    QCOMPARE(m_told.size(), 1);
    // The refusal names the expected host:port form.
    QVERIFY(m_told[0].contains(QStringLiteral("host:port")));
    QVERIFY(m_asked.isEmpty()); // no restart line, no backup question
    const SYSTEM_CONFIG c = Dc()->GetConfigCopy();
    QVERIFY(!c.bAutoLogin);
    // Both servers stay as init() set them, whichever row was edited.
    QCOMPARE(c.ddns.strServer, QStringLiteral("ddns.example.net"));
    QCOMPARE(c.relay.strServer, QStringLiteral("relay.example.net"));
    QCOMPARE(QFile(m_tmp->filePath(QStringLiteral("User/Config.ini"))).exists() ? QByteArray("exists")
                                                                               : QByteArray("absent"),
             before);
}

void TestSystemManagePage::leavingTheTabDropsEdits()
{
    // Three kinds of edit are made: a check box, the language, and an address row opened for
    // editing.
    Child<QCheckBox>("m_ckbAcceptAll")->setChecked(true);
    Child<QComboBox>("m_cmblanguage")->setCurrentIndex(1 - Child<QComboBox>("m_cmblanguage")->currentIndex());
    Child<QToolButton>("m_btnChange")->click();
    // Hiding and showing the page drops all three edits, and the page shows the record again.
    m_page->hide();
    m_page->show();
    QVERIFY(!Child<QCheckBox>("m_ckbAcceptAll")->isChecked());
    // An address row left open for editing is locked again.
    QVERIFY(Child<QLineEdit>("m_leARSPAddr")->isReadOnly());
    QCOMPARE(Child<QToolButton>("m_btnChange")->text(), QStringLiteral("Change"));
    Ok();
    QVERIFY(m_asked.isEmpty()); // the unconfirmed language is gone too
    QCOMPARE(Dc()->GetConfigCopy().strLanguage, QStringLiteral("English"));
}

void TestSystemManagePage::changeButtonsLockEachRow()
{
    // Each address or key edit is paired with the button that opens and locks it.
    const char *rows[][2] = {{"m_leARSPAddr", "m_btnChange"},
                             {"m_leZKP2PServerAddr", "m_btnZKAddrChange"},
                             {"m_leZKP2Pkey", "m_btnZKKey"}};
    // The window must be active for focus to move, because the typing below goes to whichever
    // widget has focus.
    m_page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    for (const auto &row : rows) {
        auto *edit = Child<QLineEdit>(row[0]);
        auto *button = Child<QToolButton>(row[1]);
        QVERIFY(edit->isReadOnly());
        button->setFocus();
        // The first click opens the row and renames the button to OK; the second click below locks
        // the row again.
        button->click();
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(button->text(), QStringLiteral("OK"));
        // What the operator types next replaces the opened row's text.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed:1"));
        QCOMPARE(edit->text(), QStringLiteral("typed:1"));
        // While one row is open, the other two stay locked.
        for (const auto &other : rows)
            if (&other[0] != &row[0])
                QVERIFY(Child<QLineEdit>(other[0])->isReadOnly());
        button->click();
        QVERIFY(edit->isReadOnly());
        QCOMPARE(button->text(), QStringLiteral("Change"));
    }
    // The relay key is masked.
    QCOMPARE(Child<QLineEdit>("m_leZKP2Pkey")->echoMode(), QLineEdit::Password);
}

void TestSystemManagePage::driveRule()
{
    const QString readable = m_tmp->filePath(QStringLiteral("disk"));
    // Only paths under the disk folder have a drive, of 250 GiB with 1 GiB free; every other path
    // reports failure.
    SetDiskSpaceSource([readable](const QString &path, DISK_SPACE_INFO *info) {
        if (!path.startsWith(readable))
            return false;
        info->totalBytes = 250ull << 30;
        info->freeBytes = 1ull << 30;
        return true;
    });
    // The manual-record folder decides which drive the size box follows.
    Dc()->UpdateConfig([](SYSTEM_CONFIG &c) { c.storage.strHandleRecordPath = QStringLiteral("/nowhere/rec"); });
    m_page->LoadFromConfig();
    auto *box = Child<QSpinBox>("m_spbMiniLimitSpace");
    auto *total = Child<QLabel>("m_lbTotalSpace");
    // When the drive cannot be read, the label says so and the box's maximum is 1000.
    QCOMPARE(total->text(), QStringLiteral("No such disk or folder"));
    QCOMPARE(box->maximum(), 1000);
    // Typing a path under the readable folder updates the box and the label at once, without OK,
    // and the maximum becomes the drive's 250 GB.
    Child<QLineEdit>("m_leHandleRdPath")->setText(readable + QStringLiteral("/rec"));
    QCOMPARE(box->maximum(), 250);
    QCOMPARE(total->text(), QStringLiteral("(Total:250GB)"));
}

void TestSystemManagePage::autoStart()
{
    // The entry file is named OVXClient.desktop, inside the autostart folder given in NewPage.
    const QString entry = m_tmp->filePath(QStringLiteral("config/autostart/OVXClient.desktop"));
    auto *box = Child<QCheckBox>("m_ckbAutoStart");
    box->setChecked(true);
    // OK writes the entry and sets the record's flag.
    Ok();
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The client path is quoted because of its space; QVERIFY2 prints the file when this check
    // fails.
    QVERIFY2(text.contains("Exec=\"/opt/ovx client/bin/ovxclient\"\n"), text.constData());
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(Dc()->GetConfigCopy().bAutoStart);
    box->setChecked(false);
    // Unchecking the box removes the file on OK.
    Ok();
    QVERIFY(!QFile::exists(entry));
    Ok(); // removing an absent entry is no failure
    QVERIFY(m_told.isEmpty());
    QCOMPARE(AutoStartExecValue(QStringLiteral("/a\"b$c`d\\e")), QStringLiteral("\"/a\\\"b\\$c\\`d\\\\e\""));
}

void TestSystemManagePage::failuresAreTold()
{
    // The autostart folder cannot be made: a file stands in its way.
    QVERIFY(WriteFile(m_tmp->filePath(QStringLiteral("config")), "x"));
    Child<QCheckBox>("m_ckbAutoStart")->setChecked(true);
    Ok();
    // Exactly one failure is told, and it names the autostart setting.
    QCOMPARE(m_told.size(), 1);
    QVERIFY(m_told[0].contains(QStringLiteral("Starting with the system")));
    QVERIFY(Dc()->GetConfigCopy().bAutoStart); // the record keeps the value

    // A Config.ini that cannot be written (a folder stands in its place,
    // which also holds for a privileged user): the save fails and is told;
    // the record keeps the values.
    m_told.clear();
    const QString user = m_tmp->filePath(QStringLiteral("User/admin/Config.ini"));
    // The user Config.ini is replaced with a folder of the same name.
    QFile::remove(user);
    QVERIFY(QDir().mkpath(user));
    Child<QCheckBox>("m_ckAutoLogin")->setChecked(true);
    Ok();
    // The record was updated although the file was not.
    QVERIFY(m_told.contains(QStringLiteral("The settings could not be saved to Config.ini.")));
    QVERIFY(Dc()->GetConfigCopy().bAutoLogin);
}

void TestSystemManagePage::foldersMustBeWritable_data()
{
    // Folders named below the temporary tree; "file" is a file there, and a
    // path through it cannot be made whoever runs the test (root too).
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");  // the system's words; empty: saved
    // Each of the three folder edits gets the same three rows: a file, a path under that file, and
    // a new folder that can be made.
    const char *const edits[] = {"m_lePicturePath", "m_leHandleRdPath", "m_leRemoteRdPath"};
    for (const char *edit : edits) {
        // The reason is the system's text for the failing call, compared word for word.
        QTest::addRow("%s: a file", edit) << edit << "rec" << "file" << "Not a directory";
        QTest::addRow("%s: under a file", edit) << edit << "rec" << "file/downloads" << "Not a directory";
        QTest::addRow("%s: a new folder", edit) << edit << "rec" << "new/downloads" << "";
    }
    // An empty path is refused with the system's not-found reason.
    QTest::newRow("empty") << "m_leRemoteRdPath" << "rec" << "" << "No such file or directory";
    QTest::newRow("an existing folder") << "m_leRemoteRdPath" << "rec" << "User" << "";
    // A stored folder that cannot be written is not checked again when its text is left as it was.
    QTest::newRow("the stored one, unwritable, untouched") << "m_leRemoteRdPath" << "file/x" << "file/x" << "";
}

void TestSystemManagePage::foldersMustBeWritable()
{
    // A picture, manual-record or download folder the client cannot write
    // into is refused on OK with its name and the system's reason; nothing
    // of the page is applied or saved. A stored folder left as it was holds
    // no other edit up.
    QFETCH(QString, edit);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    // An empty reason column means OK should apply and save.
    const bool saved = reason.isEmpty();
    QVERIFY(WriteFile(m_tmp->filePath(QStringLiteral("file")), "x"));
    // Empty stays empty, so the "empty" row types nothing; any other name is made absolute under
    // the temporary folder.
    auto under = [this](const QString &name) { return name.isEmpty() ? name : m_tmp->filePath(name); };
    // Returns a reference to the record's path field for the edited box, so one lambda both sets
    // the stored value and reads back the saved one.
    auto field = [&edit](SYSTEM_CONFIG &c) -> QString & {
        return edit == QLatin1String("m_lePicturePath")    ? c.storage.strPicturePath
               : edit == QLatin1String("m_leHandleRdPath") ? c.storage.strHandleRecordPath
                                                           : c.storage.strRemoteRecordPath;
    };
    Dc()->UpdateConfig([&](SYSTEM_CONFIG &c) { field(c) = under(stored); });
    m_page->LoadFromConfig();
    const QString ini = m_tmp->filePath(QStringLiteral("User/admin/Config.ini"));
    // With the user file removed, the existence check below shows whether OK saved anything.
    QFile::remove(ini);
    Child<QCheckBox>("m_ckAutoLogin")->setChecked(true);
    Child<QLineEdit>(qPrintable(edit))->setText(under(typed));
    Ok();
    SYSTEM_CONFIG c = Dc()->GetConfigCopy();
    QCOMPARE(c.bAutoLogin, saved);
    // On a refusal the stored path is kept, whatever was typed.
    QCOMPARE(field(c), saved ? under(typed) : under(stored));
    QCOMPARE(QFile::exists(ini), saved);
    if (saved) {
        QVERIFY(m_told.isEmpty());
        // A new folder passes the check, but OK does not create it.
        QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("new"))));  // nothing made on OK
    } else {
        // The expected text is the language string filled in with the typed path, in native
        // separators, and the reason.
        QCOMPARE(m_told, QStringList{CInitLanguage::Instance()
                                         ->GetString(QStringLiteral("Sys.The folder cannot be written."))
                                         .arg(QDir::toNativeSeparators(under(typed)), reason)});
    }
}

void TestSystemManagePage::applyWhileThreadsRead()
{
    // Each OK applies one of two records; readers on other threads (as the
    // live module, the storage index and the alarm thread read) always see
    // one of them whole.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // A record is whole when accept-all, capture 1 and the b-folder path all go together, or when
    // none of them do.
    auto consistent = [](const SYSTEM_CONFIG &c) {
        const bool b = c.alarm.bAcceptAll;
        return (c.storage.nCapture == 1) == b && c.storage.strPicturePath.endsWith(QLatin1String(b ? "/b-folder" : "/a"));
    };
    Dc()->UpdateConfig([](SYSTEM_CONFIG &c) {
        c.alarm.bAcceptAll = false;
        c.storage.nCapture = 0;
        c.storage.strPicturePath = QStringLiteral("/pictures/a");
    });
    m_page->LoadFromConfig();
    std::vector<std::thread> readers;
    // Three readers copy the record as fast as they can until done is set, and count each copy
    // that mixes the two records.
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done.load())
                if (!consistent(Dc()->GetConfigCopy()))
                    ++torn;
        });
    // Odd i applies the b record and even i the a record, so the 40 OKs end on the a record.
    for (int i = 1; i <= 40; ++i) {
        const bool b = i % 2 == 1;
        Child<QCheckBox>("m_ckbAcceptAll")->setChecked(b);
        Child<QRadioButton>(b ? "m_radioBMP" : "m_radioJPEG")->setChecked(true);
        Child<QLineEdit>("m_lePicturePath")->setText(b ? QStringLiteral("/pictures/b-folder") : QStringLiteral("/pictures/a"));
        Ok();
    }
    // The readers stop and are joined before the count is read, so no increment is missed.
    done = true;
    for (std::thread &t : readers)
        t.join();
    QCOMPARE(torn.load(), 0);
}

QTEST_MAIN(TestSystemManagePage)
#include "tst_systemmanagepage.moc"
