// The search result list on its own: rows and their buttons, the condition,
// playing and downloading checked rows, and switching between the device
// result and the kept local result.
#include "core/language/InitLanguage.h"
#include "playback/SearchResultFrame.h"
#include "support/PlaybackTestSupport.h"
#include "support/DeviceTreeFixture.h"
#include "support/ShownText.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include <QLabel>
#include <QSplitter>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

using playbacktest::Text;


// Turns an hour and minute on one fixed day into seconds since the epoch, in local time. Tests
// compare file times against this same call, so the results do not depend on the time zone. For
// example, At(9, 0) is 09:00 on that day.
uint32_t At(int h, int m)
{
    return uint32_t(QDateTime(QDate(2026, 3, 2), QTime(h, m)).toSecsSinceEpoch());
}

// Builds a half-hour file running from hour:00 to hour:30. Its size is 1000 + hour, so each row's
// text points back to its hour: hour 9 gives "09:00:00---09:30:00(1009)", as rowsOfADeviceResult
// checks.
RECORD_FILE_INFO File(int device, int channel, int hour, bool local, bool picture = false)
{
    // Zero-initialised, so every field not set below is 0.
    RECORD_FILE_INFO f = {};
    f.nDeviceId = device;
    f.byChannel = uint8_t(channel);
    f.byLocal = local ? 1 : 0;
    f.byPicture = picture ? 1 : 0;
    f.byRecordType = 3;
    f.tmStart = At(hour, 0);
    f.tmEnd = At(hour, 30);
    f.nFileSize = uint32_t(1000 + hour);
    return f;
}

using playbacktest::Result;

} // namespace

// Each slot gets a new frame from init(), and cleanup() deletes it. So each test starts with an
// empty table and source 0, while the devices stored in initTestCase() last for all tests.
class TestSearchResultFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsOfADeviceResult();
    void cloudDeviceRowsQueueBySelection();
    void nothingChecked();
    void playSelected();
    void pictureOpensAlone();
    void sourceSwitching();
    void headerFollowsColumns();
    void conditionShowsTheDeviceAsTyped();

private:
    // Ticks the check box in column 0 of a row. Play and download in the condition area act on the
    // rows ticked this way.
    void CheckRow(int row)
    {
        m_frame->Table()->item(row, 0)->setCheckState(Qt::Checked);
    }

    CSearchResultFrame *m_frame = nullptr;
    // Records the text and picture name of every prompt shown. It is installed once and cleared
    // before each test.
    playbacktest::CPromptLog m_prompts;
    // Holds a copy of each task the frame hands to its download callback.
    std::vector<DOWNLOAD_TASK_INFO> m_queued;
};

void TestSearchResultFrame::initTestCase()
{
    // Without this registration, QSignalSpy cannot store a Series_Play_Info_t argument, and
    // value<Series_Play_Info_t>() cannot read it back.
    qRegisterMetaType<Series_Play_Info_t>("Series_Play_Info_t");
    treetest::AddGroup(0, 0, "Root");
    // Device 31, named "Gate", is the one most tests search; the channel label shows it as
    // "Gate:n".
    treetest::AddDevice({31, 0, "Gate", 4});
    // A device that logs in by P2P V1.
    DEVICE_INFO cloud;
    cloud.nID = 32;
    cloud.nTotalChannel = 4;
    cloud.nLoginType = 3;
    treetest::SetText(cloud.szDevName, sizeof cloud.szDevName, "Cloud");
    // Fails the whole run at setup if device 32 is not stored, instead of failing later in
    // cloudDeviceRowsQueueBySelection.
    QVERIFY(CDataCenter::GetInstance()->StoreDevice(cloud));
    m_prompts.Install();
}

void TestSearchResultFrame::init()
{
    m_prompts.Clear();
    m_queued.clear();
    // The callback copies the task before the unique_ptr frees it when the lambda returns. It
    // returns true, so every hand-off counts as queued.
    m_frame = new CSearchResultFrame(nullptr, nullptr, [this](std::unique_ptr<DOWNLOAD_TASK_INFO> task) {
        m_queued.push_back(*task);
        return true;
    });
    // The frame starts shown, so the isVisible() checks after playing tell hiding apart from never
    // having been shown.
    m_frame->show();
}

void TestSearchResultFrame::cleanup()
{
    delete m_frame;
    m_frame = nullptr;
}

void TestSearchResultFrame::rowsOfADeviceResult()
{
    // Three files on channel 1 of device 31, at 08:00, 09:00 and 10:00.
    m_frame->slot_InsertRecords(Result({File(31, 1, 8, false), File(31, 1, 9, false), File(31, 1, 10, false)}));
    QTableWidget *table = m_frame->Table();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(m_frame->Source(), 0);
    // Column 0 numbers the rows from 1, not from 0.
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("3"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("09:00:00---09:30:00(1009)"));
    // Rows of device 31 carry their own download button. Rows of device 32 in
    // cloudDeviceRowsQueueBySelection do not.
    QVERIFY(m_frame->Cell(0)->DownloadButton());
    // An empty result leaves the rows.
    m_frame->slot_InsertRecords(ZR_Record_Result_Info());
    QCOMPARE(table->rowCount(), 3);

    // A row's own download button queues its file.
    m_frame->Cell(1)->DownloadButton()->click();
    // The queued task carries row 1's single file: channel 1, starting at 09:00.
    QCOMPARE(int(m_queued.size()), 1);
    QCOMPARE(m_queued[0].nTaskType, 2);
    QCOMPARE(int(m_queued[0].byFile), 1);
    QCOMPARE(m_queued[0].nChannel, 1);
    QCOMPARE(m_queued[0].files.at(0).tmStart, At(9, 0));
    QCOMPARE(m_prompts.texts, QStringList{Text("Tip.Insert to the download list!")});
    QCOMPARE(m_prompts.pictures, QStringList{"Info_tip"});  // a success, not a warning

    // The condition of a device search; a channel change changes the labels only.
    m_frame->slot_onSearched(31, 1, QStringLiteral("span"), 0);
    // Channel index 1 is shown as "Gate:2", one higher than the index passed.
    QCOMPARE(m_frame->ChannelLabel()->text(), QStringLiteral("Gate:2"));
    QCOMPARE(m_frame->TimeLabel()->text(), QStringLiteral("span"));
    QVERIFY(!m_frame->DownloadButton()->isHidden());
    m_frame->slot_chanelListChange(31, 3, QDateTime(QDate(2026, 3, 2), QTime(1, 0)),
                                   QDateTime(QDate(2026, 3, 2), QTime(2, 0)), 9);
    // Channel 3 shows as "Gate:4". The time label joins the two QDateTimes, each written as
    // yyyy.MM.dd hh:mm:ss, with "-".
    QCOMPARE(m_frame->ChannelLabel()->text(), QStringLiteral("Gate:4"));
    QCOMPARE(m_frame->TimeLabel()->text(), QStringLiteral("2026.03.02 01:00:00-2026.03.02 02:00:00"));
}

void TestSearchResultFrame::cloudDeviceRowsQueueBySelection()
{
    m_frame->slot_InsertRecords(Result({File(32, 0, 8, false), File(32, 0, 9, false), File(32, 0, 10, false)}));
    // No row of device 32 has its own button, so downloading goes through ticked rows and the
    // frame's download button.
    for (int row = 0; row < 3; ++row)
        QVERIFY(!m_frame->Cell(row)->DownloadButton());
    CheckRow(0);
    CheckRow(2);
    m_frame->DownloadButton()->click();
    // Two ticked rows give two tasks but only one prompt, as the next check shows.
    QCOMPARE(int(m_queued.size()), 2);
    // The second task holds row 2's file (10:00), so tasks follow row order.
    QCOMPARE(m_queued[1].files.at(0).tmStart, At(10, 0));
    QCOMPARE(m_prompts.texts, QStringList{Text("Tip.Insert to the download list!")});
}

void TestSearchResultFrame::nothingChecked()
{
    // A single row left unticked: both buttons only warn.
    m_frame->slot_InsertRecords(Result({File(31, 0, 8, false)}));
    QSignalSpy played(m_frame, &CSearchResultFrame::sig_startfilePlayback);
    m_frame->PlayAllButton()->click();
    m_frame->DownloadButton()->click();
    QCOMPARE(played.size(), 0);
    QVERIFY(m_queued.empty());
    QCOMPARE(m_prompts.texts, (QStringList{Text("Tip.Please select one record!"), Text("Tip.Please select one record!")}));
    QCOMPARE(m_prompts.pictures, (QStringList{"Warning_tip", "Warning_tip"}));
}

void TestSearchResultFrame::playSelected()
{
    // Rows on channels 0, 1 and 2. Selecting all and then unticking row 1 leaves rows 0 and 2.
    m_frame->slot_InsertRecords(Result({File(31, 0, 8, false), File(31, 1, 9, false), File(31, 2, 10, false)}));
    QSignalSpy played(m_frame, &CSearchResultFrame::sig_startfilePlayback);
    m_frame->SelectAllButton()->click();
    m_frame->Table()->item(1, 0)->setCheckState(Qt::Unchecked);
    m_frame->PlayAllButton()->click();
    // All ticked rows go out in one signal, with their files in row order. The frame then hides.
    QCOMPARE(played.size(), 1);
    const auto task = played.first().first().value<Series_Play_Info_t>();
    QCOMPARE(int(task.files.size()), 2);
    QCOMPARE(task.files.at(0).tmStart, At(8, 0));
    QCOMPARE(task.files.at(1).tmStart, At(10, 0));
    QCOMPARE(task.nDeviceId, 31);
    QCOMPARE(task.nChannel, 2);  // the last checked row's
    QCOMPARE(task.nSourceId, 0);
    QVERIFY(!m_frame->isVisible());
}

void TestSearchResultFrame::pictureOpensAlone()
{
    // Row 0 is a video file; rows 1 and 2 are pictures.
    m_frame->slot_InsertRecords(
        Result({File(31, 0, 8, false), File(31, 0, 9, false, true), File(31, 0, 10, false, true)}));
    QSignalSpy played(m_frame, &CSearchResultFrame::sig_startfilePlayback);
    CheckRow(1);
    CheckRow(2);
    // With two pictures ticked, only the first ticked picture is sent, flagged to be opened and
    // downloaded, and the frame stays shown.
    m_frame->PlayAllButton()->click();
    QCOMPARE(played.size(), 1);
    const auto task = played.first().first().value<Series_Play_Info_t>();
    QCOMPARE(int(task.files.size()), 1);
    QCOMPARE(task.files.at(0).tmStart, At(9, 0));
    QVERIFY(task.bOpenPicture && task.bDownload);
    QVERIFY(m_frame->isVisible());
}

void TestSearchResultFrame::sourceSwitching()
{
    // A local result: no download buttons, the download button of the
    // condition hidden; then a device result.
    m_frame->slot_onSearched(31, 0, QStringLiteral("local span"), 1);
    // This result arrives after a search with source 1, so it becomes the local result and is
    // kept.
    m_frame->slot_InsertRecords(Result({File(31, 0, 8, true), File(31, 0, 9, true)}));
    QCOMPARE(m_frame->Source(), 1);
    QVERIFY(!m_frame->Cell(0)->DownloadButton());
    QVERIFY(m_frame->DownloadButton()->isHidden());
    // The device search replaces the rows on show; the two local rows stay kept for a later
    // switch.
    m_frame->slot_onSearched(31, 1, QStringLiteral("device span"), 0);
    m_frame->slot_InsertRecords(Result({File(31, 1, 12, false)}));
    QCOMPARE(m_frame->Source(), 0);
    QCOMPARE(m_frame->Table()->rowCount(), 1);

    QSignalSpy askDevice(m_frame, &CSearchResultFrame::sig_ShowDevQueryResult);
    // Switching to source 1 brings back the two kept local rows and the local search's labels,
    // without asking the device.
    m_frame->SetSource(1);
    QCOMPARE(m_frame->Table()->rowCount(), 2);
    // Local files are not downloaded: the button goes with the source.
    QVERIFY(m_frame->DownloadButton()->isHidden());
    QCOMPARE(m_frame->SourceLabel()->text(), Text("Playback.Query Local"));
    QCOMPARE(m_frame->ChannelLabel()->text(), QStringLiteral("Gate:1"));
    QCOMPARE(m_frame->TimeLabel()->text(), QStringLiteral("local span"));
    RECORD_FILE_INFO f;
    QVERIFY(m_frame->RowFile(1, &f) && f.tmStart == At(9, 0) && f.byLocal == 1);
    // Setting the source already in use changes nothing and emits no signal.
    m_frame->SetSource(1);
    QCOMPARE(askDevice.size(), 0);
    // Switching back to the device empties the table and emits sig_ShowDevQueryResult once. The
    // device rows are not restored from memory. Repeating SetSource(0) emits nothing more.
    m_frame->SetSource(0);
    QCOMPARE(m_frame->Table()->rowCount(), 0);
    QCOMPARE(askDevice.size(), 1);
    QVERIFY(!m_frame->DownloadButton()->isHidden());
    QCOMPARE(m_frame->TimeLabel()->text(), QStringLiteral("device span"));
    m_frame->SetSource(0);
    QCOMPARE(askDevice.size(), 1);
}

void TestSearchResultFrame::headerFollowsColumns()
{
    // The window fills its rows while hidden and is shown at its own size
    // later: the header labels stay over the columns they name.
    m_frame->hide();
    m_frame->slot_InsertRecords(Result({File(31, 0, 8, false), File(31, 0, 9, false)}));
    m_frame->resize(900, 600);
    m_frame->show();
    // Waits until the window is exposed, so the layout is done before positions are compared.
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    QTableWidget *table = m_frame->Table();
    // The header is a splitter named m_splitter; its widget at index column sits over table column
    // column.
    auto *splitter = m_frame->findChild<QSplitter *>(QStringLiteral("m_splitter"));
    QVERIFY(splitter);
    for (int column = 1; column < 3; ++column) {
        const int header = splitter->widget(column)->mapTo(m_frame, QPoint()).x();
        const int cells = table->viewport()->mapTo(m_frame, QPoint(table->columnViewportPosition(column), 0)).x();
        // A difference of up to 3 pixels between header and cells is accepted.
        QVERIFY2(qAbs(header - cells) <= 3, qPrintable(QStringLiteral("column %1: header at %2, cells at %3")
                                                            .arg(column).arg(header).arg(cells)));
    }
}

void TestSearchResultFrame::conditionShowsTheDeviceAsTyped()
{
    // The name mixes markup characters, both quote marks, an ampersand and a non-ASCII letter. It
    // is stored as UTF-8.
    const QString name = QStringLiteral("<b>\"'&Zo\u00eb Kamera");
    treetest::AddDevice({33, 0, name.toUtf8(), 4});
    m_frame->slot_onSearched(33, 2, QStringLiteral("span"), 0);
    // In plain-text format these characters are shown as typed, not read as markup. Channel 2
    // appears as ":3".
    QCOMPARE(m_frame->ChannelLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(showntext::ShownText(m_frame->ChannelLabel()), name + QStringLiteral(":3"));
}

QTEST_MAIN(TestSearchResultFrame)
#include "tst_searchresultframe.moc"
