// The device record dialog over a real main window and data center: the
// order of its checks, what a save stores and logs in each mode, the model
// defaults of the shared Config.ini, and the byte bounds of its edits.
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "devices/DeviceInfoPage.h"
#include "support/DevicePageFixture.h"
#include "uikit/Buttons.h"
#include "uikit/Utf8LengthValidator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

using devtest::World;

namespace {

// Counts stored devices by walking the data center's first/next cursor. Tests compare the count
// before and after to show that nothing was added.
int NewDeviceCount()
{
    int n = 0;
    CDataCenter *dc = CDataCenter::GetInstance();
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice())
        ++n;
    return n;
}

void PickModel(DeviceInfoPage &dialog, int vendor)
{
    // Looks up the combo entry whose data is the vendor number.
    const int index = dialog.m_cmbDevModel->findData(vendor);
    QVERIFY(index >= 0);
    dialog.m_cmbDevModel->setCurrentIndex(index);
    // The slot is also called directly because setCurrentIndex emits no change when that index is
    // already current. modelDefaults picks vendor 4 twice and needs the defaults reloaded the
    // second time.
    dialog.slot_onCmbDevModel(index);
}


// The id of the device stored under that address, 0 when none.
int FindByAddress(const char *key)
{
    return CDataCenter::GetInstance()->FindDeviceByAddress(key).Id();
}

} // namespace

// Each test builds its own World. Prompts collects the texts the dialog would show, and each test
// expects either none or exactly one.
class TestDeviceInfoPage : public QObject
{
    Q_OBJECT
private slots:
    void refusesInOrder_data();
    void refusesInOrder();
    void addsAddressDevice();
    void addsCloudDevice();
    void userOtherThanAdministratorIsRefused();
    void modelDefaults();
    void oemDefaultPort();
    void editKeepsWhatItDoesNotShow();
    void foundDeviceAlreadyStored();
    void readOnlyPortNeverBlocksTheSave_data();
    void readOnlyPortNeverBlocksTheSave();
    void noCurrentGroupStoresZero();
    void cancelStoresNothing();
    void editsBoundTheirBytes_data();
    void editsBoundTheirBytes();
};

void TestDeviceInfoPage::refusesInOrder_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("cloudId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prompt");
    // Both the address and the name are empty, yet only the address prompt shows, so the address
    // is checked before the name.
    QTest::newRow("no address before no name") << 0 << "" << "37777" << "" << "" << "Tip.DomainName or Ip address error";
    // Three spaces count as no address.
    QTest::newRow("blank address") << 1 << "   " << "37777" << "" << "X" << "Tip.DomainName or Ip address error";
    // A name of one space is refused, so the name is trimmed before the check.
    QTest::newRow("no name") << 0 << "10.9.0.1" << "37777" << "" << " " << "Tip.Name cann't be null";
    QTest::newRow("empty port") << 0 << "10.9.0.1" << "" << "" << "X" << "Tip.Port cann't be null";
    // A port must be all digits within 1..65535. "34a", 0 and 65536 get the same prompt as an
    // empty port.
    QTest::newRow("port with a letter") << 0 << "10.9.0.1" << "34a" << "" << "X" << "Tip.Port cann't be null";
    QTest::newRow("port 0") << 0 << "10.9.0.1" << "0" << "" << "X" << "Tip.Port cann't be null";
    QTest::newRow("port 65536") << 0 << "10.9.0.1" << "65536" << "" << "X" << "Tip.Port cann't be null";
    // Login type 3 takes a cloud id instead, so the empty address and port raise nothing and the
    // serial prompt shows.
    QTest::newRow("no cloud id") << 3 << "" << "" << "" << "X" << "Tip.Serial Num cann't be null";
}

void TestDeviceInfoPage::refusesInOrder()
{
    QFETCH(int, login);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, cloudId);
    QFETCH(QString, name);
    QFETCH(QString, prompt);
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    const QByteArray before = world.SavedXml();
    const int devices = NewDeviceCount();

    DeviceInfoPage dialog(nullptr, world.PageServices());
    // Group 0, no record and not from search open the dialog in new mode.
    dialog.SetDeviceInfo(0, nullptr, false);
    dialog.m_cmbLoginType->setCurrentIndex(dialog.m_cmbLoginType->findData(login));
    dialog.m_devIp->setText(address);
    dialog.m_devPort->setText(port);
    dialog.m_macAdd->setText(cloudId);
    dialog.m_devName->setText(name);
    // onOkClicked runs the checks and the save directly, without exec.
    dialog.onOkClicked();

    // Exactly one prompt shows, so the checks stop at the first failure.
    QCOMPARE(prompts.texts, QStringList{prompt});
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(NewDeviceCount(), devices);
    // A refusal leaves the saved XML, the device count and the log untouched.
    QCOMPARE(world.SavedXml(), before);
    QCOMPARE(world.Logs(), QStringList());
}

void TestDeviceInfoPage::addsAddressDevice()
{
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    DeviceInfoPage dialog(nullptr, world.PageServices());
    dialog.SetDeviceInfo(0, nullptr, false);
    QCOMPARE(dialog.Mode(), int(DeviceInfoPage::MODE_NEW));
    // A new device starts with port 34567 and user admin.
    QCOMPARE(dialog.m_devPort->text(), QStringLiteral("34567"));
    QCOMPARE(dialog.m_userName->text(), QStringLiteral("admin"));
    dialog.m_cmbLoginType->setCurrentIndex(dialog.m_cmbLoginType->findData(int(LOGIN_TYPE_DOMAIN)));
    // Runs of whitespace are collapsed and trimmed, so "  New   gate " is stored as "New gate".
    // The password keeps its spaces.
    dialog.m_devName->setText(QStringLiteral("  New   gate "));
    dialog.m_devIp->setText(QStringLiteral("gate.example.net"));
    dialog.m_devPort->setText(QStringLiteral("8001"));
    dialog.m_passWord->setText(QStringLiteral(" p w "));
    dialog.m_cmbDevType->setCurrentIndex(dialog.m_cmbDevType->findData(int(DEVICE_TYPE_NVR)));
    dialog.m_cmbGroupName->setCurrentIndex(dialog.m_cmbGroupName->findData(qlonglong(3)));
    dialog.onOkClicked();
    QVERIFY2(prompts.texts.isEmpty(), qPrintable(prompts.texts.join(QLatin1Char('|'))));
    QCOMPARE(dialog.result(), 1);

    // The device is stored under the typed address and port.
    const int id = FindByAddress("gate.example.net:8001");
    QVERIFY(id > 0);
    const DEVICE_INFO d = world.Device(id);
    QCOMPARE(QByteArray(d.szDevName), QByteArray("New gate"));
    QCOMPARE(QByteArray(d.szPassword), QByteArray(" p w "));
    QCOMPARE(d.nLoginType, int(LOGIN_TYPE_DOMAIN));
    QCOMPARE(d.nDevType, int(DEVICE_TYPE_NVR));
    // The chosen group's data, 3, becomes nOrgID.
    QCOMPARE(d.nOrgID, 3);
    QVERIFY(world.SavedXml().contains("gate.example.net"));
    QCOMPARE(world.Logs(), QStringList{QStringLiteral("Tip.Add device,Ip:gate.example.net")});
}

void TestDeviceInfoPage::addsCloudDevice()
{
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    DeviceInfoPage dialog(nullptr, world.PageServices());
    dialog.SetDeviceInfo(0, nullptr, false);
    dialog.m_devIp->setText(QStringLiteral("10.1.1.1"));
    dialog.m_cmbLoginType->setCurrentIndex(dialog.m_cmbLoginType->findData(int(LOGIN_TYPE_P2P_V1)));
    // The address and port give way to the cloud id.
    QVERIFY(dialog.m_devIp->isHidden() && dialog.m_devPort->isHidden());
    QCOMPARE(dialog.m_devPort->text(), QString());
    QCOMPARE(dialog.m_macAdd->text(), QString());
    QVERIFY(dialog.m_macAdd->isEnabled());
    dialog.m_macAdd->setText(QStringLiteral("CID-0001"));
    dialog.m_devName->setText(QStringLiteral("Sky"));
    dialog.onOkClicked();
    QVERIFY2(prompts.texts.isEmpty(), qPrintable(prompts.texts.join(QLatin1Char('|'))));
    // The cloud id is stored as the address with port 0, and szMac stays empty.
    const int id = FindByAddress("CID-0001:0");
    QVERIFY(id > 0);
    const DEVICE_INFO d = world.Device(id);
    QCOMPARE(d.nLoginType, int(LOGIN_TYPE_P2P_V1));
    QCOMPARE(d.nPort, 0);
    QCOMPARE(QByteArray(d.szMac), QByteArray());
    // The log names the cloud id instead of an address.
    QCOMPARE(world.Logs(), QStringList{QStringLiteral("Tip.Add device,CloudID:CID-0001")});
}

void TestDeviceInfoPage::userOtherThanAdministratorIsRefused()
{
    World world;
    QVERIFY(world.SetUp());
    const QByteArray before = world.SavedXml();
    const int count = NewDeviceCount();
    // A user whose device file keeps only ids of the administrator's devices.
    CDataCenter::GetInstance()->SetUserName(QStringLiteral("guard"));
    devtest::Prompts prompts;
    DeviceInfoPage dialog(nullptr, world.PageServices());
    dialog.SetDeviceInfo(0, nullptr, false);
    dialog.m_devName->setText(QStringLiteral("Porch"));
    dialog.m_devIp->setText(QStringLiteral("10.9.0.9"));
    dialog.m_devPort->setText(QStringLiteral("8001"));
    dialog.onOkClicked();
    const QStringList texts = prompts.texts;
    // The user name is restored before any check, so a failing QCOMPARE cannot leave later tests
    // running as "guard".
    CDataCenter::GetInstance()->SetUserName(QStringLiteral("admin"));

    // Only the administrator prompt shows.
    QCOMPARE(texts, QStringList{QStringLiteral("Tip.Only the administrator can add devices!")});
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(NewDeviceCount(), count);
    QCOMPARE(FindByAddress("10.9.0.9:8001"), 0);
    QCOMPARE(world.SavedXml(), before);
    QCOMPARE(world.Logs(), QStringList());
}

void TestDeviceInfoPage::modelDefaults()
{
    World world;
    QVERIFY(world.SetUp());
    DeviceInfoPage dialog(nullptr, world.PageServices());
    dialog.SetDeviceInfo(0, nullptr, false);
    // From the table of the shipped Config.ini.
    PickModel(dialog, 4);
    QCOMPARE(dialog.m_userName->text(), QStringLiteral("admin"));
    QCOMPARE(dialog.m_passWord->text(), QStringLiteral("70953"));
    QCOMPARE(dialog.m_devPort->text(), QStringLiteral("8000"));
    PickModel(dialog, 1);
    // Vendor 1 forces type IPC and disables the type box; picking vendor 0 enables it again.
    QCOMPARE(dialog.m_cmbDevType->currentData().toInt(), int(DEVICE_TYPE_IPC));
    QVERIFY(!dialog.m_cmbDevType->isEnabled());
    QCOMPARE(dialog.m_passWord->text(), QString());
    QCOMPARE(dialog.m_devPort->text(), QStringLiteral("34567"));
    PickModel(dialog, 0);
    QVERIFY(dialog.m_cmbDevType->isEnabled());

    // The table is the installation's: a changed value is taken, a missing
    // password is none.
    QSettings config(world.Dir() + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    // Config.ini is read again on each pick, so the 8100 written here appears at the next pick of
    // vendor 4.
    config.setValue(QStringLiteral("DeviceModels/Vendor4Port"), 8100);
    config.remove(QStringLiteral("DeviceModels/Vendor3Password"));
    config.sync();
    PickModel(dialog, 4);
    QCOMPARE(dialog.m_devPort->text(), QStringLiteral("8100"));
    PickModel(dialog, 3);
    // With Vendor3Password removed the password is empty, while the port still comes from the
    // table.
    QCOMPARE(dialog.m_passWord->text(), QString());
    QCOMPARE(dialog.m_devPort->text(), QStringLiteral("37777"));
}

void TestDeviceInfoPage::oemDefaultPort()
{
    World world;
    QVERIFY(world.SetUp());
    // OEM type 2 changes a new device's default port to 3333. It is set back to 0 when the test
    // ends.
    world.window->Context()->nOemType = 2;
    DeviceInfoPage dialog(nullptr, world.PageServices());
    dialog.SetDeviceInfo(0, nullptr, false);
    QCOMPARE(dialog.m_devPort->text(), QStringLiteral("3333"));
    world.window->Context()->nOemType = 0;
}

void TestDeviceInfoPage::editKeepsWhatItDoesNotShow()
{
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    DEVICE_INFO stored = world.Device(5);
    DeviceInfoPage dialog(nullptr, world.PageServices());
    dialog.SetDeviceInfo(0, &stored, false);
    QCOMPARE(dialog.Mode(), int(DeviceInfoPage::MODE_EDIT));
    // A stored record opens in edit mode with its address, login type and group locked.
    QVERIFY(!dialog.m_devIp->isEnabled() && !dialog.m_cmbLoginType->isEnabled() && !dialog.m_cmbGroupName->isEnabled());
    dialog.m_devName->setText(QStringLiteral("Gate 2"));
    // Picking vendor 4 brings its password 70953 and port 8000 into the save, while the group,
    // login type and channel counts come from the stored record.
    PickModel(dialog, 4);
    dialog.onOkClicked();
    QVERIFY2(prompts.texts.isEmpty(), qPrintable(prompts.texts.join(QLatin1Char('|'))));
    QCOMPARE(dialog.result(), 1);
    const DEVICE_INFO d = world.Device(5);
    QCOMPARE(QByteArray(d.szDevName), QByteArray("Gate 2"));
    QCOMPARE(QByteArray(d.szAddress), QByteArray("10.0.0.5"));
    QCOMPARE(QByteArray(d.szPassword), QByteArray("70953"));
    QCOMPARE(d.nPort, 8000);
    QCOMPARE(d.nDevFac, 4);
    QCOMPARE(d.nOrgID, 1);
    QCOMPARE(d.nLoginType, int(LOGIN_TYPE_IP));
    QCOMPARE(d.nTotalChannel, 4);
    QCOMPARE(d.nAlarmInChannel, 4);
    QCOMPARE(world.Logs(), QStringList{QStringLiteral("Tip.Edit device,Ip:10.0.0.5")});

    // A device without a name shows its address there, and saving stores it;
    // its type is shown by name (type 9 is no type: none chosen, DVR stored).
    DEVICE_INFO unnamed = world.Device(6);
    DeviceInfoPage second(nullptr, world.PageServices());
    second.SetDeviceInfo(0, &unnamed, false);
    QCOMPARE(second.m_devName->text(), QStringLiteral("10.0.0.6"));
    second.onOkClicked();
    QCOMPARE(QByteArray(world.Device(6).szDevName), QByteArray("10.0.0.6"));

    DEVICE_INFO nvr = world.Device(10);
    DeviceInfoPage third(nullptr, world.PageServices());
    third.SetDeviceInfo(0, &nvr, false);
    QCOMPARE(third.m_cmbDevType->currentText(), QStringLiteral("Dev.NVR"));
}

void TestDeviceInfoPage::foundDeviceAlreadyStored()
{
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    DEVICE_INFO found;
    // A found device with stored device 5's address but port 37777 is refused as a duplicate.
    CopyFixedText(found.szAddress, "10.0.0.5");
    found.nPort = 37777;
    CopyFixedText(found.szUserName, "admin");
    DeviceInfoPage dialog(nullptr, world.PageServices());
    // true marks the record as found by search. The model and address are locked, and the name is
    // filled from the address.
    dialog.SetDeviceInfo(0, &found, true);
    QCOMPARE(dialog.Mode(), int(DeviceInfoPage::MODE_FOUND));
    QVERIFY(!dialog.m_cmbDevModel->isEnabled() && !dialog.m_devIp->isEnabled());
    QCOMPARE(dialog.m_devName->text(), QStringLiteral("10.0.0.5"));
    dialog.onOkClicked();
    QCOMPARE(prompts.texts, QStringList{QStringLiteral("Tip.The device name or the devIp has already exist!")});
    QCOMPARE(dialog.result(), 0);

    // A new address goes in, logged by its address; the caller gets the
    // record back with id 0.
    CopyFixedText(found.szAddress, "10.0.0.77");
    DeviceInfoPage fresh(nullptr, world.PageServices());
    fresh.SetDeviceInfo(0, &found, true);
    fresh.onOkClicked();
    QCOMPARE(fresh.result(), 1);
    // The caller gets the record back with id 0.
    QCOMPARE(fresh.Record().nID, 0);
    QVERIFY(FindByAddress("10.0.0.77:37777") > 0);
    const QStringList logs = world.Logs();
    QVERIFY2(logs == QStringList{QStringLiteral("Tip.Add device,Ip:10.0.0.77")}, qPrintable(logs.join(QLatin1Char('|'))));
}

// A found or stored device shows its port disabled: whatever it reads, the
// save goes through and keeps it.
void TestDeviceInfoPage::readOnlyPortNeverBlocksTheSave_data()
{
    QTest::addColumn<bool>("fromSearch");
    QTest::addColumn<int>("port");
    QTest::newRow("found, port 0") << true << 0;
    // 65536 is a port that refusesInOrder rejects, yet it passes here because the port field is
    // disabled and is not checked.
    QTest::newRow("found, port 65536") << true << 65536;
    QTest::newRow("stored, port 0") << false << 0;
}

void TestDeviceInfoPage::readOnlyPortNeverBlocksTheSave()
{
    QFETCH(bool, fromSearch);
    QFETCH(int, port);
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    DEVICE_INFO device;
    CopyFixedText(device.szAddress, "10.0.0.88");
    CopyFixedText(device.szDevName, "Porch");
    CopyFixedText(device.szUserName, "admin");
    device.nPort = port;
    if (!fromSearch) {
        // AddDevice returns 0 on success. The record is read back through its address key to get
        // its id.
        QCOMPARE(world.window->AddDevice(device), 0);
        device = world.Device(FindByAddress(QByteArray("10.0.0.88:" + QByteArray::number(port)).constData()));
        QVERIFY(device.nID > 0);
        QCOMPARE(device.nPort, port);
    }
    DeviceInfoPage dialog(nullptr, world.PageServices());
    dialog.SetDeviceInfo(0, &device, fromSearch);
    QVERIFY(!dialog.m_devPort->isEnabled());
    QCOMPARE(dialog.m_devPort->text(), QString::number(port));
    dialog.m_devName->setText(QStringLiteral("Porch 2"));
    dialog.onOkClicked();
    QVERIFY2(prompts.texts.isEmpty(), qPrintable(prompts.texts.join(QLatin1Char('|'))));
    QCOMPARE(dialog.result(), 1);
    const DEVICE_INFO saved = world.Device(FindByAddress(QByteArray("10.0.0.88:" + QByteArray::number(port)).constData()));
    QCOMPARE(QByteArray(saved.szDevName), QByteArray("Porch 2"));
    // The port is saved exactly as it was, even when it is 0.
    QCOMPARE(saved.nPort, port);
}

void TestDeviceInfoPage::noCurrentGroupStoresZero()
{
    World world;
    QVERIFY(world.SetUp());
    devtest::Prompts prompts;
    DeviceInfoPage dialog(nullptr, world.PageServices());
    dialog.SetDeviceInfo(77, nullptr, false);  // no such group: an empty list
    QCOMPARE(dialog.m_cmbGroupName->count(), 0);
    dialog.m_devIp->setText(QStringLiteral("10.5.5.5"));
    dialog.m_devName->setText(QStringLiteral("Zero"));
    dialog.onOkClicked();
    QVERIFY2(prompts.texts.isEmpty(), qPrintable(prompts.texts.join(QLatin1Char('|'))));
    // No group gives nOrgID 0. The untouched default port 34567 is part of the key.
    QCOMPARE(world.Device(FindByAddress("10.5.5.5:34567")).nOrgID, 0);
}

void TestDeviceInfoPage::cancelStoresNothing()
{
    World world;
    QVERIFY(world.SetUp());
    const QByteArray before = world.SavedXml();
    DeviceInfoPage dialog(nullptr, world.PageServices());
    dialog.SetDeviceInfo(0, nullptr, false);
    dialog.m_devIp->setText(QStringLiteral("10.6.6.6"));
    dialog.m_devName->setText(QStringLiteral("Never"));
    // Cancel through the button stores and logs nothing.
    dialog.m_btnCancel->click();
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(FindByAddress("10.6.6.6:34567"), 0);
    QCOMPARE(world.SavedXml(), before);
    QCOMPARE(world.Logs(), QStringList());
}

void TestDeviceInfoPage::editsBoundTheirBytes_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("bytes");
    // Byte bounds: 63 for name, user and password, 255 for the address and 39 for the cloud
    // serial.
    QTest::newRow("name") << "name" << 63;
    QTest::newRow("user") << "user" << 63;
    QTest::newRow("password") << "password" << 63;
    QTest::newRow("address") << "address" << 255;
    QTest::newRow("serial") << "serial" << 39;
}

void TestDeviceInfoPage::editsBoundTheirBytes()
{
    QFETCH(QString, edit);
    QFETCH(int, bytes);
    World world;
    QVERIFY(world.SetUp());
    DeviceInfoPage dialog(nullptr, world.PageServices());
    QLineEdit *field = edit == "name"       ? dialog.m_devName
                       : edit == "user"     ? dialog.m_userName
                       : edit == "password" ? dialog.m_passWord
                       : edit == "address"  ? dialog.m_devIp
                                            : dialog.m_macAdd;
    QVERIFY(field->validator());
    // Two-byte characters up to the bound: an odd bound ends on one byte.
    QString fits = QString(bytes / 2, QChar(0xE9)) + (bytes % 2 ? QStringLiteral("a") : QString());
    int pos = 0;
    QCOMPARE(field->validator()->validate(fits, pos), QValidator::Acceptable);
    QString over = QString(bytes / 2 + 1, QChar(0xE9));
    QCOMPARE(field->validator()->validate(over, pos), QValidator::Invalid);
}

QTEST_MAIN(TestDeviceInfoPage)
#include "tst_deviceinfopage.moc"
