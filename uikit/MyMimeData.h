#pragma once
// MyMimeData: the client's drag payload. It answers yes to the private format
// "mydata" and carries the dragged entry by value: a device-tree node
// (Tree_Item_Node: kind, device or group id, index) or a map picture (the id
// of its IMG entry in map.info). No address travels, so an entry deleted while
// the drag runs leaves nothing that could dangle; the receiver finds the entry
// again by its values.
//
// A drop is accepted only from the client's own views:
// - the payload is read only from a MyMimeData object of this process (a
//   drag from another program reaches the client as the platform's own mime
//   data, never as this class), and its values carry a token drawn once per
//   process, which must be this process's;
// - rows dragged in Qt's item-model format ("application/x-qabstractitemmodel
//   datalist", the device tree models) are read only when the drag started in
//   this process (the event names a source) or the data carries the process
//   token, which the client's models add with StampClientData.
//
// Senders: make the payload with `new`, fill it once, and hand it to a QDrag
// (which owns it), e.g. through StartDrag below. GUI thread only.

#include "core/records/TreeItemNode.h"

#include <QIcon>
#include <QMimeData>
#include <QStringList>

class QDropEvent;
class QWidget;

class MyMimeData : public QMimeData
{
    Q_OBJECT
public:
    // The format of the process token that StampClientData adds.
    static QString TokenFormat();

    // What a payload carries.
    enum ItemKind : int {
        ITEM_NONE = 0,
        ITEM_TREE_NODE = 1,
        ITEM_MAP_PICTURE = 2,
    };

    // The private format the payload claims: "mydata".
    static QString Format();
    // The format under which the values and the token are stored.
    static QString ValueFormat();

    // An empty payload: no entry; formats = ["mydata"].
    MyMimeData();

    void SetDragItem(const Tree_Item_Node &node);
    void SetDragPicture(int pictureId);

    ItemKind Kind() const { return m_kind; }
    // The carried node or picture id: true when the payload carries that kind.
    bool GetDragItem(Tree_Item_Node *node) const;
    bool GetDragPicture(int *pictureId) const;

    // True for an entry of the own format list (exact, case-sensitive);
    // otherwise the base class's answer.
    bool hasFormat(const QString &mimeType) const override;

    // What an accepted drop carries.
    struct Payload
    {
        ItemKind kind = ITEM_NONE;
        Tree_Item_Node node;
        int pictureId = 0;
        QString text;
    };
    // Reads the client's own payload from a drag-enter, drag-move or drop
    // event: true when it is a payload of this process that carries this
    // process's token and an entry; false for anything else (another
    // program, another client, a payload without entry, other formats).
    static bool ReadDrop(const QDropEvent *event, Payload *out);
    static bool Read(const QMimeData *data, Payload *out);

    // Marks mime data made by one of the client's own views or models (for
    // example in a model's mimeData()) with the process token.
    static void StampClientData(QMimeData *data);
    // Whether a drag comes from the client itself: it started in this
    // process, or its data carries this process's token.
    static bool IsFromClient(const QDropEvent *event);

    // Device-tree nodes that a drop carries: the node of the client's own
    // payload, or every row with a node in role 33 of Qt's item-model drag
    // format. Empty for drops that do not come from the client itself.
    static QList<Tree_Item_Node> DroppedTreeNodes(const QDropEvent *event);

    // Runs a drag of `payload` (taken over) from `source` with the move
    // action and waits until it ends; the drag shows the icon as a 25 x 25
    // picture of the given state when the icon is not null.
    static Qt::DropAction StartDrag(QWidget *source, MyMimeData *payload, const QIcon &icon,
                                    QIcon::State state = QIcon::On);

private:
    void StoreValues();

    QStringList m_formats;
    ItemKind m_kind = ITEM_NONE;
    Tree_Item_Node m_node;
    int m_pictureId = 0;
};
