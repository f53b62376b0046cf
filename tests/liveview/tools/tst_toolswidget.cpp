// The tools panel: the page it opens with, the tour switches and the plan
// runner calls they make, the storage-plan switch against the backup state,
// the buttons the user's rights allow, the hidden show-type row, skin
// pictures found with the folder's real case, and the colour values it
// passes on. The last case runs the defaults through a real main window.
#include "liveview/tools/ToolsWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/Clock.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "liveview/ColorControlWidget.h"
#include "liveview/tools/ToolsMoreWidget.h"
#include "liveview/tools/TourPlanList.h"
#include "support/TextContrast.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/plans/MonitorProject.h"
#include "uikit/Buttons.h"
#include "uikit/SliderSplitterTree.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Stands in for the main window's backup notice.
class CBackupNotifier : public QObject
{
    Q_OBJECT
signals:
    // The panel is given this object as its backup notifier; emitting the signal makes it read the
    // backup state again (see storageSwitchPausesRecording).
    void sig_BackStatusChange();
};

namespace {

// All eight low right bits set; the rights rows clear one bit at a time from it.
constexpr int kAllRights = 0xFF;

// A panel on its own context with every outside call logged.
struct Panel
{
    // The temporary folder is the application root: pictures go under its Resources folder and the
    // context is given the bin folder one level down.
    QTemporaryDir dir;
    QString bin;
    std::unique_ptr<CAppContext> ctx;
    CBackupNotifier notifier;
    // Each outside call is appended here as text in call order, and tests compare the whole list.
    QStringList log;
    // Running-plan marks as the runner saw them when a tour started.
    QStringList marksAtStart;
    std::unique_ptr<CToolsWidget> w;

    // The OEM type goes straight into the context; picturesFoundWithTheFoldersCase passes 2.
    explicit Panel(int oemType = 0)
    {
        bin = dir.path() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        // Four small grey PNGs are written so the skin pictures the panel looks for exist on disk
        // under these exact folder names.
        for (const char *file : {"Resources/icons/off.png", "Resources/icons/on.png", "Resources/buttons/off.png",
                                 "Resources/buttons/on.png"}) {
            const QString path = dir.path() + QLatin1Char('/') + QLatin1String(file);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QImage picture(31, 17, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            picture.save(path, "PNG");
        }
        ctx.reset(new CAppContext(bin));
        ctx->nOemType = oemType;
        TOOLS_SERVICES s;
        s.context = ctx.get();
        s.appDir = bin;
        // Colour callbacks do nothing; the colour tests read the panel's signal and sliders
        // instead.
        s.color.setColor = [](int, int, int, int) {};
        s.color.getColor = [](const CPlayWndInfo *) {};
        s.stopTour = [this] { log << QStringLiteral("stop"); };
        s.startTour = [this](const XMLTask &task) {
            log << QStringLiteral("start %1").arg(QString::fromUtf8(task.GetName()));
            // The running marks are read at the moment a tour starts, so tourSwitches can check
            // that the previous tour's marks were cleared before the new start.
            marksAtStart << QStringLiteral("%1 '%2'").arg(ctx->bTaskRunning.load())
                                .arg(QString::fromStdString(ctx->strRunningTask));
        };
        // The storage rows expect a start with the timed flag to log as "start backup 1".
        s.startBackup = [this](bool timed) { log << QStringLiteral("start backup %1").arg(timed); };
        s.pauseBackup = [this] { log << QStringLiteral("pause backup"); };
        s.resumeBackup = [this] { log << QStringLiteral("resume backup"); };
        s.showEmap = [this] { log << QStringLiteral("emap"); };
        s.backupNotifier = &notifier;
        w.reset(new CToolsWidget(nullptr, s));
    }

    // Clicks More and returns its page; the page is made only on the first click and kept after
    // that.
    CToolsMoreWidget *More()
    {
        w->MoreButton()->click();
        return w->MorePage();
    }
    // Clicks the plan-task button and returns the tour list, or null while the page is not made.
    CTourPlanList *Tours()
    {
        w->PlanTaskButton()->click();
        return w->PlanTaskPage() ? w->PlanTaskPage()->TourList() : nullptr;
    }
};

// Writes the user name and the rights mask into the shared data center; "admin" with rights 0
// still gets every button in the rights rows.
void SetUser(const char *name, int rights)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetUserName(QLatin1String(name));
    dc->GetUserInfo()->UserPower = rights;
}

// Replaces the scheme's tasks with one per name, each made with 0 and 1 around the name.
void SetTasks(const QStringList &names)
{
    XMLMonitorScheme *scheme = CDataCenter::GetInstance()->GetMonitorScheme();
    scheme->ClearTasks();
    for (const QString &name : names)
        scheme->AddTask(new XMLTask(0, name.toUtf8().constData(), 1));
}

// Reads each row's execute switch in row order, so a list of three with the last on gives {false,
// false, true}.
QList<bool> Switches(CTourPlanList *list)
{
    QList<bool> on;
    for (int i = 0; i < list->Count(); ++i)
        on << list->TourItem(i)->ExecuteButton()->isChecked();
    return on;
}

} // namespace

class tst_ToolsWidget : public QObject
{
    Q_OBJECT
private slots:
    // The data center is shared by all tests, so user, tasks and the record-plan flag are reset
    // before each one.
    void init()
    {
        SetUser("admin", 0);
        SetTasks({});
        CDataCenter::GetInstance()->GetConfig().bStartRecordPlan = false;
    }

    // The list keeps its rows uncheckable; the checked face is read all the
    // same.
    void tourRowTextReads_data()
    {
        // Adds the rows for each combination of the checked and hovered faces.
        contrasttest::AddFaceRows();
    }

    // A tour's name reads on each face of its row in the panel's list: the
    // blue gradients of the hovered and checked rows included.
    void tourRowTextReads()
    {
        QFETCH(bool, checked);
        QFETCH(bool, hovered);
        SetTasks({QStringLiteral("Entrance tour")});
        Panel p;
        p.w->show();
        CTourPlanList *list = p.Tours();
        QVERIFY(list && list->Count() == 1);
        CTourPlanListItem *row = list->TourItem(0);
        // Pending events are run so the row has its laid-out size before it is painted.
        QCoreApplication::processEvents();
        if (checked) {
            // The list keeps rows uncheckable, so the row is made checkable just to paint its
            // checked face.
            row->setCheckable(true);
            row->setChecked(true);
        }
        if (hovered) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(row, &enter);
            // An Enter event plus the under-mouse flag gives the hovered face without a real
            // cursor over the row.
            row->setAttribute(Qt::WA_UnderMouse, true);
        }
        // The name's part: from the painted text's start to the switch.
        const QImage picture = row->grab().toImage();
        // From x 10 to one pixel left of the switch and the row's full height: the part where the
        // name is painted.
        const QRect text(QPoint(10, 0), QPoint(row->ExecuteButton()->x() - 1, row->height() - 1));
        const double ratio = contrasttest::GradientTextContrast(picture, text, 3);
        // 4.5 to 1 is the usual minimum contrast for body text.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(ratio, 0, 'f', 2)));
    }

    void colourPageFirstAndPagesKept()
    {
        Panel p;
        QVERIFY(p.w->ColorPage());
        QCOMPARE(p.w->CurrentPage(), static_cast<QWidget *>(p.w->ColorPage()));
        QVERIFY(p.w->ColorButton()->isChecked());
        // Pages other than the colour page are not made until their button is first clicked.
        QVERIFY(!p.w->PlanTaskPage());
        QVERIFY(!p.w->MorePage());
        QCOMPARE(p.w->objectName(), QStringLiteral("ToolsWidget"));

        p.w->show();
        CToolsMoreWidget *more = p.More();
        QVERIFY(more);
        QVERIFY(p.w->ColorPage()->isHidden());
        QVERIFY(more->isVisible());
        p.w->ColorButton()->click();
        QCOMPARE(p.w->CurrentPage(), static_cast<QWidget *>(p.w->ColorPage()));
        QVERIFY(more->isHidden());
        // A second click on More gives back the same page, not a new one.
        QCOMPARE(p.More(), more);
    }

    void colourValues_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("emitted");
        // Only this row emits: command 15, window 2 active and the message's device 7, channel 3
        // matching what window 2 shows; each other row changes one of these.
        QTest::newRow("active window's channel") << 15 << 2 << 7 << 3 << true;
        QTest::newRow("other device") << 15 << 2 << 8 << 3 << false;
        QTest::newRow("other channel") << 15 << 2 << 7 << 4 << false;
        QTest::newRow("other command") << 14 << 2 << 7 << 3 << false;
        // An active window of -1 means none is active, so nothing matches.
        QTest::newRow("no active window") << 15 << -1 << 7 << 3 << false;
    }
    void colourValues()
    {
        QFETCH(int, command);
        QFETCH(int, active);
        QFETCH(int, device);
        QFETCH(int, channel);
        QFETCH(bool, emitted);
        Panel p;
        CPlayWndInfo *wnd = p.ctx->GetWindow(2);
        // Window 2 is marked as showing device 7, channel 3, the pair the rows match against.
        wnd->nState = 1;
        wnd->nDeviceId = 7;
        wnd->nChannel = 3;
        p.ctx->nActiveLiveWnd = active;
        QSignalSpy spy(p.w.get(), &CToolsWidget::sig_setColor);

        PROCESS_MSG m;
        m.nCommand = command;
        m.nDeviceId = device;
        m.nChannel = channel;
        m.nParam2 = 10;  // brightness
        m.nParam3 = 20;  // contrast
        m.nParam4 = 30;  // saturation
        m.nParam8 = 40;  // hue
        // OnColorValue returns 0 both for a message and for null; the null call adds no emission
        // to the spy's count.
        QCOMPARE(p.w->OnColorValue(&m), 0);
        QCOMPARE(p.w->OnColorValue(nullptr), 0);
        QCOMPARE(spy.count(), emitted ? 1 : 0);
        if (emitted) {
            // The values come out in the order brightness, contrast, saturation, hue, taken from
            // nParam2, nParam3, nParam4 and nParam8.
            QCOMPARE(spy.at(0), (QList<QVariant>{10, 20, 30, 40}));
            QCOMPARE(p.w->ColorPage()->BrightnessSlider()->Value(), 10);
            QCOMPARE(p.w->ColorPage()->HueSlider()->Value(), 40);
        } else {
            // No match leaves the sliders at their default.
            QCOMPARE(p.w->ColorPage()->BrightnessSlider()->Value(), CColorControlWidget::kDefaultValue);
        }
    }

    // The message thread hands the values over; the sliders move on the GUI
    // thread.
    void colourValuesFromAnotherThread()
    {
        Panel p;
        CPlayWndInfo *wnd = p.ctx->GetWindow(0);
        wnd->nDeviceId = 7;
        wnd->nChannel = 1;
        p.ctx->nActiveLiveWnd = 0;
        PROCESS_MSG m;
        m.nCommand = CMD_COLOR_VALUE;
        m.nDeviceId = 7;
        m.nChannel = 1;
        m.nParam2 = 90;
        // The call is made from another thread, as the message thread would make it.
        QThread *thread = QThread::create([&] { p.w->OnColorValue(&m); });
        thread->start();
        QVERIFY(thread->wait(5000));
        delete thread;
        // The thread has ended but the slider has not moved yet: the change waits for the GUI
        // thread's event loop, which QTRY_COMPARE keeps running until the value reaches 90.
        QCOMPARE(p.w->ColorPage()->BrightnessSlider()->Value(), CColorControlWidget::kDefaultValue);
        QTRY_COMPARE(p.w->ColorPage()->BrightnessSlider()->Value(), 90);
    }

    void tourSwitches()
    {
        SetTasks({QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("Gate")});
        Panel p;
        p.w->show();
        CTourPlanList *list = p.Tours();
        QVERIFY(list);
        // Built when the page showed.
        QCOMPARE(list->Count(), 3);
        QCOMPARE(list->TourItem(1)->Text(), QStringLiteral("South"));
        // The row role holds the row's index in the list, so South, the second task, reads 1.
        QCOMPARE(list->TourItem(1)->Data(CTourPlanListItem::kRowRole).toInt(), 1);
        QCOMPARE(Switches(list), (QList<bool>{false, false, false}));

        list->TourItem(1)->ExecuteButton()->click();
        QCOMPARE(p.log, QStringList{QStringLiteral("start South")});
        // Starting a tour marks it as running in the context under the task's name.
        QCOMPARE(p.ctx->bTaskRunning.load(), 1);
        QCOMPARE(QString::fromStdString(p.ctx->strRunningTask), QStringLiteral("South"));

        // Another tour on: the running one stops and its marks clear first.
        p.log.clear();
        p.marksAtStart.clear();
        list->TourItem(2)->ExecuteButton()->click();
        QCOMPARE(p.log, (QStringList{QStringLiteral("stop"), QStringLiteral("start Gate")}));
        // When Gate started, the runner saw running 0 and an empty name: the stop and clearing
        // came first.
        QCOMPARE(p.marksAtStart, QStringList{QStringLiteral("0 ''")});
        QCOMPARE(Switches(list), (QList<bool>{false, false, true}));
        QCOMPARE(QString::fromStdString(p.ctx->strRunningTask), QStringLiteral("Gate"));

        // Off: stopped, name cleared; the next showing has every switch off.
        p.log.clear();
        list->TourItem(2)->ExecuteButton()->click();
        QCOMPARE(p.log, QStringList{QStringLiteral("stop")});
        QCOMPARE(p.ctx->bTaskRunning.load(), 0);
        QVERIFY(p.ctx->strRunningTask.empty());
        // Switching to the colour page and back shows the tour page again, and its switches are
        // set from the context's marks.
        p.w->ColorButton()->click();
        p.Tours();
        QCOMPARE(Switches(list), (QList<bool>{false, false, false}));

        // A plan started elsewhere shows on the next showing...
        p.ctx->bTaskRunning = 1;
        // Marks set straight on the context, as a plan started by something other than this panel
        // would leave them.
        p.ctx->strRunningTask = "North";
        p.w->ColorButton()->click();
        p.Tours();
        QCOMPARE(Switches(list), (QList<bool>{true, false, false}));

        // ...and one whose switch is not here is stopped all the same.
        p.ctx->strRunningTask = "Elsewhere";
        list->slot_itemUpdate();
        p.log.clear();
        list->TourItem(0)->ExecuteButton()->click();
        QCOMPARE(p.log, (QStringList{QStringLiteral("stop"), QStringLiteral("start North")}));
    }

    void tourRowWithoutTask()
    {
        SetTasks({QStringLiteral("North"), QStringLiteral("South")});
        Panel p;
        p.w->show();
        CTourPlanList *list = p.Tours();
        // North is on before the scheme changes.
        list->TourItem(0)->ExecuteButton()->click();
        // The scheme lost a task since the list was built.
        SetTasks({QStringLiteral("North")});
        p.log.clear();
        // The second row's task no longer exists, so its click only stops the running tour, clears
        // the marks and leaves every switch off.
        list->TourItem(1)->ExecuteButton()->click();
        QCOMPARE(p.log, QStringList{QStringLiteral("stop")});
        QCOMPARE(Switches(list), (QList<bool>{false, false}));
        QCOMPARE(p.ctx->bTaskRunning.load(), 0);
        QVERIFY(p.ctx->strRunningTask.empty());
    }

    void tourListNeedsMonitorPlanRight()
    {
        SetTasks({QStringLiteral("North")});
        // Every right but bit 0: the list stays empty.
        SetUser("bob", kAllRights & ~0x01);
        Panel p;
        p.w->show();
        CTourPlanList *list = p.Tours();
        QCOMPARE(list->Count(), 0);
        // With bit 0 alone the next refresh fills the list.
        SetUser("bob", 0x01);
        list->slot_itemUpdate();
        QCOMPARE(list->Count(), 1);
        // Losing the right leaves the list as it was.
        SetUser("bob", 0);
        SetTasks({});
        // Without the right a refresh changes nothing, so the row built earlier stays although the
        // scheme is empty.
        list->slot_itemUpdate();
        QCOMPARE(list->Count(), 1);
    }

    void storageSwitch_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("call");
        // The rows map each backup state to the one call the switch makes: 0 starts a timed
        // backup, 1 and 3 resume, 2 pauses and 9 calls nothing.
        QTest::newRow("no backup process") << 0 << "start backup 1";
        QTest::newRow("running, not recording") << 3 << "resume backup";
        QTest::newRow("state 1") << 1 << "resume backup";
        QTest::newRow("recording") << 2 << "pause backup";
        QTest::newRow("unknown") << 9 << "";
    }
    void storageSwitch()
    {
        QFETCH(int, state);
        QFETCH(QString, call);
        Panel p;
        p.ctx->nBackupState = state;
        CToolsMoreWidget *more = p.More();
        CPictureButton *button = more->StoragePlanButton();
        // The switch is on only in state 2.
        QCOMPARE(button->isChecked(), state == 2);
        button->click();
        QCOMPARE(p.log, call.isEmpty() ? QStringList() : QStringList{call});
        // Until the backup process answers, the switch shows what stands.
        QCOMPARE(button->isChecked(), state == 2);
    }

    void storageSwitchPausesRecording()
    {
        Panel p;
        p.ctx->nBackupState = BACKUP_RECORDING;
        CPictureButton *button = p.More()->StoragePlanButton();
        QVERIFY(button->isChecked());
        button->click();
        QCOMPARE(p.log, QStringList{QStringLiteral("pause backup")});
        p.ctx->nBackupState = BACKUP_PAUSED;
        // Emitting the notice makes the switch read the state again: off while paused, on again
        // once recording.
        emit p.notifier.sig_BackStatusChange();
        QVERIFY(!button->isChecked());
        p.ctx->nBackupState = BACKUP_RECORDING;
        emit p.notifier.sig_BackStatusChange();
        QVERIFY(button->isChecked());
    }

    void storageSwitchStartsFromSettings()
    {
        // The settings flag is turned on before anything is built.
        CDataCenter::GetInstance()->GetConfig().bStartRecordPlan = true;
        Panel p;
        p.ctx->nActiveLiveWnd = -1;
        // Made with the settings' flag, then shown by the backup state.
        TOOLS_SERVICES s;
        s.context = p.ctx.get();
        s.backupNotifier = &p.notifier;
        // The More page is built on its own from services that set only the context and the
        // notifier.
        CToolsMoreWidget more(ResolveToolsServices(s));
        // Right after being made, the switch follows the settings flag.
        QVERIFY(more.StoragePlanButton()->isChecked());
        // Setting an active window makes it show the backup state instead, which here is not
        // recording.
        more.SetActiveWnd(0);
        QVERIFY(!more.StoragePlanButton()->isChecked());
    }

    void rights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("rights");
        QTest::addColumn<bool>("emap");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<bool>("storage");
        // Bits 7, 6 and 3 govern the e-map, alarm and storage buttons; "admin" gets all three even
        // with rights 0.
        QTest::newRow("administrator") << "admin" << 0 << true << true << true;
        QTest::newRow("all rights") << "bob" << kAllRights << true << true << true;
        QTest::newRow("no e-map (7)") << "bob" << (kAllRights & ~(1 << 7)) << false << true << true;
        QTest::newRow("no alarm linkage (6)") << "bob" << (kAllRights & ~(1 << 6)) << true << false << true;
        QTest::newRow("no backup (3)") << "bob" << (kAllRights & ~(1 << 3)) << true << true << false;
        QTest::newRow("none") << "bob" << 0 << false << false << false;
    }
    void rights()
    {
        QFETCH(QString, user);
        QFETCH(int, rights);
        QFETCH(bool, emap);
        QFETCH(bool, alarm);
        QFETCH(bool, storage);
        SetUser(user.toLatin1().constData(), rights);
        Panel p;
        CToolsMoreWidget *more = p.More();
        QCOMPARE(more->EmapButton()->isEnabled(), emap);
        QCOMPARE(more->AlarmButton()->isEnabled(), alarm);
        QCOMPARE(more->StoragePlanButton()->isEnabled(), storage);
    }

    void moreButtons()
    {
        Panel p;
        // The spy is made before the page opens so the alarm button's emission is counted.
        QSignalSpy alarm(p.w.get(), &CToolsWidget::sig_ShowAlarmvideoWnd);
        CToolsMoreWidget *more = p.More();
        more->EmapButton()->click();
        // The e-map button goes through the showEmap callback; the alarm button emits a signal
        // instead.
        QCOMPARE(p.log, QStringList{QStringLiteral("emap")});
        more->AlarmButton()->click();
        QCOMPARE(alarm.count(), 1);
    }

    // Every shown label of the More page has room for its whole text in the
    // catalogue the client ships.
    void moreLabelsShowWholeTexts()
    {
        // The English catalogue is loaded so the labels carry the real texts being measured.
        CInitLanguage::Instance()->SetPath();
        QVERIFY(CInitLanguage::Instance()->SelectLanguage(QStringLiteral("English")));
        Panel p;
        p.w->show();
        CToolsMoreWidget *more = p.More();
        QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
        for (QLabel *label : more->findChildren<QLabel *>()) {
            if (label->isHidden())
                continue;
            // The pixel width the label's text needs in the label's own font.
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(label->contentsRect().width() >= needed,
                     qPrintable(QStringLiteral("\"%1\": %2 px of %3")
                                    .arg(label->text())
                                    .arg(label->contentsRect().width())
                                    .arg(needed)));
            // The label's bottom-right corner must also fall inside the page, not just fit its own
            // box.
            QVERIFY(more->rect().contains(label->mapTo(more, label->rect().bottomRight())));
        }
        // The catalogue is destroyed so later tests run without it.
        CInitLanguage::DestroyInstance();
    }

    void showTypeRowStaysHidden()
    {
        Panel p;
        CPlayWndInfo *wnd = p.ctx->GetWindow(0);
        wnd->nState = 1;
        wnd->nDeviceId = 41;
        wnd->nChannel = 2;
        PREVIEW_WINDOW_RECORD record;
        // A preview record for device 41, channel 2 with this flag, the pair window 0 shows, makes
        // the show-type button enabled while it stays hidden.
        record.svacEnabled = true;
        CDataCenter::GetInstance()->SetPreviewWindow(41, 2, record);
        p.ctx->nActiveLiveWnd = 0;
        p.w->show();
        CToolsMoreWidget *more = p.More();
        QVERIFY(more->isVisible());
        QVERIFY(more->ShowTypeButton()->isEnabled());
        QVERIFY(more->ShowTypeButton()->isHidden());
        QVERIFY(more->ShowTypeLabel()->isHidden());
        // Window 1 shows nothing, so the button turns disabled, and it is still hidden.
        p.w->SetActiveWnd(1);
        QVERIFY(!more->ShowTypeButton()->isEnabled());
        QVERIFY(more->ShowTypeButton()->isHidden());
    }

    void picturesFoundWithTheFoldersCase()
    {
        SetTasks({QStringLiteral("North")});
        // The panel is built with OEM type 2.
        Panel p(2);
        p.w->show();
        // The folder path is cleaned so it matches the form written into the style sheets.
        const QString resources = QDir::cleanPath(p.dir.path()) + QStringLiteral("/Resources");
        const QString item = p.Tours()->TourItem(0)->ExecuteButton()->styleSheet();
        // The paths must name the folder as it was made on disk, Resources with a capital R.
        QVERIFY2(item.contains(QStringLiteral("url(\"%1/icons/off.png\")").arg(resources)), qPrintable(item));
        QVERIFY2(item.contains(QStringLiteral("url(\"%1/icons/on.png\")").arg(resources)), qPrintable(item));
        // The skin writes this one in lower case.
        const QString storage = p.More()->StoragePlanButton()->styleSheet();
        QVERIFY2(storage.contains(QStringLiteral("url(\"%1/buttons/on.png\")").arg(resources)), qPrintable(storage));
        QVERIFY2(storage.contains(QStringLiteral("url(\"%1/buttons/off.png\")").arg(resources)), qPrintable(storage));
    }

    // The defaults go through the main window and its plan runner.
    void defaultsThroughTheMainWindow()
    {
        SetTasks({QStringLiteral("North")});
        QTemporaryDir dir;
        // A real context and main window; the panel below gets no test callbacks, so its calls
        // take the default routes.
        CAppContext ctx(dir.path() + QStringLiteral("/bin"));
        MAIN_WIDGET_SERVICES services;
        services.context = &ctx;
        services.appDir = dir.path() + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/User")));
        // Every question the main window asks is answered with 1.
        services.ask = [](const QString &, const QString &) { return 1; };
        services.startDeviceServices = false;
        services.clock = std::make_shared<CManualClock>();
        auto main = std::make_unique<CMainWidget>(nullptr, services);
        // The default e-map route ends in this main window signal.
        QSignalSpy emap(main.get(), &CMainWidget::sig_ShowEmap);

        {
            // Only the context and the colour callbacks are given; the rest is left to the
            // defaults.
            TOOLS_SERVICES s;
            s.context = &ctx;
            s.color.setColor = [](int, int, int, int) {};
            s.color.getColor = [](const CPlayWndInfo *) {};
            CToolsWidget w(nullptr, s);
            w.show();
            // The comma clicks More first and then reads the page the click made.
            CToolsMoreWidget *more = (w.MoreButton()->click(), w.MorePage());
            more->EmapButton()->click();
            QCOMPARE(emap.count(), 1);

            ctx.nBackupState = BACKUP_RECORDING;
            more->StoragePlanButton()->click();
            // The click alone leaves the switch on; only the backup notice makes it show the
            // paused state.
            QVERIFY(more->StoragePlanButton()->isChecked());
            ctx.nBackupState = BACKUP_PAUSED;
            main->NotifyBackupStatus();
            QVERIFY(!more->StoragePlanButton()->isChecked());

            w.PlanTaskButton()->click();
            CTourPlanList *list = w.PlanTaskPage()->TourList();
            QCOMPARE(list->Count(), 1);
            // Pictures start from the main window's application folder.
            QVERIFY(list->TourItem(0)->ExecuteButton()->styleSheet().contains(
                QDir::cleanPath(dir.path()) + QStringLiteral("/Resources/icons/off.png")));
            // The runner the default tour calls reach; HasTask tells whether a task is loaded.
            CProcessMonitorProject &runner = CProjectCommandHandler::Instance()->Runner();
            list->TourItem(0)->ExecuteButton()->click();
            QVERIFY(runner.HasTask());
            QCOMPARE(ctx.bTaskRunning.load(), 1);
            list->TourItem(0)->ExecuteButton()->click();
            QVERIFY(!runner.HasTask());
            QCOMPARE(ctx.bTaskRunning.load(), 0);
        }
        // The main window is released before the context and folder it was given go out of scope.
        main.reset();
    }
};

QTEST_MAIN(tst_ToolsWidget)
#include "tst_toolswidget.moc"
