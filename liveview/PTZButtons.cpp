/*
 * Builds a round PTZ direction pad: eight 45-degree ring sectors around a centre disc, each a
 * masked push button. MakePtzPadGeometry fixes the pad size and two radii and fills 16-point
 * outlines of the outer and inner circles, from which PtzSectorPolygon and PtzCentrePolygon cut
 * their shapes. CPTZButtons reads the sizes and radii from the application context, builds the
 * geometry once and stacks nine full-pad buttons at the origin. Sector numbers run clockwise from
 * up, in the constructor and in SectorButton alike.
 */
#include "liveview/PTZButtons.h"

#include "core/appcontext/AppContext.h"
#include "uikit/Buttons.h"

#include <QRegion>

#include <cmath>

namespace {

// The standard pad side and its radii; any other side scales the radii by the same ratios.
constexpr int kStandardPad = 127;
constexpr int kStandardOuter = 62;
constexpr int kStandardInner = 25;

// Fills 16 points of a circle around (centre, centre), index k at k times 22.5 degrees clockwise
// from the top, with y growing downward; the four axis points are set directly and the loop
// mirrors each of the three angles between them into all four quadrants, so out must hold 16
// points.
void CirclePoints(int centre, int radius, QPoint *out)
{
    out[0] = QPoint(centre, centre - radius);
    out[4] = QPoint(centre + radius, centre);
    out[8] = QPoint(centre, centre + radius);
    out[12] = QPoint(centre - radius, centre);
    for (int k = 1; k <= 3; ++k) {
        const double a = k * 22.5 * M_PI / 180.0;
        const int dx = static_cast<int>(std::lround(radius * std::sin(a)));
        const int dy = static_cast<int>(std::lround(radius * std::cos(a)));
        out[k] = QPoint(centre + dx, centre - dy);          // a
        out[8 - k] = QPoint(centre + dx, centre + dy);      // 180 - a
        out[8 + k] = QPoint(centre - dx, centre + dy);      // 180 + a
        out[16 - k] = QPoint(centre - dx, centre - dy);     // 360 - a
    }
}

} // namespace

// A non-positive width or height becomes 127. The given radii are kept only when both are
// positive, inner is smaller and the outer circle fits the shorter side; otherwise they scale from
// the standard pad, so a side of 100 gives outer 6200/127 = 48 and inner 2500/127 = 19 by integer
// division.
PTZ_PAD_GEOMETRY MakePtzPadGeometry(int width, int height, int outerRadius, int innerRadius)
{
    PTZ_PAD_GEOMETRY g;
    g.size = QSize(width > 0 ? width : kStandardPad, height > 0 ? height : kStandardPad);
    const int side = qMin(g.size.width(), g.size.height());
    const bool usable = outerRadius > 0 && innerRadius > 0 && innerRadius < outerRadius && 2 * outerRadius <= side;
    if (usable) {
        g.outerRadius = outerRadius;
        g.innerRadius = innerRadius;
    } else {
        g.outerRadius = side * kStandardOuter / kStandardPad;
        g.innerRadius = side * kStandardInner / kStandardPad;
    }
    // Both circles are centred at (outerRadius, outerRadius), so the outer one touches the pad's
    // top and left edges.
    CirclePoints(g.outerRadius, g.outerRadius, g.outer);
    CirclePoints(g.outerRadius, g.innerRadius, g.inner);
    return g;
}

// Sector s centres on circle point 2s (s times 45 degrees) and takes one point on each side, a
// 45-degree slice of the ring; sector 0 uses points 15, 0 and 1, the modulo wrapping 0 minus 1 to
// 15.
QPolygon PtzSectorPolygon(const PTZ_PAD_GEOMETRY &g, int sector)
{
    const int at = 2 * sector;
    const int before = (at + 15) % 16;
    const int after = (at + 1) % 16;
    QPolygon polygon;
    polygon << g.outer[before] << g.outer[at] << g.outer[after] << g.inner[after] << g.inner[at] << g.inner[before];
    return polygon;
}

QPolygon PtzCentrePolygon(const PTZ_PAD_GEOMETRY &g)
{
    QPolygon polygon;
    for (const QPoint &p : g.inner)
        polygon << p;
    return polygon;
}

CPTZButtons::CPTZButtons(QWidget *parent, const CAppContext *context)
    : QWidget(parent)
{
    // A null context means the process-wide one.
    if (!context)
        context = CAppContext::Instance();
    QString normal, hover, checked, disabled;
    context->GetButtonImagePaths(QStringLiteral("PTZ_DIRECTION"), &normal, &hover, &checked, &disabled,
                                 QStringLiteral("PicSetting.Conf"));
    setStyleSheet(QStringLiteral("QToolButton{background-image:url(%1);}"
                                 " QToolButton:hover{background-image:url(%2);}"
                                 "\t\tQToolButton:pressed,QToolButton:checked{background-image:url(%3);}")
                      .arg(normal, hover, checked));

    m_geometry = MakePtzPadGeometry(context->nPtzPadWidth, context->nPtzPadHeight, context->nPtzOuterRadius,
                                    context->nPtzInnerRadius);
    m_padSize = m_geometry.size;
    setFixedSize(m_padSize);

    // Every button covers the whole pad at the origin; its mask limits drawing and clicks to its
    // own shape, so the overlapping buttons keep apart.
    auto make = [this](const QPolygon &shape) {
        auto *button = new CPushButton(this);
        button->setFixedSize(m_padSize);
        button->move(0, 0);
        button->setMask(QRegion(shape, Qt::OddEvenFill));
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QStringLiteral("QToolButton{border: 1px outset rgb(19, 19, 19);}"));
        return button;
    };
    m_btnUp = make(PtzSectorPolygon(m_geometry, 0));
    m_btnUpRight = make(PtzSectorPolygon(m_geometry, 1));
    m_btnRight = make(PtzSectorPolygon(m_geometry, 2));
    m_btnDownRight = make(PtzSectorPolygon(m_geometry, 3));
    m_btnDown = make(PtzSectorPolygon(m_geometry, 4));
    m_btnDownLeft = make(PtzSectorPolygon(m_geometry, 5));
    m_btnLeft = make(PtzSectorPolygon(m_geometry, 6));
    m_btnUpLeft = make(PtzSectorPolygon(m_geometry, 7));
    m_btnCentre = make(PtzCentrePolygon(m_geometry));
    // Only the centre button stays down between clicks.
    m_btnCentre->setCheckable(true);
    m_btnCentre->SetToggleMode(true);
}

// Any value outside 0 to 7 gives null.
CPushButton *CPTZButtons::SectorButton(int sector) const
{
    switch (sector) {
    case 0: return m_btnUp;
    case 1: return m_btnUpRight;
    case 2: return m_btnRight;
    case 3: return m_btnDownRight;
    case 4: return m_btnDown;
    case 5: return m_btnDownLeft;
    case 6: return m_btnLeft;
    case 7: return m_btnUpLeft;
    default: return nullptr;
    }
}
