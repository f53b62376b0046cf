#pragma once
// CMyDeviceListModeModel: a device tree model that a page makes for itself,
// showing the devices and child rows that its list mode asks for.
//
// ListMode bits: 1 encoders (every type but the decoder type 4), 2 decoders
// (type 4), 4 video channels (and the encoders), 8 alarm inputs. A device is
// shown when it is a decoder and bit 2 is set, or it is not one and bit 1
// or 4 is set.
//
// Rows (no filter letters): group (node type 0, icon (0,0), not draggable);
// device (node type 1, icon (1,0), draggable, not editable); under a device
// first its video channels with bit 4 (node type 2, state 1, icon (2,0), the
// stored name or "Channel" and the number), then its alarm inputs with bit 8
// (node type 2, state 0, icon (5,0), "AlarmChannel" and the number).
// A channel-name refresh renames the video-channel rows only; alarm-input rows
// keep their own labels.
//
// Threads: GUI thread only (see CDeviceTreeModelBase).

#include "mainwindow/devicemodels/DeviceTreeModelBase.h"

class CMyDeviceListModeModel : public CDeviceTreeModelBase
{
    Q_OBJECT
public:
    enum ListModeBit : int {
        MODE_ENCODER = 1,
        MODE_DECODER = 2,
        MODE_VIDEO_CHANNEL = 4,
        MODE_ALARM_CHANNEL = 8,
    };
    typedef int ListMode;

    explicit CMyDeviceListModeModel(int mode, QObject *parent = nullptr);
    ~CMyDeviceListModeModel() override;

    ListMode Mode() const { return m_mode; }

public slots:
    // The same mask does nothing; another one rebuilds every row.
    void slot_changeListMode(int mode);

protected:
    bool IsDeviceShown(const DEVICE_INFO &device) const override;
    QStandardItem *MakeDeviceRow(const DEVICE_INFO &device) const override;
    void CreateChildItems(QStandardItem *deviceItem, const DEVICE_INFO &device) override;
    bool ChildCountChanged(const QStandardItem *deviceItem, const DEVICE_INFO &device) const override;
    void RefreshChildNames(QStandardItem *deviceItem, const DEVICE_INFO &device) override;

private:
    void CreateVideoChannelItems(QStandardItem *deviceItem, const DEVICE_INFO &device);
    void CreateAlarmChannelItems(QStandardItem *deviceItem, const DEVICE_INFO &device);
    int VideoRowCount(const DEVICE_INFO &device) const;

    ListMode m_mode = 0;
};
