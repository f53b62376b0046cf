// A window the client brings up by itself (the alarm pop-up) never takes the
// keyboard from a client window the operator is typing in: it comes up
// above it, and the keys typed go on reaching the field (the platform may
// activate a window it shows; the window hands the focus back). Once up, it
// takes the focus as any other window: by the window system's activation or
// a click; it takes it at once when the client had no active window, and a
// window the operator asks for takes it at once. The keys go where the
// window system sends them: to the focus window.

#include "uikit/ModalStacking.h"
#include "support/EventRound.h"
#include "support/FocusKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Counts the activations a window sees.
class CActivationSpy : public QObject
{
public:
    explicit CActivationSpy(QWidget *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++activations;
        return false;
    }
    int activations = 0;
};

bool Settle()
{
    return eventround::Settle(10000);
}

// Types `text` key by key into whichever window has the keyboard.
bool TypeIntoFocusWindow(const QString &text)
{
    return focuskeys::Type(text);
}

// A client window with a field the operator types in.
struct CTypingWindow
{
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);

    bool StartTyping()
    {
        window.setObjectName(QStringLiteral("typing"));
        window.resize(300, 100);
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        field->setFocus();
        return QTest::qWaitFor([this] { return field->hasFocus(); }, 10000);
    }

    // The operator comes back to the window (a window of its own above it
    // that has the focus makes Qt count it active already: the window
    // system is asked directly).
    bool Activate()
    {
        window.windowHandle()->requestActivate();
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == &window && field->hasFocus(); },
                               10000);
    }
};

// The pop-up: a window of its own with a field.
struct CPopup
{
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);

    explicit CPopup(QWidget *parent)
        : window(parent, Qt::Window)
    {
        window.setObjectName(QStringLiteral("popup"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        window.resize(200, 80);
    }

    // Comes up as an alarm brings it, until the window system shows it.
    bool ComeUp()
    {
        modalstacking::ShowBelowModalDialogs(&window);
        return QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

class TestPopupFocus : public QObject
{
    Q_OBJECT
private slots:
    void comesUpWithoutTakingTheKeyboard_data();
    void comesUpWithoutTakingTheKeyboard();
    void reachedByTheWindowSystemOnceUp_data();
    void reachedByTheWindowSystemOnceUp();
    void takesTheFocusWhenClicked();
    void comesUpAgainAfterItWasUsed();
    void theOperatorsRequestTakesTheFocus();
};

void TestPopupFocus::comesUpWithoutTakingTheKeyboard_data()
{
    QTest::addColumn<bool>("typing");
    QTest::addColumn<bool>("alreadyShown");
    QTest::newRow("a client window is active") << true << false;
    QTest::newRow("a client window is active, the pop-up already up") << true << true;
    QTest::newRow("no client window is active") << false << false;
}

void TestPopupFocus::comesUpWithoutTakingTheKeyboard()
{
    QFETCH(bool, typing);
    QFETCH(bool, alreadyShown);
    CTypingWindow main;
    CPopup popup(&main.window);
    if (alreadyShown) {
        // Up from an earlier alarm, hidden behind the window typed in.
        QVERIFY(popup.ComeUp());
    }
    if (typing) {
        QVERIFY(main.StartTyping());
        QVERIFY(TypeIntoFocusWindow(QStringLiteral("432")));
        QCOMPARE(main.field->text(), QStringLiteral("432"));
    }
    CActivationSpy spy(&popup.window);

    modalstacking::ShowBelowModalDialogs(&popup.window);
    QVERIFY(popup.window.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&popup.window));
    QVERIFY(Settle());

    if (!typing) {
        // Nothing of the client had the keyboard: the pop-up takes it.
        QVERIFY(QTest::qWaitForWindowActive(&popup.window));
        QVERIFY(spy.activations > 0);
        return;
    }
    QCOMPARE(QApplication::activeWindow(), &main.window);
    QCOMPARE(QGuiApplication::focusWindow(), main.window.windowHandle());
    QVERIFY(TypeIntoFocusWindow(QStringLiteral("00")));
    QCOMPARE(main.field->text(), QStringLiteral("43200"));
    QCOMPARE(popup.field->text(), QString());
    QVERIFY(popup.window.isVisible());
}

void TestPopupFocus::reachedByTheWindowSystemOnceUp_data()
{
    QTest::addColumn<bool>("alreadyShown");
    QTest::newRow("it came up") << false;
    QTest::newRow("it was up already and was raised") << true;
}

void TestPopupFocus::reachedByTheWindowSystemOnceUp()
{
    // Up without the keyboard, the pop-up is reached as any other window:
    // one activation by the window system (Alt+Tab under a window manager)
    // gives it the keyboard, and a key typed then reaches its field.
    QFETCH(bool, alreadyShown);
    CTypingWindow main;
    CPopup popup(&main.window);
    if (alreadyShown)
        QVERIFY(popup.ComeUp());
    QVERIFY(main.StartTyping());
    QVERIFY(popup.ComeUp());
    QVERIFY(Settle());
    QCOMPARE(QApplication::activeWindow(), &main.window);
    QVERIFY(TypeIntoFocusWindow(QStringLiteral("4")));

    popup.window.windowHandle()->requestActivate();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &popup.window; }, 10000));
    QVERIFY(Settle());
    QCOMPARE(QApplication::activeWindow(), &popup.window);
    QCOMPARE(QGuiApplication::focusWindow(), popup.window.windowHandle());
    QVERIFY(!popup.window.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(TypeIntoFocusWindow(QStringLiteral("9")));
    QCOMPARE(popup.field->text(), QStringLiteral("9"));
    QCOMPARE(main.field->text(), QStringLiteral("4"));

    // And back to the window typed in, as Alt+Tab goes back.
    QVERIFY(main.Activate());
    QVERIFY(Settle());
    QCOMPARE(QApplication::activeWindow(), &main.window);
}

void TestPopupFocus::takesTheFocusWhenClicked()
{
    CTypingWindow main;
    QVERIFY(main.StartTyping());
    CPopup popup(&main.window);
    modalstacking::ShowBelowModalDialogs(&popup.window);
    QVERIFY(QTest::qWaitForWindowExposed(&popup.window));
    QVERIFY(Settle());
    QCOMPARE(QApplication::activeWindow(), &main.window);

    // The operator clicks into the pop-up's field, as the window system
    // delivers it: to the pop-up's native window.
    QTest::mouseClick(popup.window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      popup.field->mapTo(&popup.window, popup.field->rect().center()));
    QVERIFY(QTest::qWaitForWindowActive(&popup.window));
    QVERIFY(Settle());
    QCOMPARE(QApplication::activeWindow(), &popup.window);
    QVERIFY(TypeIntoFocusWindow(QStringLiteral("7")));
    QCOMPARE(popup.field->text(), QStringLiteral("7"));
    QCOMPARE(main.field->text(), QString());

    // Back to the first window: the pop-up does not take the focus back.
    QVERIFY(main.Activate());
    QVERIFY(Settle());
    QCOMPARE(QApplication::activeWindow(), &main.window);
}

void TestPopupFocus::comesUpAgainAfterItWasUsed()
{
    // Clicked and closed once, the pop-up comes up quietly again on the
    // next alarm while the operator types.
    CTypingWindow main;
    QVERIFY(main.StartTyping());
    CPopup popup(&main.window);
    modalstacking::ShowBelowModalDialogs(&popup.window);
    QVERIFY(QTest::qWaitForWindowExposed(&popup.window));
    QTest::mouseClick(popup.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(QTest::qWaitForWindowActive(&popup.window));
    popup.window.hide();
    QVERIFY(main.Activate());

    modalstacking::ShowBelowModalDialogs(&popup.window);
    QVERIFY(QTest::qWaitForWindowExposed(&popup.window));
    QVERIFY(Settle());
    QCOMPARE(QApplication::activeWindow(), &main.window);
    QVERIFY(TypeIntoFocusWindow(QStringLiteral("12")));
    QCOMPARE(main.field->text(), QStringLiteral("12"));
}

void TestPopupFocus::theOperatorsRequestTakesTheFocus()
{
    // A window the operator asks for (the e-map by its button) becomes the
    // active window, also after it came up quietly on an alarm.
    CTypingWindow main;
    QVERIFY(main.StartTyping());
    CPopup popup(&main.window);
    modalstacking::ShowBelowModalDialogs(&popup.window);
    QVERIFY(QTest::qWaitForWindowExposed(&popup.window));
    QVERIFY(Settle());
    QCOMPARE(QApplication::activeWindow(), &main.window);

    modalstacking::ShowAskedFor(&popup.window);
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &popup.window; }, 10000));
    QVERIFY(Settle());
    QCOMPARE(QApplication::activeWindow(), &popup.window);
    QVERIFY(TypeIntoFocusWindow(QStringLiteral("5")));
    QCOMPARE(popup.field->text(), QStringLiteral("5"));
}

QTEST_MAIN(TestPopupFocus)
#include "tst_popupfocus.moc"
