#pragma once
// Text forms of the skin files: colours written red:green:blue, sizes written
// width:height, four-part values written left:top:right:bottom, and the
// one-pass filling of style-sheet templates. All functions are pure and may
// run on any thread.

#include <QRgb>
#include <QString>
#include <QStringList>

namespace SkinText {

// Splits at the first ":". Returns -1 and leaves both outputs unchanged when
// the text is empty or the colon is missing or stands first; else 0 with the
// text before the colon in first and everything after it in second.
int SplitAtColon(const QString &text, QString *first, QString *second);

// red:green:blue as a colour. Empty text or a missing or leading first colon
// gives 10,10,10; a missing second colon makes blue repeat green.
QRgb ParseRgbText(const QString &text);

// "rgb(r,g,b);" of the colour that ParseRgbText gives.
QString RgbTextToStyle(const QString &text);

// "rgb(r,g,b)" of a colour, without the closing semicolon.
QString RgbToCss(QRgb colour);

// Four numbers a:b:c:d. Writes nothing when the text is empty or its first
// colon is missing or leading; a missing later colon makes the remaining
// outputs repeat the last part read. Null outputs are skipped.
void ParseFourNumbers(const QString &text, int *a, int *b, int *c, int *d);

// Replaces %1..%N in one pass with the given texts, so that a "%n" inside a
// substituted text (style fragments come from files) is never expanded again.
// Two-digit markers are taken when that many arguments exist.
QString FillTemplate(const QString &pattern, const QStringList &args);

} // namespace SkinText
