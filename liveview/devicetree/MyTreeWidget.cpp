/*
 * Adds dragging out, right-press reporting and a narrow drop rule to a QTreeWidget. A left press
 * records m_startPos. Once a move with the left button held gets at least the platform drag
 * distance from that point, StartDrag packs the current item's node into a MyMimeData and starts
 * the drag. All three drag events share AcceptFromOtherTree, which accepts as a move only when the
 * source is a different QMyTreeWidget.
 */
#include "liveview/devicetree/MyTreeWidget.h"

#include "core/records/TreeItemNode.h"
#include "uikit/MyMimeData.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMouseEvent>

QMyTreeWidget::QMyTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setAcceptDrops(true);
}

QTreeWidgetItem *QMyTreeWidget::ItemFromIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model())
        return nullptr;
    return itemFromIndex(index);
}

QModelIndex QMyTreeWidget::IndexFromItem(const QTreeWidgetItem *item) const
{
    return item ? indexFromItem(item, 0) : QModelIndex();
}

void QMyTreeWidget::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    // The base handler runs first, so currentItem() already shows the pressed row. The exact
    // button match means a press made while another button is held is neither recorded nor
    // reported.
    if (event->buttons() == Qt::LeftButton)
        m_startPos = event->pos();
    if (event->buttons() == Qt::RightButton && currentItem())
        emit RclickDeviceTree(currentItem(), 0);
}

void QMyTreeWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Example: with a start distance of 10, a move from (5,5) to (12,9) is 7 + 4 = 11 away and
    // starts a drag.
    if ((event->buttons() & Qt::LeftButton)
        && (event->pos() - m_startPos).manhattanLength() >= QApplication::startDragDistance())
        StartDrag();
    QTreeWidget::mouseMoveEvent(event);
}

void QMyTreeWidget::StartDrag()
{
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    Tree_Item_Node node;
    if (!TreeNodeFromVariant(item->data(0, TREE_NODE_ROLE), &node))
        return;
    auto *payload = new MyMimeData();
    payload->SetDragItem(node);
    payload->setText(QStringLiteral("sssss"));
    MyMimeData::StartDrag(this, payload, item->icon(0), QIcon::Off);
}

bool QMyTreeWidget::AcceptsSource(const QObject *source, const QMyTreeWidget *target)
{
    const auto *tree = qobject_cast<const QMyTreeWidget *>(source);
    return tree && tree != target;
}

bool QMyTreeWidget::AcceptFromOtherTree(QDropEvent *event)
{
    if (!AcceptsSource(event->source(), this))
        return false;
    // Accepting only sets the move action; no row is added or changed here.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

void QMyTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!AcceptFromOtherTree(event))
        event->ignore();
}

void QMyTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!AcceptFromOtherTree(event))
        event->ignore();
}

void QMyTreeWidget::dropEvent(QDropEvent *event)
{
    if (!AcceptFromOtherTree(event))
        event->ignore();
}
