// The e-map window: its tree of maps, clicks, reloading after a save,
// deleted devices and groups, alarms posted from another thread.

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "emap/EMapDlg.h"
#include "emap/MapInfoFile.h"
#include "emap/MapScene.h"
#include "emap/MapView.h"
#include "support/DeviceTreeFixture.h"
#include "support/EmapFixture.h"
#include "uikit/NameFit.h"
#include "uikit/TreeWidth.h"

#include <QHeaderView>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <thread>

using namespace emaptest;

namespace {

constexpr int kHall = 10001;
constexpr int kYard = 10002;
constexpr int kShed = 10003;

// Hall lists Gate's video channel 1 and alarm input 2, an unknown device, a
// hot spot without id, Door without channelType and links to Yard and to a
// removed picture; Yard holds Gate's channel 1 and alarm input 3; Shed holds
// Door. Hall is listed twice; map 10009 has no picture.
const QByteArray kMaps = "<SCENE id=\"10001\">"
                         "<IDEV id=\"7\" channel=\"0\" channelType=\"1\" posx=\"300\" posy=\"200\" />"
                         "<IDEV id=\"7\" channel=\"1\" channelType=\"0\" posx=\"320\" posy=\"220\" />"
                         "<IDEV id=\"42\" channel=\"0\" channelType=\"1\" posx=\"1\" posy=\"1\" />"
                         "<IDEV channel=\"3\" channelType=\"1\" posx=\"2\" posy=\"2\" />"
                         "<IDEV id=\"8\" channel=\"0\" posx=\"400\" posy=\"100\" />"
                         "<IIMG id=\"10002\" posx=\"50\" posy=\"60\" name=\"Yard\" />"
                         "<IIMG id=\"10009\" posx=\"70\" posy=\"80\" name=\"Old roof\" />"
                         "</SCENE>"
                         "<SCENE id=\"10002\">"
                         "<IDEV id=\"7\" channel=\"0\" channelType=\"1\" posx=\"100\" posy=\"100\" />"
                         "<IDEV id=\"7\" channel=\"2\" channelType=\"0\" posx=\"400\" posy=\"450\" />"
                         "</SCENE>"
                         "<SCENE id=\"10001\" />"
                         "<SCENE id=\"10009\" />"
                         "<SCENE id=\"10003\">"
                         "<IDEV id=\"8\" channel=\"0\" channelType=\"1\" posx=\"600\" posy=\"400\" />"
                         "</SCENE>";

QStringList Children(const QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

QTreeWidgetItem *TopItem(CEMapDlg &dlg, const QString &text)
{
    QTreeWidget *tree = dlg.StructureTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

// Waits until the events posted so far have been handled.
void Settle()
{
    bool done = false;
    QMetaObject::invokeMethod(qApp, [&done]() { done = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(done);
}

QString AlarmInput()
{
    return CInitLanguage::Instance()->GetString(QStringLiteral("AlarmChannel"));
}

} // namespace

class TestEMapDlg : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString MapsFolder() const { return m_dir.path() + QStringLiteral("/maps"); }

private slots:
    void init()
    {
        treetest::AddGroup(1, 1, "Site");
        treetest::AddDevice({7, 1, "Gate", 4, DEVICE_TYPE_DVR, 4});
        treetest::AddDevice({8, 1, "", 1, DEVICE_TYPE_DVR, 0, 0, 0, "10.0.0.8"});
        CDataCenter::GetInstance()->SetDataDirectory(m_dir.path());
        WritePictures(MapsFolder());
        WriteFile(MapsFolder() + QStringLiteral("/map.info"), MapInfo(kMaps));
    }
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CDataCenter::ReleaseInstance();
    }
    void cleanupTestCase()
    {
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }

    void windowAndRegistration();
    void systemButtonsTakeTheSkinSizes();
    void treeListsEveryMapOnce();
    void treeClicksShowMapsAndHotSpots();
    void mapLinkClickOpensTheLinkedMap();
    void reloadKeepsTheShownMapAndCentre();
    void deletedDevicesLeaveTreeAndMap();
    void deletedGroupsLeaveTreeAndMap();
    void alarmsFromTheMessageThread();
    void missingFileGivesAnEmptyWindow();
    void treeGrowsWithItsNamesUpToItsCap_data();
    void treeGrowsWithItsNamesUpToItsCap();
};

void TestEMapDlg::windowAndRegistration()
{
    QVERIFY(!CEMapDlg::Instance());
    {
        CEMapDlg dlg;
        QCOMPARE(CEMapDlg::Instance(), &dlg);
        QCOMPARE(dlg.EmapWindow(), static_cast<QWidget *>(&dlg));
        QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dlg.windowTitle(), CInitLanguage::Instance()->GetString(QStringLiteral("Emap.Emap")));
        QVERIFY(!dlg.MapView()->IsEditable());
        QCOMPARE(dlg.StructureTree()->width(), 210);
        QVERIFY(dlg.TreeToggle()->isChecked());
        QVERIFY(dlg.TreeToggle()->isHidden());

        dlg.show();
        const QRect normal = dlg.geometry();
        dlg.on_maxBtn_clicked(true);
        QCOMPARE(dlg.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
        dlg.on_maxBtn_clicked(false);
        QCOMPARE(dlg.geometry(), normal);
        dlg.on_closeBtn_clicked();
        QVERIFY(dlg.isHidden());
        // The toggle hides and shows the tree.
        dlg.show();
        dlg.TreeToggle()->click();
        QVERIFY(dlg.StructureTree()->isHidden());
        dlg.TreeToggle()->click();
        QVERIFY(!dlg.StructureTree()->isHidden());
    }
    QVERIFY(!CEMapDlg::Instance());
}

// The window's three buttons are each of the skin's single-button size in a
// box of its system-box size, at the bar's right edge and centred in its
// height, as in the main window.
void TestEMapDlg::systemButtonsTakeTheSkinSizes()
{
    CAppContext *ctx = CAppContext::Instance();
    ctx->nSysButtonWidth = 120;
    ctx->nSysButtonHeight = 24;
    ctx->nSingleButtonWidth = 30;
    ctx->nSingleButtonHeight = 24;
    ctx->nSysButtonSpace = 0;
    CEMapDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *box = dlg.findChild<QWidget *>(QStringLiteral("sysButton"));
    QVERIFY(box);
    QCOMPARE(box->size(), QSize(120, 24));
    for (const char *name : {"Minibtn", "maxBtn", "closeBtn"}) {
        auto *button = dlg.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(button, name);
        QCOMPARE(button->size(), QSize(30, 24));
        QVERIFY2(box->rect().contains(button->geometry()), name);
    }
    QWidget *bar = box->parentWidget();
    QTRY_COMPARE(box->geometry().right(), bar->width() - 2);
    QCOMPARE(box->y(), (bar->height() - box->height()) / 2);
}

void TestEMapDlg::treeListsEveryMapOnce()
{
    CEMapDlg dlg;
    QTreeWidget *tree = dlg.StructureTree();
    // Hall once although listed twice; the map without picture is left out.
    QCOMPARE(tree->topLevelItemCount(), 3);
    QTreeWidgetItem *hall = tree->topLevelItem(0);
    QCOMPARE(hall->text(0), QStringLiteral("Hall"));
    QCOMPARE(hall->data(0, CEMapDlg::ROLE_KIND).toString(), QStringLiteral("SCENE"));
    QCOMPARE(hall->data(0, CEMapDlg::ROLE_ID).toInt(), kHall);
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Yard"));
    QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("Shed"));

    // Labels: a video channel by name and number from 1, an alarm input with
    // the catalogue text, a device without name by its address, links by the
    // picture's name (the link's own name when the picture is gone). Unknown
    // devices and hot spots without id are left out.
    QCOMPARE(Children(hall), (QStringList{QStringLiteral("Gate:1"), QStringLiteral("Gate:%1%2").arg(AlarmInput(), "2"),
                                          QStringLiteral("10.0.0.8:1"), QStringLiteral("Yard"),
                                          QStringLiteral("Old roof")}));
    const QTreeWidgetItem *gate = hall->child(0);
    QCOMPARE(gate->data(0, CEMapDlg::ROLE_KIND).toString(), QStringLiteral("IDEV"));
    QCOMPARE(gate->data(0, CEMapDlg::ROLE_ID).toInt(), 7);
    QCOMPARE(gate->data(0, CEMapDlg::ROLE_POSX).toString(), QStringLiteral("300"));
    QCOMPARE(gate->data(0, CEMapDlg::ROLE_POSY).toString(), QStringLiteral("200"));
    const QTreeWidgetItem *link = hall->child(3);
    QCOMPARE(link->data(0, CEMapDlg::ROLE_KIND).toString(), QStringLiteral("IIMG"));
    QCOMPARE(link->data(0, CEMapDlg::ROLE_ID).toInt(), kYard);
    const QTreeWidgetItem *oldLink = hall->child(4);
    QVERIFY(!oldLink->data(0, CEMapDlg::ROLE_ID).isValid());
    QCOMPARE(oldLink->data(0, CEMapDlg::ROLE_POSX).toString(), QStringLiteral("70"));

    QVERIFY(!dlg.MapView()->CurrentScene());
}

void TestEMapDlg::treeClicksShowMapsAndHotSpots()
{
    CEMapDlg dlg;
    dlg.resize(830, 516);
    dlg.show();
    CMapView *view = dlg.MapView();
    dlg.onTreeItemClicked(TopItem(dlg, QStringLiteral("Yard")));
    QCOMPARE(view->CurrentMapId(), kYard);
    QCOMPARE(view->Centre(), QPoint(400, 300));

    // A hot spot of Hall: Hall is shown centred on it.
    QTreeWidgetItem *hall = TopItem(dlg, QStringLiteral("Hall"));
    dlg.onTreeItemClicked(hall->child(1));
    QCOMPARE(view->CurrentMapId(), kHall);
    QCOMPARE(view->Centre(), QPoint(320, 220));
    // The same through the tree's own signal.
    emit dlg.StructureTree()->itemClicked(TopItem(dlg, QStringLiteral("Shed")), 0);
    QCOMPARE(view->CurrentMapId(), kShed);
    // An item without parent that is no map does nothing.
    QTreeWidgetItem stray;
    stray.setData(0, CEMapDlg::ROLE_KIND, QStringLiteral("IDEV"));
    dlg.onTreeItemClicked(&stray);
    QCOMPARE(view->CurrentMapId(), kShed);
}

void TestEMapDlg::mapLinkClickOpensTheLinkedMap()
{
    CEMapDlg dlg;
    CMapView *view = dlg.MapView();
    view->ShowScene(kHall);
    CMapLabelItem *device = HotSpot(view->Scene(kHall), 7 * 1024 + 512);
    CMapLabelItem *link = HotSpot(view->Scene(kHall), kYard * 1024);
    QVERIFY(device && link);

    // A device hot spot does not change the map.
    emit device->Clicked(static_cast<void *>(device));
    Settle();
    QCOMPARE(view->CurrentMapId(), kHall);
    // A pointer that is no hot spot of the view does nothing.
    int stray = 0;
    dlg.mapItemClicked(&stray);
    Settle();
    QCOMPARE(view->CurrentMapId(), kHall);
    // The link opens Yard once the click is over.
    emit link->Clicked(static_cast<void *>(link));
    QTRY_COMPARE(view->CurrentMapId(), kYard);
}

void TestEMapDlg::reloadKeepsTheShownMapAndCentre()
{
    CEMapDlg dlg;
    CMapView *view = dlg.MapView();
    dlg.onTreeItemClicked(TopItem(dlg, QStringLiteral("Hall"))->child(0));
    QCOMPARE(view->CurrentMapId(), kHall);
    QCOMPARE(view->Centre(), QPoint(300, 200));

    // The editor saves: Gate's channel 4 joins Yard.
    {
        CMapInfoFile editor;
        QVERIFY(editor.Open(MapsFolder()));
        editor.FindScene(kYard)->LinkEndChild(CMapInfoFile::NewDeviceElement(7, 3, 1));
        QCOMPARE(editor.Save(), int(XmlResult::Ok));
    }
    dlg.onUpdateMap();
    QCOMPARE(view->CurrentMapId(), kHall);
    QCOMPARE(view->Centre(), QPoint(300, 200));
    QCOMPARE(view->CurrentScene()->SceneNode(), dlg.File().FindScene(kHall));
    QCOMPARE(dlg.StructureTree()->topLevelItemCount(), 3);
    QCOMPARE(Children(TopItem(dlg, QStringLiteral("Yard"))).size(), 3);
    QVERIFY(view->Scene(kYard)->Items().contains(7 * 1024 + 512 + 3));

    // The window never writes the file.
    const QByteArray before = ReadFile(MapsFolder() + QStringLiteral("/map.info"));
    dlg.onUpdateMap();
    QCOMPARE(ReadFile(MapsFolder() + QStringLiteral("/map.info")), before);
}

void TestEMapDlg::deletedDevicesLeaveTreeAndMap()
{
    CEMapDlg dlg;
    CMapView *view = dlg.MapView();
    view->ShowScene(kHall);
    QVERIFY(view->CurrentScene()->Items().contains(7 * 1024 + 512));

    CDataCenter::GetInstance()->RemoveDevice(7);
    dlg.DeviceDeleted(7, 1);
    // Gone from every map of the tree at once, and from the shown map.
    QCOMPARE(Children(TopItem(dlg, QStringLiteral("Hall"))),
             (QStringList{QStringLiteral("10.0.0.8:1"), QStringLiteral("Yard"), QStringLiteral("Old roof")}));
    QVERIFY(Children(TopItem(dlg, QStringLiteral("Yard"))).isEmpty());
    QVERIFY(!view->CurrentScene()->Items().contains(7 * 1024 + 512));
    QVERIFY(!view->CurrentScene()->Items().contains(7 * 1024 + 1));
    QVERIFY(view->CurrentScene()->Items().contains(kYard * 1024));
    // Yard is cleaned when it is shown.
    QVERIFY(view->Scene(kYard)->Items().contains(7 * 1024 + 512));
    view->ShowScene(kYard);
    QVERIFY(view->CurrentScene()->Items().isEmpty());
}

void TestEMapDlg::deletedGroupsLeaveTreeAndMap()
{
    CEMapDlg dlg;
    CMapView *view = dlg.MapView();
    view->ShowScene(kShed);
    CDataCenter::GetInstance()->RemoveDevice(8);
    dlg.GroupDeleted(1);
    QCOMPARE(Children(TopItem(dlg, QStringLiteral("Hall"))).size(), 4);
    QVERIFY(Children(TopItem(dlg, QStringLiteral("Shed"))).isEmpty());
    QVERIFY(view->CurrentScene()->Items().isEmpty());
    // Gate stays everywhere.
    QCOMPARE(Children(TopItem(dlg, QStringLiteral("Yard"))).size(), 2);
}

void TestEMapDlg::alarmsFromTheMessageThread()
{
    CEMapDlg dlg;
    CMapView *view = dlg.MapView();
    view->ShowScene(kShed);
    QSignalSpy posted(&dlg, &CEMapDlg::sig_emapAlarm);

    // Alarm input 2 of Gate starts (only on Yard).
    std::thread start([&dlg]() { dlg.PostAlarm(7, 2, 0, 1); });
    start.join();
    QCOMPARE(posted.count(), 1);
    QCOMPARE(posted.at(0).at(0).value<ulong>(), ulong(7));
    QCOMPARE(posted.at(0).at(1).toInt(), 2);
    QCOMPARE(posted.at(0).at(2).toInt(), 0);
    QCOMPARE(posted.at(0).at(3).toInt(), 1);
    CMapLabelItem *input = HotSpot(view->Scene(kYard), 7 * 1024 + 2);
    QTRY_VERIFY(input->IsBlinking());
    QCOMPARE(view->CurrentMapId(), kYard);

    // Gate is lost.
    std::thread lost([&dlg]() { dlg.PostDeviceOffline(7, 4); });
    lost.join();
    QCOMPARE(posted.count(), 2);
    QCOMPARE(posted.at(1).at(0).value<ulong>(), ulong(7));
    QCOMPARE(posted.at(1).at(1).toInt(), 0);
    QCOMPARE(posted.at(1).at(2).toInt(), -1);
    QCOMPARE(posted.at(1).at(3).toInt(), 0);
    QTRY_VERIFY(!input->IsBlinking());
}

void TestEMapDlg::missingFileGivesAnEmptyWindow()
{
    QFile::remove(MapsFolder() + QStringLiteral("/map.info"));
    CEMapDlg dlg;
    QCOMPARE(dlg.StructureTree()->topLevelItemCount(), 0);
    QVERIFY(!dlg.MapView()->CurrentScene());
    QVERIFY(!QFile::exists(MapsFolder() + QStringLiteral("/map.info")));
    dlg.PostAlarm(7, 0, 1, 1);
    Settle();
    QVERIFY(!dlg.MapView()->CurrentScene());
}

void TestEMapDlg::treeGrowsWithItsNamesUpToItsCap_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << QByteArray("Gate") << false;
    QTest::newRow("wider than the form") << QByteArray("Main Gate") << false;
    QTest::newRow("wider than the cap") << QByteArray("Gate of the Store NVR at the North Warehouse Loading Dock") << true;
}

// The map tree is as wide as its rows need, 210 to 320 pixels; a row wider
// than that is cut with an ellipsis and given whole as a tool tip, and the
// tree keeps no column beyond its view.
void TestEMapDlg::treeGrowsWithItsNamesUpToItsCap()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, cut);
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO device;
    QVERIFY(dc->CopyDevice(7, &device));
    qstrncpy(device.szDevName, name.constData(), sizeof device.szDevName);
    QCOMPARE(dc->ModifyDevice(7, &device), 0);
    CEMapDlg dlg;
    dlg.resize(1010, 700);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidget *tree = dlg.StructureTree();
    tree->expandAll();
    Settle();
    const int needed = treewidth::RowsWidth(tree);
    if (QByteArray(QTest::currentDataTag()) == "wider than the form")
        QVERIFY2(needed > 240, "the name asks for more than the form's width");
    QCOMPARE(needed > 320, cut);
    QCOMPARE(tree->width(), qBound(210, needed, 320));
    QVERIFY(tree->header()->length() <= tree->viewport()->width());
    const QModelIndex hall = tree->model()->index(0, 0);
    const QModelIndex gate = tree->model()->index(0, 0, hall);
    const QString text = QStringLiteral("%1:1").arg(QString::fromUtf8(name));
    QCOMPARE(gate.data().toString(), text);
    QCOMPARE(namefit::CutNameTip(tree, gate), cut ? text : QString());
    QCOMPARE(namefit::CutNameTip(tree, hall), QString());
}

QTEST_MAIN(TestEMapDlg)
#include "tst_emapdlg.moc"
