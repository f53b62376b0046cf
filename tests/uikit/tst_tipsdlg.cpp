#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "uikit/TipsDlg.h"

#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Shows the prepared box, makes it the active window and sends keys to the
// widget that has the keyboard focus, as a user's keyboard would.
bool Activate(TipsDlg &dlg)
{
    dlg.show();
    dlg.activateWindow();
    return QTest::qWaitForWindowActive(&dlg, 2000);
}

void Key(Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key);
}

} // namespace

class TestTipsDlg : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { TipsDlg::SetAnswerer(nullptr); }
    void cleanupTestCase()
    {
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }
    void buildsTheBox();
    void answers_data();
    void answers();
    void showsTheWarningPicture_data();
    void showsTheWarningPicture();
    void runsModallyWithoutHook();
    void refusesOtherThreads();
    void windowTitle_data();
    void windowTitle();
    void messageDialog();
};

void TestTipsDlg::buildsTheBox()
{
    TipsDlg dlg;
    QCOMPARE(dlg.objectName(), QStringLiteral("CTitleDialog"));
    QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dlg.styleSheet(), QString());
    QCOMPARE(dlg.OkButton()->text(), CInitLanguage::Instance()->GetString(QStringLiteral("OK")));
    QCOMPARE(dlg.CancelButton()->text(), CInitLanguage::Instance()->GetString(QStringLiteral("Cancel")));
    QCOMPARE(dlg.OkButton()->minimumSize(), QSize(81, 31));
    QCOMPARE(dlg.OkButton()->focusPolicy(), Qt::TabFocus);
    QVERIFY(dlg.OkButton()->styleSheet().contains(QStringLiteral("sys_bdbtn_normal.png")));
    QCOMPARE(dlg.TextLabel()->objectName(), QStringLiteral("m_Tips"));
    QCOMPARE(dlg.PictureLabel()->geometry(), QRect(20, 20, 91, 91));
    QVERIFY(dlg.findChild<QWidget *>(QStringLiteral("widget")));
}

// What the user does in the open box, and what ShowMessage returns.
void TestTipsDlg::answers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("hideCancel");
    QTest::addColumn<int>("result");
    QTest::newRow("click OK") << "ok" << false << 1;
    QTest::newRow("click Cancel") << "cancel" << false << 0;
    QTest::newRow("title bar close") << "close" << false << 0;
    QTest::newRow("Return right away is OK") << "return" << true << 1;
    QTest::newRow("Enter right away is OK") << "enter" << false << 1;
    QTest::newRow("Tab to Cancel, Enter") << "tab-enter" << false << 0;
    QTest::newRow("Escape leaves it open") << "escape" << false << -1;
}

void TestTipsDlg::answers()
{
    QFETCH(QString, action);
    QFETCH(bool, hideCancel);
    QFETCH(int, result);

    bool ran = false;
    TipsDlg::SetAnswerer([&](TipsDlg &dlg) -> int {
        ran = true;
        if (!Activate(dlg)) {
            QTest::qFail("the prompt box did not become active", __FILE__, __LINE__);
            return -2;
        }
        [&]() { QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.OkButton())); }();
        [&]() { QCOMPARE(dlg.CancelButton()->isHidden(), hideCancel); }();
        if (action == QLatin1String("ok"))
            QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        else if (action == QLatin1String("cancel"))
            QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
        else if (action == QLatin1String("close"))
            dlg.CloseButton()->click();
        else if (action == QLatin1String("return"))
            Key(Qt::Key_Return);
        else if (action == QLatin1String("enter"))
            Key(Qt::Key_Enter);
        else if (action == QLatin1String("tab-enter")) {
            Key(Qt::Key_Tab);
            [&]() { QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.CancelButton())); }();
            Key(Qt::Key_Enter);
        } else if (action == QLatin1String("escape")) {
            Key(Qt::Key_Escape);
            QTest::keyClick(&dlg, Qt::Key_Escape); // also straight at the dialog
        }
        return dlg.isVisible() ? -1 : dlg.result();
    });

    TipsDlg dlg;
    const int answer = dlg.ShowMessage(QStringLiteral("Delete the device?"), QStringLiteral("Prompt"), hideCancel, 0);
    QVERIFY(ran);
    QCOMPARE(answer, result);
    QCOMPARE(dlg.TextLabel()->text(), QStringLiteral("Delete the device?"));
    QVERIFY(dlg.TextLabel()->wordWrap());
    QCOMPARE(dlg.TitleLabel()->text(), QStringLiteral("Prompt"));
}

void TestTipsDlg::showsTheWarningPicture_data()
{
    QTest::addColumn<int>("iconKind");
    QTest::addColumn<bool>("picture");
    QTest::newRow("0") << 0 << true;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << true;
    QTest::newRow("3") << 3 << false;
    QTest::newRow("-1") << -1 << false;
}

void TestTipsDlg::showsTheWarningPicture()
{
    QFETCH(int, iconKind);
    QFETCH(bool, picture);
    TipsDlg::SetAnswerer([](TipsDlg &) { return 0; });
    TipsDlg dlg;
    QCOMPARE(dlg.ShowMessage(QStringLiteral("text"), QString(), true, iconKind), 0);
    const QPixmap shown = dlg.PictureLabel()->pixmap(Qt::ReturnByValue);
    QCOMPARE(!shown.isNull(), picture);
    if (picture) {
        const QPixmap expected(CAppContext::Instance()->GetIconPath(QStringLiteral("Warning_tip"), QStringLiteral("MainWnd")));
        QVERIFY(!expected.isNull());
        QCOMPARE(shown.size(), expected.size()); // not scaled
    }
    // An empty title leaves the title bar blank.
    QCOMPARE(dlg.TitleLabel()->text(), QString());
}

void TestTipsDlg::runsModallyWithoutHook()
{
    // Without an answerer the box runs its own modal loop; a timer answers it.
    TipsDlg dlg;
    QTimer::singleShot(0, &dlg, [&dlg]() { dlg.OkButton()->click(); });
    QTimer::singleShot(5000, &dlg, [&dlg]() { dlg.done(7); }); // bound the wait
    QCOMPARE(dlg.ShowMessage(QStringLiteral("Saved."), QStringLiteral("Prompt"), true, 0), 1);

    TipsDlg second;
    QTimer::singleShot(0, &second, [&second]() { second.CancelButton()->click(); });
    QTimer::singleShot(5000, &second, [&second]() { second.done(7); });
    QCOMPARE(second.ShowMessage(QStringLiteral("Continue?"), QString(), false, 0), 0);
}

void TestTipsDlg::refusesOtherThreads()
{
    bool asked = false;
    TipsDlg::SetAnswerer([&asked](TipsDlg &) {
        asked = true;
        return 1;
    });
    TipsDlg dlg;
    int answer = -1;
    QThread *worker = QThread::create([&]() {
        answer = dlg.ShowMessage(QStringLiteral("from a worker"), QStringLiteral("Prompt"), true, 0);
    });
    QTest::ignoreMessage(QtWarningMsg, "TipsDlg::ShowMessage called outside the GUI thread; not shown");
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;
    QCOMPARE(answer, 0);
    QVERIFY(!asked);
    QCOMPARE(dlg.TextLabel()->text(), QStringLiteral("tips"));
}

// The window's own title (task bar, window list) is the box's title, else
// the client's name; never a form's placeholder.
void TestTipsDlg::windowTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("windowTitle");
    QTest::newRow("titled") << "Prompt" << "Prompt";
    QTest::newRow("untitled") << "" << "OVX test client";
}

void TestTipsDlg::windowTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, windowTitle);
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("OVX test client"));
    QString shown;
    TipsDlg::SetAnswerer([&shown](TipsDlg &dlg) {
        shown = dlg.windowTitle();
        return 1;
    });
    TipsDlg dlg;
    dlg.ShowMessage(QStringLiteral("text"), title, true, 0);
    CMessageDialog waiting;
    const QString waitingTitle = waiting.windowTitle();
    QCoreApplication::setApplicationName(before);
    QCOMPARE(shown, windowTitle);
    QCOMPARE(waitingTitle, QStringLiteral("OVX test client"));
}

void TestTipsDlg::messageDialog()
{
    CMessageDialog dlg;
    dlg.SetText(CInitLanguage::Instance()->GetString(QStringLiteral("Tip.Waite for backup process to quit!")));
    QVERIFY(!dlg.Text().isEmpty());
    QCOMPARE(dlg.size(), QSize(370, 92));
    QCOMPARE(dlg.styleSheet(), QString());
    QLabel *label = dlg.findChild<QLabel *>(QStringLiteral("m_labelText"));
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), static_cast<QWidget *>(&dlg));
    QCOMPARE(label->geometry(), QRect(70, 10, 251, 71));
    // The close button is its only button; hidden, nothing dismisses the dialog.
    QCOMPARE(dlg.findChildren<QAbstractButton *>(), (QList<QAbstractButton *>{dlg.CloseButton()}));
    dlg.SetCloseButtonVisible(false);
    QVERIFY(dlg.CloseButton()->isHidden());
}

QTEST_MAIN(TestTipsDlg)
#include "tst_tipsdlg.moc"
