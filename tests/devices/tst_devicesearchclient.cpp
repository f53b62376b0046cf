// The LAN search in the whole client, run from a temporary tree laid out as
// an installation (support/ClientTree.h) whose SDK folder catalogues the
// network stand-in for vendors 0, 4, 10 and 12 with the found devices of
// tests/data/devices/SimSearch.ini; the device file manages DVR1 only. This
// executable runs there as a child that calls RunClient with the real log-in
// and pages, drives the real modal dialogs as an operator would, and ends
// with the number of failed checks.
//
// Search, change IPC1 from 127.0.0.2:37777 to 127.0.0.9:37778 (the stand-in
// moves it), add it from its row: it logs in at the new address. Deleted
// again, its row can be ticked again. GATE1, whose search answer reports
// port 0, is added from its row with the port shown disabled.
#include "app/ClientMain.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "devicelayer/sdk/SDKManager.h"
#include "devices/ChangeDeviceNetWidget.h"
#include "devices/DeviceAddPage.h"
#include "devices/DeviceInfoPage.h"
#include "devices/DeviceManagePage.h"
#include "mainwindow/MainWidget.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// main compares argv[1] with this switch to decide whether to run as the client child, and the
// parent passes the same switch to clientchild::Run, so both sides must keep the same text.
const char kChildSwitch[] = "--search-child";
// The stored user data that CClientTree::Create copies into the temporary tree before the device
// file and layout are replaced.
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";

using clientchild::Check;

// Scans the search table and compares column 3 (the address column) of each row with the address,
// returning the first match or -1 when no row has it.
int Row(CDeviceAddPage *list, const QString &address)
{
    for (int r = 0; r < list->m_searchtableWidget->rowCount(); ++r)
        if (list->m_searchtableWidget->item(r, 3)->text() == address)
            return r;
    return -1;
}

// Yields null both when no modal widget is open and when the open one is of another type, so
// callers can tell a wrong dialog from the expected one.
template <typename Dialog>
Dialog *ModalDialog()
{
    return qobject_cast<Dialog *>(QApplication::activeModalWidget());
}

// Runs the change-network dialog of the current row: password, new IP and
// port, OK.
void ChangeCurrentRow(CDeviceAddPage *list)
{
    // The click below runs the dialog modally and does not return until it closes. The single-shot
    // is queued first, so it fires inside that dialog's event loop, about 200 ms later. If the
    // expected dialog is not the open one, RejectActiveModal closes whatever modal is open so the
    // click can return.
    QTimer::singleShot(200, [] {
        auto *change = ModalDialog<CChangeDeviceNetWidget>();
        Check(change != nullptr, QStringLiteral("Modify opens the change-network dialog"));
        if (!change) {
            clientchild::RejectActiveModal();
            return;
        }
        change->m_edPassWord->setText(QStringLiteral("ipc12345"));
        change->m_edIp->setText(QStringLiteral("127.0.0.9"));
        change->m_edTCP->setText(QStringLiteral("37778"));
        change->m_btnOk->click();
    });
    list->m_btnchgDevNet->click();
}

// The checks read prompts as the message texts shown so far, looking at its last entry and, in
// RunChild, its size.
void Exercise(CMainWidget &window, const QStringList &prompts)
{
    // The device page is fetched only after this call, which is expected to build it.
    window.intPageDevManage(true);
    auto *page = qobject_cast<CDeviceManagePage *>(window.Page(PAGE_DEVICE));
    Check(page != nullptr, QStringLiteral("the Devices tab shows the device management page"));
    if (!page)
        return;
    CDeviceAddPage *list = page->DevicePage();

    list->m_btnsearch->click();
    Check(!list->m_btnsearch->isEnabled(), QStringLiteral("the search disables its controls"));
    // Polls for up to 20000 ms until all four catalogued vendors (0, 4, 10 and 12) have been
    // searched and have answered.
    Check(livetest::WaitUntil([list] { return list->SearchTotal() == 4 && list->SearchDone() == 4; }, 20000),
          QStringLiteral("four vendors answer (%1 of %2)").arg(list->SearchDone()).arg(list->SearchTotal()));
    Check(list->m_btnsearch->isEnabled() && list->m_ckAll->isEnabled(), QStringLiteral("the controls come back"));
    Check(list->m_searchtableWidget->rowCount() == 6,
          QStringLiteral("six devices found (%1)").arg(list->m_searchtableWidget->rowCount()));
    const int dvr = Row(list, QStringLiteral("127.0.0.1"));
    Check(dvr >= 0 && list->m_searchtableWidget->item(dvr, 0)->flags() == Qt::NoItemFlags
              && list->m_searchtableWidget->item(dvr, 6)->text() == QLatin1String("Recorders"),
          QStringLiteral("the managed recorder is red, untickable, in its group"));
    const int hik = Row(list, QStringLiteral("127.0.0.20"));
    Check(hik >= 0, QStringLiteral("vendor 4's camera is listed"));

    // Change IPC1's address and port.
    int row = Row(list, QStringLiteral("127.0.0.2"));
    // Every later step indexes this row, so the exercise stops here if IPC1 is missing.
    Check(row >= 0, QStringLiteral("IPC1 is listed"));
    if (row < 0)
        return;
    // setCurrentCell does not emit cellClicked, so the signal is emitted by hand to run the page's
    // handler that enables Modify.
    list->m_searchtableWidget->setCurrentCell(row, 0);
    emit list->m_searchtableWidget->cellClicked(row, 0);
    Check(list->m_btnchgDevNet->isEnabled(), QStringLiteral("Modify is enabled for vendor 0"));
    CSDKManager *sdk = CSDKManager::Instance();
    LibraryHandle lib = LoadLibraryInFolder(sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[0].path), QString());
    auto address = lib ? reinterpret_cast<PFN_SimNet_GetDeviceAddress>(LookupExport(lib, "SimNet_GetDeviceAddress")) : nullptr;
    auto failNext = lib ? reinterpret_cast<PFN_SimNet_FailNextCall>(LookupExport(lib, "SimNet_FailNextCall")) : nullptr;
    // Shared out-buffers for both address queries on IPC1.
    char text[64] = {};
    int port = 0;

    // A change whose write fails: reported, nothing moves.
    Check(failNext && failNext("Wbor_SetDevConfig", -1) == 0, QStringLiteral("the stand-in fails the next write"));
    ChangeCurrentRow(list);
    // The failed write must add a prompt, and the last prompt must be this exact text.
    Check(livetest::WaitUntil([&prompts] { return !prompts.isEmpty(); }, 20000)
              && prompts.last() == QLatin1String("The network settings of the device could not be changed!"),
          QStringLiteral("a failed write is reported (%1)").arg(prompts.join(QLatin1Char('|'))));
    Check(list->m_searchtableWidget->item(row, 3)->text() == QLatin1String("127.0.0.2")
              && address && address("IPC1", text, sizeof text, &port) == 0 && QByteArray(text) == "127.0.0.2" && port == 37777,
          QStringLiteral("after the failure row and stand-in keep 127.0.0.2:37777"));

    // The second change uses the same values; this time nothing fails.
    ChangeCurrentRow(list);
    Check(livetest::WaitUntil([list, row] { return list->m_searchtableWidget->item(row, 3)->text() == QLatin1String("127.0.0.9"); }, 20000),
          QStringLiteral("the row shows the new address"));
    Check(list->m_searchtableWidget->item(row, 4)->text() == QLatin1String("37778"), QStringLiteral("the row shows the new port"));
    Check(address && address("IPC1", text, sizeof text, &port) == 0 && QByteArray(text) == "127.0.0.9" && port == 37778,
          QStringLiteral("the stand-in moved IPC1 to 127.0.0.9:37778 (%1:%2)").arg(QString::fromLatin1(text)).arg(port));

    // Add it from its row.
    list->m_searchtableWidget->item(row, 0)->setCheckState(Qt::Checked);
    // Ticking the row is what makes Add open the record dialog in MODE_FOUND. If Save leaves the
    // dialog open, reject closes it so the Add click returns.
    QTimer::singleShot(200, [] {
        auto *info = ModalDialog<DeviceInfoPage>();
        Check(info != nullptr && info->Mode() == DeviceInfoPage::MODE_FOUND, QStringLiteral("Add opens the record dialog for the found device"));
        if (!info) {
            clientchild::RejectActiveModal();
            return;
        }
        info->m_passWord->setText(QStringLiteral("ipc12345"));
        info->m_cmbGroupName->setCurrentIndex(info->m_cmbGroupName->findText(QStringLiteral("Cameras")));
        info->m_btnSave->click();
        Check(info->isHidden(), QStringLiteral("the record dialog saves and closes"));
        if (info->isVisible())
            info->reject();
    });
    // The click returns only after the dialog closes, so the lookup below sees the saved record.
    list->m_btnadd_all->click();
    // Records are looked up by an "ip:port" key. An Id above 0 means a record was found at the
    // moved address.
    const int id = CDataCenter::GetInstance()->FindDeviceByAddress("127.0.0.9:37778").Id();
    Check(id > 0, QStringLiteral("the camera is stored at its new address"));
    Check(list->m_searchtableWidget->item(row, 0)->flags() == Qt::NoItemFlags, QStringLiteral("its row turns red"));
    // Log-in happens after the add. The loop polls a copy of the record until its login handle is
    // nonzero.
    Check(livetest::WaitUntil([id] {
              const std::optional<DEVICE_INFO> d = CDataCenter::GetInstance()->CopyDevice(id);
              return d && d->lLoginHandle != 0;
          }, 20000),
          QStringLiteral("the camera logs in at 127.0.0.9:37778"));

    // Deleted from the managed table: its found row can be ticked again
    // without a new search.
    for (int r = 0; r < list->m_tableWidget->rowCount(); ++r)
        if (list->m_tableWidget->item(r, 0)->data(DEVICE_ROW_ID_ROLE).toInt() == id)
            list->m_tableWidget->selectRow(r);
    // The delete asks a question first. That question is the second of the two prompts RunChild
    // allows.
    list->m_btnDel->click();
    DEVICE_INFO gone;
    // With an out-argument, CopyDevice returns false when no record has this id.
    Check(!CDataCenter::GetInstance()->CopyDevice(id, &gone), QStringLiteral("the camera is deleted"));
    // The found row keeps the same index; deletion only changes its flags.
    QTableWidgetItem *found = list->m_searchtableWidget->item(row, 0);
    Check(found && (found->flags() & Qt::ItemIsUserCheckable) && (found->flags() & Qt::ItemIsEnabled),
          QStringLiteral("its found row can be ticked again"));
    // Unticked so that the next Add takes only the gate row.
    found->setCheckState(Qt::Unchecked);

    // A found device that reports port 0: the dialog shows the port
    // disabled, and the save goes through with it.
    const int gate = Row(list, QStringLiteral("127.0.0.23"));
    Check(gate >= 0, QStringLiteral("the camera without a port is listed"));
    if (gate < 0)
        return;
    list->m_searchtableWidget->item(gate, 0)->setCheckState(Qt::Checked);
    // A result of 1 is QDialog::Accepted, so the check asserts that the save accepted the dialog
    // and did not merely hide it.
    QTimer::singleShot(200, [] {
        auto *info = ModalDialog<DeviceInfoPage>();
        Check(info != nullptr && !info->m_devPort->isEnabled() && info->m_devPort->text() == QLatin1String("0"),
              QStringLiteral("the record dialog shows port 0 disabled"));
        if (!info) {
            clientchild::RejectActiveModal();
            return;
        }
        info->m_passWord->setText(QStringLiteral("gate12345"));
        info->m_btnSave->click();
        Check(info->isHidden() && info->result() == 1, QStringLiteral("the dialog saves and closes"));
        if (info->isVisible())
            info->reject();
    });
    list->m_btnadd_all->click();
    // Port 0 is kept in the stored address, so the key ends in ":0".
    const DeviceInfoRef stored = CDataCenter::GetInstance()->FindDeviceByAddress("127.0.0.23:0");
    Check(stored && QByteArray(stored.Copy().szDevName) == "Gate Camera",
          QStringLiteral("the camera without a port is stored"));
}

// Runs the real client in this process. Exercise drives it, and the returned value is the number
// of failed checks, which becomes the child's exit code.
int RunChild(char *program)
{
    return clientchild::RunClientChild(program, nullptr, [](CMainWidget &window, const QStringList &prompts) {
        Exercise(window, prompts);
        // The failed write and the question before the delete.
        Check(prompts.size() == 2, QStringLiteral("no other prompt (%1)").arg(prompts.join(QLatin1Char('|'))));
    });
}

} // namespace

// Parent side: builds the installation tree, starts this executable as the child, and judges it by
// its exit and output.
class TestDeviceSearchClient : public QObject
{
    Q_OBJECT
private slots:
    void searchChangeAndAdd();
};

void TestDeviceSearchClient::searchChangeAndAdd()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    // The SDK folder of this run, the device file managing DVR1 only, no
    // saved layout.
    QVERIFY(QFile::remove(tree.Bin() + QStringLiteral("/SDK")));
    // The SDK entry created by the tree is removed on the line above because QFile::link fails
    // when the target path already exists.
    QVERIFY(QFile::link(QStringLiteral(OVX_DEVICES_SEARCH_SDK), tree.Bin() + QStringLiteral("/SDK")));
    const QString data = tree.User() + QStringLiteral("/admin/data.xml");
    QVERIFY(QFile::remove(data));
    QVERIFY(QFile::copy(QStringLiteral(OVX_TEST_DATA_DIR "/devices/search_data.xml"), data));
    // Owner read and write are set so that the client can rewrite the copied device file when it
    // adds and deletes devices.
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result is not checked because the tree may have no saved layout to remove.
    QFile::remove(tree.User() + QStringLiteral("/admin/preview.xml"));
    // Places this executable in the tree's program folder under the client's name. An empty path
    // means that failed.
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_search"));
    QVERIFY(!program.isEmpty());

    QProcessEnvironment env = tree.Environment();
    env.insert(QStringLiteral("OVX_NETSDK_SIM_DEVICES"), QStringLiteral(OVX_TEST_DATA_DIR "/devices/SimSearch.ini"));
    // The child switch makes the copied program take the RunChild branch, with the tree root as
    // its working folder.
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), env);
    const QByteArray &output = run.output;
    // On failure the child's whole output is printed, so the failed checks can be read there.
    QVERIFY2(run.started && run.ended && run.clean, output.constData());
    // Check prints a "PASS: " line for each passed check. These lines confirm that the three key
    // steps passed rather than relying on the exit code alone.
    QVERIFY2(output.contains("PASS: the camera logs in at 127.0.0.9:37778"), output.constData());
    QVERIFY2(output.contains("PASS: its found row can be ticked again"), output.constData());
    QVERIFY2(output.contains("PASS: the camera without a port is stored"), output.constData());
}

int main(int argc, char **argv)
{
    // The child branch is taken before any application object is built here, so only the child
    // harness sets up the application for the client run.
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestDeviceSearchClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicesearchclient.moc"
