/*
 * Builds and keeps the live view's device tree: group rows from the data center, device rows under
 * them, and the channel and alarm-output rows of each logged-in device. Every row is made by
 * MakeRow, which records it in m_rows. Every slot that receives a row pointer checks it with
 * IsTreeRow first, and while the widget lives, RemoveTreeItem is the one place rows leave that set
 * and are deleted. Group and device rows are published on their data center records, so
 * slot_UpdateDevice, slot_RefreshChannelName and OnDeviceStateNotify can find them.
 * OnDeviceStateNotify turns a log-in change into the three On... signals, which add or clear
 * channel rows and set the device icon.
 */
#include "liveview/devicetree/DeviceTreeWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "liveview/devicetree/DeviceTreeCommands.h"
#include "liveview/devicetree/MyTreeWidget.h"
#include "uikit/NameFit.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/TipsDlg.h"
#include "uikit/TreeWidth.h"

#include <QCursor>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Bounds the parent-chain recursion in EnsureTreeGroupItem, so a cycle in group parent IDs ends
// with -1 rather than recursing without end.
constexpr int kMaxGroupDepth = 64;
constexpr int kVendorRelay = 3;     // recorders of this vendor report alarm outputs
constexpr int kNoStreamMenuVendor = 12;

// Returns an empty icon when the app context has none for that kind and state, so callers never
// dereference null.
QIcon TreeIcon(int kind, int state)
{
    const QIcon *icon = CAppContext::Instance()->GetTreeIcon(kind, state);
    return icon ? *icon : QIcon();
}


// The channel names of a device: whether the read succeeded, and the record.
struct ChannelNameRead
{
    explicit ChannelNameRead(int device)
    {
        // The record is zeroed before the read, so a failed read leaves no stale bytes; Label
        // ignores the record anyway once ok is false.
        std::memset(&names, 0, sizeof names);
        // A negative return from the data center counts as failure; zero or positive counts as
        // success.
        ok = CDataCenter::GetInstance()->GetChannelNames(device, &names) >= 0;
    }
    // The stored name when the read succeeded and the record has the channel;
    // "Playback.Channel" and the number otherwise.
    QString Label(int channel) const
    {
        if (ok && channel >= 0 && channel < CHANNEL_NAME_MAX_CHANNELS)
            return FixedTextToString(names.stChannel[channel].szName);
        // The fallback number is one-based: channel 0 gets the catalogue text followed by 1.
        return CatalogueText("Playback.Channel") + QString::number(channel + 1);
    }
    ZR_CHANNELNAME_CFG names;
    bool ok = false;
};

} // namespace

// Runs the two registrations first, then puts the filter view over the hidden tree's model, sizes
// and styles the widget from the app context, wires the row signals and the click handlers, and
// fills the tree.
CDeviceTreeWidget::CDeviceTreeWidget(QWidget *parent) : QWidget(parent)
{
    RegisterTreeItemNode();
    RegisterMainSignalTypes();

    setObjectName(QStringLiteral("CDeviceTreeWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(200, 507);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMaximumWidth(200);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    verticalLayout->setSizeConstraint(QLayout::SetMaximumSize);

    m_devTreeView = new CMyFilterTreeView(this);
    // As wide as the side panel the skin gives (setFixedWidth below).
    m_devTreeView->setFocusPolicy(Qt::NoFocus);
    m_devTreeView->setStyleSheet(QString());
    m_devTreeView->setDropIndicatorShown(true);
    // The rows take the panel's width: a name too long for it is cut with
    // an ellipsis and shown whole as a tool tip.
    m_devTreeView->header()->setDefaultSectionSize(0);
    treewidth::FillViewWidth(m_devTreeView);
    namefit::ShowCutNameTips(m_devTreeView);
    m_devTreeView->SetDoubleClickExpand(false);
    verticalLayout->addWidget(m_devTreeView);

    // The tree widget stays hidden and only holds the rows; the filter view displays its model
    // through a proxy, so row and index lookups go through ViewIndex and RowOfViewIndex.
    m_pTree = new QMyTreeWidget(this);
    m_pTree->setColumnCount(1);
    m_pTree->hide();
    m_devTreeView->setModel(m_pTree->model());

    CAppContext *app = CAppContext::Instance();
    // Example: a side width of 220 with margins of 10 and 10 gives 200. A result of zero or less
    // keeps the 200 maximum set above.
    const int sideWidth = app->nMainSideWidth - app->nMarginLeft - app->nMarginRight;
    if (sideWidth > 0)
        setFixedWidth(sideWidth);
    if (app->GetOemType() == 2)
        setStyleSheet(QStringLiteral("background:rgb(0,0,0);color:rgb(255,255,255);"));
    else
        setStyleSheet(app->GetStyleValue(QStringLiteral("/MultiView/MAIN_BKGround"), QStringLiteral("OEMStyle.conf")));

    // These use the default connection type, so emissions from the message thread in
    // OnDeviceStateNotify are queued to this GUI-thread object and run in the order they were
    // emitted.
    connect(this, &CDeviceTreeWidget::OnCreateDevChannelItem, this, &CDeviceTreeWidget::slot_CreateDevChannelItem);
    connect(this, &CDeviceTreeWidget::OnSetDevImage, this, &CDeviceTreeWidget::slot_SetDevImage);
    connect(this, &CDeviceTreeWidget::OnDeleteDevTreeItem, this, &CDeviceTreeWidget::slot_DeleteDevTreeItem);
    connect(m_devTreeView, &QTreeView::doubleClicked, this, &CDeviceTreeWidget::OnNMDblclkTree1);
    connect(m_devTreeView, &CMyFilterTreeView::leftClicked, this, &CDeviceTreeWidget::OnLeftClickTreeItem);
    connect(m_devTreeView, &CMyFilterTreeView::rightClicked, this, &CDeviceTreeWidget::OnClickTreeItem);

    // Only the first top-level row is expanded, and only if it maps to a valid view index.
    BuildTree();
    if (m_pTree->topLevelItemCount() > 0)
        ExpandRow(m_pTree->topLevelItem(0));
}

// Close-down has released the data center by now: nothing is written there.
// The rows go with the hidden tree widget.
CDeviceTreeWidget::~CDeviceTreeWidget()
{
    m_rows.clear();
}

bool CDeviceTreeWidget::IsTreeRow(const QTreeWidgetItem *item) const
{
    // Membership in m_rows, not just a non-null pointer, is what lets every slot ignore a pointer
    // whose row was already removed.
    return item && m_rows.contains(item);
}

// This is static and cannot check membership, so callers pass rows they have already checked. If
// the role holds no node, the returned node keeps its default values.
Tree_Item_Node CDeviceTreeWidget::NodeOf(const QTreeWidgetItem *item)
{
    Tree_Item_Node node;
    if (item)
        TreeNodeFromVariant(item->data(0, TREE_NODE_ROLE), &node);
    return node;
}

QModelIndex CDeviceTreeWidget::ViewIndex(const QTreeWidgetItem *item) const
{
    if (!IsTreeRow(item))
        return QModelIndex();
    return m_devTreeView->Proxy()->mapFromSource(m_pTree->IndexFromItem(item));
}

QTreeWidgetItem *CDeviceTreeWidget::RowOfViewIndex(const QModelIndex &index) const
{
    // Rejects indexes of any other model, including the hidden tree's own source indexes, before
    // mapToSource is called.
    if (!index.isValid() || index.model() != m_devTreeView->Proxy())
        return nullptr;
    QTreeWidgetItem *item = m_pTree->ItemFromIndex(m_devTreeView->Proxy()->mapToSource(index));
    return IsTreeRow(item) ? item : nullptr;
}

void CDeviceTreeWidget::ExpandRow(QTreeWidgetItem *item)
{
    const QModelIndex index = ViewIndex(item);
    if (index.isValid())
        m_devTreeView->expand(index);
}

// Every row is created here so that it enters m_rows; the caller still has to attach it. The node
// is stored by value, so a later change needs another setData, as slot_SetChannelImage does.
QTreeWidgetItem *CDeviceTreeWidget::MakeRow(const QString &text, const Tree_Item_Node &node, int iconKind,
                                            int iconState)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, TREE_NODE_ROLE, TreeNodeToVariant(node));
    item->setIcon(0, TreeIcon(iconKind, iconState));
    m_rows.insert(item);
    return item;
}

// --- Building -------------------------------------------------------------

void CDeviceTreeWidget::BuildTree()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    // A device whose group record cannot be read, or whose group row cannot be built, is skipped.
    // It is never placed at the top level.
    for (DeviceInfoRef device = dc->GetFirstDevice(); device; device = dc->GetNextDevice()) {
        const int id = device.Id();
        const int groupId = device.Copy().nOrgID;
        ORG_INFO group;
        if (dc->GetGroup(groupId, &group) != 0)
            continue;
        QTreeWidgetItem *groupItem = nullptr;
        if (EnsureTreeGroupItem(group, &groupItem) != 0 || !groupItem)
            continue;
        AddDeviceTreeItem(groupItem, id);
    }
}

// Returns the group's row in *out, first creating any missing ancestors by recursing up the parent
// chain. It returns 0 on success, or -1 when a parent record is missing or the chain is deeper
// than kMaxGroupDepth.
int CDeviceTreeWidget::EnsureTreeGroupItem(ORG_INFO &group, QTreeWidgetItem **out, int depth)
{
    if (depth > kMaxGroupDepth)
        return -1;
    auto *published = static_cast<QTreeWidgetItem *>(group.pTreeItem);
    // A published pointer is reused only while it is still one of this tree's rows; a stale one
    // falls through, and a new row is made and published.
    if (published && IsTreeRow(published)) {
        *out = published;
        return 0;
    }
    Tree_Item_Node node;
    node.type = TREE_NODE_GROUP;
    node.id = group.nID;
    const QString name = FixedTextToString(group.szOrgName);
    // A group that is its own parent is a root and becomes a top-level row.
    if (group.nParentID == group.nID) {
        QTreeWidgetItem *row = MakeRow(name, node, 0, 0);
        m_pTree->addTopLevelItem(row);
        group.pTreeItem = row;
        // Publishing the row lets the next call for this group, or for any of its subgroups, find
        // it instead of making a duplicate.
        CDataCenter::GetInstance()->ModifyGroup(group);
        *out = row;
        return 0;
    }
    ORG_INFO parent;
    if (CDataCenter::GetInstance()->GetGroup(group.nParentID, &parent) != 0)
        return -1;
    QTreeWidgetItem *parentRow = nullptr;
    // Example: group 5 has parent 2, a root with no row yet. The call for 5 recurses at depth 1
    // for 2, which makes and publishes the top-level row, and then 5's row is added under it.
    const int result = EnsureTreeGroupItem(parent, &parentRow, depth + 1);
    if (result != 0 || !parentRow)
        return result != 0 ? result : -1;
    QTreeWidgetItem *row = MakeRow(name, node, 0, 0);
    parentRow->addChild(row);
    group.pTreeItem = row;
    CDataCenter::GetInstance()->ModifyGroup(group);
    *out = row;
    return 0;
}

void CDeviceTreeWidget::AddDeviceTreeItem(QTreeWidgetItem *groupItem, int deviceId)
{
    DeviceInfoRef device(CDataCenter::GetInstance()->GetDevice(deviceId));
    if (!device || !IsTreeRow(groupItem))
        return;
    Tree_Item_Node node;
    node.type = TREE_NODE_DEVICE;
    node.id = deviceId;
    const DEVICE_INFO info = device.Copy();
    // The new device row starts with icon state 1, the same state OnDeviceStateNotify sets when a
    // device is not logged in.
    QTreeWidgetItem *row = MakeRow(DeviceDisplayName(info), node, IsIpCameraType(info.nDevType) ? 3 : 1, 1);
    groupItem->addChild(row);
    // Publishes the row on the device record so that log-in notices, renames and channel-name
    // refreshes can find it.
    device.SetTreeItem(row);
}

void CDeviceTreeWidget::slot_AddDevice(long lDevID)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    int groupId = 0;
    {
        DEVICE_INFO device;
        // The device is copied only to learn its group; AddDeviceTreeItem reads the device again
        // itself.
        if (!dc->CopyDevice(int(lDevID), &device))
            return;
        groupId = device.nOrgID;
    }
    ORG_INFO group;
    if (dc->GetGroup(groupId, &group) != 0)
        return;
    QTreeWidgetItem *groupItem = nullptr;
    if (EnsureTreeGroupItem(group, &groupItem) != 0 || !groupItem)
        return;
    AddDeviceTreeItem(groupItem, int(lDevID));
}

void CDeviceTreeWidget::slot_UpdateDevice(long lDevID)
{
    DEVICE_INFO device;
    if (!CDataCenter::GetInstance()->CopyDevice(int(lDevID), &device))
        return;
    // Uses the row published by AddDeviceTreeItem. A device without a live row is ignored, not
    // added.
    auto *row = static_cast<QTreeWidgetItem *>(device.pTreeItem);
    if (!IsTreeRow(row))
        return;
    const QString text = DeviceDisplayName(device);
    // The text is set only when the name changed, so an update that changes nothing leaves the
    // model alone.
    if (row->text(0) != text)
        row->setText(0, text);
}

// --- Log-in states ----------------------------------------------------------

void CDeviceTreeWidget::OnDeviceStateNotify(const PROCESS_MSG *message)
{
    // This runs on the message thread, so it touches no row. It only reads the data center and
    // passes the published row pointer through signals, whose slots check it on the GUI thread.
    if (!message || message->nCommand != CMD_DEVICE_LOGIN_STATE)
        return;
    CDataCenter *dc = CDataCenter::GetInstance();
    const int id = message->nDeviceId;
    const int state = dc->GetDeviceState(id);
    DEVICE_INFO device;
    if (!dc->CopyDevice(id, &device))
        return;
    auto *row = static_cast<QTreeWidgetItem *>(device.pTreeItem);
    const bool ipc = IsIpCameraType(device.nDevType);
    if (state == DEVICE_STATE_LOGGED_IN) {
        // Alarm-output rows are made only for devices of vendor kVendorRelay; every other device
        // is sent zero outputs.
        const int outputs = device.nDevFac == kVendorRelay ? device.nAlarmOutChannel : 0;
        // The channel rows are requested before the icon change. If the device row already has
        // children, the slot does nothing, so a repeated logged-in notice adds no duplicates.
        emit OnCreateDevChannelItem(row, id, device.nTotalChannel, outputs, ipc);
        emit OnSetDevImage(row, 0, ipc);
    } else {
        emit OnSetDevImage(row, 1, ipc);
        // The false flag keeps the device row and removes only its children.
        emit OnDeleteDevTreeItem(row, false);
    }
}

void CDeviceTreeWidget::slot_CreateDevChannelItem(QTreeWidgetItem *pParent, long lDevID, int nChannelNo,
                                                  int nAlarmChannel, bool bIpc)
{
    // Existing children mean the rows were already built. A pointer that is no longer a tree row
    // is dropped.
    if (!IsTreeRow(pParent) || pParent->childCount() > 0)
        return;
    const Tree_Item_Node parentNode = NodeOf(pParent);
    // Checks that the row still belongs to this device, because the pointer came from the data
    // center through a queued signal.
    if (parentNode.type != TREE_NODE_DEVICE || parentNode.id != int(lDevID))
        return;
    // IP cameras get no channel rows (slot_SetChannelImage sets their device row's icon instead),
    // but they can still get alarm-output rows.
    if (!bIpc) {
        const ChannelNameRead names{int(lDevID)};
        for (int i = 0; i < nChannelNo; ++i) {
            Tree_Item_Node node;
            node.type = TREE_NODE_CHANNEL;
            node.id = int(lDevID);
            // node.id holds the device and node.index the zero-based channel, while the label is
            // one-based.
            node.index = i;
            pParent->addChild(MakeRow(names.Label(i), node, 2, 1));
        }
    }
    const QString output = CatalogueText("Dev.Alarm output Channel");
    for (int i = 0; i < nAlarmChannel; ++i) {
        Tree_Item_Node node;
        node.type = TREE_NODE_ALARM_OUT;
        node.id = int(lDevID);
        node.index = i;
        pParent->addChild(MakeRow(output + QString::number(i + 1), node, 4, 1));
    }
    // Expands the row only when channel rows were added.
    if (!bIpc)
        ExpandRow(pParent);
}

void CDeviceTreeWidget::slot_DestroyDevChannelItem(QTreeWidgetItem *pParent)
{
    RemoveTreeItem(pParent, false);
}

void CDeviceTreeWidget::slot_SetDevImage(QTreeWidgetItem *pParent, int nImage, bool bIpc)
{
    if (!IsTreeRow(pParent))
        return;
    pParent->setIcon(0, TreeIcon(bIpc ? 3 : 1, nImage));
}

void CDeviceTreeWidget::slot_SetChannelImage(QTreeWidgetItem *pParent, int nChannel, int nImage, bool bIpc,
                                             bool bAlarm)
{
    if (!IsTreeRow(pParent))
        return;
    // An IP camera has no channel rows, so its channel state is shown on the device row itself.
    if (bIpc && !bAlarm) {
        pParent->setIcon(0, TreeIcon(3, nImage));
        return;
    }
    const int wantedType = bAlarm ? TREE_NODE_ALARM_OUT : TREE_NODE_CHANNEL;
    const int kind = bAlarm ? 4 : 2;
    // Sets the first child whose type and index match. Example: bAlarm true and nChannel 2 matches
    // the alarm-output row labelled 3.
    for (int i = 0; i < pParent->childCount(); ++i) {
        QTreeWidgetItem *child = pParent->child(i);
        Tree_Item_Node node = NodeOf(child);
        if (node.type != wantedType || node.index != nChannel)
            continue;
        if (bAlarm) {
            // Alarm rows also store an inverted state in their node: image 0 gives state 1, and
            // any other image gives state 0. The node is a copy, so it is written back with
            // setData.
            node.state = nImage == 0 ? 1 : 0;
            child->setData(0, TREE_NODE_ROLE, TreeNodeToVariant(node));
        }
        child->setIcon(0, TreeIcon(kind, nImage));
        return;
    }
}

void CDeviceTreeWidget::slot_DeleteDevTreeItem(QTreeWidgetItem *pCurTree, bool bDeleteItem)
{
    if (!IsTreeRow(pCurTree))
        return;
    // With false, the row is kept and only its children are cleared, as OnDeviceStateNotify asks
    // when a device is not logged in.
    if (!bDeleteItem) {
        RemoveTreeItem(pCurTree, false);
        return;
    }
    QTreeWidgetItem *top = nullptr;
    // Walks up while each parent is a group whose only child is the current row, so that removing
    // a device also removes the groups it would leave empty. Example: root G1 holding only G2,
    // which holds only device D. Top becomes G2 and then G1, and removing G1 takes G2 and D with
    // it.
    for (QTreeWidgetItem *current = pCurTree; current->parent();) {
        QTreeWidgetItem *parent = current->parent();
        if (parent->childCount() != 1 || NodeOf(parent).type != TREE_NODE_GROUP)
            break;
        top = parent;
        current = parent;
    }
    RemoveTreeItem(top ? top : pCurTree, true);
}

void CDeviceTreeWidget::RemoveTreeItem(QTreeWidgetItem *item, bool removeSelf)
{
    if (!IsTreeRow(item))
        return;
    // Removes children depth first, always taking child 0 because each deletion moves the
    // remaining children up.
    while (item->childCount() > 0)
        RemoveTreeItem(item->child(0), true);
    if (!removeSelf)
        return;
    const Tree_Item_Node node = NodeOf(item);
    if (node.type == TREE_NODE_GROUP) {
        ORG_INFO group;
        // A group's data center record is unpublished only if it still points at this row, so a
        // newer row for the same group is never cleared.
        if (CDataCenter::GetInstance()->GetGroup(node.id, &group) == 0 && group.pTreeItem == item) {
            group.pTreeItem = nullptr;
            CDataCenter::GetInstance()->ModifyGroup(group);
        }
    }
    // The row is dropped from m_rows before it is deleted, so signals that still carry this
    // pointer are ignored.
    m_rows.remove(item);
    delete item;
}

// --- Channel names ----------------------------------------------------------

void CDeviceTreeWidget::slot_RefreshChannelName(long lDevID)
{
    QTreeWidgetItem *row = nullptr;
    {
        // The device reference lives only inside this scope; the row pointer outlives it and is
        // checked with IsTreeRow.
        DeviceInfoRef device(CDataCenter::GetInstance()->GetDevice(int(lDevID)));
        if (!device)
            return;
        row = static_cast<QTreeWidgetItem *>(device.TreeItem());
    }
    if (!IsTreeRow(row))
        return;
    // Names are read once for all rows. A failed read relabels every channel row with its numbered
    // default.
    const ChannelNameRead names{int(lDevID)};
    for (int i = 0; i < row->childCount(); ++i) {
        QTreeWidgetItem *child = row->child(i);
        const Tree_Item_Node node = NodeOf(child);
        // Alarm-output rows keep their own labels.
        if (node.type != TREE_NODE_CHANNEL)
            continue;
        child->setText(0, names.Label(node.index));
    }
}

void CDeviceTreeWidget::slot_GetChannelNameRes(long, int)
{
}

void CDeviceTreeWidget::slot_SetChannelResult(long, int nResult)
{
    // Zero means success; any other result shows an error tip.
    if (nResult == 0)
        return;
    TipsDlg tips(this);
    tips.ShowMessage(CatalogueText("Config.tip.Set param error!"), CatalogueText("System.Prompt"), true, 0);
}
