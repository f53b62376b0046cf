// What a newcomer sees of the default data (runtime/User and the stand-ins'
// own device file) in the whole client, started in a temporary tree laid out
// as an installation (support/ClientTree.h); this executable links itself
// into the tree and runs there as a child that calls RunClient with the real
// log-in:
// - the Front DVR raises alarm input 1 on its own schedule; the default rule
//   and the pop-up setting bring it to the notice bar, the notice window,
//   the alarm log and the alarm pop-up, whose pane shows the recorder's
//   first channel. Only the schedule's first delay is shortened, in a copy
//   of the device file;
// - the same alarm while the operator answers a modal dialog (Devices ->
//   Modify): the pop-up comes up and plays without taking the dialog's
//   place as the active window, takes no click while the dialog waits, and
//   closes by its button once the dialog is answered. The schedule repeats
//   every few seconds, so an alarm comes while the dialog is open also when
//   the first one came before it opened;
// - the pictures carry the camera's display: a live pane of the restored
//   layout and a playback pane show the channel's name and a time that moves
//   on, the device's clock live, the recorded second in playback.

#include "alarms/AlarmNoticeBar.h"
#include "alarms/AlarmNoticeWidget.h"
#include "alarms/AlarmVideoDlg.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/database/LogDatabase.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/AlarmInfo.h"
#include "devices/DeviceAddPage.h"
#include "devices/DeviceInfoPage.h"
#include "devices/DeviceManagePage.h"
#include "liveview/DisplayWidget.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/standins/common/SimOsd.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/netsdk_sim/SimConfigControl.h"
#include "platform/standins/videopane/VideoPane.h"
#include "platform/standins/videopane/VideoWndGrid.h"
#include "playback/PlayBackDlg.h"
#include "playback/SearchResultFrame.h"
#include "support/AlarmSchedule.h"
#include "support/ClientDrive.h"
#include "support/ClientSteps.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "uikit/Buttons.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QFile>
#include <QTableWidget>
#include <QToolButton>

#include <functional>
#include <string>

namespace {

const char kChildSwitch[] = "--defaults-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
const char kDefaultDevices[] = OVX_SOURCE_DIR "/platform/standins/netsdk_sim/SimDevices.ini";
constexpr int kFrontDvr = 3;   // "Front DVR", the stand-in's DVR1
const char kFrontDvrTag[] = "DVR1";
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

using clientchild::Check;
using clientchild::NetExport;

// ---------------------------------------------------------------------------
// The scheduled alarm

std::vector<ALARM_INFO> AlarmInputRows()
{
    std::vector<ALARM_INFO> rows(20);
    ALARM_LOG_QUERY q;
    q.deviceId = kFrontDvr;
    q.alarmType = 0;
    q.from = QDateTime::currentSecsSinceEpoch() - 3600;
    q.to = QDateTime::currentSecsSinceEpoch() + 3600;
    q.limit = int(rows.size());
    q.output = rows.data();
    const int n = CDataCenter::GetInstance()->GetLogDatabase()->QueryAlarms(q);
    rows.resize(n > 0 ? size_t(n) : 0);
    return rows;
}

void WatchTheScheduledAlarm(CMainWidget &window, clientchild::CShiftedClock &barClock)
{
    CAppContext *ctx = window.Context();
    auto *notice = qobject_cast<CAlarmNoticeWidget *>(window.Page(PAGE_ALARM_NOTICE));
    auto *bar = qobject_cast<CAlarmNoticeBar *>(window.NoticeBar());
    auto *popup = qobject_cast<CAlarmVideoDlg *>(window.Page(PAGE_ALARM_VIDEO));
    // The recorder raises its alarm a second after its log-in, which on a
    // loaded machine may come before this drive begins: the pop-up is hidden
    // until an alarm has come, and the alarm is looked for in the alarm log,
    // which holds it whenever it came.
    Check(notice && bar && popup && (popup->isHidden() || ctx->AlarmInfoCount() > 0),
          QStringLiteral("the notice window, bar and pop-up are made, the pop-up hidden until an alarm comes"));
    if (!notice || !bar || !popup)
        return;
    Check(CDataCenter::GetInstance()->GetConfig().alarm.bPopDialog, QStringLiteral("the default data turns the pop-up on"));
    std::vector<ALARM_INFO> rows;
    const bool raised = livetest::WaitUntil([&rows] { return !(rows = AlarmInputRows()).empty(); }, 90000);
    Check(raised && rows.front().byChannel == 0,
          QStringLiteral("the recorder's alarm input 1 reaches the client by itself and its alarm log"));
    if (!raised)
        return;

    const clientchild::BAR_ROLL roll = clientchild::RollBarTo(
        bar, barClock, [](const QString &text) { return text.contains(QLatin1String("Front DVR")); });
    Check(roll.shown, QStringLiteral("the notice bar shows it: %1").arg(roll.Describe()));
    notice->TabButton(CAlarmNoticeWidget::TAB_ALARM_INPUT)->click();
    QTableWidget *table = notice->Table();
    Check(table->rowCount() >= 1 && table->item(0, 1)->text().contains(QLatin1String("[Front DVR].")),
          QStringLiteral("the notice window's alarm-input tab lists it: %1")
              .arg(table->rowCount() ? table->item(0, 1)->text() : QString()));
    // The default rule: the recorder's first channel in the pop-up's first pane.
    CPlayWndInfo *pane = ctx->GetAlarmWindow(0);
    Check(livetest::WaitUntil([popup, pane] { return popup->isVisible() && pane->nState == 1 && pane->tStart != 0; }),
          QStringLiteral("the pop-up shows and opens its first pane"));
    Check(pane->nDeviceId == kFrontDvr && pane->nChannel == 0,
          QStringLiteral("the pane shows the recorder's first channel (%1, %2)").arg(pane->nDeviceId).arg(pane->nChannel));
    unsigned frame = 0;
    Check(livetest::WaitForScaledPicture(popup->VideoWnd()->GetHWND(0), kFrontDvrTag, 0, 0, &frame),
          QStringLiteral("the pane shows the channel's video"));
}

// ---------------------------------------------------------------------------
// The alarm while a modal dialog waits for the operator

// A left click on a widget's centre as the window system delivers it: a
// window that a modal dialog blocks does not get it.
void ClickThroughTheWindow(QWidget *target)
{
    QWidget *top = target->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      target->mapTo(top, target->rect().center()));
    QCoreApplication::processEvents();
}

void AnswerADialogWhenTheAlarmComes(CMainWidget &window)
{
    CAppContext *ctx = window.Context();
    auto *popup = qobject_cast<CAlarmVideoDlg *>(window.Page(PAGE_ALARM_VIDEO));
    window.intPageDevManage(true);
    auto *page = qobject_cast<CDeviceManagePage *>(window.Page(PAGE_DEVICE));
    Check(popup && page, QStringLiteral("the pop-up and the device page are made"));
    if (!popup || !page)
        return;
    CDeviceAddPage *list = page->DevicePage();
    int row = -1;
    for (int r = 0; r < list->m_tableWidget->rowCount() && row < 0; ++r)
        if (list->m_tableWidget->item(r, 0)->data(DEVICE_ROW_ID_ROLE).toInt() == kFrontDvr)
            row = r;
    Check(row >= 0, QStringLiteral("the device table lists the recorder"));
    if (row < 0)
        return;
    list->m_tableWidget->setCurrentCell(row, 0);

    CPlayWndInfo *pane = ctx->GetAlarmWindow(0);
    bool answered = false;
    QTimer::singleShot(0, popup, [&] {
        auto *dialog = qobject_cast<DeviceInfoPage *>(QApplication::activeModalWidget());
        Check(dialog != nullptr, QStringLiteral("Modify opens the device record dialog, modal"));
        if (!dialog) {
            clientchild::RejectActiveModal();
            return;
        }
        // Only an alarm that comes while the dialog is open counts.
        popup->hide();
        auto alarms = std::make_shared<int>(0);
        QObject::connect(&window, &CMainWidget::sig_showAlarmVideoDlg, dialog, [alarms] { ++*alarms; },
                         Qt::QueuedConnection);
        const bool came = livetest::WaitUntil(
            [&] { return *alarms > 0 && popup->isVisible() && pane->nState == 1 && pane->tStart != 0; }, 90000);
        Check(came, QStringLiteral("the recorder's alarm brings the pop-up while the dialog is open"));
        if (!came) {
            dialog->reject();
            return;
        }
        QCoreApplication::processEvents();
        Check(QApplication::activeModalWidget() == dialog && QApplication::activeWindow() == dialog
                  && QGuiApplication::focusWindow() == dialog->windowHandle(),
              QStringLiteral("the dialog stays the active window above the pop-up (active: %1)")
                  .arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QString()));
        unsigned frame = 0;
        Check(livetest::WaitForScaledPicture(popup->VideoWnd()->GetHWND(0), kFrontDvrTag, 0, 0, &frame),
              QStringLiteral("the pop-up's pane plays below the dialog"));
        ClickThroughTheWindow(popup->CloseButton());
        Check(popup->isVisible(), QStringLiteral("the pop-up takes no click while the dialog waits"));
        Check(QApplication::activeWindow() == dialog, QStringLiteral("the dialog is still the active window"));
        // The operator answers the dialog.
        QObject::connect(dialog, &QDialog::finished, [&answered] { answered = true; });
        ClickThroughTheWindow(dialog->m_btnCancel);
    });
    list->m_btnEdit->click();
    Check(answered && QApplication::activeModalWidget() == nullptr,
          QStringLiteral("the dialog takes the operator's answer and closes"));
    Check(popup->isVisible(), QStringLiteral("the pop-up is still there"));
    ClickThroughTheWindow(popup->CloseButton());
    Check(popup->isHidden(), QStringLiteral("then the pop-up's close button closes it"));
}

// ---------------------------------------------------------------------------
// The display of the pictures

// A line of the display (0 the time, 1 the name) in a pane's picture of
// the size `source`, read from its green channel.
QByteArray DisplayLine(const QImage &image, const QSize &source, int line)
{
    std::string text;
    if (image.isNull()
        || !SimReadOsdLine(image.constBits() + 1, 4, image.bytesPerLine(), image.width(), image.height(),
                           uint32_t(source.width()), uint32_t(source.height()), line, &text))
        return QByteArray();
    return QByteArray::fromStdString(text);
}

// What one picture of a pane shows: the display's time (0 while none reads),
// its name and the frame number of the code blocks (0 when they do not
// read), for a stream of either size the devices send.
struct SHOWN {
    qint64 time = 0;
    QByteArray name;
    unsigned frame = 0;
};

SHOWN Shown(CVideoPane *pane)
{
    const QImage image = pane->FrameImage().convertToFormat(QImage::Format_RGB32);
    SHOWN shown;
    for (const QSize source : {QSize(704, 576), QSize(352, 288)}) {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(DisplayLine(image, source, 0)), kTimeFormat);
        if (!t.isValid())
            continue;
        shown.time = t.toSecsSinceEpoch();
        shown.name = DisplayLine(image, source, 1);
        SIM_TEST_PICTURE_INFO info = {};
        if (livetest::ReadScaledImage(image, source, &info))
            shown.frame = info.frameNumber;
        break;
    }
    return shown;
}

// Pictures of a pane until two that `check` accepts show the name and times
// a second or more apart.
bool ShowsMovingDisplay(CVideoPane *pane, const QByteArray &name, const std::function<bool(const SHOWN &)> &check,
                        QString *seen)
{
    qint64 first = 0;
    qint64 later = 0;
    QByteArray lastName;
    const bool moved = livetest::WaitUntil([&] {
        const SHOWN shown = Shown(pane);
        if (shown.time != 0)
            lastName = shown.name;
        if (shown.time == 0 || shown.name != name || !check(shown))
            return false;
        if (first == 0)
            first = shown.time;
        later = shown.time;
        return later > first;
    });
    *seen = QStringLiteral("\"%1\", %2 then %3")
                .arg(QString::fromLatin1(lastName), QDateTime::fromSecsSinceEpoch(first).toString(kTimeFormat),
                     QDateTime::fromSecsSinceEpoch(later).toString(kTimeFormat));
    return moved;
}

void WatchTheDisplays(CMainWidget &window)
{
    // Live: window 0 of the restored layout shows the recorder's channel
    // "Gate" on the main stream; the display shows the recorder's clock.
    CVideoWnd *panes = qobject_cast<CDisplayWidget *>(window.Page(PAGE_LIVE_GRID))->VideoWnd();
    unsigned frame = 0;
    Check(livetest::WaitForScaledPicture(panes->GetHWND(0), kFrontDvrTag, 0, 0, &frame),
          QStringLiteral("window 0 shows the recorder's first channel"));
    auto deviceClock = NetExport<PFN_SimNet_GetDeviceClock>(0, "SimNet_GetDeviceClock");
    QString seen;
    const bool live = ShowsMovingDisplay(qobject_cast<CVideoPane *>(panes->GetHWND(0)), "Gate",
                                         [deviceClock](const SHOWN &shown) {
                                             const long long now = deviceClock ? deviceClock(kFrontDvrTag) : -1;
                                             return shown.time <= now && shown.time >= now - 2;
                                         },
                                         &seen);
    Check(live, QStringLiteral("the live pane shows \"Gate\" and the recorder's clock moving on (%1)").arg(seen));

    // Playback: yesterday's first file of the recorder's channel 2 ("Yard")
    // in pane 0; each picture's display shows its recorded second, which is
    // also its frame number.
    window.TabButton(TAB_PLAYBACK)->click();
    auto *dlg = qobject_cast<CPlayBackDlg *>(window.Page(PAGE_PLAYBACK));
    Check(dlg && dlg->isVisible(), QStringLiteral("the Playback tab shows the playback window"));
    if (!dlg)
        return;
    CSearchResultFrame *results = clientchild::SearchYesterdaysChannel2(dlg, kFrontDvr, 1);
    if (!results || !results->Cell(0))
        return;
    results->Cell(0)->PlayButton()->click();
    auto *pane = qobject_cast<CVideoPane *>(dlg->Grid()->GetHWND(0));
    Check(livetest::WaitForScaledPicture(pane, kFrontDvrTag, 1, 0, &frame),
          QStringLiteral("pane 0 plays the recorder's channel 2"));
    const bool played = ShowsMovingDisplay(
        pane, "Yard", [](const SHOWN &shown) { return qint64(shown.frame) == shown.time; }, &seen);
    Check(played, QStringLiteral("the playback pane shows \"Yard\" and the recorded seconds moving on (%1)").arg(seen));
}

int RunChild(char *program, const char *mode)
{
    const QByteArray which(mode);
    // The notice bar's passes end when the drive moves its clock.
    auto barClock = std::make_shared<clientchild::CShiftedClock>();
    return clientchild::RunClientChild(
        program,
        [which, barClock](CMainWidget &window, QStringList &) {
            if (which == "alarm")
                WatchTheScheduledAlarm(window, *barClock);
            else if (which == "modal")
                AnswerADialogWhenTheAlarmComes(window);
            else
                WatchTheDisplays(window);
            window.on_closeBtn_clicked(false, false);
        },
        nullptr, barClock);
}

} // namespace

class TestClientDefaults : public QObject
{
    Q_OBJECT
private slots:
    void theScheduledAlarmReachesTheOperator();
    void theAlarmPopUpLeavesAnOpenDialogOnTop();
    void picturesShowTheChannelAndTheTime();

private:
    QByteArray Run(const QString &mode, const QString &devices, bool *ok);
};

QByteArray TestClientDefaults::Run(const QString &mode, const QString &devices, bool *ok)
{
    *ok = false;
    clienttree::CClientTree tree;
    if (!tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)))
        return "no tree";
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_defaults"));
    if (program.isEmpty())
        return "no program";
    // The stand-ins on their own device file, or on the copy given.
    QProcessEnvironment env = tree.ShippedEnvironment();
    if (!devices.isEmpty()) {
        const QString path = tree.Root() + QStringLiteral("/SimDevices.ini");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(devices.toUtf8()) != devices.toUtf8().size())
            return "no device file";
        env.insert(QStringLiteral("OVX_NETSDK_SIM_DEVICES"), path);
    }
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch), mode}, tree.Root(), env, 240000);
    *ok = run.clean && !run.output.contains("FAIL:");
    return run.output;
}

void TestClientDefaults::theScheduledAlarmReachesTheOperator()
{
    // The default device file with the recorder's first scheduled alarm a
    // second after its log-in instead of its default delay.
    QFile file(QString::fromUtf8(kDefaultDevices));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString devices = QString::fromUtf8(file.readAll());
    QVERIFY2(alarmschedule::SetRecorderSchedule(&devices, {{"AlarmScheduleFirst", "1"}}),
             "the default recorder has a scheduled alarm");
    bool ok = false;
    const QByteArray output = Run(QStringLiteral("alarm"), devices, &ok);
    QVERIFY2(ok, output.constData());
    QVERIFY2(output.contains("PASS: the pane shows the channel's video"), output.constData());
}

void TestClientDefaults::theAlarmPopUpLeavesAnOpenDialogOnTop()
{
    // The recorder's schedule a second after its log-in and then every five
    // seconds, each alarm held two.
    QFile file(QString::fromUtf8(kDefaultDevices));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString devices = QString::fromUtf8(file.readAll());
    QVERIFY2(alarmschedule::SetQuickRecorderSchedule(&devices), "the default recorder has an alarm schedule");
    bool ok = false;
    const QByteArray output = Run(QStringLiteral("modal"), devices, &ok);
    QVERIFY2(ok, output.constData());
    QVERIFY2(output.contains("PASS: then the pop-up's close button closes it"), output.constData());
}

void TestClientDefaults::picturesShowTheChannelAndTheTime()
{
    bool ok = false;
    const QByteArray output = Run(QStringLiteral("display"), QString(), &ok);
    QVERIFY2(ok, output.constData());
    QVERIFY2(output.contains("PASS: the playback pane shows"), output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0], argv[2]);
    QCoreApplication app(argc, argv);
    TestClientDefaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientdefaults.moc"
