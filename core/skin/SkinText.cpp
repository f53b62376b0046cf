#include "core/skin/SkinText.h"

namespace SkinText {

QString RgbToCss(QRgb colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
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

QString CssString(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace SkinText
