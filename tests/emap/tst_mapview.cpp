// The map view: zoom, moves, maps shown and removed, drops from the device
// tree model and the picture list, alarms across maps.

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "emap/MapInfoFile.h"
#include "emap/MapScene.h"
#include "emap/MapView.h"
#include "emap/Thumbnail.h"
#include "mainwindow/devicemodels/MyDeviceListModeModel.h"
#include "support/DeviceTreeFixture.h"
#include "support/EmapFixture.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <tinyxml.h>

using namespace emaptest;

namespace {

// Map A (10001) holds device 7 channel 3; map B (10002) holds device 7
// channel 2, device 7 channel 3 and a link back to A; map C (10003) holds
// device 8 channel 0.
const QByteArray kMaps = "<SCENE id=\"10001\">"
                         "<IDEV id=\"7\" channel=\"3\" channelType=\"1\" posx=\"100\" posy=\"100\" />"
                         "</SCENE>"
                         "<SCENE id=\"10002\">"
                         "<IDEV id=\"7\" channel=\"2\" channelType=\"1\" posx=\"300\" posy=\"200\" />"
                         "<IDEV id=\"7\" channel=\"3\" channelType=\"1\" posx=\"500\" posy=\"500\" />"
                         "<IIMG id=\"10001\" posx=\"50\" posy=\"50\" name=\"Hall\" />"
                         "</SCENE>"
                         "<SCENE id=\"10003\">"
                         "<IDEV id=\"8\" channel=\"0\" channelType=\"1\" posx=\"600\" posy=\"400\" />"
                         "</SCENE>";

constexpr int kA = 10001;
constexpr int kB = 10002;
constexpr int kC = 10003;

int Key(int device, int type, int channel)
{
    return device * 1024 + type * 512 + channel;
}

struct ViewFixture
{
    QTemporaryDir dir;
    CMapInfoFile file;
    std::unique_ptr<CMapView> view;

    explicit ViewFixture(bool editable = true, const QByteArray &maps = kMaps)
    {
        WritePictures(dir.path());
        WriteFile(dir.path() + QStringLiteral("/map.info"), MapInfo(maps));
        file.Open(dir.path());
        view = std::make_unique<CMapView>(editable);
        view->SetMapsFolder(dir.path());
        view->resize(600, 500);
        view->SetMapInfo(file.MapInfo(), file.ImgInfo());
        view->show();
        QCoreApplication::processEvents();
    }

    QPoint ViewCentre() const { return view->mapToScene(view->viewport()->rect().center()).toPoint(); }
    QSlider *Slider() const { return view->Panel().slider; }
};

int Children(const TiXmlElement *scene, const char *name)
{
    int n = 0;
    for (const TiXmlElement *e = scene->FirstChildElement(name); e; e = e->NextSiblingElement(name))
        ++n;
    return n;
}

QModelIndex FindRow(QStandardItemModel &model, const QString &text)
{
    const QList<QStandardItem *> hits = model.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? QModelIndex() : hits.first()->index();
}

} // namespace

class TestMapView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        treetest::AddGroup(1, 1, "Site");
        treetest::AddDevice({7, 1, "Gate", 4, DEVICE_TYPE_DVR, 2});
        treetest::AddDevice({8, 1, "Door", 1});
    }
    void cleanupTestCase()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CDataCenter::ReleaseInstance();
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }

    void controlPanel();
    void loadsEveryMapAndShowsNone();
    void zoomSteps_data();
    void zoomSteps();
    void zoomLimits();
    void wheel_data();
    void wheel();
    void moves();
    void showAndRemoveMaps();
    void dropsTreeRows();
    void dropsOnlyDevicesAndChannelsOfTheClient();
    void dropsPictures();
    void readOnlyViewTakesNoDrops();
    void alarmSwitchesToAFreeMap();
    void alarmEndsAndDevicesGoingOffline();
    void hotSpotOfChecksThePointer();
};

void TestMapView::controlPanel()
{
    CMapView view(false);
    const CContralPanelForm &p = view.Panel();
    QCOMPARE(view.PanelWidget()->pos(), QPoint(10, 10));
    QCOMPARE(view.PanelWidget()->size(), QSize(56, 218));
    QCOMPARE(p.up->geometry(), QRect(20, 0, 16, 16));
    QCOMPARE(p.down->geometry(), QRect(20, 40, 16, 16));
    QCOMPARE(p.left->geometry(), QRect(10, 20, 16, 16));
    QCOMPARE(p.right->geometry(), QRect(30, 20, 16, 16));
    QCOMPARE(p.slider->geometry(), QRect(18, 72, 21, 131));
    QCOMPARE(p.smaller->geometry(), QRect(20, 200, 16, 16));
    QCOMPARE(p.larger->geometry(), QRect(20, 59, 16, 16));
    QCOMPARE(p.slider->orientation(), Qt::Vertical);
    QCOMPARE(p.slider->minimum(), 1);
    QCOMPARE(p.slider->maximum(), 100);
    QCOMPARE(p.slider->value(), 50);
    QCOMPARE(p.up->focusPolicy(), Qt::NoFocus);
    QVERIFY(!p.up->icon().isNull());
    QCOMPARE(view.Zoom(), 50.0);
    QCOMPARE(view.dragMode(), QGraphicsView::ScrollHandDrag);
    QVERIFY(view.Thumbnail());
    QVERIFY(!view.CurrentScene());
}

void TestMapView::loadsEveryMapAndShowsNone()
{
    ViewFixture f;
    QCOMPARE(f.view->SceneIds(), (QList<int>{kA, kB, kC}));
    QVERIFY(!f.view->CurrentScene());
    QVERIFY(f.view->Picture().isNull());
    QCOMPARE(f.view->CurrentMapId(), 0);
    QVERIFY(f.view->Scene(kB)->Items().contains(Key(7, 1, 2)));
    QCOMPARE(f.view->FindMapSource(kC), f.file.FindPicture(kC));
    QVERIFY(!f.view->FindMapSource(4711));

    // A map whose picture does not load, or that has no picture entry, gets no scene.
    ViewFixture broken(true, "<SCENE id=\"10001\" /><SCENE id=\"10009\" /><SCENE />");
    QFile::remove(broken.dir.path() + QStringLiteral("/hall.png"));
    broken.view->SetMapInfo(broken.file.MapInfo(), broken.file.ImgInfo());
    QVERIFY(broken.view->SceneIds().isEmpty());
    // Every SCENE element stays in the document.
    QCOMPARE(Children(broken.file.MapInfo(), "SCENE"), 3);
}

void TestMapView::zoomSteps_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<double>("scale");
    QTest::newRow("50 to 51") << QList<int>{51} << 1.125;
    QTest::newRow("50 to 40") << QList<int>{40} << std::pow(1.125, -10);
    QTest::newRow("to 40 and back to 50") << QList<int>{40, 50} << 1.0;
    QTest::newRow("to 100") << QList<int>{100} << std::pow(1.125, 50);
}

void TestMapView::zoomSteps()
{
    QFETCH(QList<int>, steps);
    QFETCH(double, scale);
    ViewFixture f;
    f.view->ShowScene(kA);
    QSignalSpy zoomed(f.view.get(), &CMapView::zoomChanged);
    for (int step : steps)
        f.Slider()->setValue(step);
    QCOMPARE(f.view->Zoom(), double(steps.last()));
    QVERIFY(qAbs(f.view->transform().m11() / scale - 1) < 1e-9);
    QVERIFY(qAbs(f.view->transform().m22() / scale - 1) < 1e-9);
    QCOMPARE(zoomed.count(), steps.size());
    QCOMPARE(zoomed.last().at(0).toInt(), steps.last());
    if (steps == QList<int>{40})
        QVERIFY(qAbs(f.view->transform().m11() - 0.308) < 0.001);
}

void TestMapView::zoomLimits()
{
    ViewFixture f;
    // No picture, no zoom; the slider keeps its value.
    f.Slider()->setValue(60);
    QCOMPARE(f.view->Zoom(), 50.0);
    QCOMPARE(f.view->transform().m11(), 1.0);
    QCOMPARE(f.Slider()->value(), 60);

    f.Slider()->setValue(50);
    f.view->ShowScene(kA);
    f.Slider()->setValue(100);
    const QTransform atTop = f.view->transform();
    f.view->Panel().larger->click();
    QCOMPARE(f.view->Zoom(), 100.0);
    QCOMPARE(f.view->transform(), atTop);
    f.view->Panel().smaller->click();
    QCOMPARE(f.view->Zoom(), 99.0);
    f.Slider()->setValue(1);
    f.view->on_zoomSmaller();
    QCOMPARE(f.view->Zoom(), 1.0);
    // Out of range values never reach the view's scale.
    f.view->on_zoomChanged(0);
    f.view->on_zoomChanged(101);
    QCOMPARE(f.view->Zoom(), 1.0);
}

void TestMapView::wheel_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("zoom");
    QTest::newRow("one notch away") << 120 << 49.0;
    QTest::newRow("half a notch away") << 60 << 49.0;
    QTest::newRow("one notch towards") << -120 << 51.0;
    QTest::newRow("half a notch towards") << -60 << 50.0;
    QTest::newRow("three notches away") << 360 << 47.0;
}

void TestMapView::wheel()
{
    QFETCH(int, delta);
    QFETCH(double, zoom);
    ViewFixture f;
    f.view->ShowScene(kA);
    const QPoint before = f.ViewCentre();
    const QPoint at = f.view->viewport()->rect().center();
    QWheelEvent event(at, f.view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.view->viewport(), &event);
    QCOMPARE(f.view->Zoom(), zoom);
    QCOMPARE(f.Slider()->value(), int(zoom));
    // The wheel never scrolls (the new scale may round the centre by a pixel).
    QVERIFY((f.ViewCentre() - before).manhattanLength() <= 2);
}

void TestMapView::moves()
{
    ViewFixture f;
    f.view->ShowScene(kA);
    QCOMPARE(f.view->Centre(), QPoint(400, 300));
    f.view->Panel().up->click();
    f.view->Panel().up->click();
    QCOMPARE(f.view->Centre(), QPoint(400, 200));
    f.view->Panel().right->click();
    QCOMPARE(f.view->Centre(), QPoint(350, 200));
    QVERIFY((f.ViewCentre() - QPoint(350, 200)).manhattanLength() <= 2);
    f.view->Panel().left->click();
    f.view->Panel().down->click();
    QCOMPARE(f.view->Centre(), QPoint(400, 250));
    // The thumbnail asks for a point.
    emit f.view->Thumbnail()->translateto(QPoint(120, 130));
    QCOMPARE(f.view->Centre(), QPoint(120, 130));
    // A tree click centres on a hot spot; moves go on from there.
    f.view->CenterOn(500, 500);
    f.view->Panel().up->click();
    QCOMPARE(f.view->Centre(), QPoint(500, 450));

    // A press and release that do not scroll leave the centre.
    const QPoint at = f.view->viewport()->rect().center() + QPoint(40, 40);
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(f.view->Centre(), QPoint(500, 450));
}

void TestMapView::showAndRemoveMaps()
{
    ViewFixture f;
    QSignalSpy changed(f.view.get(), &CMapView::mapChanged);
    f.view->ShowScene(kB);
    QCOMPARE(f.view->CurrentMapId(), kB);
    QCOMPARE(f.view->scene(), f.view->Scene(kB));
    QCOMPARE(f.view->Picture().size(), QSize(800, 600));
    QVERIFY(f.view->Thumbnail()->HasPicture());
    QVERIFY(f.view->switchMapScene(kC, QPointF(600, 400)));
    QCOMPARE(f.view->CurrentMapId(), kC);
    QCOMPARE(f.view->Centre(), QPoint(600, 400));

    // Opening a picture that has no map yet makes one and joins MAPINFO.
    TiXmlElement *mapInfo = f.file.MapInfo();
    QCOMPARE(Children(mapInfo, "SCENE"), 3);
    f.file.AddPicture(QStringLiteral("Roof"), QStringLiteral("hall.png"), {});
    TiXmlElement *request = new TiXmlElement("SCENE");
    request->SetAttribute("id", 10004);
    QVERIFY(f.view->switchMapScene(request));
    QCOMPARE(f.view->CurrentMapId(), 10004);
    QCOMPARE(Children(mapInfo, "SCENE"), 4);
    QCOMPARE(mapInfo->LastChild(), static_cast<TiXmlNode *>(request));
    // Asking again for a map that exists only shows it (the request is freed).
    TiXmlElement *again = new TiXmlElement("SCENE");
    again->SetAttribute("id", kA);
    QVERIFY(f.view->switchMapScene(again));
    QCOMPARE(f.view->CurrentMapId(), kA);
    QCOMPARE(Children(mapInfo, "SCENE"), 4);
    // A picture that is gone makes no map and adds nothing.
    TiXmlElement *gone = new TiXmlElement("SCENE");
    gone->SetAttribute("id", 4711);
    QVERIFY(f.view->switchMapScene(gone));
    QCOMPARE(f.view->CurrentMapId(), kA);
    QCOMPARE(Children(mapInfo, "SCENE"), 4);
    QVERIFY(!f.view->switchMapScene(static_cast<TiXmlElement *>(nullptr)));

    // Removing the shown map leaves no map shown and takes its element out.
    f.view->RemoveMapScene(kA);
    QVERIFY(!f.view->CurrentScene());
    QVERIFY(f.view->Picture().isNull());
    QVERIFY(!f.file.FindScene(kA));
    QVERIFY(!f.view->Thumbnail()->HasPicture());
    QCOMPARE(changed.count(), 0);

    f.view->ClearScenes(true);
    QVERIFY(f.view->SceneIds().isEmpty());
    QCOMPARE(Children(mapInfo, "SCENE"), 0);
}

void TestMapView::dropsTreeRows()
{
    ViewFixture f;
    f.view->ShowScene(kC);
    TiXmlElement *mapC = f.file.FindScene(kC);
    QSignalSpy changed(f.view.get(), &CMapView::mapChanged);
    CMyDeviceListModeModel model(15);
    const QModelIndex gate = FindRow(model, QStringLiteral("Gate"));
    QVERIFY(gate.isValid());
    QCOMPARE(model.rowCount(gate), 6); // four channels, then two alarm inputs

    const QPoint at(200, 150);
    const QPoint scenePos = f.view->mapToScene(at).toPoint();
    std::unique_ptr<QMimeData> device(model.mimeData({gate}));
    QVERIFY(Drop(*f.view, device.get(), at));
    const TiXmlElement *placed = mapC->LastChild()->ToElement();
    QCOMPARE(placed->ValueStr(), std::string("IDEV"));
    QCOMPARE(CMapInfoFile::Attribute(placed, "id", -1), 7);
    QCOMPARE(CMapInfoFile::Attribute(placed, "channel", -1), 0);
    QCOMPARE(CMapInfoFile::Attribute(placed, "channelType", -1), 1);
    QCOMPARE(CMapInfoFile::Attribute(placed, "posx", -1), scenePos.x());
    QCOMPARE(CMapInfoFile::Attribute(placed, "posy", -1), scenePos.y());
    QCOMPARE(changed.count(), 1);

    // The second alarm input of Gate.
    std::unique_ptr<QMimeData> alarm(model.mimeData({model.index(5, 0, gate)}));
    QVERIFY(Drop(*f.view, alarm.get(), at));
    QVERIFY(f.view->Scene(kC)->Items().contains(Key(7, 0, 1)));
    QCOMPARE(CMapInfoFile::Attribute(mapC->LastChild()->ToElement(), "channelType", -1), 0);

    // Three channel rows at once make three hot spots on the same point.
    const int before = Children(mapC, "IDEV");
    std::unique_ptr<QMimeData> three(
        model.mimeData({model.index(1, 0, gate), model.index(2, 0, gate), model.index(3, 0, gate)}));
    QVERIFY(Drop(*f.view, three.get(), at));
    QCOMPARE(Children(mapC, "IDEV"), before + 3);
    for (int channel = 1; channel <= 3; ++channel) {
        CMapLabelItem *item = HotSpot(f.view->Scene(kC), Key(7, 1, channel));
        QVERIFY(item);
        QCOMPARE(item->pos().toPoint(), scenePos);
    }
    QCOMPARE(changed.count(), 5);

    // The same rows again add nothing.
    QVERIFY(Drop(*f.view, three.get(), at));
    QCOMPARE(Children(mapC, "IDEV"), before + 3);
    QCOMPARE(changed.count(), 5);
}

void TestMapView::dropsOnlyDevicesAndChannelsOfTheClient()
{
    ViewFixture f;
    f.view->ShowScene(kC);
    TiXmlElement *mapC = f.file.FindScene(kC);
    const int before = Children(mapC, "IDEV");
    const QPoint at(100, 100);

    // Nodes written as the client's models write them: an unknown device,
    // a group whose id is also a device's id, and a channel of Door.
    auto rows = [](const QList<Tree_Item_Node> &nodes, bool stamped) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        for (const Tree_Item_Node &node : nodes) {
            QMap<int, QVariant> roles;
            roles.insert(TREE_NODE_ROLE, TreeNodeToVariant(node));
            out << 0 << 0 << roles;
        }
        auto data = std::make_unique<QMimeData>();
        data->setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), bytes);
        if (stamped)
            MyMimeData::StampClientData(data.get());
        return data;
    };
    const QList<Tree_Item_Node> nodes{{TREE_NODE_DEVICE, 99, 0, 0},
                                      {TREE_NODE_GROUP, 8, 0, 0},
                                      {TREE_NODE_CHANNEL, 8, 0, 1}};

    // From another program (no source in this process, no token): ignored.
    std::unique_ptr<QMimeData> foreign = rows(nodes, false);
    QVERIFY(!Drop(*f.view, foreign.get(), at));
    QCOMPARE(Children(mapC, "IDEV"), before);

    // From the client: only Door's channel is placed; it already is on C.
    std::unique_ptr<QMimeData> own = rows(nodes, true);
    QVERIFY(Drop(*f.view, own.get(), at));
    QCOMPARE(Children(mapC, "IDEV"), before);
    f.view->ShowScene(kA);
    QVERIFY(Drop(*f.view, own.get(), at));
    TiXmlElement *mapA = f.file.FindScene(kA);
    QCOMPARE(Children(mapA, "IDEV"), 2);
    QCOMPARE(CMapInfoFile::Attribute(mapA->LastChild()->ToElement(), "id", -1), 8);
    QVERIFY(!f.view->Scene(kA)->Items().contains(Key(8, 0, 0)));

    // The client's own payload with one node (the live tree's drag).
    MyMimeData payload;
    payload.SetDragItem({TREE_NODE_CHANNEL, 7, 1, 0});
    QVERIFY(Drop(*f.view, &payload, at));
    QVERIFY(f.view->Scene(kA)->Items().contains(Key(7, 0, 1)));

    // Other formats are ignored.
    QMimeData text;
    text.setText(QStringLiteral("7"));
    QVERIFY(!Drop(*f.view, &text, at));
}

void TestMapView::dropsPictures()
{
    ViewFixture f;
    f.view->ShowScene(kA);
    TiXmlElement *mapA = f.file.FindScene(kA);
    QSignalSpy changed(f.view.get(), &CMapView::mapChanged);
    const QPoint at(150, 120);

    // The map's own picture, and B, whose map links back to A: refused.
    QVERIFY(Drop(*f.view, PictureDrag(kA).get(), at));
    QVERIFY(Drop(*f.view, PictureDrag(kB).get(), at));
    QCOMPARE(Children(mapA, "IIMG"), 0);
    // C does not link to A: a link is made, with C's name.
    QVERIFY(Drop(*f.view, PictureDrag(kC).get(), at));
    QCOMPARE(Children(mapA, "IIMG"), 1);
    const TiXmlElement *link = mapA->FirstChildElement("IIMG");
    QCOMPARE(CMapInfoFile::Attribute(link, "id", -1), kC);
    QCOMPARE(AttributeText(link, "name"), QStringLiteral("Shed"));
    QCOMPARE(changed.count(), 1);
    // A picture removed meanwhile adds nothing.
    QVERIFY(Drop(*f.view, PictureDrag(4711).get(), at));
    QCOMPARE(Children(mapA, "IIMG"), 1);

    // A device whose id equals a picture id is no map link.
    std::unique_ptr<TiXmlElement> device(CMapInfoFile::NewDeviceElement(kB, 0, 1));
    QVERIFY(f.view->AddItem(device.release(), 10, 10));

    // Nothing is placed while no map is shown.
    f.view->ClearScenes(false);
    std::unique_ptr<TiXmlElement> none(CMapInfoFile::NewDeviceElement(7, 0, 1));
    QVERIFY(!f.view->AddItem(none.get(), 10, 10));
}

void TestMapView::readOnlyViewTakesNoDrops()
{
    ViewFixture f(false);
    f.view->ShowScene(kA);
    QVERIFY(!f.view->acceptDrops());
    QVERIFY(!Drop(*f.view, PictureDrag(kC).get(), QPoint(100, 100)));
    QCOMPARE(Children(f.file.FindScene(kA), "IIMG"), 0);
}

void TestMapView::alarmSwitchesToAFreeMap()
{
    ViewFixture f(false);
    f.view->ShowScene(kA);
    QCOMPARE(f.view->Scene(kA)->alarmCount, 0);

    // Channel 2 of Gate is only on B: B is shown centred on it, blinking.
    f.view->on_emapAlarm(7, 2, 1, 1);
    QCOMPARE(f.view->CurrentMapId(), kB);
    QCOMPARE(f.view->Centre(), QPoint(300, 200));
    CMapLabelItem *onB = HotSpot(f.view->Scene(kB), Key(7, 1, 2));
    QVERIFY(onB->IsBlinking());
    QCOMPARE(f.view->Scene(kB)->alarmCount, 1);

    // Door's channel is only on C; B has an active alarm and stays shown.
    f.view->on_emapAlarm(8, 0, 1, 1);
    QCOMPARE(f.view->CurrentMapId(), kB);
    QCOMPARE(f.view->scene(), f.view->Scene(kB));
    QVERIFY(onB->IsBlinking());
    QCOMPARE(f.view->Scene(kB)->alarmCount, 1);
    // The hot spot on C is marked for when C is shown.
    QVERIFY(HotSpot(f.view->Scene(kC), Key(8, 1, 0))->IsBlinking());

    // A start for a key that no map holds leaves the shown map.
    f.view->on_emapAlarm(9, 0, 1, 1);
    f.view->on_emapAlarm(7, 2, 0, 1);
    QCOMPARE(f.view->CurrentMapId(), kB);

    // A repeated start counts once; its end brings the count back to 0.
    f.view->on_emapAlarm(7, 2, 1, 1);
    QCOMPARE(f.view->Scene(kB)->alarmCount, 1);
    f.view->on_emapAlarm(7, 2, 1, 0);
    QVERIFY(!onB->IsBlinking());
    QCOMPARE(onB->TextColor(), Qt::white);
    QCOMPARE(f.view->Scene(kB)->alarmCount, 0);

    // B is free now: an alarm on C switches there.
    f.view->on_emapAlarm(8, 0, 1, 1);
    QCOMPARE(f.view->CurrentMapId(), kC);
    QCOMPARE(f.view->Centre(), QPoint(600, 400));
}

void TestMapView::alarmEndsAndDevicesGoingOffline()
{
    ViewFixture f(false);
    f.view->ShowScene(kB);
    // Channel 3 of Gate is on A and B: the shown B takes it.
    f.view->on_emapAlarm(7, 3, 1, 1);
    f.view->on_emapAlarm(7, 2, 1, 1);
    QCOMPARE(f.view->CurrentMapId(), kB);
    QCOMPARE(f.view->Scene(kB)->alarmCount, 2);
    QVERIFY(!HotSpot(f.view->Scene(kA), Key(7, 1, 3))->IsBlinking());

    f.view->on_emapAlarm(7, 2, 1, 0);
    QVERIFY(!HotSpot(f.view->Scene(kB), Key(7, 1, 2))->IsBlinking());
    QCOMPARE(f.view->Scene(kB)->alarmCount, 1);

    f.view->ShowScene(kA);
    f.view->on_emapAlarm(7, 3, 1, 1);
    QVERIFY(HotSpot(f.view->Scene(kA), Key(7, 1, 3))->IsBlinking());
    f.view->ShowScene(kC);
    f.view->on_emapAlarm(8, 0, 1, 1);
    QVERIFY(HotSpot(f.view->Scene(kC), Key(8, 1, 0))->IsBlinking());

    // Gate goes off line: every one of its hot spots stops, on every map.
    f.view->on_emapAlarm(7, 0, -1, 0);
    QVERIFY(!HotSpot(f.view->Scene(kA), Key(7, 1, 3))->IsBlinking());
    QVERIFY(!HotSpot(f.view->Scene(kB), Key(7, 1, 3))->IsBlinking());
    QCOMPARE(f.view->Scene(kA)->alarmCount, 0);
    QCOMPARE(f.view->Scene(kB)->alarmCount, 0);
    QCOMPARE(f.view->CurrentMapId(), kC);
    QVERIFY(HotSpot(f.view->Scene(kC), Key(8, 1, 0))->IsBlinking());

    // An end stops its hot spot also on a map that is not shown.
    f.view->ShowScene(kA);
    f.view->on_emapAlarm(8, 0, 1, 0);
    QVERIFY(!HotSpot(f.view->Scene(kC), Key(8, 1, 0))->IsBlinking());
    QCOMPARE(f.view->Scene(kC)->alarmCount, 0);

    // Values that make no key change nothing.
    f.view->on_emapAlarm(ulong(-1), 0, 1, 1);
    f.view->on_emapAlarm(7, -100000, 1, 1);
    QCOMPARE(f.view->CurrentMapId(), kA);
}

void TestMapView::hotSpotOfChecksThePointer()
{
    ViewFixture f;
    CMapLabelItem *item = HotSpot(f.view->Scene(kB), Key(7, 1, 2));
    QCOMPARE(f.view->HotSpotOf(item), item);
    int notAnItem = 0;
    QVERIFY(!f.view->HotSpotOf(&notAnItem));
    QVERIFY(!f.view->HotSpotOf(nullptr));
    // The view relays a click on a hot spot.
    f.view->ShowScene(kB);
    QSignalSpy clicked(f.view.get(), qOverload<void *>(&CMapView::itemClicked));
    emit item->Clicked(static_cast<void *>(item));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).value<void *>(), static_cast<void *>(item));
}

QTEST_MAIN(TestMapView)
#include "tst_mapview.moc"
