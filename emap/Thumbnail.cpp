/*
 * Draws a map picture shrunk to the thumbnail's size, a green frame that marks the part shown, and
 * red dots for items. Left-button presses and drags are sent out as translateto in scene
 * coordinates. SetPixmap sets the per-axis scales (thumbnail pixels per picture pixel) that
 * ToThumb, ToScene, translate and EmitTranslate all use. A later SetAspect changes only m_height,
 * so it takes effect at the next SetPixmap. scaled sizes the frame and translate places it, so
 * translate uses the size from the last scaled call.
 */
#include "emap/Thumbnail.h"

#include "emap/MapScene.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolButton>

namespace {

// Truncated toward zero, kept inside the int range (a coordinate far off the
// picture must not overflow).
int Truncate(double v)
{
    // NaN is the only value not equal to itself; it maps to 0.
    if (!(v == v))
        return 0;
    return int(qBound(-2147483647.0, v, 2147483647.0));
}

int Round(double v)
{
    // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
    return Truncate(v >= 0 ? v + 0.5 : v - 0.5);
}

} // namespace

CThumbnail::CThumbnail(QWidget *parent)
    : QWidget(parent)
{
    EMapInitResources();
    InitUI();
}

CThumbnail::CThumbnail(const QPixmap &picture, QWidget *parent)
    : CThumbnail(parent)
{
    SetPixmap(picture);
}

void CThumbnail::SetFrame(int w, int h)
{
    m_frame[0] = QPoint(0, 0);
    m_frame[1] = QPoint(w, 0);
    m_frame[2] = QPoint(w, h);
    m_frame[3] = QPoint(0, h);
}

void CThumbnail::InitUI()
{
    setFixedSize(kCollapsed, kCollapsed);
    m_width = kWidth;
    m_height = kHeight;
    m_picture = QPixmap();
    m_zoom = 1;
    m_xScale = 1;
    m_yScale = 1;
    SetFrame(m_width, m_height);
    m_frameOffset = QPoint(0, 0);
    m_points.clear();
    // InitUI also runs when SetPixmap gets an empty picture; the guard keeps a single toggle
    // button and a single connection.
    if (!m_toggle) {
        m_toggle = new QToolButton(this);
        m_toggle->setCheckable(true);
        m_toggle->setFixedSize(kCollapsed, kCollapsed);
        m_toggle->setChecked(false);
        m_toggle->setWindowOpacity(0.8);
        m_toggle->setStyleSheet(QStringLiteral("QToolButton{border:0px;background-image:url(:/images/topleft.png)}"
                                               "QToolButton:checked{background-image:url(:/images/bottomright.png)}"));
        connect(m_toggle, &QToolButton::clicked, this, &CThumbnail::showHide);
    }
}

void CThumbnail::showHide(bool show)
{
    if (show) {
        // The extra pixel fits the frame's right and bottom edges, drawn at x = m_width and y =
        // m_height.
        setFixedSize(m_width + 1, m_height + 1);
    } else {
        setFixedSize(kCollapsed, kCollapsed);
        hide();
        this->show();
    }
}

void CThumbnail::SetAspect(double heightByWidth)
{
    // A view without height or width gives no sensible proportion.
    if (!(heightByWidth > 0) || heightByWidth > 100)
        return;
    // With a width of 200 and a ratio of 0.75, the height becomes 150.
    m_height = Truncate(m_width * heightByWidth);
}

void CThumbnail::SetPixmap(const QPixmap &picture)
{
    // An empty picture resets all state and collapses the widget.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        InitUI();
        return;
    }
    m_picture = picture.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // With a width of 200 and a picture 1000 wide, m_xScale is 0.2.
    m_xScale = double(m_width) / picture.width();
    m_yScale = double(m_height) / picture.height();
}

QPoint CThumbnail::ToThumb(QPoint p) const
{
    return QPoint(Truncate(p.x() * m_xScale), Truncate(p.y() * m_yScale));
}

QPoint CThumbnail::ToScene(QPoint p) const
{
    // The scales come from positive sizes or are 1, so this division never divides by zero.
    return QPoint(Truncate(p.x() / m_xScale), Truncate(p.y() / m_yScale));
}

void CThumbnail::SetItems(QMap<int, QGraphicsWidget *> &items)
{
    m_points.clear();
    // Items are taken in key order, and null entries add no dot.
    for (QGraphicsWidget *item : qAsConst(items))
        if (item)
            m_points << ToThumb(item->pos().toPoint());
}

void CThumbnail::updateItems(QMap<int, QGraphicsWidget *> &items)
{
    SetItems(items);
    update();
}

void CThumbnail::scaled(double zoom)
{
    if (m_picture.isNull())
        return;
    m_zoom = zoom;
    // At a zoom below 1 or NaN, the frame covers the whole thumbnail. At zoom 2, a 200 x 150
    // thumbnail gets a 100 x 75 frame.
    if (zoom < 1 || !(zoom > 0))
        SetFrame(m_width, m_height);
    else
        SetFrame(Truncate(m_width / zoom), Truncate(m_height / zoom));
}

void CThumbnail::translate(int x, int y)
{
    if (m_zoom < 1 || m_picture.isNull()) {
        m_frameOffset = QPoint(0, 0);
        return;
    }
    const QSize frame = FrameSize();
    // Centres the frame on the scene point. x = 500 at scale 0.2 is 100, and a 100-wide frame
    // gives an offset of 50.
    m_frameOffset = QPoint(Truncate(x * m_xScale - frame.width() / 2), Truncate(y * m_yScale - frame.height() / 2));
}

void CThumbnail::translate(QPoint pos)
{
    translate(pos.x(), pos.y());
}

void CThumbnail::EmitTranslate(QPoint pos)
{
    // A press at x = 30 with scale 0.2 sends scene x 150.
    emit translateto(QPoint(Round(pos.x() / m_xScale), Round(pos.y() / m_yScale)));
}

void CThumbnail::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        EmitTranslate(e->pos());
}

void CThumbnail::mouseMoveEvent(QMouseEvent *e)
{
    if (e->buttons() & Qt::LeftButton)
        EmitTranslate(e->pos());
}

void CThumbnail::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Keep to the bottom-right corner of the parent view's viewport.
    if (QAbstractScrollArea *view = qobject_cast<QAbstractScrollArea *>(parentWidget())) {
        const QWidget *viewport = view->viewport();
        move(viewport->width() - width(), viewport->height() - height());
    }
}

void CThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.save();
    if (!m_picture.isNull())
        painter.drawPixmap(QRect(0, 0, m_width, m_height), m_picture);
    // The translation is undone by restore, so the item dots are drawn unshifted.
    painter.translate(m_frameOffset);
    painter.setPen(Qt::green);
    painter.drawPolygon(QPolygon({m_frame[0], m_frame[1], m_frame[2], m_frame[3]}));
    painter.restore();
    painter.setPen(QPen(Qt::red, 3));
    for (const QPoint &point : qAsConst(m_points))
        painter.drawEllipse(point, 3, 3);
}
