#include "liveview/devicetree/DeviceSignalWiring.h"

#include "liveview/devicetree/DeviceTreeWidget.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/devicemodels/DeviceTreeModelBase.h"
#include "mainwindow/fronts/ConfigureHandle.h"

#include <QObject>

void ConnectDeviceSignals(CMainWidget *main, CConfigureHandle *configure, CDeviceTreeModelBase *sharedModel,
                          CDeviceTreeModelBase *listModeModel, CDeviceTreeWidget *tree)
{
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
            QObject::connect(configure, &CConfigureHandle::sig_deviceLogined, model,
                             &CDeviceTreeModelBase::slot_UpDateDevice);
        }
    }
    if (!tree)
        return;
    if (main) {
        QObject::connect(main, &CMainWidget::sig_AddDevice, tree, &CDeviceTreeWidget::slot_AddDevice);
        QObject::connect(main, &CMainWidget::sig_UpdateDevice, tree, &CDeviceTreeWidget::slot_UpdateDevice);
        QObject::connect(main, &CMainWidget::sig_CreateDevChannelItem, tree,
                         &CDeviceTreeWidget::slot_CreateDevChannelItem);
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
