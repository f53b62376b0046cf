// The device management page in the whole client, run from a temporary tree
// laid out as an installation (support/ClientTree.h) over the SDK stand-ins:
// this executable links itself into the tree and runs there as a child that
// calls RunClient with the real log-in and the client's own pages. The child
// checks what it sees and ends with the number of failed checks.
//
// The default data without the recorder DVR1: the recorder is added through
// the page's record dialog (the real modal dialog, filled as an operator
// would), lands in data.xml, logs in and shows in the live tree, with one
// operation-log entry stamped by the injected clock; deleting it logs it out
// and removes its rows.
#include "app/ClientMain.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/AlarmInfo.h"
#include "core/records/DeviceInfo.h"
#include "devicelayer/sdk/SDKManager.h"
#include "devices/DeviceAddPage.h"
#include "devices/DeviceInfoPage.h"
#include "devices/DeviceManagePage.h"
#include "liveview/RTMonitorOption.h"
#include "liveview/devicetree/DeviceTreeWidget.h"
#include "liveview/devicetree/MyTreeWidget.h"
#include "mainwindow/MainWidget.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const char kChildSwitch[] = "--devices-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
// The injected clock starts here and runs with real time.
constexpr qint64 kClockStartMs = 1900000000000LL;

using clientchild::Check;

class COffsetClock : public CClock
{
public:
    COffsetClock() { m_real.start(); }
    qint64 NowMs() const override { return kClockStartMs + m_real.elapsed(); }

private:
    QElapsedTimer m_real;
};

int FindDevice(const char *key)
{
    return CDataCenter::GetInstance()->FindDeviceByAddress(key).Id();
}

bool TreeHasRow(CRTMonitorOption *panel, const QString &text)
{
    QMyTreeWidget *tree = panel->DeviceTree()->Tree();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return true;
    return false;
}

// Fills the record dialog as an operator would and saves it.
void FillAndSave(const QString &appDir)
{
    auto *dialog = qobject_cast<DeviceInfoPage *>(QApplication::activeModalWidget());
    Check(dialog != nullptr, QStringLiteral("Add opens the device record dialog"));
    if (!dialog) {
        clientchild::RejectActiveModal();
        return;
    }
    (void)appDir;
    dialog->m_devName->setText(QStringLiteral("Entry DVR"));
    dialog->m_devIp->setText(QStringLiteral("127.0.0.1"));
    dialog->m_devPort->setText(QStringLiteral("37777"));
    dialog->m_passWord->setText(QStringLiteral("admin123"));
    dialog->m_cmbDevModel->setCurrentIndex(dialog->m_cmbDevModel->findData(0));
    dialog->m_cmbGroupName->setCurrentIndex(dialog->m_cmbGroupName->findText(QStringLiteral("Recorders")));
    dialog->m_btnSave->click();
    Check(dialog->isHidden(), QStringLiteral("the record dialog saves and closes"));
    if (dialog->isVisible())
        dialog->reject();
}

// The operation-log entries the window announced, as (id, text). The window
// announces them on its message thread: they are taken in on the GUI
// thread (queued), so that the checks read a list no other thread changes.
using LogEntries = QList<QPair<long, QString>>;

void Exercise(CMainWidget &window, const LogEntries &logs)
{
    window.intPageDevManage(true);
    auto *page = qobject_cast<CDeviceManagePage *>(window.Page(PAGE_DEVICE));
    Check(page && window.CurrentCenterPage() == page, QStringLiteral("the Devices tab shows the device management page"));
    auto *panel = qobject_cast<CRTMonitorOption *>(window.Page(PAGE_LIVE_SIDE));
    if (!page || !panel)
        return;
    CDeviceAddPage *list = page->DevicePage();
    const int rows = list->m_tableWidget->rowCount();
    Check(rows == 4, QStringLiteral("the table lists the four devices of the data (%1)").arg(rows));

    QTimer::singleShot(200, [&window] { FillAndSave(window.AppDir()); });
    list->m_btnAdd->click();
    const int id = FindDevice("127.0.0.1:37777");
    Check(id > 0, QStringLiteral("the recorder is stored"));
    Check(list->m_tableWidget->rowCount() == rows + 1, QStringLiteral("the table shows the new row"));
    Check(livetest::WaitUntil([id] {
              const std::optional<DEVICE_INFO> d = CDataCenter::GetInstance()->CopyDevice(id);
              return d && d->lLoginHandle != 0;
          }, 20000),
          QStringLiteral("the recorder logs in"));
    Check(livetest::WaitUntil([panel] { return TreeHasRow(panel, QStringLiteral("Entry DVR")); }, 10000),
          QStringLiteral("the live tree shows the recorder"));
    const QString dataFile = CDataCenter::GetInstance()->GetDataDirectory() + QStringLiteral("/data.xml");
    Check(livetest::WaitUntil([&dataFile] {
              QFile f(dataFile);
              return f.open(QIODevice::ReadOnly) && f.readAll().contains("DevName=\"Entry DVR\"");
          }, 10000),
          QStringLiteral("data.xml holds the recorder"));
    livetest::WaitUntil([&logs] {
        return std::any_of(logs.begin(), logs.end(), [](const QPair<long, QString> &entry) {
            return entry.second.endsWith(QLatin1String("127.0.0.1"));
        });
    }, 5000);
    int entries = 0;
    bool stamped = false;
    for (const QPair<long, QString> &entry : logs) {
        if (!entry.second.endsWith(QLatin1String("127.0.0.1")))
            continue;
        ++entries;
        ALARM_INFO info;
        stamped = window.Context()->FindAlarmInfo(unsigned(entry.first), &info)
                  && info.tReceived >= kClockStartMs / 1000 && info.tReceived < kClockStartMs / 1000 + 600;
    }
    Check(entries == 1 && stamped, QStringLiteral("one log entry of the addition, stamped by the injected clock (%1)")
                                       .arg(entries));

    // The stand-in's count of the recorder's log-ins.
    CSDKManager *sdk = CSDKManager::Instance();
    LibraryHandle lib = LoadLibraryInFolder(sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[0].path), QString());
    auto counter = lib ? reinterpret_cast<PFN_SimNet_GetDeviceCounter>(LookupExport(lib, "SimNet_GetDeviceCounter")) : nullptr;
    Check(counter && counter("DVR1", "Logins") >= 1, QStringLiteral("the stand-in counts the recorder's log-in"));

    int row = -1;
    for (int r = 0; r < list->m_tableWidget->rowCount(); ++r)
        if (list->m_tableWidget->item(r, 0)->data(DEVICE_ROW_ID_ROLE).toInt() == id)
            row = r;
    list->m_tableWidget->selectRow(row);
    list->m_btnDel->click();
    Check(FindDevice("127.0.0.1:37777") == 0, QStringLiteral("the recorder is deleted"));
    Check(list->m_tableWidget->rowCount() == rows, QStringLiteral("its row leaves the table"));
    Check(counter && livetest::WaitUntil([counter] { return counter("DVR1", "Logins") == 0; }, 10000),
          QStringLiteral("the recorder is logged out"));
    Check(livetest::WaitUntil([panel] { return !TreeHasRow(panel, QStringLiteral("Entry DVR")); }, 10000),
          QStringLiteral("its row leaves the live tree"));
}

int RunChild(char *program)
{
    return clientchild::RunClientChild(program, std::make_shared<COffsetClock>(),
                                       [](CMainWidget &window, const QStringList &prompts) {
        LogEntries logs;
        QObject sink;  // lives on the GUI thread: the entries come queued
        QObject::connect(&window, &CMainWidget::sig_InsertOperateInfo, &sink,
                         [&logs](long id, const QString &text) { logs.append(qMakePair(id, text)); },
                         Qt::QueuedConnection);
        Exercise(window, logs);
        Check(prompts == QStringList{QStringLiteral("Are you sure you want to delete the device?")},
              QStringLiteral("the one prompt asked about the deletion (%1)").arg(prompts.join(QLatin1Char('|'))));
    });
}

} // namespace

class TestDevicesClient : public QObject
{
    Q_OBJECT
private slots:
    void addAndDeleteThroughThePage();
};

void TestDevicesClient::addAndDeleteThroughThePage()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    // The default data without the recorder DVR1.
    const QString dataFile = tree.User() + QStringLiteral("/admin/data.xml");
    QFile file(dataFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    const int before = lines.size();
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.contains("Adress=\"127.0.0.1\""); }),
                lines.end());
    QCOMPARE(lines.size(), before - 1);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
    file.close();
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_devices"));
    QVERIFY(!program.isEmpty());

    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), tree.Environment());
    const QByteArray &output = run.output;
    QVERIFY2(run.started && run.ended && run.clean, output.constData());
    QVERIFY2(output.contains("PASS: its row leaves the live tree"), output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestDevicesClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicesclient.moc"
