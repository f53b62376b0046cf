#include "core/skin/SkinText.h"

namespace SkinText {

int SplitAtColon(const QString &text, QString *first, QString *second)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (text.isEmpty() || colon <= 0)
        return -1;
    if (first)
        *first = text.left(colon);
    if (second)
        *second = text.mid(colon + 1);
    return 0;
}

QRgb ParseRgbText(const QString &text)
{
    QString red;
    QString rest;
    if (SplitAtColon(text, &red, &rest) != 0)
        return qRgb(10, 10, 10);
    QString green = rest;
    QString blue = rest;
    SplitAtColon(rest, &green, &blue);
    return qRgb(red.trimmed().toInt(), green.trimmed().toInt(), blue.trimmed().toInt());
}

QString RgbToCss(QRgb colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
}

QString RgbTextToStyle(const QString &text)
{
    return RgbToCss(ParseRgbText(text)) + QLatin1Char(';');
}

void ParseFourNumbers(const QString &text, int *a, int *b, int *c, int *d)
{
    QString part;
    QString rest;
    if (SplitAtColon(text, &part, &rest) != 0)
        return;
    int *outs[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        if (outs[i])
            *outs[i] = part.trimmed().toInt();
        if (i == 3)
            break;
        QString next;
        QString after;
        if (i < 2 && SplitAtColon(rest, &next, &after) == 0) {
            part = next;
            rest = after;
        } else {
            // The last part holds the remainder; when a colon is missing the
            // remaining outputs repeat the part read last.
            part = rest;
        }
    }
}

QString FillTemplate(const QString &pattern, const QStringList &args)
{
    QString out;
    out.reserve(pattern.size() + 64);
    const int n = pattern.size();
    for (int i = 0; i < n; ++i) {
        const QChar ch = pattern.at(i);
        if (ch == QLatin1Char('%') && i + 1 < n && pattern.at(i + 1).isDigit()) {
            int number = pattern.at(i + 1).digitValue();
            int used = 1;
            if (i + 2 < n && pattern.at(i + 2).isDigit()) {
                const int two = number * 10 + pattern.at(i + 2).digitValue();
                if (two >= 1 && two <= args.size()) {
                    number = two;
                    used = 2;
                }
            }
            if (number >= 1 && number <= args.size()) {
                out += args.at(number - 1);
                i += used;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

} // namespace SkinText
