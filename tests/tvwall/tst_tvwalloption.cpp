// The TV-wall option pane (mode buttons over the device tree) and the tour
// form's source list (drops turned into channels, only after a good read).

#include "core/appcontext/AppContext.h"
#include "support/TvWallFixture.h"
#include "tvwall/TVWallOption.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace walltest;

using Rows = QList<QPair<int, int>>; // device id and channel, -1 the device row
// Needed so Rows can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Rows)

namespace {

// init stores the IPC camera under this id, and the expected "4/0" rows refer to it.
constexpr int kCamera = 4;

// The drag data of rows of the client's encoder model: a device row by its
// id, or channel `index` of that device.
std::unique_ptr<QMimeData> DragNodes(const QStandardItemModel &model, const Rows &rows)
{
    QModelIndexList indexes;
    // Each pair becomes either one channel row of that device or the device row itself, found by
    // node type and id.
    for (const auto &want : rows)
        indexes << (want.second >= 0 ? ChannelRow(model, want.first, want.second)
                                     : TreeRows(model, [&want](const Tree_Item_Node &n) {
                                           return n.type == TREE_NODE_DEVICE && n.id == want.first;
                                       }));
    // mimeData returns a new object, which the unique_ptr then owns.
    return std::unique_ptr<QMimeData>(model.mimeData(indexes));
}

QStringList Nodes(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy) {
        // The node is the signal's first argument, formatted as "id/index" to match the data rows.
        const Tree_Item_Node node = args.at(0).value<Tree_Item_Node>();
        out << QStringLiteral("%1/%2").arg(node.id).arg(node.index);
    }
    return out;
}

} // namespace

class TestTVWallOption : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        AddDevices();
        // The camera is added on top of the fixture's devices, so both recorder and camera rows
        // exist.
        treetest::AddDevice({kCamera, 1, "Lobby Camera", 1, DEVICE_TYPE_IPC});
    }
    void cleanup()
    {
        Settle();
        CDataCenter::ReleaseInstance();
    }
    void cleanupTestCase()
    {
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }

    void modeButtonsSwitchTheTree_data();
    void modeButtonsSwitchTheTree();
    void listTakesChannelsAfterAGoodRead_data();
    void listTakesChannelsAfterAGoodRead();
};

void TestTVWallOption::modeButtonsSwitchTheTree_data()
{
    QTest::addColumn<QStringList>("clicks"); // "wall" or "tour"
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<bool>("wallChecked");

    // Each click emits editModeChanged. Clicking the already checked wall button twice emits
    // twice, as the third row shows.
    QTest::newRow("tour") << QStringList{"tour"} << QList<int>{TOUR_CONFIG_MODE} << false;
    QTest::newRow("tour and back") << QStringList{"tour", "wall"}
                                   << QList<int>{TOUR_CONFIG_MODE, TVWALL_CONFIG_MODE} << true;
    QTest::newRow("checked one again") << QStringList{"wall", "wall"}
                                       << QList<int>{TVWALL_CONFIG_MODE, TVWALL_CONFIG_MODE} << true;
}

void TestTVWallOption::modeButtonsSwitchTheTree()
{
    QFETCH(QStringList, clicks);
    QFETCH(QList<int>, modes);
    QFETCH(bool, wallChecked);

    CTVWallOption pane;
    pane.show();
    // A new pane starts in wall mode, with the decoder model in its tree.
    QVERIFY(pane.wallModeButton()->isChecked());
    QCOMPARE(pane.deviceTree()->model(), pane.decoderModel());
    QCOMPARE(pane.wallModeButton()->text(), Text("TVWall.TVWallConfig"));
    QSignalSpy changed(&pane, &CTVWallOption::editModeChanged);
    for (const QString &c : clicks)
        (c == "wall" ? pane.wallModeButton() : pane.tourModeButton())->click();
    QList<int> seen;
    for (const QList<QVariant> &args : changed)
        seen << args.at(0).value<EDITMODE>();
    QCOMPARE(seen, modes);
    QCOMPARE(pane.wallModeButton()->isChecked(), wallChecked);
    QCOMPARE(pane.tourModeButton()->isChecked(), !wallChecked);
    QAbstractItemModel *expected = wallChecked ? static_cast<QAbstractItemModel *>(pane.decoderModel())
                                               : static_cast<QAbstractItemModel *>(pane.channelModel());
    QCOMPARE(pane.deviceTree()->model(), expected);

    // Shown again: the model of the checked button, no signal.
    pane.hide();
    pane.deviceTree()->setModel(nullptr);
    pane.show();
    QCOMPARE(pane.deviceTree()->model(), expected);
    QCOMPARE(changed.count(), modes.size());
}

void TestTVWallOption::listTakesChannelsAfterAGoodRead_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QStringList>("prompts");

    // Two recorder channels, then one camera channel; the expected nodes keep this drop order.
    const Rows three{{kRecorder, 2}, {kRecorder, 0}, {kCamera, 0}};
    const QStringList refused{QStringLiteral("Tip.Please select a channel!")};
    // With m_bDropEnabled false the drop is refused with the select-a-channel prompt, and nothing
    // is emitted.
    QTest::newRow("before a good read") << false << false << three << QStringList{} << refused;
    QTest::newRow("three channels in order")
        << true << false << three << QStringList{"3/2", "3/0", "4/0"} << QStringList{};
    // A device row of the camera is taken as its channel 0, while the recorder's device row gives
    // nothing.
    QTest::newRow("camera row as channel 0, recorder row skipped")
        << true << false << Rows{{kRecorder, -1}, {kCamera, -1}} << QStringList{"4/0"}
        << QStringList{};
    // Rows without the client's stamp are refused silently, with no prompt and no signal.
    QTest::newRow("another program's rows") << true << true << three << QStringList{} << QStringList{};
}

void TestTVWallOption::listTakesChannelsAfterAGoodRead()
{
    QFETCH(bool, allowed);
    QFETCH(bool, foreign);
    QFETCH(Rows, rows);
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, prompts);

    Prompts answered;
    CTVWallOption pane;
    CMyTreeForChTour list;
    list.m_bDropEnabled = allowed;
    list.show();
    QSignalSpy dropped(&list, &CMyTreeForChTour::itemDroped);
    std::unique_ptr<QMimeData> data = DragNodes(*pane.channelModel(), rows);
    if (foreign) {
        // The same rows without the client's token, as another program sends them.
        auto plain = std::make_unique<QMimeData>();
        // Only the standard item-model format is copied, so the client's own stamp is left behind.
        const QString format = QStringLiteral("application/x-qabstractitemmodeldatalist");
        plain->setData(format, data->data(format));
        data = std::move(plain);
    }
    // DropOn reports whether the list accepted the drop, which needs both the enabled flag and
    // client data.
    QCOMPARE(DropOn(list.viewport(), data.get()), allowed && !foreign);
    QCOMPARE(Nodes(dropped), nodes);
    QStringList expected;
    for (const QString &key : prompts)
        expected << Text(key.toUtf8().constData());
    QCOMPARE(answered.texts, expected);
    QCOMPARE(list.topLevelItemCount(), 0); // rows are the page's business
}

QTEST_MAIN(TestTVWallOption)
#include "tst_tvwalloption.moc"
