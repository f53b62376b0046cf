#include "core/appcontext/AppContext.h"
#include "support/EventRound.h"
#include "support/FocusKeys.h"
#include "uikit/ModalStacking.h"
#include "uikit/TitleDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

namespace {

// Sends a mouse event with explicit local and global positions.
void Mouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint local, QPoint global)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class CountingDialog : public CTitleDialog
{
public:
    int closes = 0;
    void slot_Closewindow() override { ++closes; }
};

// A titled dialog whose body holds, in this order (the tab order), the
// parts of `shape`: "button" (a button that accepts), "ok" (the dialog's OK
// button, which accepts), "off-ok" (its OK, disabled), "cancel" (a button
// that rejects), "edit", "off-edit" (a disabled edit), "hidden-edit", "spin",
// "combo" (a drop-down list of two), "text" (a multi-line text edit), "tree"
// (a tree with a current item).
class CFormDialog : public CTitleDialog
{
public:
    explicit CFormDialog(const QString &shape, QWidget *parent = nullptr)
        : CTitleDialog(parent)
    {
        auto *body = new QWidget(this);
        auto *layout = new QVBoxLayout(body);
        for (const QString &part : shape.split(QLatin1Char(' '))) {
            QWidget *w = nullptr;
            if (part == QLatin1String("button") || part.endsWith(QLatin1String("ok"))) {
                auto *ok = new QToolButton(body);
                ok->setText(QStringLiteral("OK"));
                connect(ok, &QToolButton::clicked, this, [this] {
                    ++okClicks;
                    accept();
                });
                if (part != QLatin1String("button"))
                    SetOkButton(ok);
                ok->setEnabled(part != QLatin1String("off-ok"));
                w = ok;
            } else if (part == QLatin1String("cancel")) {
                auto *cancel = new QToolButton(body);
                cancel->setText(QStringLiteral("Cancel"));
                connect(cancel, &QToolButton::clicked, this, &QDialog::reject);
                w = cancel;
            } else if (part == QLatin1String("spin")) {
                w = new QSpinBox(body);
            } else if (part == QLatin1String("combo")) {
                auto *list = new QComboBox(body);
                list->addItems({QStringLiteral("first"), QStringLiteral("second")});
                w = list;
            } else if (part == QLatin1String("text")) {
                w = new QTextEdit(body);
            } else if (part == QLatin1String("tree")) {
                auto *tree = new QTreeWidget(body);
                tree->addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral("item"))));
                tree->setCurrentItem(tree->topLevelItem(0));
                w = tree;
            } else {
                w = new QLineEdit(body);
                w->setEnabled(part != QLatin1String("off-edit"));
                w->setVisible(part != QLatin1String("hidden-edit"));
            }
            layout->addWidget(w);
            parts << w;
        }
        m_bodyLayout->addWidget(body);
        resize(240, 200);
    }
    QList<QWidget *> parts;
    int okClicks = 0;
};

// Shows and activates `window`; true once it is the active window and the
// events of its activation are delivered.
bool ShowActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, 20000) && eventround::Settle(20000);
}

} // namespace

class TestTitleDialog : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { CAppContext::DestroyInstance(); }
    void buildsTheFrame();
    void dragging_data();
    void dragging();
    void rightButtonChangesNothing();
    void closeButtonEndsExecWithZero();
    void subclassCloseAnswersTheBaseSlot();
    void topMoveFrame();
    void titleShowsWhole_data();
    void titleShowsWhole();
    void keyboardStartsInTheFirstField_data();
    void keyboardStartsInTheFirstField();
    void quietDialogLeavesTheKeyboardWhereItIs();
    void returnIsOk_data();
    void returnIsOk();
};

void TestTitleDialog::buildsTheFrame()
{
    CAppContext *ctx = CAppContext::Instance();
    CTitleDialog dlg;
    QCOMPARE(dlg.objectName(), QStringLiteral("CTitleDialog"));
    QCOMPARE(dlg.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    const QString pop = ctx->GetStyleValue(QStringLiteral("/MultiView/POP_BKGround"), QStringLiteral("OEMStyle.conf"));
    QVERIFY(!pop.isEmpty());
    QCOMPARE(dlg.styleSheet(), QStringLiteral("QDialog#CTitleDialog{border: 1px solid %1;border-radius:1px;%2}")
                                   .arg(ctx->strBorderStyle, pop));

    QFrame *bar = dlg.findChild<QFrame *>(QStringLiteral("titlebar"));
    QVERIFY(bar);
    QCOMPARE(bar->minimumHeight(), 23);
    QCOMPARE(bar->maximumHeight(), 23);
    QVERIFY(bar->styleSheet().contains(
        ctx->GetStyleValue(QStringLiteral("/MultiView/TITLE_POPBKGround"), QStringLiteral("OEMStyle.conf"))));
    QFrame *body = dlg.findChild<QFrame *>(QStringLiteral("background"));
    QVERIFY(body && body->layout());
    QVERIFY(body->styleSheet().startsWith(QStringLiteral("QFrame#background{border: 1px solid ") + ctx->strBorderStyle));

    QCOMPARE(dlg.CloseButton()->size(), QSize(21, 21));
    QVERIFY(!dlg.CloseButton()->icon().isNull());
    QCOMPARE(dlg.TitleLabel()->parentWidget(), static_cast<QWidget *>(bar));
    QCOMPARE(dlg.TitleLabel()->text(), QString());
    dlg.SetTitle(QStringLiteral("Prompt"));
    QCOMPARE(dlg.TitleLabel()->text(), QStringLiteral("Prompt"));
    dlg.SetCloseButtonVisible(false);
    QVERIFY(dlg.CloseButton()->isHidden());
}

void TestTitleDialog::dragging_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<QPoint>("endPos");
    // Dialog at (300, 200); press at (100, y); cursor moves by (+40, -15).
    QTest::newRow("inside the drag zone") << 10 << QPoint(340, 185);
    QTest::newRow("last line of the zone") << 49 << QPoint(340, 185);
    QTest::newRow("below the zone") << 50 << QPoint(300, 200);
}

void TestTitleDialog::dragging()
{
    QFETCH(int, pressY);
    QFETCH(QPoint, endPos);
    CTitleDialog dlg;
    dlg.move(300, 200);
    const QPoint press(100, pressY);
    const QPoint globalPress(400, 200 + pressY);
    Mouse(&dlg, QEvent::MouseButtonPress, Qt::LeftButton, press, globalPress);
    Mouse(&dlg, QEvent::MouseMove, Qt::LeftButton, press, globalPress + QPoint(20, -5));
    Mouse(&dlg, QEvent::MouseMove, Qt::LeftButton, press, globalPress + QPoint(40, -15));
    QCOMPARE(dlg.pos(), endPos);
    Mouse(&dlg, QEvent::MouseButtonRelease, Qt::LeftButton, press, globalPress + QPoint(40, -15));
    // After the release moves do nothing.
    Mouse(&dlg, QEvent::MouseMove, Qt::LeftButton, press, globalPress + QPoint(90, 90));
    QCOMPARE(dlg.pos(), endPos);
}

void TestTitleDialog::rightButtonChangesNothing()
{
    CTitleDialog dlg;
    dlg.move(300, 200);
    Mouse(&dlg, QEvent::MouseButtonPress, Qt::RightButton, QPoint(5, 5), QPoint(305, 205));
    Mouse(&dlg, QEvent::MouseMove, Qt::RightButton, QPoint(5, 5), QPoint(355, 255));
    QCOMPARE(dlg.pos(), QPoint(300, 200));

    // A right release does not end a left drag; a left release always does.
    Mouse(&dlg, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5), QPoint(305, 205));
    Mouse(&dlg, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(5, 5), QPoint(305, 205));
    Mouse(&dlg, QEvent::MouseMove, Qt::LeftButton, QPoint(5, 5), QPoint(315, 205));
    QCOMPARE(dlg.pos(), QPoint(310, 200));
    Mouse(&dlg, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5), QPoint(315, 205));
    Mouse(&dlg, QEvent::MouseMove, Qt::LeftButton, QPoint(5, 5), QPoint(400, 300));
    QCOMPARE(dlg.pos(), QPoint(310, 200));
}

void TestTitleDialog::closeButtonEndsExecWithZero()
{
    CTitleDialog dlg;
    QTimer::singleShot(0, &dlg, [&dlg]() { dlg.CloseButton()->click(); });
    // Bound the wait should the click not end the loop.
    QTimer::singleShot(5000, &dlg, [&dlg]() { dlg.done(7); });
    QCOMPARE(dlg.exec(), 0);
    QVERIFY(dlg.isHidden());
}

void TestTitleDialog::subclassCloseAnswersTheBaseSlot()
{
    CountingDialog dlg;
    dlg.show();
    dlg.CloseButton()->click();
    QCOMPARE(dlg.closes, 1);
    QVERIFY(dlg.isVisible());
    QMetaObject::invokeMethod(&dlg, "slot_Closewindow");
    QCOMPARE(dlg.closes, 2);
}

void TestTitleDialog::topMoveFrame()
{
    QWidget window;
    QWidget *form = new QWidget(&window);
    CTopMoveWiget *top = new CTopMoveWiget(form);
    top->resize(200, 60);
    window.move(100, 100);

    Mouse(top, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10), QPoint(110, 110));
    Mouse(top, QEvent::MouseMove, Qt::LeftButton, QPoint(10, 10), QPoint(130, 150));
    QCOMPARE(window.pos(), QPoint(120, 140));
    Mouse(top, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 10), QPoint(130, 150));

    // A press below the zone does not drag.
    Mouse(top, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 50), QPoint(130, 190));
    Mouse(top, QEvent::MouseMove, Qt::LeftButton, QPoint(10, 50), QPoint(160, 190));
    QCOMPARE(window.pos(), QPoint(120, 140));
    Mouse(top, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 50), QPoint(160, 190));

    // A full-screen window arms the drag but never moves.
    window.setWindowState(Qt::WindowFullScreen);
    QVERIFY(window.isFullScreen());
    const QPoint before = window.pos();
    Mouse(top, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10), QPoint(130, 150));
    Mouse(top, QEvent::MouseMove, Qt::LeftButton, QPoint(10, 10), QPoint(180, 190));
    QCOMPARE(window.pos(), before);
    Mouse(top, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 10), QPoint(180, 190));

    // A frame without a grandparent has no window to move.
    CTopMoveWiget lone;
    Mouse(&lone, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10), QPoint(10, 10));
    Mouse(&lone, QEvent::MouseMove, Qt::LeftButton, QPoint(10, 10), QPoint(50, 50));
    Mouse(&lone, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 10), QPoint(50, 50));
}

void TestTitleDialog::titleShowsWhole_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("taller");
    QTest::newRow("small font") << 11 << false;
    QTest::newRow("the client's font") << 17 << false;
    QTest::newRow("large font") << 28 << true;
}

// The bar keeps its 23 pixels while the title fits them and grows with a
// font that needs more, also when the font comes after the title.
void TestTitleDialog::titleShowsWhole()
{
    QFETCH(int, pixels);
    QFETCH(bool, taller);
    CTitleDialog dlg;
    dlg.SetTitle(QStringLiteral("Add alarm source"));
    QFont font = dlg.TitleLabel()->font();
    font.setPixelSize(pixels);
    dlg.TitleLabel()->setFont(font);
    dlg.resize(340, 200);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QFrame *bar = dlg.findChild<QFrame *>(QStringLiteral("titlebar"));
    QVERIFY(bar);
    QLabel *title = dlg.TitleLabel();
    QCOMPARE(bar->height() > 23, taller);
    QVERIFY(bar->height() >= 23);
    QVERIFY2(title->contentsRect().height() >= title->fontMetrics().height(),
             qPrintable(QStringLiteral("%1 of %2 px high").arg(title->contentsRect().height()).arg(title->fontMetrics().height())));
    QVERIFY(bar->rect().contains(title->geometry()));
    QVERIFY(bar->rect().contains(dlg.CloseButton()->geometry()));
}

void TestTitleDialog::keyboardStartsInTheFirstField_data()
{
    // The dialog's parts in tab order, what happens before it is shown, the
    // part that must have the keyboard then (-1: none of them).
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("focused");
    QTest::newRow("an edit below a button") << "button edit" << "" << 1;
    QTest::newRow("disabled and hidden edits are passed over") << "off-edit hidden-edit spin edit" << "" << 2;
    QTest::newRow("an edit the dialog chose keeps it") << "edit button edit" << "focus the last part" << 2;
    QTest::newRow("shown again after its button had it") << "button edit" << "shown with the button focused" << 1;
    QTest::newRow("no field: the first button") << "button" << "" << 0;
}

// The close button never takes the keyboard: keys typed at once reach the
// first field, Space and Return leave the dialog open, and the close button
// still closes it with the mouse without taking the focus on the way.
void TestTitleDialog::keyboardStartsInTheFirstField()
{
    QFETCH(QString, shape);
    QFETCH(QString, before);
    QFETCH(int, focused);
    CFormDialog dlg(shape);
    QWidget other;
    QCOMPARE(dlg.CloseButton()->focusPolicy(), Qt::NoFocus);
    if (before == QLatin1String("focus the last part")) {
        dlg.parts.last()->setFocus();
    } else if (before == QLatin1String("shown with the button focused")) {
        QVERIFY(ShowActive(&dlg));
        dlg.parts.first()->setFocus();
        QVERIFY(dlg.parts.first()->hasFocus());
        dlg.hide();
        // The operator works in another window before it comes again.
        QVERIFY(ShowActive(&other));
    }
    QVERIFY(ShowActive(&dlg));
    QWidget *expected = dlg.parts.value(focused);
    QCOMPARE(QApplication::focusWidget(), expected);

    auto *field = qobject_cast<QLineEdit *>(expected);
    if (field) {
        QVERIFY(focuskeys::Type(QStringLiteral("a b")));
        QVERIFY(focuskeys::Press(Qt::Key_Return));
        QCOMPARE(field->text(), QStringLiteral("a b"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
    }

    QTest::mousePress(dlg.CloseButton(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), expected);
    QTest::mouseRelease(dlg.CloseButton(), Qt::LeftButton);
    QVERIFY(dlg.isHidden());
    QCOMPARE(dlg.result(), 0);
}

// A dialog the client brings up by itself while the operator types in
// another window takes no key; once the operator turns to it, the keys
// reach its first field.
void TestTitleDialog::quietDialogLeavesTheKeyboardWhereItIs()
{
    QWidget typing;
    auto *typed = new QLineEdit(&typing);
    typing.resize(300, 100);
    QVERIFY(ShowActive(&typing));
    typed->setFocus();
    QVERIFY(typed->hasFocus());

    CFormDialog dlg(QStringLiteral("button edit"), &typing);
    modalstacking::ShowBelowModalDialogs(&dlg);
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(eventround::Settle(10000));
    QCOMPARE(QApplication::activeWindow(), &typing);
    QVERIFY(focuskeys::Type(QStringLiteral("12")));
    QCOMPARE(typed->text(), QStringLiteral("12"));

    // The operator clicks the dialog's title bar, as the window system
    // delivers it.
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(QTest::qWaitForWindowActive(&dlg, 20000) && eventround::Settle(20000));
    QCOMPARE(QApplication::focusWidget(), dlg.parts.at(1));
    QVERIFY(focuskeys::Type(QStringLiteral("3")));
    QCOMPARE(qobject_cast<QLineEdit *>(dlg.parts.at(1))->text(), QStringLiteral("3"));
    QCOMPARE(typed->text(), QStringLiteral("12"));
}

void TestTitleDialog::returnIsOk_data()
{
    // The dialog's parts in tab order, the part that has the keyboard (its
    // list opened first when "open list"), the key, and what becomes of the
    // dialog: "accepted" (by its OK), "rejected" or "open".
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("focused");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");
    const int ret = Qt::Key_Return;
    QTest::newRow("Return in a line edit") << "edit ok cancel" << 0 << "" << ret << "accepted";
    QTest::newRow("Enter in a line edit") << "edit ok cancel" << 0 << "" << int(Qt::Key_Enter) << "accepted";
    QTest::newRow("Return in a spin box") << "spin ok cancel" << 0 << "" << ret << "accepted";
    QTest::newRow("Return on a closed list") << "combo ok cancel" << 0 << "" << ret << "accepted";
    QTest::newRow("Return on OK itself") << "edit ok cancel" << 1 << "" << ret << "accepted";
    QTest::newRow("a multi-line text edit keeps Return") << "text ok cancel" << 0 << "" << ret << "open";
    QTest::newRow("an open list keeps Return") << "combo ok cancel" << 0 << "open list" << ret << "open";
    QTest::newRow("a tree keeps Return") << "tree ok cancel" << 0 << "" << ret << "open";
    QTest::newRow("Return on Cancel is not OK") << "edit ok cancel" << 2 << "" << ret << "open";
    QTest::newRow("a disabled OK: nothing") << "edit off-ok cancel" << 0 << "" << ret << "open";
    QTest::newRow("Escape cancels") << "edit ok cancel" << 0 << "" << int(Qt::Key_Escape) << "rejected";
}

// Return and Enter press a titled dialog's OK wherever the keyboard is,
// unless the widget that has it takes Return itself or is another button.
void TestTitleDialog::returnIsOk()
{
    QFETCH(QString, shape);
    QFETCH(int, focused);
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    CFormDialog dlg(shape);
    QVERIFY(ShowActive(&dlg));
    QWidget *field = dlg.parts.at(focused);
    field->setFocus();
    QCOMPARE(QApplication::focusWidget(), field);
    auto *list = qobject_cast<QComboBox *>(field);
    if (before == QLatin1String("open list")) {
        list->showPopup();
        QVERIFY(QTest::qWaitForWindowExposed(list->view()->window()) && eventround::Settle(20000));
        QVERIFY(QApplication::activePopupWidget());
    }

    QVERIFY(focuskeys::Press(Qt::Key(key)));
    // Whatever the key did has been delivered.
    QVERIFY(eventround::Settle(20000));
    if (outcome == QLatin1String("accepted")) {
        QCOMPARE(dlg.okClicks, 1);
        QVERIFY(dlg.isHidden());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    } else if (outcome == QLatin1String("rejected")) {
        QCOMPARE(dlg.okClicks, 0);
        QVERIFY(dlg.isHidden());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    } else {
        QCOMPARE(dlg.okClicks, 0);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
    }
    if (auto *text = qobject_cast<QTextEdit *>(field))
        QCOMPARE(text->toPlainText(), QStringLiteral("\n"));
    if (list && before == QLatin1String("open list"))
        QVERIFY(!QApplication::activePopupWidget());
}

QTEST_MAIN(TestTitleDialog)
#include "tst_titledialog.moc"
