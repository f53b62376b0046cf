/*
 * Builds the client's drag payload and checks drops against it. Each setter rewrites one value
 * blob under ValueFormat: magic, process token, kind, node and picture id. Read accepts data only
 * when it is this class's object and the blob decodes with the right magic and this process's
 * token. DroppedTreeNodes tries that first and otherwise falls back to Qt's item-model rows, read
 * only for drags IsFromClient admits. StampClientData and IsFromClient use the same token, so a
 * model's plain QMimeData can be recognised as the client's own.
 */
#include "uikit/MyMimeData.h"

#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QIODevice>
#include <QRandomGenerator>
#include <QWidget>

namespace {

constexpr quint32 kMagic = 0x4f565844; // "OVXD"
constexpr int kTokenBytes = 16;
const QString kItemModelFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");

// Drawn once per process; never leaves it except inside the payload's bytes.
const QByteArray &ProcessToken()
{
    // The function-local static is initialised once, on first use, and C++ makes that
    // initialisation thread-safe. It is filled from the system generator as 16 / 4 = 4 words of 32
    // bits, so every call in one process returns the same bytes, while another process draws its
    // own.
    static const QByteArray token = [] {
        QByteArray bytes(kTokenBytes, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                              kTokenBytes / int(sizeof(quint32)));
        return bytes;
    }();
    return token;
}

} // namespace

QString MyMimeData::Format()
{
    return QStringLiteral("mydata");
}

QString MyMimeData::ValueFormat()
{
    return QStringLiteral("application/x-ovx-drag-item");
}

QString MyMimeData::TokenFormat()
{
    return QStringLiteral("application/x-ovx-client-token");
}

MyMimeData::MyMimeData()
    : m_formats{Format()}
{
}

void MyMimeData::SetDragItem(const Tree_Item_Node &node)
{
    // Each setter clears the other kind's value, so neither the stored blob nor the getters can
    // carry a stale node or picture id from an earlier call.
    m_kind = ITEM_TREE_NODE;
    m_node = node;
    m_pictureId = 0;
    StoreValues();
}

void MyMimeData::SetDragPicture(int pictureId)
{
    m_kind = ITEM_MAP_PICTURE;
    m_node = Tree_Item_Node();
    m_pictureId = pictureId;
    StoreValues();
}

bool MyMimeData::GetDragItem(Tree_Item_Node *node) const
{
    if (m_kind != ITEM_TREE_NODE)
        return false;
    if (node)
        *node = m_node;
    return true;
}

bool MyMimeData::GetDragPicture(int *pictureId) const
{
    if (m_kind != ITEM_MAP_PICTURE)
        return false;
    if (pictureId)
        *pictureId = m_pictureId;
    return true;
}

bool MyMimeData::hasFormat(const QString &mimeType) const
{
    // The own list is checked first, so Format() is reported even though no data is stored under
    // it; formats added with setData are answered by the base class.
    for (const QString &format : m_formats)
        if (format == mimeType)
            return true;
    return QMimeData::hasFormat(mimeType);
}

void MyMimeData::StoreValues()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    // The write order here must match the read order in Read exactly: magic, token, kind, node,
    // picture id. The stream version is fixed on both sides so the node is encoded the same way.
    out << kMagic << ProcessToken() << qint32(m_kind) << m_node << qint32(m_pictureId);
    setData(ValueFormat(), bytes);
}

bool MyMimeData::Read(const QMimeData *data, Payload *out)
{
    // Only a payload object of this process; data of other programs arrives
    // as the platform's mime data.
    const MyMimeData *own = qobject_cast<const MyMimeData *>(data);
    // The base hasFormat is called explicitly, so the override's answer for its own format list
    // cannot stand in for the stored value blob.
    if (!own || !own->QMimeData::hasFormat(ValueFormat()))
        return false;
    QDataStream in(own->data(ValueFormat()));
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    QByteArray token;
    qint32 kind = ITEM_NONE;
    Tree_Item_Node node;
    qint32 pictureId = 0;
    in >> magic >> token >> kind >> node >> pictureId;
    // A short or garbled blob leaves the stream status not Ok. A stream error, a wrong magic or
    // another process's token each rejects the payload.
    if (in.status() != QDataStream::Ok || magic != kMagic || token != ProcessToken())
        return false;
    if (kind != ITEM_TREE_NODE && kind != ITEM_MAP_PICTURE)
        return false;
    if (out) {
        out->kind = ItemKind(kind);
        // Only the field of the decoded kind is passed on and the other is reset. For example,
        // kind 2 with picture id 7 yields an empty node and picture id 7.
        out->node = kind == ITEM_TREE_NODE ? node : Tree_Item_Node();
        out->pictureId = kind == ITEM_MAP_PICTURE ? pictureId : 0;
        out->text = own->text();
    }
    return true;
}

bool MyMimeData::ReadDrop(const QDropEvent *event, Payload *out)
{
    return event && Read(event->mimeData(), out);
}

void MyMimeData::StampClientData(QMimeData *data)
{
    if (data)
        data->setData(TokenFormat(), ProcessToken());
}

bool MyMimeData::IsFromClient(const QDropEvent *event)
{
    if (!event || !event->mimeData())
        return false;
    // A drag that names a source widget started in this process, so it counts as the client's
    // without checking the token. Without a source, only the exact token bytes under TokenFormat
    // count.
    if (event->source())
        return true;
    const QMimeData *data = event->mimeData();
    return data->hasFormat(TokenFormat()) && data->data(TokenFormat()) == ProcessToken();
}

QList<Tree_Item_Node> MyMimeData::DroppedTreeNodes(const QDropEvent *event)
{
    QList<Tree_Item_Node> nodes;
    if (!event || !event->mimeData())
        return nodes;
    Payload payload;
    // A client payload answers on its own: a picture payload yields an empty list and never falls
    // through to the item-model rows.
    if (ReadDrop(event, &payload)) {
        if (payload.kind == ITEM_TREE_NODE)
            nodes.append(payload.node);
        return nodes;
    }
    const QMimeData *data = event->mimeData();
    if (!data->hasFormat(kItemModelFormat) || !IsFromClient(event))
        return nodes;
    RegisterTreeItemNode();
    QDataStream in(data->data(kItemModelFormat));
    // Qt's item-model drag format: for each dragged cell an int row, an int
    // column and the map of its item data by role.
    while (!in.atEnd()) {
        int row = 0;
        int column = 0;
        QMap<int, QVariant> roles;
        in >> row >> column >> roles;
        // Reading stops at the first row the stream cannot decode, and nodes read before it are
        // kept. Rows whose TREE_NODE_ROLE value holds no node are skipped.
        if (in.status() != QDataStream::Ok)
            break;
        Tree_Item_Node node;
        if (TreeNodeFromVariant(roles.value(TREE_NODE_ROLE), &node))
            nodes.append(node);
    }
    return nodes;
}

Qt::DropAction MyMimeData::StartDrag(QWidget *source, MyMimeData *payload, const QIcon &icon, QIcon::State state)
{
    // Without a source or a payload no QDrag takes ownership, so the payload is deleted here to
    // keep the "taken over" contract.
    if (!source || !payload) {
        delete payload;
        return Qt::IgnoreAction;
    }
    QDrag *drag = new QDrag(source);
    drag->setMimeData(payload);
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(25, 25, QIcon::Normal, state));
    // Only the move action is offered; exec returns when the drag is dropped or cancelled.
    const Qt::DropAction action = drag->exec(Qt::MoveAction);
    // The drag deletes itself (and the payload) once it is over.
    return action;
}
