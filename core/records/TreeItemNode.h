#pragma once
// Tree_Item_Node: what one row of a device tree stands for (a group, a device,
// a channel or alarm input, an alarm output). Every device tree keeps it by
// value in item data role 33 (TREE_NODE_ROLE) of column 0, and drags carry it
// by value, so a row that is deleted while its node travels leaves nothing
// behind that could dangle; a receiver finds the group or device again by id.
//
// The type is registered with Qt's meta-type system together with its stream
// operators, so it survives the item-model drag format
// ("application/x-qabstractitemmodeldatalist") and any QVariant stream.
// TreeNodeToVariant and TreeNodeFromVariant register it on first use.
//
// Plain value; any thread.

#include <QMetaType>
#include <QVariant>

class QDataStream;

// Tree_Item_Node::type.
enum TREE_NODE_TYPE : int {
    TREE_NODE_GROUP = 0,
    TREE_NODE_DEVICE = 1,
    TREE_NODE_CHANNEL = 2,   // a video channel, or an alarm input in the list-mode model
    TREE_NODE_ALARM_OUT = 3, // an alarm output (live tree)
};

// The item data role of column 0 that holds a row's node (Qt::UserRole + 1).
constexpr int TREE_NODE_ROLE = 33;

struct Tree_Item_Node
{
    int type = TREE_NODE_GROUP; // TREE_NODE_TYPE
    int id = 0;                 // group id for a group, device id otherwise
    int index = 0;              // channel, alarm-input or alarm-output number from 0; 0 for groups and devices
    // Depends on the tree: in the list-mode model 1 for a video channel and 0
    // for an alarm input; in the live tree 1 while an alarm output is on; 0
    // elsewhere.
    int state = 0;

    bool operator==(const Tree_Item_Node &o) const
    {
        return type == o.type && id == o.id && index == o.index && state == o.state;
    }
    bool operator!=(const Tree_Item_Node &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(Tree_Item_Node)

// Four 32-bit integers in field order. Reading a short or broken stream
// leaves the node zero-filled and the stream's status set.
QDataStream &operator<<(QDataStream &out, const Tree_Item_Node &node);
QDataStream &operator>>(QDataStream &in, Tree_Item_Node &node);

// Registers the type and its stream operators (once; any thread).
void RegisterTreeItemNode();

// The node as a value for an item's role 33.
QVariant TreeNodeToVariant(const Tree_Item_Node &node);
// Copies the node held by `value` to `out` when one is given: true, or false
// when the value holds no node (an empty role, another type).
bool TreeNodeFromVariant(const QVariant &value, Tree_Item_Node *out);
