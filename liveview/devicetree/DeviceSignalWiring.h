#pragma once
// Connects the device signals of the main window and the configuration
// front to the device models and the live device tree, so added, changed,
// removed and logged-in devices and refreshed channel names show at once.
// Any argument may be null; its connections are left out. The connections
// are queued where the sender emits on the message thread (Qt's automatic
// connection), so receivers run on the GUI thread. A tree row that arrives
// with a device or group id (icons, removal) is used only while it is still
// the tree's row of that node.
//
// Threads: GUI thread, once at start-up.

class CConfigureHandle;
class CDeviceTreeModelBase;
class CDeviceTreeWidget;
class CMainWidget;

void ConnectDeviceSignals(CMainWidget *main, CConfigureHandle *configure, CDeviceTreeModelBase *sharedModel,
                          CDeviceTreeModelBase *listModeModel, CDeviceTreeWidget *tree);
