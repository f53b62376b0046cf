/*
 * Keeps a QStandardItemModel in step with the data center's groups and devices. BuildTree walks
 * every device, AddShownDevice asks the concrete model whether to show it, EnsureGroupItem finds
 * or makes the chain of group rows from the data center's parent ids, and AddDeviceItem hangs the
 * device row and its children there. The slots apply single changes by finding rows again through
 * FindGroupItem and FindDeviceItem, which start from m_pTopItem, the first self-parented group
 * added. Removals go through RemoveItem, and FindEmptyAncestor supplies the groups that would be
 * left empty so they are pruned too.
 */
#include "mainwindow/devicemodels/DeviceTreeModelBase.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "uikit/MyMimeData.h"

#include <QIcon>

namespace {
// Deeper group chains than this are taken as a damaged (looping) tree.
constexpr int kMaxGroupDepth = 64;
} // namespace

CDeviceTreeModelBase::CDeviceTreeModelBase(QObject *parent) : QStandardItemModel(parent)
{
    RegisterTreeItemNode();
}

CDeviceTreeModelBase::~CDeviceTreeModelBase()
{
    ClearTree();
}

bool CDeviceTreeModelBase::removeRows(int, int, const QModelIndex &)
{
    // Success is reported without removing anything, so a view's removal after a move-drag leaves
    // the tree as the data center has it.
    return true;
}

void CDeviceTreeModelBase::RemoveRowsOwn(QStandardItem *parent, int row, int count)
{
    // Nothing to remove, as for an item without children; a zero count never reaches the base
    // call.
    if (count <= 0)
        return;
    // A null parent stands for the top level, the invisible root.
    const QModelIndex parentIndex = parent ? parent->index() : QModelIndex();
    // The qualified call goes to QStandardItemModel's own removeRows, not through the virtual
    // override above, which would remove nothing.
    QStandardItemModel::removeRows(row, count, parentIndex);
}

QMimeData *CDeviceTreeModelBase::mimeData(const QModelIndexList &indexes) const
{
    QMimeData *data = QStandardItemModel::mimeData(indexes);
    // Only a non-null result from the base class is stamped.
    if (data)
        MyMimeData::StampClientData(data);
    return data;
}

Tree_Item_Node CDeviceTreeModelBase::NodeOf(const QStandardItem *item)
{
    // A default node is returned both for a null item and for a role without a node; callers that
    // must tell these apart also call HasNode.
    Tree_Item_Node node;
    if (item)
        TreeNodeFromVariant(item->data(TREE_NODE_ROLE), &node);
    return node;
}

bool CDeviceTreeModelBase::HasNode(const QStandardItem *item)
{
    // TreeNodeFromVariant is asked only whether the role holds a node; the null output discards
    // the node itself.
    return item && TreeNodeFromVariant(item->data(TREE_NODE_ROLE), nullptr);
}

QIcon CDeviceTreeModelBase::TreeIcon(int kind, int state)
{
    const QIcon *icon = CAppContext::Instance()->GetTreeIcon(kind, state);
    // An icon the context does not have gives an empty QIcon rather than a null dereference.
    return icon ? *icon : QIcon();
}

QString CDeviceTreeModelBase::DeviceText(const DEVICE_INFO &device)
{
    const QString name = QString::fromUtf8(device.szDevName, int(qstrnlen(device.szDevName, sizeof device.szDevName)));
    // A device without a name shows its address; both fields are read up to their size, so an
    // unterminated field stays inside it.
    if (!name.isEmpty())
        return name;
    return QString::fromUtf8(device.szAddress, int(qstrnlen(device.szAddress, sizeof device.szAddress)));
}

QStandardItem *CDeviceTreeModelBase::MakeGroupRow(const ORG_INFO &group) const
{
    auto *item = new QStandardItem(
        TreeIcon(0, 0), QString::fromUtf8(group.szOrgName, int(qstrnlen(group.szOrgName, sizeof group.szOrgName))));
    Tree_Item_Node node;
    node.type = TREE_NODE_GROUP;
    node.id = group.nID;
    item->setData(TreeNodeToVariant(node), TREE_NODE_ROLE);
    // Group rows are not drag enabled, unlike the device and channel rows the concrete models
    // make.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QStandardItem *CDeviceTreeModelBase::DeviceRow(const DEVICE_INFO &device)
{
    auto *item = new QStandardItem(TreeIcon(1, 0), DeviceText(device));
    Tree_Item_Node node;
    node.type = TREE_NODE_DEVICE;
    node.id = device.nID;
    item->setData(TreeNodeToVariant(node), TREE_NODE_ROLE);
    return item;
}

bool CDeviceTreeModelBase::IsDeviceShown(const DEVICE_INFO &) const
{
    return true;
}

bool CDeviceTreeModelBase::ChildCountChanged(const QStandardItem *deviceItem, const DEVICE_INFO &device) const
{
    // By default a device row expects one child per channel, nTotalChannel of them.
    return deviceItem->rowCount() != device.nTotalChannel;
}

void CDeviceTreeModelBase::BuildTree()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    // Each device is copied out of the data center before its row is made.
    for (DeviceInfoRef ref = dc->GetFirstDevice(); ref; ref = dc->GetNextDevice())
        AddShownDevice(ref.Copy());
}

void CDeviceTreeModelBase::AddShownDevice(const DEVICE_INFO &device)
{
    if (!IsDeviceShown(device))
        return;
    ORG_INFO group;
    // A device whose group the data center cannot give gets no row.
    if (CDataCenter::GetInstance()->GetGroup(device.nOrgID, &group) != 0)
        return;
    QStandardItem *groupItem = nullptr;
    if (EnsureGroupItem(group, &groupItem) != 0 || !groupItem)
        return;
    AddDeviceItem(groupItem, device);
}

int CDeviceTreeModelBase::EnsureGroupItem(const ORG_INFO &group, QStandardItem **out, int depth)
{
    // Stops a parent chain that loops: with depth starting at 0, the call 65 levels up returns -1
    // and every caller below it fails in turn.
    if (depth > kMaxGroupDepth)
        return -1;
    // A group already under the top group is reused instead of made twice.
    if (QStandardItem *found = FindGroupItem(m_pTopItem, group.nID)) {
        *out = found;
        return 0;
    }
    // A group that is its own parent is a root: its row goes to the top level, and the first such
    // row becomes m_pTopItem.
    if (group.nParentID == group.nID) {
        QStandardItem *row = MakeGroupRow(group);
        appendRow(row);
        if (!m_pTopItem)
            m_pTopItem = row;
        *out = row;
        return 0;
    }
    ORG_INFO parentGroup;
    if (CDataCenter::GetInstance()->GetGroup(group.nParentID, &parentGroup) != 0)
        return -1;
    QStandardItem *parentItem = nullptr;
    // Example: C under B under A, with A its own parent: the calls for C, B and A run at depths 0,
    // 1 and 2; A's row is made first, then B under A, then C under B.
    if (EnsureGroupItem(parentGroup, &parentItem, depth + 1) != 0 || !parentItem)
        return -1;
    QStandardItem *row = MakeGroupRow(group);
    parentItem->appendRow(row);
    *out = row;
    return 0;
}

void CDeviceTreeModelBase::AddDeviceItem(QStandardItem *groupItem, const DEVICE_INFO &device)
{
    if (!groupItem)
        return;
    QStandardItem *row = MakeDeviceRow(device);
    groupItem->appendRow(row);
    CreateChildItems(row, device);
}

QStandardItem *CDeviceTreeModelBase::FindGroupItem(QStandardItem *start, int groupId) const
{
    if (!start)
        return nullptr;
    // Only group rows are searched and descended, so the walk never enters device or channel rows;
    // a start that is not a group row ends the search at once.
    const Tree_Item_Node node = NodeOf(start);
    if (!HasNode(start) || node.type != TREE_NODE_GROUP)
        return nullptr;
    if (node.id == groupId)
        return start;
    for (int i = 0; i < start->rowCount(); ++i) {
        if (QStandardItem *hit = FindGroupItem(start->child(i), groupId))
            return hit;
    }
    return nullptr;
}

namespace {

// Depth first below `start`: the first device row with that id.
QStandardItem *FindDeviceRowBelow(const QStandardItem *start, int deviceId)
{
    // Rows without a node are skipped; recursion goes into group rows only, in row order.
    for (int i = 0; start && i < start->rowCount(); ++i) {
        QStandardItem *child = start->child(i);
        if (!CDeviceTreeModelBase::HasNode(child))
            continue;
        const Tree_Item_Node node = CDeviceTreeModelBase::NodeOf(child);
        if (node.type == TREE_NODE_DEVICE && node.id == deviceId)
            return child;
        if (node.type == TREE_NODE_GROUP)
            if (QStandardItem *hit = FindDeviceRowBelow(child, deviceId))
                return hit;
    }
    return nullptr;
}

} // namespace

QStandardItem *CDeviceTreeModelBase::FindDeviceItem(int deviceId, int groupId) const
{
    int group = groupId;
    {
        DEVICE_INFO device;
        // The device's current group from the data center wins; the passed group is used only when
        // the device is no longer there.
        if (CDataCenter::GetInstance()->CopyDevice(deviceId, &device))
            group = device.nOrgID;
    }
    if (QStandardItem *groupItem = FindGroupItem(m_pTopItem, group)) {
        // Only the group's direct children are checked here.
        for (int i = 0; i < groupItem->rowCount(); ++i) {
            QStandardItem *child = groupItem->child(i);
            const Tree_Item_Node node = NodeOf(child);
            if (HasNode(child) && node.type == TREE_NODE_DEVICE && node.id == deviceId)
                return child;
        }
    }
    // An edit may have moved the device to another group: its row still
    // hangs under the group it had.
    return FindDeviceRowBelow(invisibleRootItem(), deviceId);
}

void CDeviceTreeModelBase::RemoveItem(QStandardItem *item, bool removeSelf)
{
    if (!item)
        return;
    // Children go first, then the item itself from its parent.
    RemoveRowsOwn(item, 0, item->rowCount());
    if (!removeSelf)
        return;
    if (item == m_pTopItem) {
        // m_pTopItem is cleared before its row is removed, so it never points at a deleted item;
        // the top group sits at the top level, hence the null parent.
        m_pTopItem = nullptr;
        RemoveRowsOwn(nullptr, item->row(), 1);
    } else {
        RemoveRowsOwn(item->parent(), item->row(), 1);
    }
}

int CDeviceTreeModelBase::FindEmptyAncestor(QStandardItem *item, QStandardItem **top) const
{
    int result = -1;
    QStandardItem *current = item;
    while (current) {
        QStandardItem *parent = current->parent();
        // The walk stops below the top group, so the top group is never returned.
        if (!parent || parent == m_pTopItem)
            break;
        // A group whose only child is the current row would be left empty; the highest such group
        // ends in *top. Example: T > G1 > G2 > D, G1 and G2 with one child each: from D, G2 then
        // G1 are taken, T stops the walk, *top is G1.
        if (parent->rowCount() != 1 || NodeOf(parent).type != TREE_NODE_GROUP || !HasNode(parent))
            break;
        *top = parent;
        result = 0;
        current = parent;
    }
    return result;
}

void CDeviceTreeModelBase::ClearTree()
{
    if (m_pTopItem)
        RemoveItem(m_pTopItem, true);
    // Top-level rows besides the top group, such as other root groups, are removed as well.
    RemoveRowsOwn(nullptr, 0, rowCount());
}

void CDeviceTreeModelBase::slot_AddDevice(long lDevID)
{
    DEVICE_INFO device;
    // A device the data center does not have gives no row.
    if (CDataCenter::GetInstance()->CopyDevice(int(lDevID), &device))
        AddShownDevice(device);
}

void CDeviceTreeModelBase::slot_DelDevice(long lDevID, long lORGID)
{
    QStandardItem *row = FindDeviceItem(int(lDevID), int(lORGID));
    if (!row)
        return;
    QStandardItem *top = nullptr;
    // Removing the highest group left empty takes the device row with it; otherwise only the
    // device row goes.
    if (FindEmptyAncestor(row, &top) == 0 && top)
        RemoveItem(top, true);
    else
        RemoveItem(row, true);
}

void CDeviceTreeModelBase::slot_UpDateDevice(long lDevID)
{
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(int(lDevID), &device))
        return;
    QStandardItem *row = FindDeviceItem(int(lDevID), device.nOrgID);
    if (!row)
        return;
    const QStandardItem *parentRow = row->parent();
    if (parentRow && NodeOf(parentRow).type == TREE_NODE_GROUP && NodeOf(parentRow).id != device.nOrgID) {
        // The device changed group: its row moves there (with the groups
        // it leaves empty removed), as a new device's row would be made.
        slot_DelDevice(lDevID, NodeOf(parentRow).id);
        // The delete removes the row from its old place, pruning groups it leaves empty; the add
        // then builds the chain and row under the new group.
        slot_AddDevice(lDevID);
        return;
    }
    if (ChildCountChanged(row, device)) {
        // The row stays and its children are removed and made again from the current device.
        RemoveItem(row, false);
        CreateChildItems(row, device);
    }
    const QString text = DeviceText(device);
    // The text is set only on a real change, so an unchanged update sends no change notice.
    if (row->text() != text)
        row->setText(text);
}

void CDeviceTreeModelBase::slot_RefreshChannelName(long lDevID)
{
    DEVICE_INFO device;
    // Does nothing for a device the data center lacks or whose pTreeItem is null.
    if (!CDataCenter::GetInstance()->CopyDevice(int(lDevID), &device) || !device.pTreeItem)
        return;
    QStandardItem *row = FindDeviceItem(int(lDevID), device.nOrgID);
    if (!row)
        return;
    RefreshChildNames(row, device);
}

void CDeviceTreeModelBase::slot_DelGroup(long lID)
{
    QStandardItem *row = FindGroupItem(m_pTopItem, int(lID));
    if (!row)
        return;
    QStandardItem *top = nullptr;
    if (FindEmptyAncestor(row, &top) == 0 && top)
        RemoveItem(top, true);
    else
        RemoveItem(row, row != m_pTopItem);
}

void CDeviceTreeModelBase::slot_UpDateGroup(long lID)
{
    QStandardItem *row = FindGroupItem(m_pTopItem, int(lID));
    if (!row)
        return;
    ORG_INFO group;
    if (CDataCenter::GetInstance()->GetGroup(int(lID), &group) != 0)
        return;
    // Only the row's text is changed.
    row->setText(QString::fromUtf8(group.szOrgName, int(qstrnlen(group.szOrgName, sizeof group.szOrgName))));
}
