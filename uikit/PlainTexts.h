#pragma once
// A name that an operator typed or a device reported (device, channel, group,
// user, map, plan or tour) is shown exactly as it stands: never read as
// markup, never as a shortcut mark. A label takes such a text with the plain
// text format (QLabel::setTextFormat(Qt::PlainText)); what has no format of
// its own goes through these helpers.
//
// Plain functions, no state; any thread (they only build strings).

#include <QString>

namespace PlainTexts {

// A tool-tip text that shows `text` as it stands. A tool tip reads any text
// that looks like markup as markup: such a text is escaped into a paragraph
// of its own that keeps its spaces and line breaks; any other text is
// returned unchanged.
QString ToolTip(const QString &text);

// A menu entry's or button's text that shows `text` as it stands: every '&'
// doubled, so that none marks a shortcut.
QString ActionText(const QString &text);

} // namespace PlainTexts
