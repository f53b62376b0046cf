#pragma once
// CDeviceTreeWidget: the live view's device list. Groups, the devices in them
// and, for every logged-in device, its channels and alarm outputs, with icons
// that follow the log-in state and each channel's play and record state.
//
// The rows live in a hidden QMyTreeWidget; the visible CMyFilterTreeView
// shows its model (through its search proxy). Every row carries its
// Tree_Item_Node by value in role 33. The tree publishes its group and device
// rows in the data center (ORG_INFO::pTreeItem through ModifyGroup,
// DEVICE_INFO::pTreeItem); a row pointer that comes back through a signal is
// used only while it is still one of this tree's rows.
//
// Threads: OnDeviceStateNotify runs on the main window's message thread; it
// reads the data center and only emits the three On... signals, whose slots
// run queued on the GUI thread in emission order. Everything else runs on the
// GUI thread. The destructor writes nothing to the data center (close-down
// has released it by then).

#include "core/records/TreeItemNode.h"
#include "mainwindow/MainSignalTypes.h"

#include <QModelIndex>
#include <QSet>
#include <QWidget>

#include <vector>

class CMyFilterTreeView;
class IDeviceTreeCommands;
class QAction;
class QMenu;
class QMouseEvent;
class QMyTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
struct ORG_INFO;
struct PROCESS_MSG;

class CDeviceTreeWidget : public QWidget
{
    Q_OBJECT
public:
    // Menu command numbers (the int in each action's data).
    enum MenuCommand : int {
        MENU_REMOTE_CONFIG = 300,
        MENU_SYNC_TIME = 301,
        MENU_TALK = 302,
        MENU_REFRESH_NAMES = 303,
        MENU_MAIN_STREAM = 305,
        MENU_SUB_STREAM = 306,
        MENU_OPEN_ALL_MAIN = 307,
        MENU_OPEN_ALL_SUB = 308,
        MENU_CLOSE_ALL = 309,
        MENU_GROUP_OPEN_MAIN = 312,
        MENU_GROUP_OPEN_SUB = 313,
        MENU_GROUP_CLOSE = 314,
    };

    explicit CDeviceTreeWidget(QWidget *parent = nullptr);
    ~CDeviceTreeWidget() override;

    // The fronts the double click and the menu use (not owned; may be null,
    // then those actions do nothing).
    void SetCommands(IDeviceTreeCommands *commands) { m_commands = commands; }

    // Acts on a log-in state notification (code 1) only; message thread.
    void OnDeviceStateNotify(const PROCESS_MSG *message);

    CMyFilterTreeView *View() const { return m_devTreeView; }
    QMyTreeWidget *Tree() const { return m_pTree; }
    // Whether the pointer is one of this tree's rows.
    bool IsTreeRow(const QTreeWidgetItem *item) const;
    // The node of a row (a zero node without one).
    static Tree_Item_Node NodeOf(const QTreeWidgetItem *item);
    // The view's (proxy) index of a row.
    QModelIndex ViewIndex(const QTreeWidgetItem *item) const;

    // The menu the view's right click on `index` would show; null for none.
    // The caller owns it.
    QMenu *BuildMenu(const QModelIndex &index);
    // Runs the command of a menu entry on the view's current index.
    void RunMenuCommand(int command);
    // Opens what "open all" left waiting for its channel's earlier stream to
    // close; called whenever a channel's play state may have changed.
    void OpenWaitingChannels();

signals:
    void OnCreateDevChannelItem(QTreeWidgetItem *pParent, long lDevID, int nChannelNo, int nAlarmChannel, bool bIpc);
    void OnSetDevImage(QTreeWidgetItem *pParent, int nImage, bool bIpc);
    void OnDeleteDevTreeItem(QTreeWidgetItem *pCurTree, bool bDeleteItem);
    // Asks for a live grid with at least that many windows.
    void sig_ChangeWndNum(int num);

public slots:
    void slot_AddDevice(long lDevID);
    void slot_UpdateDevice(long lDevID);
    void slot_DeleteDevTreeItem(QTreeWidgetItem *pCurTree, bool bDeleteItem);
    void slot_CreateDevChannelItem(QTreeWidgetItem *pParent, long lDevID, int nChannelNo, int nAlarmChannel, bool bIpc);
    void slot_DestroyDevChannelItem(QTreeWidgetItem *pParent);
    void slot_SetDevImage(QTreeWidgetItem *pParent, int nImage, bool bIpc);
    void slot_SetChannelImage(QTreeWidgetItem *pParent, int nChannel, int nImage, bool bIpc, bool bAlarm);
    void slot_RefreshChannelName(long lDevID);
    void slot_GetChannelNameRes(long lDevID, int nResult);
    void slot_SetChannelResult(long lDevID, int nResult);

private slots:
    void OnNMDblclkTree1(const QModelIndex &index);
    void OnLeftClickTreeItem(const QModelIndex &index, QMouseEvent *event);
    void OnClickTreeItem(const QModelIndex &index);
    void Onmenutriggered(QAction *action);

private:
    void BuildTree();
    int EnsureTreeGroupItem(ORG_INFO &group, QTreeWidgetItem **out, int depth = 0);
    void AddDeviceTreeItem(QTreeWidgetItem *groupItem, int deviceId);
    void RemoveTreeItem(QTreeWidgetItem *item, bool removeSelf);
    QTreeWidgetItem *MakeRow(const QString &text, const Tree_Item_Node &node, int iconKind, int iconState);
    QTreeWidgetItem *RowOfViewIndex(const QModelIndex &index) const;
    void ExpandRow(QTreeWidgetItem *item);

    // Double click and menu helpers.
    bool AskQuestion(const char *key) const;
    void ToggleChannel(int device, int channel, bool doubleClick);
    void OpenStream(int device, int channel, int stream);
    void OpenAllOfDevice(int device, int stream);
    void OpenAllOfGroup(int group, int stream);
    void CloseAllOfGroup(int group);
    void ReopenInWindow(int device, int channel, int stream, int window);

    // An open that waits until the channel's earlier stream has closed.
    struct WAITING_OPEN {
        int device;
        int channel;
        int stream;
        int window;
    };

    QVBoxLayout *verticalLayout = nullptr;
    CMyFilterTreeView *m_devTreeView = nullptr;
    QMyTreeWidget *m_pTree = nullptr;
    QSet<const QTreeWidgetItem *> m_rows;
    IDeviceTreeCommands *m_commands = nullptr;
    std::vector<WAITING_OPEN> m_waitingOpens;
};


