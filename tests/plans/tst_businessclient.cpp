// The whole client on a copy of the default data in a temporary tree laid
// out as an installation (support/ClientTree.h): this executable links
// itself into the tree and runs there as a child that calls RunClient with
// the real log-in ("admin" logs in automatically). The child opens the
// Business tab, builds a tour in the plan editor (main and sub streams), saves it, places "Wall
// Decoder" on the TV wall and saves, finds it in the alarm-linkage page
// (where a decoder that fails to log in brings no prompt from the hidden
// TV-wall page), walks to the e-map section, comes back, plays the tour
// through the client's plan runner over the stand-ins (a one-channel pane
// that the operator closes shows its camera again), and closes the
// client; it ends with the number of failed checks. The parent then reads MonitorScheme.xml of the tree.
#include "core/records/TreeItemNode.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "emap/EMapEditPage.h"
#include "liveview/DisplayWidget.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/plans/MonitorProject.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "alarms/AlarmLinkagePage.h"
#include "alarms/AlarmSourceList.h"
#include "plans/BusManagePage.h"
#include "tvwall/GridPanel.h"
#include "tvwall/GridPanelItem.h"
#include "tvwall/TVWall.h"
#include "tvwall/TVWallPage.h"
#include "plans/MonitorPlanWidget.h"
#include "plans/MonitorTaskList.h"
#include "plans/StorePlanPage.h"
#include "uikit/SliderSplitterTree.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "support/PlanFixture.h"
#include "uikit/TipsDlg.h"
#include "uikit/ToolBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

using plantest::Channel;

namespace {

const char kChildSwitch[] = "--business-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";

using clientchild::Check;

const int kSpareDecoder = 90;

QString Text(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

// With the alarm-link section shown the TV-wall page is hidden: a decoder
// at an address no device answers fails to log in, and the failure reaches
// the client (its operation-log line) without any prompt.
void FailedLogInWhileHidden(CMainWidget &window, CTVWallPage *tvwall, const QStringList &prompts)
{
    Check(tvwall && tvwall->isHidden(), QStringLiteral("the alarm-link section hides the TV-wall page"));
    CConfigureHandle *front = CConfigureHandle::Instance();
    Check(front != nullptr, QStringLiteral("the configuration front is there"));
    if (!tvwall || !front)
        return;
    DEVICE_INFO spare;
    spare.nID = kSpareDecoder;
    spare.nOrgID = 1;
    CopyFixedText(spare.szDevName, "Spare Decoder");
    CopyFixedText(spare.szAddress, "127.0.0.99");
    CopyFixedText(spare.szUserName, "admin");
    CopyFixedText(spare.szPassword, "hvr12345");
    spare.nPort = 8000;
    spare.nTotalChannel = 4;
    spare.nDevType = DEVICE_TYPE_HVR;
    spare.nDevFac = 3;
    Check(CDataCenter::GetInstance()->StoreDevice(spare), QStringLiteral("a decoder no device answers is added"));

    const QStringList before = prompts;
    const QString failed = Text("Tip.Login error");
    QEventLoop loop;
    bool reported = false;
    const QMetaObject::Connection marker =
        QObject::connect(&window, &CMainWidget::sig_InsertOperateInfo, &loop, [&](long, const QString &text) {
            if (text.contains(QLatin1String("Spare Decoder")) && text.endsWith(failed)) {
                reported = true;
                loop.quit();
            }
        });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    front->LoginDevice(kSpareDecoder);
    loop.exec();
    QObject::disconnect(marker);
    QCoreApplication::sendPostedEvents();
    Check(reported, QStringLiteral("the failed log-in of the spare decoder is reported"));
    Check(prompts == before, QStringLiteral("the hidden TV-wall page prompts nothing on a failed log-in (%1)")
                                 .arg(prompts.mid(before.size()).join(QLatin1Char('|'))));
    Check(tvwall->isHidden(), QStringLiteral("the TV-wall page stays hidden"));
    CDataCenter::GetInstance()->RemoveDevice(kSpareDecoder);
}

void WalkBusiness(CMainWidget &window, const QStringList &prompts)
{
    window.TabButton(TAB_BUSINESS)->click();
    CBusManagePage *page = qobject_cast<CBusManagePage *>(window.Page(PAGE_BUSINESS));
    Check(page != nullptr, QStringLiteral("the Business tab shows the business page"));
    if (!page)
        return;
    Check(window.CurrentCenterPage() == page && page->isVisible(), QStringLiteral("the business page is shown"));
    Check(page->SectionIndex(CBusManagePage::KIND_STORAGE) == 0 && page->SectionIndex(CBusManagePage::KIND_TOURPLAN) == 1
              && page->SectionIndex(CBusManagePage::KIND_TVWALL) == 2 && page->SectionIndex(CBusManagePage::KIND_EMAP) == 3
              && page->SectionIndex(CBusManagePage::KIND_ALARMLINK) == 4,
          QStringLiteral("the administrator has all five sections"));
    CStorePlanPage *storage = page->StoragePage();
    Check(storage && storage->isVisible() && page->ShownPage() == storage,
          QStringLiteral("the storage section opens first, with its page"));
    if (storage)
        Check(storage->DeviceTree()->model() && storage->DeviceTree()->model()->rowCount() > 0,
              QStringLiteral("the storage page shows the device tree"));
    // Pictures for a look at the pages (a path given in the environment).
    const QString shot = qEnvironmentVariable("OVX_PLANS_SHOT");
    if (!shot.isEmpty()) {
        QCoreApplication::sendPostedEvents();
        window.grab().save(shot + QStringLiteral(".storage.png"));
    }
    page->ToolBox()->setCurrentItem(1);
    CMonitorPlanWidget *editor = page->PlanEditor();
    CMonitorTaskList *list = page->TaskList();
    Check(editor && editor->isVisible(), QStringLiteral("the plan editor shows in the tour-plan section"));
    if (!editor || !list)
        return;
    Check(!editor->isEnabled(), QStringLiteral("without tasks the editor is disabled"));
    list->AddButton()->click();
    Check(editor->isEnabled() && editor->IsNewTask(), QStringLiteral("the add button gives the editor a new task"));
    editor->NameEdit()->setText(QStringLiteral("Front tour"));
    editor->WindowCountBox()->setCurrentText(QStringLiteral("4"));
    // Window 1 tours the DVR on the main stream, window 2 the camera on the
    // sub stream.
    editor->ChannelTable(1)->AddDroppedNodes({Channel(3, 0), Channel(3, 1)});
    editor->StreamTypeBox()->setCurrentIndex(1);
    editor->ChannelTable(2)->AddDroppedNodes({Channel(6, 0)});
    editor->StreamTypeBox()->setCurrentIndex(0);
    editor->changeCurrentWnd(0);
    editor->WindowTable()->RowAt(0)->ShowDetail(true);
    editor->SaveCurrentButton()->click();
    Check(list->ItemAt(0) && list->ItemAt(0)->Text() == QLatin1String("Front tour"),
          QStringLiteral("saving names the list entry"));
    if (!shot.isEmpty()) {
        QCoreApplication::sendPostedEvents();
        window.grab().save(shot + QStringLiteral(".tour.png"));
    }

    // TV wall: "Wall Decoder" placed on a monitor and saved.
    page->ToolBox()->setCurrentItem(2);
    CTVWallPage *tvwall = page->TVWallPage();
    Check(tvwall && tvwall->isVisible(), QStringLiteral("the TV-wall section shows its canvas"));
    if (tvwall) {
        // Beside the monitor of the default layout.
        tvwall->wall()->panel()->setBandRect(QRect(360, 20, 81, 61));
        CGridPanelItem *monitor = tvwall->wall()->panel()->addItem(false);
        Check(monitor != nullptr, QStringLiteral("a monitor is placed on the wall"));
        if (monitor) {
            monitor->setDecoder(5);
            tvwall->wall()->onDecoderSeted(5, 0, monitor);
        }
        if (QToolButton *save = tvwall->findChild<QToolButton *>(QStringLiteral("m_saveBtn")))
            save->click();
    }
    // Alarm linkage: the decoder just placed is offered.
    page->ToolBox()->setCurrentItem(4);
    CAlarmLinkagePage *alarms = page->AlarmLinkPage();
    Check(alarms && page->AlarmSourceList() && page->AlarmSourceList()->isVisible(),
          QStringLiteral("the alarm-link section shows the alarm sources"));
    if (alarms)
        Check(alarms->DecoderList()->findText(QStringLiteral("Wall Decoder")) >= 0,
              QStringLiteral("the alarm-linkage page lists Wall Decoder"));
    Check(page->TVWallPage() == tvwall, QStringLiteral("the TV-wall page is made once"));
    FailedLogInWhileHidden(window, tvwall, prompts);
    if (!shot.isEmpty()) {
        QCoreApplication::sendPostedEvents();
        window.grab().save(shot + QStringLiteral(".alarm.png"));
        page->ToolBox()->setCurrentItem(2);
        QCoreApplication::sendPostedEvents();
        window.grab().save(shot + QStringLiteral(".tvwall.png"));
    }

    page->ToolBox()->setCurrentItem(3);
    Check(page->EMapPage() && page->EMapPage()->isVisible() && editor->isHidden(),
          QStringLiteral("the e-map section shows the e-map editor"));
    window.TabButton(TAB_MONITOR)->click();
    window.TabButton(TAB_BUSINESS)->click();
    Check(page->ShownPage() == storage, QStringLiteral("opening the tab again returns to the first section"));
    page->ToolBox()->setCurrentItem(1);
    Check(page->ShownPage() == editor && list->CurrentIndex() == 0,
          QStringLiteral("the tour section selects the first task again"));
}

// True when the live window shows that channel (on that stream type when
// one is given: 1 main, 2 sub).
bool Shows(CMainWidget &window, int index, int device, int channel, int stream = 0)
{
    const CPlayWndInfo *w = window.Context()->GetWindow(index);
    return w && w->nState == 1 && w->nDeviceId == device && w->nChannel == channel
           && (stream == 0 || w->nStreamType == stream);
}

// The saved tour played by the client's plan runner over the stand-ins:
// window 1's first DVR channel in live window 0, the camera in window 1.
void PlayTour(CMainWidget &window)
{
    XMLTask *task = CDataCenter::GetInstance()->GetMonitorScheme()->FindTaskByName("Front tour");
    CProjectCommandHandler *handler = CProjectCommandHandler::Instance();
    Check(task && handler, QStringLiteral("the saved tour and the plan runner are there"));
    if (!task || !handler) {
        window.on_closeBtn_clicked(false, false);
        return;
    }
    window.TabButton(TAB_MONITOR)->click();
    // The restored live layout holds windows 0-3: they are closed first, and
    // the tour starts once they are empty.
    handler->CloseWindows(4);
    QPointer<CMainWidget> target(&window);
    auto *poll = new QTimer(&window);
    auto deadline = std::make_shared<QDeadlineTimer>(30000);
    auto started = std::make_shared<bool>(false);
    auto closed = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, target, handler, task, started, closed] {
        if (!target)
            return;
        if (!*started) {
            bool empty = true;
            for (int i = 0; i < 4; ++i)
                empty = empty && target->Context()->GetWindow(i)->nState == 0;
            if (empty) {
                handler->Runner().SetTask(task, false);
                handler->Runner().Start();
                *started = true;
            } else if (!deadline->hasExpired()) {
                return;
            }
        }
        auto states = [target] {
            QString text;
            for (int i = 0; i < 2; ++i) {
                const CPlayWndInfo *w = target->Context()->GetWindow(i);
                text += QStringLiteral(" [%1: state %2 device %3 channel %4 stream %5]")
                            .arg(i).arg(w->nState).arg(w->nDeviceId).arg(w->nChannel).arg(w->nStreamType);
            }
            return text;
        };
        auto finish = [poll, target, handler] {
            poll->stop();
            handler->Runner().Stop();
            target->on_closeBtn_clicked(false, false);
        };
        if (!*closed) {
            const bool shown = Shows(*target, 0, 3, 0, 1) && Shows(*target, 1, 6, 0, 2);
            if (!shown && !deadline->hasExpired())
                return;
            Check(shown, QStringLiteral("the tour shows Front DVR channel 1 (main stream) in window 0 and Lobby "
                                        "Camera (sub stream) in window 1;")
                             + states());
            if (!shown)
                return finish();
            // The operator closes the camera's pane (its one channel): the
            // tour opens it again once the pane's stay of ten seconds is over.
            auto *grid = target->findChild<CDisplayWidget *>();
            Check(grid != nullptr, QStringLiteral("the live grid is there"));
            if (!grid)
                return finish();
            grid->slot_OnWndBtnClicked(1, BTN_CLOSE);
            Check(target->Context()->GetWindow(1)->nState == 0, QStringLiteral("the pane's close empties window 1"));
            *closed = true;
            *deadline = QDeadlineTimer(20000);
            return;
        }
        const bool back = Shows(*target, 1, 6, 0);
        if (!back && !deadline->hasExpired())
            return;
        Check(back, QStringLiteral("the tour shows Lobby Camera in window 1 again;") + states());
        finish();
    });
    poll->start(50);
}

int RunChild(char *program)
{
    return clientchild::RunClientChild(program, [](CMainWidget &window, QStringList &prompts) {
        WalkBusiness(window, prompts);
        Check(prompts.isEmpty(), QStringLiteral("no prompt on the way (%1)").arg(prompts.join(QLatin1Char('|'))));
        PlayTour(window);
    });
}

} // namespace

class TestBusinessClient : public QObject
{
    Q_OBJECT
private slots:
    void tourPlanFromTheBusinessTab();
};

void TestBusinessClient::tourPlanFromTheBusinessTab()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_plans"));
    QVERIFY(!program.isEmpty());
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), tree.Environment(), 120000);
    const QByteArray &output = run.output;
    QVERIFY2(run.clean, output.constData());
    QVERIFY2(output.contains("PASS: the client ends with 0"), output.constData());

    XMLMonitorScheme scheme;
    QCOMPARE(scheme.LoadFromFile((tree.User() + QStringLiteral("/admin/MonitorScheme.xml")).toUtf8().constData()), 0);
    XMLTask *task = scheme.FindTaskByName("Front tour");
    QVERIFY(task);
    QCOMPARE(task->GetWindowCount(), 4);
    QCOMPARE(int(task->GetWindow(0)->Channels().size()), 2);
    QCOMPARE(task->GetWindow(0)->Channels().back()->no, 1);
    QCOMPARE(task->GetWindow(1)->Channels().front()->id, 6);
    QCOMPARE(task->GetWindow(0)->Channels().front()->subStream, 0);
    QCOMPARE(task->GetWindow(1)->Channels().front()->subStream, 1);

    // The TV wall's layout holds the decoder placed from the Business tab.
    QFile wall(tree.User() + QStringLiteral("/admin/TVWall.xml"));
    QVERIFY(wall.open(QIODevice::ReadOnly));
    QVERIFY(wall.readAll().contains("DEVID=\"5\""));
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestBusinessClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_businessclient.moc"
