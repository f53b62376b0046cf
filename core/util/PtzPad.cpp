/*
 * Builds the eight rim points of the round direction pad around the origin; each direction sector
 * is then the centre plus three consecutive rim points, all shifted by the same value on both
 * axes. A caller fills PTZ_PAD_POINTS first and passes it to the four sector getters.
 */
#include "core/util/PtzPad.h"

#include <cmath>

namespace {

void MakeSector(int centre, PTZ_SECTOR *out, const PTZ_PAD_POINTS &pad, int first)
{
    if (!out)
        return;
    out->pt[0] = PTZ_POINT{centre, centre};
    for (int i = 0; i < 3; ++i) {
        // The index wraps at 8, so the left sector (first 6) takes points 6, 7 and 0.
        const PTZ_POINT &p = pad.pt[(first + i) % 8];
        out->pt[i + 1] = PTZ_POINT{p.x + centre, p.y + centre};
    }
}

} // namespace

void GetPtzPadPoints(int radius, PTZ_PAD_POINTS *out)
{
    if (!out)
        return;
    if (radius < 0)
        radius = 0;
    const double r = radius;
    const double b = r / 1.5;
    // For radius 30: b = 20 and d = int(sqrt(900 - 400)) = 22, so the four diagonal points sit at
    // (±20, ±22).
    const int d = static_cast<int>(std::sqrt(r * r - b * b));
    const int bi = static_cast<int>(b);
    out->pt[0] = PTZ_POINT{-bi, -d};
    out->pt[1] = PTZ_POINT{0, -radius};
    out->pt[2] = PTZ_POINT{bi, -d};
    out->pt[3] = PTZ_POINT{radius, 0};
    out->pt[4] = PTZ_POINT{bi, d};
    out->pt[5] = PTZ_POINT{0, radius};
    out->pt[6] = PTZ_POINT{-bi, d};
    out->pt[7] = PTZ_POINT{-radius, 0};
}

void GetPtzUpSector(int centre, PTZ_SECTOR *out, const PTZ_PAD_POINTS &pad)
{
    MakeSector(centre, out, pad, 0);
}

void GetPtzRightSector(int centre, PTZ_SECTOR *out, const PTZ_PAD_POINTS &pad)
{
    MakeSector(centre, out, pad, 2);
}

void GetPtzDownSector(int centre, PTZ_SECTOR *out, const PTZ_PAD_POINTS &pad)
{
    MakeSector(centre, out, pad, 4);
}

void GetPtzLeftSector(int centre, PTZ_SECTOR *out, const PTZ_PAD_POINTS &pad)
{
    MakeSector(centre, out, pad, 6);
}
