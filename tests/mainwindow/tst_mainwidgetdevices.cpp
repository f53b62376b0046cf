// The main window's device and group keeping (what reaches the data center,
// the log-in queue, the live front and the listeners) and its backup control.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/backup/BackupClient.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "support/FrontTestSupport.h"
#include "support/UserDeviceFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using fronttest::CPostTap;

namespace {

// Builds a device record with the fixed name "Cam", user "admin" and password "pw". The group goes
// to nOrgID and the vendor to nDevFac, which defaults to 0. nID is left as DEVICE_INFO sets it, so
// Add reads the assigned id from the signal instead.
DEVICE_INFO Device(const char *address, int port, int group, int vendor = 0)
{
    DEVICE_INFO d;
    CopyFixedText(d.szDevName, "Cam");
    CopyFixedText(d.szAddress, address);
    CopyFixedText(d.szUserName, "admin");
    CopyFixedText(d.szPassword, "pw");
    d.nPort = port;
    d.nOrgID = group;
    d.nDevFac = vendor;
    return d;
}

} // namespace

// All test functions share one CMainWidget and the CDataCenter singleton, so devices and groups
// added by one test stay for the next. Each test therefore uses its own addresses and ports,
// because a repeated address and port pair is refused.
class TestMainWidgetDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Clearing the tap before each test means Codes() shows only what that test posted.
    void init() { m_tap.Clear(); }
    void frontsAreMadeAtStart();
    void addDevice();
    void modifyDevice_data();
    void modifyDevice();
    void deleteDisconnectedDevice();
    void deleteGroup();
    void queueAll();
    void backupControl_data();
    void backupControl();
    void refusedGroupDeletionChangesNothing();

private:
    // Returns the new device's id, or -1 when AddDevice fails or emits nothing.
    int Add(const char *address, int port, int group);

    // Holds the user device file that initTestCase loads; it must live as long as the fixture.
    QTemporaryDir m_dir;
    std::unique_ptr<CMainWidget> m_main;
    // Records every message the live front posts, in order.
    CPostTap m_tap;
};

// The order matters. Group 1 must exist before any device is added to it, and the main widget is
// built with device services off. The live front it made is then released and replaced by one
// whose poster is the tap, so posts land in m_tap.
void TestMainWidgetDevices::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(!testsupport::LoadUserDeviceFile(m_dir).isEmpty());
    CDataCenter *dc = CDataCenter::GetInstance();
    ORG_INFO root;
    root.nID = 1;
    root.nParentID = 1;
    CopyFixedText(root.szOrgName, "Site");
    // The root group is its own parent (id 1, parent 1). Every Add(..., 1) below relies on it.
    dc->StoreGroup(root);

    MAIN_WIDGET_SERVICES services;
    services.startDeviceServices = false;
    m_main = std::make_unique<CMainWidget>(nullptr, services);
    // The live front as the main window made it, with a tap in front of it.
    QVERIFY(CRealPlayHandle::Instance());
    QVERIFY(CConfigureHandle::Instance());
    CRealPlayHandle::Release();
    LIVE_FRONT_SERVICES live;
    live.context = m_main->Context();
    live.mainWidget = m_main.get();
    live.poster = m_tap.Poster();
    m_main->MessageRoad().SetLiveVideoFront(CRealPlayHandle::Create(live));
}

// Destroying the main widget must take down both fronts, which is checked through their Instance()
// calls.
void TestMainWidgetDevices::cleanupTestCase()
{
    m_main.reset();
    QVERIFY(!CRealPlayHandle::Instance());
    QVERIFY(!CConfigureHandle::Instance());
}

void TestMainWidgetDevices::frontsAreMadeAtStart()
{
    // Made once by the constructor, on this (the GUI) thread.
    QCOMPARE(CConfigureHandle::Instance()->thread(), QThread::currentThread());
}

int TestMainWidgetDevices::Add(const char *address, int port, int group)
{
    QSignalSpy added(m_main.get(), &CMainWidget::sig_AddDevice);
    if (m_main->AddDevice(Device(address, port, group)) != 0)
        return -1;
    // The id is the first argument of the last sig_AddDevice emission; a call that emits nothing
    // gives -1.
    return added.isEmpty() ? -1 : int(added.last().at(0).toLongLong());
}

// An unknown group (99) returns -1 with no signal and no post. Group 1 returns 0, emits one add,
// and emits one playback insert whose second argument is the group. It also posts one message,
// code 203, carrying the new id. The same address and port a second time return -1.
void TestMainWidgetDevices::addDevice()
{
    QSignalSpy added(m_main.get(), &CMainWidget::sig_AddDevice);
    QSignalSpy playback(m_main.get(), &CMainWidget::sig_insertDeviceToPlaybackDlg);
    // An unknown group: refused, no trace.
    QCOMPARE(m_main->AddDevice(Device("10.1.0.1", 80, 99)), -1);
    QCOMPARE(added.count(), 0);
    QCOMPARE(m_tap.Codes(), QString());
    QCOMPARE(m_main->AddDevice(Device("10.1.0.1", 80, 1)), 0);
    QCOMPARE(added.count(), 1);
    const long id = added[0].at(0).toLongLong();
    QVERIFY(id > 0);
    QCOMPARE(playback.count(), 1);
    QCOMPARE(playback[0].at(1).toInt(), 1);
    QCOMPARE(m_tap.Codes(), QStringLiteral("203"));
    QCOMPARE(long(m_tap.Posted()[0].nDeviceId), id);
    // The same address and port again: refused.
    QCOMPARE(m_main->AddDevice(Device("10.1.0.1", 80, 1)), -1);
    QCOMPARE(added.count(), 1);
}

// A name change updates without posting anything. A password or vendor change also posts 205.
// Taking another device's address and port, or naming an unknown id, returns -1 with no update
// signal.
void TestMainWidgetDevices::modifyDevice_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("updates");
    QTest::addColumn<QString>("posted");
    QTest::newRow("name only") << "name" << 0 << 1 << "";
    QTest::newRow("password") << "password" << 0 << 1 << "205";
    QTest::newRow("vendor") << "vendor" << 0 << 1 << "205";
    QTest::newRow("address of another device") << "taken" << -1 << 0 << "";
    QTest::newRow("no such device") << "unknown" << -1 << 0 << "";
}

void TestMainWidgetDevices::modifyDevice()
{
    QFETCH(QString, change);
    QFETCH(int, result);
    QFETCH(int, updates);
    QFETCH(QString, posted);
    // Static, so every data row adds fresh devices. The first row uses ports 1001 and 1002, the
    // next 1003 and 1004, and so on. Reused ports would make Add fail as a duplicate.
    static int port = 1000;
    const int id = Add("10.2.0.1", ++port, 1);
    const int other = Add("10.2.0.2", ++port, 1);
    QVERIFY(id > 0 && other > 0);
    // Handle 42 marks the device as logged in. The tap is cleared after both Adds, so only
    // ModifyDevice's posts are compared.
    CDataCenter::GetInstance()->SetDeviceLoginHandle(id, 42);  // logged in
    m_tap.Clear();
    DEVICE_INFO edited;
    {
        // The stored record is copied in an inner scope and only the copy is edited. The data
        // center changes only through ModifyDevice.
        const std::optional<DEVICE_INFO> stored = CDataCenter::GetInstance()->CopyDevice(id);
        DeviceInfoAssign(&edited, *stored);
    }
    if (change == "name")
        CopyFixedText(edited.szDevName, "Renamed");
    else if (change == "password")
        CopyFixedText(edited.szPassword, "new");
    else if (change == "vendor")
        edited.nDevFac = 3;
    else if (change == "taken")
        CopyFixedText(edited.szAddress, "10.2.0.2"), edited.nPort = port;  // the other device's
    else
        edited.nID = 9999;
    QSignalSpy updated(m_main.get(), &CMainWidget::sig_UpdateDevice);
    QCOMPARE(m_main->ModifyDevice(edited), result);
    QCOMPARE(updated.count(), updates);
    QCOMPARE(m_tap.Codes(), posted);
}

// A lost device still shown in window 6 (state 1) is deleted. The test expects posts 154 then 204,
// the window reset to state 0 with one sig_resetWnd, and one tree removal and one delete signal
// whose second argument is group 1. It also expects a playback removal whose third argument is 3,
// and the device gone from the data center.
void TestMainWidgetDevices::deleteDisconnectedDevice()
{
    const int id = Add("10.3.0.1", 90, 1);
    QVERIFY(id > 0);
    CDataCenter::GetInstance()->SetDeviceState(id, DEVICE_STATE_LOST);
    CPlayWndInfo *wnd = m_main->Context()->GetWindow(6);
    wnd->nState = 1;
    wnd->nDeviceId = id;
    QSignalSpy tree(m_main.get(), &CMainWidget::sig_DelDevTreeItem);
    QSignalSpy deleted(m_main.get(), &CMainWidget::sig_DelDevice);
    QSignalSpy playback(m_main.get(), &CMainWidget::sig_delGroupDevFromPlaybackDlg);
    QSignalSpy reset(m_main.get(), &CMainWidget::sig_resetWnd);
    m_tap.Clear();
    // Only the id and group are filled in; DeleteDevice needs no more here.
    DEVICE_INFO d;
    d.nID = id;
    d.nOrgID = 1;
    m_main->DeleteDevice(d);
    QCOMPARE(m_tap.Codes(), QStringLiteral("154 204"));
    QCOMPARE(wnd->nState, 0);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(tree.count(), 1);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted[0].at(1).toLongLong(), 1LL);
    QCOMPARE(playback[0].at(2).toInt(), 3);
    QVERIFY(!CDataCenter::GetInstance()->GetDevice(id));
}

void TestMainWidgetDevices::deleteGroup()
{
    ORG_INFO group;
    group.nParentID = 1;
    CopyFixedText(group.szOrgName, "Yard");
    // AddGroup writes the new id into group.nID, which the Adds below use. The second call fails
    // because the name is already taken.
    QCOMPARE(m_main->AddGroup(&group), 0);
    ORG_INFO same = group;
    same.nID = 0;
    QCOMPARE(m_main->AddGroup(&same), -1);  // the name is taken
    const int a = Add("10.4.0.1", 91, group.nID);
    const int b = Add("10.4.0.2", 92, group.nID);
    QVERIFY(a > 0 && b > 0);
    {
        // EditDevice changes the stored record in place through the lambda. Handle 7 and vendor 3
        // should reappear in the logout message's nParam8 and nParam2.
        CDataCenter::GetInstance()->EditDevice(a, [&](DEVICE_INFO &stored) {
            stored.lLoginHandle = 7;
            stored.nDevFac = 3;
        });
    }
    QSignalSpy deleted(m_main.get(), &CMainWidget::sig_DelDevice);
    QSignalSpy playback(m_main.get(), &CMainWidget::sig_delGroupDevFromPlaybackDlg);
    QSignalSpy groups(m_main.get(), &CMainWidget::sig_DelGroupOrg);
    m_tap.Clear();
    QCOMPARE(m_main->DeleteGroup(group), 0);
    // The logged-in one is logged out (no window shows it); both leave the
    // queue and every list.
    QCOMPARE(m_tap.Codes(), QStringLiteral("206 204 204"));
    const PROCESS_MSG logout = m_tap.Posted()[0];
    QCOMPARE(logout.nDeviceId, a);
    QCOMPARE(logout.nParam8, 7);
    QCOMPARE(logout.nParam2, 3);
    QCOMPARE(deleted.count(), 2);
    QCOMPARE(playback.count(), 2);
    QCOMPARE(groups.count(), 1);
    ORG_INFO gone;
    QCOMPARE(CDataCenter::GetInstance()->GetGroup(group.nID, &gone), -1);
}

void TestMainWidgetDevices::queueAll()
{
    int devices = 0;
    CDataCenter *dc = CDataCenter::GetInstance();
    // Counts every stored device, including those from the data file and from earlier tests.
    // QueueAllDevicesForLogin must post exactly one CMD_ADD_LOGIN_QUEUE per device and nothing
    // else.
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
        ++devices;
    QVERIFY(devices > 0);
    m_main->QueueAllDevicesForLogin();
    QCOMPARE(m_tap.Of(CMD_ADD_LOGIN_QUEUE).size(), devices);
    QCOMPARE(m_tap.Posted().size(), devices);
}

// Going by the row names, state 2 is recording, 3 is paused and 0 is no backup. Pause sends only
// from 2 and resume only from 3, and start sends nothing while running. Progress 4 sends a
// restart, and progress 1 sends a pause whatever the state.
void TestMainWidgetDevices::backupControl_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("pause while recording") << 2 << "pause" << QByteArray("qprocess::pause\n");
    QTest::newRow("pause while paused") << 3 << "pause" << QByteArray();
    QTest::newRow("resume while paused") << 3 << "resume" << QByteArray("qprocess::start\n");
    QTest::newRow("resume while recording") << 2 << "resume" << QByteArray();
    QTest::newRow("resume without backup") << 0 << "resume" << QByteArray();
    QTest::newRow("start while running") << 2 << "start" << QByteArray();
    QTest::newRow("restart by the pages") << 3 << "progress 4" << QByteArray("qprocess::restart\n");
    QTest::newRow("pause by the pages, no check") << 3 << "progress 1" << QByteArray("qprocess::pause\n");
}

void TestMainWidgetDevices::backupControl()
{
    QFETCH(int, state);
    QFETCH(QString, operation);
    QFETCH(QByteArray, sent);
    // A server on localhost, at a port the system picks, appends everything the client sends to
    // received.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *peer = server.nextPendingConnection();
        connect(peer, &QTcpSocket::readyRead, peer, [&, peer] { received += peer->readAll(); });
    });
    BACKUP_CLIENT_OPTIONS options;
    options.port = server.serverPort();
    // The client connects to that server and is handed to the main widget. The state is set
    // directly on the context, so no real backup has to run.
    CClient client(nullptr, options);
    client.CreateSocket();
    m_main->SetBackupClient(&client);
    m_main->Context()->nBackupState = state;
    QSignalSpy status(m_main.get(), &CMainWidget::sig_BackStatusChange);
    // A "progress N" row passes N from the second word, so "progress 4" calls the slot with 4.
    if (operation == "pause")
        m_main->PauseBackup();
    else if (operation == "resume")
        m_main->ResumeBackup();
    else if (operation == "start")
        m_main->StartBackup(true);
    else
        m_main->slot_SendBackUpProgress(operation.section(QLatin1Char(' '), 1).toInt());
    if (!sent.isEmpty()) {
        QTRY_COMPARE(received, sent);
    } else {
        // A restart asked behind it is the marker: had the operation sent
        // anything, it would have reached the server first.
        m_main->slot_SendBackUpProgress(4);
        const QByteArray marker("qprocess::restart\n");
        QTRY_VERIFY(received.endsWith(marker));
        QCOMPARE(received, marker);
    }
    // The status signal is expected only when pause, resume or start actually sent a command. A
    // progress call never emits it.
    const bool control = !operation.startsWith(QLatin1String("progress"));
    QCOMPARE(status.count(), control && !sent.isEmpty() ? 1 : 0);
    QVERIFY(!client.HasProcess());
    // These are reset so later tests find no backup client and no backup state.
    m_main->SetBackupClient(nullptr);
    m_main->Context()->nBackupState = BACKUP_NONE;
}

QTEST_MAIN(TestMainWidgetDevices)
void TestMainWidgetDevices::refusedGroupDeletionChangesNothing()
{
    // A logged-in device of the administrator's group "Site".
    const int a = Add("10.5.0.1", 93, 1);
    QVERIFY(a > 0);
    CDataCenter *dc = CDataCenter::GetInstance();
    // Handle 9 means a deletion that went ahead would post a logout, which the empty tap below
    // rules out.
    dc->EditDevice(a, [](DEVICE_INFO &stored) { stored.lLoginHandle = 9; });

    // Bob, a user other than the administrator, sees the administrator's
    // groups and may not delete them.
    QTemporaryDir users;
    // The admin folder gets the test data.xml. The data center then acts as another user, and
    // LoadAdminGroups reads the admin's groups, which makes group 1 not deletable.
    QVERIFY(QDir(users.path()).mkpath(QStringLiteral("admin")) && QDir(users.path()).mkpath(QStringLiteral("bob")));
    QVERIFY(QFile::copy(QStringLiteral(OVX_TEST_DATA_DIR "/mainwindow/data.xml"), users.filePath("admin/data.xml")));
    dc->SetUserName(QStringLiteral("bob"));
    dc->SetDataDirectory(users.filePath("bob"));
    QVERIFY(dc->LoadAdminGroups());
    QVERIFY(!dc->IsGroupDeletable(1));

    ORG_INFO group;
    QCOMPARE(dc->GetGroup(1, &group), 0);
    QSignalSpy deleted(m_main.get(), &CMainWidget::sig_DelDevice);
    QSignalSpy playback(m_main.get(), &CMainWidget::sig_delGroupDevFromPlaybackDlg);
    QSignalSpy groups(m_main.get(), &CMainWidget::sig_DelGroupOrg);
    m_tap.Clear();
    // The result is saved, and the user is restored before any QCOMPARE. A failing QCOMPARE
    // returns from the test at once and would otherwise leave the other user set for later tests.
    const int result = m_main->DeleteGroup(group);

    // Back to no user and no administrator's groups before checking.
    dc->SetUserName(QString());
    dc->SetDataDirectory(users.filePath("nobody"));
    dc->LoadAdminGroups();

    // A refused deletion returns -1 and changes nothing: no posts, no signals, and both group 1
    // and the device remain.
    QCOMPARE(result, -1);
    QCOMPARE(m_tap.Codes(), QString()); // no video closed, no log-out
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(playback.count(), 0);
    QCOMPARE(groups.count(), 0);
    ORG_INFO kept;
    QCOMPARE(dc->GetGroup(1, &kept), 0);
    QVERIFY(dc->GetDevice(a));
}

#include "tst_mainwidgetdevices.moc"
