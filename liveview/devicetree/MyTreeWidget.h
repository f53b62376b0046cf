#pragma once
// QMyTreeWidget: a tree widget that drags its current row's node in the
// client's drag payload (MyMimeData, the node by value), reports right
// presses on the current item, and accepts drags only from another tree of
// its own class (never from itself, another widget or another program).
// Accepting a drop changes no row.
//
// GUI thread only; StartDrag runs a nested event loop until the drag ends.

#include <QPoint>
#include <QTreeWidget>

class QMyTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit QMyTreeWidget(QWidget *parent = nullptr);

    QPoint PressPosition() const { return m_startPos; }
    // The row of an index of this widget's model (null for another model's).
    QTreeWidgetItem *ItemFromIndex(const QModelIndex &index) const;
    QModelIndex IndexFromItem(const QTreeWidgetItem *item) const;

    // Whether a drag from `source` may be dropped on `target`: only from
    // another tree of this class (which also means from this process).
    static bool AcceptsSource(const QObject *source, const QMyTreeWidget *target);

signals:
    void RclickDeviceTree(QTreeWidgetItem *item, int column);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // Drags the current item's node; nothing without a current item or node.
    virtual void StartDrag();

private:
    bool AcceptFromOtherTree(QDropEvent *event);

    QPoint m_startPos;
};
