// The local record search over a storage index of the test's own: two
// recordings on disk and one whose file is gone, for a device of the data
// center; the tree of all devices, the checks before a search, the record
// type codes, what a search finds and hands on.
#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "core/storageindex/StorageIndexDB.h"
#include "playback/LocalRecordSearchWidget.h"
#include "playback/RecordSearchTree.h"
#include "support/PlaybackTestSupport.h"
#include "support/DeviceTreeFixture.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <memory>

namespace {

using playbacktest::Text;


// The one day all recordings are placed on and the calendar is set to, so every search below falls
// on the same date as the index rows.
const QDate kDay(2026, 3, 2);

// Turns an hour and minute of kDay into epoch seconds in local time, the unit of tmStart and
// tmEnd; for example At(8, 30) is 1800 more than At(8, 0).
uint32_t At(int h, int m)
{
    return uint32_t(QDateTime(kDay, QTime(h, m)).toSecsSinceEpoch());
}

} // namespace

// The index, context, device tree and recordings are built once in initTestCase and shared; init
// and cleanup give each test function a new search widget over them.
class TestLocalRecordSearch : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs initTestCase once, then init, each test function and cleanup in turn, and
    // cleanupTestCase last.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void treeOfAllDevices();
    void refusedSearches_data();
    void refusedSearches();
    void recordTypeCodes();
    void findsOverlappingFiles();
    void nothingFound();
    void positionReportRunsWhileShown();

private:
    // Adds an index row for device 41 either way; only when onDisk is a real file written, so a
    // row can point at a file that does not exist.
    void AddRecording(int hourFrom, int minuteFrom, int hourTo, int minuteTo, const QString &name, bool onDisk);
    // Whole hours only, on the calendar's selected day; Search(8, 10) asks for 08:00 to 10:00.
    void Search(int hourFrom, int hourTo);

    // Holds "User" for the index database and "rec" for the recordings.
    QTemporaryDir m_dir;
    std::unique_ptr<CAppContext> m_ctx;
    // Reset in cleanupTestCase, so the index closes while m_settings and the folder still exist.
    std::unique_ptr<CStorageIndexDB> m_index;
    // The index reads this through a pointer each time, so it must outlive m_index and later
    // changes to it reach the index.
    STORAGE_CLEANUP_SETTINGS m_settings;
    // Has no parent; created in init and deleted in cleanup.
    CLocalRecordSearchWidget *m_search = nullptr;
    // Collects the prompt texts once installed; init empties it so each function sees only its own
    // prompts.
    playbacktest::CPromptLog m_prompts;
};

void TestLocalRecordSearch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir(m_dir.path()).mkpath(QStringLiteral("User"));
    QDir(m_dir.path()).mkpath(QStringLiteral("rec"));
    m_settings.recordFolder = m_dir.filePath(QStringLiteral("rec"));
    STORAGE_CLEANUP_SETTINGS *settings = &m_settings;
    m_index = std::make_unique<CStorageIndexDB>(m_dir.filePath(QStringLiteral("User")), [settings] { return *settings; });
    m_ctx = std::make_unique<CAppContext>(QCoreApplication::applicationDirPath());
    treetest::AddGroup(0, 0, "Root");
    treetest::AddGroup(1, 0, "Office");
    // Its parent 99 is not a group here, which is what keeps Nowhere out of the tree.
    treetest::AddGroup(5, 99, "Lost");
    treetest::AddDevice({41, 1, "Desk", 2, DEVICE_TYPE_DVR, 0, 0, 0, "10.4.0.41"});
    treetest::AddDevice({42, 0, "Hall", 1});
    treetest::AddDevice({43, 5, "Nowhere", 1});
    // Manual recordings of Desk's channel 0: 08:00-08:30 and 09:50-10:20 on
    // disk, 08:40-08:50 gone; one of channel 1.
    AddRecording(8, 0, 8, 30, QStringLiteral("a.h264"), true);
    AddRecording(9, 50, 10, 20, QStringLiteral("b.h264"), true);
    AddRecording(8, 40, 8, 50, QStringLiteral("gone.h264"), false);
    // Installed after the set-up, so only prompts from the widget are recorded.
    m_prompts.Install();
}

void TestLocalRecordSearch::cleanupTestCase()
{
    m_index.reset();
}

void TestLocalRecordSearch::AddRecording(int hourFrom, int minuteFrom, int hourTo, int minuteTo, const QString &name,
                                         bool onDisk)
{
    const QString path = m_dir.filePath(QStringLiteral("rec/") + name);
    if (onDisk) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte, matching nFileSize = 1 in the index row.
        file.write("x");
    }
    // Zeroed, so every field not set below is zero.
    RECORD_FILE_INFO f = {};
    f.nDeviceId = 41;
    f.byRecordType = STORAGE_RECORD_TYPE_MANUAL;
    f.tmStart = At(hourFrom, minuteFrom);
    f.tmEnd = At(hourTo, minuteTo);
    f.nFileSize = 1;
    // qstrncpy cuts the path to the buffer and always ends it with a null.
    qstrncpy(f.szFileName, path.toUtf8().constData(), sizeof f.szFileName);
    QVERIFY(m_index->AddFile(f));
}

void TestLocalRecordSearch::init()
{
    LOCAL_SEARCH_SERVICES services;
    CStorageIndexDB *index = m_index.get();
    // The widget searches through this service, here the test's own index.
    services.queryFiles = [index](const RECORD_QUERY &query, RECORD_FILE_INFO *out) {
        return index->QueryFiles(query, out);
    };
    m_search = new CLocalRecordSearchWidget(nullptr, m_ctx.get(), services);
    // Every widget starts on today's date otherwise, so the day of the recordings is chosen before
    // each test.
    m_search->Parts().calendar->setSelectedDate(kDay);
    m_prompts.texts.clear();
}

void TestLocalRecordSearch::cleanup()
{
    delete m_search;
    m_search = nullptr;
}

void TestLocalRecordSearch::Search(int hourFrom, int hourTo)
{
    m_search->Parts().timeBeg->setTime(QTime(hourFrom, 0));
    m_search->Parts().timeEnd->setTime(QTime(hourTo, 0));
    m_search->Parts().search->click();
}

void TestLocalRecordSearch::treeOfAllDevices()
{
    CRecordSearchTree *tree = m_search->TreeModel();
    QVERIFY(tree->FindDeviceItem(41, 1));
    QVERIFY(tree->FindDeviceItem(42, 0));
    QVERIFY(!tree->FindDeviceItem(43, 5));  // its group's parent is unknown
    QCOMPARE(tree->FindDeviceItem(41, 1)->childCount(), 2);
    // A rename reaches the tree.
    DEVICE_INFO desk;
    CDataCenter::GetInstance()->CopyDevice(41, &desk);
    treetest::SetText(desk.szDevName, sizeof desk.szDevName, "Front desk");
    CDataCenter::GetInstance()->ModifyDevice(41, &desk);
    // The tree takes the new name only when told; ModifyDevice alone does not reach it. The rename
    // stays in the data center for the later test functions.
    m_search->UpdateDevice(41);
    QCOMPARE(tree->FindDeviceItem(41, 1)->text(0), QStringLiteral("Front desk"));
    // Removes Hall from the widget's tree only; the data center keeps it.
    m_search->RemoveDevice(42, 0);
    QVERIFY(!tree->FindDeviceItem(42, 0));
    QCOMPARE(m_search->Tree()->topLevelItemCount(), 1);
}

void TestLocalRecordSearch::refusedSearches_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("channel");  // a channel is the current item, else its device
    QTest::addColumn<QString>("prompt");
    // Start and end at the same hour are refused before any query.
    QTest::newRow("start equals end") << 10 << 10 << true << "Tip.The set time is error!";
    QTest::newRow("a device chosen") << 8 << 9 << false << "Tip.Please select one channel to search!";
}

void TestLocalRecordSearch::refusedSearches()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, channel);
    QFETCH(QString, prompt);
    QTreeWidgetItem *device = m_search->TreeModel()->FindDeviceItem(41, 1);
    // Channel 0 of Desk, or Desk itself when the row wants a device.
    m_search->Tree()->setCurrentItem(channel ? device->child(0) : device);
    QSignalSpy cleared(m_search, &CLocalRecordSearchWidget::sig_ClearResult);
    QSignalSpy searched(m_search, &CLocalRecordSearchWidget::sig_Searched);
    Search(from, to);
    // A refused search still clears the results once, but never reports a search.
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(searched.size(), 0);
    QCOMPARE(m_prompts.texts, QStringList{Text(prompt.toLatin1().constData())});
}

void TestLocalRecordSearch::recordTypeCodes()
{
    QCOMPARE(m_search->RecordTypeCode(), 4);  // manual at start
    // The picture radio changes the code while the combo still shows its manual entry.
    m_search->Parts().radioPicture->click();
    QCOMPARE(m_search->RecordTypeCode(), 14);
    QCOMPARE(m_search->Parts().types->currentText(), Text("Playback.Manual"));
    m_search->Parts().types->setCurrentIndex(1);
    QCOMPARE(m_search->RecordTypeCode(), 11);
    m_search->Parts().radioRecord->click();
    QCOMPARE(m_search->RecordTypeCode(), 3);
    QCOMPARE(m_search->Parts().types->count(), 4);
}

void TestLocalRecordSearch::findsOverlappingFiles()
{
    // Channel 0 of Desk, the channel all three recordings are meant for.
    m_search->Tree()->setCurrentItem(m_search->TreeModel()->FindDeviceItem(41, 1)->child(0));
    QSignalSpy inserted(m_search, &CLocalRecordSearchWidget::sig_InsertRecords);
    QSignalSpy searched(m_search, &CLocalRecordSearchWidget::sig_Searched);
    QSignalSpy shown(m_search, &CLocalRecordSearchWidget::sig_showSearchResult);
    // 08:00-10:00 overlaps a.h264 (08:00-08:30) and b.h264 (09:50-10:20);
    // gone.h264 is left out.
    Search(8, 10);
    QVERIFY(m_prompts.texts.isEmpty());
    QCOMPARE(inserted.size(), 1);
    // The result is the first argument of the one emission.
    const auto result = inserted.first().first().value<ZR_Record_Result_Info>();
    QCOMPARE(result.nFileCount, 2);
    QCOMPARE(result.Files()[0].tmStart, At(8, 0));
    QCOMPARE(result.Files()[1].tmStart, At(9, 50));
    // Files found by this widget are marked local.
    QCOMPARE(int(result.Files()[0].byLocal), 1);
    QCOMPARE(searched.size(), 1);
    QCOMPARE(searched.first().at(0).toInt(), 41);
    QCOMPARE(searched.first().at(3).toInt(), 1);
    QCOMPARE(shown.size(), 1);
    // The query the widget built stays readable after the search.
    const RECORD_QUERY &q = m_search->Query();
    QCOMPARE(q.nRecordType, 4);
    QCOMPARE(q.nLocal, 1);
    QCOMPARE(q.nMaxCount, RECORD_QUERY_LIMIT);
    // The gone file's row is still in the index.
    std::vector<RECORD_FILE_INFO> rows;
    // The same query gives three rows from the SQL, so gone.h264 is dropped between reading the
    // rows and handing on the result, not by the query.
    QCOMPARE(m_index->Sql().SelectFiles(q, &rows), 3);
}

void TestLocalRecordSearch::nothingFound()
{
    // Channel 1, for which no row of the index matches.
    m_search->Tree()->setCurrentItem(m_search->TreeModel()->FindDeviceItem(41, 1)->child(1));
    QSignalSpy inserted(m_search, &CLocalRecordSearchWidget::sig_InsertRecords);
    QSignalSpy searched(m_search, &CLocalRecordSearchWidget::sig_Searched);
    QSignalSpy shown(m_search, &CLocalRecordSearchWidget::sig_showSearchResult);
    Search(8, 10);
    QCOMPARE(m_prompts.texts, QStringList{Text("Tip.There is no record!")});
    QCOMPARE(inserted.size(), 0);
    // Unlike a refused search, an empty one still reports that it searched, but shows no result.
    QCOMPARE(searched.size(), 1);
    QCOMPARE(shown.size(), 0);
}

// The position report's timer runs only while the panel is on the screen,
// also when its window is hidden and shown around it.
void TestLocalRecordSearch::positionReportRunsWhileShown()
{
    // A widget never shown does not report.
    QVERIFY(!m_search->IsReportingPosition());
    m_search->show();
    QVERIFY(m_search->IsReportingPosition());
    m_search->hide();
    QVERIFY(!m_search->IsReportingPosition());

    QWidget window;
    // Owned by window, so it goes when window leaves scope; it is shown and hidden only through
    // its window.
    auto *panel = new CLocalRecordSearchWidget(&window, m_ctx.get());
    QVERIFY(!panel->IsReportingPosition());
    window.show();
    QVERIFY(panel->IsReportingPosition());
    window.hide();
    QVERIFY(!panel->IsReportingPosition());
}

// Builds the application and runs the slots of TestLocalRecordSearch.
QTEST_MAIN(TestLocalRecordSearch)
#include "tst_localrecordsearch.moc"
