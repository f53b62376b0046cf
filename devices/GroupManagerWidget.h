#pragma once
// The organisation groups of the device management page.
//
// CGroupManagerWidget shows the logged-in user's group tree (built once from
// the data center: the first group, then each group's children in their
// order, depth first), adds a sub group under the selected group through
// CGroupAddDialog, deletes a group with everything below it (a user other
// than the administrator only the groups the user added: the others are
// refused with the reason), and tells the
// page which group was pressed or deleted (sig_selOrg). Every change goes
// through the main window's group operations, which keep the data center,
// data.xml, the device trees and the playback window in step. Each item keeps
// its Tree_Item_Node by value under role 33 (group node, the group id).
//
// CGroupAddDialog asks for the new group's name (at most 63 bytes of UTF-8,
// the record's field). OK (or Return in the name) with an empty name shows
// the refusal and leaves the dialog open on what was typed; it applies no
// other rule.
//
// Threads: GUI thread.

#include "devices/DevicePageServices.h"
#include "uikit/TitleDialog.h"

#include <QWidget>

class CPictureButton;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CGroupAddDialog : public CTitleDialog
{
    Q_OBJECT
public:
    explicit CGroupAddDialog(QWidget *parent = nullptr);

    QString GroupName() const { return m_strName; }

    QLabel *m_lbGroupName = nullptr;
    QLineEdit *m_edGroupName = nullptr;
    CPictureButton *m_btnOK = nullptr;
    CPictureButton *m_btnCancel = nullptr;

public slots:
    void slot_btnOk();
    void slot_btnCancel();

private:
    QString m_strName;
};

class CGroupManagerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CGroupManagerWidget(QWidget *parent = nullptr, const DEVICE_PAGE_SERVICES &services = DEVICE_PAGE_SERVICES());

    QTreeWidget *Tree() const { return m_groupTree; }
    // The group id of an item, -1 when it holds no group node.
    static int GroupId(const QTreeWidgetItem *item);

    CPictureButton *m_btnAdd = nullptr;
    CPictureButton *m_btnDel = nullptr;

signals:
    void sig_selOrg(unsigned long lOrgID);

public slots:
    void slot_AddGroup();
    void slot_DelGroup();
    void slot_TreeItemChanged(QTreeWidgetItem *item, int column);

private:
    void BuildTree();
    QTreeWidgetItem *MakeItem(const QString &name, int id);

    const DEVICE_PAGE_SERVICES m_services;
    QWidget *m_backWidget = nullptr;
    QTreeWidget *m_groupTree = nullptr;
};
