// The live pages in a real main window with its own device services (the SDK
// stand-ins behind the real catalogue): the grid and the side panel it makes
// through the installed factories, the tree of the simulated devices filled
// by the log-in states the live-video front hands the panel, a double click
// that opens a channel in the active pane, the main window's device signals
// reaching the tree, the record button of one pane, "open all" on a device
// whose channels show elsewhere, double clicks that fill one pane after
// another with the grid's highlight and the active live window agreeing, and
// the panel leaving the road when it goes.

#include "core/appcontext/AlarmInfo.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/datacenter/SystemConfig.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "liveview/LivePages.h"
#include "liveview/PTZContralWidget.h"
#include "mainwindow/AlarmHandle.h"
#include "liveview/devicetree/DeviceTreeWidget.h"
#include "liveview/devicetree/MyTreeWidget.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "platform/os/DiskSpace.h"
#include "support/DeviceTreeFixture.h"
#include "support/LiveTestSupport.h"
#include "support/LiveTreeRows.h"
#include "support/UserDeviceFile.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/TipsDlg.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QToolButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

enum : int { kSite = 1, kStore = 2, kGate = 1, kNvr = 2 };

bool StoreSim(int id, int group, int type, const livetest::SimDeviceSpec &spec, const char *name)
{
    DEVICE_INFO d;
    d.nID = id;
    d.nOrgID = group;
    d.nDevType = type;
    CopyFixedText(d.szDevName, name);
    CopyFixedText(d.szAddress, spec.address);
    d.nPort = spec.port;
    CopyFixedText(d.szUserName, "admin");
    CopyFixedText(d.szPassword, spec.password);
    d.nDevFac = spec.vendor;
    return CDataCenter::GetInstance()->StoreDevice(d);
}

qint64 IconKey(int kind, int state)
{
    const QIcon *icon = CAppContext::Instance()->GetTreeIcon(kind, state);
    return icon ? icon->cacheKey() : -1;
}

// Runs the GUI thread until everything queued before now has run.
bool DrainGui(QObject *receiver)
{
    bool done = false;
    QMetaObject::invokeMethod(receiver, [&done] { done = true; }, Qt::QueuedConnection);
    return livetest::WaitUntil([&done] { return done; }, 5000);
}

} // namespace

class TestLivePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagesAndTheTreeOfTheSimulatedDevices();
    void doubleClickOpensTheChannelInTheActivePane();
    void ptzPanelSendsThroughTheLiveFront();
    void recordButtonTogglesItsOwnPane();
    void openAllOpensEveryChannelOfTheDevice();
    void doubleClicksFillOnePaneAfterAnother();
    void deviceSignalsReachTheTree();
    void destroyedPanelLeavesTheRoad();

private:
    CDisplayWidget *Grid() const { return qobject_cast<CDisplayWidget *>(m_main->Page(PAGE_LIVE_GRID)); }
    CRTMonitorOption *Panel() const { return qobject_cast<CRTMonitorOption *>(m_main->Page(PAGE_LIVE_SIDE)); }

    QTemporaryDir m_dir;
    livetest::StandIns m_standIns;
    std::unique_ptr<CMainWidget> m_main;
};

void TestLivePages::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    TipsDlg::SetAnswerer([](TipsDlg &) { return 1; });
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetUserName(QStringLiteral("admin"));
    QVERIFY(!testsupport::LoadUserDeviceFile(m_dir).isEmpty());
    treetest::AddGroup(kSite, kSite, "Site");
    treetest::AddGroup(kStore, kStore, "Store");
    const auto &sims = livetest::FixtureDevices();
    QVERIFY(StoreSim(kGate, kSite, DEVICE_TYPE_DVR, sims.at(0), "Gate Recorder"));
    QVERIFY(StoreSim(kNvr, kStore, DEVICE_TYPE_NVR, sims.at(2), "Store NVR"));
    CAppContext::Instance()->LoadTreeIcons();
    CAppContext::Instance()->nActiveLiveWnd = 0;
    QVERIFY(m_standIns.SetUp());

    MAIN_WIDGET_SERVICES services;
    services.ask = [](const QString &, const QString &) { return 1; };
    services.exitLoop = [](int) {};
    InstallLivePages(services);
    m_main = std::make_unique<CMainWidget>(nullptr, services);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestLivePages::cleanupTestCase()
{
    m_main.reset();
    QVERIFY(!CRealPlayHandle::Instance());
    TipsDlg::SetAnswerer({});
}

void TestLivePages::pagesAndTheTreeOfTheSimulatedDevices()
{
    CDisplayWidget *grid = Grid();
    CRTMonitorOption *panel = Panel();
    QVERIFY(grid && panel);
    QCOMPARE(m_main->CurrentCenterPage(), static_cast<QWidget *>(grid));
    QCOMPARE(m_main->CurrentSideWidget(), static_cast<QWidget *>(panel));
    QVERIFY(dynamic_cast<ILiveGridPort *>(grid));
    QVERIFY(dynamic_cast<ILiveSidePort *>(panel));
    QVERIFY(dynamic_cast<ILiveLayoutPort *>(panel));

    // Both groups with their device, then every channel once the devices have
    // logged in (the log-in state reaches the panel through the live front).
    CDeviceTreeWidget *tree = panel->DeviceTree();
    QMyTreeWidget *rows = tree->Tree();
    QCOMPARE(rows->topLevelItemCount(), 2);
    QCOMPARE(rows->topLevelItem(0)->text(0), QStringLiteral("Site"));
    QCOMPARE(rows->topLevelItem(1)->text(0), QStringLiteral("Store"));
    QCOMPARE(DeviceRow(kGate)->text(0), QStringLiteral("Gate Recorder"));
    QCOMPARE(DeviceRow(kNvr)->text(0), QStringLiteral("Store NVR"));
    QVERIFY(livetest::WaitUntil([&] { return ChannelRows(tree, kGate) == 16 && ChannelRows(tree, kNvr) == 16; }));
    QCOMPARE(DeviceRow(kGate)->icon(0).cacheKey(), IconKey(1, 0));
}

void TestLivePages::doubleClickOpensTheChannelInTheActivePane()
{
    CDeviceTreeWidget *tree = Panel()->DeviceTree();
    QVERIFY(livetest::WaitUntil([&] { return ChannelRows(tree, kGate) == 16; }));
    CAppContext *ctx = m_main->Context();
    m_main->SetActiveWnd(1);
    QTreeWidgetItem *channel = DeviceRow(kGate)->child(2);
    const QModelIndex index = tree->ViewIndex(channel);
    QVERIFY(index.isValid());
    tree->View()->setCurrentIndex(index);
    emit tree->View()->doubleClicked(index);

    // The next pane becomes the grid's active one and the active live window
    // at once.
    QCOMPARE(Grid()->VideoWnd()->ActiveWnd(), 2);
    QCOMPARE(ctx->nActiveLiveWnd.load(), 2);
    CPlayWndInfo *wnd = ctx->GetWindow(1);
    QVERIFY(livetest::WaitUntil([&] { return wnd->nState == 1 && wnd->nDeviceId == kGate && wnd->nChannel == 2; }));
    unsigned first = 0;
    unsigned later = 0;
    auto *pane = qobject_cast<CVideoPane *>(Grid()->VideoWnd()->GetHWND(1));
    QVERIFY(livetest::WaitForPicture(pane, "CAMA", 2, 0, &first));
    QVERIFY(livetest::WaitForPicture(pane, "CAMA", 2, first, &later));
    QVERIFY(later > first);
}

void TestLivePages::ptzPanelSendsThroughTheLiveFront()
{
    CAppContext *ctx = m_main->Context();
    CPlayWndInfo *wnd = ctx->GetWindow(1);
    QVERIFY(livetest::WaitUntil([&] { return wnd->nState == 1 && wnd->nDeviceId == kGate && wnd->nChannel == 2; }));
    CSDKManager *sdk = CSDKManager::Instance();
    LibraryHandle net0 = LoadLibraryInFolder(sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[0].path), QString());
    QVERIFY(net0);
    auto lastPtz = reinterpret_cast<PFN_SimNet_GetLastPtz>(LookupExport(net0, "SimNet_GetLastPtz"));
    QVERIFY(lastPtz);
    int command = -1;
    PTZ_CONTROL_PARAM param = {};
    QCOMPARE(lastPtz("CAMA", 2, &command, &param), -1);

    // The pad's "up" of the active pane reaches the device of that pane.
    ctx->nActiveLiveWnd = 1;
    Panel()->PtzPanel()->slot_btnClicked(0, 0);
    QVERIFY(livetest::WaitUntil([&] { return lastPtz("CAMA", 2, &command, &param) == 0; }));
}

// The pane's record button records that pane's channel only, shows "on"
// while it records, and a press while on stops it. A snapshot of the other
// pane, which runs on that pane's channel after anything the clicks could
// have sent there, is the marker; it also shows the main stream's size.
void TestLivePages::recordButtonTogglesItsOwnPane()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    STORAGE_CONFIG &storage = dc->GetConfig().storage;
    storage.strHandleRecordPath = m_dir.filePath(QStringLiteral("Record"));
    storage.strPicturePath = m_dir.filePath(QStringLiteral("Picture"));
    storage.nCapture = 0;
    QVERIFY(QDir().mkpath(storage.strHandleRecordPath));
    SetDiskSpaceSource([](const QString &, DISK_SPACE_INFO *info) {
        info->totalBytes = 1ull << 40;
        info->freeBytes = 1ull << 38;
        return true;
    });
    CAppContext *ctx = m_main->Context();
    CRealPlayHandle *front = CRealPlayHandle::Instance();
    CVideoWnd *panes = Grid()->VideoWnd();
    const int own = 2, other = 3;
    front->OpenVideo(kGate, 6, 1, own, VIDEO_WINDOW_LIVE);
    front->OpenVideo(kGate, 7, 1, other, VIDEO_WINDOW_LIVE);
    QVERIFY(livetest::WaitForPicture(panes->GetHWND(own), "CAMA", 6, 0, nullptr));
    QVERIFY(livetest::WaitForPicture(panes->GetHWND(other), "CAMA", 7, 0, nullptr));

    QTest::mouseClick(panes->GetHWND(other), Qt::LeftButton);
    QTest::mouseClick(panes->GetHWND(own), Qt::LeftButton);
    QCOMPARE(ctx->nActiveLiveWnd.load(), own);
    QToolButton *record = panes->PaneButton(own, BTN_RECORD);
    QVERIFY(record->isEnabled());
    const std::string ownKey = MakeChannelKey(kGate, 6);
    const std::string otherKey = MakeChannelKey(kGate, 7);
    for (const bool on : {true, false, true}) {
        QTest::mouseClick(record, Qt::LeftButton);
        QVERIFY2(livetest::WaitUntil([&] {
                     return dc->IsChannelRecording(ownKey) == on && ctx->GetWindow(own)->bRecording == on
                            && panes->WndBtnState(own, BTN_RECORD) == int(on) && record->isChecked() == on;
                 }),
                 on ? "recording on" : "recording off");
    }

    QTest::mouseClick(panes->GetHWND(other), Qt::LeftButton);
    QTest::mouseClick(panes->PaneButton(other, BTN_SNAPSHOT), Qt::LeftButton);
    QImage picture;
    QVERIFY(livetest::WaitUntil([&] {
        const QFileInfoList files = QDir(storage.strPicturePath).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files);
        if (!files.isEmpty())
            picture = QImage(files.first().filePath());
        return !picture.isNull();
    }));
    QCOMPARE(picture.size(), QSize(704, 576));   // the main stream
    QVERIFY(!dc->IsChannelRecording(otherKey));
    QVERIFY(!ctx->GetWindow(other)->bRecording);
    QCOMPARE(panes->WndBtnState(other, BTN_RECORD), 0);
    QVERIFY(dc->IsChannelRecording(ownKey));

    // Closing the pane ends its recording.
    front->CloseVideo(own, VIDEO_WINDOW_LIVE);
    front->CloseVideo(other, VIDEO_WINDOW_LIVE);
    QVERIFY(livetest::WaitUntil([&] { return !dc->IsChannelRecording(ownKey); }));
    SetDiskSpaceSource({});
}

// "Open all" on a device two of whose channels already show elsewhere ends
// with every channel open, one to a window from the selected one on.
void TestLivePages::openAllOpensEveryChannelOfTheDevice()
{
    CDeviceTreeWidget *tree = Panel()->DeviceTree();
    QVERIFY(livetest::WaitUntil([&] { return ChannelRows(tree, kNvr) == 16; }));
    CAppContext *ctx = m_main->Context();
    CRealPlayHandle *front = CRealPlayHandle::Instance();
    CVideoWnd *panes = Grid()->VideoWnd();
    Grid()->setPageNum(16);
    // Channel 0 in a window no channel goes to, channel 5 in window 2, where
    // channel 2 goes before channel 5's turn comes.
    front->OpenVideo(kNvr, 0, 1, 20, VIDEO_WINDOW_LIVE);
    front->OpenVideo(kNvr, 5, 1, 2, VIDEO_WINDOW_LIVE);
    QVERIFY(livetest::WaitForPicture(panes->GetHWND(20), "NVRA", 0, 0, nullptr));
    QVERIFY(livetest::WaitForPicture(panes->GetHWND(2), "NVRA", 5, 0, nullptr));

    ctx->nActiveLiveWnd = 0;
    tree->View()->setCurrentIndex(tree->ViewIndex(DeviceRow(kNvr)));
    tree->RunMenuCommand(CDeviceTreeWidget::MENU_OPEN_ALL_MAIN);

    for (int channel = 0; channel < 16; ++channel) {
        CPlayWndInfo *wnd = ctx->GetWindow(channel);
        QVERIFY2(livetest::WaitUntil([&] {
                     return wnd->nState == 1 && wnd->nDeviceId == kNvr && wnd->nChannel == channel;
                 }),
                 qPrintable(QStringLiteral("window %1").arg(channel)));
        unsigned first = 0;
        QVERIFY2(livetest::WaitForPicture(panes->GetHWND(channel), "NVRA", channel, 0, &first),
                 qPrintable(QStringLiteral("picture of channel %1").arg(channel)));
        QVERIFY(livetest::WaitForPicture(panes->GetHWND(channel), "NVRA", channel, first, nullptr));
    }
    // One stream per channel: the two that were open were not left behind.
    QVERIFY(livetest::WaitUntil([&] { return m_standIns.net3.counter("LiveStreams") == 16; }));

    for (int window = 0; window < 16; ++window)
        front->CloseVideo(window, VIDEO_WINDOW_LIVE);
    QVERIFY(livetest::WaitUntil([&] {
        QTreeWidgetItem *row = DeviceRow(kNvr);
        for (int i = 0; i < row->childCount(); ++i)
            if (row->child(i)->icon(0).cacheKey() != IconKey(2, 1))
                return false;
        return m_standIns.net3.counter("LiveStreams") == 0;
    }));
}

// Three double clicks on unopened channels fill three panes one after
// another: each opens its channel in the selected pane and selects the next,
// and after each the grid's highlight and the active live window are the
// same pane; after the split's last pane the selection wraps to pane 0. A
// click and a swap's answer select a pane the same way.
void TestLivePages::doubleClicksFillOnePaneAfterAnother()
{
    CDeviceTreeWidget *tree = Panel()->DeviceTree();
    QVERIFY(livetest::WaitUntil([&] { return ChannelRows(tree, kGate) == 16; }));
    CAppContext *ctx = m_main->Context();
    CVideoWnd *panes = Grid()->VideoWnd();
    const auto selected = [&] {
        return QStringLiteral("highlight %1, active live window %2").arg(panes->ActiveWnd()).arg(ctx->nActiveLiveWnd.load());
    };
    const auto agree = [&](int pane) { return panes->ActiveWnd() == pane && ctx->nActiveLiveWnd.load() == pane; };
    Grid()->setPageNum(4);
    m_main->SetActiveWnd(1);
    QVERIFY2(agree(1), qPrintable(selected()));

    const int channels[] = {9, 10, 11};
    for (int i = 0; i < 3; ++i) {
        const QModelIndex index = tree->ViewIndex(DeviceRow(kGate)->child(channels[i]));
        QVERIFY(index.isValid());
        tree->View()->setCurrentIndex(index);
        emit tree->View()->doubleClicked(index);
        const int next = (i + 2) % 4;
        QVERIFY2(agree(next), qPrintable(QStringLiteral("after click %1: %2").arg(i + 1).arg(selected())));
    }
    for (int i = 0; i < 3; ++i) {
        CPlayWndInfo *wnd = ctx->GetWindow(i + 1);
        QVERIFY2(livetest::WaitUntil([&] {
                     return wnd->nState == 1 && wnd->nDeviceId == kGate && wnd->nChannel == channels[i];
                 }),
                 qPrintable(QStringLiteral("pane %1 plays channel %2").arg(i + 1).arg(channels[i])));
        QVERIFY(livetest::WaitForPicture(panes->GetHWND(i + 1), "CAMA", channels[i], 0, nullptr));
    }
    QVERIFY(ctx->GetWindow(0)->nState != 1);

    QTest::mouseClick(panes->GetHWND(2), Qt::LeftButton);
    QVERIFY2(agree(2), qPrintable(selected()));
    // A swap of panes 1 and 3: the answer selects pane 3, from the message
    // thread.
    Grid()->slot_ExchangeDisplay(1, 3);
    QVERIFY2(livetest::WaitUntil([&] {
                 return ctx->GetWindow(1)->nChannel == channels[2] && ctx->GetWindow(3)->nChannel == channels[0]
                        && agree(3);
             }),
             qPrintable(selected()));

    CRealPlayHandle *front = CRealPlayHandle::Instance();
    for (int window = 1; window <= 3; ++window)
        front->CloseVideo(window, VIDEO_WINDOW_LIVE);
    QVERIFY(livetest::WaitUntil([&] { return m_standIns.net0.counter("LiveStreams") == 0; }));
}

void TestLivePages::deviceSignalsReachTheTree()
{
    CDeviceTreeWidget *tree = Panel()->DeviceTree();
    QVERIFY(livetest::WaitUntil([&] { return ChannelRows(tree, kNvr) == 16; }));

    // A new name reaches the tree through the main window's update signal.
    DEVICE_INFO edited;
    {
        const std::optional<DEVICE_INFO> stored = CDataCenter::GetInstance()->CopyDevice(kNvr);
        DeviceInfoAssign(&edited, *stored);
    }
    CopyFixedText(edited.szDevName, "Back Store");
    QCOMPARE(m_main->ModifyDevice(edited), 0);
    QVERIFY(livetest::WaitUntil([] { return DeviceRow(kNvr)->text(0) == QStringLiteral("Back Store"); }));

    // A row sent with another device's id, or as another kind of node, is
    // left alone; sent with its own id it changes.
    QTreeWidgetItem *row = DeviceRow(kNvr);
    m_main->SetDevImage(row, kGate, 1, false);
    m_main->SetChannelImage(row, kGate, 0, 2, false, false);
    m_main->CreateDevChannelItem(row, kGate, 4, 0, false);
    emit m_main->sig_DelDevTreeItem(row, TREE_NODE_GROUP, kNvr, true);
    emit m_main->sig_DelDevTreeItem(row, TREE_NODE_DEVICE, kGate, true);
    QVERIFY(DrainGui(tree));
    QVERIFY(tree->IsTreeRow(row));
    QCOMPARE(row->icon(0).cacheKey(), IconKey(1, 0));
    QCOMPARE(row->child(0)->icon(0).cacheKey(), IconKey(2, 1));
    QCOMPARE(ChannelRows(tree, kNvr), 16);
    m_main->SetDevImage(row, kNvr, 1, false);
    m_main->SetChannelImage(row, kNvr, 0, 2, false, false);
    QVERIFY(DrainGui(tree));
    QCOMPARE(row->icon(0).cacheKey(), IconKey(1, 1));
    QCOMPARE(row->child(0)->icon(0).cacheKey(), IconKey(2, 2));
}

void TestLivePages::destroyedPanelLeavesTheRoad()
{
    QPointer<CRTMonitorOption> panel = Panel();
    delete panel.data();
    QVERIFY(panel.isNull());
    QVERIFY(!m_main->Page(PAGE_LIVE_SIDE));

    // Messages for the panel from the road and from the live front find no
    // owner; a disk alarm behind them is the marker that they were handled.
    CAppContext *ctx = m_main->Context();
    // The notices come from the message thread: counted on the GUI thread.
    int notices = 0;
    QObject sink;
    connect(m_main.get(), &CMainWidget::sig_InsertAlarmInfo, &sink, [&notices](long) { ++notices; },
            Qt::QueuedConnection);
    PROCESS_MSG colour;
    colour.nCommand = CMD_COLOR_VALUE;
    colour.nKind = MSG_NOTIFY;
    colour.nDeviceId = kGate;
    ctx->PostEvent(&colour);
    PROCESS_MSG state;
    state.nCommand = CMD_DEVICE_LOGIN_STATE;
    state.nKind = MSG_NOTIFY;
    state.nDeviceId = 99;
    ctx->PostEvent(&state);
    PROCESS_MSG disk;
    disk.nCommand = CMD_DEVICE_ALARM;
    disk.nKind = MSG_NOTIFY;
    disk.nDeviceId = kGate;
    disk.nParam2 = ALARM_TYPE_DISK_FULL;
    disk.nParam3 = 1;
    ctx->PostEvent(&disk);
    QVERIFY(livetest::WaitUntil([&] { return notices >= 1; }));
}

QTEST_MAIN(TestLivePages)
#include "tst_livepages.moc"
