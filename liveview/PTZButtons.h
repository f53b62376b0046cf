#pragma once
// The round PTZ direction pad: eight sectors of a ring (up, up-right, right,
// down-right, down, down-left, left, up-left) around a round centre button.
// Each is a CPushButton lying over the whole pad, masked to its shape, so
// that it shows its own part of the pad picture of its state (normal, hover,
// pressed/checked). The pad emits nothing itself: the PTZ panel gives the
// buttons their command ids and connects them.
//
// Size and radii come from the application context ("PicSetting.Conf",
// group "PTZ_DIRECTION"). Radii that cannot make a ring inside the pad (a
// radius of 0 or missing, an inner radius not below the outer one, a ring
// wider than the pad) are replaced by radii in the proportion of the
// standard pad: 62 and 25 at 127 x 127.
//
// Threads: GUI thread only.

#include <QPoint>
#include <QPolygon>
#include <QSize>
#include <QWidget>

class CAppContext;
class CPushButton;

// The pad's points: the ring's centre is (R, R); point k of a circle lies at
// k x 22.5 degrees, clockwise from straight up.
struct PTZ_PAD_GEOMETRY {
    QSize size;
    int outerRadius = 0;
    int innerRadius = 0;
    QPoint outer[16];
    QPoint inner[16];
};

// The geometry of a pad of w x h with the radii asked for, corrected as above
// (a pad size of 0 or less counts as 127).
PTZ_PAD_GEOMETRY MakePtzPadGeometry(int width, int height, int outerRadius, int innerRadius);
// Sector s (0 up, 1 up-right, ... 7 up-left): the outer points at
// 45s - 22.5, 45s, 45s + 22.5 degrees, then the inner ones back.
QPolygon PtzSectorPolygon(const PTZ_PAD_GEOMETRY &geometry, int sector);
// The centre disc: the 16 inner points clockwise.
QPolygon PtzCentrePolygon(const PTZ_PAD_GEOMETRY &geometry);

class CPTZButtons : public QWidget
{
    Q_OBJECT
public:
    // `context` gives the pictures and metrics (the running client's when null).
    explicit CPTZButtons(QWidget *parent = nullptr, const CAppContext *context = nullptr);

    CPushButton *m_btnUp = nullptr;
    CPushButton *m_btnUpRight = nullptr;
    CPushButton *m_btnUpLeft = nullptr;
    CPushButton *m_btnRight = nullptr;
    CPushButton *m_btnDown = nullptr;
    CPushButton *m_btnDownLeft = nullptr;
    CPushButton *m_btnDownRight = nullptr;
    CPushButton *m_btnLeft = nullptr;
    CPushButton *m_btnCentre = nullptr;  // checkable, toggle mode
    QSize m_padSize;

    const PTZ_PAD_GEOMETRY &Geometry() const { return m_geometry; }
    // The sector buttons clockwise from up (0 up ... 7 up-left).
    CPushButton *SectorButton(int sector) const;

private:
    PTZ_PAD_GEOMETRY m_geometry;
};
