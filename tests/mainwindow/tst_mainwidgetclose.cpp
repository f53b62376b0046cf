// Closing the main window with pages that hold unsaved changes: every way
// out (the close button, the log-out, a close of the window system, a
// termination signal) and every answer of a page's question.

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ports/UnsavedChangesPort.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// A page with unsaved changes that answers its question with `answer` and
// logs what it was asked to do.
class FakePage : public QWidget, public IUnsavedChangesPort
{
public:
    FakePage(QWidget *parent, const QString &name, QStringList *log) : QWidget(parent), m_log(log)
    {
        setObjectName(name);
    }

    bool changed = true;
    UNSAVED_ANSWER answer = UNSAVED_ANSWER::Saved;
    // Runs while the question is open (the nested event loop of a real one).
    std::function<void()> whileAsked;

    bool HasUnsavedChanges() const override { return changed; }
    UNSAVED_ANSWER AskAboutUnsavedChanges() override
    {
        *m_log << objectName() + QStringLiteral(" asked");
        if (whileAsked)
            whileAsked();
        if (answer != UNSAVED_ANSWER::Cancelled)
            changed = false;
        return answer;
    }
    void DiscardUnsavedChanges() override
    {
        *m_log << objectName() + QStringLiteral(" discarded");
        changed = false;
    }

private:
    QStringList *m_log;
};

// A window without device services whose own questions are logged into
// `seen` and answered yes, and whose event-loop exits land in `ended`.
MAIN_WIDGET_SERVICES RecordingServices(QStringList *seen, QList<int> *ended)
{
    MAIN_WIDGET_SERVICES services;
    services.startDeviceServices = false;
    services.ask = [seen](const QString &text, const QString &) {
        *seen << QStringLiteral("question ") + text;
        return 1;
    };
    services.exitLoop = [ended](int code) { *ended << code; };
    return services;
}

UNSAVED_ANSWER Answer(const QString &text)
{
    if (text == QLatin1String("save"))
        return UNSAVED_ANSWER::Saved;
    if (text == QLatin1String("discard"))
        return UNSAVED_ANSWER::Discarded;
    return UNSAVED_ANSWER::Cancelled;
}

} // namespace

class TestMainWidgetClose : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init()
    {
        // Each window releases the data center at its close-down; the next
        // one starts from a fresh one that writes into the test's folder
        // (the log-out saves the settings with automatic log-in off).
        CDataCenter *dc = CDataCenter::GetInstance();
        dc->SetGlobalConfigDir(m_dir.path());
        QDir(m_dir.path()).mkpath(QStringLiteral("admin"));
        dc->SetDataDirectory(m_dir.filePath(QStringLiteral("admin")));
        dc->SetUserName(QStringLiteral("admin"));
    }
    void cleanupTestCase()
    {
        CDataCenter::ReleaseInstance();
        CAppContext::DestroyInstance();
    }
    void pagesAreAskedBeforeTheClose_data();
    void pagesAreAskedBeforeTheClose();
    void terminationDuringAPageQuestion();
    void deviceFileThatCannotBeSaved_data();
    void deviceFileThatCannotBeSaved();

private:
    QTemporaryDir m_dir;
};

// way: "button" (the close button), "logout" (the user menu), "system" (a
// close of the window system), "signal" (a termination signal).
// answers: one per page, "-" for a page without unsaved changes.
// log: what the pages and the window's own question saw, in order.
void TestMainWidgetClose::pagesAreAskedBeforeTheClose_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QList<int>>("exits");

    const QString shutdown = QStringLiteral("question ") + CatalogueText("Tip.Are you sure to Shutdown?");
    QTest::newRow("button, nothing unsaved: the close question")
        << "button" << QStringList{"-", "-"} << QStringList{shutdown} << QList<int>{0};
    QTest::newRow("button, save: no second question")
        << "button" << QStringList{"save"} << QStringList{"A asked"} << QList<int>{0};
    QTest::newRow("button, discard then save")
        << "button" << QStringList{"discard", "save"} << QStringList{"A asked", "B asked"} << QList<int>{0};
    QTest::newRow("button, only the changed page is asked")
        << "button" << QStringList{"-", "discard"} << QStringList{"B asked"} << QList<int>{0};
    QTest::newRow("button, cancel keeps the client and asks no more")
        << "button" << QStringList{"cancel", "save"} << QStringList{"A asked"} << QList<int>{};
    QTest::newRow("button, a later cancel keeps the client")
        << "button" << QStringList{"save", "cancel"} << QStringList{"A asked", "B asked"} << QList<int>{};
    QTest::newRow("log-out, nothing unsaved: its own question")
        << "logout" << QStringList{"-"} << QStringList{QStringLiteral("question ") + CatalogueText("Tip.Are you sure to Logout?")}
        << QList<int>{EXIT_CODE_RESTART};
    QTest::newRow("log-out, save") << "logout" << QStringList{"save"} << QStringList{"A asked"}
                                   << QList<int>{EXIT_CODE_RESTART};
    QTest::newRow("log-out, cancel") << "logout" << QStringList{"cancel"} << QStringList{"A asked"} << QList<int>{};
    QTest::newRow("window system, save") << "system" << QStringList{"save"} << QStringList{"A asked"}
                                         << QList<int>{0};
    QTest::newRow("window system, cancel") << "system" << QStringList{"cancel"} << QStringList{"A asked"}
                                           << QList<int>{};
    QTest::newRow("termination: nothing asked, every change thrown away")
        << "signal" << QStringList{"save", "-", "save"} << QStringList{"A discarded", "C discarded"} << QList<int>{0};
}

void TestMainWidgetClose::pagesAreAskedBeforeTheClose()
{
    QFETCH(QString, way);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, log);
    QFETCH(QList<int>, exits);

    QStringList seen;
    QList<int> ended;
    MAIN_WIDGET_SERVICES services = RecordingServices(&seen, &ended);
    services.runMenu = [](QMenu &menu) {
        for (QAction *action : menu.actions())
            if (action->data().toInt() == MENU_LOGOUT)
                action->trigger();
    };
    // The e-map page sits in a page the window made, a hidden one too.
    services.pages[PAGE_BUSINESS] = [&](CMainWidget *window) {
        auto *business = new QWidget(window);
        for (int i = 0; i < answers.size(); ++i) {
            // The second page sits one level deeper.
            QWidget *parent = i == 1 ? new QWidget(business) : business;
            auto *page = new FakePage(parent, QString(QLatin1Char('A' + i)), &seen);
            page->changed = answers[i] != QLatin1String("-");
            page->answer = Answer(answers[i]);
        }
        return business;
    };
    CMainWidget w(nullptr, services);
    w.Context()->bRestartAfterClose = false;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.intPageBusManage();
    w.intPageMonitor();
    QVERIFY(w.Page(PAGE_BUSINESS) && w.Page(PAGE_BUSINESS)->isHidden());

    if (way == QLatin1String("button")) {
        w.SysButtonBox()->findChild<QAbstractButton *>(QStringLiteral("closeBtn"))->click();
    } else if (way == QLatin1String("logout")) {
        w.KeyMenuButton()->click();
    } else {
        if (way == QLatin1String("system"))
            QVERIFY(!w.close()); // held back until the close-down has run
        else
            w.CloseUnattended();
        // The close runs from the event loop: a marker posted behind it.
        bool marker = false;
        QMetaObject::invokeMethod(&w, [&marker] { marker = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(marker);
    }
    QCOMPARE(seen, log);
    QCOMPARE(ended, exits);
    QCOMPARE(w.isVisible(), exits.isEmpty());
    QCOMPARE(w.Context()->bRestartAfterClose.load(), exits == QList<int>{EXIT_CODE_RESTART});
}

// A termination signal while a page's question is open closes the client
// without a question; the close that asked stops when the question ends,
// asks no further page and runs no second close-down.
void TestMainWidgetClose::terminationDuringAPageQuestion()
{
    QStringList seen;
    QList<int> ended;
    MAIN_WIDGET_SERVICES services = RecordingServices(&seen, &ended);
    CMainWidget w(nullptr, services);
    auto *first = new FakePage(&w, QStringLiteral("A"), &seen);
    auto *second = new FakePage(&w, QStringLiteral("B"), &seen);
    first->answer = UNSAVED_ANSWER::Saved;
    first->whileAsked = [&] {
        w.CloseUnattended();
        bool marker = false;
        QMetaObject::invokeMethod(&w, [&marker] { marker = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(marker);
    };
    w.show();
    w.on_closeBtn_clicked();
    QCOMPARE(seen, (QStringList{"A asked", "A discarded", "B discarded"}));
    QCOMPARE(ended, QList<int>{0});
    QVERIFY(!second->HasUnsavedChanges());
}

void TestMainWidgetClose::deviceFileThatCannotBeSaved_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("answer");  // to the file's question: 1 close, 0 stay
    QTest::newRow("button, close without them") << "button" << 1;
    QTest::newRow("button, stay") << "button" << 0;
    QTest::newRow("window system, close without them") << "system" << 1;
    QTest::newRow("window system, stay") << "system" << 0;
    QTest::newRow("log-out, stay") << "logout" << 0;
    QTest::newRow("termination") << "signal" << 1;
}

// A group added while a folder takes data.xml's name, the client closed
// before the saver's next tick: the first failure comes from the close. The
// operator's close asks once, naming the file and that the change is lost
// (it stands for the close question); nothing says the change is kept while
// the client goes. Staying keeps the change, unsaid twice, and it is written
// once the name is free. A termination asks and shows nothing.
void TestMainWidgetClose::deviceFileThatCannotBeSaved()
{
    QFETCH(QString, way);
    QFETCH(int, answer);

    QStringList prompts;
    TipsDlg::SetAnswerer([&prompts](TipsDlg &box) {
        prompts << box.TextLabel()->text();
        return 1;
    });
    QStringList seen;
    QList<int> ended;
    MAIN_WIDGET_SERVICES services = RecordingServices(&seen, &ended);
    const QString fileQuestion =
        CatalogueText("Tip.Close without the changes that could not be saved?").arg(QStringLiteral("admin/data.xml"));
    services.ask = [&seen, answer, fileQuestion](const QString &text, const QString &) {
        seen << QStringLiteral("question ") + text;
        return text == fileQuestion ? answer : 1;
    };
    services.runMenu = [](QMenu &menu) {
        for (QAction *action : menu.actions())
            if (action->data().toInt() == MENU_LOGOUT)
                action->trigger();
    };
    CDataCenter *dc = CDataCenter::GetInstance();
    const QString path = m_dir.filePath(QStringLiteral("admin/data.xml"));
    QFile::remove(path);
    XMLDeviceInfo *store = dc->GetUserDeviceStore();
    store->LoadFile(QFile::encodeName(path).constData());
    QCOMPARE(store->SaveFile(), int(XmlResult::Ok));
    {
        CMainWidget w(nullptr, services);
        w.Context()->bRestartAfterClose = false;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(QFile::remove(path) && QDir().mkdir(path));
        ORG_INFO group;
        CopyFixedText(group.szOrgName, "Night shift");
        QVERIFY(store->AddGroup(group));
        QVERIFY(store->HasUnsavedChanges() && !store->IsSaveFailing());

        if (way == QLatin1String("button")) {
            w.SysButtonBox()->findChild<QAbstractButton *>(QStringLiteral("closeBtn"))->click();
        } else if (way == QLatin1String("logout")) {
            w.KeyMenuButton()->click();
        } else if (way == QLatin1String("system")) {
            QVERIFY(!w.close()); // held back until the close-down has run
        } else {
            w.CloseUnattended();
        }
        // The close runs from the event loop or at once; whatever it posted
        // comes before the second marker.
        for (int round = 0; round < 2; ++round) {
            bool marker = false;
            QMetaObject::invokeMethod(&w, [&marker] { marker = true; }, Qt::QueuedConnection);
            QTRY_VERIFY(marker);
        }

        const QString question = QStringLiteral("question ") + fileQuestion;
        QCOMPARE(seen, way == QLatin1String("signal") ? QStringList() : QStringList{question});
        QCOMPARE(prompts, QStringList());
        const bool stays = answer == 0 && way != QLatin1String("signal");
        QCOMPARE(ended.isEmpty(), stays);
        QCOMPARE(w.isVisible(), stays);
        if (stays) {
            // The change is kept, and written once the name is free.
            QVERIFY(store->HasUnsavedChanges() && store->IsSaveFailing());
            QVERIFY(QDir().rmdir(path));
            QCOMPARE(store->SaveFile(), int(XmlResult::Ok));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly) && file.readAll().contains("OrgName=\"Night shift\""));
            // Now nothing is unsaved: the close asks its own question only.
            seen.clear();
            w.SysButtonBox()->findChild<QAbstractButton *>(QStringLiteral("closeBtn"))->click();
            QCOMPARE(seen, QStringList{QStringLiteral("question ") + CatalogueText("Tip.Are you sure to Shutdown?")});
            QCOMPARE(ended, QList<int>{0});
        }
    }
    TipsDlg::SetAnswerer(nullptr);
    QCOMPARE(prompts, QStringList());
    QDir(path).removeRecursively();
    QFile::remove(path);
}

QTEST_MAIN(TestMainWidgetClose)
#include "tst_mainwidgetclose.moc"
