#pragma once
// The device tree of the playback window's two search panels: groups, their
// devices and each device's channels, as in the organisation groups. Items
// keep their data in column 0: role 33 the id (group id, device id or channel
// index), role 34 the device id (channels), role 35 the kind (0 group,
// 1 device, 2 channel); channel items have item type 1, the others 0.
//
// A device whose group, or an ancestor of it, the data center does not know
// gets no item. A channel is labelled with the device's stored name for it,
// else with "Playback.Channel" and its number from 1.
//
// GUI thread only.

#include <QString>

#include <functional>

class CAppContext;
class QTreeWidget;
class QTreeWidgetItem;
struct DEVICE_INFO;
struct ORG_INFO;

enum RECORD_TREE_ROLE : int {
    RECORD_TREE_ID = 33,
    RECORD_TREE_DEVICE = 34,
    RECORD_TREE_KIND = 35,
};

enum RECORD_TREE_KIND : int {
    RECORD_TREE_GROUP = 0,
    RECORD_TREE_DEVICE_ITEM = 1,
    RECORD_TREE_CHANNEL = 2,
};

class CRecordSearchTree
{
public:
    // `context` gives the icons (null: none).
    CRecordSearchTree(QTreeWidget *tree, CAppContext *context);

    // Called for every channel item made (the device search adds its check box).
    std::function<void(QTreeWidgetItem *channel, int deviceId)> onChannelMade;
    // Called before a channel item beyond the device's count is deleted.
    std::function<void(QTreeWidgetItem *channel)> onChannelRemoved;
    // Called before the items of a device are deleted.
    std::function<void(int deviceId)> onDeviceForgotten;

    QTreeWidgetItem *RootItem() const { return m_root; }
    // Adds the device under its group unless it is there; false when it is
    // unknown or its group gets no item.
    bool AddDevice(int deviceId);
    // Removes the device's item, or the highest group other than the root
    // that it leaves empty. `groupId` is used when the device is gone.
    void RemoveDevice(int deviceId, int groupId);
    // Renames the device's item and rebuilds its channels.
    void UpdateDevice(int deviceId);
    // Rebuilds a device item's channels for its channel count.
    void RefreshChannels(QTreeWidgetItem *deviceItem);
    // Removes every item.
    void Clear();

    QTreeWidgetItem *FindGroupItem(int groupId) const;
    QTreeWidgetItem *FindDeviceItem(int deviceId, int groupId) const;
    // The label of channel n of a device.
    static QString ChannelLabel(int deviceId, int n);
    static int Kind(const QTreeWidgetItem *item);
    static int Id(const QTreeWidgetItem *item);
    static int DeviceOf(const QTreeWidgetItem *item);

private:
    QTreeWidgetItem *EnsureGroupItem(const ORG_INFO &group, int depth = 0);
    QTreeWidgetItem *MakeChannel(QTreeWidgetItem *deviceItem, int deviceId, int n);
    void RemoveItem(QTreeWidgetItem *item);
    void ForgetDevices(QTreeWidgetItem *item);

    QTreeWidget *const m_tree;
    CAppContext *const m_ctx;
    QTreeWidgetItem *m_root = nullptr;
};
