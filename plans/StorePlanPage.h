#pragma once
// CStorePlanPage: the storage plan of the logged-in user: which camera
// channels the backup program records (backup.xml) and in which weekly time
// sections (backupPeriod.xml). The operator double-clicks channels in the
// device tree to add them, removes them with each row's close button, sets
// the sections in the week grid, and saves; the page then offers to restart
// the backup program and logs the change. Cancel reloads from the stores.
//
// - The camera list (m_cameras), not the list widget, is what a save writes.
// - A device-tree row is remembered by its node's values (role 33), never by
//   an address; a device row stands for channel 0 only for an IP camera.
// - The packet time, the alarm recording time and overwriting are not shown:
//   a save writes them back as they were loaded.
// - A failed write of either file is told; then nothing is asked or logged.
// - A plan saved while the backup program runs without timed recording (or
//   does not run) is followed by a note that it records only with timed
//   recording on, and where to turn that on.
//
// GUI thread only; no locks.

#include "core/records/TreeItemNode.h"

#include <QList>
#include <QMultiMap>
#include <QWidget>

class CCameraItem;
class CMyFilterTreeView;
class CPictureButton;
class CStorePlanTable;
class CElidingLabel;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class QPushButton;
class QToolButton;

struct STORE_CHANNEL_INFO {
    int DevID = 0;
    int ChannelNo = 0;    // from 0
    int channeltype = 2;  // 2 camera channel, 3 alarm port
};

// One row of the camera list: a camera picture, the row's name and a close
// button that removes the row. A name too long for the row is drawn cut with
// an ellipsis; the row's tool tip gives it whole.
class CCameraItem : public QWidget
{
    Q_OBJECT
public:
    CCameraItem(QListWidgetItem *item, QListWidget *list);

    void SetName(const QString &text);
    QString Name() const;
    // The name as the row draws it.
    const CElidingLabel *NameLabel() const { return m_name; }
    QListWidgetItem *Item() const { return m_item; }
    QPushButton *CloseButton() const { return m_closeBtn; }

signals:
    void removeItem(QListWidgetItem *item);
    void removeItem(CCameraItem *item);

private slots:
    void on_closeBtn_clicked();

private:
    QListWidget *m_list;
    QListWidgetItem *m_item;
    QLabel *m_label = nullptr;
    CElidingLabel *m_name = nullptr;
    QPushButton *m_closeBtn = nullptr;
};

class CStorePlanPage : public QWidget
{
    Q_OBJECT
public:
    // Roles of a camera row's device id and channel number.
    static constexpr int kDeviceRole = 33;
    static constexpr int kChannelRole = 34;

    explicit CStorePlanPage(QWidget *parent = nullptr);
    ~CStorePlanPage() override;

    void LoadPlan();
    bool IsChannelAdded(int deviceId, int channel) const;

    const QList<STORE_CHANNEL_INFO> &Cameras() const { return m_cameras; }
    CStorePlanTable *WeekGrid() const { return m_table; }
    QListWidget *CameraList() const { return m_cameraList; }
    CMyFilterTreeView *DeviceTree() const { return m_treeDevice; }
    CPictureButton *SaveButton() const { return m_btnSavePlan; }
    CPictureButton *CancelButton() const { return m_btnCancel; }
    // The row widget of a list row.
    CCameraItem *RowWidget(int row) const;

signals:
    void sig_SendBackUpProgressInfo(int nType);

public slots:
    void on_addCamera_clicked();
    void slot_DbClickDeviceTree(const QModelIndex &index);
    void slot_ClickDeviceTree(const QModelIndex &index);
    void slot_SaveStoragePlan();
    void slot_CancelStoragePlan();
    void slot_deleteChannel(QListWidgetItem *item);
    void slot_UpdateDevice(long lDevID);

private:
    void BuildForm();
    void ApplySkin();
    void InitTexts();
    // Adds a list row for the channel; false when the device is gone.
    bool MakeRow(int deviceId, int channel);
    static QString RowName(int deviceId, int channel, bool *found);

    CStorePlanTable *m_table = nullptr;
    bool m_hasSelection = false;
    Tree_Item_Node m_selected;
    QList<STORE_CHANNEL_INFO> m_cameras;
    QMultiMap<int, CCameraItem *> m_rows;
    // Kept as loaded: the page does not show them.
    int m_packetTime = 15;
    int m_linkPacketTime = 1;
    bool m_cover = false;

    QWidget *m_center = nullptr;
    QWidget *m_search = nullptr;
    QWidget *m_bottom = nullptr;
    QLabel *m_lbRecordPlanTime = nullptr;
    QLabel *m_lbCamersApply = nullptr;
    QListWidget *m_cameraList = nullptr;
    CMyFilterTreeView *m_treeDevice = nullptr;
    QToolButton *m_addCamera = nullptr;
    CPictureButton *m_btnSavePlan = nullptr;
    CPictureButton *m_btnCancel = nullptr;
};
