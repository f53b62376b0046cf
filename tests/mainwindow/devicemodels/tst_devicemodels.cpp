// The shared device model, the list-mode model and the filter proxy over the
// data center.

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "mainwindow/devicemodels/MyDeviceFilterModel.h"
#include "mainwindow/devicemodels/MyDeviceListModeModel.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "support/DeviceTreeFixture.h"

#include <QSignalSpy>
#include <QAbstractItemModelTester>
#include <QtTest>

using namespace treetest;

namespace {

// Flattens the model depth first into one string per row, indented two spaces per level and
// reading column 0 only, so a whole tree compares as one list; Site > North > Gate gives "Site", "
// North", "    Gate".
QStringList Rows(QAbstractItemModel *model, const QModelIndex &parent = QModelIndex(), int depth = 0)
{
    QStringList out;
    for (int i = 0; i < model->rowCount(parent); ++i) {
        const QModelIndex index = model->index(i, 0, parent);
        out.append(QString(depth * 2, QLatin1Char(' ')) + index.data().toString());
        out += Rows(model, index, depth + 1);
    }
    return out;
}

// Returns the first item anywhere in the tree whose text matches exactly, or nullptr when none
// does, so the fixture names a test looks up have to be unique.
QStandardItem *Find(QStandardItemModel *model, const QString &text)
{
    const QList<QStandardItem *> hits = model->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? nullptr : hits.first();
}

} // namespace

class TestDeviceModels : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and every data row, so each one starts with fresh singletons
    // and an empty data center; the filter proxy, which shows the shared model's rows, is released
    // before that model.
    void cleanup()
    {
        CMyDeviceFilterModel::Release();
        CMyDeviceListModel::DestroyInstance();
        CDataCenter::ReleaseInstance();
    }
    void cleanupTestCase()
    {
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }

    // An empty model grows the group chain down to the device, and the new group rows carry their
    // own group node.
    void addToEmptyModelBuildsTheGroupChainInOrder()
    {
        StandardGroups();
        CMyDeviceListModel model;
        QVERIFY(Rows(&model).isEmpty());
        QStringList inserted;
        // Records the first row of each insertion, which shows the order in which the chain was
        // built.
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &parent, int first, int) {
                    inserted << model.index(first, 0, parent).data().toString();
                });
        // The fixture record reads {device id, group id, name, channel count}; group 3 is Gate,
        // and the count of 2 gives Channel1 and Channel2.
        QVERIFY(AddDevice({10, 3, "Door", 2}));
        model.slot_AddDevice(10);
        // Channel rows may come in one insertion; the chain comes one by one.
        QCOMPARE(inserted.mid(0, 4), (QStringList{"Site", "North", "Gate", "Door"}));
        QCOMPARE(Rows(&model), (QStringList{"Site", "  North", "    Gate", "      Door", "        Channel1",
                                            "        Channel2"}));
        // TopItem is the first top-level row, here the Site group.
        QCOMPARE(model.TopItem(), model.item(0));
        // A group row's node carries the group type and the group's own id, 3 for Gate.
        const Tree_Item_Node gate = CDeviceTreeModelBase::NodeOf(Find(&model, "Gate"));
        QCOMPARE(gate.type, int(TREE_NODE_GROUP));
        QCOMPARE(gate.id, 3);
    }

    // Each row names the device to delete and the rows expected to remain; Hall is added to or
    // dropped from that list in the test itself.
    void deleteDevice_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("only device of a sub-sub-group: the emptied branch goes, the top stays")
            << 10 << QStringList{"Site", "  South", "    Yard", "    Shed"};
        QTest::newRow("one of two devices: only its row") << 20
            << QStringList{"Site", "  North", "    Gate", "      Door", "  South", "    Shed"};
        QTest::newRow("a device straight under the top group") << 30
            << QStringList{"Site", "  North", "    Gate", "      Door", "  South", "    Yard", "    Shed"};
    }
    void deleteDevice()
    {
        QFETCH(int, device);
        QFETCH(QStringList, left);
        StandardGroups();
        QVERIFY(AddDevice({10, 3, "Door", 0}));
        QVERIFY(AddDevice({20, 4, "Yard", 0}));
        QVERIFY(AddDevice({21, 4, "Shed", 0}));
        QVERIFY(AddDevice({30, 1, "Hall", 0}));
        CMyDeviceListModel model;
        // The group argument is 0 here, yet the expected rows show the device's row is still found
        // and removed.
        model.slot_DelDevice(device, 0);
        // Hall sits straight under Site and stays in every case but its own deletion.
        if (device != 30)
            left << "  Hall";
        else
            left.removeAll("  Hall");
        // The top-level device row comes last: the data center lists by id.
        QStringList rows = Rows(&model);
        // Sorting both lists compares row content without depending on sibling order; the
        // indentation still pins each row's depth.
        std::sort(rows.begin(), rows.end());
        std::sort(left.begin(), left.end());
        QCOMPARE(rows, left);
        // The top row survives every deletion, including one that empties a whole branch.
        QVERIFY(model.TopItem());
    }

    // The top group is never removed, whether its only device goes or a group deletion names the
    // top group itself.
    void onlyDeviceOfTheTopGroupLeavesTheTopRow()
    {
        AddGroup(1, 1, "Site");
        QVERIFY(AddDevice({5, 1, "Solo", 1}));
        CMyDeviceListModel model;
        model.slot_DelDevice(5, 1);
        QCOMPARE(Rows(&model), QStringList{"Site"});
        model.slot_DelGroup(1);
        QCOMPARE(Rows(&model), QStringList{"Site"});
    }

    void updateRebuildsChannelsOnlyWhenTheCountChanged()
    {
        StandardGroups();
        QVERIFY(AddDevice({10, 3, "Door", 2}));
        CMyDeviceListModel model;
        QStandardItem *door = Find(&model, "Door");
        QStandardItem *first = door->child(0);
        {
            // EditDevice changes the stored record through the callback; the name is emptied so
            // the update has to fall back to another label.
            CDataCenter::GetInstance()->EditDevice(10, [&](DEVICE_INFO &dev) {
                treetest::SetText(dev.szDevName, sizeof dev.szDevName, "");
            });
        }
        model.slot_UpDateDevice(10);
        // With an empty name, the device row shows the device's address instead.
        QCOMPARE(door->text(), QStringLiteral("10.0.0.1"));
        // The pointer is unchanged because the channel count stayed at 2, so the channel rows were
        // not rebuilt.
        QCOMPARE(door->child(0), first); // same count: rows kept
        {
            CDataCenter::GetInstance()->EditDevice(10, [&](DEVICE_INFO &dev) { dev.nTotalChannel = 3; });
        }
        model.slot_UpDateDevice(10);
        // The count went from 2 to 3, so the channels were rebuilt and the new third row takes the
        // default label Channel3.
        QCOMPARE(door->rowCount(), 3);
        QCOMPARE(door->child(2)->text(), QStringLiteral("Channel3"));
    }

    // Removal requested through the item-model API reports success but removes no row, and a drag
    // can only copy.
    void outsideRemovalChangesNothing()
    {
        StandardGroups();
        QVERIFY(AddDevice({10, 3, "Door", 2}));
        CMyDeviceListModel model;
        const QStringList before = Rows(&model);
        const QModelIndex door = Find(&model, "Door")->index();
        QVERIFY(model.removeRows(0, 1, door));
        QVERIFY(model.removeRows(0, 1));
        QVERIFY(model.removeRow(0, door.parent()));
        QCOMPARE(Rows(&model), before);
        QCOMPARE(model.supportedDragActions(), Qt::CopyAction);
    }

    void deviceFollowsAChangeOfGroup()
    {
        StandardGroups();
        QVERIFY(AddDevice({10, 3, "Door", 1}));
        QVERIFY(AddDevice({11, 4, "Yard", 1}));
        CMyDeviceListModel model;
        // The tester checks the model's consistency through the move and fails this test through
        // QtTest on any violation.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        {
            DEVICE_INFO edited;
            // The record is copied, edited and written back; ModifyDevice returning 0 is the
            // success value this check expects.
            QVERIFY(CDataCenter::GetInstance()->CopyDevice(10, &edited));
            edited.nOrgID = 4;
            treetest::SetText(edited.szDevName, sizeof edited.szDevName, "Renamed");
            treetest::SetText(edited.szAddress, sizeof edited.szAddress, "10.0.0.10");
            QCOMPARE(CDataCenter::GetInstance()->ModifyDevice(10, &edited), 0);
        }
        // The update moves Door under South (group 4) and renames it; North and Gate, now empty,
        // are removed while Site stays.
        model.slot_UpDateDevice(10);
        // The row moved under its new group; the groups it left empty went.
        QCOMPARE(Rows(&model), (QStringList{"Site", "  South", "    Yard", "      Channel1", "    Renamed",
                                            "      Channel1"}));
        // Found under the new group from now on, also by the old group's id.
        model.slot_DelDevice(10, 3);
        // The group passed is the old group 3, yet the device is still found and removed under
        // South.
        QCOMPARE(Rows(&model), (QStringList{"Site", "  South", "    Yard", "      Channel1"}));
    }

    void rowsAndFlags()
    {
        StandardGroups();
        QVERIFY(AddDevice({10, 3, "Door", 1}));
        QVERIFY(AddDevice({11, 3, "Wall", 0, DEVICE_TYPE_DECODER}));
        CMyDeviceListModel model;
        QStandardItem *gate = Find(&model, "Gate");
        QStandardItem *door = Find(&model, "Door");
        QStandardItem *wall = Find(&model, "Wall");
        QStandardItem *channel = door->child(0);
        // Each node type gets its own letter in DEVICE_FILTER_ROLE: group R, a default-type device
        // E, a decoder D, a channel C.
        QCOMPARE(gate->data(DEVICE_FILTER_ROLE).toString(), QStringLiteral("R"));
        QCOMPARE(door->data(DEVICE_FILTER_ROLE).toString(), QStringLiteral("E"));
        QCOMPARE(wall->data(DEVICE_FILTER_ROLE).toString(), QStringLiteral("D"));
        QCOMPARE(channel->data(DEVICE_FILTER_ROLE).toString(), QStringLiteral("C"));
        // Groups are neither editable nor draggable, devices are editable but not draggable, and
        // only channels can be dragged.
        QVERIFY(!(gate->flags() & (Qt::ItemIsEditable | Qt::ItemIsDragEnabled)));
        QVERIFY(door->flags() & Qt::ItemIsEditable);
        QVERIFY(!(door->flags() & Qt::ItemIsDragEnabled));
        QVERIFY(channel->flags() & Qt::ItemIsDragEnabled);
        // A channel's node holds the channel type, the owning device's id and the zero-based
        // channel number.
        const Tree_Item_Node node = Node(channel->index().data(TREE_NODE_ROLE));
        QCOMPARE(node.type, int(TREE_NODE_CHANNEL));
        QCOMPARE(node.id, 10);
        QCOMPARE(node.index, 0);
        // A view's edit changes only the text.
        QVERIFY(model.setData(door->index(), QStringLiteral("Edited")));
        const std::optional<DEVICE_INFO> dev = CDataCenter::GetInstance()->CopyDevice(10);
        QCOMPARE(QByteArray(dev->szDevName), QByteArray("Door"));
    }

    void channelNames()
    {
        AddGroup(1, 1, "Site");
        // Forty channels but only two stored names, which exercises both the stored names and the
        // default labels.
        QVERIFY(AddDevice({10, 1, "Big", 40}));
        // At build time an empty stored name falls back to the default label, as the Channel2
        // check shows.
        SetChannelNames(10, {"Front", ""});
        CMyDeviceListModel model;
        QStandardItem *big = Find(&model, "Big");
        QCOMPARE(big->child(0)->text(), QStringLiteral("Front"));
        QCOMPARE(big->child(1)->text(), QStringLiteral("Channel2"));
        QCOMPARE(big->child(39)->text(), QStringLiteral("Channel40"));

        // Only a device that has a row in the live tree is refreshed.
        SetChannelNames(10, {"Back", ""});
        // pTreeItem is still null here, so the refresh leaves the rows as they were.
        model.slot_RefreshChannelName(10);
        QCOMPARE(big->child(0)->text(), QStringLiteral("Front"));
        int marker = 0;
        {
            // The address of a local only makes pTreeItem non-null; it is reset to null below
            // before marker goes out of scope.
            CDataCenter::GetInstance()->EditDevice(10, [&](DEVICE_INFO &dev) { dev.pTreeItem = &marker; });
        }
        model.slot_RefreshChannelName(10);
        QCOMPARE(big->child(0)->text(), QStringLiteral("Back"));
        QCOMPARE(big->child(1)->text(), QString()); // the stored (empty) name
        QCOMPARE(big->child(32)->text(), QStringLiteral("Channel33")); // beyond the record
        {
            CDataCenter::GetInstance()->EditDevice(10, [&](DEVICE_INFO &dev) { dev.pTreeItem = nullptr; });
        }
    }

    // The mode is a bit set traced from the rows: 1 encoders, 2 decoders, 4 video channels, 8
    // alarm channels; channels show only under a device that is shown, so 8 alone shows nothing,
    // and 5 = 1|4 shows Cam with its four video channels.
    void listModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("2: decoders without children") << 2 << QStringList{"Site", "  Wall"};
        QTest::newRow("5: encoders with video channels") << 5
            << QStringList{"Site", "  Cam", "    Channel1", "    Channel2", "    Channel3", "    Channel4"};
        QTest::newRow("8: nothing") << 8 << QStringList{};
        QTest::newRow("1: encoders without children") << 1 << QStringList{"Site", "  Cam"};
        QTest::newRow("15: everything") << 15
            << QStringList{"Site", "  Cam", "    Channel1", "    Channel2", "    Channel3", "    Channel4",
                           "    AlarmChannel1", "    AlarmChannel2", "  Wall", "    Channel1", "    Channel2",
                           "    AlarmChannel1"};
    }
    void listModes()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, rows);
        AddGroup(1, 1, "Site");
        // The extra fields give the device type and the alarm-input count: four video channels and
        // two alarm channels.
        QVERIFY(AddDevice({10, 1, "Cam", 4, DEVICE_TYPE_DVR, 2}));
        QVERIFY(AddDevice({11, 1, "Wall", 2, DEVICE_TYPE_DECODER, 1}));
        CMyDeviceListModeModel model(mode);
        QCOMPARE(Rows(&model), rows);
        // The same rows when the mode is changed to it from another.
        CMyDeviceListModeModel other(mode == 8 ? 15 : 8);
        other.slot_changeListMode(mode);
        QCOMPARE(Rows(&other), rows);
    }

    void listModeNodesAndRefresh()
    {
        AddGroup(1, 1, "Site");
        QVERIFY(AddDevice({10, 1, "Cam", 4, DEVICE_TYPE_DVR, 2}));
        CMyDeviceListModeModel model(15);
        QStandardItem *cam = Find(&model, "Cam");
        // In list mode a device row is draggable but not editable, the reverse of the shared
        // model.
        QVERIFY(cam->flags() & Qt::ItemIsDragEnabled);
        QVERIFY(!(cam->flags() & Qt::ItemIsEditable));
        QCOMPARE(cam->rowCount(), 6);
        QList<int> states;
        for (int i = 0; i < 6; ++i)
            states << Node(cam->child(i)->data(TREE_NODE_ROLE)).state;
        // Video channels carry state 1 and alarm channels state 0.
        QCOMPARE(states, (QList<int>{1, 1, 1, 1, 0, 0}));
        QVERIFY(!cam->data(DEVICE_FILTER_ROLE).isValid());

        // Switching to the mode already in force removes no row and keeps the same item objects.
        QSignalSpy resets(&model, &QAbstractItemModel::rowsRemoved);
        QStandardItem *first = cam->child(0);
        model.slot_changeListMode(15);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(cam->child(0), first);

        // A refresh renames video channels; alarm inputs keep their labels.
        int marker = 0;
        {
            CDataCenter::GetInstance()->EditDevice(10, [&](DEVICE_INFO &dev) { dev.pTreeItem = &marker; });
        }
        // Six names are stored, but only the four video channel rows take them.
        SetChannelNames(10, {"A", "B", "C", "D", "E", "F"});
        model.slot_RefreshChannelName(10);
        QStringList texts;
        for (int i = 0; i < 6; ++i)
            texts << cam->child(i)->text();
        QCOMPARE(texts, (QStringList{"A", "B", "C", "D", "AlarmChannel1", "AlarmChannel2"}));
        {
            CDataCenter::GetInstance()->EditDevice(10, [&](DEVICE_INFO &dev) { dev.pTreeItem = nullptr; });
        }
        // A delete and an update under the list mode.
        QVERIFY(AddDevice({12, 1, "Other", 1}));
        // Other has the default device type and one channel, so once Cam is deleted it still shows
        // with its channel under mode 15.
        model.slot_AddDevice(12);
        model.slot_DelDevice(10, 1);
        QCOMPARE(Rows(&model), (QStringList{"Site", "  Other", "    Channel1"}));
    }

    // Traced from the rows, the filter bits are 1 groups, 2 encoders, 4 decoders and 8 channels;
    // without bit 1 nothing shows at all, and with 1|4 Wall appears without its channel because
    // bit 8 is clear.
    void filter_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("1|4: groups and decoders") << (1 | 4) << QStringList{"Site", "  Sub", "    Wall"};
        QTest::newRow("1|2|8: groups, encoders, channels") << (1 | 2 | 8)
            << QStringList{"Site", "  Sub", "    Cam", "      Channel1"};
        QTest::newRow("0: nothing") << 0 << QStringList{};
        QTest::newRow("without 1: nothing") << (2 | 4 | 8) << QStringList{};
    }
    void filter()
    {
        QFETCH(int, flags);
        QFETCH(QStringList, rows);
        AddGroup(1, 1, "Site");
        AddGroup(2, 1, "Sub");
        QVERIFY(AddDevice({10, 2, "Cam", 1}));
        QVERIFY(AddDevice({11, 2, "Wall", 1, DEVICE_TYPE_DECODER}));
        CMyDeviceFilterModel *proxy = CMyDeviceFilterModel::Instance();
        // Instance hands back the same proxy on each call.
        QCOMPARE(CMyDeviceFilterModel::Instance(), proxy);
        // Site, Sub, Cam, its channel, Wall and its channel make six rows.
        QCOMPARE(Rows(proxy).size(), 6); // no filter yet: every row
        proxy->SetFilterFlags(flags);
        QCOMPARE(Rows(proxy), rows);
        // Rows of the shared model show up at once, filtered.
        QVERIFY(AddDevice({12, 2, "Late", 1}));
        // The row is added to the shared model, not to the proxy, which picks it up through its
        // source.
        CMyDeviceListModel::Instance()->slot_AddDevice(12);
        if (flags == (1 | 2 | 8))
            QCOMPARE(Rows(proxy), (rows + QStringList{"    Late", "      Channel1"}));
        else
            QCOMPARE(Rows(proxy), rows);
        CMyDeviceListModel::Instance()->slot_DelDevice(12, 2);
        QCOMPARE(Rows(proxy), rows);
    }
};

// Generates main, which runs every private slot of the class as a test.
QTEST_MAIN(TestDeviceModels)
#include "tst_devicemodels.moc"
