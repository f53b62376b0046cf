#pragma once
// CUserDeviceModel: the groups and devices of the data center as a tree of
// check boxes, from which the user page ticks the devices a user may use.
// The model holds no rights: the page unticks everything, ticks a user's
// devices and reads the ticks back. Group rows exist only above a device;
// rows of devices carry no children.
//
// The owner (the user page) connects the main window's device and group
// signals to the base slots; a device whose group changed moves with it.
//
// Threads: GUI thread only.

#include "mainwindow/devicemodels/DeviceTreeModelBase.h"

class CUserDeviceModel : public CDeviceTreeModelBase
{
    Q_OBJECT
public:
    // Builds the tree from the data center's devices.
    explicit CUserDeviceModel(QObject *parent = nullptr);

    // Every row becomes unchecked; nothing happens without rows.
    void UncheckAll();
    // The child in column 0 of `row` under `item`; null for a null item or a
    // row outside its children.
    static QStandardItem *ChildItem(QStandardItem *item, int row);

protected:
    QStandardItem *MakeGroupRow(const ORG_INFO &group) const override;
    QStandardItem *MakeDeviceRow(const DEVICE_INFO &device) const override;
    void CreateChildItems(QStandardItem *, const DEVICE_INFO &) override {}
    bool ChildCountChanged(const QStandardItem *, const DEVICE_INFO &) const override { return false; }
    void RefreshChildNames(QStandardItem *, const DEVICE_INFO &) override {}
};
