#include "core/appcontext/AppContext.h"
#include "uikit/TitleDialog.h"

#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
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

QTEST_MAIN(TestTitleDialog)
#include "tst_titledialog.moc"
