// The live device tree: building, log-in states, icons, the rows it publishes,
// the double click and the menu commands (answered through a recording set of
// commands and the prompt box's answerer), and the drag source.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "liveview/devicetree/DeviceTreeCommands.h"
#include "liveview/devicetree/DeviceTreeWidget.h"
#include "liveview/devicetree/MyTreeWidget.h"
#include "support/DeviceTreeFixture.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace treetest;

namespace {

// Stands in for the tree's commands. Each call becomes one text line of its name and its arguments
// in call order, so the sent lists in the data rows read as exact call sequences.
class CRecordingCommands : public IDeviceTreeCommands
{
public:
    void OpenVideo(int d, int c, int s, int w, int k) override { Add(QStringLiteral("open %1 %2 %3 %4 %5").arg(d).arg(c).arg(s).arg(w).arg(k)); }
    void CloseChannelVideos(int d, int c) override { Add(QStringLiteral("close %1 %2").arg(d).arg(c)); }
    void LoginDevice(int d) override { Add(QStringLiteral("login %1").arg(d)); }
    void StartTalk(int d, int m) override { Add(QStringLiteral("talk %1 %2").arg(d).arg(m)); }
    void StopTalk(int d) override { Add(QStringLiteral("stoptalk %1").arg(d)); }
    void StopAllPlayerSound() override { Add(QStringLiteral("mute")); }
    void GetChannelNames(int d) override { Add(QStringLiteral("names %1").arg(d)); }
    void SetAlarmOutput(int d, int o, int n, int on) override { Add(QStringLiteral("alarm %1 %2 %3 %4").arg(d).arg(o).arg(n).arg(on)); }
    void ShowRemoteConfigure(const DEVICE_INFO &d) override { Add(QStringLiteral("config %1").arg(d.nID)); }
    void SetActiveWnd(int w) override { Add(QStringLiteral("active %1").arg(w)); }
    void PostMessage(const PROCESS_MSG &m) override
    {
        // Only the command, the kind and the device id of the message are recorded; the other
        // fields are not compared.
        Add(QStringLiteral("post %1 %2 %3").arg(m.nCommand).arg(m.nKind).arg(m.nDeviceId));
    }
    void Add(const QString &line) { lines << line; }
    QStringList lines;
};

// Group and device ids used by the fixture trees: two groups, and devices numbered from 10 so they
// never clash with a group id.
enum : int { kTop = 1, kSub = 2, kDvr = 10, kCam = 11, kNvr = 12, kBig = 13, kOther = 14 };

// Labels of the row's direct children, in row order; grandchildren are not included.
QStringList Children(const QTreeWidgetItem *row)
{
    QStringList out;
    for (int i = 0; i < row->childCount(); ++i)
        out << row->child(i)->text(0);
    return out;
}

qint64 IconKey(int kind, int state)
{
    // The context hands out shared icons, so comparing cache keys checks that a row shows the very
    // icon for that kind and state. A missing icon gives -1, which no real key equals.
    const QIcon *icon = CAppContext::Instance()->GetTreeIcon(kind, state);
    return icon ? icon->cacheKey() : -1;
}

QTreeWidgetItem *DeviceRow(int id)
{
    // Reads the row from a copy of the device record; an unknown id yields nullptr instead of a
    // row.
    const std::optional<DEVICE_INFO> device = CDataCenter::GetInstance()->CopyDevice(id);
    return device ? static_cast<QTreeWidgetItem *>(device->pTreeItem) : nullptr;
}

void *GroupRow(int id)
{
    ORG_INFO group;
    // A nonzero result means the group is not in the data center, which the tests read as the
    // group row having gone.
    if (CDataCenter::GetInstance()->GetGroup(id, &group) != 0)
        return nullptr;
    return group.pTreeItem;
}

void Notify(CDeviceTreeWidget &tree, int device, int state)
{
    // The state is stored before the tree is told, as the device layer would do. The message is
    // then delivered straight to the tree on the calling thread.
    CDataCenter::GetInstance()->SetDeviceState(device, state);
    PROCESS_MSG message;
    message.nCommand = CMD_DEVICE_LOGIN_STATE;
    message.nKind = MSG_NOTIFY;
    message.nDeviceId = device;
    tree.OnDeviceStateNotify(&message);
}

// A tree whose drag start is counted instead of run.
class CCountingTree : public QMyTreeWidget
{
public:
    int drags = 0;

protected:
    // Counts the start instead of running a real drag, which would block the test in a drag loop.
    void StartDrag() override { ++drags; }
};

} // namespace

class TestDeviceTreeWidget : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so cleanup can destroy the tree before the data center is released.
    std::unique_ptr<CDeviceTreeWidget> m_tree;
    CRecordingCommands m_commands;
    QList<int> m_answers;   // answers of the next prompt boxes (1 OK, 0 Cancel)
    QStringList m_asked;    // texts of the prompt boxes shown

    // Top group 1 holds the DVR and the camera; group 2 under it the NVR.
    void MakeTree()
    {
        // The group ids are passed as both id and parent for the top group, and the sub group
        // hangs under it.
        AddGroup(kTop, kTop, "Site");
        AddGroup(kSub, kTop, "Hall");
        // Going by the log-in rows, the DVR yields four channels and two alarm outputs, and the
        // camera yields one alarm output.
        DeviceSpec dvr{kDvr, kTop, "Dvr", 4, DEVICE_TYPE_DVR, 0, 2, 3};
        DeviceSpec cam{kCam, kTop, "Cam", 1, DEVICE_TYPE_IPC, 0, 1, 3};
        DeviceSpec nvr{kNvr, kSub, "", 8, DEVICE_TYPE_NVR};
        // The NVR has no name, so its row is expected to be labelled with this address.
        nvr.address = "10.0.0.12";
        QVERIFY(AddDevice(dvr));
        QVERIFY(AddDevice(cam));
        QVERIFY(AddDevice(nvr));
        // The tree is built only after the data center holds every group and device, so
        // construction alone must create all rows.
        m_tree.reset(new CDeviceTreeWidget);
        m_tree->SetCommands(&m_commands);
    }
    void Select(QTreeWidgetItem *row)
    {
        // The tree is shown through a filter view, so the row is first mapped to the view's index.
        m_tree->View()->setCurrentIndex(m_tree->ViewIndex(row));
    }

private slots:
    void initTestCase()
    {
        CAppContext::Instance()->LoadTreeIcons();
        // The answerer takes the place of showing each prompt box. It records the prompt's text
        // and returns the next queued answer, or 0 (Cancel) once the queue is empty, so an
        // unexpected question is refused.
        TipsDlg::SetAnswerer([this](TipsDlg &dialog) {
            m_asked << dialog.TextLabel()->text();
            return m_answers.isEmpty() ? 0 : m_answers.takeFirst();
        });
    }
    void init()
    {
        m_commands.lines.clear();
        m_answers.clear();
        m_asked.clear();
        CAppContext *app = CAppContext::Instance();
        // The context is a singleton shared by every test, so each field a test changes is put
        // back here: window 0 active, four windows split, no polling task and no talking device.
        app->nActiveLiveWnd = 0;
        app->nSplitCount = 4;
        app->bTaskRunning = 0;
        app->nTalkDeviceId = 0;
        for (int i = 0; i < CAppContext::LIVE_WINDOWS; ++i) {
            app->GetWindow(i)->nOpenPurpose = 0;
            app->GetWindow(i)->bRecording = false;
        }
    }
    void cleanup()
    {
        m_tree.reset();
        // The tree goes first, while the data center it was built from still exists.
        CDataCenter::ReleaseInstance();
    }
    void cleanupTestCase()
    {
        // A default answerer is set before the singletons go, so no later prompt reaches a lambda
        // that captures this object.
        TipsDlg::SetAnswerer(TipsDlg::Answerer());
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }

    void buildsAndPublishesRows()
    {
        MakeTree();
        QTreeWidget *rows = m_tree->Tree();
        QCOMPARE(rows->topLevelItemCount(), 1);
        QTreeWidgetItem *top = rows->topLevelItem(0);
        QCOMPARE(top->text(0), QStringLiteral("Site"));
        // Devices come before subgroups within a group, and the NVR's row under "Hall" carries the
        // address because the NVR has no name.
        QCOMPARE(Children(top), (QStringList{"Dvr", "Cam", "Hall"}));
        QCOMPARE(Children(top->child(2)), QStringList{"10.0.0.12"});
        QCOMPARE(GroupRow(kTop), static_cast<void *>(top));
        QCOMPARE(GroupRow(kSub), static_cast<void *>(top->child(2)));
        QCOMPARE(DeviceRow(kDvr), top->child(0));
        // Before any log-in, rows show state 1, the off-line icon, of their kind: kind 1 for the
        // recorder and kind 3 for the IP camera.
        QCOMPARE(top->child(0)->icon(0).cacheKey(), IconKey(1, 1));
        QCOMPARE(top->child(1)->icon(0).cacheKey(), IconKey(3, 1));
        QVERIFY(m_tree->View()->isExpanded(m_tree->ViewIndex(top)));
        // Each row stores its node data, type and id, under a role that NodeOf reads back.
        const Tree_Item_Node node = CDeviceTreeWidget::NodeOf(top->child(0));
        QCOMPARE(node.type, int(TREE_NODE_DEVICE));
        QCOMPARE(node.id, int(kDvr));

        CDataCenter::GetInstance()->EditDevice(kDvr, [&](DEVICE_INFO &dvr) {
            treetest::SetText(dvr.szDevName, sizeof dvr.szDevName, "Recorder");
        });
        // The slot rereads the name from the data center, so the row follows an edit made there.
        m_tree->slot_UpdateDevice(kDvr);
        QCOMPARE(top->child(0)->text(0), QStringLiteral("Recorder"));
    }

    void logIn_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("iconKind");
        // The DVR's first channel takes its read name and the three channels without one stay
        // blank. Output rows come after all channel rows.
        QTest::newRow("vendor 3 recorder: channels, then outputs") << int(kDvr)
            << QStringList{"Front", "", "", "", "Dev.Alarm output Channel1", "Dev.Alarm output Channel2"} << true << 1;
        QTest::newRow("vendor 3 IP camera: its output only") << int(kCam)
            << QStringList{"Dev.Alarm output Channel1"} << false << 3;
        // The NVR gets default labels for all eight channels, and, unlike the camera, its row is
        // expanded.
        QTest::newRow("NVR: eight channels, no names read") << int(kNvr)
            << QStringList{"Playback.Channel1", "Playback.Channel2", "Playback.Channel3", "Playback.Channel4",
                           "Playback.Channel5", "Playback.Channel6", "Playback.Channel7", "Playback.Channel8"}
            << true << 1;
    }
    void logIn()
    {
        QFETCH(int, device);
        QFETCH(QStringList, children);
        QFETCH(bool, expanded);
        QFETCH(int, iconKind);
        MakeTree();
        SetChannelNames(kDvr, {"Front"});
        // A notification and the log-in reply: the rows are made once.
        Notify(*m_tree, device, DEVICE_STATE_LOGGED_IN);
        Notify(*m_tree, device, DEVICE_STATE_LOGGED_IN);
        QTreeWidgetItem *row = DeviceRow(device);
        QCOMPARE(Children(row), children);
        QCOMPARE(m_tree->View()->isExpanded(m_tree->ViewIndex(row)), expanded);
        // Logged in, the row switches to state 0 of the same icon kind.
        QCOMPARE(row->icon(0).cacheKey(), IconKey(iconKind, 0));

        // Off line: the children go, the row stays with the off-line icon.
        Notify(*m_tree, device, DEVICE_STATE_LOST);
        QCOMPARE(row->childCount(), 0);
        QCOMPARE(DeviceRow(device), row);
        QCOMPARE(row->icon(0).cacheKey(), IconKey(iconKind, 1));
    }

    void notificationFromAnotherThreadArrivesQueued()
    {
        MakeTree();
        CDataCenter::GetInstance()->SetDeviceState(kNvr, DEVICE_STATE_LOGGED_IN);
        CDeviceTreeWidget *tree = m_tree.get();
        // Both calls run on a worker thread. The tree must pass the log-in state to its own thread
        // rather than touch rows there, and must drop the alarm code entirely.
        std::unique_ptr<QThread> thread(QThread::create([tree] {
            PROCESS_MSG message;
            message.nCommand = CMD_DEVICE_LOGIN_STATE;
            message.nDeviceId = kNvr;
            tree->OnDeviceStateNotify(&message);
            message.nCommand = CMD_DEVICE_ALARM; // other codes are not the tree's
            tree->OnDeviceStateNotify(&message);
        }));
        thread->start();
        QVERIFY(thread->wait(5000));
        // Right after the worker has finished, the queued call has not run yet, because this
        // thread has not returned to its event loop.
        QCOMPARE(DeviceRow(kNvr)->childCount(), 0); // nothing ran on the other thread
        // QTRY_COMPARE runs the event loop until the queued call has built the eight channel rows.
        QTRY_COMPARE(DeviceRow(kNvr)->childCount(), 8);
        QCOMPARE(DeviceRow(kNvr)->icon(0).cacheKey(), IconKey(1, 0));
    }

    void otherVendorGetsNoOutputsAndBigDevicesDefaultLabels()
    {
        AddGroup(kTop, kTop, "Site");
        // Forty channels with a vendor value of 0 and no alarm outputs, so every child is a
        // channel.
        QVERIFY(AddDevice({kBig, kTop, "Big", 40, DEVICE_TYPE_DVR, 0, 4, 0}));
        SetChannelNames(kBig, {"One"});
        m_tree.reset(new CDeviceTreeWidget);
        Notify(*m_tree, kBig, DEVICE_STATE_LOGGED_IN);
        QTreeWidgetItem *row = DeviceRow(kBig);
        QCOMPARE(row->childCount(), 40);
        QCOMPARE(row->child(0)->text(0), QStringLiteral("One"));
        // Channel names cover the first 32 channels: the one without a read name is blank, and
        // channels 33 to 40 fall back to default labels.
        QCOMPARE(row->child(31)->text(0), QString());
        QCOMPARE(row->child(32)->text(0), QStringLiteral("Playback.Channel33"));
        QCOMPARE(row->child(39)->text(0), QStringLiteral("Playback.Channel40"));
        SetChannelNames(kBig, {"Uno"});
        m_tree->slot_RefreshChannelName(kBig);
        QCOMPARE(row->child(0)->text(0), QStringLiteral("Uno"));
        // A names refresh rewrites the named channels only; channel 40 keeps its default label.
        QCOMPARE(row->child(39)->text(0), QStringLiteral("Playback.Channel40"));
    }

    void rowsThatAreNotTheTreesAreIgnored()
    {
        MakeTree();
        QTreeWidgetItem foreign(QStringList{"x"});
        Tree_Item_Node node;
        node.type = TREE_NODE_DEVICE;
        node.id = kDvr;
        // The foreign row carries valid node data for the DVR, so only a check of whether the row
        // belongs to the tree can keep the slots from using it.
        foreign.setData(0, TREE_NODE_ROLE, TreeNodeToVariant(node));
        m_tree->slot_CreateDevChannelItem(&foreign, kDvr, 4, 0, false);
        m_tree->slot_SetDevImage(&foreign, 0, false);
        m_tree->slot_DeleteDevTreeItem(&foreign, true);
        QCOMPARE(foreign.childCount(), 0);
        // A row of another device does not take this device's channels.
        m_tree->slot_CreateDevChannelItem(DeviceRow(kCam), kDvr, 4, 0, false);
        QCOMPARE(DeviceRow(kCam)->childCount(), 0);
        // A removed row that comes back through a queued signal is not used.
        QTreeWidgetItem *nvr = DeviceRow(kNvr);
        m_tree->slot_DeleteDevTreeItem(nvr, true);
        // Deleting the NVR row empties the "Hall" group, so the group row goes as well, and a
        // later create for the old pointer must not bring the row back.
        m_tree->slot_CreateDevChannelItem(nvr, kNvr, 8, 0, false);
        QVERIFY(!m_tree->IsTreeRow(nvr));
        QCOMPARE(GroupRow(kSub), nullptr); // the emptied group left the data center too
    }

    void images()
    {
        MakeTree();
        Notify(*m_tree, kDvr, DEVICE_STATE_LOGGED_IN);
        QTreeWidgetItem *dvr = DeviceRow(kDvr);
        // The last argument targets an alarm output: output 0 is child 4, after the four channels.
        // Its node state becomes 1 while its icon is kind 4, state 0.
        m_tree->slot_SetChannelImage(dvr, 0, 0, false, true);
        QCOMPARE(CDeviceTreeWidget::NodeOf(dvr->child(4)).state, 1);
        QCOMPARE(dvr->child(4)->icon(0).cacheKey(), IconKey(4, 0));
        m_tree->slot_SetChannelImage(dvr, 2, 3, false, false);
        QCOMPARE(dvr->child(2)->icon(0).cacheKey(), IconKey(2, 3));
        m_tree->slot_SetChannelImage(dvr, 9, 3, false, false); // no such channel: nothing
        // With the fourth argument true, the device row's own icon changes, here to kind 3, state
        // 2.
        m_tree->slot_SetChannelImage(DeviceRow(kCam), 0, 2, true, false);
        QCOMPARE(DeviceRow(kCam)->icon(0).cacheKey(), IconKey(3, 2));
        // A channel-name refresh keeps the alarm outputs' labels.
        SetChannelNames(kDvr, {"A", "B", "C", "D", "E", "F"});
        m_tree->slot_RefreshChannelName(kDvr);
        QCOMPARE(Children(dvr), (QStringList{"A", "B", "C", "D", "Dev.Alarm output Channel1",
                                             "Dev.Alarm output Channel2"}));
    }

    void deletingTheTopGroupsOnlyDevice()
    {
        AddGroup(kTop, kTop, "Site");
        // One-channel device, alone in the top group.
        QVERIFY(AddDevice({kDvr, kTop, "Dvr", 1}));
        m_tree.reset(new CDeviceTreeWidget);
        QVERIFY(GroupRow(kTop));
        // Removing the only device empties the top group, so its row leaves the tree and its
        // record leaves the data center.
        m_tree->slot_DeleteDevTreeItem(DeviceRow(kDvr), true);
        QCOMPARE(m_tree->Tree()->topLevelItemCount(), 0);
        QCOMPARE(GroupRow(kTop), nullptr);
        // Added again, the chain is made anew.
        m_tree->slot_AddDevice(kDvr);
        QCOMPARE(m_tree->Tree()->topLevelItemCount(), 1);
        QCOMPARE(GroupRow(kTop), static_cast<void *>(m_tree->Tree()->topLevelItem(0)));
    }

    void destroyingWritesNothing()
    {
        MakeTree();
        void *top = GroupRow(kTop);
        m_tree.reset();
        // Destroying the tree leaves the row pointers stored in the data center as they were.
        QCOMPARE(GroupRow(kTop), top);
    }

    void setChannelResult()
    {
        MakeTree();
        m_tree->slot_SetChannelResult(kDvr, 0);
        QVERIFY(m_asked.isEmpty());
        m_tree->slot_SetChannelResult(kDvr, -1);
        // Only a nonzero result shows a prompt, and its text is the untranslated key, since no
        // language is loaded here.
        QCOMPARE(m_asked, QStringList{"Config.tip.Set param error!"});
    }

    // --- Double click -------------------------------------------------------

    void doubleClick_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("row");        // child index, -1 for the device row
        QTest::addColumn<int>("open");       // stream open on the channel, 0 none
        QTest::addColumn<bool>("recording"); // the channel records
        QTest::addColumn<int>("purpose");    // of the selected window
        QTest::addColumn<bool>("windowRecording");
        QTest::addColumn<int>("loginType");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("sent");
        // Every row uses window 3 as the active window. An open shows up as a "open" line followed
        // by "active 4", so the selection moves on to the next window. A cloud log-in type of 4
        // puts 2 instead of 1 as the third open argument.
        const QList<int> none;
        QTest::newRow("open channel, no recording: closed without a question")
            << int(kDvr) << 1 << 1 << false << 0 << false << 0 << none << 0 << QStringList{"close 10 1"};
        QTest::newRow("open recording channel, refused") << int(kDvr) << 1 << 1 << true << 0 << false << 0
            << QList<int>{0} << 1 << QStringList{};
        QTest::newRow("open recording channel, OK") << int(kDvr) << 1 << 1 << true << 0 << false << 0
            << QList<int>{1} << 1 << QStringList{"close 10 1"};
        QTest::newRow("closed channel opens and moves the selection") << int(kDvr) << 2 << 0 << false << 0 << false
            << 0 << none << 0 << QStringList{"open 10 2 1 3 1", "active 4"};
        QTest::newRow("cloud device opens the sub stream") << int(kDvr) << 0 << 0 << false << 0 << false << 4
            << none << 0 << QStringList{"open 10 0 2 3 1", "active 4"};
        // Window 3 is used by a polling task and is recording, so two prompts come before the open
        // and both must be answered OK. A refused first prompt stops the open with no further
        // question.
        QTest::newRow("polling, recording window: both questions") << int(kDvr) << 0 << 0 << false << 3 << true
            << 0 << QList<int>{1, 1} << 2 << QStringList{"open 10 0 1 3 1", "active 4"};
        QTest::newRow("polling question refused") << int(kDvr) << 0 << 0 << false << 3 << true << 0
            << QList<int>{0} << 1 << QStringList{};
        QTest::newRow("recorder row never logged in: log-in") << int(kDvr) << -1 << 0 << false << 0 << false << 0
            << none << 0 << QStringList{"login 10"};
        QTest::newRow("IP camera row: its channel 0") << int(kCam) << -1 << 0 << false << 0 << false << 0 << none
            << 0 << QStringList{"open 11 0 1 3 1", "active 4"};
        // The double click comes before the output is switched, and the switch-off line carries 0
        // as its last argument because output 0 was shown on.
        QTest::newRow("alarm output shown on: switch off") << int(kDvr) << 4 << 0 << false << 0 << false << 0
            << none << 0 << QStringList{"alarm 10 0 1 0"};
    }
    void doubleClick()
    {
        QFETCH(int, device);
        QFETCH(int, row);
        QFETCH(int, open);
        QFETCH(bool, recording);
        QFETCH(int, purpose);
        QFETCH(bool, windowRecording);
        QFETCH(int, loginType);
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(QStringList, sent);
        MakeTree();
        CDataCenter *dc = CDataCenter::GetInstance();
        {
            // The braces only limit the scope of the edit call.
            dc->EditDevice(device, [&](DEVICE_INFO &record) { record.nLoginType = loginType; });
        }
        QTreeWidgetItem *item = DeviceRow(device);
        if (row >= 0) {
            Notify(*m_tree, device, DEVICE_STATE_LOGGED_IN);
            // Switches output 0 on so the output row's double click sees it as on.
            m_tree->slot_SetChannelImage(item, 0, 0, false, true); // output 0 shown on
            item = item->child(row);
        }
        // A device row is treated as channel 0, and play and recording state are keyed by
        // "device:channel".
        const int channel = row >= 0 ? row : 0;
        const std::string key = QStringLiteral("%1:%2").arg(device).arg(channel).toStdString();
        if (open) {
            CHANNEL_PLAY_STATE state;
            state.state = 1;
            state.streamType = open;
            dc->SetChannelPlayState(key, state);
        }
        dc->SetChannelRecording(key, recording);
        CAppContext *app = CAppContext::Instance();
        app->nActiveLiveWnd = 3;
        // The polling flag follows the purpose, so only purpose 3 makes window 3 count as used by
        // a running task.
        app->bTaskRunning = purpose == 3 ? 1 : 0;
        app->GetWindow(3)->nOpenPurpose = purpose;
        app->GetWindow(3)->bRecording = windowRecording;
        m_answers = answers;
        Select(item);
        // The signal is sent for the current index, just as a real double click would send it.
        m_tree->View()->doubleClicked(m_tree->View()->currentIndex());
        QCOMPARE(m_asked.size(), questions);
        QCOMPARE(m_commands.lines, sent);
    }

    void doubleClickOnAnotherIndexDoesNothing()
    {
        MakeTree();
        Select(DeviceRow(kCam));
        // The signal names a row other than the current one, and the tree ignores it.
        m_tree->View()->doubleClicked(m_tree->ViewIndex(DeviceRow(kDvr)));
        QVERIFY(m_commands.lines.isEmpty());
    }

    void leftClickTogglesGroupsOnly()
    {
        MakeTree();
        CMyFilterTreeView *view = m_tree->View();
        QTreeWidgetItem *hall = m_tree->Tree()->topLevelItem(0)->child(2);
        const QModelIndex index = m_tree->ViewIndex(hall);
        QVERIFY(!view->isExpanded(index));
        const QRect rect = view->visualRect(index);
        // A press in the row's text area toggles a group row each time.
        QMouseEvent onText(QEvent::MouseButtonPress, rect.center(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        view->leftClicked(index, &onText);
        QVERIFY(view->isExpanded(index));
        // Two pixels left of the row's rectangle is the branch area. A press there does not toggle
        // the group again, leaving it expanded.
        QMouseEvent onBranch(QEvent::MouseButtonPress, QPoint(rect.left() - 2, rect.center().y()), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
        view->leftClicked(index, &onBranch);
        QVERIFY(view->isExpanded(index));
        view->leftClicked(index, &onText);
        QVERIFY(!view->isExpanded(index));
        // A device row ignores left clicks.
        Notify(*m_tree, kDvr, DEVICE_STATE_LOGGED_IN);
        const QModelIndex dvr = m_tree->ViewIndex(DeviceRow(kDvr));
        view->collapse(dvr);
        // Device rows, even expanded ones with children, are not expanded by a left click.
        view->leftClicked(dvr, &onText);
        QVERIFY(!view->isExpanded(dvr));
    }

    // --- Menu ---------------------------------------------------------------

    void menuEntries_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("entries");
        // The group row gets the three group commands. A device row's entries depend on its vendor
        // value and its state: 2 counts as on line, while 3 and 0 give no entries for a recorder.
        QTest::newRow("group") << 0 << 0 << 2 << -1 << QList<int>{312, 313, 314};
        QTest::newRow("vendor 0 recorder on line") << int(kDvr) << 0 << 2 << -1
            << QList<int>{300, 301, 303, 307, 308, 309};
        QTest::newRow("channel") << int(kDvr) << 0 << 2 << 0 << QList<int>{305, 306};
        QTest::newRow("alarm output: none") << int(kDvr) << 3 << 2 << 4 << QList<int>{};
        QTest::newRow("recorder off line: none") << int(kDvr) << 0 << 3 << -1 << QList<int>{};
        QTest::newRow("recorder never reported: none") << int(kDvr) << 0 << 0 << -1 << QList<int>{};
        QTest::newRow("vendor 1 recorder: none") << int(kDvr) << 1 << 2 << -1 << QList<int>{};
        QTest::newRow("vendor 1 IP camera: time only") << int(kCam) << 1 << 2 << -1 << QList<int>{301};
        // An IP camera whose state was never reported still gets the two stream entries.
        QTest::newRow("IP camera never reported: streams") << int(kCam) << 3 << 0 << -1 << QList<int>{305, 306};
        QTest::newRow("vendor 12 recorder: close only") << int(kDvr) << 12 << 2 << -1 << QList<int>{303, 309};
    }
    void menuEntries()
    {
        QFETCH(int, device);
        QFETCH(int, vendor);
        QFETCH(int, state);
        QFETCH(int, row);
        QFETCH(QList<int>, entries);
        MakeTree();
        QTreeWidgetItem *item = m_tree->Tree()->topLevelItem(0);
        if (device) {
            {
                CDataCenter::GetInstance()->EditDevice(device, [&](DEVICE_INFO &record) { record.nDevFac = vendor; });
            }
            item = DeviceRow(device);
            // Channel rows only exist after log-in, so the device is first logged in and its state
            // is then overwritten with the row's value.
            if (row >= 0) {
                Notify(*m_tree, device, DEVICE_STATE_LOGGED_IN);
                item = item->child(row);
            }
            CDataCenter::GetInstance()->SetDeviceState(device, state);
        }
        // A row with no commands may get no menu at all, and that is read as an empty entry list.
        std::unique_ptr<QMenu> menu(m_tree->BuildMenu(m_tree->ViewIndex(item)));
        QList<int> got;
        if (menu)
            for (QAction *action : menu->actions())
                got << action->data().toInt();
        QCOMPARE(got, entries);
    }

    void menuCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("device"); // 0: the top group
        QTest::addColumn<int>("talking");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("sync time posts 276") << 301 << int(kDvr) << 0 << QStringList{"post 276 2 10"};
        QTest::newRow("remote configuration") << 300 << int(kDvr) << 0 << QStringList{"config 10"};
        QTest::newRow("refresh names") << 303 << int(kDvr) << 0 << QStringList{"names 10"};
        // Another device is talking, so all player sound is muted and that talk stopped before
        // this device starts.
        QTest::newRow("talk while another device talks") << 302 << int(kDvr) << int(kCam)
            << QStringList{"mute", "stoptalk 11", "talk 10 2"};
        QTest::newRow("talk again stops it") << 302 << int(kDvr) << int(kDvr) << QStringList{"stoptalk 10"};
        QTest::newRow("close all channels") << 309 << int(kDvr) << 0
            << QStringList{"close 10 0", "close 10 1", "close 10 2", "close 10 3"};
        // Each channel is closed and then opened in the next window, starting from active window 2
        // and wrapping at the split count of 4: 2, 3, 0, 1. After one round the active window is
        // back at 2.
        QTest::newRow("open all main, from window 2 round once") << 307 << int(kDvr) << 0
            << QStringList{"close 10 0", "open 10 0 1 2 1", "close 10 1", "open 10 1 1 3 1", "close 10 2",
                           "open 10 2 1 0 1", "close 10 3", "open 10 3 1 1 1", "active 2"};
        // The DVR's four channels use all four windows, so the camera and the NVR are never opened
        // and no active line follows.
        QTest::newRow("group open sub stops when every window was used") << 313 << 0 << 0
            << QStringList{"close 10 0", "open 10 0 2 2 1", "close 10 1", "open 10 1 2 3 1", "close 10 2",
                           "open 10 2 2 0 1", "close 10 3", "open 10 3 2 1 1"};
        // Closing a group closes every channel of every device below it, including the subgroup: 4
        // + 1 + 8 = 13 lines.
        QTest::newRow("group close") << 314 << 0 << 0
            << QStringList{"close 10 0", "close 10 1", "close 10 2", "close 10 3", "close 11 0", "close 12 0",
                           "close 12 1", "close 12 2", "close 12 3", "close 12 4", "close 12 5", "close 12 6",
                           "close 12 7"};
        QTest::newRow("group command on a device row: nothing") << 312 << int(kDvr) << 0 << QStringList{};
    }
    void menuCommands()
    {
        QFETCH(int, command);
        QFETCH(int, device);
        QFETCH(int, talking);
        QFETCH(QStringList, sent);
        MakeTree();
        CDataCenter *dc = CDataCenter::GetInstance();
        // Every device gets a nonzero login handle equal to its id before the commands run.
        for (int id : {int(kDvr), int(kCam), int(kNvr)}) {
            dc->EditDevice(id, [&](DEVICE_INFO &record) { record.lLoginHandle = id; });
        }
        CAppContext::Instance()->nActiveLiveWnd = 2;
        CAppContext::Instance()->nTalkDeviceId = talking;
        Select(device ? DeviceRow(device) : m_tree->Tree()->topLevelItem(0));
        m_tree->RunMenuCommand(command);
        QCOMPARE(m_commands.lines, sent);
    }

    void openAllAsksForALargerSplit()
    {
        MakeTree();
        {
            CDataCenter::GetInstance()->EditDevice(kNvr, [&](DEVICE_INFO &record) { record.nTotalChannel = 16; });
        }
        QList<int> asked;
        // The handler stands in for the window area: it records the asked split and raises the
        // split count, which the command then reads.
        connect(m_tree.get(), &CDeviceTreeWidget::sig_ChangeWndNum, this, [&](int n) {
            asked << n;
            CAppContext::Instance()->nSplitCount = 16;
        });
        Select(DeviceRow(kNvr));
        m_tree->RunMenuCommand(308);
        QCOMPARE(asked, QList<int>{16});
        // Sixteen channels give 16 close and 16 open lines. Starting from window 0 and wrapping at
        // 16, the last line moves the selection back to window 0.
        QCOMPARE(m_commands.lines.count(), 33);
        QCOMPARE(m_commands.lines.last(), QStringLiteral("active 0"));
    }

    void streamChoiceOnAnOpenChannel()
    {
        MakeTree();
        Notify(*m_tree, kDvr, DEVICE_STATE_LOGGED_IN);
        CHANNEL_PLAY_STATE state;
        state.state = 1;
        state.streamType = 2;
        CDataCenter::GetInstance()->SetChannelPlayState("10:1", state);
        CAppContext::Instance()->nActiveLiveWnd = 5;
        Select(DeviceRow(kDvr)->child(1));
        // The play state is not updated by the recording commands, so the data center still
        // reports the sub stream for the second command.
        m_tree->RunMenuCommand(305); // sub stream shown: reopen with main
        QCOMPARE(m_commands.lines, (QStringList{"close 10 1", "open 10 1 1 5 1"}));
        m_commands.lines.clear();
        // Picking the stream the channel already shows closes it without reopening.
        m_tree->RunMenuCommand(306); // the stream it shows: close
        QCOMPARE(m_commands.lines, QStringList{"close 10 1"});
    }

    // --- Drag source --------------------------------------------------------

    void dragSources()
    {
        QMyTreeWidget one;
        QMyTreeWidget other;
        QTreeWidget plain;
        // AcceptsSource takes the source first and the target second. Only a different
        // QMyTreeWidget is accepted; the same widget, a plain tree and a null source are refused.
        QVERIFY(!QMyTreeWidget::AcceptsSource(&one, &one));
        QVERIFY(QMyTreeWidget::AcceptsSource(&other, &one));
        QVERIFY(!QMyTreeWidget::AcceptsSource(&plain, &one));
        QVERIFY(!QMyTreeWidget::AcceptsSource(nullptr, &one));
        // A drop from another program has no source in this process.
        QMimeData data;
        data.setText(QStringLiteral("sssss"));
        // A text-only drop has no source widget in this process, and the drag enter is refused.
        QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(one.viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    void dragStartsOnlyPastTheStartDistance()
    {
        CCountingTree tree;
        auto *item = new QTreeWidgetItem(QStringList{"row"});
        tree.addTopLevelItem(item);
        tree.resize(200, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        const QPoint at = tree.visualItemRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &press);
        // The left press records where it happened, and drag distance is measured from there.
        QCOMPARE(tree.PressPosition(), at);
        QMouseEvent near(QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &near);
        QCOMPARE(tree.drags, 0);
        // One pixel past the platform's start distance is enough for exactly one drag start.
        const QPoint far = at + QPoint(QApplication::startDragDistance() + 1, 0);
        QMouseEvent move(QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
        QCOMPARE(tree.drags, 1);

        // A right press reports the current item; two buttons record nothing.
        QSignalSpy right(&tree, &QMyTreeWidget::RclickDeviceTree);
        QMouseEvent rpress(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &rpress);
        QCOMPARE(right.count(), 1);
        QMouseEvent both(QEvent::MouseButtonPress, at + QPoint(0, 1), Qt::LeftButton,
                         Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &both);
        // A press with both buttons held leaves the stored press position unchanged.
        QCOMPARE(tree.PressPosition(), at);
    }
};

QTEST_MAIN(TestDeviceTreeWidget)
#include "tst_devicetreewidget.moc"
