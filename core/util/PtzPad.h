#pragma once
// Geometry of the round PTZ direction pad: eight points on the rim and the
// four direction sectors. No state and no locks.

#include <QtGlobal>

struct PTZ_POINT {
    qint32 x;
    qint32 y;
};

// Relative to the pad centre, y growing downwards, clockwise from the upper
// left: 0 upper left, 1 top, 2 upper right, 3 right, 4 lower right, 5 bottom,
// 6 lower left, 7 left.
struct PTZ_PAD_POINTS {
    PTZ_POINT pt[8];
};

// The pad centre, then three consecutive pad points, all offset by the centre.
struct PTZ_SECTOR {
    PTZ_POINT pt[4];
};

// With b = r / 1.5 and d = sqrt(r*r - b*b), both truncated towards zero:
// (-b,-d) (0,-r) (b,-d) (r,0) (b,d) (0,r) (-b,d) (-r,0). For r = 60: b 40, d 44.
// A negative radius counts as 0.
void GetPtzPadPoints(int radius, PTZ_PAD_POINTS *out);

// {(c, c), the pad points 0 1 2 / 2 3 4 / 4 5 6 / 6 7 0 offset by (c, c)}.
void GetPtzUpSector(int centre, PTZ_SECTOR *out, const PTZ_PAD_POINTS &pad);
void GetPtzRightSector(int centre, PTZ_SECTOR *out, const PTZ_PAD_POINTS &pad);
void GetPtzDownSector(int centre, PTZ_SECTOR *out, const PTZ_PAD_POINTS &pad);
void GetPtzLeftSector(int centre, PTZ_SECTOR *out, const PTZ_PAD_POINTS &pad);
