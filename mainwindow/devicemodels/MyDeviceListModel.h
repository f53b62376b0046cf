#pragma once
// CMyDeviceListModel: the one shared model of the plain device tree, built
// from the data center and kept in step with it by the main window's device
// and group signals and the configuration front's channel-name signals
// (connected by whoever owns those senders to the slots of the base class).
//
// Rows (one column; texts decoded from UTF-8):
//   group   - the group's name; node type 0; role 42 "R"; icon (0,0); not
//             editable, not draggable
//   device  - the name, or the address when the name is empty; node type 1;
//             role 42 "D" for a decoder (type 4), "E" otherwise; icon (1,0);
//             editable (the edit changes only the text), not draggable
//   channel - the stored channel name, or "Channel" and the number from 1
//             when it is empty; node type 2 with the channel index; role 42
//             "C"; icon (2,0); draggable, not editable
// Channel names come from the data center's record of 32 entries; channels
// beyond it get the default label.
//
// Threads: GUI thread only (see CDeviceTreeModelBase).

#include "mainwindow/devicemodels/DeviceTreeModelBase.h"

// Role of the one-letter kind the filter model reads (Qt::UserRole + 10).
constexpr int DEVICE_FILTER_ROLE = 42;

class CMyDeviceListModel : public CDeviceTreeModelBase
{
    Q_OBJECT
public:
    // The shared model, created (and built) on the first call; GUI thread.
    static CMyDeviceListModel *Instance();
    // Deletes the shared model and clears the pointer.
    static void DestroyInstance();
    // The shared model when it exists, else null (makes none).
    static CMyDeviceListModel *Existing() { return s_instance; }

    explicit CMyDeviceListModel(QObject *parent = nullptr);
    ~CMyDeviceListModel() override;

protected:
    QStandardItem *MakeGroupRow(const ORG_INFO &group) const override;
    QStandardItem *MakeDeviceRow(const DEVICE_INFO &device) const override;
    void CreateChildItems(QStandardItem *deviceItem, const DEVICE_INFO &device) override;
    void RefreshChildNames(QStandardItem *deviceItem, const DEVICE_INFO &device) override;

private:
    static CMyDeviceListModel *s_instance;
};
