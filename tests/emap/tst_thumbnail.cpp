/*
 * Checks the map thumbnail widget. Collapsed, it is only its toggle button; expanded, it shows a
 * picture scaled into a 200 by 150 drawing. Over that drawing it tracks a frame whose size follows
 * the zoom and whose position follows the view centre. Presses and left-button drags are mapped
 * back to picture coordinates and sent out through translateto. Hot spots become red dots, an
 * empty picture brings back the defaults, and the widget keeps to the bottom-right corner of a
 * parent view's viewport.
 */
#include "emap/Thumbnail.h"

#include <QGraphicsView>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// Gray pixmap of the asked size, so a test gets a non-null picture whose size it knows.
QPixmap Picture(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::gray);
    return p;
}

} // namespace

class TestThumbnail : public QObject
{
    Q_OBJECT
private slots:
    void startsCollapsed();
    void frameFollowsZoomAndCentre_data();
    void frameFollowsZoomAndCentre();
    void pressAsksForThePoint();
    void hotSpotsBecomeRedDots();
    void aspectFollowsTheView_data();
    void aspectFollowsTheView();
    void emptyPictureResets();
    void keepsToTheViewCorner();
};

void TestThumbnail::startsCollapsed()
{
    CThumbnail thumb;
    // Collapsed, the widget is only as large as its 15 by 15 toggle, while the drawing keeps its
    // default 200 by 150 and the frame covers all of it.
    QCOMPARE(thumb.size(), QSize(15, 15));
    QCOMPARE(thumb.DrawWidth(), 200);
    QCOMPARE(thumb.DrawHeight(), 150);
    QCOMPARE(thumb.FrameSize(), QSize(200, 150));
    QVERIFY(thumb.Toggle()->isCheckable());
    QCOMPARE(thumb.Toggle()->size(), QSize(15, 15));
    QVERIFY(thumb.Toggle()->styleSheet().contains(QStringLiteral(":/images/topleft.png")));
    QVERIFY(!QPixmap(QStringLiteral(":/images/topleft.png")).isNull());
    QVERIFY(!QPixmap(QStringLiteral(":/images/bottomright.png")).isNull());
    thumb.show();
    thumb.Toggle()->click();
    // Expanded, the widget is the drawing plus one pixel each way: 200 + 1 by 150 + 1.
    QCOMPARE(thumb.size(), QSize(201, 151));
    thumb.Toggle()->click();
    QCOMPARE(thumb.size(), QSize(15, 15));
    // Collapsing again shrinks the widget but leaves it shown.
    QVERIFY(thumb.isVisible());
}

// A 1000 x 750 picture: scales 0.2.
void TestThumbnail::frameFollowsZoomAndCentre_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("offset");
    // The frame is the 200 by 150 drawing divided by the zoom, here 100 by 75. The offset is the
    // centre times 0.2 minus half the frame: (100, 75) - (50, 37.5) gives 37.5, expected as 38,
    // and at the corner -37.5 is expected as -37, so halves round upward.
    QTest::newRow("zoom 2") << 2.0 << QPoint(500, 375) << QSize(100, 75) << QPoint(50, 38);
    QTest::newRow("zoom 2 at a corner") << 2.0 << QPoint(0, 0) << QSize(100, 75) << QPoint(-50, -37);
    // At zoom 0.8 the frame would be 250 by 187.5, larger than the drawing, so it stays at the
    // whole drawing with offset (0, 0) whatever the centre.
    QTest::newRow("zoom 0.8 frames the whole") << 0.8 << QPoint(900, 100) << QSize(200, 150) << QPoint(0, 0);
    // 150 / 4 = 37.5 gives a frame height of 37, and the offset is taken from that whole number:
    // 250 * 0.2 - 37 / 2 = 31.5, which rounds to 32.
    QTest::newRow("zoom 4") << 4.0 << QPoint(250, 250) << QSize(50, 37) << QPoint(25, 32);
}

void TestThumbnail::frameFollowsZoomAndCentre()
{
    QFETCH(double, zoom);
    QFETCH(QPoint, centre);
    QFETCH(QSize, frame);
    QFETCH(QPoint, offset);
    CThumbnail thumb;
    thumb.SetPixmap(Picture(1000, 750));
    QCOMPARE(thumb.XScale(), 0.2);
    QCOMPARE(thumb.YScale(), 0.2);
    thumb.scaled(zoom);
    thumb.translate(centre);
    QCOMPARE(thumb.ZoomRatio(), zoom);
    QCOMPARE(thumb.FrameSize(), frame);
    QCOMPARE(thumb.FrameOffset(), offset);
}

void TestThumbnail::pressAsksForThePoint()
{
    CThumbnail thumb;
    thumb.SetPixmap(Picture(1000, 750));
    thumb.show();
    thumb.showHide(true);
    QSignalSpy asked(&thumb, &CThumbnail::translateto);
    // The press point is divided by the scale: (40, 30) / 0.2 = (200, 150) in the picture.
    QTest::mousePress(&thumb, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).toPoint(), QPoint(200, 150));
    // Dragging with the button held asks again; a right press does not.
    QMouseEvent move(QEvent::MouseMove, QPoint(41, 31), thumb.mapToGlobal(QPoint(41, 31)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // The move carries no changing button but holds the left one, and that is what makes it count
    // as a drag: (41, 31) / 0.2 = (205, 155).
    QApplication::sendEvent(&thumb, &move);
    QCOMPARE(asked.count(), 2);
    QCOMPARE(asked.at(1).at(0).toPoint(), QPoint(205, 155));
    QTest::mousePress(&thumb, Qt::RightButton, Qt::NoModifier, QPoint(40, 30));
    QCOMPARE(asked.count(), 2);
}

void TestThumbnail::hotSpotsBecomeRedDots()
{
    CThumbnail thumb;
    thumb.SetPixmap(Picture(1000, 750));
    QGraphicsWidget a;
    a.setPos(512, 300);
    QGraphicsWidget b;
    b.setPos(1000, 750);
    // Only the map's values are used. The null entry adds no point, so two remain: a at (512, 300)
    // * 0.2 = (102.4, 60) rounds to (102, 60), and b at the picture's far corner lands on the
    // drawing's edge (200, 150).
    QMap<int, QGraphicsWidget *> items{{7682, &a}, {9000, nullptr}, {10002 * 1024, &b}};
    thumb.updateItems(items);
    QCOMPARE(thumb.Points(), (QList<QPoint>{QPoint(102, 60), QPoint(200, 150)}));
    thumb.showHide(true);
    // The dots are checked in a grab taken after expanding, so they are painted into the shown
    // drawing.
    const QImage img = thumb.grab().toImage();
    // The circle of radius 3 around (102, 60).
    QCOMPARE(QColor(img.pixel(105, 60)), QColor(Qt::red));
    QCOMPARE(QColor(img.pixel(102, 57)), QColor(Qt::red));
}

void TestThumbnail::aspectFollowsTheView_data()
{
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("height");
    QTest::newRow("800 x 600") << QSize(800, 600) << 150;
    QTest::newRow("1000 x 500") << QSize(1000, 500) << 100;
    QTest::newRow("no width") << QSize(0, 500) << 150;
}

void TestThumbnail::aspectFollowsTheView()
{
    QFETCH(QSize, view);
    QFETCH(int, height);
    CThumbnail thumb;
    // The ratio is height over width: 600 / 800 = 0.75 gives 150 and 500 / 1000 = 0.5 gives 100. A
    // zero width makes the ratio infinite, and the height then stays at its default 150.
    thumb.SetAspect(double(view.height()) / view.width());
    QCOMPARE(thumb.DrawWidth(), 200);
    QCOMPARE(thumb.DrawHeight(), height);
    thumb.showHide(true);
    QCOMPARE(thumb.size(), QSize(201, height + 1));
}

void TestThumbnail::emptyPictureResets()
{
    CThumbnail thumb;
    thumb.SetAspect(0.5);
    thumb.SetPixmap(Picture(1000, 750));
    thumb.scaled(2);
    thumb.translate(500, 375);
    QGraphicsWidget a;
    QMap<int, QGraphicsWidget *> items{{1, &a}};
    thumb.SetItems(items);
    thumb.show();
    thumb.Toggle()->click();
    QVERIFY(thumb.Toggle()->isChecked());

    // A null pixmap drops the picture and brings back every default: the collapsed size, a height
    // of 150 despite the earlier aspect of 0.5, the full frame and no points.
    thumb.SetPixmap(QPixmap());
    QCOMPARE(thumb.size(), QSize(15, 15));
    QCOMPARE(thumb.DrawHeight(), 150);
    QCOMPARE(thumb.FrameSize(), QSize(200, 150));
    QCOMPARE(thumb.FrameOffset(), QPoint(0, 0));
    QVERIFY(thumb.Points().isEmpty());
    QVERIFY(!thumb.HasPicture());
    QVERIFY(thumb.Toggle()->isChecked()); // the toggle keeps its state
    // Without a picture the frame does not follow.
    thumb.scaled(3);
    thumb.translate(10, 10);
    QCOMPARE(thumb.FrameSize(), QSize(200, 150));
    QCOMPARE(thumb.FrameOffset(), QPoint(0, 0));
}

void TestThumbnail::keepsToTheViewCorner()
{
    QGraphicsView view;
    view.resize(500, 400);
    CThumbnail *thumb = new CThumbnail(&view);
    view.show();
    QCoreApplication::processEvents();
    // The expected position is taken from the viewport, not from the 500 by 400 view, because
    // frames and scroll areas make the viewport smaller.
    const QSize vp = view.viewport()->size();
    thumb->showHide(true);
    // Expanded, the widget's 201 by 151 box ends exactly at the viewport's bottom-right corner.
    QCOMPARE(thumb->pos(), QPoint(vp.width() - 201, vp.height() - 151));
    thumb->showHide(false);
    // Collapsed, the 15 by 15 toggle takes that same corner.
    QCOMPARE(thumb->pos(), QPoint(vp.width() - 15, vp.height() - 15));
}

QTEST_MAIN(TestThumbnail)
#include "tst_thumbnail.moc"
