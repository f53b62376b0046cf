// A tour built in the plan editor and played by the plan runner: channels
// dragged into the windows are saved to MonitorScheme.xml, and the runner
// (on an injected clock) opens them through the live-video front in the
// task's windows on time. Saving the task again while it runs leaves the
// running tour as it was.
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/plans/MonitorProject.h"
#include "plans/MonitorPlanWidget.h"
#include "plans/MonitorTaskList.h"
#include "support/FrontTestSupport.h"
#include "support/PlanRunnerWait.h"
#include "support/PlanFixture.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QThread>
#include <QtTest>

#include <memory>

using plantest::Channel;

using plantest::WaitSteps;

class TestMonitorPlanRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void editedTourPlaysOnTime();

private:
    // Advances the manual clock one second at a time and waits after each advance for the runner
    // to finish one more step. Every second is therefore handled before the next one starts.
    void RunSeconds(int seconds);
    // Every open in the window, in order; their (device, channel) pairs and
    // their stream types.
    QList<OpenVideoMsg> Opens(int window);
    QList<QPair<int, int>> Opened(int window);
    QList<int> OpenedStreams(int window);

    // The clock is shared by the front and the runner, so both read the same time.
    std::shared_ptr<CManualClock> m_clock;
    // The front posts through this tap, so opens are recorded as messages that Opens can filter.
    fronttest::CPostTap m_tap;
    std::unique_ptr<CRealPlayHandle> m_front;
    std::unique_ptr<CProjectCommandHandler> m_handler;
};

void TestMonitorPlanRun::initTestCase()
{
    RegisterTreeItemNode();
    plantest::AddPlanDevices();
    CDataCenter *dc = CDataCenter::GetInstance();
    // Devices 1 and 2 are marked logged in, with handles 11 and 12.
    for (int id : {1, 2}) {
        dc->SetDeviceLoginHandle(id, 10 + id);
        dc->SetDeviceState(id, DEVICE_STATE_LOGGED_IN);
    }
    m_clock = std::make_shared<CManualClock>(QDateTime(QDate(2026, 3, 3), QTime(9, 0)).toMSecsSinceEpoch());
    LIVE_FRONT_SERVICES live;
    live.context = CAppContext::Instance();
    live.clock = m_clock;
    live.poster = m_tap.Poster();
    m_front = std::make_unique<CRealPlayHandle>(live);
    // The handler is built over the front's pointer, so cleanup stops the runner and destroys the
    // handler before the front.
    m_handler = std::make_unique<CProjectCommandHandler>(CAppContext::Instance(), m_front.get(), m_clock);
}

void TestMonitorPlanRun::cleanupTestCase()
{
    m_handler->Runner().Stop();
    m_handler.reset();
    m_front.reset();
    CMyDeviceListModel::DestroyInstance();
}

void TestMonitorPlanRun::RunSeconds(int seconds)
{
    CProcessMonitorProject &runner = m_handler->Runner();
    for (int s = 0; s < seconds; ++s) {
        const int steps = runner.StepCount();
        m_clock->AdvanceMs(1000);
        QVERIFY(WaitSteps(runner, steps + 1));
    }
}

// Window numbers here are zero-based: the editor's channel table 1 is window 0.
QList<OpenVideoMsg> TestMonitorPlanRun::Opens(int window)
{
    QList<OpenVideoMsg> opens;
    for (const PROCESS_MSG &m : m_tap.Of(CMD_OPEN_VIDEO)) {
        const OpenVideoMsg o = OpenVideoMsg::From(m);
        if (o.windowIndex == window)
            opens << o;
    }
    return opens;
}

QList<QPair<int, int>> TestMonitorPlanRun::Opened(int window)
{
    QList<QPair<int, int>> opened;
    for (const OpenVideoMsg &o : Opens(window))
        opened << qMakePair(o.deviceId, o.channel);
    return opened;
}

QList<int> TestMonitorPlanRun::OpenedStreams(int window)
{
    QList<int> streams;
    for (const OpenVideoMsg &o : Opens(window))
        streams << o.streamType;
    return streams;
}

void TestMonitorPlanRun::editedTourPlaysOnTime()
{
    plantest::SchemeFolder folder;
    QVERIFY(folder.Load("<?xml version=\"1.0\"?><MonitorScheme><Tasks idCreator=\"0\"/><Projects/></MonitorScheme>"));
    QWidget host;
    CMonitorTaskList *list = new CMonitorTaskList(&host);
    CMonitorPlanWidget *editor = new CMonitorPlanWidget(&host);
    plantest::WireTourSection(list, editor);
    list->newItem();
    editor->NameEdit()->setText(QStringLiteral("Entrance"));
    editor->WindowCountBox()->setCurrentText(QStringLiteral("4"));
    // Window 1 on the main stream, window 2 on the sub stream.
    QCOMPARE(editor->ChannelTable(1)->AddDroppedNodes({Channel(1, 0), Channel(1, 1)}), 2);
    // The stream box is switched to index 1 before the drop, so window 2's channel is stored as a
    // sub stream and opens with stream type 2.
    editor->StreamTypeBox()->setCurrentIndex(1);
    QCOMPARE(editor->ChannelTable(2)->AddDroppedNodes({Channel(2, 0)}), 1);
    QVERIFY(editor->SaveCurrentTask());

    XMLMonitorScheme file;
    QCOMPARE(file.LoadFromFile(folder.Path().toUtf8().constData()), 0);
    XMLTask *stored = file.FindTaskByName("Entrance");
    QVERIFY(stored);
    QCOMPARE(stored->GetWindowCount(), 4);
    // The editor's windows 1 and 2 are stored as windows 0 and 1.
    QCOMPARE(int(stored->GetWindow(0)->Channels().size()), 2);
    QCOMPARE(stored->GetWindow(1)->Channels().front()->id, 2);

    CProcessMonitorProject &runner = m_handler->Runner();
    runner.SetTask(CDataCenter::GetInstance()->GetMonitorScheme()->FindTaskByName("Entrance"), false);
    runner.Start();
    // The first step opens the first channel of each window: device 1 channel 0 on stream 1 in
    // window 0, and device 2 channel 0 on stream 2 in window 1.
    QVERIFY(WaitSteps(runner, 1));
    QCOMPARE(Opened(0), (QList<QPair<int, int>>{{1, 0}}));
    QCOMPARE(Opened(1), (QList<QPair<int, int>>{{2, 0}}));
    QCOMPARE(OpenedStreams(0), QList<int>{1});
    QCOMPARE(OpenedStreams(1), QList<int>{2});

    // Edited and saved while it runs: the running tour keeps its own copy.
    editor->ChannelTable(1)->Clear();
    editor->slot_updateTempTask();
    QVERIFY(editor->SaveCurrentTask());
    // The stored task's window 0 is now empty, yet the runner opens its second channel below.
    QVERIFY(CDataCenter::GetInstance()->GetMonitorScheme()->FindTaskByName("Entrance")->GetWindow(0)->Channels().empty());

    // After 9 seconds window 0 has still opened only once. The tenth second brings channel 1 of
    // device 1. Window 1 has a single channel and is not opened again.
    RunSeconds(9);
    QCOMPARE(Opened(0).size(), 1);
    RunSeconds(1);
    QCOMPARE(Opened(0), (QList<QPair<int, int>>{{1, 0}, {1, 1}}));
    QCOMPARE(Opened(1).size(), 1);
    runner.Stop();
    // Flushes deferred deletes after the runner stops.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestMonitorPlanRun)
#include "tst_monitorplanrun.moc"
