#pragma once
// Whether shown widgets give their texts the room they need: a label its
// text, a button its text, a combo box every item in its edit field, a tree
// every row, each in width and height and in the part of the widget that
// its parents leave visible. Each check returns the widgets that cut a
// text, as "text: room of needed px", so a test names what an operator
// would see cut. The catalogue helpers give every language's text of a key
// (the language files under runtime/Language), so a check can take the
// widest. Header only.

#include "core/language/IniTextReader.h"
#include "uikit/TreeWidth.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace wholetexts {

inline QString Cut(const QString &text, int room, int needed)
{
    return QStringLiteral("\"%1\": %2 of %3 px").arg(text).arg(room).arg(needed);
}

inline QString CutHigh(const QString &text, int room, int needed)
{
    return QStringLiteral("\"%1\": %2 of %3 px high").arg(text).arg(room).arg(needed);
}

// The part of `widget` that its parents leave visible (each clips its
// children to its own rectangle), in the widget's coordinates.
inline QRect VisibleRect(const QWidget *widget)
{
    QRect visible = widget->rect();
    QPoint offset;
    for (const QWidget *w = widget; w && !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        visible &= w->parentWidget()->rect().translated(-offset);
    }
    return visible;
}

// Every language's text of a catalogue key (one per language file that has it).
inline QStringList CatalogueTexts(const QString &key)
{
    QStringList texts;
    const QDir dir(QStringLiteral(OVX_SOURCE_DIR "/runtime/Language"));
    for (const QString &name : dir.entryList(QStringList{QStringLiteral("*ini")}, QDir::Files)) {
        const QString text = CIniTextReader(dir.filePath(name)).Value(QStringLiteral("String/") + key);
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

// The widest text of a key in these metrics; the key itself when no
// language has it.
inline QString WidestCatalogueText(const QString &key, const QFontMetrics &metrics)
{
    const QStringList texts = CatalogueTexts(key);
    QString widest = texts.isEmpty() ? key : texts.first();
    for (const QString &text : texts)
        if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
            widest = text;
    return widest;
}

// The widget lies whole inside its parents.
inline QStringList CutWidget(const QWidget *widget, const QString &what)
{
    const QRect visible = VisibleRect(widget);
    if (visible == widget->rect())
        return {};
    return {QStringLiteral("%1: %2x%3 of %4x%5 shown")
                .arg(what)
                .arg(visible.width())
                .arg(visible.height())
                .arg(widget->width())
                .arg(widget->height())};
}

// Every item of a combo box fits its edit field (the part beside the arrow).
inline QStringList CutComboItems(const QComboBox *combo)
{
    QStringList cut;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QRect shown = field & VisibleRect(combo);
    const int room = shown.width();
    for (int i = 0; i < combo->count(); ++i) {
        const int needed = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
        if (needed > room)
            cut << Cut(combo->itemText(i), room, needed);
    }
    if (combo->count() > 0 && shown.height() < combo->fontMetrics().height())
        cut << CutHigh(combo->currentText(), shown.height(), combo->fontMetrics().height());
    cut << CutWidget(combo, QStringLiteral("list \"%1\"").arg(combo->currentText()));
    return cut;
}

// A single-line label's text fits its contents.
inline QStringList CutLabel(const QLabel *label)
{
    if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText)
        return {};
    const QRect shown = label->contentsRect() & VisibleRect(label);
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    const int room = shown.width() - 2 * label->margin() - 2 * std::max(0, label->indent());
    QStringList cut;
    if (needed > room)
        cut << Cut(label->text(), room, needed);
    if (shown.height() < label->fontMetrics().height())
        cut << CutHigh(label->text(), shown.height(), label->fontMetrics().height());
    return cut;
}

// A button's text (beside its icon, if any) fits inside it.
inline QStringList CutButton(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return {};
    int needed = button->fontMetrics().horizontalAdvance(button->text());
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    const QRect shown = button->contentsRect() & VisibleRect(button);
    QStringList cut;
    if (needed > shown.width())
        cut << Cut(button->text(), shown.width(), needed);
    if (shown.height() < button->fontMetrics().height())
        cut << CutHigh(button->text(), shown.height(), button->fontMetrics().height());
    return cut;
}

// Every row of a tree view, all expanded, fits the view's width from its
// indentation on: the item's text and icon as its delegate draws them.
inline QStringList CutTreeRows(QTreeView *tree)
{
    tree->expandAll();
    tree->horizontalScrollBar()->setValue(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    tree->doItemsLayout();
    QStringList cut;
    const QAbstractItemModel *model = tree->model();
    if (!model)
        return cut;
    const int room = std::min(tree->viewport()->width(), tree->columnViewportPosition(0) + tree->columnWidth(0));
    const QStyleOptionViewItem option = treewidth::RowOption(tree);
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const int needed =
                tree->visualRect(index).x() + tree->itemDelegate(index)->sizeHint(option, index).width();
            if (needed > room)
                cut << Cut(index.data().toString(), room, needed);
            walk(index);
        }
    };
    walk(tree->rootIndex());
    return cut;
}

// Every cell of a table fits its column: its text as the view's delegate
// draws it.
inline QStringList CutTableCells(QTableView *table)
{
    QStringList cut;
    const QAbstractItemModel *model = table->model();
    if (!model)
        return cut;
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.font = table->font();
    option.fontMetrics = table->fontMetrics();
    for (int c = 0; c < model->columnCount(); ++c) {
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            const int needed = table->itemDelegate(index)->sizeHint(option, index).width();
            if (needed > table->columnWidth(c))
                cut << Cut(index.data().toString(), table->columnWidth(c), needed);
        }
    }
    return cut;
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
