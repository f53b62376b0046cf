// The device record search in the playback window, over the playback front
// (its posts tapped) and devices put into the data center: the tree, the
// checked channels, the queries a search sends, the reply chain the window
// runs on the GUI thread, and the time-range task list.
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "playback/DevRecordSearchWidget.h"
#include "playback/LocalRecordSearchWidget.h"
#include "uikit/ToolBox.h"
#include "playback/PlayBackDlg.h"
#include "playback/RecordSearchTree.h"
#include "playback/SearchResultFrame.h"
#include "support/PlaybackTestSupport.h"
#include "support/DeviceTreeFixture.h"
#include "support/FrontTestSupport.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"
#include "uikit/TipsDlg.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QStyle>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>
#include <thread>

namespace {

using playbacktest::Text;


const QDate kDay(2026, 3, 2);

uint32_t At(int h, int m, int s = 0)
{
    return uint32_t(QDateTime(kDay, QTime(h, m, s)).toSecsSinceEpoch());
}

RECORD_FILE_INFO File(int device, int channel, uint32_t start, uint32_t end, int type)
{
    RECORD_FILE_INFO f = {};
    f.nDeviceId = device;
    f.byChannel = uint8_t(channel);
    f.tmStart = start;
    f.tmEnd = end;
    f.byRecordType = uint8_t(type);
    f.nFileSize = 1000;
    return f;
}

} // namespace

class TestDevRecordSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void treeAndLabels();
    void offLineDeviceLeavesTheTree();
    void tenthChannelDropsTheFirst();
    void searchChecks_data();
    void searchChecks();
    void recordTypeCodes();
    void queryIds();
    void replyChain();
    void staleReply_data();
    void staleReply();
    void emptyResults_data();
    void emptyResults();
    void timePlaybackList();
    void lastResultComesBack_data();
    void lastResultComesBack();
    void sidePanelShowsItsParts_data();
    void sidePanelShowsItsParts();

private:
    QTreeWidgetItem *Channel(int device, int channel) const;
    void Check(int device, int channel);
    // Answers the query posted `index`-th (0-based) with `result`, as the
    // message thread would, and waits until the window has handled it.
    void Answer(int index, int result);

    std::unique_ptr<CAppContext> m_ctx;
    playbacktest::CFrontFixture m_fixture;
    CPlayBackDlg *m_dlg = nullptr;
    CDevRecordSearchWidget *m_search = nullptr;
    playbacktest::CPromptLog m_prompts;
};

void TestDevRecordSearch::initTestCase()
{
    m_ctx = std::make_unique<CAppContext>(QCoreApplication::applicationDirPath());
    // The catalogue of the build, so the form is measured with its real texts.
    CInitLanguage::Instance()->SetPath();
    QVERIFY(CInitLanguage::Instance()->LoadConfig());
    m_prompts.Install();
    treetest::AddGroup(0, 0, "Root");
    treetest::AddGroup(1, 0, "Recorders");
    treetest::AddGroup(2, 1, "Branch");
    treetest::AddGroup(3, 77, "Orphans");  // its parent is unknown
    treetest::AddDevice({11, 1, "Gate", 4});
    treetest::AddDevice({12, 2, "Yard", 3});
    treetest::AddDevice({13, 1, "", 2, DEVICE_TYPE_DVR, 0, 0, 0, "10.1.1.13"});
    treetest::AddDevice({14, 3, "Lost", 2});
    treetest::AddDevice({15, 1, "Big", 34});
    QList<QByteArray> names;
    for (int i = 0; i < 32; ++i)
        names << "Cam " + QByteArray::number(i + 1);
    treetest::SetChannelNames(15, names);
}

void TestDevRecordSearch::init()
{
    CDataCenter::GetInstance()->SetUserName(QStringLiteral("admin"));
    m_fixture.SetUp(m_ctx.get());
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    m_search = m_dlg->DeviceSearch();
    for (int id : {11, 12, 13, 14, 15})
        m_dlg->slot_InsertDev(id, 0);
    m_search->Parts().calendar->setSelectedDate(kDay);
    m_prompts.texts.clear();
}

void TestDevRecordSearch::cleanup()
{
    delete m_dlg;
    m_dlg = nullptr;
    m_fixture.TearDown();
}

QTreeWidgetItem *TestDevRecordSearch::Channel(int device, int channel) const
{
    DEVICE_INFO d;
    CDataCenter::GetInstance()->CopyDevice(device, &d);
    QTreeWidgetItem *item = m_search->TreeModel()->FindDeviceItem(device, d.nOrgID);
    return item ? item->child(channel) : nullptr;
}

void TestDevRecordSearch::Check(int device, int channel)
{
    QCheckBox *box = m_search->CheckBoxOf(Channel(device, channel));
    QVERIFY(box);
    box->click();
}

void TestDevRecordSearch::Answer(int index, int result)
{
    const QList<PROCESS_MSG> queries = m_fixture.tap->Of(CMD_QUERY_RECORD);
    QVERIFY(index < queries.size());
    const PROCESS_MSG request = queries.at(index);
    PROCESS_MSG reply = request;
    reply.nKind = MSG_RESPONSE;
    reply.nResult = result;
    playbacktest::OnOtherThread([this, request, reply] { m_dlg->HandlePlaybackResponse(request, reply); });
    QVERIFY(playbacktest::Drain(m_dlg));
}

void TestDevRecordSearch::treeAndLabels()
{
    QTreeWidget *tree = m_search->Tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Root"));
    // Branch sits under Recorders; the device of a group whose parent is
    // unknown gets no item.
    QTreeWidgetItem *yard = Channel(12, 0) ? Channel(12, 0)->parent() : nullptr;
    QVERIFY(yard);
    QCOMPARE(yard->parent()->text(0), QStringLiteral("Branch"));
    QCOMPARE(yard->parent()->parent()->text(0), QStringLiteral("Recorders"));
    QVERIFY(!m_search->TreeModel()->FindDeviceItem(14, 3));
    // Default labels from 1; a nameless device shows its address; stored
    // names cover 32 channels and the rest get the default label.
    const QString channel = Text("Playback.Channel");
    QCOMPARE(Channel(11, 0)->text(0), channel + QLatin1Char('1'));
    QCOMPARE(Channel(11, 2)->text(0), channel + QLatin1Char('3'));
    QCOMPARE(Channel(13, 0)->parent()->text(0), QStringLiteral("10.1.1.13"));
    QCOMPARE(Channel(15, 31)->text(0), QStringLiteral("Cam 32"));
    QCOMPARE(Channel(15, 33)->text(0), channel + QStringLiteral("34"));
    QCOMPARE(Channel(11, 1)->data(0, RECORD_TREE_DEVICE).toInt(), 11);
    QCOMPARE(Channel(11, 1)->data(0, RECORD_TREE_KIND).toInt(), int(RECORD_TREE_CHANNEL));
    // A second log-in report adds nothing.
    m_dlg->slot_InsertDev(11, 0);
    QCOMPARE(Channel(11, 0)->parent()->parent()->childCount(), 4);  // Branch, Gate, 10.1.1.13, Big
}

void TestDevRecordSearch::offLineDeviceLeavesTheTree()
{
    Check(12, 0);
    Check(11, 1);
    QCOMPARE(m_search->Checked().size(), 2);
    // Yard goes off line: its channel leaves the checked list and Branch,
    // left empty, goes with it.
    m_dlg->slot_DelGroupDev(12, 2, 1);
    QCOMPARE(m_search->Checked().size(), 1);
    QCOMPARE(m_search->Checked().first().deviceId, 11);
    QVERIFY(!m_search->TreeModel()->FindGroupItem(2));
    QVERIFY(m_search->TreeModel()->FindGroupItem(1));
    // Every device of the root's groups goes: the root stays.
    for (int id : {11, 13, 15})
        m_dlg->slot_DelGroupDev(id, 1, 1);
    QVERIFY(m_search->Checked().isEmpty());
    QCOMPARE(m_search->Tree()->topLevelItemCount(), 1);
    QCOMPARE(m_search->Tree()->topLevelItem(0)->childCount(), 0);
}

void TestDevRecordSearch::tenthChannelDropsTheFirst()
{
    for (int c = 0; c < 10; ++c)
        Check(15, c);
    QCOMPARE(m_search->Checked().size(), 9);
    QCOMPARE(m_search->Checked().first().channel, 1);
    QCOMPARE(m_search->Checked().last().channel, 9);
    QVERIFY(!m_search->CheckBoxOf(Channel(15, 0))->isChecked());
    // Unchecking takes a channel out again.
    Check(15, 5);
    QCOMPARE(m_search->Checked().size(), 8);
}

void TestDevRecordSearch::searchChecks_data()
{
    QTest::addColumn<QTime>("begin");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<bool>("checkOne");
    QTest::addColumn<QString>("prompt");
    // The time check comes before the channel check.
    QTest::newRow("start equals end") << QTime(10, 0) << QTime(10, 0) << false << "Tip.The set time is error!";
    QTest::newRow("nothing checked") << QTime(0, 0) << QTime(23, 59, 59) << false
                                     << "Tip.Please select one channel to search!";
    QTest::newRow("one channel") << QTime(0, 0) << QTime(23, 59, 59) << true << QString();
}

void TestDevRecordSearch::searchChecks()
{
    QFETCH(QTime, begin);
    QFETCH(QTime, end);
    QFETCH(bool, checkOne);
    QFETCH(QString, prompt);
    if (checkOne)
        Check(11, 2);
    m_search->Parts().timeBeg->setTime(begin);
    m_search->Parts().timeEnd->setTime(end);
    QSignalSpy searched(m_search, &CDevRecordSearchWidget::sig_Searched);
    m_search->Parts().search->click();
    QCOMPARE(m_prompts.texts, prompt.isEmpty() ? QStringList() : QStringList{Text(prompt.toLatin1().constData())});
    QCOMPARE(m_fixture.tap->Of(CMD_QUERY_RECORD).size(), prompt.isEmpty() ? 1 : 0);
    QCOMPARE(searched.size(), prompt.isEmpty() ? 1 : 0);
    if (prompt.isEmpty()) {
        const RECORD_QUERY &q = m_search->SingleQuery();
        QCOMPARE(q.nDeviceId, 11);
        QCOMPARE(q.nChannel, 2);
        QCOMPARE(q.tmStart, At(0, 0));
        QCOMPARE(q.tmEnd, At(23, 59, 59));
        QCOMPARE(q.nMaxCount, RECORD_QUERY_LIMIT);
        QCOMPARE(searched.first().at(2).toString(), QStringLiteral("2026.03.02 00:00:00-2026.03.02 23:59:59"));
        RECORD_QUERY stored;
        QCOMPARE(CPlaybackStore::Instance()->GetQuery(unsigned(q.nQueryId), &stored), 0);
        QCOMPARE(m_fixture.tap->Of(CMD_QUERY_RECORD).first().nChannel, q.nQueryId);
    }
}

void TestDevRecordSearch::recordTypeCodes()
{
    // 3 -> 13 -> 3.
    m_search->Parts().types->setCurrentIndex(1);
    QCOMPARE(m_search->RecordTypeCode(), 3);
    m_search->Parts().radioPicture->click();
    QCOMPARE(m_search->RecordTypeCode(), 13);
    m_search->Parts().radioRecord->click();
    QCOMPARE(m_search->RecordTypeCode(), 3);

    // One channel, pictures, "Playback.Alarm": 11.
    m_search->Parts().radioPicture->click();
    m_search->Parts().types->setCurrentIndex(3);
    Check(11, 0);
    m_search->Parts().search->click();
    QCOMPARE(m_search->SingleQuery().nRecordType, 11);
    QCOMPARE(int(m_search->SingleQuery().byPicture), 1);

    // Several channels, pictures: 9 for every query.
    Check(11, 1);
    Check(13, 0);
    m_search->Parts().search->click();
    QCOMPARE(int(m_search->Queries().size()), 3);
    for (const RECORD_QUERY &q : m_search->Queries())
        QCOMPARE(q.nRecordType, 9);
}

void TestDevRecordSearch::queryIds()
{
    Check(11, 0);
    m_search->Parts().search->click();
    const int id = m_search->SingleQuery().nQueryId;
    QVERIFY(id > 0);
    QCOMPARE(m_search->QueryIdAt(0, false), id);
    QCOMPARE(m_search->QueryIdAt(0, true), 0);
    QCOMPARE(m_search->CurrentQueryId(), id);
}

void TestDevRecordSearch::replyChain()
{
    // Three channels: the queries go one after another; a failure prompts
    // and the chain goes on; only the first channel's files are listed and
    // painted.
    Check(11, 0);
    Check(11, 1);
    Check(13, 1);
    QSignalSpy enabled(m_search, &CDevRecordSearchWidget::sig_EnableSearch);
    QSignalSpy listed(m_dlg, &CPlayBackDlg::sig_ShowDevRecords);
    m_search->Parts().search->click();
    QCOMPARE(m_fixture.tap->Of(CMD_QUERY_RECORD).size(), 1);
    // Each query gets its id when it is sent.
    auto id = [this](int k) { return unsigned(m_fixture.tap->Of(CMD_QUERY_RECORD).at(k).nChannel); };
    CPlaybackStore *store = CPlaybackStore::Instance();
    const RECORD_FILE_INFO first[] = {File(11, 0, At(8, 0), At(8, 30), 2), File(11, 0, At(9, 0), At(9, 30), 3)};
    store->AppendQueryFiles(id(0), first, 2);
    Answer(0, 0);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(m_dlg->Grid()->TimeBarColour(8 * 3600), CPlaybackHandle::kBarColours[2]);
    QCOMPARE(m_dlg->Grid()->TimeBarColour(9 * 3600 + 1799), CPlaybackHandle::kBarColours[3]);
    QCOMPARE(m_dlg->Grid()->TimeBarColour(9 * 3600 + 1800), CPlaybackHandle::kBarEmpty);
    QCOMPARE(m_dlg->ResultFrame()->Table()->rowCount(), 2);

    QCOMPARE(m_fixture.tap->Of(CMD_QUERY_RECORD).size(), 2);
    Answer(1, -1);
    QCOMPARE(m_prompts.texts, QStringList{Text("Tip.Query Failed")});
    RECORD_QUERY gone;
    QVERIFY(store->GetQuery(id(1), &gone) != 0);

    QCOMPARE(m_fixture.tap->Of(CMD_QUERY_RECORD).size(), 3);
    const RECORD_FILE_INFO third[] = {File(13, 1, At(12, 0), At(12, 30), 1)};
    store->AppendQueryFiles(id(2), third, 1);
    Answer(2, 0);
    QCOMPARE(listed.size(), 1);  // not the first channel: stays in the store
    QCOMPARE(m_dlg->Grid()->TimeBarColour(12 * 3600), CPlaybackHandle::kBarEmpty);
    QCOMPARE(enabled.size(), 1);
    QCOMPARE(m_fixture.tap->Of(CMD_QUERY_RECORD).size(), 3);

    // A click on the third channel's row shows its stored result.
    QSignalSpy change(m_search, &CDevRecordSearchWidget::sig_chanelListChange);
    m_search->slot_OnClickTree(Channel(13, 1), 0);
    QCOMPARE(change.size(), 1);
    QCOMPARE(unsigned(change.first().at(4).toInt()), id(2));
    QCOMPARE(m_dlg->ResultFrame()->Table()->rowCount(), 1);
    QCOMPARE(m_dlg->Grid()->TimeBarColour(12 * 3600), CPlaybackHandle::kBarColours[1]);

    // The next search removes this search's queries and results.
    m_search->Parts().search->click();
    ZR_Record_Result_Info old;
    QVERIFY(store->GetQuery(id(0), &gone) != 0);
    QVERIFY(store->GetQueryResult(id(0), &old) != 0);
    QVERIFY(store->GetQueryResult(id(2), &old) != 0);
}

void TestDevRecordSearch::staleReply_data()
{
    QTest::addColumn<bool>("stillStored");
    QTest::newRow("its query removed") << false;
    QTest::newRow("its query still stored") << true;
}

void TestDevRecordSearch::staleReply()
{
    // A search of two channels, then a second one of two channels before
    // the first search's first reply has come.
    QFETCH(bool, stillStored);
    Check(11, 0);
    Check(13, 1);
    m_search->Parts().search->click();
    auto id = [this](int k) { return unsigned(m_fixture.tap->Of(CMD_QUERY_RECORD).at(k).nChannel); };
    const RECORD_QUERY oldQuery = m_search->Queries().front();
    m_search->Parts().search->click();
    QCOMPARE(m_fixture.tap->Of(CMD_QUERY_RECORD).size(), 2);
    CPlaybackStore *store = CPlaybackStore::Instance();
    RECORD_QUERY q;
    QVERIFY(store->GetQuery(id(0), &q) != 0);

    // The old reply comes now, its files filed under its id as the module
    // does: it goes with its data, and neither moves nor ends the new chain.
    if (stillStored)
        store->PutQuery(id(0), oldQuery);
    const RECORD_FILE_INFO late[] = {File(11, 0, At(6, 0), At(6, 30), 1)};
    store->AppendQueryFiles(id(0), late, 1);
    QSignalSpy listed(m_dlg, &CPlayBackDlg::sig_ShowDevRecords);
    QSignalSpy enabled(m_search, &CDevRecordSearchWidget::sig_EnableSearch);
    Answer(0, 0);
    QCOMPARE(m_fixture.tap->Of(CMD_QUERY_RECORD).size(), 2);
    QCOMPARE(listed.size(), 0);
    QCOMPARE(enabled.size(), 0);
    QVERIFY(m_prompts.texts.isEmpty());
    ZR_Record_Result_Info r;
    QVERIFY(store->GetQuery(id(0), &q) != 0);
    QVERIFY(store->GetQueryResult(id(0), &r) != 0);

    // The new chain: the first channel listed and painted, then the second
    // channel asked, whose rows a click on its row shows.
    const RECORD_FILE_INFO first[] = {File(11, 0, At(8, 0), At(8, 30), 2), File(11, 0, At(9, 0), At(9, 30), 3)};
    store->AppendQueryFiles(id(1), first, 2);
    Answer(1, 0);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(m_dlg->ResultFrame()->Table()->rowCount(), 2);
    QCOMPARE(m_dlg->Grid()->TimeBarColour(8 * 3600), CPlaybackHandle::kBarColours[2]);
    QCOMPARE(m_dlg->Grid()->TimeBarColour(6 * 3600), CPlaybackHandle::kBarEmpty);
    QCOMPARE(m_fixture.tap->Of(CMD_QUERY_RECORD).size(), 3);
    QCOMPARE(store->GetQuery(id(2), &q), 0);
    QCOMPARE(q.nDeviceId, 13);
    const RECORD_FILE_INFO second[] = {File(13, 1, At(12, 0), At(12, 30), 1)};
    store->AppendQueryFiles(id(2), second, 1);
    Answer(2, 0);
    QCOMPARE(enabled.size(), 1);
    m_search->slot_OnClickTree(Channel(13, 1), 0);
    QCOMPARE(m_dlg->ResultFrame()->Table()->rowCount(), 1);
    RECORD_FILE_INFO shown;
    QVERIFY(m_dlg->ResultFrame()->RowFile(0, &shown));
    QCOMPARE(shown.tmStart, At(12, 0));
}

void TestDevRecordSearch::emptyResults_data()
{
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("recordings") << false << "Tip.No record";
    QTest::newRow("pictures") << true << "Tip.No Picture";
}

void TestDevRecordSearch::emptyResults()
{
    QFETCH(bool, pictures);
    QFETCH(QString, prompt);
    // Rows and a bar from before.
    const RECORD_FILE_INFO files[] = {File(11, 0, At(8, 0), At(8, 30), 3)};
    ZR_Record_Result_Info before;
    before.files = std::make_shared<const std::vector<RECORD_FILE_INFO>>(files, files + 1);
    before.nFileCount = 1;
    m_dlg->ShowDevRecords(before);
    QCOMPARE(m_dlg->ResultFrame()->Table()->rowCount(), 1);
    if (pictures)
        m_search->Parts().radioPicture->click();
    Check(11, 0);
    m_search->Parts().search->click();
    CPlaybackStore::Instance()->AppendQueryFiles(unsigned(m_search->SingleQuery().nQueryId), nullptr, 0);
    Answer(0, 0);
    QCOMPARE(m_dlg->ResultFrame()->Table()->rowCount(), 0);
    QCOMPARE(m_dlg->Grid()->TimeBarColour(8 * 3600), CPlaybackHandle::kBarEmpty);
    QCOMPARE(m_prompts.texts, QStringList{Text(prompt.toLatin1().constData())});
}

void TestDevRecordSearch::timePlaybackList()
{
    // Three checked channels, one of them searched: one task, not multi.
    Check(11, 0);
    m_search->Parts().search->click();
    const RECORD_FILE_INFO files[] = {File(11, 0, At(8, 0), At(8, 30), 3)};
    CPlaybackStore::Instance()->AppendQueryFiles(unsigned(m_search->SingleQuery().nQueryId), files, 1);
    Check(11, 1);
    Check(13, 0);
    TIME_PLAYBACK_INFO tasks[9];
    bool multi = true;
    QCOMPARE(m_search->BuildTimePlaybackList(tasks, 8, 15, 0, &multi), 1);
    QVERIFY(!multi);
    QCOMPARE(tasks[0].nDeviceId, 11);
    QCOMPARE(tasks[0].nChannel, 0);
    QCOMPARE(tasks[0].tmBegin, At(0, 0));
    QCOMPARE(tasks[0].tmPlayFrom, At(8, 15));
    QCOMPARE(tasks[0].tmEnd, At(23, 59, 59));
    QVERIFY(m_prompts.texts.isEmpty());
    // From the end time on: refused.
    QCOMPARE(m_search->BuildTimePlaybackList(tasks, 23, 59, 59, &multi), 0);
    QCOMPARE(m_prompts.texts, QStringList{Text("Tip.The set time is error!")});
}

void TestDevRecordSearch::lastResultComesBack_data()
{
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("current");  // 0 none, 1 a group row, 2 another device's channel
    QTest::newRow("one channel, no current row") << false << 0;
    QTest::newRow("one channel, group row current") << false << 1;
    QTest::newRow("one channel, other device's channel current") << false << 2;
    QTest::newRow("two channels, group row current") << true << 1;
    QTest::newRow("two channels, unsearched channel current") << true << 2;
}

void TestDevRecordSearch::lastResultComesBack()
{
    // The operator looks at the local records and comes back: the list
    // shows the last device result again, under the channel searched,
    // whatever row of the tree is current.
    QFETCH(bool, multi);
    QFETCH(int, current);
    Check(11, 1);
    if (multi)
        Check(13, 0);
    m_search->Parts().search->click();
    const unsigned id = unsigned(m_fixture.tap->Of(CMD_QUERY_RECORD).at(0).nChannel);
    const RECORD_FILE_INFO files[] = {File(11, 1, At(8, 0), At(8, 30), 2), File(11, 1, At(9, 0), At(9, 30), 3)};
    CPlaybackStore::Instance()->AppendQueryFiles(id, files, 2);
    Answer(0, 0);
    if (multi)
        Answer(1, 0);
    CSearchResultFrame *results = m_dlg->ResultFrame();
    QCOMPARE(results->Table()->rowCount(), 2);

    QTreeWidgetItem *row = current == 1 ? Channel(11, 1)->parent()->parent() : current == 2 ? Channel(12, 0) : nullptr;
    m_search->Tree()->setCurrentItem(row);
    results->SetSource(1);
    results->SetSource(0);
    QCOMPARE(results->Table()->rowCount(), 2);
    QCOMPARE(results->ChannelLabel()->text(), QStringLiteral("Gate:2"));
    QCOMPARE(m_dlg->Grid()->TimeBarColour(8 * 3600), CPlaybackHandle::kBarColours[2]);
}

void TestDevRecordSearch::sidePanelShowsItsParts_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("device records") << 0;
    QTest::newRow("local records") << 1;
}

void TestDevRecordSearch::sidePanelShowsItsParts()
{
    // The side panel as wide as the window lays it out: every week of the
    // month stays in reach, the check boxes stay in view, and a name too
    // long for the panel is cut and shown whole as a tool tip.
    QFETCH(int, page);
    QWidget *panel = page == 0 ? static_cast<QWidget *>(m_search) : m_dlg->LocalSearch();
    const SEARCH_PANEL_PARTS &parts = page == 0 ? m_search->Parts() : m_dlg->LocalSearch()->Parts();
    m_dlg->Accordion()->setCurrentItem(page);
    m_search->setFixedWidth(262);
    m_dlg->LocalSearch()->setFixedWidth(262);
    m_dlg->resize(1600, 900);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
    QTRY_VERIFY(panel->isVisible());
    QCalendarWidget *calendar = parts.calendar;
    QVERIFY2(calendar->height() >= calendar->minimumSizeHint().height(),
             qPrintable(QStringLiteral("calendar %1 high, needs %2").arg(calendar->height())
                            .arg(calendar->minimumSizeHint().height())));
    if (page != 0)
        return;
    QTreeWidget *tree = m_search->Tree();
    // An item's index in column 0 (QTreeWidget keeps its own protected).
    std::function<QModelIndex(QTreeWidgetItem *)> indexOf = [tree, &indexOf](QTreeWidgetItem *item) {
        QTreeWidgetItem *parent = item->parent();
        if (!parent)
            return tree->model()->index(tree->indexOfTopLevelItem(item), 0);
        return tree->model()->index(parent->indexOfChild(item), 0, indexOf(parent));
    };
    // The check boxes' column in view, as wide as its heading, whatever the
    // names; every name whole in its column, or cut with its whole text as
    // the tool tip.
    auto checkTree = [tree, &indexOf]() -> QString {
        tree->expandAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QStringList faults;
        if (tree->header()->length() > tree->viewport()->width())
            faults << QStringLiteral("columns %1 wide in %2").arg(tree->header()->length()).arg(tree->viewport()->width());
        if (tree->columnWidth(1) < tree->header()->sectionSizeHint(1))
            faults << QStringLiteral("check column %1 of %2").arg(tree->columnWidth(1)).arg(tree->header()->sectionSizeHint(1));
        const QFontMetrics metrics(tree->font());
        const int icon = tree->iconSize().isValid() ? tree->iconSize().width()
                                                    : tree->style()->pixelMetric(QStyle::PM_SmallIconSize);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QRect rect = tree->visualItemRect(*it);
            const int need = rect.left() + tree->header()->offset() + icon + metrics.horizontalAdvance((*it)->text(0));
            const QModelIndex index = indexOf(*it);
            if (need > tree->columnWidth(0) && namefit::CutNameTip(tree, index) != (*it)->text(0))
                faults << QStringLiteral("\"%1\" cut without its tip").arg((*it)->text(0));
        }
        return faults.join(QStringLiteral(", "));
    };
    QString fault = checkTree();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QTreeWidgetItem *gate = m_search->TreeModel()->FindDeviceItem(11, 1);
    QVERIFY(gate);
    QVERIFY2(namefit::CutNameTip(tree, indexOf(gate)).isEmpty(), "a short name shows whole, with no tip");
    const QString longName = QStringLiteral("Lobby Camera at the North Entrance");
    treetest::AddDevice({16, 2, "Lobby Camera at the North Entrance", 1});
    m_dlg->slot_InsertDev(16, 0);
    QTreeWidgetItem *lobby = m_search->TreeModel()->FindDeviceItem(16, 2);
    QVERIFY(lobby);
    fault = checkTree();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(namefit::CutNameTip(tree, indexOf(lobby)), longName);
}

QTEST_MAIN(TestDevRecordSearch)
#include "tst_devrecordsearch.moc"
