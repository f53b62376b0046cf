/*
 * Connects the device signals of the main window and the configuration front to the device models
 * and then to the live tree. The same connections go to both models in one loop, and a null model,
 * sender or tree only drops its own part. Three tree signals carry a raw row pointer with an id.
 * Each goes through a lambda that checks with IsRowOf that the pointer is still the tree's row of
 * that node before the tree's slot touches it. Run it once: Qt makes a new connection on each
 * call, so a second call would deliver every signal twice.
 */
#include "liveview/devicetree/DeviceSignalWiring.h"

#include "liveview/devicetree/DeviceTreeWidget.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/devicemodels/DeviceTreeModelBase.h"
#include "mainwindow/fronts/ConfigureHandle.h"

#include <QObject>

namespace {

// True only when the item is still one of this tree's rows and its node has the given type and id;
// the long id from the signal is compared after conversion to int.
bool IsRowOf(const CDeviceTreeWidget *tree, const QTreeWidgetItem *item, int nodeType, long id)
{
    // Membership is checked first, so NodeOf reads data only from an item the tree still holds.
    if (!tree->IsTreeRow(item))
        return false;
    const Tree_Item_Node node = CDeviceTreeWidget::NodeOf(item);
    return node.type == nodeType && node.id == int(id);
}

} // namespace

void ConnectDeviceSignals(CMainWidget *main, CConfigureHandle *configure, CDeviceTreeModelBase *sharedModel,
                          CDeviceTreeModelBase *listModeModel, CDeviceTreeWidget *tree)
{
    // Both models get identical connections; a caller with only one model passes null for the
    // other, and the loop skips it.
    for (CDeviceTreeModelBase *model : {sharedModel, listModeModel}) {
        if (!model)
            continue;
        if (main) {
            QObject::connect(main, &CMainWidget::sig_AddDevice, model, &CDeviceTreeModelBase::slot_AddDevice);
            QObject::connect(main, &CMainWidget::sig_DelDevice, model, &CDeviceTreeModelBase::slot_DelDevice);
            QObject::connect(main, &CMainWidget::sig_UpdateDevice, model, &CDeviceTreeModelBase::slot_UpDateDevice);
            QObject::connect(main, &CMainWidget::sig_DelGroupOrg, model, &CDeviceTreeModelBase::slot_DelGroup);
            QObject::connect(main, &CMainWidget::sig_EditGroupOrg, model, &CDeviceTreeModelBase::slot_UpDateGroup);
        }
        if (configure) {
            QObject::connect(configure, &CConfigureHandle::sig_RefreshChannelName, model,
                             &CDeviceTreeModelBase::slot_RefreshChannelName);
            // A log-in reuses the update slot, so a device that has just logged in is refreshed
            // like an edited one.
            QObject::connect(configure, &CConfigureHandle::sig_deviceLogined, model,
                             &CDeviceTreeModelBase::slot_UpDateDevice);
        }
    }
    // With no tree, the models stay wired and only the tree's connections are left out.
    if (!tree)
        return;
    if (main) {
        QObject::connect(main, &CMainWidget::sig_AddDevice, tree, &CDeviceTreeWidget::slot_AddDevice);
        QObject::connect(main, &CMainWidget::sig_UpdateDevice, tree, &CDeviceTreeWidget::slot_UpdateDevice);
        QObject::connect(main, &CMainWidget::sig_CreateDevChannelItem, tree,
                         &CDeviceTreeWidget::slot_CreateDevChannelItem);
        // The row travels with the id it was sent for: it is used only while
        // it is still the tree's row of that device or group.
        QObject::connect(main, &CMainWidget::sig_SetDevImage, tree,
                         [tree](QTreeWidgetItem *item, long device, int image, bool ipc) {
                             if (IsRowOf(tree, item, TREE_NODE_DEVICE, device))
                                 tree->slot_SetDevImage(item, image, ipc);
                         });
        // The channel-icon lambda calls OpenWaitingChannels even when the row check fails, because
        // waiting opens are keyed by device and channel, not by row.
        QObject::connect(main, &CMainWidget::sig_SetChannelImage, tree,
                         [tree](QTreeWidgetItem *item, long device, int channel, int image, bool ipc, bool alarm) {
                             if (IsRowOf(tree, item, TREE_NODE_DEVICE, device))
                                 tree->slot_SetChannelImage(item, channel, image, ipc, alarm);
                             // A closed channel's picture: an open may have waited for it.
                             tree->OpenWaitingChannels();
                         });
        // The node type comes with the signal, so one lambda removes device rows and group rows
        // alike, each matched against its own id.
        QObject::connect(main, &CMainWidget::sig_DelDevTreeItem, tree,
                         [tree](QTreeWidgetItem *item, int nodeType, long id, bool flag) {
                             if (IsRowOf(tree, item, nodeType, id))
                                 tree->slot_DeleteDevTreeItem(item, flag);
                         });
    }
    if (configure) {
        QObject::connect(configure, &CConfigureHandle::sig_RefreshChannelName, tree,
                         &CDeviceTreeWidget::slot_RefreshChannelName);
        QObject::connect(configure, &CConfigureHandle::sig_GetChannelNameResult, tree,
                         &CDeviceTreeWidget::slot_GetChannelNameRes);
        QObject::connect(configure, &CConfigureHandle::sig_SetChannelResult, tree,
                         &CDeviceTreeWidget::slot_SetChannelResult);
        QObject::connect(configure, &CConfigureHandle::sig_deviceLogined, tree, &CDeviceTreeWidget::slot_UpdateDevice);
    }
}
