// The PTZ direction pad: its points, the radii it falls back to, which
// button a press reaches, the ids the panel gives them, and which picture
// each part shows (fixture pictures of distinct colours).
#include "liveview/PTZButtons.h"

#include "core/appcontext/AppContext.h"
#include "uikit/Buttons.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

namespace {

// The normal, hover and checked pad pictures are filled with these three colours, so the colour of
// one grabbed pixel tells which picture that part of the pad is drawing. The disabled picture
// reuses the normal one.
const QColor kNormal(255, 0, 0);
const QColor kHover(0, 255, 0);
const QColor kChecked(0, 0, 255);

// The panel's command ids by sector (0 up ... 7 up-left), centre 40.
const int kSectorIds[8] = {0, 33, 3, 35, 1, 34, 2, 32};

} // namespace

// Each test builds its own client tree through MakeContext, so every data row can give the pad
// different PTZ_DIRECTION lines without touching another row.
class TestPtzButtons : public QObject
{
    Q_OBJECT
private slots:
    void standardPoints();
    void radiiFallBack_data();
    void radiiFallBack();
    void presses_data();
    void presses();
    void centreToggles();
    void picturesOnlyInTheirSector();

private:
    // A client tree with a buttons folder whose PicSetting.Conf holds the
    // given PTZ_DIRECTION lines and three one-colour pad pictures.
    std::unique_ptr<CAppContext> MakeContext(const QByteArray &padLines);
    void Wire(CPTZButtons &pad, QList<QPair<int, int>> *clicks);
    // Finds the middle of the ring on the bisector of sector s, which lies 45·s degrees clockwise
    // from up, around the centre (outerRadius, outerRadius). For example, with radii 62 and 25,
    // rho is 43.5. Sector 0 then gives (62, qRound(18.5)) = (62, 19), and sector 2 gives
    // (qRound(105.5), 62) = (106, 62).
    QPoint SectorPoint(const PTZ_PAD_GEOMETRY &g, int sector) const
    {
        // Screen y grows downwards, so the code subtracts the cosine to point up, and sine and
        // cosine together turn clockwise.
        const double a = qDegreesToRadians(45.0 * sector);
        const double rho = (g.outerRadius + g.innerRadius) / 2.0;
        return QPoint(qRound(g.outerRadius + rho * std::sin(a)), qRound(g.outerRadius - rho * std::cos(a)));
    }

    // All trees share this one temporary folder, and m_trees numbers them tree1, tree2 and so on,
    // so each call starts from an empty root.
    QTemporaryDir m_dir;
    int m_trees = 0;
};

std::unique_ptr<CAppContext> TestPtzButtons::MakeContext(const QByteArray &padLines)
{
    const QString root = m_dir.path() + QStringLiteral("/tree%1").arg(++m_trees);
    // The context is given the bin folder, and Resources is created as its sibling.
    QDir().mkpath(root + QStringLiteral("/bin"));
    QDir().mkpath(root + QStringLiteral("/Resources/buttons"));
    const QString buttons = root + QStringLiteral("/Resources/buttons/");
    for (const auto &[name, colour] : {std::pair<const char *, QColor>{"pad_n.png", kNormal},
                                       {"pad_h.png", kHover}, {"pad_c.png", kChecked}}) {
        // The pictures are 127 by 127, the same as the size=127:127 that the tests write.
        QImage image(127, 127, QImage::Format_RGB32);
        image.fill(colour);
        image.save(buttons + QLatin1String(name));
    }
    QFile conf(buttons + QStringLiteral("PicSetting.Conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return nullptr;
    // The fixed picture keys come first, and the caller's size and radius lines are appended to
    // the same [PTZ_DIRECTION] section.
    conf.write("[PTZ_DIRECTION]\nNormal=pad_n.png\nHover=pad_h.png\nChecked=pad_c.png\nDisable=pad_n.png\n" + padLines);
    conf.close();
    return std::make_unique<CAppContext>(root + QStringLiteral("/bin"));
}

// Gives each sector button its id from kSectorIds and gives the centre 40. It then records every
// sig_btnClick from these nine buttons as an (id, stop) pair in clicks.
void TestPtzButtons::Wire(CPTZButtons &pad, QList<QPair<int, int>> *clicks)
{
    for (int s = 0; s < 8; ++s)
        pad.SectorButton(s)->SetCommand(kSectorIds[s]);
    pad.m_btnCentre->SetCommand(40);
    QList<CPushButton *> all;
    for (int s = 0; s < 8; ++s)
        all << pad.SectorButton(s);
    all << pad.m_btnCentre;
    for (CPushButton *button : all)
        connect(button, &CPushButton::sig_btnClick, this, [clicks](int id, int stop) { *clicks << qMakePair(id, stop); });
}

void TestPtzButtons::standardPoints()
{
    const PTZ_PAD_GEOMETRY g = MakePtzPadGeometry(127, 127, 62, 25);
    QCOMPARE(g.outerRadius, 62);
    QCOMPARE(g.innerRadius, 25);
    const QPolygon up = PtzSectorPolygon(g, 0);
    QCOMPARE(up, QPolygon({QPoint(38, 5), QPoint(62, 0), QPoint(86, 5), QPoint(72, 39), QPoint(62, 37),
                           QPoint(52, 39)}));
    QCOMPARE(g.outer[4], QPoint(124, 62));
    QCOMPARE(g.outer[8], QPoint(62, 124));
    QCOMPARE(g.inner[12], QPoint(37, 62));
    QCOMPARE(PtzCentrePolygon(g).size(), 16);
    QCOMPARE(PtzCentrePolygon(g).first(), QPoint(62, 37));
}

// When the radii fall back, both come from the pad size and not from any given value. The bigger
// pad, given inner 25, gets 50. Given radii that do not fit the narrow 100-wide side shrink to 48
// and 19.
void TestPtzButtons::radiiFallBack_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("expectOuter");
    QTest::addColumn<int>("expectInner");
    QTest::newRow("given") << 127 << 127 << 60 << 20 << 60 << 20;
    QTest::newRow("missing radii") << 127 << 127 << 0 << 0 << 62 << 25;
    QTest::newRow("inner not below outer") << 127 << 127 << 40 << 40 << 62 << 25;
    QTest::newRow("ring wider than the pad") << 127 << 127 << 70 << 25 << 62 << 25;
    QTest::newRow("bigger pad") << 254 << 254 << 0 << 25 << 124 << 50;
    QTest::newRow("narrow pad") << 100 << 127 << 60 << 20 << 48 << 19;
}

void TestPtzButtons::radiiFallBack()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, outer);
    QFETCH(int, inner);
    const PTZ_PAD_GEOMETRY g = MakePtzPadGeometry(w, h, outer, inner);
    QTEST(g.outerRadius, "expectOuter");
    QTEST(g.innerRadius, "expectInner");
    // The geometry keeps the size exactly as given, whatever happens to the radii.
    QCOMPARE(g.size, QSize(w, h));
}

// The second row expects the same pad as the first, so settings without radii must fall back to 62
// and 25.
void TestPtzButtons::presses_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("standard pad") << QByteArray("size=127:127\noutRadious=62\ninRadious=25\n");
    QTest::newRow("settings without radii") << QByteArray("size=127:127\n");
}

void TestPtzButtons::presses()
{
    QFETCH(QByteArray, settings);
    auto context = MakeContext(settings);
    QVERIFY(context);
    CPTZButtons pad(nullptr, context.get());
    QCOMPARE(pad.size(), QSize(127, 127));
    QCOMPARE(pad.Geometry().outerRadius, 62);
    QList<QPair<int, int>> clicks;
    Wire(pad, &clicks);

    // The corners reach no button.
    for (const QPoint &corner : {QPoint(1, 1), QPoint(125, 1), QPoint(1, 125), QPoint(125, 125)})
        QVERIFY(!qobject_cast<CPushButton *>(pad.childAt(corner)));

    // The ring midpoint of each sector must reach that sector's button. A press then sends (id, 0)
    // and the release sends (id, 1).
    for (int s = 0; s < 8; ++s) {
        const QPoint at = SectorPoint(pad.Geometry(), s);
        auto *button = qobject_cast<CPushButton *>(pad.childAt(at));
        QCOMPARE(button, pad.SectorButton(s));
        clicks.clear();
        QTest::mousePress(button, Qt::LeftButton, {}, at);
        QTest::mouseRelease(button, Qt::LeftButton, {}, at);
        QCOMPARE(clicks, (QList<QPair<int, int>>{{kSectorIds[s], 0}, {kSectorIds[s], 1}}));
    }
    // A full click on the centre sends only (id, 0), because the centre sends its stop value on
    // click (see centreToggles).
    QCOMPARE(qobject_cast<CPushButton *>(pad.childAt(QPoint(62, 62))), pad.m_btnCentre);
    clicks.clear();
    QTest::mouseClick(pad.m_btnCentre, Qt::LeftButton, {}, QPoint(62, 62));
    QCOMPARE(clicks, (QList<QPair<int, int>>{{40, 0}}));
}

// The centre acts as a switch. The first click checks it and sends stop 0, and the second click
// unchecks it and sends stop 1.
void TestPtzButtons::centreToggles()
{
    auto context = MakeContext("size=127:127\noutRadious=62\ninRadious=25\n");
    CPTZButtons pad(nullptr, context.get());
    QList<QPair<int, int>> clicks;
    Wire(pad, &clicks);
    QTest::mouseClick(pad.m_btnCentre, Qt::LeftButton, {}, QPoint(62, 62));
    QCOMPARE(clicks, (QList<QPair<int, int>>{{40, 0}}));
    QVERIFY(pad.m_btnCentre->isChecked());
    // While the centre is checked, only the centre shows the checked picture. The up sector next
    // to it keeps the normal picture.
    const QImage between = pad.grab().toImage();
    QCOMPARE(QColor(between.pixel(62, 62)), kChecked);
    QCOMPARE(QColor(between.pixel(SectorPoint(pad.Geometry(), 0))), kNormal);
    QTest::mouseClick(pad.m_btnCentre, Qt::LeftButton, {}, QPoint(62, 62));
    QCOMPARE(clicks, (QList<QPair<int, int>>{{40, 0}, {40, 1}}));
    QVERIFY(!pad.m_btnCentre->isChecked());
    QCOMPARE(QColor(pad.grab().toImage().pixel(62, 62)), kNormal);
}

// Each button must paint its picture only inside its own sector. Hovering over or pressing one
// sector must leave every other sector, and the centre, normal.
void TestPtzButtons::picturesOnlyInTheirSector()
{
    auto context = MakeContext("size=127:127\noutRadious=62\ninRadious=25\n");
    CPTZButtons pad(nullptr, context.get());
    // The pad is shown and exposed so that grab() renders the real painting of each child.
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    const PTZ_PAD_GEOMETRY &g = pad.Geometry();

    QImage shown = pad.grab().toImage();
    for (int s = 0; s < 8; ++s)
        QCOMPARE(QColor(shown.pixel(SectorPoint(g, s))), kNormal);

    // Hover over the right sector.
    pad.m_btnRight->setAttribute(Qt::WA_UnderMouse, true);
    // WA_UnderMouse is set directly, so the button paints as hovered with no real cursor. update()
    // queues the repaint that grab() renders, and the flag is cleared afterwards so the press
    // check below starts unhovered.
    pad.m_btnRight->update();
    shown = pad.grab().toImage();
    QCOMPARE(QColor(shown.pixel(SectorPoint(g, 2))), kHover);
    for (int s : {0, 1, 3, 4, 5, 6, 7})
        QCOMPARE(QColor(shown.pixel(SectorPoint(g, s))), kNormal);
    QCOMPARE(QColor(shown.pixel(62, 62)), kNormal);
    pad.m_btnRight->setAttribute(Qt::WA_UnderMouse, false);

    // Pressing the down sector.
    const QPoint down = SectorPoint(g, 4);
    // The down sector shows the checked picture only while the button is held. After the release
    // it shows the normal picture again.
    QTest::mousePress(pad.m_btnDown, Qt::LeftButton, {}, down);
    shown = pad.grab().toImage();
    QCOMPARE(QColor(shown.pixel(down)), kChecked);
    for (int s : {0, 1, 2, 3, 5, 6, 7})
        QCOMPARE(QColor(shown.pixel(SectorPoint(g, s))), kNormal);
    QCOMPARE(QColor(shown.pixel(62, 62)), kNormal);
    QTest::mouseRelease(pad.m_btnDown, Qt::LeftButton, {}, down);
    QCOMPARE(QColor(pad.grab().toImage().pixel(down)), kNormal);
}

QTEST_MAIN(TestPtzButtons)
#include "tst_ptzbuttons.moc"
