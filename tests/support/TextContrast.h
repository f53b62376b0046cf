#pragma once
// How well text reads on its face in a drawn picture: the contrast ratio
// (relative luminance, 1:1 to 21:1) between the face, taken as the most
// frequent colour of an area, and the pixel that stands out most from it.
// An area whose text is missing or drawn in the face's own colour gives a
// ratio near 1. Header only.

#include <QHash>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace contrasttest {

// The faces of a list entry as a test's data: columns "checked" and
// "hovered", one row for each of the four combinations.
inline void AddFaceRows()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("hovered");
    QTest::newRow("plain") << false << false;
    QTest::newRow("hovered") << false << true;
    QTest::newRow("checked") << true << false;
    QTest::newRow("checked and hovered") << true << true;
}

inline double Luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

inline double Ratio(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The face colour of `area` (its most frequent colour).
inline QRgb FaceColor(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb face = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            face = it.key();
        }
    return face;
}

inline double TextContrast(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    const QRgb face = FaceColor(image, inside);
    double best = 1.0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, Ratio(face, image.pixel(x, y)));
    return best;
}

// Text on a face that changes from row to row (a vertical gradient): each
// row's face is read at column `faceX`, left of the text; the text colour is
// the pixel that stands out most from its row's face. The result is the
// lowest ratio between that colour and the face of a row the text crosses,
// 1 when no text is drawn.
inline double GradientTextContrast(const QImage &image, const QRect &area, int faceX)
{
    const QRect inside = area.intersected(image.rect());
    QRgb text = 0;
    double best = 1.0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const double ratio = Ratio(image.pixel(faceX, y), image.pixel(x, y));
            if (ratio > best) {
                best = ratio;
                text = image.pixel(x, y);
            }
        }
    if (best <= 1.0)
        return 1.0;
    double worst = best;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) == text) {
                worst = std::min(worst, Ratio(image.pixel(faceX, y), text));
                break;
            }
    return worst;
}

} // namespace contrasttest
