// The map editor page: pictures added and removed, saving (through a
// temporary file, failures told, a damaged map.info kept aside), "Recover",
// Ctrl+clicks on the map, the leave-page question and the picture menu.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "devicelayer/protocol/LogMessages.h"
#include "emap/EMapDlg.h"
#include "emap/EMapEditPage.h"
#include "emap/EditMapSources.h"
#include "emap/MapInfoFile.h"
#include "emap/MapScene.h"
#include "emap/MapView.h"
#include "mainwindow/devicemodels/MyDeviceListModeModel.h"
#include "support/DeviceTreeFixture.h"
#include "support/EmapFixture.h"
#include "support/WholeTexts.h"
#include "uikit/SaveQuestion.h"
#include "uikit/SliderSplitterTree.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <tinyxml.h>

using namespace emaptest;

namespace {

// Runs the map editor page against a real maps folder in a new temporary directory for each test.
// init points the data center at that directory and builds a one-device tree, WriteMaps puts
// pictures and map.info there, and each test drives the page through its slots and then reads the
// folder back. TestPage stands in for the picture dialog, PromptRecorder records the questions the
// page asks and gives the answer a test sets, and TakeEvents drains the application's event queue
// so log entries can be counted. Settle and the QTRY macros wait where the page handles a click
// later, through the event loop. kHall and kYard are the ids that kMaps gives Hall and Yard.
constexpr int kHall = 10001;
constexpr int kYard = 10002;

// Hall is placed with Gate's channel 1, a link to Yard and a link to a
// picture that was removed; Yard and Shed have no map yet.
const QByteArray kMaps = "<SCENE id=\"10001\">"
                         "<IDEV id=\"7\" channel=\"0\" channelType=\"1\" posx=\"300\" posy=\"200\" />"
                         "<IIMG id=\"10002\" posx=\"50\" posy=\"60\" name=\"Yard\" />"
                         "<IIMG id=\"10009\" posx=\"70\" posy=\"80\" name=\"Old roof\" />"
                         "</SCENE>";

// Fetches the string the language singleton holds for the key, so expected texts are written as
// keys rather than as literal words; only the last test selects a language first.
QString Text(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromUtf8(key));
}

// The page with the picture dialog replaced: "choosing" a picture writes the
// file into the maps folder as the dialog's copy does.
class TestPage : public CEMapEditPage
{
public:
    using CEMapEditPage::CEMapEditPage;
    // File name, relative to the maps folder, under which a chosen picture is written and which is
    // handed back to the page.
    QString image;
    QString name;
    QString description;
    bool accept = true;
    bool copied = true;   // the dialog made the file (else it lay there)
    // Counts every call, cancelled ones too, so a test can see that the dialog was asked even when
    // nothing changed.
    int asked = 0;

protected:
    // Writes a real 640 by 480 picture before it reports success, so the page finds a file where
    // the dialog would have put one.
    bool AskForPicture(QString *outImage, QString *outName, QString *outDescription, bool *outCopied) override
    {
        ++asked;
        if (!accept)
            return false;
        // The maps folder may not exist yet, as for a new user with no map.info; mkpath creates it
        // and any parent folders first.
        QDir().mkpath(File()->MapsFolder());
        WritePicture(File()->MapsFolder() + image, 640, 480);
        *outImage = image;
        *outName = name;
        *outDescription = description;
        *outCopied = copied;
        return true;
    }
};

// Queues a lambda on the application object and spins the event loop until it has run, so work
// queued before it, such as a deferred click handler, has been processed too.
void Settle()
{
    bool done = false;
    QMetaObject::invokeMethod(qApp, [&done]() { done = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(done);
}

// Takes events off the application context until TakeFirstEvent stops returning 0 and returns them
// oldest first; init and cleanup call it so that each test counts only its own log entries.
QList<PROCESS_MSG> TakeEvents()
{
    QList<PROCESS_MSG> out;
    PROCESS_MSG msg;
    while (CAppContext::Instance()->TakeFirstEvent(&msg) == 0)
        out << msg;
    return out;
}

// dynamic_cast gives null for a row that is out of range or not a CMyListWidgetItem.
CMyListWidgetItem *Entry(CEMapEditPage &page, int row)
{
    return dynamic_cast<CMyListWidgetItem *>(page.PictureList()->item(row));
}

// Linear search by picture id that gives null when no entry has the id; callers dereference the
// result at once, so the id must be listed.
CMyListWidgetItem *EntryOf(CEMapEditPage &page, int id)
{
    for (int i = 0; i < page.PictureList()->count(); ++i)
        if (Entry(page, i)->PictureId() == id)
            return Entry(page, i);
    return nullptr;
}

// Counts the scene's direct child elements with the given tag; a null scene counts as 0, so a
// missing scene reads the same as an empty one.
int SceneChildren(const TiXmlElement *scene, const char *name)
{
    int n = 0;
    for (const TiXmlElement *e = scene ? scene->FirstChildElement(name) : nullptr; e; e = e->NextSiblingElement(name))
        ++n;
    return n;
}

} // namespace

class TestEMapEditPage : public QObject
{
    Q_OBJECT
private:
    // Replaced in each init; resetting the unique_ptr deletes the previous test's directory
    // together with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Handed to pages through SetClock; it starts at 1700000000000 ms, which the log entry shows
    // as 1700000000 whole seconds.
    std::shared_ptr<CManualClock> m_clock;
    // The trailing slash lets callers append a file name directly, as in MapsFolder() +
    // "hall.png".
    QString MapsFolder() const { return m_dir->path() + QStringLiteral("/maps/"); }
    QString MapFile() const { return MapsFolder() + QStringLiteral("map.info"); }
    // A failing QVERIFY here returns from this helper only; the calling test goes on with the
    // failure already recorded.
    void WriteMaps(const QByteArray &maps = kMaps)
    {
        QVERIFY(WritePictures(MapsFolder()));
        QVERIFY(WriteFile(MapFile(), MapInfo(maps)));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_shared<CManualClock>(1700000000000LL);
        // Group 1, named Site, holds device 7, "Gate", which is the device kMaps places on Hall.
        treetest::AddGroup(1, 1, "Site");
        treetest::AddDevice({7, 1, "Gate", 4, DEVICE_TYPE_DVR, 2});
        // Pages built after this read and write their maps under the temporary directory.
        CDataCenter::GetInstance()->SetDataDirectory(m_dir->path());
        // Drops events raised while the tree was set up, so they are not counted as the test's
        // own.
        TakeEvents();
    }
    void cleanup()
    {
        // Runs objects queued for deleteLater before the data center is released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CDataCenter::ReleaseInstance();
        TakeEvents();
    }
    void cleanupTestCase()
    {
        // The singletons are destroyed once, after the last test.
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }

    void formAndDeviceTree();
    void newUserFirstPictureAndSave();
    void failedSaveIsToldAndKeepsThePageChanged();
    void damagedFileIsKeptAsideBeforeTheFirstSave();
    void recoverShowsTheLastSavedState();
    void recoverDiscardsChangesWithoutAShownMap();
    void ctrlClicksOnTheMap();
    void removingAPictureRemovesItsMap();
    void pictureMenuAfterRecovers();
    void leavePageQuestion();
    void discardLeavesNoPictureCopyBehind_data();
    void discardLeavesNoPictureCopyBehind();
    void closeQuestion_data();
    void closeQuestion();
    void saveRemovesTheCopyOfAPictureRemovedBefore();
    void addPictureShowsItsWholeText();
};

void TestEMapEditPage::formAndDeviceTree()
{
    WriteMaps();
    CEMapEditPage page;
    QVERIFY(page.findChild<QWidget *>(QStringLiteral("cancelBtn"))->isHidden());
    QCOMPARE(page.MapNameEdit()->isEnabled(), false);
    QCOMPARE(page.findChild<QToolButton *>(QStringLiteral("saveBtn"))->text(), Text("Emap.Save"));
    QCOMPARE(page.findChild<QToolButton *>(QStringLiteral("backBtn"))->text(), Text("Emap.Recover"));
    QVERIFY(page.MapView()->IsEditable());
    // Pictures that load are listed, in document order.
    QCOMPARE(page.PictureList()->count(), 3);
    QCOMPARE(Entry(page, 0)->text(), QStringLiteral("Hall"));
    QCOMPARE(Entry(page, 0)->toolTip(), QStringLiteral("ground floor"));
    // Every entry has this fixed size hint, whatever the size of its picture.
    QCOMPARE(Entry(page, 0)->sizeHint(), QSize(130, 110));
    // With the loaded map.info the counter reads 10003, and the next picture added takes 10004, as
    // leavePageQuestion shows.
    QCOMPARE(page.IdCounter(), 10003);
    QVERIFY(!page.IsChanged());

    // The page's own device model with every kind of row, shown through the
    // tree's filter.
    CMyDeviceListModeModel *model = page.DeviceModel();
    QVERIFY(model);
    QCOMPARE(model->Mode(), CEMapEditPage::kDeviceListMode);
    QCOMPARE(page.DeviceTree()->Proxy()->sourceModel(), static_cast<QAbstractItemModel *>(model));
    const QList<QStandardItem *> gate = model->findItems(QStringLiteral("Gate"), Qt::MatchRecursive);
    QCOMPARE(gate.size(), 1);
    QCOMPARE(gate.first()->rowCount(), 6);
    QCOMPARE(page.DeviceTree()->dragDropMode(), QAbstractItemView::DragOnly);

    // Opening a picture as a map names it; it is not a change.
    page.switchMapScene(Entry(page, 1)->GetElement());
    QCOMPARE(page.MapView()->CurrentMapId(), kYard);
    QCOMPARE(page.MapNameEdit()->text(), QStringLiteral("Yard"));
    QVERIFY(page.File()->FindScene(kYard));
    QVERIFY(!page.IsChanged());
    // Activating a list entry also opens its map, here back to Hall.
    emit page.PictureList()->itemActivated(Entry(page, 0));
    QCOMPARE(page.MapView()->CurrentMapId(), kHall);
}

void TestEMapEditPage::newUserFirstPictureAndSave()
{
    CEMapDlg window;
    // The dialog window is the page's second argument; after a save it loads the file again, which
    // window.File() checks below.
    TestPage page(nullptr, &window);
    page.SetClock(m_clock);
    QCOMPARE(page.PictureList()->count(), 0);
    // With no map.info the counter starts at 10000, so the first picture takes 10001 and the
    // counter then reads 10001.
    QCOMPARE(page.IdCounter(), 10000);

    // Cancelled: nothing.
    page.accept = false;
    // asked goes to 1 although the dialog was cancelled.
    page.on_newMapSource_clicked();
    QCOMPARE(page.asked, 1);
    QVERIFY(!page.IsChanged());

    page.accept = true;
    page.image = QStringLiteral("hall.png");
    page.name = QStringLiteral("Hall");
    page.description = QStringLiteral("ground floor");
    page.on_newMapSource_clicked();
    QCOMPARE(page.PictureList()->count(), 1);
    QCOMPARE(Entry(page, 0)->PictureId(), 10001);
    QCOMPARE(Entry(page, 0)->toolTip(), QStringLiteral("ground floor"));
    QCOMPARE(page.IdCounter(), 10001);
    QVERIFY(page.IsChanged());

    QSignalSpy updated(&page, &CEMapEditPage::sig_updateMap);
    page.on_saveBtn_clicked();
    // One sig_updateMap for each save that succeeds.
    QCOMPARE(updated.count(), 1);
    QVERIFY(!page.IsChanged());
    CMapInfoFile written;
    QVERIFY(written.Open(MapsFolder()));
    QCOMPARE(CMapInfoFile::Attribute(written.GlobalIdElement(), "id", 0), 10001);
    QCOMPARE(AttributeText(written.FindPicture(10001), "name"), QStringLiteral("Hall"));
    // Written through a temporary file: nothing else is left in the folder.
    QCOMPARE(QDir(MapsFolder()).entryList(QDir::Files), (QStringList{"hall.png", "map.info"}));
    // The window loaded the file again.
    QVERIFY(window.File().FindPicture(10001));
    // One operation-log entry.
    const QList<PROCESS_MSG> events = TakeEvents();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().nCommand, int(CMD_LOG_RECORD));
    QCOMPARE(events.first().nKind, int(MSG_NOTIFY));
    const OperationLogMsg entry = OperationLogMsg::From(events.first());
    QCOMPARE(entry.logType, 10);
    // The manual clock's 1700000000000 ms becomes 1700000000 in the log entry.
    QCOMPARE(entry.time, 1700000000);
    QCOMPARE(QString::fromUtf8(entry.text), Text("Tip.Edit emap configure!"));

    // Saving with nothing changed still writes and logs.
    page.on_saveBtn_clicked();
    QCOMPARE(updated.count(), 2);
    QCOMPARE(TakeEvents().size(), 1);
}

void TestEMapEditPage::failedSaveIsToldAndKeepsThePageChanged()
{
    WriteMaps();
    PromptRecorder prompts;
    CEMapEditPage page;
    page.switchMapScene(Entry(page, 0)->GetElement());
    // clearBtn empties the shown scene, which held three hot spots: Gate's channel and the two
    // links.
    page.findChild<QToolButton *>(QStringLiteral("clearBtn"))->click();
    QVERIFY(page.IsChanged());
    QVERIFY(page.MapView()->CurrentScene()->Items().isEmpty());
    // Kept to prove later that the failed attempts left map.info untouched.
    const QByteArray before = ReadFile(MapFile());

    // The maps folder is replaced by a file: nothing can be written there.
    const QString away = m_dir->path() + QStringLiteral("/maps.away");
    QVERIFY(QDir().rename(MapsFolder(), away));
    QVERIFY(WriteFile(m_dir->path() + QStringLiteral("/maps"), "not a folder"));

    QSignalSpy updated(&page, &CEMapEditPage::sig_updateMap);
    page.on_saveBtn_clicked();
    // A failed save shows only this text; it sends no signal and logs nothing.
    QCOMPARE(prompts.texts, QStringList{Text("Tip.Failed to save the e-map!")});
    QVERIFY(page.IsChanged());
    QCOMPARE(updated.count(), 0);
    QVERIFY(TakeEvents().isEmpty());

    // Leaving the page and answering OK: the save fails again and the page
    // stays changed.
    prompts.texts.clear();
    // prompts.answer is left at the recorder's default, which leads into the save.
    page.onShowWaringMesaage();
    QCOMPARE(prompts.texts, (QStringList{Text("Tip.The map setting has changed,do you want to save now?"),
                                         Text("Tip.Failed to save the e-map!")}));
    QVERIFY(page.IsChanged());
    QVERIFY(TakeEvents().isEmpty());

    // With the folder back the next answer saves.
    QVERIFY(QFile::remove(m_dir->path() + QStringLiteral("/maps")));
    QVERIFY(QDir().rename(away, MapsFolder()));
    // Equal bytes show that neither failed save touched the saved file.
    QCOMPARE(ReadFile(MapFile()), before);
    prompts.texts.clear();
    page.onShowWaringMesaage();
    // Only the question this time, with no failure text after it.
    QCOMPARE(prompts.texts.size(), 1);
    QVERIFY(!page.IsChanged());
    QCOMPARE(updated.count(), 1);
    QCOMPARE(TakeEvents().size(), 1);
    CMapInfoFile written;
    QVERIFY(written.Open(MapsFolder()));
    // The cleared map was saved: Hall's scene holds no IDEV element.
    QCOMPARE(SceneChildren(written.FindScene(kHall), "IDEV"), 0);
}

void TestEMapEditPage::damagedFileIsKeptAsideBeforeTheFirstSave()
{
    QVERIFY(WritePictures(MapsFolder()));
    // The text stops inside an attribute value, so it cannot be parsed.
    const QByteArray broken = "<EMAPDATA><GlobalID id=\"10007\"/><IMGINFO><IMG id=\"10007\" name=\"cut";
    QVERIFY(WriteFile(MapFile(), broken));
    TestPage page;
    // The page starts from the empty skeleton.
    QCOMPARE(page.PictureList()->count(), 0);
    // The GlobalID inside the damaged text is not used; the counter starts from 10000, as for a
    // new user.
    QCOMPARE(page.IdCounter(), 10000);
    page.image = QStringLiteral("hall.png");
    page.name = QStringLiteral("Hall");
    page.on_newMapSource_clicked();
    page.on_saveBtn_clicked();
    QVERIFY(!page.IsChanged());
    // The first save keeps the unparsable bytes unchanged, under map.info.damaged next to the new
    // file.
    QCOMPARE(ReadFile(MapFile() + QStringLiteral(".damaged")), broken);
    CMapInfoFile written;
    QVERIFY(written.Open(MapsFolder()));
    QCOMPARE(CMapInfoFile::Attribute(written.GlobalIdElement(), "id", 0), 10001);
    // Later saves replace the new file and keep the damaged one.
    page.on_saveBtn_clicked();
    QCOMPARE(ReadFile(MapFile() + QStringLiteral(".damaged")), broken);
    // The next save makes no second copy.
    QVERIFY(!QFile::exists(MapFile() + QStringLiteral(".damaged-2")));
}

void TestEMapEditPage::recoverShowsTheLastSavedState()
{
    WriteMaps();
    CEMapEditPage page;
    page.switchMapScene(Entry(page, 0)->GetElement());
    // A QPointer turns null when its object is destroyed, so the checks below show whether Recover
    // replaced these objects.
    QPointer<CMyDeviceListModeModel> oldModel(page.DeviceModel());
    QPointer<CMapView> oldView(page.MapView());

    // A device hot spot placed on the saved map.
    QVERIFY(page.MapView()->AddItem(CMapInfoFile::NewDeviceElement(7, 2, 1), 10, 10));
    QVERIFY(page.IsChanged());
    // Three loaded hot spots plus the new one.
    QCOMPARE(page.MapView()->CurrentScene()->Items().size(), 4);

    // Recover reloads map.info: the page is unchanged again and Hall is shown with its three saved
    // items.
    page.findChild<QToolButton *>(QStringLiteral("backBtn"))->click();
    QVERIFY(!page.IsChanged());
    QCOMPARE(page.MapView()->CurrentMapId(), kHall);
    QCOMPARE(page.MapNameEdit()->text(), QStringLiteral("Hall"));
    QCOMPARE(page.MapView()->CurrentScene()->Items().size(), 3);
    QCOMPARE(SceneChildren(page.File()->FindScene(kHall), "IDEV"), 1);
    // The model, the view and the document were made anew; the old ones are gone.
    QVERIFY(oldModel.isNull());
    QVERIFY(oldView.isNull());
    QVERIFY(page.DeviceModel());
    // The new model is put behind the tree's filter in place of the old one.
    QCOMPARE(page.DeviceTree()->Proxy()->sourceModel(), static_cast<QAbstractItemModel *>(page.DeviceModel()));

    // A map that was never saved: no map afterwards.
    page.switchMapScene(EntryOf(page, kYard)->GetElement());
    QCOMPARE(page.MapView()->CurrentMapId(), kYard);
    page.on_backBtn_clicked();
    QVERIFY(!page.MapView()->CurrentScene());
    QVERIFY(page.MapNameEdit()->text().isEmpty());
    QVERIFY(!page.File()->FindScene(kYard));
}

void TestEMapEditPage::recoverDiscardsChangesWithoutAShownMap()
{
    WriteMaps();
    TestPage page;
    page.image = QStringLiteral("roof.png");
    page.name = QStringLiteral("Roof");
    // No map is shown here; Recover still drops the added picture and sets the counter back from
    // 10004 to 10003.
    page.on_newMapSource_clicked();
    QCOMPARE(page.PictureList()->count(), 4);
    QVERIFY(page.IsChanged());
    page.on_backBtn_clicked();
    QCOMPARE(page.PictureList()->count(), 3);
    QVERIFY(!page.IsChanged());
    QCOMPARE(page.IdCounter(), 10003);
}

void TestEMapEditPage::ctrlClicksOnTheMap()
{
    WriteMaps();
    PromptRecorder prompts;
    CEMapEditPage page;
    page.switchMapScene(Entry(page, 0)->GetElement());
    CMapScene *hall = page.MapView()->CurrentScene();
    // Hot spots are found by key: the device's is 7 * 1024 + 512 here, and a link's is the picture
    // id times 1024, for example 10002 * 1024 = 10242048.
    CMapLabelItem *device = HotSpot(hall, 7 * 1024 + 512);
    CMapLabelItem *toYard = HotSpot(hall, kYard * 1024);
    // 10009 names no picture in the list, so this link is broken.
    CMapLabelItem *toGone = HotSpot(hall, 10009 * 1024);
    QVERIFY(device && toYard && toGone);

    // Without Ctrl a click on a link does nothing on this page.
    emit toYard->Clicked(static_cast<void *>(toYard));
    // Settle lets any queued handling run before the check that nothing moved.
    Settle();
    QCOMPARE(page.MapView()->CurrentMapId(), kHall);

    // The page tracks Ctrl from key events sent to the page itself.
    QTest::keyPress(&page, Qt::Key_Control);
    QVERIFY(page.IsCtrlHeld());
    // With Ctrl a device hot spot does nothing.
    emit device->Clicked(static_cast<void *>(device));
    Settle();
    QCOMPARE(page.MapView()->CurrentMapId(), kHall);
    QVERIFY(prompts.texts.isEmpty());

    // A link whose picture is gone: the operator is asked; Cancel keeps it.
    prompts.answer = 0;
    emit toGone->Clicked(static_cast<void *>(toGone));
    // QTRY_COMPARE is needed because the question comes after the click, through the event loop.
    QTRY_COMPARE(prompts.texts, QStringList{Text("Tip.Map source error!")});
    QVERIFY(hall->Items().contains(10009 * 1024));
    QVERIFY(!page.IsChanged());
    // OK removes the link and its element.
    prompts.answer = 1;
    emit toGone->Clicked(static_cast<void *>(toGone));
    QTRY_VERIFY(!hall->Items().contains(10009 * 1024));
    // Only the link to Yard is left in Hall's scene element.
    QCOMPARE(SceneChildren(page.File()->FindScene(kHall), "IIMG"), 1);
    QVERIFY(page.IsChanged());

    // A link to an existing picture opens its map.
    emit toYard->Clicked(static_cast<void *>(toYard));
    QTRY_COMPARE(page.MapView()->CurrentMapId(), kYard);
    QCOMPARE(page.MapNameEdit()->text(), QStringLiteral("Yard"));

    // The release of any key ends Ctrl.
    QTest::keyRelease(&page, Qt::Key_A);
    QVERIFY(!page.IsCtrlHeld());
}

void TestEMapEditPage::removingAPictureRemovesItsMap()
{
    WriteMaps();
    CEMapEditPage page;
    page.switchMapScene(EntryOf(page, kHall)->GetElement());
    page.PictureList()->setCurrentItem(EntryOf(page, kHall));
    // With no argument it removes the current entry; Hall is the map shown, so the view and the
    // name field are emptied as well.
    page.removeMapSource();
    QVERIFY(!page.MapView()->CurrentScene());
    QVERIFY(page.MapNameEdit()->text().isEmpty());
    QVERIFY(!page.File()->FindPicture(kHall));
    QVERIFY(!page.File()->FindScene(kHall));
    QCOMPARE(page.PictureList()->count(), 2);
    QVERIFY(page.IsChanged());
    // The removing slot that takes an entry does nothing.
    page.removeMapSource(EntryOf(page, kYard));
    QCOMPARE(page.PictureList()->count(), 2);

    page.on_saveBtn_clicked();
    CMapInfoFile written;
    QVERIFY(written.Open(MapsFolder()));
    QVERIFY(!written.FindPicture(kHall));
    QVERIFY(!written.FindScene(kHall));
    QVERIFY(written.FindPicture(kYard));
    // The picture file stays in the maps folder.
    QVERIFY(QFile::exists(MapsFolder() + QStringLiteral("hall.png")));
}

void TestEMapEditPage::pictureMenuAfterRecovers()
{
    WriteMaps();
    CEMapEditPage page;
    // Two Recovers in a row, so the menu is checked after the page has rebuilt its parts twice.
    page.on_backBtn_clicked();
    page.on_backBtn_clicked();
    QSignalSpy shown(page.PictureMenu(), &QMenu::aboutToShow);
    page.PictureList()->setCurrentItem(EntryOf(page, kYard));
    // A right-click on an entry shows the menu exactly once.
    emit page.PictureList()->itemRclicked(EntryOf(page, kYard));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(page.PictureMenu()->actions().size(), 1);
    QCOMPARE(page.PictureMenu()->actions().first()->text(), Text("remove it"));
    // The menu is hidden before its action is triggered directly.
    page.PictureMenu()->hide();
    page.PictureMenu()->actions().first()->trigger();
    QVERIFY(!page.File()->FindPicture(kYard));
    // A right-click on empty space passes nullptr; the count stays at 1, so no menu was shown.
    emit page.PictureList()->itemRclicked(nullptr);
    QCOMPARE(shown.count(), 1);
}

void TestEMapEditPage::leavePageQuestion()
{
    WriteMaps();
    PromptRecorder prompts;
    TestPage page;
    // Unchanged: no question.
    page.onShowWaringMesaage();
    QVERIFY(prompts.texts.isEmpty());

    // Cancel throws the changes away.
    page.image = QStringLiteral("roof.png");
    page.name = QStringLiteral("Roof");
    page.on_newMapSource_clicked();
    // Cancel drops the new picture instead of saving it.
    prompts.answer = 0;
    page.onShowWaringMesaage();
    QCOMPARE(prompts.texts.size(), 1);
    QVERIFY(!page.IsChanged());
    // Back to three entries; the counter is set back too, so the next picture takes 10004 again.
    QCOMPARE(page.PictureList()->count(), 3);
    // This save writes the reloaded state, which has no picture 10004.
    page.on_saveBtn_clicked();
    CMapInfoFile written;
    QVERIFY(written.Open(MapsFolder()));
    QVERIFY(!written.FindPicture(10004));

    // OK saves.
    page.on_newMapSource_clicked();
    prompts.answer = 1;
    page.onShowWaringMesaage();
    QVERIFY(!page.IsChanged());
    // Reopen reads the file again after the save that OK started.
    QVERIFY(written.Reopen());
    QCOMPARE(AttributeText(written.FindPicture(10004), "name"), QStringLiteral("Roof"));
}

// Every way of throwing the changes away removes the picture file the
// dialog copied in for them; a picture chosen from the maps folder itself,
// and the pictures map.info names, stay.
void TestEMapEditPage::discardLeavesNoPictureCopyBehind_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<int>("questions");
    QTest::newRow("leaving the page, Cancel") << "leave" << true << 1;
    QTest::newRow("Recover") << "recover" << true << 0;
    QTest::newRow("closing, Discard") << "close" << true << 1;
    // DiscardUnsavedChanges throws the changes away without asking anything.
    QTest::newRow("closing with no one to ask") << "unattended" << true << 0;
    QTest::newRow("a picture that lay in the folder stays") << "close" << false << 1;
}

void TestEMapEditPage::discardLeavesNoPictureCopyBehind()
{
    QFETCH(QString, way);
    QFETCH(bool, copied);
    QFETCH(int, questions);
    WriteMaps();
    const QByteArray before = ReadFile(MapFile());
    PromptRecorder prompts;
    TestPage page;
    page.image = QStringLiteral("roof.png");
    page.name = QStringLiteral("Roof");
    page.copied = copied;
    page.on_newMapSource_clicked();
    // A hot spot on a map as well.
    page.switchMapScene(Entry(page, 1)->GetElement());
    page.MapView()->CurrentScene()->removeAll();
    // Both the new picture and the map edit are pending here.
    QVERIFY(page.HasUnsavedChanges());
    QVERIFY(QFile::exists(MapsFolder() + QStringLiteral("roof.png")));

    if (way == QLatin1String("leave")) {
        prompts.answer = 0;
        page.onShowWaringMesaage();
    } else if (way == QLatin1String("recover")) {
        page.on_backBtn_clicked();
    } else if (way == QLatin1String("close")) {
        // kDiscard is the answer to the close question.
        prompts.answer = CSaveQuestion::kDiscard;
        QCOMPARE(page.AskAboutUnsavedChanges(), UNSAVED_ANSWER::Discarded);
    } else {
        page.DiscardUnsavedChanges();
    }
    QCOMPARE(prompts.texts.size(), questions);
    QVERIFY(!page.HasUnsavedChanges());
    QCOMPARE(page.PictureList()->count(), 3);
    // map.info is unchanged byte for byte.
    QCOMPARE(ReadFile(MapFile()), before);
    // Files are listed in name order; when roof.png stays, it falls between map.info and shed.png,
    // which is index 2.
    QStringList files{"hall.png", "map.info", "shed.png", "yard.png"};
    if (!copied)
        files.insert(2, QStringLiteral("roof.png"));
    QCOMPARE(QDir(MapsFolder()).entryList(QDir::Files, QDir::Name), files);
}

// The question of a close: Save writes, Discard throws away, Cancel and a
// save that fails keep the changes and the picture.
void TestEMapEditPage::closeQuestion_data()
{
    // answer is the recorder's reply, saveFails breaks map.info first, result is the expected
    // UNSAVED_ANSWER and written tells whether Roof reaches the file.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("written");
    QTest::newRow("Save") << int(CSaveQuestion::kSave) << false << int(UNSAVED_ANSWER::Saved) << true;
    QTest::newRow("Discard") << int(CSaveQuestion::kDiscard) << false << int(UNSAVED_ANSWER::Discarded) << false;
    QTest::newRow("Cancel") << int(CSaveQuestion::kCancel) << false << int(UNSAVED_ANSWER::Cancelled) << false;
    QTest::newRow("Save that fails") << int(CSaveQuestion::kSave) << true << int(UNSAVED_ANSWER::Cancelled) << false;
}

void TestEMapEditPage::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(int, result);
    QFETCH(bool, written);
    WriteMaps();
    PromptRecorder prompts;
    TestPage page;
    // Unchanged: nothing to ask.
    QVERIFY(!page.HasUnsavedChanges());
    page.image = QStringLiteral("roof.png");
    page.name = QStringLiteral("Roof");
    page.on_newMapSource_clicked();
    if (saveFails) {
        // map.info cannot be replaced: a folder stands in its place.
        QVERIFY(QFile::remove(MapFile()));
        // With a folder at map.info's path the file cannot be replaced.
        QVERIFY(QDir().mkdir(MapFile()));
    }
    prompts.answer = answer;
    // A save that fails turns a Save answer into Cancelled, and the failure text follows the
    // question.
    QCOMPARE(int(page.AskAboutUnsavedChanges()), result);
    QStringList texts{Text("Tip.The map setting has changed,do you want to save now?")};
    if (saveFails)
        texts << Text("Tip.Failed to save the e-map!");
    QCOMPARE(prompts.texts, texts);
    // Cancelled keeps 4 entries and roof.png, Save keeps both by writing them, and Discard leaves
    // 3 entries and deletes roof.png.
    const bool kept = result == int(UNSAVED_ANSWER::Cancelled);
    QCOMPARE(page.HasUnsavedChanges(), kept);
    QCOMPARE(page.PictureList()->count(), kept || written ? 4 : 3);
    QCOMPARE(QFile::exists(MapsFolder() + QStringLiteral("roof.png")), kept || written);
    // With a folder in map.info's place the file cannot be opened, so the checks end here.
    if (saveFails)
        return;
    CMapInfoFile file;
    QVERIFY(file.Open(MapsFolder()));
    QCOMPARE(file.FindPicture(10004) != nullptr, written);
}

void TestEMapEditPage::saveRemovesTheCopyOfAPictureRemovedBefore()
{
    WriteMaps();
    TestPage page;
    page.image = QStringLiteral("roof.png");
    page.name = QStringLiteral("Roof");
    // Roof takes 10004 and Porch, added next, takes 10005.
    page.on_newMapSource_clicked();
    page.image = QStringLiteral("porch.png");
    page.name = QStringLiteral("Porch");
    page.on_newMapSource_clicked();
    page.PictureList()->setCurrentItem(EntryOf(page, 10005));
    // Porch is removed before any save, so the save deletes porch.png, which no saved map.info
    // named.
    page.removeMapSource();
    page.on_saveBtn_clicked();
    QVERIFY(!page.HasUnsavedChanges());
    QCOMPARE(QDir(MapsFolder()).entryList(QDir::Files, QDir::Name),
             (QStringList{"hall.png", "map.info", "roof.png", "shed.png", "yard.png"}));
    // A picture that a save wrote into map.info stays when it is removed
    // later and the removal saved.
    page.PictureList()->setCurrentItem(EntryOf(page, 10004));
    page.removeMapSource();
    page.on_saveBtn_clicked();
    QVERIFY(QFile::exists(MapsFolder() + QStringLiteral("roof.png")));
}

void TestEMapEditPage::addPictureShowsItsWholeText()
{
    // The language files are loaded and English is selected so that the button shows its real
    // text.
    CInitLanguage::Instance()->SetPath();
    QVERIFY(CInitLanguage::Instance()->SelectLanguage(QStringLiteral("English")));
    {
        WriteMaps();
        CEMapEditPage page;
        page.resize(800, 600);
        page.show();
        // Waits until the page is shown, so the button has its laid-out size.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *add = page.findChild<QToolButton *>(QStringLiteral("newMapSource"));
        QVERIFY(add);
        QCOMPARE(add->text(), QStringLiteral("Add picture"));
        // CutButton lists the texts that do not fit; the failure message names them, if there are
        // any.
        const QStringList cut = wholetexts::CutButton(add);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }
    // Destroyed so that no test run later starts with English already selected.
    CInitLanguage::DestroyInstance();
}

QTEST_MAIN(TestEMapEditPage)
#include "tst_emapeditpage.moc"
