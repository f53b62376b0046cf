/*
 * Keeps a QTreeWidget in step with the data center's groups, devices and channels for the playback
 * search panels. AddDevice looks the device up, builds its group chain top-down through
 * EnsureGroupItem, adds the device item, and RefreshChannels fills its channels. UpdateDevice and
 * RemoveDevice find the item again by starting from the group the data center reports now. A group
 * that is its own parent is added top level and becomes m_root, which FindGroupItem searches from
 * and which RemoveItem and Clear treat specially. The three callbacks let the owning panel attach
 * and release its own state as items are made and deleted.
 */
#include "playback/RecordSearchTree.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"

#include <QIcon>
#include <QTreeWidget>

namespace {

// Deeper group chains than this are taken for a loop in the group data.
constexpr int kMaxGroupDepth = 64;

} // namespace

CRecordSearchTree::CRecordSearchTree(QTreeWidget *tree, CAppContext *context)
    : m_tree(tree), m_ctx(context)
{
}

// A null item gives -1, so it never matches a kind; an item without the role reads as 0, which
// equals RECORD_TREE_GROUP.
int CRecordSearchTree::Kind(const QTreeWidgetItem *item)
{
    return item ? item->data(0, RECORD_TREE_KIND).toInt() : -1;
}

int CRecordSearchTree::Id(const QTreeWidgetItem *item)
{
    return item ? item->data(0, RECORD_TREE_ID).toInt() : -1;
}

int CRecordSearchTree::DeviceOf(const QTreeWidgetItem *item)
{
    // Null gives 0 here, not -1 as Kind and Id do.
    return item ? item->data(0, RECORD_TREE_DEVICE).toInt() : 0;
}


QString CRecordSearchTree::ChannelLabel(int deviceId, int n)
{
    // Stored names cover the first 32 channels; an empty or missing name
    // gives the default label.
    const QString stored = CDataCenter::GetInstance()->GetChannelName(deviceId, n);
    if (!stored.isEmpty())
        return stored;
    // For example, n = 0 with no stored name gives the catalogue text for Playback.Channel
    // followed directly by 1, with no separator.
    return QStringLiteral("%1%2").arg(CInitLanguage::Instance()->GetString(QStringLiteral("Playback.Channel"))).arg(n + 1);
}

QTreeWidgetItem *CRecordSearchTree::FindGroupItem(int groupId) const
{
    if (!m_root)
        return nullptr;
    // Depth-first search of m_root's subtree only; children are pushed in reverse so they are
    // popped in their own order.
    QList<QTreeWidgetItem *> stack{m_root};
    while (!stack.isEmpty()) {
        QTreeWidgetItem *item = stack.takeLast();
        if (Kind(item) == RECORD_TREE_GROUP && Id(item) == groupId)
            return item;
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.append(item->child(i));
    }
    return nullptr;
}

QTreeWidgetItem *CRecordSearchTree::FindDeviceItem(int deviceId, int groupId) const
{
    // The data center's current group wins over the caller's groupId; the argument only counts
    // once the device is unknown, as RemoveDevice needs after a deletion.
    DEVICE_INFO device;
    if (CDataCenter::GetInstance()->CopyDevice(deviceId, &device))
        groupId = device.nOrgID;
    QTreeWidgetItem *group = FindGroupItem(groupId);
    if (!group)
        return nullptr;
    // Only direct children are checked, since device items sit straight under their group.
    for (int i = 0; i < group->childCount(); ++i) {
        QTreeWidgetItem *child = group->child(i);
        if (Kind(child) == RECORD_TREE_DEVICE_ITEM && Id(child) == deviceId)
            return child;
    }
    return nullptr;
}

QTreeWidgetItem *CRecordSearchTree::EnsureGroupItem(const ORG_INFO &group, int depth)
{
    // An existing item ends the climb, so each group is built once and ancestors already shown are
    // reused.
    if (QTreeWidgetItem *found = FindGroupItem(group.nID))
        return found;
    // Past 64 levels nothing is built, and AddDevice then returns false.
    if (depth > kMaxGroupDepth)
        return nullptr;
    QTreeWidgetItem *parent = nullptr;
    // A group that is its own parent tops the chain; any other group needs a parent the data
    // center knows, or the whole chain fails.
    if (group.nParentID != group.nID) {
        ORG_INFO up;
        if (CDataCenter::GetInstance()->GetGroup(group.nParentID, &up) != 0)
            return nullptr;
        // Parents are ensured first, so the chain is built from the top down and each item has its
        // parent before it is added.
        parent = EnsureGroupItem(up, depth + 1);
        if (!parent)
            return nullptr;
    }
    auto *item = new QTreeWidgetItem(0);
    item->setText(0, QString::fromUtf8(group.szOrgName, int(strnlen(group.szOrgName, sizeof(group.szOrgName)))));
    item->setData(0, RECORD_TREE_ID, group.nID);
    item->setData(0, RECORD_TREE_KIND, RECORD_TREE_GROUP);
    if (m_ctx)
        if (QIcon *icon = m_ctx->GetTreeIcon(0, 0))
            item->setIcon(0, *icon);
    if (parent) {
        parent->addChild(item);
    } else {
        m_tree->addTopLevelItem(item);
        // The top-level group becomes m_root, the only place FindGroupItem starts from.
        m_root = item;
    }
    return item;
}

bool CRecordSearchTree::AddDevice(int deviceId)
{
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(deviceId, &device))
        return false;
    // A device already shown changes nothing and still returns true, so a repeated add is a no-op.
    if (FindDeviceItem(deviceId, device.nOrgID))
        return true;
    ORG_INFO group;
    if (CDataCenter::GetInstance()->GetGroup(device.nOrgID, &group) != 0)
        return false;
    QTreeWidgetItem *groupItem = EnsureGroupItem(group);
    if (!groupItem)
        return false;
    auto *item = new QTreeWidgetItem(0);
    item->setText(0, DeviceDisplayName(device));
    item->setData(0, RECORD_TREE_ID, deviceId);
    item->setData(0, RECORD_TREE_KIND, RECORD_TREE_DEVICE_ITEM);
    if (m_ctx)
        if (QIcon *icon = m_ctx->GetTreeIcon(1, 0))
            item->setIcon(0, *icon);
    groupItem->addChild(item);
    // Channels are built once the item is in the tree, so onChannelMade sees a channel already
    // under its device.
    RefreshChannels(item);
    return true;
}

QTreeWidgetItem *CRecordSearchTree::MakeChannel(QTreeWidgetItem *deviceItem, int deviceId, int n)
{
    // Item type 1 marks channels; groups and devices use type 0.
    auto *item = new QTreeWidgetItem(1);
    item->setText(0, ChannelLabel(deviceId, n));
    item->setData(0, RECORD_TREE_ID, n);
    item->setData(0, RECORD_TREE_DEVICE, deviceId);
    item->setData(0, RECORD_TREE_KIND, RECORD_TREE_CHANNEL);
    if (m_ctx)
        if (QIcon *icon = m_ctx->GetTreeIcon(2, 0))
            item->setIcon(0, *icon);
    deviceItem->addChild(item);
    // The callback runs after addChild, so the channel already has its parent.
    if (onChannelMade)
        onChannelMade(item, deviceId);
    return item;
}

void CRecordSearchTree::RefreshChannels(QTreeWidgetItem *deviceItem)
{
    if (!deviceItem)
        return;
    const int deviceId = Id(deviceItem);
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(deviceId, &device))
        return;
    // A negative count is treated as 0, which removes every channel.
    const int total = qMax(0, device.nTotalChannel);
    // Channels beyond the count go; the others keep their items (and check
    // boxes) with fresh labels.
    while (deviceItem->childCount() > total) {
        // Trimming from the end keeps each remaining child's index equal to its channel number;
        // e.g., going from 8 channels to 4 deletes children 7, 6, 5 and 4 in that order.
        QTreeWidgetItem *extra = deviceItem->child(deviceItem->childCount() - 1);
        if (onChannelRemoved)
            onChannelRemoved(extra);
        // Deleting the item also takes it out of deviceItem, which shortens the loop.
        delete extra;
    }
    for (int n = 0; n < deviceItem->childCount(); ++n) {
        QTreeWidgetItem *channel = deviceItem->child(n);
        channel->setText(0, ChannelLabel(deviceId, n));
        channel->setData(0, RECORD_TREE_DEVICE, deviceId);
        channel->setData(0, RECORD_TREE_KIND, RECORD_TREE_CHANNEL);
    }
    // New channels are appended after the kept ones; e.g., growing from 4 to 8 makes channels 4 to
    // 7, labelled 5 to 8.
    for (int n = deviceItem->childCount(); n < total; ++n)
        MakeChannel(deviceItem, deviceId, n);
}

void CRecordSearchTree::UpdateDevice(int deviceId)
{
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(deviceId, &device))
        return;
    QTreeWidgetItem *item = FindDeviceItem(deviceId, device.nOrgID);
    if (!item)
        return;
    const QString label = DeviceDisplayName(device);
    // The text is set only when it differs, which avoids a needless item update.
    if (item->text(0) != label)
        item->setText(0, label);
    RefreshChannels(item);
}

void CRecordSearchTree::ForgetDevices(QTreeWidgetItem *item)
{
    // Every device under the item is reported, depth first, before anything is deleted.
    if (Kind(item) == RECORD_TREE_DEVICE_ITEM && onDeviceForgotten)
        onDeviceForgotten(Id(item));
    for (int i = 0; i < item->childCount(); ++i)
        ForgetDevices(item->child(i));
}

void CRecordSearchTree::RemoveItem(QTreeWidgetItem *item)
{
    ForgetDevices(item);
    if (item == m_root) {
        // The root group stays; its children go.
        qDeleteAll(item->takeChildren());
        return;
    }
    delete item;
}

void CRecordSearchTree::RemoveDevice(int deviceId, int groupId)
{
    QTreeWidgetItem *item = FindDeviceItem(deviceId, groupId);
    if (!item)
        return;
    // The highest group other than the root that holds nothing else.
    QTreeWidgetItem *top = item;
    // Climbs while each parent holds only this branch; e.g., with root > A > B > device, where A
    // and B each have one child, A is removed. The root itself is never removed.
    for (QTreeWidgetItem *parent = top->parent(); parent && parent != m_root && Kind(parent) == RECORD_TREE_GROUP
                                                 && parent->childCount() == 1;
         parent = parent->parent())
        top = parent;
    RemoveItem(top);
}

void CRecordSearchTree::Clear()
{
    if (m_root)
        ForgetDevices(m_root);
    // clear() deletes every item, so m_root is reset rather than left pointing at a deleted item.
    m_tree->clear();
    m_root = nullptr;
}
