#pragma once
// CGridPanel: the drawing surface of the TV-wall canvas, a frame with a
// 20-pixel grid. In edit mode the operator draws a new monitor by dragging;
// the panel keeps every monitor's accepted rectangle and decides every move
// and resize a monitor asks for: it snaps the request to the grid and refuses
// it when it would overlap another monitor by more than a shared border line.
//
// Grid arithmetic divides by 20 truncating toward zero. A monitor drawn from
// cell (cx, cy) to grid lines (gx, gy) covers both border lines: left 20cx,
// top 20cy, width 20(gx - cx) + 1, height 20(gy - cy) + 1; a drawn band must
// span at least three grid steps each way.
//
// Monitors ask to be removed with itemRemoved: the panel forgets them at once
// and deletes them once their own handler has returned.
//
// GUI thread only.

#include <QFrame>
#include <QMap>
#include <QRegion>

class CGridPanelItem;

class CGridPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kGrid = 20;

    // `wall` is the owner wall (the canvas) and the first parent.
    explicit CGridPanel(QWidget *wall);

    void setEditMode(bool editable);
    bool editMode() const { return m_editable; }
    // A monitor on the band rectangle, or null when refused (a band under
    // four cells each way when checkMinimum is set, or an overlap).
    CGridPanelItem *addItem(bool checkMinimum);
    const QMap<CGridPanelItem *, QRegion> &items() const { return m_items; }
    QWidget *ownerWall() const { return m_wall; }
    // Removes every monitor as removeItem does.
    void removeAll();

    // The rectangle addItem places a monitor on (the layout reader sets it).
    void setBandRect(const QRect &band) { m_band = band; }
    QRect bandRect() const { return m_band; }

signals:
    void channelFocused(int devID, int channel);

public slots:
    void setShowMessage(QString sMsg, int devID, int channel);
    void changeScreenNum(ulong lDevID, int num);

protected slots:
    void itemChangeGeometry(QWidget *item, QRect &rect);
    void itemChangeGeometry(QWidget *item, QRect oldGeo, QRect newGeo);
    void removeItem(CGridPanelItem *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // True when `rect` overlaps a monitor other than `except` by more than
    // one shared row or column of pixels.
    bool overlaps(const QRect &rect, const CGridPanelItem *except) const;

    QRect m_band;
    QRect m_cells;
    QMap<CGridPanelItem *, QRegion> m_items;
    bool m_editable = true;
    QWidget *m_wall;
};
