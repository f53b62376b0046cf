/*
 * Builds tool-tip and menu or button texts that show a typed or reported name literally, by
 * escaping markup or doubling ampersands.
 */
#include "uikit/PlainTexts.h"

#include <QTextDocument>

namespace PlainTexts {

QString ToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

QString ActionText(const QString &text)
{
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace PlainTexts
