// The whole client on a copy of the default data in a temporary tree laid
// out as an installation (support/ClientTree.h), with a TV-wall layout whose
// monitor shows the Wall Decoder. This executable links itself into the tree
// and runs there as a child that calls RunClient with the real log-in. The
// child opens the Business tab's TV-wall section, waits for the decoder's
// automatic log-in to give its monitor four screens, reads the tour of its
// second screen, drops channel 3 of the Front DVR on the tour list, applies
// it (the simulated decoder then shows "DVR1:3"), saves the layout and
// closes the client. The parent reads TVWall.xml of the tree.
// A second run, on the default devices, has the simulated decoder refuse a
// screen switch: the page says so and the monitor keeps the decoder's division.

#include "devicelayer/sdk/SDKManager.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "plans/BusManagePage.h"
#include "core/language/InitLanguage.h"
#include "support/ClientChildRun.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "support/TvWallFixture.h"
#include "tvwall/GridPanelItem.h"
#include "tvwall/TVWall.h"
#include "tvwall/TVWallOption.h"
#include "tvwall/TVWallPage.h"
#include "uikit/ToolBox.h"

#include <QFile>
#include <QLineEdit>
#include <QToolButton>

namespace {

// With kChildSwitch as the first argument, main runs the TV-wall walk inside the client instead of
// QtTest; with kRefusalSwitch it runs the refused-switch walk.
const char kChildSwitch[] = "--tvwall-child";
const char kRefusalSwitch[] = "--tvwall-refusal-child";
// OVX_SOURCE_DIR comes from the build, so the default user data is read from the source tree and
// handed to each temporary tree.
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
constexpr int kWallDecoder = 5; // the default data's ids
constexpr int kFrontDvr = 3;

using clientchild::Check;

// Every wait in the child uses the same limit of 30000 passed to livetest::WaitUntil, so a
// condition that never holds ends as a failed Check rather than a hang.
bool WaitFor(const std::function<bool()> &condition)
{
    return livetest::WaitUntil(condition, 30000);
}

// What the simulated decoder's screen shows, read in the client's own copy
// of the vendor-3 stand-in.
QByteArray DecoderScreen(int screen)
{
    // The library is loaded from the SDK folder through entry 3 of the network catalogue, so the
    // query reads the state the client's calls changed. A missing export or a nonzero return gives
    // "-", which matches no expected text.
    CSDKManager *sdk = CSDKManager::Instance();
    LibraryHandle lib = LoadLibraryInFolder(
        sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[3].path), QString());
    auto get = reinterpret_cast<PFN_SimNet_GetDecoderScreen>(LookupExport(lib, "SimNet_GetDecoderScreen"));
    // The zeroed 64-byte buffer and its size passed to the call keep the text within bounds and
    // terminated when the call writes less.
    char text[64] = {};
    return get && get("HVR1", screen, text, int(sizeof text)) == 0 ? QByteArray(text) : QByteArray("-");
}

void Shot(CMainWidget &window, const char *name)
{
    // Screenshots are taken only when OVX_TVWALL_SHOT is set. Its value is the path prefix, so the
    // name "wall" gives prefix.wall.png.
    const QString shot = qEnvironmentVariable("OVX_TVWALL_SHOT");
    if (shot.isEmpty())
        return;
    // Posted events are delivered first so that pending changes reach the widgets before the grab.
    QCoreApplication::sendPostedEvents();
    window.grab().save(shot + QLatin1Char('.') + QLatin1String(name) + QStringLiteral(".png"));
}

void WalkTVWall(CMainWidget &window)
{
    window.TabButton(TAB_BUSINESS)->click();
    auto *business = qobject_cast<CBusManagePage *>(window.Page(PAGE_BUSINESS));
    Check(business != nullptr, QStringLiteral("the Business tab shows the business page"));
    // Each Check is followed by a return when the object it checked is missing, so a failure is
    // reported once and later steps never use a null pointer.
    if (!business)
        return;
    business->ToolBox()->setCurrentItem(business->SectionIndex(CBusManagePage::KIND_TVWALL));
    CTVWallPage *page = business->TVWallPage();
    CTVWallOption *option = business->TVWallOption();
    Check(page && option && business->ShownPage() == page && page->isVisible(),
          QStringLiteral("the TV-wall section shows the TV-wall page"));
    if (!page || !option)
        return;
    CGridPanelItem *monitor = page->wall()->monitorOfDecoder(kWallDecoder);
    Check(monitor && monitor->titleLabel()->text() == QLatin1String("Wall Decoder"),
          QStringLiteral("the layout's monitor shows the Wall Decoder"));
    if (!monitor)
        return;
    // The layout saved the monitor with one screen; four screens come only from the decoder's
    // division, once its automatic log-in completes.
    Check(WaitFor([monitor] { return monitor->screenNum() == 4; }),
          QStringLiteral("the decoder's automatic log-in gives its monitor four screens"));
    Shot(window, "wall");

    option->tourModeButton()->click();
    // In tour mode a click on screen 1, the second screen, reads that screen's tour. The wait ends
    // when no request is pending and the right pane is enabled again.
    QTest::mouseClick(monitor->screen(1), Qt::LeftButton);
    auto *right = page->findChild<QWidget *>(QStringLiteral("rightStack"));
    Check(WaitFor([page, right] { return page->pendingRequests() == 0 && right->isEnabled(); }),
          QStringLiteral("pressing the second screen reads its tour"));
    Check(page->channelList()->topLevelItemCount() == 4, QStringLiteral("the decoder's four configurations are listed"));

    // Channel 3 of the Front DVR from the option pane's tree.
    CMyDeviceListModeModel *channels = option->channelModel();
    // Row index 2 of the Front DVR is its channel 3. With no such row, data stays null and the
    // Check fails instead of dropping.
    const QModelIndexList rows = walltest::ChannelRow(*channels, kFrontDvr, 2);
    std::unique_ptr<QMimeData> data(rows.isEmpty() ? nullptr : channels->mimeData(rows));
    Check(data && walltest::DropOn(page->channelList()->viewport(), data.get())
              && page->channelList()->topLevelItem(0)->text(1) == QLatin1String("127.0.0.1:3"),
          QStringLiteral("channel 3 of the Front DVR fills the first configuration"));
    // The checkable button, configuration number "1" and Apply send the filled configuration to
    // the decoder.
    page->findChild<QToolButton *>(QStringLiteral("m_checkable"))->setChecked(true);
    page->findChild<QLineEdit *>(QStringLiteral("m_leCfgNum"))->setText(QStringLiteral("1"));
    page->findChild<QToolButton *>(QStringLiteral("m_applyBtn"))->click();
    Check(WaitFor([] { return DecoderScreen(1) == "DVR1:3"; }),
          QStringLiteral("after Apply the decoder's second screen shows channel 3 of the Front DVR"));
    // After Apply the page reads the tour again, and the monitor's second screen is then labelled
    // with the source's address and channel.
    Check(WaitFor([page, monitor] {
              return page->pendingRequests() == 0 && monitor->screen(1)->text() == QLatin1String("127.0.0.1:3");
          }),
          QStringLiteral("the reread labels the monitor's second screen with its source"));
    Shot(window, "tour");

    // Wall mode is restored before saving; the parent then expects the saved layout to hold
    // SCRN="4".
    option->wallModeButton()->click();
    page->findChild<QToolButton *>(QStringLiteral("m_saveBtn"))->click();
}

// The client's own copy of the vendor-3 stand-in fails its next write.
bool FailNextWrite()
{
    CSDKManager *sdk = CSDKManager::Instance();
    LibraryHandle lib = LoadLibraryInFolder(
        sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[3].path), QString());
    auto failNext = reinterpret_cast<PFN_SimNet_FailNextCall>(LookupExport(lib, "SimNet_FailNextCall"));
    return failNext && failNext("Wbor_SetDevConfig", -1) == 0;
}

void RefusedSwitch(CMainWidget &window, const QStringList &prompts)
{
    window.TabButton(TAB_BUSINESS)->click();
    auto *business = qobject_cast<CBusManagePage *>(window.Page(PAGE_BUSINESS));
    if (!business)
        return;
    business->ToolBox()->setCurrentItem(business->SectionIndex(CBusManagePage::KIND_TVWALL));
    CTVWallPage *page = business->TVWallPage();
    CGridPanelItem *monitor = page ? page->wall()->monitorOfDecoder(kWallDecoder) : nullptr;
    Check(monitor != nullptr, QStringLiteral("the layout's monitor shows the Wall Decoder"));
    if (!monitor)
        return;
    // The switch is tried only after the data center holds a nonzero division and the button is
    // enabled, so the click meets a logged-in decoder.
    Check(WaitFor([monitor] {
              return CDataCenter::GetInstance()->GetDecoderScreenDivision(kWallDecoder) != 0
                     && monitor->screenButton()->isEnabled();
          }),
          QStringLiteral("the decoder's automatic log-in reads its screen division"));
    // This count, taken before the click, is what the monitor must still show after the refusal.
    const int screens = monitor->screenNum();
    Check(FailNextWrite(), QStringLiteral("the simulated decoder refuses the next change"));
    monitor->screenButton()->click();
    const QString refused = CatalogueText("TVWall.The decoder refused to change its screen division!");
    // prompts is captured by reference, so each poll sees the prompts added since. The failure
    // message lists them if the wait runs out.
    Check(WaitFor([&prompts, refused] { return prompts.contains(refused); }),
          QStringLiteral("the refused switch is told (%1)").arg(prompts.join(QLatin1Char('|'))));
    Check(monitor->screenNum() == screens, QStringLiteral("the monitor keeps the decoder's division (%1 screens)")
                                               .arg(monitor->screenNum()));
    // Exactly one prompt is allowed: the refusal itself.
    Check(prompts.size() == 1, QStringLiteral("no other prompt (%1)").arg(prompts.join(QLatin1Char('|'))));
}

int RunChild(char *program)
{
    // The walk reports through Check. Any prompt raised on the way is a failure, and the client is
    // then closed through its close handler.
    return clientchild::RunClientChild(program, [](CMainWidget &window, QStringList &prompts) {
        WalkTVWall(window);
        Check(prompts.isEmpty(), QStringLiteral("no prompt on the way (%1)").arg(prompts.join(QLatin1Char('|'))));
        window.on_closeBtn_clicked(false, false);
    });
}

} // namespace

class TestTVWallClient : public QObject
{
    Q_OBJECT
private slots:
    void tourOfAWallDecoderFromTheBusinessTab();
    void refusedScreenSwitchIsTold();
};

void TestTVWallClient::tourOfAWallDecoderFromTheBusinessTab()
{
    clienttree::CClientTree tree;
    // Create is given this executable's folder and the default user data. AddProgram places this
    // executable in the tree under a client name and returns an empty path on failure.
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_tvwall"));
    QVERIFY(!program.isEmpty());
    const QString layout = tree.User() + QStringLiteral("/admin/TVWall.xml");
    {
        QFile f(layout);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The layout holds one 800 x 600 wall with a single monitor showing device 5, the Wall
        // Decoder, saved with one screen.
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><TVWALL WIDTH=\"800\" HEIGHT=\"600\">"
                "<MONITOR INDEX=\"0\" LEFT=\"20\" TOP=\"20\" WIDTH=\"240\" HEIGHT=\"180\" SCRN=\"1\" DEVID=\"5\" />"
                "</TVWALL>");
    }
    // The simulated devices of the default data, the Wall Decoder with four
    // configurations per channel.
    QProcessEnvironment env = tree.Environment();
    env.insert(QStringLiteral("OVX_NETSDK_SIM_DEVICES"), QStringLiteral(OVX_TEST_DATA_DIR "/tvwall/SimDevices.ini"));
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), env, 180000);
    const QByteArray &output = run.output;
    QVERIFY2(run.clean, output.constData());
    QVERIFY2(!output.contains("FAIL"), output.constData());
    QVERIFY2(output.contains("PASS: the client ends with 0"), output.constData());

    QFile saved(layout);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // Saving after the automatic log-in must keep device 5 on the monitor and record its four
    // screens.
    QVERIFY2(text.contains("DEVID=\"5\"") && text.contains("SCRN=\"4\""), text.constData());
}

void TestTVWallClient::refusedScreenSwitchIsTold()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_wallrefusal"));
    QVERIFY(!program.isEmpty());
    QFile layout(tree.User() + QStringLiteral("/admin/TVWall.xml"));
    QVERIFY(layout.open(QIODevice::WriteOnly));
    layout.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><TVWALL WIDTH=\"800\" HEIGHT=\"600\">"
                 "<MONITOR INDEX=\"0\" LEFT=\"20\" TOP=\"20\" WIDTH=\"240\" HEIGHT=\"180\" SCRN=\"1\" DEVID=\"5\" />"
                 "</TVWALL>");
    layout.close();
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kRefusalSwitch)}, tree.Root(), tree.Environment(), 180000);
    QVERIFY2(run.clean, run.output.constData());
    QVERIFY2(!run.output.contains("FAIL"), run.output.constData());
    // Besides a clean run with no FAIL, only the PASS line of the refused-switch check is required
    // here.
    QVERIFY2(run.output.contains("PASS: the refused switch is told"), run.output.constData());
}

int main(int argc, char **argv)
{
    // The child switches are checked before any QCoreApplication is made here, so a child run
    // returns from main without this test's application or QtTest.
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    if (argc >= 2 && qstrcmp(argv[1], kRefusalSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr, RefusedSwitch);
    QCoreApplication app(argc, argv);
    TestTVWallClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tvwallclient.moc"
