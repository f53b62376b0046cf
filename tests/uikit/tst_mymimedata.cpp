#include "core/appcontext/AppContext.h"
#include "core/records/TreeItemNode.h"
#include "uikit/MyMimeData.h"

#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QPointer>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

namespace {

Tree_Item_Node Node(int type, int id, int index, int state = 0)
{
    Tree_Item_Node node;
    node.type = type;
    node.id = id;
    node.index = index;
    node.state = state;
    return node;
}

// A device tree that drags its current row's node with the client's payload,
// the way the live device tree does.
class NodeTreeView : public QTreeView
{
public:
    // What startDrag hands to the drag.
    MyMimeData *MakePayload() const
    {
        Tree_Item_Node node;
        if (!TreeNodeFromVariant(currentIndex().data(TREE_NODE_ROLE), &node))
            return nullptr;
        MyMimeData *payload = new MyMimeData;
        payload->SetDragItem(node);
        payload->setText(QStringLiteral("sssss"));
        return payload;
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        if (MyMimeData *payload = MakePayload())
            MyMimeData::StartDrag(this, payload, QIcon());
    }
};

// A device model whose drags carry the process token.
class StampingModel : public QStandardItemModel
{
public:
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        QMimeData *data = QStandardItemModel::mimeData(indexes);
        MyMimeData::StampClientData(data);
        return data;
    }
};

// A view that takes drops of the client's payload only.
class DropTarget : public QWidget
{
public:
    DropTarget() { setAcceptDrops(true); }
    QList<MyMimeData::Payload> dropped;
    int refused = 0;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override { Judge(e); }
    void dragMoveEvent(QDragMoveEvent *e) override { Judge(e); }
    void dropEvent(QDropEvent *e) override
    {
        MyMimeData::Payload payload;
        if (MyMimeData::ReadDrop(e, &payload)) {
            dropped << payload;
            e->setDropAction(Qt::MoveAction);
            e->accept();
        } else {
            ++refused;
            e->ignore();
        }
    }

private:
    void Judge(QDropEvent *e)
    {
        if (MyMimeData::ReadDrop(e, nullptr)) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
        } else {
            e->ignore();
        }
    }
};

// Bytes in the payload's value format with a token of another process.
QByteArray ForeignValues(const Tree_Item_Node &node)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << quint32(0x4f565844) << QByteArray(16, 'x') << qint32(MyMimeData::ITEM_TREE_NODE) << node << qint32(0);
    return bytes;
}

// Delivers a drag over `target` and a drop there, as the toolkit does.
bool DeliverDrop(QWidget *target, QMimeData *data)
{
    const QPoint pos(20, 20);
    QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted() && move.isAccepted() && drop.isAccepted() && drop.dropAction() == Qt::MoveAction;
}

} // namespace

class TestMyMimeData : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { CAppContext::DestroyInstance(); }
    void formats();
    void carriesValues();
    void dragBetweenTwoViews();
    void refusesForeignDrops_data();
    void refusesForeignDrops();
    void itemModelRowsCarryTheirNode();
    void dragWithoutDragSupportEnds();
};

void TestMyMimeData::formats()
{
    MyMimeData data;
    QVERIFY(data.hasFormat(QStringLiteral("mydata")));
    QVERIFY(!data.hasFormat(QStringLiteral("MyData")));
    QCOMPARE(data.Kind(), MyMimeData::ITEM_NONE);
    data.setText(QStringLiteral("Gate:1"));
    QVERIFY(!data.formats().contains(QStringLiteral("mydata")));
    QVERIFY(data.formats().contains(QStringLiteral("text/plain")));
    data.setData(QStringLiteral("MyData"), "x");
    QVERIFY(data.hasFormat(QStringLiteral("MyData")));
}

void TestMyMimeData::carriesValues()
{
    MyMimeData data;
    const Tree_Item_Node node = Node(TREE_NODE_CHANNEL, 7, 2, 1);
    data.SetDragItem(node);
    Tree_Item_Node out;
    QVERIFY(data.GetDragItem(&out));
    QCOMPARE(out, node);
    QVERIFY(!data.GetDragPicture(nullptr));

    MyMimeData::Payload payload;
    QVERIFY(MyMimeData::Read(&data, &payload));
    QCOMPARE(payload.kind, MyMimeData::ITEM_TREE_NODE);
    QCOMPARE(payload.node, node);

    data.SetDragPicture(10003);
    int picture = 0;
    QVERIFY(data.GetDragPicture(&picture));
    QCOMPARE(picture, 10003);
    QVERIFY(!data.GetDragItem(nullptr));
    QVERIFY(MyMimeData::Read(&data, &payload));
    QCOMPARE(payload.kind, MyMimeData::ITEM_MAP_PICTURE);
    QCOMPARE(payload.pictureId, 10003);
    QCOMPARE(payload.node, Tree_Item_Node());

    // An empty payload carries nothing to accept.
    MyMimeData empty;
    QVERIFY(!MyMimeData::Read(&empty, &payload));
}

// The source tree builds the payload of its current row; the other view
// takes the drop and finds the node's values, even after the source row is
// gone.
void TestMyMimeData::dragBetweenTwoViews()
{
    QStandardItemModel model;
    QStandardItem *channel = new QStandardItem(QStringLiteral("Gate:3"));
    channel->setData(TreeNodeToVariant(Node(TREE_NODE_CHANNEL, 7, 2, 1)), TREE_NODE_ROLE);
    model.appendRow(channel);
    NodeTreeView source;
    source.setModel(&model);
    source.setCurrentIndex(model.index(0, 0));
    DropTarget target;
    target.resize(200, 200);
    target.show();

    std::unique_ptr<MyMimeData> payload(source.MakePayload());
    QVERIFY(payload);
    model.clear(); // the dragged row is deleted while the drag runs
    QVERIFY(DeliverDrop(&target, payload.get()));
    QCOMPARE(target.dropped.size(), 1);
    QCOMPARE(target.dropped.first().kind, MyMimeData::ITEM_TREE_NODE);
    QCOMPARE(target.dropped.first().node, Node(TREE_NODE_CHANNEL, 7, 2, 1));
    QCOMPARE(target.dropped.first().text, QStringLiteral("sssss"));
    QCOMPARE(target.refused, 0);
}

void TestMyMimeData::refusesForeignDrops_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("the value format in another program's data") << "plain-values";
    QTest::newRow("another process's token") << "foreign-token";
    QTest::newRow("broken value bytes") << "broken";
    QTest::newRow("only the format name") << "name-only";
}

void TestMyMimeData::refusesForeignDrops()
{
    QFETCH(QString, kind);
    DropTarget target;
    target.resize(200, 200);
    target.show();
    std::unique_ptr<QMimeData> data;
    const Tree_Item_Node node = Node(TREE_NODE_DEVICE, 3, 0);
    if (kind == QLatin1String("plain-values")) {
        // Exactly what a payload of this process holds, but not a payload.
        MyMimeData own;
        own.SetDragItem(node);
        data.reset(new QMimeData);
        data->setData(MyMimeData::ValueFormat(), own.data(MyMimeData::ValueFormat()));
    } else if (kind == QLatin1String("foreign-token")) {
        auto *payload = new MyMimeData;
        payload->SetDragItem(node);
        payload->setData(MyMimeData::ValueFormat(), ForeignValues(node));
        data.reset(payload);
    } else if (kind == QLatin1String("broken")) {
        auto *payload = new MyMimeData;
        payload->setData(MyMimeData::ValueFormat(), QByteArray("\x4f\x56", 2));
        data.reset(payload);
    } else {
        data.reset(new QMimeData);
        data->setData(MyMimeData::Format(), QByteArray("12345678"));
    }
    MyMimeData::Payload payload;
    QVERIFY(!MyMimeData::Read(data.get(), &payload));
    QVERIFY(!DeliverDrop(&target, data.get()));
    QCOMPARE(target.dropped.size(), 0);
}

// Rows dragged out of a device model carry their node by value in Qt's
// item-model format; they count only when they come from the client.
void TestMyMimeData::itemModelRowsCarryTheirNode()
{
    StampingModel model;
    QStandardItem *device = new QStandardItem(QStringLiteral("Gate"));
    device->setData(TreeNodeToVariant(Node(TREE_NODE_DEVICE, 7, 0)), TREE_NODE_ROLE);
    QStandardItem *channel = new QStandardItem(QStringLiteral("Channel3"));
    channel->setData(TreeNodeToVariant(Node(TREE_NODE_CHANNEL, 7, 2, 1)), TREE_NODE_ROLE);
    device->appendRow(channel);
    QStandardItem *plain = new QStandardItem(QStringLiteral("no node"));
    model.appendRow(device);
    model.appendRow(plain);

    std::unique_ptr<QMimeData> data(model.mimeData({channel->index(), plain->index(), device->index()}));
    QDropEvent drop(QPointF(1, 1), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QVERIFY(MyMimeData::IsFromClient(&drop));
    const QList<Tree_Item_Node> nodes = MyMimeData::DroppedTreeNodes(&drop);
    QCOMPARE(nodes.size(), 2);
    QCOMPARE(nodes.at(0), Node(TREE_NODE_CHANNEL, 7, 2, 1));
    QCOMPARE(nodes.at(1), Node(TREE_NODE_DEVICE, 7, 0));

    // The same rows from another program: no token, no source widget.
    std::unique_ptr<QMimeData> foreign(new QMimeData);
    const QString format = QStringLiteral("application/x-qabstractitemmodeldatalist");
    foreign->setData(format, data->data(format));
    QDropEvent foreignDrop(QPointF(1, 1), Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!MyMimeData::IsFromClient(&foreignDrop));
    QVERIFY(MyMimeData::DroppedTreeNodes(&foreignDrop).isEmpty());
    foreign->setData(MyMimeData::TokenFormat(), QByteArray(16, 'x'));
    QVERIFY(MyMimeData::DroppedTreeNodes(&foreignDrop).isEmpty());

    // The client's own payload gives its node too.
    MyMimeData own;
    own.SetDragItem(Node(TREE_NODE_ALARM_OUT, 4, 1, 1));
    QDropEvent ownDrop(QPointF(1, 1), Qt::MoveAction, &own, Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(MyMimeData::DroppedTreeNodes(&ownDrop), QList<Tree_Item_Node>{Node(TREE_NODE_ALARM_OUT, 4, 1, 1)});
}

// Where the platform offers no drag (as here), a drag ends at once and the
// payload is freed with it.
void TestMyMimeData::dragWithoutDragSupportEnds()
{
    QWidget source;
    QPointer<MyMimeData> payload = new MyMimeData;
    payload->SetDragPicture(10001);
    MyMimeData::StartDrag(&source, payload, QIcon());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(payload.isNull());
    QCOMPARE(MyMimeData::StartDrag(nullptr, new MyMimeData, QIcon()), Qt::IgnoreAction);
}

QTEST_MAIN(TestMyMimeData)
#include "tst_mymimedata.moc"
