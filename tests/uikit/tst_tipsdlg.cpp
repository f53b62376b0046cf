/*
 * Exercises TipsDlg, whose ShowMessage fills the text, title and picture and returns 1 for OK and
 * 0 for Cancel or the close button, and CMessageDialog, a waiting dialog whose close button is its
 * only button. Most slots install a static answerer through TipsDlg::SetAnswerer. ShowMessage then
 * hands the filled box to that answerer and returns its value instead of running a modal loop.
 * cleanup() clears the hook after every slot. runsModallyWithoutHook covers the real modal loop,
 * and refusesOtherThreads a call from a worker thread. catalogueTipsFitTheBox renders every Tip.
 * entry of the shipped English.ini and collects the ones that do not fit.
 */
#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "uikit/TipsDlg.h"

#include <QFile>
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
    // Keys go to the focus widget, which only an active window has, so the box must be shown and
    // activated first. The call waits up to 20 s and returns false if activation never comes.
    dlg.show();
    dlg.activateWindow();
    return QTest::qWaitForWindowActive(&dlg, 20000);
}

void Key(Qt::Key key)
{
    // On a null focus widget, QVERIFY records the failure and returns from Key without sending the
    // key.
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key);
}

} // namespace

class TestTipsDlg : public QObject
{
    Q_OBJECT
private slots:
    // The answerer is static, so it is reset after each slot; otherwise a later slot's ShowMessage
    // would call a lambda whose captures are gone.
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
    void catalogueTipsFitTheBox();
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
    // TabFocus: OK gets focus from Tab or as the initial focus, not from a click.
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
    // A result of -1 means the box was still visible when the answerer returned; "escape" expects
    // exactly that.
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
    // The answerer runs inside ShowMessage with the text and title already set; `ran` proves
    // ShowMessage reached it.
    TipsDlg::SetAnswerer([&](TipsDlg &dlg) -> int {
        ran = true;
        if (!Activate(dlg)) {
            // Returns -2, which no row expects, so the result comparison fails as well.
            QTest::qFail("the prompt box did not become active", __FILE__, __LINE__);
            return -2;
        }
        // QCOMPARE returns from the enclosing function on failure; wrapping it in a void lambda
        // keeps that return out of this int-returning answerer.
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
            // Tab must have moved focus from OK to Cancel, so Enter presses Cancel and gives 0.
            [&]() { QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.CancelButton())); }();
            Key(Qt::Key_Enter);
        } else if (action == QLatin1String("escape")) {
            Key(Qt::Key_Escape);
            // Escape is sent both to the focus widget and to the dialog itself, and the box must
            // stay open after each.
            QTest::keyClick(&dlg, Qt::Key_Escape); // also straight at the dialog
        }
        // dlg.result() is read only after the box has closed; an open box reports -1.
        return dlg.isVisible() ? -1 : dlg.result();
    });

    TipsDlg dlg;
    // Arguments: text, title, whether to hide Cancel, picture kind.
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
    QTest::addColumn<QString>("picture");
    // Kinds 0 to 2 show the warning picture, kInformationIcon shows the info picture, and 3 or -1
    // show none.
    QTest::newRow("0") << 0 << "Warning_tip";
    QTest::newRow("1") << 1 << "Warning_tip";
    QTest::newRow("2") << 2 << "Warning_tip";
    QTest::newRow("3") << 3 << QString();
    QTest::newRow("information") << int(TipsDlg::kInformationIcon) << "Info_tip";
    QTest::newRow("-1") << -1 << QString();
}

void TestTipsDlg::showsTheWarningPicture()
{
    QFETCH(int, iconKind);
    QFETCH(QString, picture);
    // Answers at once, so ShowMessage returns without a modal loop.
    TipsDlg::SetAnswerer([](TipsDlg &) { return 0; });
    TipsDlg dlg;
    QCOMPARE(dlg.ShowMessage(QStringLiteral("text"), QString(), true, iconKind), 0);
    const QPixmap shown = dlg.PictureLabel()->pixmap(Qt::ReturnByValue);
    // A picture is shown exactly when the row names one.
    QCOMPARE(!shown.isNull(), !picture.isEmpty());
    if (!picture.isEmpty()) {
        const QImage expected(CAppContext::Instance()->GetIconPath(picture, QStringLiteral("MainWnd")));
        QVERIFY(!expected.isNull());
        const QImage::Format f = QImage::Format_ARGB32_Premultiplied;
        // Both images are converted to one format so that only the pixels are compared; equal
        // pixels mean the file's picture is shown at its own size.
        QCOMPARE(shown.toImage().convertToFormat(f), expected.convertToFormat(f)); // that picture, not scaled
    }
    // An empty title leaves the title bar blank.
    QCOMPARE(dlg.TitleLabel()->text(), QString());
}

void TestTipsDlg::runsModallyWithoutHook()
{
    // Without an answerer the box runs its own modal loop; a timer answers it.
    TipsDlg dlg;
    // The zero-delay timer fires only once the modal loop inside ShowMessage is processing events.
    // Clicking OK ends the loop with 1.
    QTimer::singleShot(0, &dlg, [&dlg]() { dlg.OkButton()->click(); });
    // If the click never ends the loop, done(7) does after 5 s, and the comparison fails instead
    // of hanging. Both timers have dlg as context, so they are dropped when dlg is destroyed.
    QTimer::singleShot(5000, &dlg, [&dlg]() { dlg.done(7); }); // bound the wait
    QCOMPARE(dlg.ShowMessage(QStringLiteral("Saved."), QStringLiteral("Prompt"), true, 0), 1);

    TipsDlg second;
    QTimer::singleShot(0, &second, [&second]() { second.CancelButton()->click(); });
    QTimer::singleShot(5000, &second, [&second]() { second.done(7); });
    // An empty title and a visible Cancel; clicking Cancel returns 0.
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
    // The worker calls ShowMessage on a box that lives in the GUI thread.
    QThread *worker = QThread::create([&]() {
        answer = dlg.ShowMessage(QStringLiteral("from a worker"), QStringLiteral("Prompt"), true, 0);
    });
    // The exact warning must be emitted; QTest fails the slot if an ignored message never arrives.
    QTest::ignoreMessage(QtWarningMsg, "TipsDlg::ShowMessage called outside the GUI thread; not shown");
    worker->start();
    // Waits up to 5 s for the worker to finish; the worker is deleted only after it has finished.
    QVERIFY(worker->wait(5000));
    delete worker;
    // The refused call returns 0, never reaches the answerer, and leaves the label at its initial
    // "tips".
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
    // The application name is restored before the comparisons, because a failing QCOMPARE returns
    // and would leave the changed name to later slots.
    QCoreApplication::setApplicationName(QStringLiteral("OVX test client"));
    QString shown;
    TipsDlg::SetAnswerer([&shown](TipsDlg &dlg) {
        // The answerer runs while the box is filled, so it reads the title ShowMessage set.
        shown = dlg.windowTitle();
        return 1;
    });
    TipsDlg dlg;
    dlg.ShowMessage(QStringLiteral("text"), title, true, 0);
    // Built while the test name is still set, so its title must be that name.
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
    // Fails if the catalogue key resolves to an empty string.
    QVERIFY(!dlg.Text().isEmpty());
    QCOMPARE(dlg.size(), QSize(370, 92));
    QCOMPARE(dlg.styleSheet(), QString());
    QLabel *label = dlg.findChild<QLabel *>(QStringLiteral("m_labelText"));
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), static_cast<QWidget *>(&dlg));
    // The label sits directly on the dialog, at a fixed place inside the 370x92 box.
    QCOMPARE(label->geometry(), QRect(70, 10, 251, 71));
    // The close button is its only button; hidden, nothing dismisses the dialog.
    QCOMPARE(dlg.findChildren<QAbstractButton *>(), (QList<QAbstractButton *>{dlg.CloseButton()}));
    dlg.SetCloseButtonVisible(false);
    QVERIFY(dlg.CloseButton()->isHidden());
}

void TestTipsDlg::catalogueTipsFitTheBox()
{
    // Every prompt of the shipped catalogue, a name filled in where it takes
    // one, stands whole in the box's text area: the box does not grow, and a
    // longer text is cut at its top and bottom.
    QFile catalogue(QCoreApplication::applicationDirPath() + QStringLiteral("/../Language/English.ini"));
    // The catalogue is looked up relative to the test binary's folder; if the file cannot be
    // opened, the slot stops here before any answerer is set.
    QVERIFY(catalogue.open(QIODevice::ReadOnly | QIODevice::Text));
    TipsDlg::SetAnswerer([](TipsDlg &) { return 1; });
    QStringList cut;
    while (!catalogue.atEnd()) {
        const QString line = QString::fromUtf8(catalogue.readLine()).trimmed();
        const int equals = line.indexOf(QLatin1Char('='));
        // Only key=value lines whose key starts with "Tip." are checked.
        if (!line.startsWith(QLatin1String("Tip.")) || equals < 0)
            continue;
        QString text = line.mid(equals + 1);
        // Placeholders get sample strings so that prompts taking a name are measured at a
        // realistic length.
        text.replace(QLatin1String("%1"), QLatin1String("operator12345/data.xml"))
            .replace(QLatin1String("%2"), QLatin1String("Not a directory"));
        // A fresh box for each prompt, so an earlier text cannot change the label's size.
        TipsDlg box;
        box.ShowMessage(text, QStringLiteral("Prompt"), false, 0);
        const QLabel *area = box.findChild<QLabel *>(QStringLiteral("m_Tips"));
        QVERIFY(area);
        // heightForWidth gives the height the wrapped text needs at the label's current width;
        // more than the label's height means part of the text is cut, and the key is recorded.
        if (area->heightForWidth(area->width()) > area->height())
            cut << line.left(equals);
    }
    TipsDlg::SetAnswerer(nullptr);
    // On failure the message lists the keys of every prompt that was cut, joined by "; ".
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestTipsDlg)
#include "tst_tipsdlg.moc"
