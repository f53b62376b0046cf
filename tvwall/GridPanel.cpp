/*
 * Keeps the TV-wall monitors on a 20-pixel grid. Each monitor's accepted rectangle is stored as a
 * region keyed by the monitor. A move or resize request is snapped to the grid and checked against
 * the other monitors with overlaps, then either applied and stored or refused. In edit mode, a
 * press-drag-release draws a band of cells that addItem turns into a monitor. removeItem forgets
 * and disconnects a monitor before deleting it later.
 */
#include "tvwall/GridPanel.h"

#include "tvwall/GridPanelItem.h"
#include "tvwall/TVWall.h"

#include <QMouseEvent>
#include <QPainter>

CGridPanel::CGridPanel(QWidget *wall) : QFrame(wall), m_wall(wall)
{
    setObjectName(QStringLiteral("gridpanel"));
    // The selector names this frame only, so the monitors keep their own look.
    setStyleSheet(QStringLiteral("QFrame#gridpanel{background:rgb(174,177,185);}"));
}

void CGridPanel::setEditMode(bool editable)
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.key()->setEditable(editable);
    m_editable = editable;
}

bool CGridPanel::overlaps(const QRect &rect, const CGridPanelItem *except) const
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (it.key() == except)
            continue;
        const QRect common = it.value().intersected(rect).boundingRect();
        // Touching is allowed: monitors covering x 0 to 40 and x 40 to 80 meet in a column 1 pixel
        // wide, which is not an overlap.
        if (!common.isEmpty() && common.width() != 1 && common.height() != 1)
            return true;
    }
    return false;
}

CGridPanelItem *CGridPanel::addItem(bool checkMinimum)
{
    // m_cells counts cells inclusively. Pressed in cell 2 and released at x 100, gx is 5 and the
    // width is 4, the smallest accepted; the band then spans x 40 to 100, 61 pixels.
    if (checkMinimum && (m_cells.width() < 4 || m_cells.height() < 4))
        return nullptr;
    // A band dragged left of or above its start cell has its right edge before its left and is
    // invalid.
    if (!m_band.isValid() || overlaps(m_band, nullptr))
        return nullptr;

    auto *item = new CGridPanelItem(this);
    item->setEditable(m_editable);
    item->setGeometry(m_band);
    item->show();
    m_items.insert(item, QRegion(m_band));

    connect(item, &CGridPanelItem::needMoveTo, this,
            static_cast<void (CGridPanel::*)(QWidget *, QRect &)>(&CGridPanel::itemChangeGeometry));
    connect(item, static_cast<void (CGridPanelItem::*)(QWidget *, QRect, QRect)>(&CGridPanelItem::itemSizeChanged),
            this, static_cast<void (CGridPanel::*)(QWidget *, QRect, QRect)>(&CGridPanel::itemChangeGeometry));
    connect(item, &CGridPanelItem::itemRemoved, this, &CGridPanel::removeItem);
    connect(item, &CGridPanelItem::channelFocused, this, &CGridPanel::channelFocused);
    if (auto *wall = qobject_cast<CTVWall *>(m_wall)) {
        connect(item, &CGridPanelItem::decoderSeted, wall, &CTVWall::onDecoderSeted);
        connect(item, &CGridPanelItem::screenNumChanged, wall, &CTVWall::screenNumChanged);
    }
    return item;
}

void CGridPanel::itemChangeGeometry(QWidget *item, QRect &rect)
{
    auto *monitor = static_cast<CGridPanelItem *>(item);
    if (!m_items.contains(monitor))
        return;
    // Only the corner snaps: a request at (47, 33) becomes (40, 20) and the size stays. A refused
    // move leaves the monitor where it is.
    const QRect target(rect.left() / kGrid * kGrid, rect.top() / kGrid * kGrid, rect.width(), rect.height());
    if (overlaps(target, monitor))
        return;
    monitor->setGeometry(target);
    m_items[monitor] = QRegion(target);
}

void CGridPanel::itemChangeGeometry(QWidget *item, QRect oldGeo, QRect newGeo)
{
    Q_UNUSED(oldGeo)
    auto *monitor = static_cast<CGridPanelItem *>(item);
    if (!m_items.contains(monitor))
        return;
    // newGeo is the geometry the handle drag already gave the monitor. Sizes snap down too, so a
    // drawn width of 61 becomes 60 and a width under 20 becomes 0.
    const QRect target(newGeo.left() / kGrid * kGrid, newGeo.top() / kGrid * kGrid, newGeo.width() / kGrid * kGrid,
                       newGeo.height() / kGrid * kGrid);
    if (target.isEmpty() || overlaps(target, monitor)) {
        // The handle has already resized the widget, so a refusal must put back the stored
        // rectangle.
        monitor->setGeometry(m_items.value(monitor).boundingRect());
        return;
    }
    monitor->setGeometry(target);
    m_items[monitor] = QRegion(target);
}

void CGridPanel::removeItem(CGridPanelItem *item)
{
    // A monitor that is no longer, or never was, in the map is left alone.
    if (!m_items.remove(item))
        return;
    if (auto *wall = qobject_cast<CTVWall *>(m_wall))
        wall->forgetMonitor(item->decoderId(), item);
    // The request comes from the monitor's own handlers: it goes once they
    // have returned, and hears nothing more meanwhile.
    item->disconnect(this);
    if (m_wall)
        item->disconnect(m_wall);
    item->hide();
    item->deleteLater();
}

void CGridPanel::removeAll()
{
    // Copies the keys, because removeItem erases from the map during the loop.
    const QList<CGridPanelItem *> monitors = m_items.keys();
    for (CGridPanelItem *monitor : monitors)
        removeItem(monitor);
}

void CGridPanel::setShowMessage(QString sMsg, int devID, int channel)
{
    // Every monitor showing that decoder gets the text; setScreenText drops channels outside 0 to
    // 3.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.key()->decoderId() == ulong(devID))
            it.key()->setScreenText(sMsg, channel);
}

void CGridPanel::changeScreenNum(ulong lDevID, int num)
{
    // setScreenNum emits nothing, so the count is not sent back to the wall.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.key()->decoderId() == lDevID)
            it.key()->setScreenNum(num);
}

void CGridPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    QPen pen = p.pen();
    pen.setColor(Qt::white);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    const int w = width();
    const int h = height();
    for (int x = kGrid; x < w; x += kGrid)
        p.drawLine(x, 0, x, h);
    for (int y = kGrid; y < h; y += kGrid)
        p.drawLine(0, y, w, y);
    if (m_band.isValid()) {
        pen.setColor(Qt::black);
        p.setPen(pen);
        p.drawLine(m_band.topLeft(), m_band.topRight());
        p.drawLine(m_band.topRight(), m_band.bottomRight());
        p.drawLine(m_band.bottomLeft(), m_band.bottomRight());
        p.drawLine(m_band.topLeft(), m_band.bottomLeft());
    }
}

void CGridPanel::mousePressEvent(QMouseEvent *event)
{
    if (m_editable) {
        const int cx = event->pos().x() / kGrid;
        const int cy = event->pos().y() / kGrid;
        m_band = QRect(cx * kGrid, cy * kGrid, kGrid, kGrid);
        m_cells = QRect(cx, cy, 1, 1);
        update();
    }
    // Outside edit mode, the base handler leaves the press ignored, so it goes on to the parent.
    QFrame::mousePressEvent(event);
    if (m_editable)
        event->accept(); // the drawing is the panel's own
}

void CGridPanel::mouseMoveEvent(QMouseEvent *event)
{
    // m_band is set by an edit-mode press and cleared at release, so only moves during a drag
    // count.
    if (m_editable && !m_band.isNull()) {
        const int gx = event->pos().x() / kGrid;
        const int gy = event->pos().y() / kGrid;
        // The edges land on the grid line under the mouse: x 105 gives 100 and cell column 5.
        m_band.setRight(gx * kGrid);
        m_band.setBottom(gy * kGrid);
        m_cells.setRight(gx);
        m_cells.setBottom(gy);
        update();
    }
    QFrame::mouseMoveEvent(event);
}

void CGridPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_editable && !m_band.isNull()) {
        // A refused band leaves nothing behind; the band is cleared either way.
        addItem(true);
        m_band = QRect();
        m_cells = QRect();
    }
    update();
    QFrame::mouseReleaseEvent(event);
    if (m_editable)
        event->accept();
}
