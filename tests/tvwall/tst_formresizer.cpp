// The resize frame: which handles resize and how, the limits a drag stops at,
// and when the end of a drag is announced.

#include "support/TvWallFixture.h"
#include "tvwall/FormResizer.h"

#include <QFrame>
#include <QSignalSpy>
#include <QtTest>

using namespace walltest;

namespace {

// A 200 x 150 resizer at `at` in a shown 600 x 600 host.
struct Host {
    // The host is sized and shown so that the 200 x 150 resizer, and handles that reach 5 px past
    // its edges, sit inside a visible window that can receive mouse events.
    QWidget widget;
    FormResizer resizer{&widget};
    explicit Host(QPoint at)
    {
        widget.resize(600, 600);
        resizer.setFormWindow(new QFrame);
        resizer.setGeometry(QRect(at, QSize(200, 150)));
        widget.show();
    }
};

} // namespace

class TestFormResizer : public QObject
{
    Q_OBJECT
private slots:
    void handlesSitOnCornersAndEdges();
    void dragResizesByDirection_data();
    void dragResizesByDirection();
    void shrinkingStopsAtTheLimits();
    void otherButtonsStartNothing();
};

// Each handle's top-left lies 5 px up and left of its point on the outline. On a 200 x 100 frame,
// handle 4 (bottom-right) is at (200 - 5, 100 - 5) = (195, 95), handle 1 (top middle) at (100 - 5,
// -5) and handle 7 (left middle) at (-5, 50 - 5).
void TestFormResizer::handlesSitOnCornersAndEdges()
{
    QWidget host;
    FormResizer resizer(&host);
    resizer.setFormWindow(new QFrame);
    resizer.resize(200, 100);
    host.show();
    QCOMPARE(resizer.handle(4)->pos(), QPoint(195, 95));
    QCOMPARE(resizer.handle(1)->pos(), QPoint(95, -5));
    QCOMPARE(resizer.handle(7)->pos(), QPoint(-5, 45));
    // A new form window replaces the first without deleting it.
    QPointer<QWidget> first = resizer.formWindow();
    resizer.setFormWindow(new QFrame);
    QVERIFY(first);
    QVERIFY(resizer.formWindow() != first);
    delete first;
}

// The rows number the handles clockwise from 0 at the top-left. Only handles on the right or
// bottom edge resize, and each only along its own axes. So handle 2 (top-right) dragged by (-30,
// -20) gives 200 - 30 = 170 wide with the height kept, and handle 6 (bottom-left) gives 150 + 25 =
// 175 high with the width kept.
void TestFormResizer::dragResizesByDirection_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("announced");

    QTest::newRow("right widens, height kept") << 3 << QPoint(37, 12) << QSize(237, 150) << true;
    QTest::newRow("bottom-right both") << 4 << QPoint(37, 12) << QSize(237, 162) << true;
    QTest::newRow("bottom heightens") << 5 << QPoint(37, 12) << QSize(200, 162) << true;
    QTest::newRow("top-right width only") << 2 << QPoint(-30, -20) << QSize(170, 150) << true;
    QTest::newRow("bottom-left height only") << 6 << QPoint(-30, 25) << QSize(200, 175) << true;
    QTest::newRow("top nothing") << 1 << QPoint(20, -20) << QSize(200, 150) << false;
    QTest::newRow("left nothing") << 7 << QPoint(-20, 10) << QSize(200, 150) << false;
    QTest::newRow("top-left nothing") << 0 << QPoint(-20, -20) << QSize(200, 150) << false;
    // This drag moves away and then returns to where it began. The size ends unchanged, and no
    // formWindowSizeChanged is expected for it.
    QTest::newRow("back at the start size") << 4 << QPoint(0, 0) << QSize(200, 150) << false;
}

void TestFormResizer::dragResizesByDirection()
{
    QFETCH(int, direction);
    QFETCH(QPoint, by);
    QFETCH(QSize, size);
    QFETCH(bool, announced);

    Host host(QPoint(50, 50));
    FormResizer &resizer = host.resizer;
    QSignalSpy ends(&resizer, &FormResizer::formWindowSizeChanged);

    SizeHandleRect *h = resizer.handle(direction);
    const QPoint start(5, 5);
    // The targets are fixed in global coordinates before the press because the dragged handle
    // itself moves as the frame resizes. Each event maps them through the handle's current
    // position, so every offset stays relative to the press point.
    const QPoint startGlobal = h->mapToGlobal(start);
    Press(h, start);
    if (!by.isNull()) {
        // Away and back for the start-size row; straight there otherwise.
        Move(h, h->mapFromGlobal(startGlobal + by));
    } else {
        Move(h, h->mapFromGlobal(startGlobal + QPoint(40, 40)));
        Move(h, h->mapFromGlobal(startGlobal));
    }
    Release(h, h->mapFromGlobal(startGlobal + by));

    QCOMPARE(resizer.size(), size);
    QCOMPARE(resizer.pos(), QPoint(50, 50)); // the top-left corner never moves
    // A drag with a single move that changes the size is announced exactly once, while an
    // unchanged size is never announced.
    QCOMPARE(ends.count(), announced ? 1 : 0);
    // The handles follow the new size.
    QCOMPARE(resizer.handle(4)->pos(), QPoint(size.width() - 5, size.height() - 5));
}

void TestFormResizer::shrinkingStopsAtTheLimits()
{
    QWidget host;
    host.resize(600, 600);
    FormResizer resizer(&host);
    auto *form = new QFrame;
    form->setMinimumSize(120, 40); // the resizer's minimum size hint
    resizer.setFormWindow(form);
    resizer.setMinimumSize(60, 90);
    resizer.setGeometry(0, 0, 300, 300);
    host.show();

    SizeHandleRect *h = resizer.handle(4);
    const QPoint g = h->mapToGlobal(QPoint(5, 5));
    Press(h, QPoint(5, 5));
    Move(h, h->mapFromGlobal(g - QPoint(280, 280)));
    Release(h, h->mapFromGlobal(g - QPoint(280, 280)));
    // Each dimension stops at the larger of the two limits. The drag would give 300 - 280 = 20
    // each way, but the width stops at the form's 120 (over the resizer's 60) and the height at
    // the resizer's 90 (over the form's 40).
    QCOMPARE(resizer.size(), QSize(120, 90));
}

// A right-button press, move and release leave the size at 200 x 150 and emit nothing.
void TestFormResizer::otherButtonsStartNothing()
{
    Host host(QPoint(0, 0));
    FormResizer &resizer = host.resizer;
    QSignalSpy ends(&resizer, &FormResizer::formWindowSizeChanged);

    SizeHandleRect *h = resizer.handle(4);
    const QPoint g = h->mapToGlobal(QPoint(5, 5));
    Press(h, QPoint(5, 5), Qt::RightButton);
    // The move is built by hand so that it carries Qt::RightButton among its held buttons while
    // its own button is Qt::NoButton.
    QMouseEvent move(QEvent::MouseMove, h->mapFromGlobal(g + QPoint(30, 30)), g + QPoint(30, 30), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h, &move);
    Release(h, h->mapFromGlobal(g + QPoint(30, 30)), Qt::RightButton);
    QCOMPARE(resizer.size(), QSize(200, 150));
    QCOMPARE(ends.count(), 0);

    // Hidden handles stay hidden until shown again.
    resizer.setState(SizeHandleRect::HIDDEN);
    QVERIFY(!h->isVisible());
    resizer.setState(SizeHandleRect::ACTIVE);
    QVERIFY(h->isVisible());
}

QTEST_MAIN(TestFormResizer)
#include "tst_formresizer.moc"
