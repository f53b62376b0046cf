// The device-rights tree: group chains made on demand, removals that take
// emptied groups along (never the top group), check boxes, and a device that
// changed group.
#include "accounts/UserDeviceModel.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "support/DeviceTreeFixture.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace treetest;

// Each test builds its own groups and devices through the fixture and then a fresh model.
// QAbstractItemModelTester reports any break of the model rules as a test failure.
class TestUserDeviceModel : public QObject
{
    Q_OBJECT
private slots:
    // Releasing the data center drops the groups and devices, so the next test starts empty.
    void cleanup() { CDataCenter::ReleaseInstance(); }
    void cleanupTestCase()
    {
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }

    void buildsChainsAndCheckableRows()
    {
        StandardGroups();
        QVERIFY(AddDevice({10, 3, "Cam", 2}));
        QVERIFY(AddDevice({11, 4, "", 1, DEVICE_TYPE_DVR, 0, 0, 0, "10.0.0.9"}));
        CUserDeviceModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Rows indents two spaces per level: Cam sits under Gate, Gate under North, and North
        // under the top group Site.
        QCOMPARE(Rows(&model), QStringList({"Site", "  North", "    Gate", "      Cam", "  South", "    10.0.0.9"}));
        QStandardItem *cam = model.FindDeviceItem(10, 3);
        QVERIFY(cam);
        QVERIFY(cam->isCheckable());
        QVERIFY(!(cam->flags() & Qt::ItemIsDragEnabled));
        // Device rows have no children.
        QCOMPARE(cam->rowCount(), 0); // no channel rows
        QCOMPARE(CDeviceTreeModelBase::NodeOf(model.TopItem()).type, int(TREE_NODE_GROUP));
        QVERIFY(model.TopItem()->isCheckable());
        QCOMPARE(CUserDeviceModel::ChildItem(model.TopItem(), 1)->text(), QStringLiteral("South"));
        // ChildItem returns null past the last child and for a null parent.
        QVERIFY(!CUserDeviceModel::ChildItem(model.TopItem(), 2));
        QVERIFY(!CUserDeviceModel::ChildItem(nullptr, 0));

        cam->setCheckState(Qt::Checked);
        model.TopItem()->setCheckState(Qt::Checked);
        // UncheckAll clears a device and the top group alike.
        model.UncheckAll();
        QCOMPARE(cam->checkState(), Qt::Unchecked);
        QCOMPARE(model.TopItem()->checkState(), Qt::Unchecked);
    }

    void removals_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("groupId");
        QTest::addColumn<QStringList>("rows");
        // Removing A, the only device of Gate, also removes Gate and then North, since both are
        // left empty.
        QTest::newRow("only device of a sub-sub-group")
            << false << 10 << 3 << QStringList({"Site", "  South", "    B", "    C"});
        // Removing C leaves B, so South stays.
        QTest::newRow("one of two devices")
            << false << 12 << 4 << QStringList({"Site", "  North", "    Gate", "      A", "  South", "    B"});
        QTest::newRow("sub-group") << true << 2 << 0 << QStringList({"Site", "  South", "    B", "    C"});
        // Deleting the top group removes everything under it but keeps the Site row itself.
        QTest::newRow("top group keeps its row") << true << 1 << 0 << QStringList({"Site"});
        // An unknown device id changes nothing.
        QTest::newRow("unknown device") << false << 99 << 4
                                        << QStringList({"Site", "  North", "    Gate", "      A", "  South", "    B", "    C"});
    }
    void removals()
    {
        QFETCH(bool, group);
        QFETCH(int, id);
        QFETCH(int, groupId);
        QFETCH(QStringList, rows);
        StandardGroups();
        QVERIFY(AddDevice({10, 3, "A", 1}));
        QVERIFY(AddDevice({11, 4, "B", 1}));
        QVERIFY(AddDevice({12, 4, "C", 1}));
        CUserDeviceModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (group)
            model.slot_DelGroup(id);
        else
            model.slot_DelDevice(id, groupId);
        QCOMPARE(Rows(&model), rows);
        // A top item remains in every case.
        QVERIFY(model.TopItem());
    }

    void movedDeviceIsFoundUnderItsNewGroup()
    {
        StandardGroups();
        QVERIFY(AddDevice({10, 3, "A", 1, DEVICE_TYPE_DVR, 0, 0, 0, "10.0.0.10"}));
        QVERIFY(AddDevice({11, 4, "B", 1, DEVICE_TYPE_DVR, 0, 0, 0, "10.0.0.11"}));
        CUserDeviceModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        DEVICE_INFO moved;
        QVERIFY(CDataCenter::GetInstance()->CopyDevice(10, &moved));
        // Device A moves from group 3 to group 4, and ModifyDevice must return 0 for the change.
        moved.nOrgID = 4;
        QCOMPARE(CDataCenter::GetInstance()->ModifyDevice(10, &moved), 0);
        // Found before the tree follows the move, and then under its new group.
        QVERIFY(model.FindDeviceItem(10, 4));
        // After the update A sits under South, and the now empty Gate and North are gone.
        model.slot_UpDateDevice(10);
        QStandardItem *item = model.FindDeviceItem(10, 4);
        QVERIFY(item);
        QCOMPARE(CDeviceTreeModelBase::NodeOf(item->parent()).id, 4);
        // A is listed after B under South.
        QCOMPARE(Rows(&model), QStringList({"Site", "  South", "    B", "    A"}));
    }
};

QTEST_MAIN(TestUserDeviceModel)
#include "tst_userdevicemodel.moc"
