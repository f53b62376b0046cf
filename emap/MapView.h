#pragma once
// CMapView: the graphics view that shows the maps of one map.info document
// (CMapInfoFile). It makes one CMapScene for every placed map (SCENE element),
// shows one of them at a time, and carries the control panel (move buttons,
// zoom buttons and the zoom slider) in its top-left corner and the thumbnail
// (CThumbnail) in its bottom-right corner.
//
// Zoom: a step from 1 to 100, 50 at start (scale 1:1); each step is a factor
// of 1.125, so the view's scale is 1.125^(step - 50). Without a picture the
// zoom does not change. The wheel moves the slider by delta / 120 steps
// (truncated toward zero) and never scrolls.
//
// Drops (edit mode only; the e-map window's view is read-only): device and
// channel rows of the client's own device trees, read by value from the tree
// node each row carries (role 33), and map pictures of the editor's picture
// list, read by picture id. Drops from anywhere else are ignored. A device
// row becomes an IDEV with channelType 1; a channel row an IDEV with the
// node's channel kind (state 1 video channel, 0 alarm input). A picture
// becomes a link (IIMG) unless it is the shown map's own picture or its map
// already links back to the shown map.
//
// Alarms: on_emapAlarm starts or ends the blinking of the hot spot with key
// device x 1024 + kind x 512 + channel. A start found on the shown map blinks
// there; otherwise, when the shown map has no active alarm, the first map (in
// picture-id order) that holds the key is shown centred on the hot spot. A
// map with active alarms is never left for another one: the hot spot on the
// other map blinks without switching. An alarm whose key no map holds leaves
// the shown map as it is. An end stops the hot spot on every map. A map's
// alarm count is the number of its blinking hot spots.
//
// The view keeps pointers to the document's elements; the document belongs
// to the page that owns the view and must outlive the view's use of it (the
// owner calls SetMapInfo again, or ClearScenes, before it discards it).
//
// GUI thread only; no locks.

#include "core/records/TreeItemNode.h"
#include "core/util/Clock.h"

#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QPointF>

#include <memory>

class CMapLabelItem;
class CMapScene;
class CThumbnail;
class QGraphicsWidget;
class QSlider;
class QToolButton;
class TiXmlElement;

// The control panel form: move buttons, zoom buttons and the zoom slider.
struct CContralPanelForm
{
    QToolButton *up = nullptr;
    QToolButton *down = nullptr;
    QToolButton *left = nullptr;
    QToolButton *right = nullptr;
    QSlider *slider = nullptr;
    QToolButton *smaller = nullptr;
    QToolButton *larger = nullptr;

    // Builds the form's widgets into `form` (56 x 218).
    void setupUi(QWidget *form);
};

class CMapView : public QGraphicsView
{
    Q_OBJECT
public:
    static constexpr int kZoomStart = 50;
    static constexpr int kZoomMin = 1;
    static constexpr int kZoomMax = 100;
    static constexpr double kZoomFactor = 1.125;
    // Scene units a move button shifts the centre by.
    static constexpr int kMoveStep = 50;

    CMapView(bool editable, QWidget *parent = nullptr);
    explicit CMapView(QWidget *parent = nullptr);
    CMapView(const QString &picture, QWidget *parent);
    ~CMapView() override;

    // The folder the map pictures are read from (the user's maps folder
    // unless set). Set it before SetMapInfo.
    void SetMapsFolder(const QString &folder);
    QString MapsFolder() const;
    // The clock of the hot spots' blinking.
    void SetClock(std::shared_ptr<CClock> clock);

    // Drops every scene (the document stays), keeps both elements and makes
    // a scene for each SCENE child of mapInfo (the first of several with the
    // same id); none is shown.
    void SetMapInfo(TiXmlElement *mapInfo, TiXmlElement *imgInfo);
    TiXmlElement *MapInfo() const { return m_mapInfo; }
    TiXmlElement *ImgInfo() const { return m_imgInfo; }

    // Makes and files the scene of one SCENE element: bNew appends the
    // element to MAPINFO (only when the map could be made), bset shows it.
    // 0 on success and for a null element, -1 on failure.
    int setMapScene(TiXmlElement *nodeInfo, bool bNew = true, bool bset = true);
    // A scene for a bare picture file under id, shown; 0, or -1 when the
    // picture does not load.
    int SetPictureScene(int id, const QString &picture);
    // The first IMG of IMGINFO with that id, or null.
    TiXmlElement *FindMapSource(int id) const;

    // Shows the map of a SCENE element built by the caller with the picture's
    // id. The view takes the element over in every case (it joins MAPINFO
    // when a new map is made, else it is freed). False only for null.
    bool switchMapScene(TiXmlElement *mapSource);
    bool switchMapScene(CMapScene *scene, QPointF center);
    bool switchMapScene(int id, QPointF center);
    // Shows the scene filed under id centred on its picture's middle, after
    // dropping lost devices; nothing when there is none or it is shown.
    void ShowScene(int id);
    void RefreshCurrentScene();
    // Removes the scene filed under id and its SCENE element.
    void RemoveMapScene(int id);
    void ClearScenes(bool deleteElements);

    // Centres the view on the scene point (and the thumbnail's frame).
    void CenterOn(double x, double y);
    void CenterOnPoint(QPoint p);

    bool AddItem(TiXmlElement *e, int x, int y);
    bool AddItem(TiXmlElement *e, QPoint pos) { return AddItem(e, pos.x(), pos.y()); }
    void AddLabel(const QString &text, QPoint pos);
    void AddLabel(const QString &text, int x, int y) { AddLabel(text, QPoint(x, y)); }

    // The hot spot that a click signal reported, when it is still a hot spot
    // of one of the view's scenes; null otherwise.
    CMapLabelItem *HotSpotOf(void *item) const;

    // --- state
    CMapScene *CurrentScene() const { return m_currentScene; }
    // Picture id of the shown map, 0 when none.
    int CurrentMapId() const;
    CMapScene *Scene(int id) const { return m_scenes.value(id); }
    QList<int> SceneIds() const { return m_scenes.keys(); }
    double Zoom() const { return m_zoom; }
    QPoint Centre() const { return m_centre; }
    const QPixmap &Picture() const { return m_picture; }
    bool IsEditable() const { return m_bEditable; }
    const CContralPanelForm &Panel() const { return m_panelForm; }
    QWidget *PanelWidget() const { return m_panel; }
    CThumbnail *Thumbnail() const { return m_thumbnail; }

signals:
    void mapChanged();
    void zoomChanged(int zoom);
    void itemClicked(int index);
    void itemRClicked(int index);
    void itemDoubleClicked(int index);
    void itemClicked(void *item);
    void itemRClicked(void *item);
    void itemDoubleClicked(void *item);

public slots:
    void on_moveCenterUp();
    void on_moveCenterRight();
    void on_moveCenterDown();
    void on_moveCenterLeft();
    void translateto(QPoint p);
    void on_zoomLarger();
    void on_zoomSmaller();
    void on_zoomChanged(int val);
    // nType 1 video channel, 0 alarm input, -1 the device went off line;
    // Status 1 start, anything else end.
    void on_emapAlarm(ulong lDevId, int nChannel, int nType, int Status);
    // Ends the blinking of every hot spot of the device on every map.
    void AllAlarmMiss(ulong lDevId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void SetUp(bool editable);
    CMapScene *NewScene();
    void ConnectScene(CMapScene *scene, bool followItems);
    void Show(CMapScene *scene);
    void FeedThumbnail();
    double ZoomScale() const;
    // Starts or stops one hot spot and keeps its map's alarm count.
    void StartBlink(CMapScene *scene, CMapLabelItem *item);
    void StopBlink(CMapScene *scene, CMapLabelItem *item);
    static CMapLabelItem *HotSpot(CMapScene *scene, int key);
    void DropTreeNodes(const QList<Tree_Item_Node> &nodes, QPoint pos);

    CContralPanelForm m_panelForm;
    double m_zoom = kZoomStart;
    QMap<int, CMapScene *> m_scenes;
    QPixmap m_picture;
    QWidget *m_panel = nullptr;
    CThumbnail *m_thumbnail = nullptr;
    TiXmlElement *m_mapInfo = nullptr;
    TiXmlElement *m_imgInfo = nullptr;
    QPoint m_pressPos;
    QPointF m_pressCentre;
    bool m_bEditable = false;
    CMapScene *m_currentScene = nullptr;
    QPoint m_centre;
    QString m_mapsFolder;
    std::shared_ptr<CClock> m_clock;
};
