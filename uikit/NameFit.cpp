/*
 * Fits names into narrow widgets. The combo box caps its width hint, and the label accepts any
 * width down to one ellipsis; both draw their text cut at the right to the room the style gives
 * it. Each recomputes its tooltip after a resize, and the combo also on a text change, so the full
 * text becomes the tip only when the drawn text differs from it. For item views, a viewport event
 * filter answers tooltip events with the cell's full text when the cell is too narrow or clipped
 * by the viewport, and it leaves model-supplied tips alone. OneLineCells switches a table to
 * single-line, elided cells and installs that filter.
 */
#include "uikit/NameFit.h"

#include "uikit/PlainTexts.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

CNameComboBox::CNameComboBox(QWidget *parent, int capWidth)
    : QComboBox(parent)
    , m_capWidth(capWidth)
{
    // The width follows the items (their longest, up to the cap) whenever
    // they change, not only at the first showing.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::currentTextChanged, this, &CNameComboBox::UpdateTip);
}

QSize CNameComboBox::sizeHint() const
{
    QSize size = QComboBox::sizeHint();
    // Only the width is capped. For example, a content hint of 320 with a cap of 200 asks for 200,
    // and paintEvent then elides the text to fit.
    size.setWidth(std::min(size.width(), m_capWidth));
    return size;
}

QSize CNameComboBox::minimumSizeHint() const
{
    QSize size = QComboBox::minimumSizeHint();
    size.setWidth(std::min(size.width(), m_capWidth));
    return size;
}

int CNameComboBox::TextRoom() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The style draws the label one pixel in from each side of the field,
    // after the icon when there is one.
    int room = field.width() - 2;
    // The icon costs its width plus 4 pixels of spacing. For example, a 150-pixel field with a
    // 16-pixel icon leaves 150 - 2 - 20 = 128.
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    return std::max(0, room);
}

QString CNameComboBox::ShownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, TextRoom());
}

void CNameComboBox::UpdateTip()
{
    const QString text = currentText();
    // An empty tooltip removes the tip, so text that fits, even exactly, shows none.
    setToolTip(ShownText() == text ? QString() : PlainTexts::ToolTip(text));
}

void CNameComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no current item the placeholder is drawn in a lighter button-text colour. An editable
    // combo shows its line edit's text, so only a read-only one gets the elided label.
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.brush(QPalette::ButtonText).color().lighter());
        option.currentText = placeholderText();
    } else if (!isEditable()) {
        option.currentText = ShownText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CNameComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    UpdateTip();
}

CElidingLabel::CElidingLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    // With plain text, the characters measured by fontMetrics are the ones that get drawn.
    setTextFormat(Qt::PlainText);
    // No implied indent: the label asks for the room its text takes.
    setIndent(0);
    SetText(text);
}

void CElidingLabel::SetText(const QString &text)
{
    setText(text);
    UpdateTip();
}

QRect CElidingLabel::TextRect() const
{
    // Where QLabel lays out its text: the contents less the margin and the
    // indent (none unless set).
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The indent is applied only on the side the text is aligned to; centred text keeps the full
    // rect.
    if (indent() > 0) {
        if (alignment() & Qt::AlignLeft)
            rect.setLeft(rect.left() + indent());
        else if (alignment() & Qt::AlignRight)
            rect.setRight(rect.right() - indent());
    }
    return rect;
}

QString CElidingLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, TextRect().width()));
}

QSize CElidingLabel::minimumSizeHint() const
{
    // Any width down to an ellipsis: the layout may give the text less room
    // than it asks, and the label cuts it.
    QSize size = QLabel::minimumSizeHint();
    // The least width is one ellipsis plus whatever the widget spends outside TextRect. For
    // example, a 10-pixel ellipsis, a 120-pixel widget and a 112-pixel text rect give 18.
    const int least = fontMetrics().horizontalAdvance(QChar(0x2026)) + (width() - TextRect().width());
    size.setWidth(std::min(size.width(), least));
    return size;
}

void CElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    // The label draws the elided text itself instead of using QLabel's painting. It keeps the
    // frame, the alignment (mirrored for right-to-left) and the enabled look.
    style()->drawItemText(&painter, TextRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

void CElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    UpdateTip();
}

void CElidingLabel::UpdateTip()
{
    setToolTip(ShownText() == text() ? QString() : PlainTexts::ToolTip(text()));
}

namespace namefit {

QString CutNameTip(const QAbstractItemView *view, const QModelIndex &index)
{
    // No tip is returned for an invalid index, a cell with its own tooltip or empty text; the
    // filter then hides any tip that is showing.
    if (!view || !index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return QString();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return QString();
    const QRect rect = view->visualRect(index);
    const QRect shown = rect & view->viewport()->rect();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    // When the view has no valid icon size, 16 x 16 is used, so the delegate's size hint still
    // counts room for a decoration.
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    const int needed = view->itemDelegate(index)->sizeHint(option, index).width();
    // The tip is shown when the delegate wants more width than the cell has, for example 180
    // against 150. It is also shown when the viewport clips the cell, so less of its width is
    // visible than its rect spans.
    return needed > rect.width() || shown.width() < rect.width() ? text : QString();
}

namespace {

class CCutNameTips : public QObject
{
public:
    explicit CCutNameTips(QAbstractItemView *view)
        : QObject(view)
        , m_view(view)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || watched != m_view->viewport())
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        if (index.isValid() && index.data(Qt::ToolTipRole).isValid())
            return false;   // the model's own tip
        const QString tip = CutNameTip(m_view, index);
        if (tip.isEmpty()) {
            // The event is consumed even while hiding, so the view's default tooltip handling
            // never runs over cells that fit.
            QToolTip::hideText();
            return true;
        }
        // Passing the cell's rect makes the tip close once the pointer leaves that cell.
        QToolTip::showText(help->globalPos(), PlainTexts::ToolTip(tip), m_view->viewport(), m_view->visualRect(index));
        return true;
    }

private:
    QAbstractItemView *const m_view;
};

} // namespace

void ShowCutNameTips(QAbstractItemView *view)
{
    // The filter is a child of the view, so it is deleted along with the view.
    if (view)
        view->viewport()->installEventFilter(new CCutNameTips(view));
}

void OneLineCells(QTableView *table)
{
    if (!table)
        return;
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    ShowCutNameTips(table);
}

} // namespace namefit
