#pragma once
// Style-sheet text helpers of the skin: colour texts and the one-pass filling
// of style-sheet templates. The red:green:blue, width:height and
// left:top:right:bottom forms of the skin files are read with the shared text
// helpers (core/util/TextUtil.h). Pure functions; any thread.

#include <QRgb>
#include <QString>
#include <QStringList>

namespace SkinText {

// "rgb(r,g,b)" of a colour, without the closing semicolon.
QString RgbToCss(QRgb colour);

// Replaces %1..%N in one pass with the given texts, so that a "%n" inside a
// substituted text (style fragments come from files) is never expanded again.
// Two-digit markers are taken when that many arguments exist.
QString FillTemplate(const QString &pattern, const QStringList &args);

// A style-sheet string: the text in double quotes, with backslashes and
// double quotes escaped. Paths go into url(...) this way, so that a folder
// whose name holds a space, a parenthesis or a quote keeps its pictures.
QString CssString(const QString &text);

} // namespace SkinText
