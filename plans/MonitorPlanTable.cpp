/*
 * Fills a CMyCtrlTable with one row per channel of one monitor-task window, and adds rows for
 * device-tree nodes dropped on it. AddChannelRow builds each row from the data center's copy of
 * the device: five cell texts and three detail values. LoadWindow rebuilds the table from the
 * task; drops and removals first pass the editable check and then report each change through
 * sig_itemChanged; showEvent emits sig_show before the base class sends the header widths to the
 * rows.
 */
#include "plans/MonitorPlanTable.h"

#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "core/records/TreeItemNode.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "plans/PlanLog.h"
#include "uikit/MyMimeData.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>


CMonitorPlanTable::CMonitorPlanTable(QWidget *parent) : CMyCtrlTable(parent)
{
    setAcceptDrops(true);
}

void CMonitorPlanTable::LoadWindow(XMLTask *task, int)
{
    Clear();
    // Window numbers start at 1 and task windows at 0, so table 3 reads GetWindow(2).
    if (task && windowNumber >= 1)
        FillWindow(task->GetWindow(windowNumber - 1));
}

void CMonitorPlanTable::FillWindow(XMLWindow *window)
{
    if (!window)
        return;
    for (const XMLChannel *channel : window->Channels())
        AddChannelRow(channel->id, channel->no, QString::number(channel->timeSpan),
                      StreamCell(channel->subStream));
}

QString CMonitorPlanTable::StreamCell(int subStream)
{
    // 0 means main stream; any other value means sub stream.
    return CatalogueText(subStream != 0 ? "Monitor.SubStram" : "Monitor.MainStram");
}

int CMonitorPlanTable::StoredStream(const QString &cell)
{
    // The reverse of StreamCell: only the sub-stream text maps to 1, and any other text maps to 0.
    return cell == StreamCell(1) ? 1 : 0;
}

bool CMonitorPlanTable::AddChannelRow(int deviceId, int channel, const QString &stay, const QString &stream)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    const std::optional<DEVICE_INFO> device = dc->CopyDevice(deviceId);
    if (!device)
        return false;
    QString name = QString::fromUtf8(device->szDevName);
    const QString address = QString::fromUtf8(device->szAddress);
    // A device with no name is shown by its address.
    if (name.isEmpty())
        name = address;
    SDK_VENDOR_INFO vendor;
    // The model is left empty when the vendor lookup does not return 0.
    const QString model = dc->GetSdkVendor(device->nDevFac, &vendor) == 0
                              ? CInitLanguage::Instance()->GetString(QString::fromUtf8(vendor.szInfo))
                              : QString();
    CMyTableItem *row = new CMyTableItem(this);
    AddRow(row);
    // The channel is shown counting from 1; FillTaskFromTables subtracts 1 when it writes the row
    // back.
    row->SetTexts({QString::number(device->nID), name, QString::number(channel + 1), stay, stream});
    row->SetDetailTexts({model, address, QString::number(device->nPort)});
    return true;
}

void CMonitorPlanTable::RefuseWhileRunning()
{
    planpages::Tell("Tip.Please first stop the task!");
}

int CMonitorPlanTable::AddDroppedNodes(const QList<Tree_Item_Node> &nodes)
{
    if (!editable) {
        RefuseWhileRunning();
        return 0;
    }
    const IPlanChannelDefaults *defaults = dynamic_cast<IPlanChannelDefaults *>(Owner());
    const QString stay = defaults ? defaults->GetStayTime() : QStringLiteral("10");
    // Without an owner that supplies defaults, rows get 10 seconds and the main stream; an owner
    // stream type of 2 selects the sub stream.
    const QString stream = StreamCell(defaults && defaults->GetStreamType() == 2 ? 1 : 0);
    int added = 0;
    for (const Tree_Item_Node &node : nodes) {
        if (AddChannelRow(node.id, node.index, stay, stream)) {
            ++added;
            // Emitted once for each row added, so the owner rewrites its task after every row.
            emit sig_itemChanged();
        }
    }
    return added;
}

bool CMonitorPlanTable::remove(int index, bool &sucess)
{
    if (!editable) {
        RefuseWhileRunning();
        // Refused: sucess keeps the false the row set, so the row stays, and true is returned as
        // on every path.
        return true;
    }
    if (CMyCtrlTable::remove(index, sucess) && sucess)
        emit sig_itemChanged();
    return true;
}

void CMonitorPlanTable::showEvent(QShowEvent *e)
{
    emit sig_show(this);
    CMyCtrlTable::showEvent(e);
}

void CMonitorPlanTable::dragEnterEvent(QDragEnterEvent *e)
{
    // Every drag is accepted while it moves; its content is checked only at the drop.
    e->setDropAction(Qt::MoveAction);
    e->accept();
}

void CMonitorPlanTable::dragMoveEvent(QDragMoveEvent *e)
{
    e->setDropAction(Qt::MoveAction);
    e->accept();
}

void CMonitorPlanTable::dropEvent(QDropEvent *e)
{
    if (!e->mimeData())
        return;
    if (!editable) {
        // The drop is still accepted as a move while the task runs, and the prompt tells the
        // operator why nothing was added.
        e->setDropAction(Qt::MoveAction);
        e->accept();
        RefuseWhileRunning();
        return;
    }
    const QList<Tree_Item_Node> nodes = MyMimeData::DroppedTreeNodes(e);
    if (nodes.isEmpty())
        return;
    AddDroppedNodes(nodes);
    e->setDropAction(Qt::MoveAction);
    e->accept();
}
