// A window the client brings up by itself (the alarm pop-up) while the
// operator answers a modal dialog: it shows, the dialog stays the active
// window, also when the window gets activated later (the platform's doing
// or a click), and without a dialog the window simply shows.

#include "uikit/ModalStacking.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace {

class CActivationSpy : public QObject
{
public:
    explicit CActivationSpy(QWidget *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        activated = activated || event->type() == QEvent::WindowActivate;
        return false;
    }
    bool activated = false;
};

} // namespace

class TestModalStacking : public QObject
{
    Q_OBJECT
private slots:
    void dialogKeepsTheFocus();
    void withoutDialogTheWindowShows();
};

void TestModalStacking::dialogKeepsTheFocus()
{
    QWidget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QWidget popup(&main, Qt::Window);
    QDialog dialog;
    // Recorded here and checked after exec(): the callback always ends the
    // dialog, whatever it sees.
    bool dialogActive = false;
    bool shown = false;
    bool activeAfterShow = false;
    bool activeAfterActivation = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialogActive = QTest::qWaitForWindowActive(&dialog);
        if (!dialogActive) {
            dialog.reject();
            return;
        }
        modalstacking::ShowBelowModalDialogs(&popup);
        shown = popup.isVisible();
        // Every queued activation delivered: the dialog is the one that stays.
        activeAfterShow = QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; })
                          && QApplication::activeModalWidget() == &dialog;
        // The pop-up gets activated: once it has seen that, the dialog is
        // the active window again.
        CActivationSpy spy(&popup);
        popup.activateWindow();
        activeAfterActivation =
            QTest::qWaitFor([&] { return spy.activated && QApplication::activeWindow() == &dialog; });
        dialog.reject();
    });
    dialog.exec();
    QVERIFY(dialogActive);
    QVERIFY(shown);
    QVERIFY(activeAfterShow);
    QVERIFY(activeAfterActivation);
    QVERIFY(popup.isVisible());
}

void TestModalStacking::withoutDialogTheWindowShows()
{
    QWidget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QWidget popup(&main, Qt::Window);
    modalstacking::ShowBelowModalDialogs(&popup);
    QVERIFY(popup.isVisible());
    // The main window had the keyboard and keeps it, once every activation
    // queued by the show has been delivered (a marker posted from a marker).
    bool settled = false;
    QTimer::singleShot(0, &main, [&] { QTimer::singleShot(0, &main, [&] { settled = true; }); });
    QVERIFY(QTest::qWaitFor([&] { return settled; }));
    QCOMPARE(QGuiApplication::focusWindow(), main.windowHandle());
}

QTEST_MAIN(TestModalStacking)
#include "tst_modalstacking.moc"
