#pragma once
// CEMapDlg: the e-map window for watching. A frameless top-level window with
// a tree of the placed maps on the left and a read-only map view (CMapView)
// on the right. Choosing a map in the tree shows it; choosing a device hot
// spot or a map link in the tree shows its map centred on it; clicking a map
// link on the map opens the linked map. Alarms and lost devices arrive from
// the message thread (PostAlarm, PostDeviceOffline) and make hot spots blink
// (the blinking is the view's).
//
// The window reads map.info and never writes it; it reads it again after
// every successful save of the map editor page (onUpdateMap), keeping the
// shown map and its centre. Deleted devices and groups drop their hot spots
// from the tree and from the shown map.
//
// Tree items carry in column 0: role 33 the kind ("SCENE", "IDEV", "IIMG"),
// role 34 the id (map id for SCENE and IIMG, device id for IDEV), roles 35
// and 36 the hot spot's posx and posy texts.
//
// One window per program: the constructor registers it (Instance), so the
// editor page can reach it.
//
// Threads: GUI thread, except PostAlarm and PostDeviceOffline, which may be
// called on any thread: they only emit sig_emapAlarm, which reaches
// onEmapAlarm as a queued call on the GUI thread.

#include "core/util/Clock.h"
#include "emap/MapInfoFile.h"
#include "mainwindow/ports/EmapWindowPort.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QRect>
#include <QVector>

#include <memory>

class CMapView;
class CPictureButton;
class CTopMoveWiget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

class CEMapDlg : public QDialog, public IEmapWindowPort
{
    Q_OBJECT
public:
    // Item data roles of the tree.
    enum TreeRole : int {
        ROLE_KIND = Qt::UserRole + 1, // 33
        ROLE_ID = Qt::UserRole + 2,   // 34
        ROLE_POSX = Qt::UserRole + 3, // 35
        ROLE_POSY = Qt::UserRole + 4, // 36
    };

    // The window of the program, null when there is none.
    static CEMapDlg *Instance();

    // `mapsFolder` empty: the logged-in user's maps folder.
    explicit CEMapDlg(QWidget *parent = nullptr, const QString &mapsFolder = QString());
    ~CEMapDlg() override;

    // IEmapWindowPort
    QWidget *EmapWindow() override { return this; }
    void DeviceDeleted(long deviceId, long groupId) override { slot_DelDevice(deviceId, groupId); }
    void GroupDeleted(long groupId) override { slot_DelGroupOrg(groupId); }
    // Any thread: emit sig_emapAlarm with the values (offline: device, 0, -1, 0).
    void PostAlarm(int deviceId, int channel, int kind, int state) override;
    void PostDeviceOffline(int deviceId, int alarmInputs) override;

    void SetClock(std::shared_ptr<CClock> clock);

    CMapView *MapView() const { return m_mapView; }
    QTreeWidget *StructureTree() const { return m_structureTree; }
    CMapInfoFile &File() { return m_file; }
    QToolButton *TreeToggle() const { return m_treeToggle; }

signals:
    void sig_emapAlarm(ulong lDevId, int nChannel, int nType, int Status);

public slots:
    void onEmapAlarm(ulong lDevId, int nChannel, int nType, int Status);
    // Loads map.info again and rebuilds the tree, keeping the shown map.
    void onUpdateMap();
    void onTreeItemClicked(QTreeWidgetItem *item);
    // A click on a hot spot of the map: a map link opens the linked map.
    void mapItemClicked(void *item);
    void slot_DelDevice(long lDevID, long lOrgID);
    void slot_DelGroupOrg(long lOrgID);
    void on_Minibtn_clicked();
    void on_maxBtn_clicked(bool clicked);
    void on_closeBtn_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildForm();
    void ApplySkin();
    void Load();
    void AddMapToTree(TiXmlElement *scene);
    // Removes the IDEV children of a map entry for the device (0: every
    // device the data center no longer knows); true when any went.
    bool PurgeMapEntry(QTreeWidgetItem *mapItem, long deviceId);

    // form
    QWidget *m_topWiget = nullptr;
    CTopMoveWiget *m_textLogoWidget = nullptr;
    QWidget *m_topWidget = nullptr;
    QWidget *m_sysButton = nullptr;
    CPictureButton *m_miniBtn = nullptr;
    CPictureButton *m_maxBtn = nullptr;
    CPictureButton *m_closeBtn = nullptr;
    QTabWidget *m_tabWidget2 = nullptr;
    QTreeWidget *m_structureTree = nullptr;
    QWidget *m_mapWidget = nullptr;
    QVBoxLayout *m_mapLayout = nullptr;
    QWidget *m_statusBar = nullptr;

    CMapView *m_mapView = nullptr;
    QVector<int> m_placedIds;
    CMapInfoFile m_file;
    QString m_mapsFolder;
    TiXmlElement *m_mapList = nullptr;
    QToolButton *m_treeToggle = nullptr;
    int m_mapIconIndex = 0;
    int m_cameraIconIndex = 1;
    QList<QIcon> m_icons;
    QRect m_normalGeometry;
    std::shared_ptr<CClock> m_clock;
};
