/*
 * Builds solid-colour I420 frames and checks rendered images against the RGB they must show.
 * MakeI420 fills one flat value per plane, Bytes hands the raw pointer on, and LooksLike compares
 * three sampled pixels within a tolerance.
 */
#pragma once
// Synthetic I420 frames for the renderer tests: Y plane, then U, then V.

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdlib>
#include <cstring>

struct TestColour
{
    int y, u, v;
    QColor rgb;  // what the frame must look like
};

inline const TestColour kRed{81, 90, 240, QColor(255, 0, 0)};
inline const TestColour kGreen{145, 54, 34, QColor(0, 255, 0)};
inline const TestColour kBlue{41, 240, 110, QColor(0, 0, 255)};

inline QByteArray MakeI420(int width, int height, const TestColour &c)
{
    const int luma = width * height;
    const int chroma = (width / 2) * (height / 2);
    // For 640x480 this is 460800 bytes: 307200 of Y, then 76800 each of U and V.
    QByteArray frame(width * height * 3 / 2, '\0');
    std::memset(frame.data(), c.y, size_t(luma));
    std::memset(frame.data() + luma, c.u, size_t(chroma));
    // V starts after Y plus one quarter of it, e.g. 307200 + 76800 = 384000 for 640x480.
    std::memset(frame.data() + luma + luma / 4, c.v, size_t(chroma));
    return frame;
}

inline const unsigned char *Bytes(const QByteArray &frame)
{
    return reinterpret_cast<const unsigned char *>(frame.constData());
}

inline bool LooksLike(const QImage &image, const QColor &expected, int tolerance = 3)
{
    if (image.isNull())
        return false;
    // Only the top-left, centre and bottom-right pixels are checked.
    for (const QPoint &p : {QPoint(0, 0), QPoint(image.width() / 2, image.height() / 2),
                            QPoint(image.width() - 1, image.height() - 1)}) {
        const QColor c = image.pixelColor(p);
        if (std::abs(c.red() - expected.red()) > tolerance || std::abs(c.green() - expected.green()) > tolerance
            || std::abs(c.blue() - expected.blue()) > tolerance)
            return false;
    }
    return true;
}
