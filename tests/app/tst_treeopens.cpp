// Double clicks in the live device tree of the whole client fill one pane
// after another. The client runs in a temporary tree laid out as an
// installation (support/ClientTree.h) on the default data without its last
// live layout, so the grid starts empty with four panes; this executable
// links itself into the tree and runs there as a child that calls RunClient
// with the real log-in, over the stand-ins' devices.
//
// A click selects pane 1; double clicks on three cameras (the recorder's
// first channel, the NVR's third channel, the IP camera's row) open them in
// panes 1, 2 and 3, each selecting the next pane, and the last wraps the
// selection to pane 0 of the split. After each one the grid's highlight and
// the application context's active live window are the same pane; each pane
// plays its camera (its record live, the open answered, its picture).

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/datacenter/DataCenterTypes.h"
#include "liveview/DisplayWidget.h"
#include "liveview/RTMonitorOption.h"
#include "liveview/devicetree/DeviceTreeWidget.h"
#include "liveview/devicetree/MyTreeWidget.h"
#include "mainwindow/MainWidget.h"
#include "uikit/SliderSplitterTree.h"
#include "platform/standins/videopane/VideoPane.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "support/LiveTreeRows.h"

#include <QFile>
#include <QTest>

namespace {

const char kChildSwitch[] = "--treeopens-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";

using clientchild::Check;

// A camera of the default data: its device, the tree row's channel (-1: the
// IP camera's device row), the channel it shows and its stand-in's tag.
struct CAMERA {
    int device;
    int row;
    int channel;
    const char *tag;
    const char *name;
};

const CAMERA kCameras[] = {
    {3, 0, 0, "DVR1", "the Front DVR's first channel"},
    {4, 2, 2, "NVR1", "the Store NVR's third channel"},
    {6, -1, 0, "IPC1", "the Lobby Camera"},
};

void OpenThreeCameras(CMainWidget &window)
{
    CAppContext *ctx = window.Context();
    auto *grid = qobject_cast<CDisplayWidget *>(window.Page(PAGE_LIVE_GRID));
    auto *panel = qobject_cast<CRTMonitorOption *>(window.Page(PAGE_LIVE_SIDE));
    Check(grid && panel, QStringLiteral("the Monitor page shows the grid and the side panel"));
    if (!grid || !panel)
        return;
    CVideoWnd *panes = grid->VideoWnd();
    CDeviceTreeWidget *tree = panel->DeviceTree();
    CDataCenter *dc = CDataCenter::GetInstance();
    const auto selected = [&] {
        return QStringLiteral("highlight %1, active live window %2").arg(panes->ActiveWnd()).arg(ctx->nActiveLiveWnd.load());
    };
    const auto agree = [&](int pane) { return panes->ActiveWnd() == pane && ctx->nActiveLiveWnd.load() == pane; };

    // The devices log in by themselves; the tree then holds their channels.
    const bool ready = livetest::WaitUntil(
        [&] {
            return dc->GetDeviceState(3) == 2 && dc->GetDeviceState(4) == 2 && dc->GetDeviceState(6) == 2
                   && ChannelRows(tree, 3) == 4 && ChannelRows(tree, 4) == 8 && tree->IsTreeRow(DeviceRow(6));
        },
        90000);
    Check(ready, QStringLiteral("the three devices log in and the tree shows their rows"));
    if (!ready)
        return;
    Check(ctx->nSplitCount.load() == 4 && agree(0),
          QStringLiteral("the grid starts with four panes and pane 0 selected (%1)").arg(selected()));

    QTest::mouseClick(panes->GetHWND(1), Qt::LeftButton);
    Check(agree(1), QStringLiteral("a click selects pane 1 (%1)").arg(selected()));

    for (int i = 0; i < 3; ++i) {
        const CAMERA &camera = kCameras[i];
        QTreeWidgetItem *row = DeviceRow(camera.device);
        if (camera.row >= 0)
            row = row->child(camera.row);
        const QModelIndex index = tree->ViewIndex(row);
        Check(index.isValid(), QStringLiteral("the tree shows %1").arg(QLatin1String(camera.name)));
        if (!index.isValid())
            return;
        tree->View()->setCurrentIndex(index);
        emit tree->View()->doubleClicked(index);
        const int next = (i + 2) % 4;
        Check(agree(next), QStringLiteral("double click %1 selects pane %2 in the grid and the context (%3)")
                               .arg(i + 1)
                               .arg(next)
                               .arg(selected()));
    }

    for (int i = 0; i < 3; ++i) {
        const CAMERA &camera = kCameras[i];
        const int pane = i + 1;
        CPlayWndInfo *wnd = ctx->GetWindow(pane);
        const bool playing = livetest::WaitUntil(
            [&] {
                CHANNEL_PLAY_STATE stream;
                return wnd->nState == 1 && wnd->nDeviceId == camera.device && wnd->nChannel == camera.channel
                       && dc->GetChannelPlayState(MakeChannelKey(camera.device, camera.channel), &stream)
                       && stream.state == 1 && stream.openAnswered == 1;
            },
            60000);
        Check(playing, QStringLiteral("pane %1 plays %2 (device %3, channel %4)")
                           .arg(pane)
                           .arg(QLatin1String(camera.name))
                           .arg(wnd->nDeviceId)
                           .arg(wnd->nChannel));
        unsigned frame = 0;
        Check(livetest::WaitForScaledPicture(panes->GetHWND(pane), camera.tag, camera.channel, 0, &frame),
              QStringLiteral("pane %1 shows the picture of %2").arg(pane).arg(QLatin1String(camera.name)));
    }
    Check(ctx->GetWindow(0)->nState != 1, QStringLiteral("pane 0 stays empty"));
    Check(agree(0), QStringLiteral("pane 0 is still selected in the grid and the context (%1)").arg(selected()));
}

int RunChild(char *program)
{
    return clientchild::RunClientChild(program, [](CMainWidget &window, QStringList &) {
        OpenThreeCameras(window);
        window.on_closeBtn_clicked(false, false);
    });
}

} // namespace

class TestTreeOpens : public QObject
{
    Q_OBJECT
private slots:
    void threeDoubleClicksFillThreePanes();
};

void TestTreeOpens::threeDoubleClicksFillThreePanes()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_treeopens"));
    QVERIFY(!program.isEmpty());
    // No last live layout: the grid starts empty.
    QVERIFY(QFile::remove(tree.User() + QStringLiteral("/admin/preview.xml")));
    // How the child ended and its crash dump, when it did not end with 0,
    // are in the run's output.
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), tree.Environment(), 240000);
    const QByteArray &output = run.output;
    const bool clean = run.started && run.ended && run.clean;
    QVERIFY2(clean && !output.contains("FAIL:"), output.constData());
    QVERIFY2(output.contains("PASS: pane 0 is still selected"), output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestTreeOpens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_treeopens.moc"
