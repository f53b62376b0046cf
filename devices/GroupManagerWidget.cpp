/*
 * Builds the group-tree pane of the device page and the dialog that names a new group. The tree is
 * read once from the data center at construction: the first group, then each child id in turn.
 * Each item stores a Tree_Item_Node of kind group, which GroupId reads back for every action.
 * Adding goes through the window from the services, and the item is created only after that call
 * succeeds. Deleting changes the tree first and then calls the window. Presses and deletions
 * report a group id to the page through sig_selOrg.
 */
#include "devices/GroupManagerWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/records/TreeItemNode.h"
#include "core/util/FixedText.h"
#include "mainwindow/MainWidget.h"
#include "uikit/Buttons.h"
#include "uikit/Utf8LengthValidator.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <set>

using devpage::Text;

namespace {

// The longest name in UTF-8 bytes is one less than the record's name field: a 64-byte field allows
// 63.
constexpr int kGroupNameBytes = int(sizeof(ORG_INFO::szOrgName)) - 1;

void StyleButton(CPictureButton *button)
{
    // Without an application context the button keeps its default look.
    if (CAppContext *ctx = CAppContext::Instance())
        ctx->SetPictureButtonStyle(button, QStringLiteral("UIInside_Operate_Chk"), QStringLiteral("PicSetting.Conf"));
}

} // namespace

// ------------------------------------------------------------ name dialog

CGroupAddDialog::CGroupAddDialog(QWidget *parent)
    : CTitleDialog(parent)
{
    SetTitle(Text("Dev.Add Group"));
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("CGroupAddDialog"));
    body->setStyleSheet(QStringLiteral("#CGroupAddDialog{background:rgba(0,0,0,0)}"));
    body->resize(250, 129);
    auto *layout = new QVBoxLayout(body);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_lbGroupName = new QLabel(Text("Dev.Group Name"), body);
    m_edGroupName = new QLineEdit(body);
    // The validator counts UTF-8 bytes, not characters. A name made of three-byte characters
    // reaches the limit after 21 of them (63 bytes).
    m_edGroupName->setValidator(new CUtf8LengthValidator(kGroupNameBytes, m_edGroupName));
    row->addWidget(m_lbGroupName);
    row->addWidget(m_edGroupName);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    m_btnOK = new CPictureButton(body);
    m_btnCancel = new CPictureButton(body);
    m_btnOK->setText(Text("OK"));
    m_btnCancel->setText(Text("Cancel"));
    for (CPictureButton *b : {m_btnOK, m_btnCancel}) {
        b->setFixedSize(80, 24);
        StyleButton(b);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // The body goes into the layout that CTitleDialog provides.
    m_bodyLayout->addWidget(body);
    // Return in the name is OK.
    SetOkButton(m_btnOK);
    connect(m_btnOK, &QToolButton::clicked, this, &CGroupAddDialog::slot_btnOk);
    connect(m_btnCancel, &QToolButton::clicked, this, &CGroupAddDialog::slot_btnCancel);
}

void CGroupAddDialog::slot_btnOk()
{
    // An empty name is refused here, with the dialog still open on what was
    // typed; a name of blanks is a name.
    if (m_edGroupName->text().isEmpty()) {
        devpage::Prompt("Tip.Group name should not be empty!", "Dev.Dev manage");
        m_edGroupName->setFocus();
        return;
    }
    // m_strName is set only on acceptance, so GroupName() stays empty after Cancel.
    m_strName = m_edGroupName->text();
    accept();
}

void CGroupAddDialog::slot_btnCancel()
{
    reject();
}

// ------------------------------------------------------------ group tree

CGroupManagerWidget::CGroupManagerWidget(QWidget *parent, const DEVICE_PAGE_SERVICES &services)
    : QWidget(parent)
    , m_services(services)
{
    resize(213, 590);
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(6);
    outer->setContentsMargins(1, 1, 1, 1);
    m_backWidget = new QWidget(this);
    m_backWidget->setObjectName(QStringLiteral("m_backWidget"));
    outer->addWidget(m_backWidget);
    auto *inner = new QVBoxLayout(m_backWidget);
    inner->setSpacing(6);
    inner->setContentsMargins(1, 1, 1, 1);
    m_groupTree = new QTreeWidget(m_backWidget);
    m_groupTree->setObjectName(QStringLiteral("m_groupTree"));
    m_groupTree->setColumnCount(1);
    m_groupTree->header()->hide();
    inner->addWidget(m_groupTree);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_btnAdd = new CPictureButton(m_backWidget);
    m_btnDel = new CPictureButton(m_backWidget);
    m_btnAdd->setText(Text("Dev.Add Group"));
    m_btnDel->setText(Text("Dev.Del Group"));
    for (CPictureButton *b : {m_btnAdd, m_btnDel}) {
        StyleButton(b);
        // Wide enough for the whole text.
        b->setFixedSize(qMax(100, b->sizeHint().width()), 24);
        row->addWidget(b);
    }
    inner->addLayout(row);
    // The border style is applied only when a context can be found.
    if (CAppContext *ctx = devpage::Context(m_services))
        setStyleSheet(QStringLiteral("QWidget#m_backWidget{%1}").arg(ctx->GetBorderStyle(1)));

    connect(m_btnAdd, &QToolButton::clicked, this, &CGroupManagerWidget::slot_AddGroup);
    connect(m_btnDel, &QToolButton::clicked, this, &CGroupManagerWidget::slot_DelGroup);
    // itemPressed tells the page as soon as the mouse goes down, including a press on the item
    // that is already current.
    connect(m_groupTree, &QTreeWidget::itemPressed, this, &CGroupManagerWidget::slot_TreeItemChanged);
    BuildTree();
}

int CGroupManagerWidget::GroupId(const QTreeWidgetItem *item)
{
    Tree_Item_Node node;
    // A null item, item data that does not convert, or a node of another type all give -1. Callers
    // treat -1 as no group.
    if (!item || !TreeNodeFromVariant(item->data(0, TREE_NODE_ROLE), &node) || node.type != TREE_NODE_GROUP)
        return -1;
    return node.id;
}

QTreeWidgetItem *CGroupManagerWidget::MakeItem(const QString &name, int id)
{
    auto *item = new QTreeWidgetItem(QStringList(name));
    if (CAppContext *ctx = devpage::Context(m_services))
        if (const QIcon *icon = ctx->GetTreeIcon(0, 0))
            item->setIcon(0, *icon);
    Tree_Item_Node node;
    node.type = TREE_NODE_GROUP;
    node.id = id;
    item->setData(0, TREE_NODE_ROLE, TreeNodeToVariant(node));
    return item;
}

void CGroupManagerWidget::BuildTree()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    ORG_INFO top;
    // With no first group (non-zero result) the tree stays empty.
    if (dc->GetFirstGroup(&top) != 0)
        return;
    std::set<int> seen;
    std::function<void(const ORG_INFO &, QTreeWidgetItem *)> addChildren = [&](const ORG_INFO &group,
                                                                              QTreeWidgetItem *item) {
        for (int id : group.vecChildID) {
            ORG_INFO child;
            // A child id already in seen, or a group the data center no longer has, is skipped.
            // This covers a child list that points back at an ancestor, which would otherwise
            // recurse forever.
            if (!seen.insert(id).second || dc->GetGroup(id, &child) != 0)
                continue;
            QTreeWidgetItem *childItem = MakeItem(FixedTextToString(child.szOrgName), child.nID);
            item->addChild(childItem);
            addChildren(child, childItem);
        }
    };
    // The top group is marked before the walk, so it cannot reappear as its own descendant.
    seen.insert(top.nID);
    QTreeWidgetItem *root = MakeItem(FixedTextToString(top.szOrgName), top.nID);
    m_groupTree->addTopLevelItem(root);
    addChildren(top, root);
}

void CGroupManagerWidget::slot_AddGroup()
{
    // The selected item becomes the parent of the new group; with no selection, no name is asked
    // for.
    QTreeWidgetItem *parent = m_groupTree->currentItem();
    if (!parent) {
        devpage::Prompt("Tip.Please select the father group!", "Prompt");
        return;
    }
    CGroupAddDialog dialog;
    if (devpage::RunDialog(m_services, dialog) != QDialog::Accepted)
        return;
    const int parentId = GroupId(parent);
    // The parent is checked only after the dialog, so an item without a group node drops the name
    // that was typed.
    if (parentId < 0)
        return;
    const QString name = dialog.GroupName();
    // The dialog already refuses an empty name. This check covers a runDialog service that returns
    // Accepted without slot_btnOk having run.
    if (name.isEmpty()) {
        devpage::Prompt("Tip.Group name should not be empty!", "Dev.Dev manage");
        return;
    }
    ORG_INFO group;
    group.nParentID = parentId;
    CopyFixedText(group.szOrgName, name);
    CMainWidget *window = devpage::Window(m_services);
    // A missing window is treated like a failed add and shows the same error.
    if (!window || window->AddGroup(&group) != 0) {
        devpage::Prompt("Tip.Add Group error!", "Dev.Dev manage");
        return;
    }
    // The item is built from group after AddGroup, using the id and name the record holds at that
    // point.
    QTreeWidgetItem *added = MakeItem(FixedTextToString(group.szOrgName), group.nID);
    parent->addChild(added);
    // The new group is shown where it went, also under a folded parent.
    parent->setExpanded(true);
    m_groupTree->scrollToItem(added);
}

void CGroupManagerWidget::slot_DelGroup()
{
    QTreeWidgetItem *item = m_groupTree->currentItem();
    if (!item) {
        devpage::Prompt("Tip.Please select the group to delete!", "Prompt");
        return;
    }
    const int id = GroupId(item);
    // A user other than the administrator deletes only the groups the user
    // added; the administrator's stay.
    if (id >= 0 && !CDataCenter::GetInstance()->IsGroupDeletable(id)) {
        devpage::Prompt("Tip.Only the administrator can delete this group!", "Dev.Dev manage");
        return;
    }
    // The prompt shows Cancel here; only a result of 1 (OK) goes on.
    if (devpage::Prompt("Tip.The Operation will delete all the sub group and device,make sure you want't to delete!",
                        "Prompt", false) != 1)
        return;
    ORG_INFO group;
    // An item with no group id, or a group the data center no longer has, stops here after the
    // user confirmed, and the tree is left untouched.
    if (id < 0 || CDataCenter::GetInstance()->GetGroup(id, &group) != 0)
        return;
    // The children go first. For the top item this is the only change made to the tree.
    qDeleteAll(item->takeChildren());
    // The top item (the user's first group) stays, emptied. A deleted sub
    // group hands over to its parent, so that the page never stands on a
    // group that no longer exists (found devices added there would be
    // refused).
    QTreeWidgetItem *shown = item;
    if (QTreeWidgetItem *parent = item->parent()) {
        shown = parent;
        delete item;
        m_groupTree->setCurrentItem(parent);
    }
    // The tree has already changed at this point. With no window, the group disappears from the
    // tree only.
    if (CMainWidget *window = devpage::Window(m_services))
        window->DeleteGroup(group);
    const int shownId = GroupId(shown);
    // After a sub group is deleted this emits the parent's id. When the top item was emptied it
    // emits the top item's own id. The deleted id is the fallback when the parent holds no group
    // node.
    emit sig_selOrg(static_cast<unsigned long>(shownId >= 0 ? shownId : id));
}

void CGroupManagerWidget::slot_TreeItemChanged(QTreeWidgetItem *item, int)
{
    const int id = GroupId(item);
    // Items without a group node are ignored.
    if (id >= 0)
        emit sig_selOrg(static_cast<unsigned long>(id));
}
