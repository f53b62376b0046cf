/*
 * Shows the e-map in a graphics view that holds one CMapScene per map picture, keyed by picture
 * id, and shows one of them at a time. SetMapInfo builds the scenes from the SCENE elements of the
 * map document and the picture list; switching, removal and alarm handling then work on m_scenes
 * and m_currentScene. The view tracks its own centre in m_centre, which the pan buttons, hand
 * drags, thumbnail clicks and zoom steps update, and it feeds picture, items, scale and centre to
 * the thumbnail. In edit mode it turns drops of devices and map pictures into hot spots, and alarm
 * events make hot spots blink.
 */
#include "emap/MapView.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "emap/MapInfoFile.h"
#include "emap/MapScene.h"
#include "emap/Thumbnail.h"
#include "uikit/MyMimeData.h"

#include <QColor>
#include <QDropEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <climits>
#include <cmath>
#include <tinyxml.h>

// The threshold is QtWarningMsg, so the alarm debug lines stay silent unless the category is
// enabled.
Q_LOGGING_CATEGORY(lcMapView, "ovx.emap.view", QtWarningMsg)

namespace {

// A hot-spot key in the int range, or -1.
int KeyOf(qint64 id, qint64 type, qint64 channel)
{
    // Ids above INT_MAX / 1024 (2097151) are refused before multiplying.
    if (id < 0 || id > INT_MAX / 1024)
        return -1;
    // Example: id 7, type 1, channel 2 gives 7 * 1024 + 512 + 2 = 7682. The qint64 keeps the sum
    // itself from overflowing, and a negative or too large result gives -1.
    const qint64 key = id * 1024 + type * 512 + channel;
    return key >= 0 && key <= INT_MAX ? int(key) : -1;
}

QPoint Middle(const QPixmap &picture)
{
    // Integer halves, so odd sizes round down: an 801 x 600 picture gives (400, 300).
    return QPoint(picture.width() / 2, picture.height() / 2);
}

int ActiveAlarms(CMapScene *scene)
{
    // Counts blinking hot spots among the keyed items. Free labels are not in Items() and never
    // count.
    int count = 0;
    for (QGraphicsWidget *w : qAsConst(scene->Items()))
        if (const CMapLabelItem *item = qobject_cast<const CMapLabelItem *>(w))
            count += item->IsBlinking() ? 1 : 0;
    return count;
}

QToolButton *PanelButton(QWidget *form, const char *name, QRect geometry)
{
    // The icon is the resource picture named after the object name, so "up" loads
    // ":/images/up.png". No focus policy keeps clicks from taking keyboard focus from the view.
    QToolButton *button = new QToolButton(form);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::NoFocus);
    button->setText(QString());
    button->setIcon(QIcon(QStringLiteral(":/images/%1.png").arg(QLatin1String(name))));
    return button;
}

} // namespace

// ---------------------------------------------------------------- CContralPanelForm

void CContralPanelForm::setupUi(QWidget *form)
{
    // Builds the 56 x 218 pan and zoom panel by hand. Four direction buttons form a cross at the
    // top, and the zoom slider lies between "larger" at y 59 and "smaller" at y 200.
    form->setObjectName(QStringLiteral("ContralPanel"));
    form->resize(56, 218);
    form->setWindowTitle(QStringLiteral("Form"));
    form->setStyleSheet(QStringLiteral("QToolButton{border:1px solid rgb(102, 136, 204);border-radius:4px;}\n"
                                       "QToolButton:pressed{border-style:inset;}"));
    up = PanelButton(form, "up", QRect(20, 0, 16, 16));
    down = PanelButton(form, "down", QRect(20, 40, 16, 16));
    left = PanelButton(form, "left", QRect(10, 20, 16, 16));
    right = PanelButton(form, "right", QRect(30, 20, 16, 16));
    slider = new QSlider(Qt::Vertical, form);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setGeometry(18, 72, 21, 131);
    slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:vertical{border-image:url(:/images/groove.png);width:10px;margin:3px;}"
        "QSlider::handle:vertical{border-image:url(:/images/block.png);width:20px;height:9px;margin:0px -3px;}"));
    // Range and start come from the view's zoom constants, so the slider and on_zoomChanged use
    // the same limits.
    slider->setRange(CMapView::kZoomMin, CMapView::kZoomMax);
    slider->setValue(CMapView::kZoomStart);
    smaller = PanelButton(form, "smaller", QRect(20, 200, 16, 16));
    larger = PanelButton(form, "larger", QRect(20, 59, 16, 16));
}

// ---------------------------------------------------------------- CMapView

CMapView::CMapView(bool editable, QWidget *parent)
    : QGraphicsView(parent)
{
    SetUp(editable);
}

CMapView::CMapView(QWidget *parent)
    : QGraphicsView(parent)
{
    // This constructor makes an editable view.
    SetUp(true);
}

CMapView::CMapView(const QString &picture, QWidget *parent)
    : QGraphicsView(parent)
{
    SetUp(true);
    // A bare picture, shown under id 0.
    SetPictureScene(0, picture);
}

CMapView::~CMapView()
{
    // The view lets go of its scene before the scenes, its children, are deleted here while it is
    // still whole.
    setScene(nullptr);
    m_currentScene = nullptr;
    qDeleteAll(m_scenes);
    m_scenes.clear();
}

void CMapView::SetUp(bool editable)
{
    EMapInitResources();
    m_bEditable = editable;
    m_clock = CClock::System();
    // Mouse tracking plus hand-drag scrolling lets a left drag on empty map areas pan the picture.
    setMouseTracking(true);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // Only the editor's view takes drops; the e-map window only shows.
    setAcceptDrops(editable);
    // Drops arrive at the scroll area's viewport, so it must accept them too.
    viewport()->setAcceptDrops(editable);

    CAppContext *ctx = CAppContext::Instance();
    // The background comes from the style configuration, and the top border takes the context's
    // border colour.
    setStyleSheet(QStringLiteral("QGraphicsView{%1 border-top:1px solid %2;}")
                      .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_CTGround"), QStringLiteral("OEMStyle.conf")),
                           QColor(ctx->rgbBorder).name()));

    // The panel and the thumbnail are child widgets over the viewport. The panel is fixed at (10,
    // 10); resizeEvent keeps the thumbnail at the bottom-right corner.
    m_panel = new QWidget(this);
    m_panelForm.setupUi(m_panel);
    m_panel->move(10, 10);
    m_thumbnail = new CThumbnail(this);
    m_zoom = kZoomStart;

    connect(m_panelForm.up, &QToolButton::clicked, this, &CMapView::on_moveCenterUp);
    connect(m_panelForm.down, &QToolButton::clicked, this, &CMapView::on_moveCenterDown);
    connect(m_panelForm.left, &QToolButton::clicked, this, &CMapView::on_moveCenterLeft);
    connect(m_panelForm.right, &QToolButton::clicked, this, &CMapView::on_moveCenterRight);
    connect(m_panelForm.slider, &QSlider::valueChanged, this, &CMapView::on_zoomChanged);
    connect(m_panelForm.smaller, &QToolButton::clicked, this, &CMapView::on_zoomSmaller);
    connect(m_panelForm.larger, &QToolButton::clicked, this, &CMapView::on_zoomLarger);
    // A click in the thumbnail recentres the view on that scene point.
    connect(m_thumbnail, &CThumbnail::translateto, this, &CMapView::translateto);
}

void CMapView::SetMapsFolder(const QString &folder)
{
    // Stored as given; NewScene passes it on, and CMapScene adds the trailing slash.
    m_mapsFolder = folder;
}

QString CMapView::MapsFolder() const
{
    return m_mapsFolder.isEmpty() ? CMapInfoFile::UserMapsFolder() : m_mapsFolder;
}

void CMapView::SetClock(std::shared_ptr<CClock> clock)
{
    // A null argument falls back to the system clock. Each scene passes the clock on to its items.
    m_clock = clock ? std::move(clock) : CClock::System();
    for (CMapScene *scene : qAsConst(m_scenes))
        scene->SetClock(m_clock);
}

CMapScene *CMapView::NewScene()
{
    // The scene is a child of the view. An empty folder is not passed on, so the scene falls back
    // to the user's maps folder itself.
    CMapScene *scene = new CMapScene(this, m_bEditable);
    if (!m_mapsFolder.isEmpty())
        scene->SetMapsFolder(m_mapsFolder);
    scene->SetClock(m_clock);
    return scene;
}

void CMapView::ConnectScene(CMapScene *scene, bool followItems)
{
    // Only the int and pointer forms of the scene's signals are forwarded; the bare forms are not.
    connect(scene, qOverload<int>(&CMapScene::itemClicked), this, qOverload<int>(&CMapView::itemClicked));
    connect(scene, qOverload<void *>(&CMapScene::itemClicked), this, qOverload<void *>(&CMapView::itemClicked));
    connect(scene, qOverload<int>(&CMapScene::itemDoubleClicked), this,
            qOverload<int>(&CMapView::itemDoubleClicked));
    connect(scene, qOverload<void *>(&CMapScene::itemDoubleClicked), this,
            qOverload<void *>(&CMapView::itemDoubleClicked));
    connect(scene, qOverload<int>(&CMapScene::itemRClicked), this, qOverload<int>(&CMapView::itemRClicked));
    // The pointer form of a right click goes out as itemClicked(void*).
    connect(scene, qOverload<void *>(&CMapScene::itemRClicked), this, qOverload<void *>(&CMapView::itemClicked));
    // With followItems the thumbnail follows hot-spot changes; scenes of a bare picture pass
    // false.
    if (followItems)
        connect(scene, &CMapScene::updateItems, m_thumbnail, &CThumbnail::updateItems);
    connect(scene, &CMapScene::itemChanged, this, &CMapView::mapChanged);
}

void CMapView::SetMapInfo(TiXmlElement *mapInfo, TiXmlElement *imgInfo)
{
    // Drops every scene without touching the document, then builds one scene per SCENE child,
    // without showing one.
    ClearScenes(false);
    m_mapInfo = mapInfo;
    m_imgInfo = imgInfo;
    if (m_mapInfo)
        for (TiXmlElement *child = m_mapInfo->FirstChildElement("SCENE"); child;
             child = child->NextSiblingElement("SCENE")) {
            // A map listed twice: the first element is the map, as readers
            // of the file take the first match.
            int id = 0;
            if (child->QueryIntAttribute("id", &id) == TIXML_SUCCESS && m_scenes.contains(id))
                continue;
            setMapScene(child, false, false);
        }
    FeedThumbnail();
}

TiXmlElement *CMapView::FindMapSource(int id) const
{
    // A linear search of the picture list's direct children by integer id. The first match wins,
    // and null comes back when there is no list or no match.
    if (!m_imgInfo)
        return nullptr;
    for (TiXmlElement *e = m_imgInfo->FirstChildElement(); e; e = e->NextSiblingElement()) {
        int value = 0;
        if (e->QueryIntAttribute("id", &value) == TIXML_SUCCESS && value == id)
            return e;
    }
    return nullptr;
}

int CMapView::setMapScene(TiXmlElement *nodeInfo, bool bNew, bool bset)
{
    if (!nodeInfo)
        return 0;
    int id = 0;
    // An element without an integer id gets no scene.
    if (nodeInfo->QueryIntAttribute("id", &id) != TIXML_SUCCESS)
        return -1;
    const TiXmlElement *source = FindMapSource(id);
    // The map's picture must be in the picture list; a new map also needs a map document to link
    // into.
    if (!source || (bNew && !m_mapInfo))
        return -1;
    CMapScene *scene = NewScene();
    scene->pictureId = id;
    // The file name comes from the picture's image attribute. A failed load deletes the scene
    // before anything refers to it.
    if (!scene->SetBackground(AttributeText(source, "image"))) {
        delete scene;
        return -1;
    }
    scene->LoadScene(nodeInfo);
    // LoadScene rewrites pictureId from the element; it is set again to the id read here.
    scene->pictureId = id;
    scene->viewKey = id;
    // A map listed twice: the later element's scene replaces the earlier one.
    if (CMapScene *previous = m_scenes.take(id)) {
        // A replaced scene that is shown is let go first, so the view never shows a deleted scene.
        if (previous == m_currentScene) {
            setScene(nullptr);
            m_currentScene = nullptr;
            m_picture = QPixmap();
        }
        delete previous;
    }
    m_scenes.insert(id, scene);
    ConnectScene(scene, true);
    // A new element is linked into the document only after its scene was built. On failure the
    // document is unchanged and the caller still owns the element.
    if (bNew)
        m_mapInfo->LinkEndChild(nodeInfo);
    if (bset) {
        Show(scene);
        m_centre = Middle(m_picture);
        CenterOnPoint(m_centre);
    }
    return 0;
}

int CMapView::SetPictureScene(int id, const QString &picture)
{
    CMapScene *scene = NewScene();
    // A scene for a bare picture under the caller's id: no elements are loaded, and the thumbnail
    // does not follow its items.
    if (!scene->SetBackground(picture)) {
        delete scene;
        return -1;
    }
    scene->pictureId = id;
    scene->viewKey = id;
    if (CMapScene *previous = m_scenes.take(id)) {
        if (previous == m_currentScene) {
            setScene(nullptr);
            m_currentScene = nullptr;
        }
        delete previous;
    }
    m_scenes.insert(id, scene);
    ConnectScene(scene, false);
    Show(scene);
    m_centre = Middle(m_picture);
    CenterOnPoint(m_centre);
    FeedThumbnail();
    return 0;
}

void CMapView::Show(CMapScene *scene)
{
    m_currentScene = scene;
    setScene(scene);
    // m_picture shares the scene's picture data (QPixmap is implicitly shared) and drives
    // centring, zoom and the thumbnail. A null scene clears it.
    m_picture = scene ? scene->Pixmap() : QPixmap();
}

int CMapView::CurrentMapId() const
{
    // Gives 0 while no map is shown.
    return m_currentScene ? m_currentScene->pictureId : 0;
}

bool CMapView::switchMapScene(TiXmlElement *mapSource)
{
    // Apart from a null argument, the element is owned afterwards either by the document or not at
    // all, and the result is true even when no map could be made.
    if (!mapSource)
        return false;
    int id = 0;
    const bool hasId = mapSource->QueryIntAttribute("id", &id) == TIXML_SUCCESS;
    if (hasId && m_scenes.contains(id)) {
        CMapScene *scene = m_scenes.value(id);
        // A known map first drops hot spots of devices the data center no longer has.
        scene->RemoveLostDevices();
        Show(scene);
        m_centre = Middle(m_picture);
        CenterOnPoint(m_centre);
        delete mapSource; // it was only the request
    } else if (setMapScene(mapSource, true, true) != 0) {
        delete mapSource; // no map could be made of it
    }
    FeedThumbnail();
    return true;
}

bool CMapView::switchMapScene(CMapScene *scene, QPointF center)
{
    if (!scene)
        return false;
    Show(scene);
    // A null point, (0, 0), picks the picture middle.
    m_centre = center.isNull() ? Middle(m_picture) : center.toPoint();
    CenterOnPoint(m_centre);
    FeedThumbnail();
    return true;
}

bool CMapView::switchMapScene(int id, QPointF center)
{
    // An unknown id gives a null scene and so false.
    return switchMapScene(m_scenes.value(id), center);
}

void CMapView::ShowScene(int id)
{
    CMapScene *scene = m_scenes.value(id);
    // Showing the map already shown does nothing, not even the lost-device cleanup.
    if (!scene || scene == m_currentScene)
        return;
    scene->RemoveLostDevices();
    Show(scene);
    m_centre = Middle(m_picture);
    CenterOnPoint(m_centre);
    FeedThumbnail();
}

void CMapView::RefreshCurrentScene()
{
    if (m_currentScene)
        m_currentScene->RemoveLostDevices();
}

void CMapView::RemoveMapScene(int id)
{
    // Unlike ClearScenes(false), this also deletes the map's SCENE element from the document. The
    // thumbnail is cleared only when the map was shown.
    CMapScene *scene = m_scenes.take(id);
    if (!scene)
        return;
    if (scene == m_currentScene) {
        setScene(nullptr);
        m_currentScene = nullptr;
        m_picture = QPixmap();
        m_thumbnail->SetPixmap(QPixmap());
    }
    scene->DeleteElement();
    delete scene;
}

void CMapView::ClearScenes(bool deleteElements)
{
    // The view lets go first. Each pass takes the lowest key until none is left; with
    // deleteElements false the document stays as it is, as SetMapInfo needs.
    setScene(nullptr);
    m_currentScene = nullptr;
    while (!m_scenes.isEmpty()) {
        CMapScene *scene = m_scenes.take(m_scenes.firstKey());
        if (deleteElements)
            scene->DeleteElement();
        delete scene;
    }
    m_picture = QPixmap();
    m_thumbnail->SetPixmap(QPixmap());
}

double CMapView::ZoomScale() const
{
    // At kZoomStart the scale is 1. Each step up multiplies by kZoomFactor, and each step down
    // divides by it.
    return std::pow(kZoomFactor, m_zoom - kZoomStart);
}

void CMapView::FeedThumbnail()
{
    // The thumbnail gets the picture, the keyed items and the picture width at the current zoom
    // over the view width. Example: a 2000 px picture at scale 1 in a 1000 px wide view gives 2.
    // Without a picture or width this is skipped, which avoids dividing by zero.
    m_thumbnail->SetPixmap(m_picture);
    if (m_currentScene)
        m_thumbnail->SetItems(m_currentScene->Items());
    if (!m_picture.isNull() && width() > 0) {
        m_thumbnail->scaled(m_picture.width() * ZoomScale() / width());
        m_thumbnail->translate(m_centre);
    }
    m_thumbnail->update();
}

void CMapView::CenterOn(double x, double y)
{
    // x and y are scene coordinates, the same as picture pixels.
    centerOn(x, y);
    // The centre follows, so that moves and reloads go on from here.
    m_centre = QPointF(x, y).toPoint();
    m_thumbnail->translate(int(x), int(y));
    m_thumbnail->update();
}

void CMapView::CenterOnPoint(QPoint p)
{
    // m_centre is not changed here; callers set it first. QGraphicsView::centerOn scrolls only as
    // far as the scene rect allows, which the scene's margin widens.
    centerOn(p);
    m_thumbnail->translate(p);
    m_thumbnail->update();
}

void CMapView::on_moveCenterUp()
{
    // Each press moves the tracked centre kMoveStep scene units and recentres. Scene y grows
    // downward, so up subtracts.
    m_centre.ry() -= kMoveStep;
    CenterOnPoint(m_centre);
}

void CMapView::on_moveCenterDown()
{
    m_centre.ry() += kMoveStep;
    CenterOnPoint(m_centre);
}

void CMapView::on_moveCenterLeft()
{
    m_centre.rx() += kMoveStep;
    CenterOnPoint(m_centre);
}

void CMapView::on_moveCenterRight()
{
    m_centre.rx() -= kMoveStep;
    CenterOnPoint(m_centre);
}

void CMapView::translateto(QPoint p)
{
    // The point the thumbnail reports becomes the tracked centre.
    m_centre = p;
    CenterOnPoint(m_centre);
}

void CMapView::on_zoomLarger()
{
    // Goes through the slider so slider and zoom stay in step. setValue clamps to the slider range
    // and emits valueChanged only on a change, which runs on_zoomChanged.
    m_panelForm.slider->setValue(int(m_zoom) + 1);
}

void CMapView::on_zoomSmaller()
{
    m_panelForm.slider->setValue(int(m_zoom) - 1);
}

void CMapView::on_zoomChanged(int val)
{
    if (val == m_zoom || val < kZoomMin || val > kZoomMax || m_picture.isNull())
        return;
    m_zoom = val;
    // Set from the step itself, so going back to a step gives its scale again.
    const double scale = ZoomScale();
    setTransform(QTransform::fromScale(scale, scale));
    // Recentres on the tracked centre, so the same scene point stays in the middle after scaling.
    CenterOnPoint(m_centre);
    if (width() > 0)
        m_thumbnail->scaled(m_picture.width() * scale / width());
    m_thumbnail->translate(m_centre);
    m_thumbnail->update();
    emit zoomChanged(val);
}

void CMapView::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->pos();
    // Remembers the scene point at the viewport centre, so the release can tell how far a hand
    // drag scrolled.
    m_pressCentre = mapToScene(viewport()->rect().center());
    QGraphicsView::mousePressEvent(event);
}

void CMapView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    // The centre moves by as much as the hand drag scrolled the picture; a
    // hot spot dragged on the map scrolls nothing.
    const QPointF moved = mapToScene(viewport()->rect().center()) - m_pressCentre;
    // Example: dragging the picture 100 scene units to the right puts the viewport centre 100
    // units further left, and m_centre follows by -100 in x.
    m_centre += moved.toPoint();
    m_thumbnail->translate(m_centre);
    m_thumbnail->update();
}

void CMapView::wheelEvent(QWheelEvent *event)
{
    // angleDelta is in eighths of a degree and a wheel notch is 15 degrees, so one notch changes
    // the step by one. Example: m_zoom 5 with +120 gives 4; a half notch, +60, gives 4.5, which
    // truncates to 4.
    const double target = m_zoom - event->angleDelta().y() / 8.0 / 15.0;
    m_panelForm.slider->setValue(int(std::trunc(target)));
    event->accept();
}

void CMapView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The thumbnail gets the view's aspect as height over width. It is then pinned to the
    // bottom-right of the viewport, the shown map is centred on m_centre again and the thumbnail
    // is rescaled for the new width.
    if (w > 0)
        m_thumbnail->SetAspect(double(h) / w);
    m_thumbnail->move(viewport()->width() - m_thumbnail->width(), viewport()->height() - m_thumbnail->height());
    if (m_currentScene)
        CenterOnPoint(m_centre);
    if (!m_picture.isNull() && w > 0)
        m_thumbnail->scaled(m_picture.width() * ZoomScale() / w);
    m_thumbnail->translate(m_centre);
}

// ---------------------------------------------------------------- content

bool CMapView::AddItem(TiXmlElement *e, int x, int y)
{
    int id = 0;
    // Without an integer id or a shown map, nothing is added.
    if (!e || e->QueryIntAttribute("id", &id) != TIXML_SUCCESS)
        return false;
    if (!m_currentScene)
        return false;
    // A picture whose map already links back to the shown map is refused
    // (devices are never map links, whatever their id).
    if (e->ValueStr() != "IDEV") {
        if (CMapScene *linked = m_scenes.value(id)) {
            // The key that a link to the shown map would have in the other map, for example 3072
            // when map 3 is shown.
            const int back = KeyOf(CurrentMapId(), 0, 0);
            if (back >= 0 && linked->Items().contains(back))
                return false;
        }
    }
    const bool added = m_currentScene->AddItem(e, x, y);
    // mapChanged fires only when a hot spot was really added.
    if (added)
        emit mapChanged();
    return added;
}

void CMapView::AddLabel(const QString &text, QPoint pos)
{
    if (!m_currentScene)
        return;
    // A free label is placed on the shown map; mapChanged fires without a hot-spot key.
    m_currentScene->AddLabel(text, pos);
    emit mapChanged();
}

CMapLabelItem *CMapView::HotSpotOf(void *item) const
{
    if (!item)
        return nullptr;
    // Pointers are compared by address only, so a stale pointer from a queued click is never
    // dereferenced. Free labels are not found.
    for (CMapScene *scene : m_scenes)
        for (QGraphicsWidget *w : qAsConst(scene->Items()))
            if (CMapLabelItem *label = qobject_cast<CMapLabelItem *>(w))
                if (static_cast<void *>(label) == item)
                    return label;
    return nullptr;
}

// ---------------------------------------------------------------- drops

void CMapView::dragEnterEvent(QDragEnterEvent *event)
{
    // Enter and move share one check, so a drag refused on entry shows the refusal at once.
    dragMoveEvent(event);
}

void CMapView::dragMoveEvent(QDragMoveEvent *event)
{
    MyMimeData::Payload payload;
    // A drag counts as ours when it carries a readable payload or tree nodes. Anything else, a
    // read-only view, or no shown map makes the view ignore it.
    const bool own = MyMimeData::ReadDrop(event, &payload) || !MyMimeData::DroppedTreeNodes(event).isEmpty();
    if (!m_bEditable || !own || !m_currentScene) {
        event->ignore();
        return;
    }
    // A move is preferred when it is offered; otherwise the proposed action stays.
    event->setDropAction((event->possibleActions() & Qt::MoveAction) ? Qt::MoveAction : event->proposedAction());
    event->accept();
}

void CMapView::dropEvent(QDropEvent *event)
{
    if (!m_bEditable || !event->mimeData()) {
        event->ignore();
        return;
    }
    // Scene coordinates equal picture pixels, because the background sits at the scene origin.
    const QPoint pos = mapToScene(event->pos()).toPoint();
    MyMimeData::Payload payload;
    if (MyMimeData::ReadDrop(event, &payload) && payload.kind == MyMimeData::ITEM_MAP_PICTURE) {
        // The picture is found again by its id; a removed one adds nothing.
        if (TiXmlElement *picture = FindMapSource(payload.pictureId))
            AddItem(picture, pos);
    } else {
        const QList<Tree_Item_Node> nodes = MyMimeData::DroppedTreeNodes(event);
        if (nodes.isEmpty()) {
            event->ignore();
            return;
        }
        // Each dropped node lands at the same position.
        DropTreeNodes(nodes, pos);
    }
    event->setDropAction((event->possibleActions() & Qt::MoveAction) ? Qt::MoveAction : event->proposedAction());
    event->accept();
}

void CMapView::DropTreeNodes(const QList<Tree_Item_Node> &nodes, QPoint pos)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    for (const Tree_Item_Node &node : nodes) {
        // Only devices and their channels or alarm inputs: a group's id is
        // no device id.
        if (node.type != TREE_NODE_DEVICE && node.type != TREE_NODE_CHANNEL)
            continue;
        // The device is looked up in the data center; unknown ids and a missing data center are
        // skipped.
        const std::optional<DEVICE_INFO> device = dc ? dc->CopyDevice(node.id) : std::nullopt;
        if (!device)
            continue;
        // A whole device gives channelType 1, video. A channel node gives 1 when its state is
        // non-zero, else 0, the alarm kind.
        const int channelType = node.type == TREE_NODE_DEVICE ? 1 : (node.state != 0 ? 1 : 0);
        // The new element is not yet in the document. AddItem links it on success; on failure it
        // is deleted here.
        TiXmlElement *element = CMapInfoFile::NewDeviceElement(device->nID, node.index, channelType);
        if (!AddItem(element, pos))
            delete element;
    }
}

// ---------------------------------------------------------------- alarms

CMapLabelItem *CMapView::HotSpot(CMapScene *scene, int key)
{
    // A null scene or a key the scene does not hold gives null.
    return scene ? qobject_cast<CMapLabelItem *>(scene->Items().value(key)) : nullptr;
}

void CMapView::StartBlink(CMapScene *scene, CMapLabelItem *item)
{
    item->start();
    // The count is taken again from the blinking items rather than incremented, so starting an
    // item that already blinks leaves it unchanged.
    scene->alarmCount = ActiveAlarms(scene);
    qCDebug(lcMapView).noquote() << m_clock->Now().toString(QStringLiteral("mm:ss")) << "Alarm accept";
}

void CMapView::StopBlink(CMapScene *scene, CMapLabelItem *item)
{
    item->stop();
    scene->alarmCount = ActiveAlarms(scene);
    qCDebug(lcMapView).noquote() << m_clock->Now().toString(QStringLiteral("mm:ss")) << "Alarm miss";
}

void CMapView::on_emapAlarm(ulong lDevId, int nChannel, int nType, int Status)
{
    // nType -1 ends every alarm of the device.
    if (nType == -1) {
        AllAlarmMiss(lDevId);
        return;
    }
    // Ids above INT_MAX are refused before they become part of a key.
    if (lDevId > ulong(INT_MAX))
        return;
    const int key = KeyOf(qint64(lDevId), nType, nChannel);
    if (key < 0)
        return;

    // Any Status other than 1 counts as an end.
    if (Status != 1) {
        // An end stops the hot spot wherever it blinks.
        for (CMapScene *scene : qAsConst(m_scenes))
            if (CMapLabelItem *item = HotSpot(scene, key))
                StopBlink(scene, item);
        return;
    }

    // A start for a hot spot on the shown map just blinks there.
    if (CMapLabelItem *item = HotSpot(m_currentScene, key)) {
        StartBlink(m_currentScene, item);
        return;
    }
    // A map with active alarms stays shown; the hot spot on the other map
    // is still marked.
    const bool mayLeave = !m_currentScene || ActiveAlarms(m_currentScene) <= 0;
    // The first other scene that holds the key wins; QMap iterates in ascending picture id.
    for (CMapScene *scene : qAsConst(m_scenes)) {
        if (scene == m_currentScene)
            continue;
        if (CMapLabelItem *item = HotSpot(scene, key)) {
            if (mayLeave)
                switchMapScene(scene, item->pos());
            StartBlink(scene, item);
            return;
        }
    }
    // No map holds the key: the shown map stays as it is.
}

void CMapView::AllAlarmMiss(ulong lDevId)
{
    // The device id is again key >> 10, and map links are skipped. Items stop directly rather than
    // through StopBlink, so nothing is logged, and each changed scene is recounted once.
    for (CMapScene *scene : qAsConst(m_scenes)) {
        bool changed = false;
        for (QGraphicsWidget *w : qAsConst(scene->Items()))
            if (CMapLabelItem *item = qobject_cast<CMapLabelItem *>(w))
                if (item->Kind() != CMapLabelItem::KIND_MAP && ulong(item->Index() >> 10) == lDevId) {
                    item->stop();
                    changed = true;
                }
        if (changed)
            scene->alarmCount = ActiveAlarms(scene);
    }
}
