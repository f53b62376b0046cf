/*
 * Shows one map of the e-map as a graphics scene and keeps its hot spots in step with the map.info
 * elements they stand for. CMapScene loads the map picture with a margin around it. It builds a
 * CMapLabelItem for each IDEV child and a CMapImageItem for each IIMG child of a SCENE element,
 * and files each under its hot-spot key in m_items. AddItem writes new elements for drops, and
 * removeItem deletes an element together with its item. Each item emits its clicks, moves and
 * removal requests, which ConnectToScene routes into the scene once Place has added the item.
 * Items share the scene's clock, which times their alarm blink.
 */
#include "emap/MapScene.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/XmlFile.h"
#include "emap/MapInfoFile.h"

#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimerEvent>

#include <climits>
#include <tinyxml.h>

// The threshold is QtWarningMsg, so the scene's qCDebug output stays silent unless the category is
// enabled.
Q_LOGGING_CATEGORY(lcMapScene, "ovx.emap.scene", QtWarningMsg)

// Outside any namespace, as the resource initialiser must be.
static void InitEmapResourceFile()
{
    // Registers the resources compiled under the name emap, which hold the ":/images/..." pictures
    // the items and the view draw.
    Q_INIT_RESOURCE(emap);
}

void EMapInitResources()
{
    // The function-local static is initialised once, on the first call, in a thread-safe way since
    // C++11. Later calls from item, scene and view constructors therefore do nothing.
    static const bool done = (InitEmapResourceFile(), true);
    Q_UNUSED(done);
}

namespace {

// The label name of a device: its name, or its address when the name is
// empty, as UTF-8; empty for an unknown device.
bool DeviceLabelName(int id, QString *name)
{
    // Returns false and leaves *name untouched when there is no data center or it has no device
    // with that id. UpdateText then shows the bare id number instead.
    CDataCenter *dc = CDataCenter::GetInstance();
    const std::optional<DEVICE_INFO> device = dc ? dc->CopyDevice(id) : std::nullopt;
    if (!device)
        return false;
    *name = DeviceDisplayName(*device);
    return true;
}

bool DeviceExists(int id)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    // True only when a data center exists and gives a non-null device for the id.
    // RemoveLostDevices calls it with the device id taken from the hot-spot key.
    return dc && dc->GetDevice(id);
}

bool IsElement(const TiXmlElement *e, const char *name)
{
    // Compares the tag name exactly. A null element never matches, so callers can pass child
    // pointers unchecked.
    return e && e->ValueStr() == name;
}

} // namespace

// ---------------------------------------------------------------- CMapLabelItem

CMapLabelItem::CMapLabelItem(TiXmlElement *node, bool editable, QGraphicsItem *parent)
    : QGraphicsWidget(parent)
    , m_node(node)
{
    // Init must run first. UpdateText ends in SetText, whose geometry change measures the text
    // with the font metrics that Init creates.
    Init(editable);
    UpdateText();
}

CMapLabelItem::CMapLabelItem(const QString &text, bool editable, QGraphicsItem *parent)
    : QGraphicsWidget(parent)
{
    Init(editable);
    // A free label: m_node stays null, so UpdateText, RemoveElement and the position write-back on
    // release all do nothing for it.
    SetText(text);
}

CMapLabelItem::~CMapLabelItem()
{
    // A blink still running at destruction has its timer killed here.
    if (m_timerId)
        killTimer(m_timerId);
}

// Shared setup of both constructors. ItemIgnoresTransformations keeps the label at its pixel size
// whatever the view's zoom, so boundingRect and the rectangles below are pixel offsets around the
// item's position. TextWidth measures with the metrics of the font the item has at this point.
void CMapLabelItem::Init(bool editable)
{
    EMapInitResources();
    m_bEditable = editable;
    m_clock = CClock::System();
    // A placeholder until SetText or UpdateText gives the real text.
    m_text = QStringLiteral("new item");
    m_textColor = Qt::white;
    setAcceptHoverEvents(true);
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setFlag(QGraphicsItem::ItemIgnoresTransformations);
    m_fontMetrics = std::make_unique<QFontMetrics>(font());
}

void CMapLabelItem::SetClock(std::shared_ptr<CClock> clock)
{
    // A null argument falls back to the system clock rather than clearing the clock, so BlinkTick
    // can call m_clock unchecked.
    m_clock = clock ? std::move(clock) : CClock::System();
}

void CMapLabelItem::SetText(const QString &text)
{
    // Must come before the text changes, because boundingRect depends on the text width. The scene
    // then updates its index and repaints the old area.
    prepareGeometryChange();
    m_text = text;
    update();
}

int CMapLabelItem::TextWidth() const
{
    return m_fontMetrics->horizontalAdvance(m_text);
}

// Builds "name:channel" from the element. The channel is stored zero-based and shown one-based,
// and a missing channel shows 0. Example: id 7, channel 2, channelType 1 gives "<name of 7>:3".
// With channelType 0 (alarm) it gives the name, a colon, the translated alarm-channel word and 3,
// with no separator between word and number. A missing channelType leaves m_kind as it was.
void CMapLabelItem::UpdateText()
{
    if (!m_node)
        return;
    int channel = 0;
    if (m_node->QueryIntAttribute("channel", &channel) == TIXML_SUCCESS)
        channel += 1;
    else
        channel = 0;
    const int id = CMapInfoFile::Attribute(m_node, "id", 0);
    int channelType = 0;
    if (m_node->QueryIntAttribute("channelType", &channelType) == TIXML_SUCCESS)
        m_kind = channelType;

    QString name;
    if (!DeviceLabelName(id, &name))
        name = QString::number(id);
    if (m_kind != KIND_ALARM)
        SetText(QStringLiteral("%1:%2").arg(name, QString::number(channel)));
    else
        SetText(QStringLiteral("%1:%2%3")
                    .arg(name, CInitLanguage::Instance()->GetString(QStringLiteral("Emap.Alarm Channel")),
                         QString::number(channel)));
}

QRect CMapLabelItem::TextRect() const
{
    // The text starts 12 px right of the origin, past the 16 px icon at IconPos (-8, -18). Its 21
    // px height spans y -20 to 0, so it sits above the item's position.
    return QRect(12, -20, TextWidth(), 21);
}

QRect CMapLabelItem::CloseRect() const
{
    // Example: a 50 px text gives (60, -18, 16, 16), just right of the text. A read-only item gets
    // an empty rectangle, so mousePressEvent finds no close mark to hit.
    return m_bEditable ? QRect(TextWidth() + 10, -18, 16, 16) : QRect(0, 0, 0, 0);
}

void CMapLabelItem::DrawIcon(QPainter *painter)
{
    // Only KIND_ALARM gets the alarm picture; every other kind drawn by this class gets the camera
    // picture.
    painter->drawPixmap(IconPos(), QPixmap(m_kind != KIND_ALARM ? QStringLiteral(":/images/map_camera.png")
                                                                : QStringLiteral(":/images/map_Alarm.png")));
}

QRectF CMapLabelItem::boundingRect() const
{
    // Covers icon, text and close mark, from x -10 to text width + 30 and y -21 to 5. Example: a
    // 50 px text gives a 90 x 26 box.
    return QRectF(-10, -21, TextWidth() + 40, 26);
}

QPainterPath CMapLabelItem::shape() const
{
    QPainterPath path;
    // Hit testing and hover use the ellipse inscribed in the bounding box, so the corners of the
    // plate take no clicks.
    path.addEllipse(boundingRect());
    return path;
}

void CMapLabelItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // The plate is inset 1 px at the left and top and 4 px at the right and bottom.
    const QRectF plate = boundingRect().adjusted(1, 1, -4, -4);
    painter->setFont(font());
    painter->setPen(Qt::black);
    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    // The plate is drawn at 60% opacity. Opacity returns to full before the icon and text, so they
    // are drawn opaque.
    painter->setOpacity(0.6);
    // A pressed item shifts everything drawn after this 2 px down and right, a hovered one 2 px up
    // and left, including the icon, text and close mark.
    if (option->state & QStyle::State_Sunken)
        painter->translate(2, 2);
    else if (option->state & QStyle::State_MouseOver)
        painter->translate(-2, -2);
    painter->drawRoundedRect(plate, 3, 3, Qt::AbsoluteSize);
    painter->setOpacity(1);
    DrawIcon(painter);
    painter->setPen(QColor(m_textColor));
    painter->drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    // The close mark shows only in edit mode and only while the mouse is over the item.
    if (m_bEditable && (option->state & QStyle::State_MouseOver))
        painter->drawPixmap(CloseRect().topLeft(),
                            QPixmap(CAppContext::Instance()->GetIconPath(QStringLiteral("close_white"),
                                                                        QStringLiteral("MainWnd"))));
}

void CMapLabelItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    // Repaints on leave so the hover-only offset and close mark drawn in paint are cleared.
    update();
    QGraphicsWidget::hoverLeaveEvent(event);
}

void CMapLabelItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting the press makes this item the mouse grabber, so the move and release of this press
    // come here.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        if (CloseRect().contains(event->pos().toPoint())) {
            // Asked for after the press is over: the scene deletes the item.
            // Its release is no move.
            m_bRemoving = true;
            // The call is queued with this item as context, so Qt drops it if the item is
            // destroyed first. The lambda checks scene() again, because the item may have left its
            // scene by the time it runs.
            QMetaObject::invokeMethod(
                this,
                [this]() {
                    if (scene())
                        emit itemRmoved(m_index);
                },
                Qt::QueuedConnection);
            return;
        }
        // Only an editable item starts a drag. The position and scene point at the press are the
        // base that mouseMoveEvent adds the offset to.
        m_bDragging = m_bEditable;
        m_pressPos = pos();
        m_pressScenePos = event->scenePos();
        // Each click goes out in three forms: bare, with the hot-spot key, and with the item's
        // address. ConnectToScene forwards them to the scene.
        emit Clicked();
        emit Clicked(m_index);
        emit Clicked(static_cast<void *>(this));
    } else if (event->button() == Qt::RightButton) {
        emit RClicked();
        emit RClicked(m_index);
        emit RClicked(static_cast<void *>(this));
    }
}

void CMapLabelItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // New position = position at press + scene distance moved. Example: pressed at item position
    // (100, 50) with the cursor at scene (120, 60); the cursor now at (150, 40) gives (130, 30).
    // Working from the press values avoids drift from summing small steps.
    if (m_bEditable && m_bDragging)
        setPos(m_pressPos + (event->scenePos() - m_pressScenePos));
}

void CMapLabelItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_bDragging = false;
    // After a press on the close mark, the release neither writes the element nor reports a move.
    if (m_bRemoving)
        return;
    if (m_bEditable && event->button() == Qt::LeftButton) {
        if (m_node) {
            // The rounded position goes back into posx and posy, which LoadScene reads on the next
            // load. A free label has no element but still emits itemMoved, which reaches the
            // scene's itemChanged.
            m_node->SetAttribute("posx", qRound(pos().x()));
            m_node->SetAttribute("posy", qRound(pos().y()));
        }
        emit itemMoved();
    }
    update();
}

void CMapLabelItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit DoubleClicked();
        emit DoubleClicked(m_index);
        emit DoubleClicked(static_cast<void *>(this));
    }
    update();
}

void CMapLabelItem::start(int)
{
    // The loop count is ignored; the blink runs until stop.
    start();
}

void CMapLabelItem::start()
{
    // A second start while blinking keeps the first start time, so the colour phase does not
    // restart.
    if (m_timerId)
        return;
    m_blinkStartMs = m_clock->NowMs();
    m_timerId = startTimer(kBlinkMs);
}

void CMapLabelItem::stop(int)
{
    stop();
}

void CMapLabelItem::stop()
{
    // Can be called when nothing blinks; it then only resets the colour to white and repaints.
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    m_textColor = Qt::white;
    update();
}

void CMapLabelItem::BlinkTick()
{
    // A call after stop changes nothing, even when it comes directly through the public slot.
    if (!m_timerId)
        return;
    // The n-th blink step since the start: odd yellow, even green. A tick a
    // little early still counts as its step.
    const qint64 step = qMax<qint64>(1, (m_clock->NowMs() - m_blinkStartMs + kBlinkMs / 2) / kBlinkMs);
    m_textColor = (step % 2) ? Qt::yellow : Qt::green;
    update();
}

void CMapLabelItem::timerEvent(QTimerEvent *event)
{
    // Only this item's blink timer drives BlinkTick; any other timer goes to the base class.
    if (event->timerId() == m_timerId)
        BlinkTick();
    else
        QGraphicsWidget::timerEvent(event);
}

void CMapLabelItem::ConnectToScene()
{
    CMapScene *s = qobject_cast<CMapScene *>(scene());
    // Does nothing outside a CMapScene, so it must run after the item was added, as Place does.
    // m_bConnected keeps repeat calls from adding duplicate connections.
    if (!s || m_bConnected)
        return;
    m_bConnected = true;
    connect(this, qOverload<>(&CMapLabelItem::Clicked), s, qOverload<>(&CMapScene::itemClicked));
    connect(this, qOverload<int>(&CMapLabelItem::Clicked), s, qOverload<int>(&CMapScene::itemClicked));
    connect(this, qOverload<void *>(&CMapLabelItem::Clicked), s, qOverload<void *>(&CMapScene::itemClicked));
    connect(this, qOverload<>(&CMapLabelItem::DoubleClicked), s, qOverload<>(&CMapScene::itemDoubleClicked));
    connect(this, qOverload<int>(&CMapLabelItem::DoubleClicked), s, qOverload<int>(&CMapScene::itemDoubleClicked));
    connect(this, qOverload<void *>(&CMapLabelItem::DoubleClicked), s,
            qOverload<void *>(&CMapScene::itemDoubleClicked));
    connect(this, qOverload<>(&CMapLabelItem::RClicked), s, qOverload<>(&CMapScene::itemRClicked));
    connect(this, qOverload<int>(&CMapLabelItem::RClicked), s, qOverload<int>(&CMapScene::itemRClicked));
    // The pointer form of a right click goes out as the scene's itemClicked(void*).
    connect(this, qOverload<void *>(&CMapLabelItem::RClicked), s, qOverload<void *>(&CMapScene::itemClicked));
    // A close-mark removal reaches CMapScene::removeItem(int), which uses sender() to remove this
    // very item, whatever its key.
    connect(this, &CMapLabelItem::itemRmoved, s, qOverload<int>(&CMapScene::removeItem));
    connect(this, &CMapLabelItem::itemMoved, s, &CMapScene::itemChanged);
}

void CMapLabelItem::RemoveElement()
{
    if (!m_node)
        return;
    // TinyXML's RemoveChild unlinks the element and deletes it.
    if (TiXmlNode *parent = m_node->Parent())
        parent->RemoveChild(m_node);
    else
        delete m_node;
    // Clearing m_node makes a second call, a later release and UpdateText leave the freed element
    // alone.
    m_node = nullptr;
}

// ---------------------------------------------------------------- CMapImageItem

CMapImageItem::CMapImageItem(TiXmlElement *node, bool editable, QGraphicsItem *parent)
    : CMapLabelItem(node, editable, parent)
{
    // The base constructor already ran UpdateText with the kind it had then. Here kind and text
    // are set again as a map link, from the translated "Map" word and the element's name
    // attribute.
    SetKind(KIND_MAP);
    SetText(QStringLiteral("%1:%2").arg(CInitLanguage::Instance()->GetString(QStringLiteral("Map")),
                                        AttributeText(node, "name")));
}

CMapImageItem::CMapImageItem(const QString &text, bool editable, QGraphicsItem *parent)
    : CMapLabelItem(text, editable, parent)
{
    // A free map link: kind only, text as given.
    SetKind(KIND_MAP);
}

void CMapImageItem::DrawIcon(QPainter *painter)
{
    // Same icon position as the base class, with the map picture.
    painter->drawPixmap(IconPos(), QPixmap(QStringLiteral(":/images/map_scene.png")));
}

// ---------------------------------------------------------------- CMapScene

CMapScene::CMapScene(QObject *parent, bool editable)
    : QGraphicsScene(parent)
    , m_bEditable(editable)
    , m_clock(CClock::System())
{
    EMapInitResources();
}

CMapScene::CMapScene(const QString &picture, QObject *parent, bool editable)
    : CMapScene(parent, editable)
{
    // A failed load leaves the scene without a picture; the constructor cannot report it.
    SetBackground(picture);
}

// QGraphicsScene's own destructor runs after this body and deletes the items. The disconnect keeps
// their signals from reaching scene slots during that.
CMapScene::~CMapScene()
{
    // The items go with the scene; none may report back into it any more.
    for (QGraphicsItem *item : items())
        if (QGraphicsObject *object = item->toGraphicsObject())
            disconnect(object, nullptr, this, nullptr);
}

void CMapScene::SetMapsFolder(const QString &folder)
{
    // Example: "maps" becomes "maps/", so file names can be appended directly. "maps/" and empty
    // stay as they are, and empty means the user's maps folder in MapsFolder.
    m_mapsFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString CMapScene::MapsFolder() const
{
    return m_mapsFolder.isEmpty() ? CMapInfoFile::UserMapsFolder() : m_mapsFolder;
}

void CMapScene::SetClock(std::shared_ptr<CClock> clock)
{
    // The new clock is handed to each label item already in the scene; Place hands it to later
    // items.
    m_clock = clock ? std::move(clock) : CClock::System();
    for (QGraphicsItem *item : items())
        if (CMapLabelItem *label = qobject_cast<CMapLabelItem *>(item->toGraphicsObject()))
            label->SetClock(m_clock);
}

bool CMapScene::SetBackground(const QString &fileName)
{
    // A picture of map.info is a bare file name in the maps folder.
    const bool bare = !fileName.isEmpty() && QFileInfo(fileName).fileName() == fileName
                      && fileName != QLatin1String(".") && fileName != QLatin1String("..");
    QPixmap picture;
    if (bare)
        picture.load(MapsFolder() + fileName);
    // On failure the old picture and background item stay as they were.
    if (picture.isNull()) {
        qCDebug(lcMapScene) << QStringLiteral("Load picture from %1 false!").arg(fileName);
        return false;
    }
    m_background = picture;
    // The old background item is taken out through the base class, because this class's
    // removeItem(QGraphicsItem*) handles hot spots and emits change signals.
    if (m_backgroundItem) {
        QGraphicsScene::removeItem(m_backgroundItem);
        delete m_backgroundItem;
        m_backgroundItem = nullptr;
    }
    // Example: a 1000 x 800 picture gives the scene rect (-500, -500, 2000, 1800).
    setSceneRect(-kMargin, -kMargin, m_background.width() + 2 * kMargin, m_background.height() + 2 * kMargin);
    m_backgroundItem = addPixmap(m_background);
    // The picture sits at the origin, so picture pixels and scene coordinates coincide; the hot
    // spots' posx and posy rely on that.
    m_backgroundItem->setPos(0, 0);
    return true;
}

CMapLabelItem *CMapScene::Place(CMapLabelItem *item, int x, int y)
{
    // The order matters. The clock is set first so a later blink reads the scene's clock, and
    // addItem comes before ConnectToScene, which needs scene().
    item->SetClock(m_clock);
    item->setPos(x, y);
    addItem(item);
    item->ConnectToScene();
    return item;
}

void CMapScene::LoadScene(TiXmlElement *scene)
{
    if (!scene)
        return;
    // Only IDEV and IIMG children get hot spots.
    for (TiXmlElement *e = scene->FirstChildElement(); e; e = e->NextSiblingElement()) {
        CMapLabelItem *item = nullptr;
        if (IsElement(e, "IDEV"))
            item = new CMapLabelItem(e, m_bEditable);
        else if (IsElement(e, "IIMG"))
            item = new CMapImageItem(e, m_bEditable);
        else
            continue; // other children stay in the document
        // Without position the hot spot sits at the picture's corner.
        Place(item, CMapInfoFile::Attribute(e, "posx", 0), CMapInfoFile::Attribute(e, "posy", 0));
        const int key = CMapInfoFile::HotSpotKey(e);
        if (key < 0)
            continue; // stays on the map without key
        // With a duplicate key the later element takes the key, and the earlier item gets index 0.
        if (QGraphicsWidget *previous = m_items.value(key))
            if (CMapLabelItem *label = qobject_cast<CMapLabelItem *>(previous))
                label->SetIndex(0); // stays on the map without key
        m_items.insert(key, item);
        item->SetIndex(key);
    }
    // The scene node is set only after the loop; until a scene is loaded, AddItem refuses drops.
    // pictureId comes from the element's id attribute.
    m_sceneNode = scene;
    pictureId = CMapInfoFile::Attribute(scene, "id", 0);
}

bool CMapScene::AddItem(TiXmlElement *source, int x, int y)
{
    int id = 0;
    // A source without an integer id is refused, and nothing is written.
    if (!source || source->QueryIntAttribute("id", &id) != TIXML_SUCCESS)
        return false;
    const int key = CMapInfoFile::HotSpotKey(source);
    // A key already in use is refused, so one channel appears at most once per keyed map.
    if (key < 0 || m_items.contains(key))
        return false;
    // Without a map element there is no place for the new element.
    if (!m_sceneNode)
        return false;

    CMapLabelItem *item = nullptr;
    // An IDEV is itself moved into the document: its position is written, its hot spot placed,
    // then it is linked under the scene node, which takes ownership.
    if (IsElement(source, "IDEV")) {
        source->SetAttribute("posx", x);
        source->SetAttribute("posy", y);
        item = Place(new CMapLabelItem(source, m_bEditable), x, y);
        m_sceneNode->LinkEndChild(source);
    } else {
        if (CMapInfoFile::Attribute(m_sceneNode, "id", INT_MIN) == id)
            return false; // the picture of this very map
        // Otherwise the source is an entry of the picture list. It stays there, and a new IIMG
        // with id, position and, if present, name is linked instead.
        TiXmlElement *link = new TiXmlElement("IIMG");
        link->SetAttribute("id", id);
        link->SetAttribute("posx", x);
        link->SetAttribute("posy", y);
        if (const char *name = source->Attribute("name"))
            link->SetAttribute("name", name);
        m_sceneNode->LinkEndChild(link);
        item = Place(new CMapImageItem(link, m_bEditable), x, y);
    }
    m_items.insert(key, item);
    item->SetIndex(key);
    // The map itself is passed by reference; the view connects this signal to its thumbnail.
    emit updateItems(m_items);
    return true;
}

void CMapScene::removeItem(QGraphicsItem *item)
{
    // Null items and items of other scenes are left alone.
    if (!item || item->scene() != this)
        return;
    // For a hot spot, the element is deleted from the document. The key entry is dropped only if
    // it still points at this item, so an item that lost its key to a duplicate leaves the current
    // holder in place. Signals are cut and the blink stopped before the item leaves the scene.
    if (CMapLabelItem *label = qobject_cast<CMapLabelItem *>(item->toGraphicsObject())) {
        label->RemoveElement();
        auto it = m_items.find(label->Index());
        if (it != m_items.end() && it.value() == label)
            m_items.erase(it);
        disconnect(label, nullptr, this, nullptr);
        label->stop();
    }
    QGraphicsScene::removeItem(item);
    // Later: the item may be inside one of its own events or signals.
    if (QGraphicsObject *object = item->toGraphicsObject())
        object->deleteLater();
    else
        delete item;
    // Both signals also fire for items that are not hot spots.
    emit itemChanged();
    emit updateItems(m_items);
}

void CMapScene::removeItem(int index)
{
    // A hot spot that asks for its own removal is removed itself, also when
    // it is on the map without key.
    if (CMapLabelItem *asking = qobject_cast<CMapLabelItem *>(sender())) {
        if (asking->scene() == this)
            removeItem(static_cast<QGraphicsItem *>(asking));
        return;
    }
    // Otherwise the key is looked up; an unknown key does nothing.
    if (QGraphicsWidget *item = m_items.value(index))
        removeItem(static_cast<QGraphicsItem *>(item));
}

void CMapScene::removeAll()
{
    // Each pass drops the first entry: directly when it is null or no longer in this scene,
    // otherwise through removeItem, which erases it.
    while (!m_items.isEmpty()) {
        QGraphicsWidget *first = m_items.first();
        if (!first || first->scene() != this) {
            m_items.erase(m_items.begin());
            continue;
        }
        removeItem(static_cast<QGraphicsItem *>(first));
    }
}

void CMapScene::RemoveLostDevices()
{
    // Collected first and removed afterwards, because removeItem erases from m_items and would
    // invalidate this iteration. The device id is key >> 10; for example key 7 * 1024 + 512 + 2 =
    // 7682 gives 7. Map links are skipped.
    QList<QGraphicsWidget *> lost;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const CMapLabelItem *label = qobject_cast<const CMapLabelItem *>(it.value());
        if (!label || label->Kind() == CMapLabelItem::KIND_MAP)
            continue;
        if (!DeviceExists(it.key() >> 10))
            lost << it.value();
    }
    for (QGraphicsWidget *item : lost)
        removeItem(static_cast<QGraphicsItem *>(item));
}

void CMapScene::DeleteElement()
{
    if (!m_sceneNode)
        return;
    // The hot spots' elements go with the map element.
    for (QGraphicsItem *item : items())
        if (CMapLabelItem *label = qobject_cast<CMapLabelItem *>(item->toGraphicsObject()))
            label->DetachNode();
    if (TiXmlNode *parent = m_sceneNode->Parent())
        parent->RemoveChild(m_sceneNode);
    else
        delete m_sceneNode;
    m_sceneNode = nullptr;
}

CMapLabelItem *CMapScene::AddLabel(const QString &text, QPoint pos)
{
    // A free label has no element and no key. It is not in m_items, so removal by key and
    // RemoveLostDevices never reach it.
    return Place(new CMapLabelItem(text, m_bEditable), pos.x(), pos.y());
}

// QGraphicsScene's default leaves the drag ignored when no item under the cursor takes drops,
// which is the case everywhere on the map.
void CMapScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    // Every position takes drops; the view places them.
    event->accept();
}
