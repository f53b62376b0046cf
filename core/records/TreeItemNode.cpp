/*
 * Streams a Tree_Item_Node as four qint32 values and wraps it in a QVariant. Both conversion
 * functions register the meta type and stream operators first, so a node can be stored in item
 * data or dragged without any earlier set-up.
 */
#include "core/records/TreeItemNode.h"

#include <QDataStream>

QDataStream &operator<<(QDataStream &out, const Tree_Item_Node &node)
{
    out << qint32(node.type) << qint32(node.id) << qint32(node.index) << qint32(node.state);
    return out;
}

QDataStream &operator>>(QDataStream &in, Tree_Item_Node &node)
{
    qint32 type = 0;
    qint32 id = 0;
    qint32 index = 0;
    qint32 state = 0;
    in >> type >> id >> index >> state;
    // Fields are read into locals and copied only while the stream stays Ok, so a short read
    // leaves a zero node.
    node = Tree_Item_Node();
    if (in.status() == QDataStream::Ok) {
        node.type = type;
        node.id = id;
        node.index = index;
        node.state = state;
    }
    return in;
}

void RegisterTreeItemNode()
{
    // Function-local static: registered exactly once, thread-safe.
    static const int registered = [] {
        qRegisterMetaTypeStreamOperators<Tree_Item_Node>("Tree_Item_Node");
        // The stream operators are registered as well, because the item-model drag format writes
        // QVariants through them.
        return qRegisterMetaType<Tree_Item_Node>("Tree_Item_Node");
    }();
    Q_UNUSED(registered);
}

QVariant TreeNodeToVariant(const Tree_Item_Node &node)
{
    RegisterTreeItemNode();
    return QVariant::fromValue(node);
}

bool TreeNodeFromVariant(const QVariant &value, Tree_Item_Node *out)
{
    RegisterTreeItemNode();
    // Only an exact type match counts; otherwise out is left untouched, and a null out still
    // answers true.
    if (value.userType() != qMetaTypeId<Tree_Item_Node>())
        return false;
    if (out)
        *out = value.value<Tree_Item_Node>();
    return true;
}
