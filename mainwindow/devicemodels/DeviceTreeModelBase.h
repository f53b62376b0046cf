#pragma once
// CDeviceTreeModelBase: what the device tree item models have in common.
//
// Rows: the organisation groups that lead to at least one shown device (the
// top group at the top level, every other group under its parent group), the
// devices of each group in the data center's order, and under a device the
// rows that the concrete model makes. Column 0 of every row carries its
// Tree_Item_Node by value in role 33 (TREE_NODE_ROLE); removing a row leaves
// nothing behind that a receiver could still point at.
//
// removeRows() from outside (a view after a move-drag, for instance) removes
// nothing and reports success; the models remove their own rows through the
// base implementation of QStandardItemModel. Drags are offered as copies and
// their data is stamped as the client's own (MyMimeData::StampClientData).
//
// Threads: GUI thread only. Signals emitted on other threads must reach the
// slots as queued calls.

#include "core/records/TreeItemNode.h"

#include <QStandardItemModel>

struct DEVICE_INFO;
struct ORG_INFO;

class CDeviceTreeModelBase : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit CDeviceTreeModelBase(QObject *parent = nullptr);
    ~CDeviceTreeModelBase() override;

    // An outside removal changes nothing and returns true.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // The top group's row, null while the tree is empty.
    QStandardItem *TopItem() const { return m_pTopItem; }

    // The node of a row; a zero node when the row has none.
    static Tree_Item_Node NodeOf(const QStandardItem *item);
    static bool HasNode(const QStandardItem *item);

    // Depth first from `start` over group rows only: the first group row with
    // that id, or null.
    QStandardItem *FindGroupItem(QStandardItem *start, int groupId) const;
    // The device's row under its current group (the given group when the
    // device is no longer in the data center), or null.
    QStandardItem *FindDeviceItem(int deviceId, int groupId) const;

public slots:
    void slot_AddDevice(long lDevID);
    void slot_DelDevice(long lDevID, long lORGID);
    void slot_UpDateDevice(long lDevID);
    void slot_RefreshChannelName(long lDevID);
    void slot_DelGroup(long lID);
    void slot_UpDateGroup(long lID);

protected:
    // Builds the rows of every shown device of the data center.
    void BuildTree();
    // Finds or makes the chain of group rows down to `group`: 0 with the row
    // in *out, or -1 when an ancestor is missing from the data center.
    int EnsureGroupItem(const ORG_INFO &group, QStandardItem **out, int depth = 0);
    // Makes the device's row with its children under the group row.
    void AddDeviceItem(QStandardItem *groupItem, const DEVICE_INFO &device);
    // Adds the device's row under its group's rows when the model shows it
    // and its group chain is in the data center.
    void AddShownDevice(const DEVICE_INFO &device);
    // Removes every child of `item`, and the item itself when asked.
    void RemoveItem(QStandardItem *item, bool removeSelf);
    // The highest group above `item` that would be left empty without it:
    // 0 with *top set, or -1 (never the top group).
    int FindEmptyAncestor(QStandardItem *item, QStandardItem **top) const;
    // Removes the top row with everything under it.
    void ClearTree();

    virtual QStandardItem *MakeGroupRow(const ORG_INFO &group) const;
    // A device's row as every model starts it: icon, text and tree node; the
    // concrete model sets its flags and roles.
    static QStandardItem *DeviceRow(const DEVICE_INFO &device);
    static QString DeviceText(const DEVICE_INFO &device);
    static QIcon TreeIcon(int kind, int state);

    // Hooks of the concrete models.
    virtual bool IsDeviceShown(const DEVICE_INFO &device) const;
    virtual QStandardItem *MakeDeviceRow(const DEVICE_INFO &device) const = 0;
    virtual void CreateChildItems(QStandardItem *deviceItem, const DEVICE_INFO &device) = 0;
    // True when the device row's children no longer match the device.
    virtual bool ChildCountChanged(const QStandardItem *deviceItem, const DEVICE_INFO &device) const;
    // Renames the children after a channel-name refresh.
    virtual void RefreshChildNames(QStandardItem *deviceItem, const DEVICE_INFO &device) = 0;

private:
    void RemoveRowsOwn(QStandardItem *parent, int row, int count);

    QStandardItem *m_pTopItem = nullptr;
};
