/*
 * Checks that a Tree_Item_Node survives a trip through a QVariant, both directly and inside a
 * QDataStream the way item-model drag data carries it. It also checks that a truncated stream
 * fails and leaves the node equal to a default-constructed one.
 */
#include "core/records/TreeItemNode.h"

#include <QDataStream>
#include <QtTest>

class TestTreeItemNode : public QObject
{
    Q_OBJECT
private slots:
    void variantHoldsTheNode();
    void streamsByValue();
    void shortStreamGivesAnEmptyNode();
};

void TestTreeItemNode::variantHoldsTheNode()
{
    Tree_Item_Node node;
    node.type = TREE_NODE_ALARM_OUT;
    node.id = 12;
    node.index = 3;
    node.state = 1;
    Tree_Item_Node out;
    QVERIFY(TreeNodeFromVariant(TreeNodeToVariant(node), &out));
    QCOMPARE(out, node);
    // TreeNodeFromVariant reports a refusal by returning false, both for an empty QVariant and for
    // one holding a plain integer.
    QVERIFY(!TreeNodeFromVariant(QVariant(), &out));
    QVERIFY(!TreeNodeFromVariant(QVariant(qlonglong(0x7f001234)), &out)); // an address is no node
}

// Through a QVariant stream, as Qt's item-model drag format carries it.
void TestTreeItemNode::streamsByValue()
{
    Tree_Item_Node node;
    node.type = TREE_NODE_CHANNEL;
    node.id = 7;
    node.index = 2;
    node.state = 1;
    QByteArray bytes;
    {
        // The writing stream lives in its own block, so it is gone before a reading stream is
        // opened on the same bytes.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << TreeNodeToVariant(node);
    }
    QDataStream in(bytes);
    QVariant value;
    in >> value;
    Tree_Item_Node read;
    QVERIFY(TreeNodeFromVariant(value, &read));
    QCOMPARE(read, node);
}

void TestTreeItemNode::shortStreamGivesAnEmptyNode()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Two 32-bit values are fewer than a whole node needs, so reading runs out of data
        // partway.
        out << qint32(2) << qint32(7);
    }
    QDataStream in(bytes);
    Tree_Item_Node node;
    // The id is set to a non-default value first, to show that a failed read resets the whole node
    // rather than keeping earlier values.
    node.id = 99;
    in >> node;
    QVERIFY(in.status() != QDataStream::Ok);
    QCOMPARE(node, Tree_Item_Node());
}

QTEST_MAIN(TestTreeItemNode)
#include "tst_treeitemnode.moc"
