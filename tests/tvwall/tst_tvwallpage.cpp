// The TV-wall page in a real main window whose device services drive the SDK
// stand-ins through the real catalogue: decoders on the wall's monitors, their
// screen divisions, tours read and written, the remote-channel form, failures
// told, answers about other decoders dropped, the layout saved and logged.

#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "devicelayer/logic/BlockLoans.h"
#include "devicelayer/protocol/LogMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "support/LiveTestSupport.h"
#include "support/TvWallFixture.h"
#include "support/WholeTexts.h"
#include "tvwall/GridPanel.h"
#include "tvwall/GridPanelItem.h"
#include "tvwall/TVWall.h"
#include "tvwall/TVWallPage.h"
#include "tvwall/TourRecord.h"
#include "uikit/MyMimeData.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace walltest;

namespace {

// The data center ids of the test devices. The layout file's DEVID 1 and 3 put kWall and kHall on
// the two monitors once those decoders are stored.
enum : int { kWall = 1, kFront = 2, kHall = 3, kCamera = 4 };

bool Store(int id, int type, int vendor, const char *name, const char *address, int port, const char *password)
{
    // Fills one device record in group 1 with user admin and four channels, and returns whether
    // the data center accepted it.
    DEVICE_INFO d;
    d.nID = id;
    d.nOrgID = 1;
    d.nDevType = type;
    d.nDevFac = vendor;
    CopyFixedText(d.szDevName, name);
    CopyFixedText(d.szAddress, address);
    d.nPort = port;
    CopyFixedText(d.szUserName, "admin");
    CopyFixedText(d.szPassword, password);
    d.nTotalChannel = 4;
    return CDataCenter::GetInstance()->StoreDevice(d);
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Test controls of the vendor-3 stand-in copy beyond those of livetest::SimNet.
struct DecoderControls : StandinLibrary {
    PFN_SimNet_GetDeviceConfig config = nullptr;
    PFN_SimNet_GetDecoderScreen screen = nullptr;
    PFN_SimNet_SetLatency latency = nullptr;
    PFN_SimNet_GetDeviceCounter deviceCounter = nullptr;
    PFN_SimNet_SetDeviceState state = nullptr;

    bool Load()
    {
        CSDKManager *sdk = CSDKManager::Instance();
        return Open(sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[3].path))
               && Resolve(&config, "SimNet_GetDeviceConfig") && Resolve(&screen, "SimNet_GetDecoderScreen")
               && Resolve(&latency, "SimNet_SetLatency") && Resolve(&deviceCounter, "SimNet_GetDeviceCounter")
               && Resolve(&state, "SimNet_SetDeviceState");
    }
    QByteArray Screen(const char *device, int index) const
    {
        // A 64-byte buffer for the screen's text. A non-zero return yields "-", which the division
        // test expects for a screen the decoder no longer has.
        char text[64] = {};
        return screen(device, index, text, int(sizeof text)) == 0 ? QByteArray(text) : QByteArray("-");
    }
    std::unique_ptr<DIGI_CH_TOUR_CFG> Tours(const char *device) const
    {
        auto block = std::make_unique<DIGI_CH_TOUR_CFG>();
        // Reads every channel's entry at once with index -1; the result of the call is not
        // checked.
        config(device, NETSDK_CFG_DECODER_CHANNELS, -1, block.get(), int(sizeof(DIGI_CH_TOUR_CFG)));
        return block;
    }
};

// Writes a tour entry straight to the decoder through a log-in of its own.
bool SeedEntry(const char *address, const char *password, int channel, const DIGI_CH_TOUR &entry)
{
    // Logs in to the decoder separately from the page's own connection, on port 8000; handle 0
    // means the log-in failed.
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(3);
    DEVICE_LOGIN_PARAM param = {};
    const int handle = sdk ? sdk->LoginDevice(address, 8000, "admin", password, &param, 0) : 0;
    if (!handle)
        return false;
    auto block = std::make_unique<DIGI_CH_TOUR_CFG>();
    // The block is zeroed, and only the given channel's entry is filled and written.
    std::memset(block.get(), 0, sizeof(DIGI_CH_TOUR_CFG));
    block->stChannel[channel] = entry;
    const bool written = sdk->SetDevConfig(handle, NETSDK_CFG_DECODER_CHANNELS, channel, block.get(), 0, false);
    // The handle is released whether or not the write succeeded.
    sdk->Logout(handle);
    return written;
}

} // namespace

class TestTVWallPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // The test functions run in the order declared and share m_main, m_window and m_page.
    // decoderLogInMakesItsMonitorFourScreens creates them, and every later test relies on the
    // state the earlier ones left.
    void init()
    {
        m_prompts->texts.clear();
        m_prompts->titles.clear();
    }

    void saveWritesTheLayoutAndLogsOnce();
    void cancelPutsBackTheSavedLayout();
    void decoderLogInMakesItsMonitorFourScreens();
    void tourReadDropAndApply();
    void remoteChannelForm();
    void failuresAreTold();
    void screenDivisionSwitchesOnTheDecoder();
    void loggedOutDecoderIsLoggedInThenRead();
    void answersForAnotherDecoderAreDropped();
    void pageGoneMidReadLeavesNoLoan();
    void automaticLogInReadsTheDivision();
    void formsShowWholeTexts();

private:
    CGridPanelItem *Monitor(int decoder) const { return m_page->wall()->monitorOfDecoder(ulong(decoder)); }
    CConfigureHandle *Front() const { return CConfigureHandle::Instance(); }
    // Presses a screen of a decoder's monitor (tour mode) and waits until
    // every request of the page has been answered.
    bool Focus(int decoder, int screen)
    {
        QTest::mouseClick(Monitor(decoder)->screen(screen), Qt::LeftButton);
        return Settled();
    }
    // Polls until the page has no unanswered device request.
    bool Settled() { return livetest::WaitUntil([this] { return m_page->pendingRequests() == 0; }); }
    template <typename T> T *Child(const char *name) const
    {
        return m_page->findChild<T *>(QString::fromLatin1(name));
    }
    QStackedWidget *Right() const { return Child<QStackedWidget>("rightStack"); }
    void DoubleClickRow(int row)
    {
        // The doubleClicked signal is emitted directly for the given row, which opens the
        // remote-channel form at page 1 of the right stack.
        QTreeWidget *list = m_page->channelList();
        emit list->doubleClicked(list->model()->index(row, 0));
    }

    // The shared data directory; initTestCase writes the two-monitor TVWall.xml here.
    QTemporaryDir m_dir;
    livetest::StandIns m_standIns;
    DecoderControls m_sim;
    // Held by pointer so cleanupTestCase can destroy the window, which owns the page and option
    // pane, then the main widget, before the prompt catcher.
    std::unique_ptr<Prompts> m_prompts;
    std::unique_ptr<CMainWidget> m_main;
    std::unique_ptr<QWidget> m_window;
    CTVWallOption *m_option = nullptr;
    CTVWallPage *m_page = nullptr;
};

void TestTVWallPage::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    m_prompts = std::make_unique<Prompts>();
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetUserName(QStringLiteral("admin"));
    dc->SetDataDirectory(m_dir.path());
    treetest::AddGroup(1, 1, "Site");
    // Monitor M shows the Wall Decoder, N the Hall Decoder.
    QVERIFY(WriteFile(m_dir.filePath(QStringLiteral("TVWall.xml")),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><TVWALL WIDTH=\"800\" HEIGHT=\"600\">"
                      "<MONITOR INDEX=\"0\" LEFT=\"20\" TOP=\"20\" WIDTH=\"240\" HEIGHT=\"180\" SCRN=\"1\" DEVID=\"1\" />"
                      "<MONITOR INDEX=\"1\" LEFT=\"300\" TOP=\"20\" WIDTH=\"240\" HEIGHT=\"180\" SCRN=\"1\" DEVID=\"3\" />"
                      "</TVWALL>"));
    QVERIFY(Store(kFront, DEVICE_TYPE_DVR, 0, "Front DVR", "127.0.0.1", 37777, "admin123"));
    QVERIFY(Store(kCamera, DEVICE_TYPE_IPC, 0, "Lobby Camera", "127.0.0.2", 37777, "ipc12345"));
    QVERIFY(m_standIns.SetUp());
    const QByteArray file = QByteArrayLiteral(OVX_TEST_DATA_DIR "/tvwall/SimDevices.ini");
    QCOMPARE(m_standIns.net0.reset(file.constData()), 0);
    QCOMPARE(m_standIns.net3.reset(file.constData()), 0);
    QVERIFY(m_sim.Load());
}

void TestTVWallPage::cleanupTestCase()
{
    m_window.reset();
    m_main.reset();
    m_prompts.reset();
}

// Without the main window's services: Save writes the layout, tells the
// alarm-linkage page once and posts one operation-log entry; a failed write
// is told and does neither.
void TestTVWallPage::saveWritesTheLayoutAndLogsOnce()
{
    CAppContext *ctx = CAppContext::Instance();
    PROCESS_MSG msg;
    // Events left by earlier code are drained, so only this test's log entries are counted.
    while (ctx->TakeFirstEvent(&msg) == 0) {
    }
    QTemporaryDir dir;
    // A temporary data directory keeps this save from overwriting the shared layout file.
    CDataCenter::GetInstance()->SetDataDirectory(dir.path());
    {
        CTVWallPage page;
        // The clock starts at 1700000000000 ms. The log entry's time, 1700000000, is that value
        // divided by 1000, so logs are stamped in seconds.
        auto clock = std::make_shared<CManualClock>(1700000000000LL);
        page.SetClock(clock);
        QSignalSpy updated(&page, &CTVWallPage::updateDecorderSetting);
        page.findChild<QToolButton *>(QStringLiteral("m_saveBtn"))->click();
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("TVWall.xml"))));
        // Each successful save emits updateDecorderSetting once, telling the alarm-linkage side.
        QCOMPARE(updated.count(), 1);
        QList<OperationLogMsg> logs;
        while (ctx->TakeFirstEvent(&msg) == 0)
            if (msg.nCommand == CMD_LOG_RECORD)
                logs << OperationLogMsg::From(msg);
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs.at(0).text, Text("Tip.Edit TVwall configure!").toUtf8());
        QCOMPARE(logs.at(0).time, 1700000000);

        // The data folder is gone: the failure is told, nothing else happens.
        m_prompts->texts.clear();
        CDataCenter::GetInstance()->SetDataDirectory(dir.filePath(QStringLiteral("missing")));
        page.findChild<QToolButton *>(QStringLiteral("m_saveBtn"))->click();
        QCOMPARE(m_prompts->texts, QStringList{Text("TVWall.Failed to save the TV-wall layout!")});
        QCOMPARE(updated.count(), 1);
        // A non-zero return means the queue is empty, so the failed save posted no log entry.
        QVERIFY(ctx->TakeFirstEvent(&msg) != 0);
    }
    // The shared directory is restored for the tests that follow.
    CDataCenter::GetInstance()->SetDataDirectory(m_dir.path());
    m_prompts->texts.clear();
}

// Cancel drops the monitors drawn, moved or removed since the last save.
void TestTVWallPage::cancelPutsBackTheSavedLayout()
{
    QTemporaryDir dir;
    CDataCenter::GetInstance()->SetDataDirectory(dir.path());
    // The guard also runs when a check fails and returns early. It lets deferred deletions of
    // removed monitors happen, restores the shared directory and drains queued events.
    const auto restore = qScopeGuard([this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CDataCenter::GetInstance()->SetDataDirectory(m_dir.path());
        CAppContext *ctx = CAppContext::Instance();
        PROCESS_MSG msg;
        while (ctx->TakeFirstEvent(&msg) == 0) {
        }
    });
    {
        CTVWallPage page;
        CGridPanel *panel = page.wall()->panel();
        auto cancel = [&page] { page.findChild<QToolButton *>(QStringLiteral("m_cancelBtn"))->click(); };
        // Sets the band, adds an item from it and clears the band, which is what a mouse drag on
        // the panel does.
        auto draw = [panel](const QRect &rect) {
            panel->setBandRect(rect);
            CGridPanelItem *monitor = panel->addItem(false);
            panel->setBandRect(QRect());
            return monitor;
        };
        auto rects = [panel] {
            QList<QRect> out;
            for (const QRegion &r : panel->items())
                out << r.boundingRect();
            return out;
        };
        // Nothing saved yet: an empty wall.
        QVERIFY(draw(QRect(20, 20, 240, 180)));
        // Nothing has been saved in the new directory yet, so Cancel brings back an empty wall.
        cancel();
        QVERIFY(panel->items().isEmpty());

        QVERIFY(draw(QRect(20, 20, 240, 180)));
        page.findChild<QToolButton *>(QStringLiteral("m_saveBtn"))->click();
        // A second monitor drawn, the first one removed, the wall made larger.
        QVERIFY(draw(QRect(300, 20, 240, 180)));
        // keys() is a copy, so removing monitors during the loop does not disturb the iteration.
        for (CGridPanelItem *monitor : panel->items().keys())
            if (monitor->geometry().left() == 20)
                emit monitor->itemRemoved(monitor);
        page.wall()->wallFrame()->resize(1000, 700);
        QCOMPARE(rects(), QList<QRect>{QRect(300, 20, 240, 180)});
        cancel();
        QCOMPARE(rects(), QList<QRect>{QRect(20, 20, 240, 180)});
        // The saved layout was written before the resize, so Cancel also puts the frame back to
        // its initial size, not 1000 by 700.
        QCOMPARE(page.wall()->wallFrame()->size(), QSize(CTVWall::kInitialWidth, CTVWall::kInitialHeight));
        QVERIFY(m_prompts->texts.isEmpty());
    }
}

void TestTVWallPage::decoderLogInMakesItsMonitorFourScreens()
{
    MAIN_WIDGET_SERVICES services;
    // Every question is answered with 1 and leaving a loop does nothing, so no dialog blocks the
    // test.
    services.ask = [](const QString &, const QString &) { return 1; };
    services.exitLoop = [](int) {};
    m_main = std::make_unique<CMainWidget>(nullptr, services);
    QVERIFY(Front());
    // The decoders are added now, as the device page adds them; the Hall
    // Decoder stays unreachable until its own test.
    QCOMPARE(m_sim.state("HVR2", SIM_DEVICE_OFFLINE), 0);
    QVERIFY(Store(kWall, DEVICE_TYPE_DECODER, 3, "Wall Decoder", "127.0.0.4", 8000, "hvr12345"));
    QVERIFY(Store(kHall, DEVICE_TYPE_DECODER, 3, "Hall Decoder", "127.0.0.5", 8000, "hall1234"));
    // Devices are announced to the live-view front as the device page would do it.
    CRealPlayHandle::Instance()->NotifyDeviceAdded(kWall);
    CRealPlayHandle::Instance()->NotifyDeviceAdded(kHall);

    // The page as the business page hosts it: the option pane beside it.
    m_window = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(m_window.get());
    m_option = new CTVWallOption(m_window.get());
    m_page = new CTVWallPage(m_window.get());
    layout->addWidget(m_option);
    layout->addWidget(m_page, 1);
    // The same connection the business page makes, so mode clicks on the pane reach the page.
    connect(m_option, &CTVWallOption::editModeChanged, m_page, &CTVWallPage::changeEditMode);
    m_window->resize(1200, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(Monitor(kWall));
    QCOMPARE(Monitor(kWall)->titleLabel()->text(), QStringLiteral("Wall Decoder"));
    QCOMPARE(Monitor(kWall)->screenNum(), 1);
    QVERIFY(!Monitor(kWall)->screenButton()->isEnabled());
    // Loading the layout adds both decoders to the set, even before either is logged in.
    QCOMPARE(CDataCenter::GetInstance()->m_tvWallDecoderIds, (std::set<unsigned long>{kWall, kHall}));

    // Its log-in reads the division (the stand-in starts with all windows).
    Front()->LoginDevice(kWall);
    QVERIFY(livetest::WaitUntil([this] { return Monitor(kWall)->screenNum() == 4; }));
    QVERIFY(Monitor(kWall)->screenButton()->isEnabled());
    QVERIFY(Monitor(kWall)->screenButton()->isChecked());
    QCOMPARE(Monitor(kHall)->screenNum(), 1);
    QVERIFY2(m_prompts->texts.isEmpty(), qPrintable(m_prompts->texts.join(QLatin1Char('|'))));
}

void TestTVWallPage::tourReadDropAndApply()
{
    // Tour mode shows the right-hand forms and hides the bottom area.
    m_option->tourModeButton()->click();
    QVERIFY(Right()->isVisible());
    QVERIFY(!Child<QWidget>("bottom")->isVisible());
    QSignalSpy reads(Front(), &CConfigureHandle::updateDigiChTourCfg);
    QSignalSpy writes(Front(), &CConfigureHandle::digiChTourSeted);

    // Screen 2 of M: one read of decoder channel 1.
    QVERIFY(Focus(kWall, 1));
    QCOMPARE(reads.count(), 1);
    QCOMPARE(reads.at(0).at(0).toBool(), true);
    QCOMPARE(Child<QLabel>("m_lbtagetChannel")->text(),
             QStringLiteral("%1:Wall Decoder %2%3").arg(Text("Device"), Text("Channel")).arg(2));
    QVERIFY(Right()->isEnabled());
    QCOMPARE(m_page->channelList()->topLevelItemCount(), 4);
    QCOMPARE(Monitor(kWall)->screen(1)->text(), QStringLiteral(":1")); // an empty source

    // Channel 3 of the Front DVR dropped from the option pane's tree.
    CMyDeviceListModeModel *channels = m_option->channelModel();
    // Index 2 is the Front DVR's third channel, which the list shows as address:3.
    const QModelIndexList rows = ChannelRow(*channels, kFront, 2);
    QCOMPARE(rows.size(), 1);
    std::unique_ptr<QMimeData> data(channels->mimeData(rows));
    QVERIFY(DropOn(m_page->channelList()->viewport(), data.get()));
    QTreeWidgetItem *first = m_page->channelList()->topLevelItem(0);
    QCOMPARE(first->text(1), QStringLiteral("127.0.0.1:3"));
    QCOMPARE(first->checkState(0), Qt::Checked);

    // Apply: one write, the decoder holds the channel and shows it.
    Child<QToolButton>("m_checkable")->setChecked(true);
    Child<QLineEdit>("m_leCfgNum")->setText(QStringLiteral("1"));
    Child<QToolButton>("m_applyBtn")->click();
    // Apply writes once and then reads the entry back, which is the second read.
    QVERIFY(livetest::WaitUntil([&] { return writes.count() == 1 && reads.count() == 2; }));
    QVERIFY(Settled());
    QCOMPARE(writes.at(0).at(0).toBool(), true);
    const auto stored = m_sim.Tours("HVR1");
    const DIGI_CH_TOUR &e = stored->stChannel[1];
    QCOMPARE(e.nEnable, 1);
    QCOMPARE(e.nLinkMode, int(DECODER_LINK_SINGLE));
    QCOMPARE(e.nCfgNumber, 0);
    QCOMPARE(QByteArray(e.stRemote[0].szAddress), QByteArray("127.0.0.1"));
    QCOMPARE(e.stRemote[0].nPort, 37777);
    // The remote channel is stored zero-based: 2 here for the channel listed as 3.
    QCOMPARE(e.stRemote[0].nRemoteChannel, 2);
    QCOMPARE(stored->stChannel[0].nEnable, 0); // only the focused channel was written
    QCOMPARE(m_sim.Screen("HVR1", 1), QByteArray("DVR1:3"));
    QCOMPARE(Monitor(kWall)->screen(1)->text(), QStringLiteral("127.0.0.1:3"));
    QVERIFY2(m_prompts->texts.isEmpty(), qPrintable(m_prompts->texts.join(QLatin1Char('|'))));

    // A configuration number outside 1..count is refused; nothing is sent.
    for (const char *number : {"0", "5"}) {
        Child<QLineEdit>("m_leCfgNum")->setText(QString::fromLatin1(number));
        Child<QToolButton>("m_applyBtn")->click();
        QCOMPARE(m_page->pendingRequests(), 0);
    }
    QCOMPARE(m_prompts->texts, (QStringList{Text("TVWall.The configuration number is out of range!"), Text("TVWall.The configuration number is out of range!")}));
    m_prompts->texts.clear();

    // A channel dropped and then cancelled: the decoder's entry is read
    // again and the list shows what the decoder holds.
    std::unique_ptr<QMimeData> more(channels->mimeData(ChannelRow(*channels, kFront, 3)));
    QVERIFY(DropOn(m_page->channelList()->viewport(), more.get()));
    QCOMPARE(m_page->channelList()->topLevelItem(1)->text(1), QStringLiteral("127.0.0.1:4"));
    // Cancel reads the decoder's entry again. Row 1 was never written, so it is not enabled and
    // shows unchecked, and no second write happens.
    Child<QToolButton>("m_tourCancelBtn")->click();
    QVERIFY(Settled());
    QCOMPARE(writes.count(), 1);
    QCOMPARE(m_page->tourConfig().stChannel[1].stRemote[1].nEnable, 0);
    QCOMPARE(m_page->channelList()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    QCOMPARE(m_page->channelList()->topLevelItem(0)->text(1), QStringLiteral("127.0.0.1:3"));
    QVERIFY(Right()->isEnabled());
    QVERIFY2(m_prompts->texts.isEmpty(), qPrintable(m_prompts->texts.join(QLatin1Char('|'))));
}

void TestTVWallPage::remoteChannelForm()
{
    // Decoder channel 2 holds one configuration per device-type code -1 to
    // 15 (sources 127.0.0.1:37777, a client device), one with a host name
    // and one from a source that is no client device.
    DIGI_CH_TOUR entry = {};
    entry.nEnable = 1;
    entry.nCfgCount = 19;
    // Configurations 0 to 16 carry type codes -1 to 15, each pointing at the Front DVR's third
    // channel.
    for (int j = 0; j < 17; ++j) {
        REMOTE_CH_CFG &r = entry.stRemote[j];
        r.nEnable = 1;
        r.nDevType = j - 1;
        CopyFixedText(r.szAddress, "127.0.0.1");
        r.nPort = 37777;
        CopyFixedText(r.szUserName, "admin");
        CopyFixedText(r.szPassword, "admin123");
        r.nRemoteChannel = 2;
        r.nStreamType = 1;
        r.nTransport = 1;
    }
    // Entries 17 and 18 are left disabled. One carries a host name, and the other a source at an
    // address no client device has, with channel 5 stored zero-based.
    REMOTE_CH_CFG &host = entry.stRemote[17];
    host.nDevType = 3;
    CopyFixedText(host.szAddress, "dvr.example");
    host.nPort = 554;
    REMOTE_CH_CFG &other = entry.stRemote[18];
    CopyFixedText(other.szAddress, "127.0.0.9");
    other.nPort = 554;
    other.nRemoteChannel = 5;
    QVERIFY(SeedEntry("127.0.0.4", "hvr12345", 2, entry));
    QVERIFY(Focus(kWall, 2));
    // One row is listed for each of the entry's 19 configurations.
    QCOMPARE(m_page->channelList()->topLevelItemCount(), 19);

    auto *type = Child<QComboBox>("m_cbDevType");
    auto *channel = Child<QComboBox>("m_cbRmChannel");
    for (int j = 0; j < 17; ++j) {
        const int code = j - 1;
        DoubleClickRow(j);
        QCOMPARE(Right()->currentIndex(), 1);
        QCOMPARE(type->currentIndex(), tourrecord::DeviceTypePosition(code));
        // Only codes 0 and 3 fill address, port and the device's channels. Code 8 shows an address
        // without a port, and every other code leaves the masked address field empty.
        const bool full = code == 0 || code == 3;
        QCOMPARE(Child<QLineEdit>("m_leIP")->text().remove(QLatin1Char('.')).isEmpty(), !full && code != 8);
        QCOMPARE(Child<QLineEdit>("m_lePort")->text(), full ? QStringLiteral("37777") : QString());
        if (full) {
            QCOMPARE(channel->count(), 4); // "1".."4" of the Front DVR
            QCOMPARE(channel->itemText(0), QStringLiteral("1"));
            // Index 2 matches the stored nRemoteChannel 2.
            QCOMPARE(channel->currentIndex(), 2);
            QCOMPARE(Child<QComboBox>("m_cbStreamType")->currentIndex(), 1);
        }
        const REMOTE_CH_CFG before = m_page->tourConfig().stChannel[2].stRemote[j];
        // Pressing OK without edits leaves the configuration byte for byte as it was, including
        // type codes the form cannot show.
        Child<QToolButton>("m_determineBtn")->click();
        QCOMPARE(Right()->currentIndex(), 0);
        const REMOTE_CH_CFG &after = m_page->tourConfig().stChannel[2].stRemote[j];
        QVERIFY2(after.nDevType == code, qPrintable(QStringLiteral("code %1 became %2").arg(code).arg(after.nDevType)));
        QVERIFY(std::memcmp(&before, &after, sizeof before) == 0); // OK unchanged keeps the whole configuration
    }

    // A host name survives OK; a typed channel is read from its text.
    DoubleClickRow(17);
    QCOMPARE(Child<QLineEdit>("m_leIP")->text(), QStringLiteral("dvr.example"));
    Child<QToolButton>("m_determineBtn")->click();
    QCOMPARE(QByteArray(m_page->tourConfig().stChannel[2].stRemote[17].szAddress), QByteArray("dvr.example"));
    DoubleClickRow(18);
    // A source that is no client device gives an empty channel list with editable text, shown as
    // stored channel plus one. Typing 8 stores 7.
    QCOMPARE(channel->count(), 0);
    QCOMPARE(channel->currentText(), QStringLiteral("6"));
    channel->setEditText(QStringLiteral("8"));
    Child<QToolButton>("m_determineBtn")->click();
    QCOMPARE(m_page->tourConfig().stChannel[2].stRemote[18].nRemoteChannel, 7);

    // A user name outside Latin-1 is refused and nothing is stored; a long
    // name is cut at a character boundary.
    DoubleClickRow(1);
    // The euro sign is outside Latin-1, so the form stays open and the stored user name is
    // unchanged.
    Child<QLineEdit>("m_leUserName")->setText(QStringLiteral("J\u00fcrgen\u20ac"));
    Child<QToolButton>("m_determineBtn")->click();
    QCOMPARE(m_prompts->texts, QStringList{Text("TVWall.User name, password and address take Latin-1 characters only!")});
    QCOMPARE(Right()->currentIndex(), 1);
    QCOMPARE(QByteArray(m_page->tourConfig().stChannel[2].stRemote[1].szUserName), QByteArray("admin"));
    Child<QLineEdit>("m_leUserName")->setText(QStringLiteral("J\u00fcrgen"));
    Child<QLineEdit>("m_leCfgName")->setText(QString(30, QLatin1Char('x')) + QStringLiteral("\u00e9\u00e9"));
    Child<QToolButton>("m_determineBtn")->click();
    const REMOTE_CH_CFG &r1 = m_page->tourConfig().stChannel[2].stRemote[1];
    // An accepted name is stored as Latin-1 bytes, so ü takes the single byte 0xFC.
    QCOMPARE(QByteArray(r1.szUserName), QByteArray("J\xfcrgen"));
    QCOMPARE(QByteArray(r1.szName), QByteArray(30, 'x')); // the first é would need 32 bytes
    // Cancel stores nothing.
    DoubleClickRow(1);
    // The port is edited and then cancelled, and the stored value stays 37777.
    Child<QLineEdit>("m_lePort")->setText(QStringLiteral("9"));
    Child<QToolButton>("m_remoteCancelBtn")->click();
    QCOMPARE(m_page->tourConfig().stChannel[2].stRemote[1].nPort, 37777);
    m_prompts->texts.clear();
}

void TestTVWallPage::failuresAreTold()
{
    QSignalSpy reads(Front(), &CConfigureHandle::updateDigiChTourCfg);
    // The next configuration read fails. The read signal still fires once, with a prompt titled
    // Prompt.
    m_standIns.net3.failNext("Wbor_GetDevConfig", -1);
    QVERIFY(Focus(kWall, 0));
    QCOMPARE(reads.count(), 1);
    QCOMPARE(m_prompts->texts, QStringList{Text("Tip.Get digital Channel Tour failed!")});
    QCOMPARE(m_prompts->titles, QStringList{Text("Prompt")});
    // After a failed read the form stays enabled, but drops are still refused.
    QVERIFY(Right()->isEnabled());
    // Drops are refused until a good read.
    QMimeData none;
    // Client-stamped data with an empty row list, so the refusal can only come from the failed
    // read.
    MyMimeData::StampClientData(&none);
    none.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
    QVERIFY(!DropOn(m_page->channelList()->viewport(), &none));
    QCOMPARE(m_prompts->texts.last(), Text("Tip.Please select a channel!"));

    // A failed write keeps the operator's values in the working copy.
    QVERIFY(Focus(kWall, 1));
    m_prompts->texts.clear();
    m_prompts->titles.clear();
    Child<QSpinBox>("m_spStayTime")->setValue(7);
    Child<QComboBox>("m_cbLinkMode")->setCurrentIndex(1);
    // The write fails after stay time 7 and the second link mode are set. The working copy keeps
    // both, while the decoder still holds single link mode.
    m_standIns.net3.failNext("Wbor_SetDevConfig", -1);
    QSignalSpy writes(Front(), &CConfigureHandle::digiChTourSeted);
    Child<QToolButton>("m_applyBtn")->click();
    QVERIFY(livetest::WaitUntil([&] { return writes.count() == 1; }));
    QVERIFY(Settled());
    QCOMPARE(m_prompts->texts, QStringList{Text("Set digital channel tour configure failed!")});
    QCOMPARE(m_prompts->titles, QStringList{Text("error")});
    QCOMPARE(m_page->tourConfig().stChannel[1].nStayTime, 7);
    QCOMPARE(m_page->tourConfig().stChannel[1].nLinkMode, int(DECODER_LINK_MULTIPLE));
    QCOMPARE(m_sim.Tours("HVR1")->stChannel[1].nLinkMode, int(DECODER_LINK_SINGLE));
    m_prompts->texts.clear();
    m_prompts->titles.clear();
}

void TestTVWallPage::screenDivisionSwitchesOnTheDecoder()
{
    QSignalSpy set(Front(), &CConfigureHandle::screenDivisionSet);
    CGridPanelItem *m = Monitor(kWall);
    QCOMPARE(m->screenNum(), 4);
    // The monitor had four screens, so the click asks for one. The signal carries success, the
    // decoder id and the count.
    m->screenButton()->click(); // one screen
    QVERIFY(livetest::WaitUntil([&] { return set.count() == 1; }));
    QCOMPARE(set.at(0), (QList<QVariant>{true, QVariant::fromValue(ulong(kWall)), 1}));
    SCREEN_DIVISION_CONFIG division = {};
    // On the decoder a single window appears as mode 0 on channel 0, and the data center records a
    // division of 1.
    QCOMPARE(m_sim.config("HVR1", NETSDK_CFG_SCREEN_DIVISION, -1, &division, int(sizeof division)), 0);
    QCOMPARE(division.nMode, 0);
    QCOMPARE(int(division.byChannel), 0);
    QCOMPARE(CDataCenter::GetInstance()->GetDecoderScreenDivision(kWall), 1);
    QCOMPARE(m->screenNum(), 1);
    QCOMPARE(m_sim.Screen("HVR1", 0), QByteArray("off")); // channel 0's tour is off
    QCOMPARE(m_sim.Screen("HVR1", 1), QByteArray("-"));

    // Refused by the decoder: told, and the monitor shows what the decoder kept.
    m_standIns.net3.failNext("Wbor_SetDevConfig", -1);
    m->screenButton()->click(); // four screens asked
    // The answer comes from the message thread; the page takes it queued.
    QVERIFY(livetest::WaitUntil([&] { return !m_prompts->texts.isEmpty(); }));
    QCOMPARE(set.count(), 2);
    QCOMPARE(set.at(1).at(0).toBool(), false);
    QCOMPARE(m_prompts->texts, QStringList{Text("TVWall.The decoder refused to change its screen division!")});
    QCOMPARE(m->screenNum(), 1);
    QCOMPARE(CDataCenter::GetInstance()->GetDecoderScreenDivision(kWall), 1);
    m_prompts->texts.clear();

    // Logged out: refused, told, and the monitor goes back.
    CDataCenter::GetInstance()->SetDeviceState(kWall, DEVICE_STATE_LOST);
    m->screenButton()->click();
    QCOMPARE(m_prompts->texts,
             QStringList{Text("TVWall.The device has been dropped or logined out!Please login the device first!")});
    QCOMPARE(m->screenNum(), 1);
    QVERIFY(!m->screenButton()->isEnabled()); // no division while logged out
    CDataCenter::GetInstance()->SetDeviceState(kWall, DEVICE_STATE_LOGGED_IN);
    // Restoring the logged-in state and refreshing the monitor re-enables the button without
    // sending a division request.
    m_page->wall()->changeScreenNum(kWall);
    QVERIFY(m->screenButton()->isEnabled());
    QCOMPARE(set.count(), 2);
    m_prompts->texts.clear();
}

void TestTVWallPage::loggedOutDecoderIsLoggedInThenRead()
{
    QSignalSpy logins(Front(), &CConfigureHandle::sig_deviceLogined);
    QSignalSpy reads(Front(), &CConfigureHandle::updateDigiChTourCfg);
    // The Hall Decoder has never been logged in and is now brought online.
    QCOMPARE(m_sim.deviceCounter("HVR2", "Logins"), 0LL);
    QCOMPARE(m_sim.state("HVR2", SIM_DEVICE_ONLINE), 0);
    // Pressing a screen of a logged-out decoder logs it in first. The form stays disabled until
    // the read answers.
    QTest::mouseClick(Monitor(kHall)->screen(0), Qt::LeftButton);
    QVERIFY(!Right()->isEnabled()); // until the read answers
    QVERIFY(livetest::WaitUntil([&] { return reads.count() >= 1; }));
    QVERIFY(Settled());
    QCOMPARE(logins.count(), 1);
    QCOMPARE(m_sim.deviceCounter("HVR2", "Logins"), 1LL);
    QVERIFY(Right()->isEnabled());
    // The decoder reports 40 configurations per channel: the record's 32 are listed.
    QCOMPARE(m_page->channelList()->topLevelItemCount(), 32);
    // The same log-in also reads the division, which reaches four screens.
    QVERIFY(livetest::WaitUntil([this] { return Monitor(kHall)->screenNum() == 4; }));
    QVERIFY2(m_prompts->texts.isEmpty(), qPrintable(m_prompts->texts.join(QLatin1Char('|'))));
}

void TestTVWallPage::answersForAnotherDecoderAreDropped()
{
    // The Hall Decoder's channel 1 is given a named source through a separate log-in, so its late
    // answer would be recognisable.
    DIGI_CH_TOUR hall = {};
    hall.nEnable = 1;
    hall.nCfgCount = 2;
    CopyFixedText(hall.stRemote[0].szName, "Hall source");
    QVERIFY(SeedEntry("127.0.0.5", "hall1234", 1, hall));
    QSignalSpy reads(Front(), &CConfigureHandle::updateDigiChTourCfg);
    // Each read is delayed by 300 ms, so the Hall read is still open when the Wall screen is
    // pressed. Both answers arrive, and only the focused decoder's is used.
    m_sim.latency("Wbor_GetDevConfig", 300);
    QTest::mouseClick(Monitor(kHall)->screen(1), Qt::LeftButton); // answered late
    QTest::mouseClick(Monitor(kWall)->screen(1), Qt::LeftButton);
    QVERIFY(livetest::WaitUntil([&] { return reads.count() == 2; }));
    QVERIFY(Settled());
    // The delay is removed before the checks so later reads are not slowed.
    m_sim.latency("Wbor_GetDevConfig", 0);
    QCOMPARE(m_page->focusedDevice(), int(kWall));
    // Four configurations and the address:3 row come from the Wall Decoder's entry written
    // earlier, not from the Hall answer.
    QCOMPARE(m_page->tourConfig().stChannel[1].nCfgCount, 4);
    QCOMPARE(m_page->channelList()->topLevelItem(0)->text(1), QStringLiteral("127.0.0.1:3"));
    for (int s = 0; s < 4; ++s)
        QVERIFY(Monitor(kHall)->screen(s)->text() != QStringLiteral("Hall source"));
    QVERIFY2(m_prompts->texts.isEmpty(), qPrintable(m_prompts->texts.join(QLatin1Char('|'))));
}

void TestTVWallPage::pageGoneMidReadLeavesNoLoan()
{
    CBlockLoanTable *loans = CBlockLoanTable::Instance();
    // The loan table counts blocks lent to open requests; the page's read takes exactly one.
    const int before = loans->Count();
    QSignalSpy reads(Front(), &CConfigureHandle::updateDigiChTourCfg);
    m_sim.latency("Wbor_GetDevConfig", 300);
    {
        auto *page = new CTVWallPage;
        // Starts the read directly, without a click, on a page that is not shown.
        page->changeFocusedChannel(kWall, 0);
        QCOMPARE(page->pendingRequests(), 1);
        QCOMPARE(loans->Count(), before + 1);
        // Deleting the page returns its loan at once, before the answer arrives.
        delete page;
        QCOMPARE(loans->Count(), before);
    }
    // The answer still comes and finds nothing lent.
    QVERIFY(livetest::WaitUntil([&] { return reads.count() >= 1; }));
    m_sim.latency("Wbor_GetDevConfig", 0);
    QCOMPARE(loans->Count(), before);
}

// A decoder that loses its connection comes back through the automatic
// log-in, which reads its screen division when none is known.
void TestTVWallPage::automaticLogInReadsTheDivision()
{
    // Division 0 means no known division, so the button is disabled until one is read.
    CDataCenter::GetInstance()->SetDecoderScreenDivision(kWall, 0);
    m_page->wall()->changeScreenNum(kWall);
    QVERIFY(!Monitor(kWall)->screenButton()->isEnabled());
    PFN_SimNet_DropConnection drop = m_standIns.net3.drop;
    // The call returns the number of connections dropped, and at least one must go.
    QVERIFY(drop("HVR1") >= 1);
    QVERIFY(livetest::WaitUntil([this] { return Monitor(kWall)->screenButton()->isEnabled(); }));
    // The previous test left the decoder in one window, so the automatic log-in reads a division
    // of 1.
    QCOMPARE(CDataCenter::GetInstance()->GetDecoderScreenDivision(kWall), 1); // one window since the switch
    QCOMPARE(Monitor(kWall)->screenNum(), 1);
}

// With the English catalogue, every combo box and label of both right-hand
// forms shows its texts whole, also on the page of the window's default
// width (750 pixels beside the Business tab's side column).
void TestTVWallPage::formsShowWholeTexts()
{
    // The language path is set before English is selected, so the catalogue texts are measured
    // rather than keys.
    CInitLanguage::Instance()->SetPath();
    QVERIFY(CInitLanguage::Instance()->SelectLanguage(QStringLiteral("English")));
    for (const int width : {1200, 750}) {
        CTVWallPage page;
        page.resize(width, 610);
        page.changeEditMode(TOUR_CONFIG_MODE);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *right = page.findChild<QStackedWidget *>(QStringLiteral("rightStack"));
        QVERIFY(right);
        for (int form : {0, 1}) {
            right->setCurrentIndex(form);
            // Pending layout requests are processed so widget sizes reflect the form just shown.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QStringList cut;
            for (const QComboBox *combo : right->widget(form)->findChildren<QComboBox *>())
                cut << wholetexts::CutComboItems(combo);
            for (const QLabel *label : right->widget(form)->findChildren<QLabel *>())
                if (label->isVisibleTo(right->widget(form)))
                    cut << wholetexts::CutLabel(label);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 px: ").arg(width) + cut.join(QStringLiteral(", "))));
            // The page may not grow beyond the width it was given to make the texts fit.
            QVERIFY(page.width() <= width);
        }
    }
    // The language singleton is destroyed so the English selection ends with this test.
    CInitLanguage::DestroyInstance();
}

QTEST_MAIN(TestTVWallPage)
#include "tst_tvwallpage.moc"
