/*
 * Lets the operator resize a widget by dragging small square handles around it. FormResizer holds
 * the content in an inner frame and places eight SizeHandleRect children by hand on the frame's
 * corners and edge midpoints, again on every resize. A press on a handle records the target's size
 * and the mouse position, and each move resizes the target live from those. At release, a drag
 * that changed the size is reported, and the resizer forwards that report as
 * formWindowSizeChanged.
 */
#include "tvwall/FormResizer.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kHandleSize = 10;
// kHalf centres a handle on a point: a corner at (0, 0) puts the handle at (-5, -5), half outside
// the resizer.
constexpr int kHalf = kHandleSize / 2;

} // namespace

SizeHandleRect::SizeHandleRect(QWidget *parent, int direction, QWidget *resizable)
    : QWidget(parent), m_direction(direction), m_resizable(resizable)
{
    setBackgroundRole(QPalette::Text);
    setAutoFillBackground(true);
    setFixedSize(kHandleSize, kHandleSize);
    // Move events then arrive only while a button is held.
    setMouseTracking(false);
    applyCursor();
}

void SizeHandleRect::applyCursor()
{
    switch (m_direction) {
    case 2:
    case 3:
        setCursor(Qt::SizeHorCursor);
        break;
    case 4:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case 5:
    case 6:
        setCursor(Qt::SizeVerCursor);
        break;
    default:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void SizeHandleRect::setHandleState(int state)
{
    // m_state starts at HIDDEN, so a first HIDDEN call returns here without hiding; values other
    // than 0 and 2 are only stored.
    if (state == m_state)
        return;
    if (state == HIDDEN) {
        hide();
    } else if (state == ACTIVE) {
        show();
        raise();
    }
    m_state = state;
}

void SizeHandleRect::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_state != ACTIVE)
        return;
    QPainter p(this);
    p.setPen(Qt::blue);
    p.drawRect(0, 0, width() - 1, height() - 1);
}

void SizeHandleRect::mousePressEvent(QMouseEvent *event)
{
    // Accepted always, so a press on a handle never reaches the resizer.
    event->accept();
    if (event->button() != Qt::LeftButton || !m_resizable)
        return;
    m_startSize = m_curSize = m_resizable->size();
    m_startPos = m_curPos = m_resizable->mapFromGlobal(event->globalPos());
}

void SizeHandleRect::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_resizable)
        return;
    m_curPos = m_resizable->mapFromGlobal(event->globalPos());
    // Example: a press at (200, 100) on a 200 x 100 widget, then a move to (230, 90), gives a
    // delta of (30, -10); direction 3 zeroes the height, so the width becomes 230.
    QSize delta(m_curPos.x() - m_startPos.x(), m_curPos.y() - m_startPos.y());
    switch (m_direction) {
    case 2:
    case 3:
        delta.setHeight(0);
        break;
    case 5:
    case 6:
        delta.setWidth(0);
        break;
    case 4:
        break;
    default:
        return; // the top-left corner stays, so these handles change nothing
    }
    // A zero delta after a move away brings the widget back to its start size.
    tryResize(delta);
}

void SizeHandleRect::tryResize(const QSize &delta)
{
    // The size is always taken from the start size, never the current one. The larger of the two
    // minimums applies first, then the maximum.
    QSize size = (m_startSize + delta).expandedTo(m_resizable->minimumSizeHint());
    size = size.expandedTo(m_resizable->minimumSize()).boundedTo(m_resizable->maximumSize());
    if (size == m_resizable->size())
        return;
    m_resizable->resize(size);
    m_curSize = m_resizable->size();
}

void SizeHandleRect::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    // The rectangles carry mouse positions, not sizes: a press at (200, 100) and a release at
    // (230, 90) give sizes 200 x 100 and 230 x 90.
    if (m_startSize != m_curSize)
        emit mouseButtonReleased(QRect(0, 0, m_startPos.x(), m_startPos.y()), QRect(0, 0, m_curPos.x(), m_curPos.y()));
    // A later click on the handle starts from its own press.
    m_startSize = m_curSize;
}

FormResizer::FormResizer(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::SubWindow);
    setBackgroundRole(QPalette::Base);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new QFrame(this);
    layout->addWidget(m_frame);
    auto *inner = new QVBoxLayout(m_frame);
    inner->setContentsMargins(0, 0, 0, 0);

    for (int direction = 0; direction < 8; ++direction) {
        auto *h = new SizeHandleRect(this, direction, this);
        connect(h, &SizeHandleRect::mouseButtonReleased, this, &FormResizer::formWindowSizeChanged);
        m_handles.append(h);
    }
    setState(SizeHandleRect::ACTIVE);
    updateGeometry();
}

void FormResizer::setFormWindow(QWidget *w)
{
    QLayout *layout = m_frame->layout();
    // takeAt drops only the layout item; the earlier window stays a child of the frame.
    if (QLayoutItem *item = layout->takeAt(0))
        delete item;
    m_formWindow = w;
    if (w)
        layout->addWidget(w);
}

void FormResizer::setState(int state)
{
    for (SizeHandleRect *h : qAsConst(m_handles))
        h->setHandleState(state);
}

void FormResizer::updateGeometry()
{
    const QRect g = m_frame->geometry();
    const int x = g.x(), y = g.y(), w = g.width(), h = g.height();
    const QPoint places[8] = {
        {x - kHalf, y - kHalf},
        {x + w / 2 - kHalf, y - kHalf},
        {x + w - kHalf, y - kHalf},
        {x + w - kHalf, y + h / 2 - kHalf},
        {x + w - kHalf, y + h - kHalf},
        {x + w / 2 - kHalf, y + h - kHalf},
        {x - kHalf, y + h - kHalf},
        {x - kHalf, y + h / 2 - kHalf},
    };
    // places follow the direction numbering: a frame at (0, 0, 200, 100) puts handle 4 at (195,
    // 95).
    for (int i = 0; i < m_handles.size(); ++i)
        m_handles.at(i)->move(places[i]);
}

void FormResizer::resizeEvent(QResizeEvent *event)
{
    // The layout places the inner frame only later; it fills the resizer.
    m_frame->setGeometry(rect());
    // Comes after setGeometry, because the handle places are read from the frame.
    updateGeometry();
    QWidget::resizeEvent(event);
}
