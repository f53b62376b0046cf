/*
 * Checks CMapScene, which turns one SCENE element of a CMapInfoFile into hot spots, and
 * CMapLabelItem, the label drawn for each hot spot. MapFixture builds a document with pictures
 * 10001 and 10002, writes an 800 × 600 hall.png and loads the map of 10001 into a scene. AddItem,
 * LoadScene, removal and DeleteElement are then checked against two things: the scene's Items,
 * keyed as HotSpotKey computes, and the children of the SCENE element. ViewFixture puts the scene
 * in a real QGraphicsView so that presses, moves and releases travel through Qt's event path to
 * the items and come out as the scene's signals. Device names come from the CDataCenter singleton
 * filled in initTestCase.
 */
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "emap/MapInfoFile.h"
#include "emap/MapScene.h"

#include <QGraphicsView>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Puts a device with this id, name and address into the CDataCenter singleton, which labels and
// RemoveLostDevices consult. The strings are copied into the char arrays of DEVICE_INFO.
void StoreDevice(int id, const char *name, const char *address)
{
    DEVICE_INFO d;
    d.nID = id;
    std::strcpy(d.szDevName, name);
    std::strcpy(d.szAddress, address);
    CDataCenter::GetInstance()->StoreDevice(d);
}

// A document with one picture "hall.png" (800 x 600) in its maps folder and
// its map, and a scene loaded from that map.
struct MapFixture
{
    // Holds both the picture file and map.info; it is removed together with the fixture.
    QTemporaryDir dir;
    CMapInfoFile file;
    // IMG of Hall, id 10001, the picture whose map the scene shows.
    TiXmlElement *picture = nullptr;
    // SCENE element for 10001 inside file. The scene reads and writes hot spots here.
    TiXmlElement *sceneElement = nullptr;
    // Declared last, so it is destroyed first, before file frees the elements the scene points
    // into.
    std::unique_ptr<CMapScene> scene;

    // editable is passed on to CMapScene. children, if given, is markup for extra SCENE children,
    // copied in before LoadScene so the scene starts from them.
    explicit MapFixture(bool editable = true, const QByteArray &children = QByteArray())
    {
        QImage img(800, 600, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        img.save(dir.path() + QStringLiteral("/hall.png"));
        file.Open(dir.path());
        picture = file.AddPicture(QStringLiteral("Hall"), QStringLiteral("hall.png"), {});
        // Yard gets id 10002 but no image file; it only serves as a picture to link to.
        file.AddPicture(QStringLiteral("Yard"), QStringLiteral("yard.png"), {});
        sceneElement = file.AddScene(10001);
        if (!children.isEmpty()) {
            TiXmlDocument extra;
            // The extra markup is wrapped in a dummy root so that several sibling elements parse
            // as one document. InsertEndChild copies each child into the map.
            extra.Parse(("<X>" + children + "</X>").constData());
            for (TiXmlElement *e = extra.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
                sceneElement->InsertEndChild(*e);
        }
        // The scene has no parent; the unique_ptr owns it.
        scene = std::make_unique<CMapScene>(nullptr, editable);
        scene->SetMapsFolder(dir.path());
        scene->SetBackground(QStringLiteral("hall.png"));
        scene->LoadScene(sceneElement);
    }

    // Counts direct children of the map element with this tag, to see what reached or left the
    // document.
    int Children(const char *name) const
    {
        int n = 0;
        for (TiXmlElement *e = sceneElement->FirstChildElement(name); e; e = e->NextSiblingElement(name))
            ++n;
        return n;
    }
};

// Looks the hot spot up by key. A missing key or an item that is not a label gives null.
CMapLabelItem *Label(CMapScene &scene, int key)
{
    return qobject_cast<CMapLabelItem *>(scene.Items().value(key));
}

// A view at scale 1 showing the scene, for real mouse input.
struct ViewFixture
{
    QGraphicsView view;
    // Shows the scene at scale 1 in a 600 × 500 view. processEvents lets the show and the centring
    // take effect before any mouse event is sent.
    explicit ViewFixture(QGraphicsScene *scene)
    {
        view.setScene(scene);
        view.resize(600, 500);
        view.show();
        view.centerOn(200, 200);
        QCoreApplication::processEvents();
    }
    // Maps an item-local point to viewport pixels, where QTest mouse events must be aimed.
    QPoint At(const QGraphicsItem *item, QPointF local) const
    {
        return view.mapFromScene(item->mapToScene(local));
    }
};

} // namespace

class TestMapScene : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        StoreDevice(7, "Gate", "10.0.0.7");
        // Empty name, so labels for device 8 fall back to its address.
        StoreDevice(8, "", "10.0.0.8");
    }
    void cleanupTestCase()
    {
        // Deferred deletes run first, so removed hot spots are destroyed while the singletons
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CDataCenter::ReleaseInstance();
        CAppContext::DestroyInstance();
    }
    void pictureGivesTheSceneRectangle();
    void refusesBarePathsOnly();
    void dropsFileHotSpotsByKey();
    void dropsAMapPicture();
    void labels_data();
    void labels();
    void loadsTheMap();
    void closeMarkRemovesTheHotSpot();
    void releaseRewritesThePosition();
    void notEditableNeverMoves();
    void rightClickSignals();
    void blinking();
    void removeLostDevices();
    void removeAllAndDeleteElement();
};

void TestMapScene::pictureGivesTheSceneRectangle()
{
    MapFixture f;
    // The scene rectangle is the picture grown by 500 on every side: 800 + 2 × 500 = 1800 wide and
    // 600 + 2 × 500 = 1600 high, starting at (-500, -500).
    QCOMPARE(f.scene->sceneRect(), QRectF(-500, -500, 1800, 1600));
    QCOMPARE(f.scene->Pixmap().size(), QSize(800, 600));
    // A picture that does not load is refused and leaves the rectangle and the pixmap as they
    // were.
    QVERIFY(!f.scene->SetBackground(QStringLiteral("missing.png")));
    QCOMPARE(f.scene->sceneRect(), QRectF(-500, -500, 1800, 1600));
    // Setting it again replaces the picture item.
    QVERIFY(f.scene->SetBackground(QStringLiteral("hall.png")));
    int pixmaps = 0;
    for (QGraphicsItem *item : f.scene->items())
        pixmaps += item->type() == QGraphicsPixmapItem::Type ? 1 : 0;
    QCOMPARE(pixmaps, 1);
}

void TestMapScene::refusesBarePathsOnly()
{
    MapFixture f;
    QTemporaryDir outside;
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(outside.path() + QStringLiteral("/out.png")));
    // A relative path climbing out of the maps folder to a real image. Like the absolute path
    // below, it is refused, and the Hall pixmap stays.
    const QString escape = QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/out.png");
    QVERIFY(!f.scene->SetBackground(escape));
    QVERIFY(!f.scene->SetBackground(outside.path() + QStringLiteral("/out.png")));
    QCOMPARE(f.scene->Pixmap().size(), QSize(800, 600));
}

void TestMapScene::dropsFileHotSpotsByKey()
{
    MapFixture f;
    // updateItems is counted to see which AddItem calls changed the scene's item list.
    QSignalSpy updated(f.scene.get(), &CMapScene::updateItems);
    // Device 7, channel 2, video type: key 7 × 1024 + 512 + 2 = 7682.
    TiXmlElement *video = CMapInfoFile::NewDeviceElement(7, 2, 1);
    // The accepted element itself becomes the map's last child, with its position appended as posx
    // and posy.
    QVERIFY(f.scene->AddItem(video, 120, 80));
    QVERIFY(f.scene->Items().contains(7682));
    QCOMPARE(Label(*f.scene, 7682)->Index(), 7682);
    QCOMPARE(Label(*f.scene, 7682)->pos(), QPointF(120, 80));
    QCOMPARE(updated.count(), 1);
    // The element went into the map, attributes in writing order.
    QCOMPARE(f.sceneElement->LastChild(), video);
    TiXmlPrinter printer;
    video->Accept(&printer);
    QCOMPARE(QString::fromUtf8(printer.CStr()).trimmed(),
             QStringLiteral("<IDEV id=\"7\" channel=\"2\" channelType=\"1\" posx=\"120\" posy=\"80\" />"));

    // The same channel again is refused and adds no element.
    std::unique_ptr<TiXmlElement> again(CMapInfoFile::NewDeviceElement(7, 2, 1));
    // A refused element is not taken into the map, so the unique_ptr still frees it.
    QVERIFY(!f.scene->AddItem(again.get(), 300, 300));
    QCOMPARE(f.Children("IDEV"), 1);

    // As an alarm input it is another hot spot.
    TiXmlElement *alarm = CMapInfoFile::NewDeviceElement(7, 2, 0);
    // The QPoint overload places the item the same way.
    QVERIFY(f.scene->AddItem(alarm, QPoint(10, 10)));
    QVERIFY(f.scene->Items().contains(7170));
    QCOMPARE(f.Children("IDEV"), 2);

    // An element without id is refused.
    std::unique_ptr<TiXmlElement> noId(new TiXmlElement("IDEV"));
    QVERIFY(!f.scene->AddItem(noId.get(), 1, 1));
    // Two adds succeeded and two updateItems were emitted; the refused calls emitted nothing.
    QCOMPARE(updated.count(), 2);

    // The same channel on another map adds one there too.
    TiXmlElement *otherMap = f.file.AddScene(10002);
    // A second scene on map 10002, with no background set, accepts a key already used on map
    // 10001, so a key only has to be unique within one scene.
    CMapScene other(nullptr, true);
    other.LoadScene(otherMap);
    QVERIFY(other.AddItem(CMapInfoFile::NewDeviceElement(7, 2, 1), 5, 5));
    QCOMPARE(otherMap->FirstChildElement("IDEV") != nullptr, true);
}

void TestMapScene::dropsAMapPicture()
{
    MapFixture f;
    TiXmlElement *yard = f.file.FindPicture(10002);
    // Dropping an IMG element appends a new IIMG link with the picture's name; the IMG itself is
    // not inserted.
    QVERIFY(f.scene->AddItem(yard, 40, 50));
    TiXmlElement *link = f.sceneElement->FirstChildElement("IIMG");
    QVERIFY(link);
    TiXmlPrinter printer;
    link->Accept(&printer);
    QCOMPARE(QString::fromUtf8(printer.CStr()).trimmed(),
             QStringLiteral("<IIMG id=\"10002\" posx=\"40\" posy=\"50\" name=\"Yard\" />"));
    // A link's key is the picture id × 1024, here 10002 × 1024.
    CMapLabelItem *item = Label(*f.scene, 10002 * 1024);
    QVERIFY(qobject_cast<CMapImageItem *>(item));
    QCOMPARE(item->Kind(), int(CMapLabelItem::KIND_MAP));
    // Map links are labelled with the translated word for Map, a colon and the picture name.
    QCOMPARE(item->Text(), CInitLanguage::Instance()->GetString(QStringLiteral("Map")) + QStringLiteral(":Yard"));
    // The source picture is unchanged; a second link and a link to itself are refused.
    QVERIFY(!yard->Attribute("posx"));
    // Yard is already linked, and f.picture is the map's own picture 10001.
    QVERIFY(!f.scene->AddItem(yard, 1, 1));
    QVERIFY(!f.scene->AddItem(f.picture, 1, 1));
    QCOMPARE(f.Children("IIMG"), 1);
}

void TestMapScene::labels_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("channelType");
    QTest::addColumn<QString>("text");
    // Taken from the language table, so the rows compare against whatever translation is loaded.
    const QString alarm = CInitLanguage::Instance()->GetString(QStringLiteral("Emap.Alarm Channel"));
    // Channels are shown counted from 1, so channel 0 appears as 1.
    QTest::newRow("video channel 0 of Gate") << 7 << 0 << 1 << "Gate:1";
    QTest::newRow("alarm input 0 of Gate") << 7 << 0 << 0 << QStringLiteral("Gate:%1%2").arg(alarm, QStringLiteral("1"));
    QTest::newRow("third alarm channel") << 7 << 2 << 0 << QStringLiteral("Gate:%1%2").arg(alarm, QStringLiteral("3"));
    // Device 8 has an empty name, so its address is shown.
    QTest::newRow("device without name") << 8 << 1 << 1 << "10.0.0.8:2";
    // Device 42 is not stored, so its id is shown.
    QTest::newRow("unknown device") << 42 << 0 << 1 << "42:1";
}

void TestMapScene::labels()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(int, channelType);
    QFETCH(QString, text);
    std::unique_ptr<TiXmlElement> e(CMapInfoFile::NewDeviceElement(device, channel, channelType));
    // The label is built directly from the element, without a scene; false makes it not editable.
    CMapLabelItem item(e.get(), false);
    QCOMPARE(item.Text(), text);
    QCOMPARE(item.Kind(), channelType);
    const int width = QFontMetrics(item.font()).horizontalAdvance(text);
    // Geometry follows the text width. The box starts 10 left of and 21 above the origin and is 40
    // wider than the text and 26 high; the text starts at x 12.
    QCOMPARE(item.boundingRect(), QRectF(-10, -21, width + 40, 26));
    QCOMPARE(item.TextRect(), QRect(12, -20, width, 21));
    // A label that is not editable has no close mark, only an empty rectangle.
    QCOMPARE(item.CloseRect(), QRect(0, 0, 0, 0));
    CMapLabelItem editable(e.get(), true);
    // An editable label has a 16 × 16 close mark right of the text, at x = width + 10.
    QCOMPARE(editable.CloseRect(), QRect(width + 10, -18, 16, 16));
}

void TestMapScene::loadsTheMap()
{
    // The children are video channel 1 of device 7, an unknown NOTE, an alarm input of device 8
    // without a position, a link to 10002 carrying a stale name, and an IDEV without id.
    MapFixture f(true, "<IDEV id=\"7\" channel=\"1\" channelType=\"1\" posx=\"30\" posy=\"40\" />"
                       "<NOTE text=\"kept\" />"
                       "<IDEV id=\"8\" channel=\"0\" channelType=\"0\" />"
                       "<IIMG id=\"10002\" posx=\"7\" posy=\"8\" name=\"old name\" />"
                       "<IDEV channel=\"3\" posx=\"1\" posy=\"1\" />");
    QCOMPARE(f.scene->SceneNode(), f.sceneElement);
    // pictureId is read from the SCENE's id.
    QCOMPARE(f.scene->pictureId, 10001);
    // Keys 7681, 8192 and 10242048; the NOTE and the IDEV without id add none.
    QCOMPARE(f.scene->Items().keys(), (QList<int>{7 * 1024 + 512 + 1, 8 * 1024, 10002 * 1024}));
    QCOMPARE(Label(*f.scene, 7 * 1024 + 513)->pos(), QPointF(30, 40));
    // Without posx/posy: at (0, 0).
    QCOMPARE(Label(*f.scene, 8 * 1024)->pos(), QPointF(0, 0));
    // The link shows the picture's name as the link holds it.
    QVERIFY(Label(*f.scene, 10002 * 1024)->Text().endsWith(QStringLiteral(":old name")));
    // Other children stay in the document and make no hot spot; an IDEV
    // without id stays on the map without key.
    QVERIFY(f.sceneElement->FirstChildElement("NOTE"));
    int labels = 0;
    for (QGraphicsItem *item : f.scene->items())
        labels += qobject_cast<CMapLabelItem *>(item->toGraphicsObject()) ? 1 : 0;
    // Three keyed labels plus the IDEV without id, which is drawn but not listed in Items.
    QCOMPARE(labels, 4);
}

void TestMapScene::closeMarkRemovesTheHotSpot()
{
    MapFixture f;
    // Device 7, channel 0, video type: key 7 × 1024 + 512 + 0 = 7680.
    TiXmlElement *video = CMapInfoFile::NewDeviceElement(7, 0, 1);
    QVERIFY(f.scene->AddItem(video, 200, 200));
    // The QPointer turns null once the item is destroyed, which the case checks at its end.
    QPointer<CMapLabelItem> item = Label(*f.scene, 7 * 1024 + 512);
    ViewFixture v(f.scene.get());
    QSignalSpy clicked(f.scene.get(), qOverload<>(&CMapScene::itemClicked));
    QSignalSpy clickedKey(f.scene.get(), qOverload<int>(&CMapScene::itemClicked));
    QSignalSpy changed(f.scene.get(), &CMapScene::itemChanged);
    QSignalSpy updated(f.scene.get(), &CMapScene::updateItems);

    // Press and release on the centre of the close mark.
    QTest::mousePress(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, v.At(item, item->CloseRect().center()));
    QTest::mouseRelease(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, v.At(item, item->CloseRect().center()));
    // The removal runs once the press is over.
    QTRY_VERIFY(f.scene->Items().isEmpty());
    QCOMPARE(f.Children("IDEV"), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(updated.count(), 1);
    // A press on the close mark emits neither click signal.
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(clickedKey.count(), 0);
    // Once deferred deletes are flushed, the removed item no longer exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(item.isNull());
}

void TestMapScene::releaseRewritesThePosition()
{
    MapFixture f;
    TiXmlElement *video = CMapInfoFile::NewDeviceElement(7, 0, 1);
    QVERIFY(f.scene->AddItem(video, 200, 200));
    CMapLabelItem *item = Label(*f.scene, 7 * 1024 + 512);
    ViewFixture v(f.scene.get());
    QSignalSpy changed(f.scene.get(), &CMapScene::itemChanged);
    QSignalSpy clicked(f.scene.get(), qOverload<int>(&CMapScene::itemClicked));

    // (20, -8) lies inside TextRect (12, -20, width, 21) and away from the close mark, so the
    // press lands on the label body.
    const QPoint start = v.At(item, QPointF(20, -8));
    QTest::mousePress(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // A left press alone already emits itemClicked with the key.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 7 * 1024 + 512);
    // The move event is built by hand so that it carries the held left button.
    QMouseEvent move(QEvent::MouseMove, start + QPoint(30, 12), v.view.viewport()->mapToGlobal(start + QPoint(30, 12)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.view.viewport(), &move);
    QTest::mouseRelease(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 12));
    // At scale 1 the 30 × 12 pixel drag moves the item from (200, 200) to (230, 212), and the
    // element's posx and posy follow.
    QCOMPARE(item->pos(), QPointF(230, 212));
    QCOMPARE(CMapInfoFile::Attribute(video, "posx", 0), 230);
    QCOMPARE(CMapInfoFile::Attribute(video, "posy", 0), 212);
    QCOMPARE(changed.count(), 1);

    // A press and release without moving still rewrites and reports.
    const QPoint here = v.At(item, QPointF(20, -8));
    QTest::mousePress(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, here);
    QTest::mouseRelease(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, here);
    QCOMPARE(CMapInfoFile::Attribute(video, "posx", 0), 230);
    // The position stays 230, yet itemChanged is emitted a second time.
    QCOMPARE(changed.count(), 2);
}

void TestMapScene::notEditableNeverMoves()
{
    // Not editable: a drag neither moves the item nor touches the element, but presses and double
    // clicks still report.
    MapFixture f(false);
    TiXmlElement *video = CMapInfoFile::NewDeviceElement(7, 0, 1);
    QVERIFY(f.scene->AddItem(video, 200, 200));
    CMapLabelItem *item = Label(*f.scene, 7 * 1024 + 512);
    ViewFixture v(f.scene.get());
    QSignalSpy changed(f.scene.get(), &CMapScene::itemChanged);
    QSignalSpy clicked(f.scene.get(), qOverload<>(&CMapScene::itemClicked));
    QSignalSpy doubled(f.scene.get(), qOverload<int>(&CMapScene::itemDoubleClicked));
    const QPoint start = v.At(item, QPointF(20, -8));
    QTest::mousePress(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, start + QPoint(30, 12), v.view.viewport()->mapToGlobal(start + QPoint(30, 12)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.view.viewport(), &move);
    QTest::mouseRelease(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 12));
    QCOMPARE(item->pos(), QPointF(200, 200));
    QCOMPARE(CMapInfoFile::Attribute(video, "posx", 0), 200);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(clicked.count(), 1);
    QTest::mouseDClick(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(doubled.at(0).at(0).toInt(), 7 * 1024 + 512);
}

void TestMapScene::rightClickSignals()
{
    MapFixture f;
    QVERIFY(f.scene->AddItem(CMapInfoFile::NewDeviceElement(7, 1, 1), 200, 200));
    CMapLabelItem *item = Label(*f.scene, 7 * 1024 + 513);
    ViewFixture v(f.scene.get());
    // Spies on the plain and key forms of itemRClicked, and on the pointer forms of both
    // itemRClicked and itemClicked.
    QSignalSpy rclicked(f.scene.get(), qOverload<>(&CMapScene::itemRClicked));
    QSignalSpy rclickedKey(f.scene.get(), qOverload<int>(&CMapScene::itemRClicked));
    QSignalSpy rclickedPointer(f.scene.get(), qOverload<void *>(&CMapScene::itemRClicked));
    QSignalSpy clickedPointer(f.scene.get(), qOverload<void *>(&CMapScene::itemClicked));
    QTest::mousePress(v.view.viewport(), Qt::RightButton, Qt::NoModifier, v.At(item, QPointF(20, -8)));
    QCOMPARE(rclicked.count(), 1);
    QCOMPARE(rclickedKey.at(0).at(0).toInt(), 7 * 1024 + 513);
    // A right press emits the pointer form of itemClicked, not that of itemRClicked.
    QCOMPARE(rclickedPointer.count(), 0);
    QCOMPARE(clickedPointer.count(), 1);
    QCOMPARE(clickedPointer.at(0).at(0).value<void *>(), static_cast<void *>(item));
}

void TestMapScene::blinking()
{
    // A manual clock starting at 5000 ms and advanced by hand, so each BlinkTick sees an exact
    // elapsed time without any timer.
    auto clock = std::make_shared<CManualClock>(5000);
    MapFixture f;
    f.scene->SetClock(clock);
    QVERIFY(f.scene->AddItem(CMapInfoFile::NewDeviceElement(7, 0, 1), 200, 200));
    CMapLabelItem *item = Label(*f.scene, 7 * 1024 + 512);
    QCOMPARE(item->TextColor(), Qt::white);
    item->start();
    // A second start while already blinking. The colour checks below show the cycle goes on as
    // before.
    item->start(3);
    QVERIFY(item->IsBlinking());
    clock->AdvanceMs(400);
    item->BlinkTick();
    QCOMPARE(item->TextColor(), Qt::yellow);
    clock->AdvanceMs(400);
    item->BlinkTick();
    QCOMPARE(item->TextColor(), Qt::green);
    // The second start did not restart the cycle.
    clock->AdvanceMs(390);
    item->BlinkTick();
    QCOMPARE(item->TextColor(), Qt::yellow);
    // stop turns the text white at once.
    item->stop();
    QVERIFY(!item->IsBlinking());
    QCOMPARE(item->TextColor(), Qt::white);
    item->BlinkTick(); // a late tick changes nothing
    QCOMPARE(item->TextColor(), Qt::white);
    // stop with an argument on a stopped item also leaves the text white.
    item->stop(1);
    QCOMPARE(item->TextColor(), Qt::white);
}

void TestMapScene::removeLostDevices()
{
    // Device 9 is stored only for this case and removed again below, so its hot spots become lost.
    StoreDevice(9, "Doomed", "10.0.0.9");
    MapFixture f(true, "<IDEV id=\"7\" channel=\"0\" channelType=\"1\" posx=\"1\" posy=\"1\" />"
                       "<IDEV id=\"9\" channel=\"0\" channelType=\"1\" posx=\"2\" posy=\"2\" />"
                       "<IDEV id=\"9\" channel=\"1\" channelType=\"0\" posx=\"3\" posy=\"3\" />"
                       "<IIMG id=\"10002\" posx=\"4\" posy=\"4\" name=\"Yard\" />");
    // Removed after the fixture loaded the map, so the scene still holds both hot spots of device
    // 9.
    CDataCenter::GetInstance()->RemoveDevice(9);
    QSignalSpy changed(f.scene.get(), &CMapScene::itemChanged);
    // Only hot spots whose device the data center no longer knows are removed; device 7 and the
    // IIMG link stay.
    f.scene->RemoveLostDevices();
    QCOMPARE(f.scene->Items().keys(), (QList<int>{7 * 1024 + 512, 10002 * 1024}));
    QCOMPARE(f.Children("IDEV"), 1);
    QCOMPARE(CMapInfoFile::Attribute(f.sceneElement->FirstChildElement("IDEV"), "id", 0), 7);
    QCOMPARE(f.Children("IIMG"), 1);
    // One itemChanged per removed hot spot, and device 9 had two.
    QCOMPARE(changed.count(), 2);
}

void TestMapScene::removeAllAndDeleteElement()
{
    MapFixture f(true, "<IDEV id=\"7\" channel=\"0\" channelType=\"1\" posx=\"1\" posy=\"1\" />"
                       "<IIMG id=\"10002\" posx=\"4\" posy=\"4\" />"
                       "<IDEV channel=\"5\" />");
    // Removes every keyed hot spot and its element. The IDEV without id is not in Items, so it
    // stays in the map.
    f.scene->removeAll();
    QVERIFY(f.scene->Items().isEmpty());
    QCOMPARE(f.Children("IIMG"), 0);
    QCOMPARE(f.Children("IDEV"), 1); // the hot spot without key stays
    // An unknown key is ignored.
    f.scene->removeItem(12345); // no such key: nothing
    // Takes the SCENE element out of the document and clears the scene's pointer to it.
    f.scene->DeleteElement();
    QVERIFY(!f.scene->SceneNode());
    QVERIFY(!f.file.FindScene(10001));
    // The remaining hot spot no longer points into the document.
    for (QGraphicsItem *item : f.scene->items())
        if (CMapLabelItem *label = qobject_cast<CMapLabelItem *>(item->toGraphicsObject()))
            QCOMPARE(label->GetNode(), nullptr);
    // Without a map element nothing more is taken.
    std::unique_ptr<TiXmlElement> e(CMapInfoFile::NewDeviceElement(7, 3, 1));
    // With no map element to append to, the element is refused and the unique_ptr still owns it.
    QVERIFY(!f.scene->AddItem(e.get(), 1, 1));
}

QTEST_MAIN(TestMapScene)
#include "tst_mapscene.moc"
