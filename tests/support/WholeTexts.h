#pragma once
// Whether shown widgets give their texts the room they need: a label its
// text, a button its text, a combo box every item in its edit field. Each
// check returns the widgets that cut a text, as "text: room of needed px",
// so a test names what an operator would see cut. Header only.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

namespace wholetexts {

inline QString Cut(const QString &text, int room, int needed)
{
    return QStringLiteral("\"%1\": %2 of %3 px").arg(text).arg(room).arg(needed);
}

// Every item of a combo box fits its edit field (the part beside the arrow).
inline QStringList CutComboItems(const QComboBox *combo)
{
    QStringList cut;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    const int room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    for (int i = 0; i < combo->count(); ++i) {
        const int needed = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
        if (needed > room)
            cut << Cut(combo->itemText(i), room, needed);
    }
    return cut;
}

// A single-line label's text fits its contents.
inline QStringList CutLabel(const QLabel *label)
{
    if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText)
        return {};
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    const int room = label->contentsRect().width() - 2 * label->margin() - 2 * label->indent();
    return needed > room ? QStringList{Cut(label->text(), room, needed)} : QStringList();
}

// A button's text (beside its icon, if any) fits inside it.
inline QStringList CutButton(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return {};
    int needed = button->fontMetrics().horizontalAdvance(button->text());
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    const int room = button->contentsRect().width();
    return needed > room ? QStringList{Cut(button->text(), room, needed)} : QStringList();
}

// Every shown label, button and combo box below `root`.
inline QStringList CutTexts(const QWidget *root)
{
    QStringList cut;
    for (const QComboBox *combo : root->findChildren<QComboBox *>())
        if (combo->isVisibleTo(root))
            cut << CutComboItems(combo);
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root))
            cut << CutLabel(label);
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(root))
            cut << CutButton(button);
    return cut;
}

} // namespace wholetexts
