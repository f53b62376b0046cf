#pragma once
// Looks up the live device tree's rows of a device through the data center's
// record, as the tree publishes them. Header only; GUI thread.

#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/records/TreeItemNode.h"
#include "liveview/devicetree/DeviceTreeWidget.h"

#include <QTreeWidgetItem>

// The device's row in the tree, null when it has none.
inline QTreeWidgetItem *DeviceRow(int id)
{
    const std::optional<DEVICE_INFO> device = CDataCenter::GetInstance()->CopyDevice(id);
    return device ? static_cast<QTreeWidgetItem *>(device->pTreeItem) : nullptr;
}

// The number of channel rows under the device's row; -1 when the tree does
// not hold the row.
inline int ChannelRows(const CDeviceTreeWidget *tree, int device)
{
    QTreeWidgetItem *row = DeviceRow(device);
    if (!tree->IsTreeRow(row))
        return -1;
    int channels = 0;
    for (int i = 0; i < row->childCount(); ++i)
        channels += CDeviceTreeWidget::NodeOf(row->child(i)).type == TREE_NODE_CHANNEL;
    return channels;
}
