// A manual recording played back on this PC, in the whole client on the
// default data (a child of this executable in a temporary installation tree,
// support/ClientTree.h): the Store NVR's channel 1, live in window 3 of the
// restored layout, records by the window's record toggle; on the Playback
// tab the local search of that channel lists the file, and playing its row
// paints the channel's own test pictures in the playback pane, one after the
// other, not a black picture.
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "liveview/DisplayWidget.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "playback/LocalRecordSearchWidget.h"
#include "playback/PlayBackDlg.h"
#include "playback/RecordSearchTree.h"
#include "playback/SearchResultFrame.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "uikit/Buttons.h"
#include "uikit/ToolBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using clientchild::Check;

const char kChildSwitch[] = "--record-play-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
const int kStoreNvr = 4;
const char kStoreNvrTag[] = "NVR1";
const int kLiveWindow = 3; // the restored layout shows the NVR's channel 1 there
// The recording holds this many pictures (four seconds of the main stream).
const unsigned kRecordedPictures = 100;

void RecordAndPlay(CMainWidget &window)
{
    CAppContext *ctx = window.Context();
    CPlayWndInfo *live = ctx->GetWindow(kLiveWindow);
    auto *livePane = qobject_cast<CVideoPane *>(
        qobject_cast<CDisplayWidget *>(window.Page(PAGE_LIVE_GRID))->VideoWnd()->GetHWND(kLiveWindow));
    unsigned before = 0;
    Check(livetest::WaitUntil([live] { return live->nState == 1 && live->nDeviceId == kStoreNvr && live->nChannel == 0; },
                              30000)
              && livetest::WaitForScaledPicture(livePane, kStoreNvrTag, 0, 0, &before, 20000),
          QStringLiteral("window 3 shows the Store NVR's channel 1 live"));

    // Record while the live picture runs on by kRecordedPictures frames.
    CRealPlayHandle *front = CRealPlayHandle::Instance();
    const std::string key = MakeChannelKey(kStoreNvr, 0);
    CDataCenter *dc = CDataCenter::GetInstance();
    Check(front->ToggleRecord(kLiveWindow) == 0
              && livetest::WaitUntil([&] { return dc->IsChannelRecording(key); }),
          QStringLiteral("window 3 records"));
    unsigned recorded = 0;
    livetest::WaitForScaledPicture(livePane, kStoreNvrTag, 0, before + kRecordedPictures, &recorded, 30000);
    front->ToggleRecord(kLiveWindow);
    Check(livetest::WaitUntil([&] { return !dc->IsChannelRecording(key); }), QStringLiteral("the recording stops"));

    // Playback tab, local recordings, the NVR's channel 1, today, Search.
    window.TabButton(TAB_PLAYBACK)->click();
    auto *dlg = qobject_cast<CPlayBackDlg *>(window.Page(PAGE_PLAYBACK));
    Check(dlg && dlg->isVisible(), QStringLiteral("the Playback tab shows the playback window"));
    if (!dlg)
        return;
    dlg->Accordion()->setCurrentItem(1);
    CLocalRecordSearchWidget *local = dlg->LocalSearch();
    DEVICE_INFO nvr;
    dc->CopyDevice(kStoreNvr, &nvr);
    QTreeWidgetItem *device = local->TreeModel()->FindDeviceItem(kStoreNvr, nvr.nOrgID);
    Check(device && device->childCount() == 8, QStringLiteral("the local search lists the NVR with its channels"));
    if (!device)
        return;
    local->Tree()->setCurrentItem(device->child(0));
    CSearchResultFrame *results = dlg->ResultFrame();
    local->Parts().search->click();
    Check(results->Table()->rowCount() == 1, QStringLiteral("the search lists the one recording"));
    RECORD_FILE_INFO file = {};
    const bool listed = results->RowFile(0, &file);
    const QString path = QString::fromUtf8(file.szFileName);
    Check(listed && QFileInfo(path).size() > 0, QStringLiteral("its row names the recorded file (%1)").arg(path));

    // Play it: the pane paints the channel's test pictures, later ones after
    // earlier ones.
    results->Cell(0)->PlayButton()->click();
    CPlayWndInfo *played = ctx->GetPlaybackWindow(0);
    auto *pane = qobject_cast<CVideoPane *>(dlg->Grid()->GetHWND(0));
    unsigned first = 0, later = 0;
    Check(played->nState == 3, QStringLiteral("playback window 0 plays the local file"));
    Check(livetest::WaitForScaledPicture(pane, kStoreNvrTag, 0, 0, &first, 20000, recorded + 1),
          QStringLiteral("pane 0 paints the NVR's channel 1 test picture of the recording"));
    Check(livetest::WaitForScaledPicture(pane, kStoreNvrTag, 0, first, &later, 20000, recorded + 1) && later > first,
          QStringLiteral("the recorded pictures follow one another (%1, then %2)").arg(first).arg(later));
}

} // namespace

class TestClientRecordPlay : public QObject
{
    Q_OBJECT
private slots:
    void manualRecordingPlaysLocally();
};

void TestClientRecordPlay::manualRecordingPlaysLocally()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_record"));
    QVERIFY(!program.isEmpty());
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), tree.Environment(), 240000);
    QVERIFY2(run.started && run.ended && run.clean, run.output.constData());
    QVERIFY2(!run.output.contains("FAIL:"), run.output.constData());
    QVERIFY2(run.output.contains("PASS: the recorded pictures follow one another"), run.output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr,
                                           [](CMainWidget &window, const QStringList &) { RecordAndPlay(window); });
    QCoreApplication app(argc, argv);
    TestClientRecordPlay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientrecordplay.moc"
