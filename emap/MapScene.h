#pragma once
// One map of the e-map on screen:
// - CMapScene: the graphics scene of one map. It shows the map picture with a
//   margin of 500 units on every side and keeps the hot spots of one SCENE
//   element of map.info by key (id x 1024 + channelType x 512 + channel).
//   It builds its hot spots from the elements, writes new elements for
//   drops, rewrites positions when a hot spot is moved and removes elements
//   with their hot spots.
// - CMapLabelItem: the hot spot of a device video channel or alarm input
//   (IDEV): icon, label, clicks, dragging and a close mark in edit mode, and
//   blinking (yellow and green every 400 ms) while an alarm is active.
// - CMapImageItem: the hot spot that links to another map (IIMG).
//
// The elements belong to the document of the page that loaded it
// (CMapInfoFile); the scene and its items keep pointers to them. A hot spot
// removed through its close mark, or from inside one of its own signals, is
// deleted only after its event is over.
//
// GUI thread only; no locks. The blink timer is a GUI-thread timer that reads
// the scene's clock.

#include "core/util/Clock.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QMap>
#include <QPixmap>

#include <memory>

class QGraphicsPixmapItem;
class TiXmlElement;

// Registers the e-map's embedded pictures (":/images/..."); safe to call
// more than once.
void EMapInitResources();

class CMapLabelItem : public QGraphicsWidget
{
    Q_OBJECT
public:
    // Kinds of hot spot.
    enum Kind { KIND_ALARM = 0, KIND_VIDEO = 1, KIND_MAP = 2 };
    static constexpr int kBlinkMs = 400;

    CMapLabelItem(TiXmlElement *node, bool editable, QGraphicsItem *parent = nullptr);
    CMapLabelItem(const QString &text, bool editable, QGraphicsItem *parent = nullptr);
    ~CMapLabelItem() override;

    virtual TiXmlElement *GetNode() const { return m_node; }
    // Rebuilds text and kind from the element.
    virtual void UpdateText();
    virtual QPoint IconPos() const { return QPoint(-8, -18); }
    virtual QRect TextRect() const;
    // The close mark: (text width + 10, -18, 16, 16) in edit mode, empty
    // otherwise.
    virtual QRect CloseRect() const;
    virtual void DrawIcon(QPainter *painter);

    int Index() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    int Kind() const { return m_kind; }
    QString Text() const { return m_text; }
    Qt::GlobalColor TextColor() const { return m_textColor; }
    bool IsBlinking() const { return m_timerId != 0; }
    bool IsEditable() const { return m_bEditable; }
    void SetClock(std::shared_ptr<CClock> clock);

    // Connects the item's signals to the CMapScene it is in (once each).
    void ConnectToScene();
    // Removes the element from its parent (deleting it), or deletes an
    // element without parent; the item keeps no element afterwards.
    void RemoveElement();
    // Forgets the element without touching it (the element is gone).
    void DetachNode() { m_node = nullptr; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void Clicked();
    void Clicked(int index);
    void Clicked(void *item);
    void RClicked();
    void RClicked(int index);
    void RClicked(void *item);
    void DoubleClicked();
    void DoubleClicked(int index);
    void DoubleClicked(void *item);
    void itemRmoved(int index);
    void itemMoved();

public slots:
    void start(int loopCount);
    void start();
    void stop(int loopCount);
    void stop();
    // One step of the blink: yellow and green alternate with the clock.
    void BlinkTick();

protected:
    void SetText(const QString &text);
    void SetKind(int kind) { m_kind = kind; }
    int TextWidth() const;

    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void Init(bool editable);

    int m_index = 0;
    int m_kind = KIND_VIDEO;
    TiXmlElement *m_node = nullptr;
    std::unique_ptr<QFontMetrics> m_fontMetrics;
    QString m_text;
    bool m_bDragging = false;
    bool m_bEditable = false;
    QPointF m_pressPos;
    QPointF m_pressScenePos;
    Qt::GlobalColor m_textColor = Qt::white;
    int m_timerId = 0;
    bool m_bConnected = false;
    bool m_bRemoving = false; // the close mark was pressed
    std::shared_ptr<CClock> m_clock;
    qint64 m_blinkStartMs = 0;
};

class CMapImageItem : public CMapLabelItem
{
    Q_OBJECT
public:
    CMapImageItem(TiXmlElement *node, bool editable, QGraphicsItem *parent = nullptr);
    CMapImageItem(const QString &text, bool editable, QGraphicsItem *parent = nullptr);

    void DrawIcon(QPainter *painter) override;
};

class CMapScene : public QGraphicsScene
{
    Q_OBJECT
public:
    // Units of margin around the picture.
    static constexpr int kMargin = 500;

    explicit CMapScene(QObject *parent = nullptr, bool editable = false);
    CMapScene(const QString &picture, QObject *parent, bool editable);
    ~CMapScene() override;

    // The folder the pictures are read from (the user's maps folder unless set).
    void SetMapsFolder(const QString &folder);
    QString MapsFolder() const;
    // The clock of the items' blinking.
    void SetClock(std::shared_ptr<CClock> clock);

    // Loads the picture `fileName` (a bare file name) of the maps folder.
    bool SetBackground(const QString &fileName);
    // Places a dropped element at (x, y): a new IDEV (taken into the
    // document on success; the caller frees it otherwise) or the IMG of a
    // map picture (a new IIMG link is made). True when a hot spot was added.
    bool AddItem(TiXmlElement *source, int x, int y);
    bool AddItem(TiXmlElement *source, QPoint pos) { return AddItem(source, pos.x(), pos.y()); }
    // Builds the hot spots of a SCENE element and keeps it as scene node.
    void LoadScene(TiXmlElement *scene);
    // Removes the device hot spots (and elements) of devices the data center
    // no longer knows; map links and existing devices stay.
    void RemoveLostDevices();
    // Removes the scene node from the document (deleting it).
    void DeleteElement();

    QPixmap &Pixmap() { return m_background; }
    QMap<int, QGraphicsWidget *> &Items() { return m_items; }
    TiXmlElement *SceneNode() const { return m_sceneNode; }
    bool IsEditable() const { return m_bEditable; }

    CMapLabelItem *AddLabel(const QString &text, QPoint pos);
    CMapLabelItem *AddLabel(const QString &text, int x, int y) { return AddLabel(text, QPoint(x, y)); }

    // The key under which the view keeps the scene (-1 until set), the map's
    // picture id and the alarms the view counts as active on it.
    int viewKey = -1;
    int pictureId = 0;
    int alarmCount = 0;

signals:
    void itemClicked();
    void itemRClicked();
    void itemDoubleClicked();
    void itemClicked(int index);
    void itemRClicked(int index);
    void itemDoubleClicked(int index);
    void itemClicked(void *item);
    void itemRClicked(void *item);
    void itemDoubleClicked(void *item);
    void itemChanged();
    void updateItems(QMap<int, QGraphicsWidget *> &items);

public slots:
    // The hot spot with that key; when a hot spot of this scene asks for its
    // own removal, that very hot spot.
    void removeItem(int index);
    void removeItem(QGraphicsItem *item);
    void removeAll();

protected:
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;

private:
    CMapLabelItem *Place(CMapLabelItem *item, int x, int y);

    QPixmap m_background;
    QGraphicsPixmapItem *m_backgroundItem = nullptr;
    TiXmlElement *m_sceneNode = nullptr;
    QMap<int, QGraphicsWidget *> m_items;
    bool m_bEditable = false;
    QString m_mapsFolder;
    std::shared_ptr<CClock> m_clock;
};
