#pragma once
// What a widget shows of a text, read the way Qt itself reads it: a label,
// a tool tip or a text edit in the automatic format renders a text that
// looks like markup, so "<b>Gate" shows as a bold "Gate"; a button or menu
// entry takes '&' as a shortcut mark. A test that plants such a name compares
// what these give with the name as typed. MarkupLeaks walks every widget of
// the application for the texts that hold a planted name's mark and reports
// each place that does not show the name whole. Header only; GUI thread.

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

namespace showntext {

// The text of a paragraph of rich text as an operator reads it (no-break
// spaces read as spaces).
inline QString RenderedRichText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().replace(QChar(QChar::Nbsp), QLatin1Char(' '));
}

// What a text shown in `format` reads as on screen.
inline QString Rendered(const QString &text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? RenderedRichText(text) : text;
}

// What a label shows.
inline QString ShownText(const QLabel *label)
{
    return Rendered(label->text(), label->textFormat());
}

// What a tool tip with this text shows (tool tips take the automatic format).
inline QString ShownToolTip(const QString &tip)
{
    return Rendered(tip, Qt::AutoText);
}

// What a button or menu entry shows of its text: a single '&' marks the next
// character as the shortcut and is not shown, "&&" shows one '&'.
inline QString ShownActionText(const QString &text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

// The places below `roots` (every top-level widget when empty) that hold
// `mark` in a text but do not show `name` whole there: labels, tool tips of
// widgets and of the items of views (combo lists too), button texts and text
// edits. Each
// as "class objectName: shown text". Hidden widgets count too: a page
// not shown now shows its texts later.
inline QStringList MarkupLeaks(const QString &name, const QString &mark, QList<QWidget *> roots = {})
{
    QStringList leaks;
    auto leak = [&leaks](const QObject *where, const QString &what, const QString &shown) {
        leaks << QStringLiteral("%1 %2 (%3): %4")
                     .arg(QString::fromLatin1(where->metaObject()->className()), where->objectName(), what, shown);
    };
    auto check = [&](const QObject *where, const QString &what, const QString &text, const QString &shown) {
        if (text.contains(mark) && !shown.contains(name))
            leak(where, what, shown);
    };
    auto checkModel = [&](const QObject *where, const QAbstractItemModel *model, const QModelIndex &parent,
                          auto &&self) -> void {
        if (!model)
            return;
        for (int r = 0; r < model->rowCount(parent); ++r) {
            for (int c = 0; c < model->columnCount(parent); ++c) {
                const QModelIndex index = model->index(r, c, parent);
                const QString tip = index.data(Qt::ToolTipRole).toString();
                check(where, QStringLiteral("item tool tip"), tip, ShownToolTip(tip));
                if (c == 0 && model->hasChildren(index))
                    self(where, model, index, self);
            }
        }
    };
    if (roots.isEmpty())
        roots = QApplication::topLevelWidgets();
    QList<QWidget *> widgets;
    for (QWidget *root : roots) {
        widgets << root;
        widgets << root->findChildren<QWidget *>();
    }
    for (const QWidget *w : widgets) {
        check(w, QStringLiteral("tool tip"), w->toolTip(), ShownToolTip(w->toolTip()));
        if (const auto *label = qobject_cast<const QLabel *>(w))
            check(w, QStringLiteral("label"), label->text(), ShownText(label));
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            check(w, QStringLiteral("button"), button->text(), ShownActionText(button->text()));
        else if (const auto *edit = qobject_cast<const QTextEdit *>(w))
            check(w, QStringLiteral("text edit"), edit->toHtml(), edit->toPlainText());
        else if (const auto *view = qobject_cast<const QAbstractItemView *>(w))
            checkModel(w, view->model(), view->rootIndex(), checkModel);
    }
    return leaks;
}

} // namespace showntext
