// The message road end to end: the main window's own device services (the
// SDK stand-ins behind the real catalogue, the real hub and log-in module),
// a test owner in the live-video front's slot, and the alarm thread with the
// rules of an alarmlink.xml fixture.

#include "core/appcontext/AlarmInfo.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MainWidget.h"
#include "support/LiveTestSupport.h"
#include "support/CloseDownSteps.h"
#include "support/RecordingOwners.h"
#include "support/UserDeviceFile.h"
#include "uikit/TipsDlg.h"

#include <QLabel>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using roadtest::Call;
using roadtest::CRecordingOwners;

namespace {

constexpr int kDevice = 1;

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMessageRoadLive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void deviceRoadAlarmsAndCloseDown();
};

void TestMessageRoadLive::deviceRoadAlarmsAndCloseDown()
{
    // The user's device file, read and written whole.
    QTemporaryDir dir;
    const QString deviceFile = testsupport::LoadUserDeviceFile(dir);
    QVERIFY(!deviceFile.isEmpty());
    CDataCenter *dc = CDataCenter::GetInstance();
    QVERIFY(ReadFile(deviceFile).contains("TotalChannel=\"1\""));

    // The recorder as the device file knows it: one channel, no alarm input
    // (the device has 16 and 2, so the log-in changes the record).
    DEVICE_INFO device;
    device.nID = kDevice;
    CopyFixedText(device.szDevName, "Gate Recorder");
    CopyFixedText(device.szAddress, "127.0.0.11");
    device.nPort = 37777;
    CopyFixedText(device.szUserName, "admin");
    CopyFixedText(device.szPassword, "cama1234");
    device.nDevFac = 0;
    device.nTotalChannel = 1;
    device.nOrgID = 1;
    QVERIFY(dc->StoreDevice(device));
    dc->GetConfig().alarm.bAcceptAll = false;
    {
        CDataCenter *rules = CDataCenter::GetInstance();
        rules->LockAlarmLink();
        const int loaded = rules->GetAlarmLinkConfig()->LoadFromFile(OVX_TEST_DATA_DIR "/mainwindow/alarmlink.xml");
        rules->UnlockAlarmLink();
        QCOMPARE(loaded, 0);
    }

    auto *w = new CMainWidget;
    CAppContext *ctx = w->Context();
    QCOMPARE(ctx, CAppContext::Instance());
    QCOMPARE(CMainWidget::Instance(), w);

    // A catalogue with a broken entry is reported in the common prompt box.
    QString promptText, promptTitle;
    TipsDlg::SetAnswerer([&](TipsDlg &box) {
        promptText = box.TextLabel()->text();
        promptTitle = box.TitleLabel()->text();
        return 1;
    });
    {
        TiXmlDocument broken;
        broken.Parse("<NetSDK><Total Number=\"1\"><NetSDKName fac=\"9\" /></Total></NetSDK>"
                     "<PlaySDK><Total Number=\"0\" /></PlaySDK>");
        CSDKCatalogue catalogue;
        catalogue.Parse(broken);
        QVERIFY(!catalogue.AllEntriesValid());
    }
    TipsDlg::SetAnswerer({});
    QCOMPARE(promptText, CInitLanguage::Instance()->GetString(QStringLiteral("System.An error is accured on loading SDK!")));
    QCOMPARE(promptTitle, CInitLanguage::Instance()->GetString(QStringLiteral("System.Prompt")));

    // The stand-ins' controls, with a device file of one recorder that has
    // two alarm inputs.
    livetest::StandIns standIns;
    QVERIFY(standIns.SetUp());
    const QByteArray simDevices = QByteArrayLiteral(OVX_TEST_DATA_DIR "/mainwindow/SimDevices.ini");
    QCOMPARE(standIns.net0.reset(simDevices.constData()), 0);
    CSDKManager *sdk = CSDKManager::Instance();
    LibraryHandle net0 = LoadLibraryInFolder(sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[0].path), QString());
    QVERIFY(net0);
    auto raise = reinterpret_cast<PFN_SimNet_RaiseAlarm>(LookupExport(net0, "SimNet_RaiseAlarm"));
    auto clear = reinterpret_cast<PFN_SimNet_ClearAlarm>(LookupExport(net0, "SimNet_ClearAlarm"));
    QVERIFY(raise && clear);

    CRecordingOwners front;
    front.linkageContext = ctx;
    w->MessageRoad().SetLiveVideoFront(&front);
    QList<long> alarmNotices;
    QList<QThread *> noticeThreads;
    connect(w, &CMainWidget::sig_InsertAlarmInfo, this, [&](long id) {
        alarmNotices.append(id);
        noticeThreads.append(QThread::currentThread());
    });

    // Log-in: the request reaches the owner in the live-front slot with its
    // answer, the parked id in contextId kept.
    PROCESS_MSG queue;
    queue.nCommand = CMD_ADD_LOGIN_QUEUE;
    queue.nKind = MSG_NOTIFY;
    queue.nDeviceId = kDevice;
    QCOMPARE(w->PostMessage(queue), 0);
    PROCESS_MSG login;
    login.nCommand = CMD_LOGIN_DEVICE;
    login.nKind = MSG_REQUEST;
    login.nDeviceId = kDevice;
    login.nContextId = 77;
    QCOMPARE(w->PostMessage(login), 0);
    QVERIFY(front.WaitFor([](const Call &c) { return c.owner == "live" && c.message.nCommand == CMD_LOGIN_DEVICE; }, 20000));
    const Call answer = front.CallsOf("live").first();
    QCOMPARE(answer.request.nSeq, login.nSeq);
    QCOMPARE(answer.request.nContextId, 77);
    QCOMPARE(answer.message.nContextId, 77);
    QVERIFY(answer.message.nResult == 0 || answer.message.nResult == 1);
    QVERIFY(answer.thread != QThread::currentThread());

    // CMD_DEVICE_LOGGED_IN: the record as the log-in filled it is written to
    // the device file.
    QVERIFY(livetest::WaitUntil([&] { return ReadFile(deviceFile).contains("TotalChannel=\"16\""); }, 20000));

    // An alarm input raised and cleared under a rule with one policy.
    QCOMPARE(raise("CAMA", NETSDK_DEVMSG_ALARM_INPUT, 0), 1);
    QVERIFY(front.WaitFor([](const Call &c) { return c.message.nCommand == CMD_ALARM_LINKAGE && c.message.nParam3 == 1; }, 20000));
    QCOMPARE(clear("CAMA", NETSDK_DEVMSG_ALARM_INPUT, 0), 1);
    QVERIFY(front.WaitFor([](const Call &c) { return c.message.nCommand == CMD_ALARM_LINKAGE && c.message.nParam3 == 0; }, 20000));
    // A disk alarm behind them, through the same road, is noticed whatever
    // the rules: its notice is the marker.
    PROCESS_MSG disk;
    disk.nCommand = CMD_DEVICE_ALARM;
    disk.nKind = MSG_NOTIFY;
    disk.nDeviceId = kDevice;
    disk.nParam2 = ALARM_TYPE_DISK_FULL;
    disk.nParam3 = 1;
    ctx->PostEvent(&disk);
    QVERIFY(livetest::WaitUntil([&] { return alarmNotices.size() >= 2; }, 20000));
    QCOMPARE(alarmNotices.size(), 2);  // one for the alarm input's start, one for the marker
    for (QThread *t : noticeThreads)
        QCOMPARE(t, QThread::currentThread());
    ALARM_INFO noticeRecord;
    QVERIFY(ctx->FindAlarmInfo(unsigned(alarmNotices.first()), &noticeRecord));
    const ALARM_INFO *notice = &noticeRecord;
    QCOMPARE(notice->nDeviceId, kDevice);
    QCOMPARE(int(notice->byType), int(ALARM_TYPE_INPUT));
    QCOMPARE(int(notice->byChannel), 0);
    QCOMPARE(int(notice->byKind), 1);
    int linkages = 0;
    for (const Call &c : front.CallsOf("live-notify"))
        linkages += c.message.nCommand == CMD_ALARM_LINKAGE;
    QCOMPARE(linkages, 2);

    // Close-down in order; nothing is dispatched after the message thread.
    testsupport::CloseDownSteps steps;
    w->CloseAllWork();
    steps.Stop();
    QCOMPARE(steps.Caught(), (QStringList{"Ovx3.0----CloseAllWork", "CPU gauge stopped", "alarm thread stopped", "playbacks stopped", "monitor plan stopped",
                                       "logic hub released", "message thread stopped", "stores saved",
                                       "command fronts released", "decode channels released", "storage index released", "SDK manager released",
                                       "data center released"}));
    const int seen = front.Calls().size();
    PROCESS_MSG late;
    late.nCommand = CMD_DEVICE_LOGIN_STATE;
    late.nKind = MSG_NOTIFY;
    late.nDeviceId = 4711;
    ctx->PostEvent(&late);
    delete w;
    QVERIFY(!CMainWidget::Instance());
    // Nobody took it: it is still in the store.
    QCOMPARE(front.Calls().size(), seen);
    bool stored = false;
    PROCESS_MSG out;
    while (ctx->TakeFirstEvent(&out) == 0)
        stored = stored || (out.nCommand == CMD_DEVICE_LOGIN_STATE && out.nDeviceId == 4711);
    QVERIFY(stored);
    CAppContext::DestroyInstance();
}

QTEST_MAIN(TestMessageRoadLive)
#include "tst_messageroadlive.moc"
