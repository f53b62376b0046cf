// CDeviceTreeWidget: the operator's side of the tree - double click, left
// click, the context menu and its commands.

#include "liveview/devicetree/DeviceTreeWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "liveview/devicetree/DeviceTreeCommands.h"
#include "liveview/devicetree/MyTreeWidget.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/TipsDlg.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

#include <memory>
#include <vector>

namespace {

// Compared with a window's nOpenPurpose; in ToggleChannel it also needs bTaskRunning == 1 before
// the polling question is asked.
constexpr int kPollingPurpose = 3;   // window opened by a monitor plan
constexpr int kVendorTalkOnly = 1;
constexpr int kVendorPlain = 0;
constexpr int kVendorSyncOnly = 10;
constexpr int kVendorNoStreams = 12;
// ToggleChannel and OpenAllOfGroup test it with >= to choose stream 2, while BuildMenu and
// OpenAllOfDevice test it with == or !=.
constexpr int kRelayLogin = 3;       // login types from here on are relayed or cloud log-ins

const char *const kStopRecordQuestion = "Tip.This operation will stop local record,continue or not?";
const char *const kPollingQuestion =
    "Tip.The window is polling now,the operation will stop polling until you close the window again,continue or not?";

// Key of the data center's play-state and recording lookups: device 12, channel 3 gives "12:3".
std::string ChannelKey(int device, int channel)
{
    return QStringLiteral("%1:%2").arg(device).arg(channel).toStdString();
}

// The selected live window, or null when none is selected.
CPlayWndInfo *SelectedWindow(int *index)
{
    // The index is written even when null is returned, and OpenAllOfDevice and OpenAllOfGroup read
    // only that index, range-checked against the grid.
    CAppContext *app = CAppContext::Instance();
    *index = app->nActiveLiveWnd.load();
    if (*index < 0 || *index >= CAppContext::LIVE_WINDOWS)
        return nullptr;
    return app->GetWindow(*index);
}

int SplitCount()
{
    const int count = CAppContext::Instance()->nSplitCount.load();
    // A count of zero or below becomes 1, so the window rotations in OpenAllOfDevice and
    // OpenAllOfGroup always have at least one window.
    return count > 0 ? count : 1;
}

QAction *AddEntry(QMenu *menu, const char *key, int command)
{
    // The command id rides in the action's data, and Onmenutriggered reads it back with toInt.
    QAction *action = menu->addAction(CatalogueText(key));
    action->setData(command);
    return action;
}

} // namespace

bool CDeviceTreeWidget::AskQuestion(const char *key) const
{
    // Modal prompt whose parent is this widget, hence the const_cast; only a return value of 1
    // counts as yes.
    TipsDlg tips(const_cast<CDeviceTreeWidget *>(this));
    return tips.ShowMessage(CatalogueText(key), CatalogueText("System.Prompt"), false, 0) == 1;
}

// --- Double click -----------------------------------------------------------

void CDeviceTreeWidget::OnNMDblclkTree1(const QModelIndex &index)
{
    // Only the view's current row reacts, and nothing happens before SetTreeCommands has supplied
    // commands.
    if (!index.isValid() || index != m_devTreeView->currentIndex() || !m_commands)
        return;
    m_waitingOpens.clear();  // the operator's newer command decides
    QTreeWidgetItem *row = RowOfViewIndex(index);
    // Rows whose data does not hold a tree node are ignored.
    if (!row || !TreeNodeFromVariant(row->data(0, TREE_NODE_ROLE), nullptr))
        return;
    const Tree_Item_Node node = NodeOf(row);
    CDataCenter *dc = CDataCenter::GetInstance();
    switch (node.type) {
    case TREE_NODE_DEVICE: {
        bool ipc = false;
        {
            const std::optional<DEVICE_INFO> device = dc->CopyDevice(node.id);
            if (!device)
                return;
            ipc = IsIpCameraType(device->nDevType);
        }
        // A non-IPC device only logs in, and only while it is not logged in; an IPC device toggles
        // its channel 0.
        if (!ipc) {
            if (dc->GetDeviceState(node.id) == DEVICE_STATE_NOT_LOGGED_IN)
                m_commands->LoginDevice(node.id);
            return;
        }
        ToggleChannel(node.id, 0, true);
        return;
    }
    case TREE_NODE_CHANNEL:
        ToggleChannel(node.id, node.index, true);
        return;
    case TREE_NODE_ALARM_OUT:
        // Flips the alarm output: a node in state 1 sends 0, any other state sends 1.
        m_commands->SetAlarmOutput(node.id, node.index, 1, node.state == 1 ? 0 : 1);
        return;
    default:
        return;
    }
}

// An open channel is closed, after a yes when it is recording; a closed channel opens in the
// selected live window after the polling and recording prompts.
void CDeviceTreeWidget::ToggleChannel(int device, int channel, bool)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    int loginType = 0;
    {
        const std::optional<DEVICE_INFO> record = dc->CopyDevice(device);
        if (!record)
            return;
        loginType = record->nLoginType;
    }
    const std::string key = ChannelKey(device, channel);
    CHANNEL_PLAY_STATE play;
    // The channel counts as open only when a play state is found and its state is 1.
    const bool open = dc->GetChannelPlayState(key, &play) && play.state == 1;
    const bool recording = dc->IsChannelRecording(key);
    if (open) {
        if (recording && !AskQuestion(kStopRecordQuestion))
            return;
        m_commands->CloseChannelVideos(device, channel);
        return;
    }
    int window = -1;
    CPlayWndInfo *wnd = SelectedWindow(&window);
    if (!wnd)
        return;
    const bool polling = wnd->nOpenPurpose == kPollingPurpose && CAppContext::Instance()->bTaskRunning.load() == 1;
    if (polling && !AskQuestion(kPollingQuestion))
        return;
    // Recording on either the channel or the target window asks the stop-record question, and a no
    // cancels the open.
    if ((recording || wnd->bRecording) && !AskQuestion(kStopRecordQuestion))
        return;
    // A login type of kRelayLogin or above opens stream 2 (sub), any other opens stream 1 (main);
    // for example, login type 3 gives 2.
    const int stream = loginType >= kRelayLogin ? 2 : 1;
    m_commands->OpenVideo(device, channel, stream, window, 1);
    // SetActiveWnd receives the window index plus one, so window 0 passes 1.
    m_commands->SetActiveWnd(window + 1);
}

// --- Left click -------------------------------------------------------------

void CDeviceTreeWidget::OnLeftClickTreeItem(const QModelIndex &index, QMouseEvent *event)
{
    QTreeWidgetItem *row = RowOfViewIndex(index);
    // Only group rows react to a single left click, by toggling their expansion.
    if (!row || NodeOf(row).type != TREE_NODE_GROUP || !TreeNodeFromVariant(row->data(0, TREE_NODE_ROLE), nullptr))
        return;
    // A click left of the row's visual rect falls in the indentation where the branch arrow sits,
    // and it is left to the view.
    if (event && event->pos().x() < m_devTreeView->visualRect(index).left())
        return;
    m_devTreeView->setExpanded(index, !m_devTreeView->isExpanded(index));
}

// --- Context menu -----------------------------------------------------------

QMenu *CDeviceTreeWidget::BuildMenu(const QModelIndex &index)
{
    QTreeWidgetItem *row = RowOfViewIndex(index);
    if (!row || !TreeNodeFromVariant(row->data(0, TREE_NODE_ROLE), nullptr))
        return nullptr;
    const Tree_Item_Node node = NodeOf(row);
    // The unique_ptr deletes the menu on every early return; release hands ownership to the
    // caller, which wraps it again.
    auto menu = std::make_unique<QMenu>(this);
    if (node.type == TREE_NODE_GROUP) {
        AddEntry(menu.get(), "Dev.Open All MainStream", MENU_GROUP_OPEN_MAIN);
        AddEntry(menu.get(), "Dev.Open All SubStream", MENU_GROUP_OPEN_SUB);
        AddEntry(menu.get(), "Dis.Close All Video", MENU_GROUP_CLOSE);
        return menu.release();
    }
    // Any other node type, such as an alarm output, gets no menu.
    if (node.type != TREE_NODE_CHANNEL && node.type != TREE_NODE_DEVICE)
        return nullptr;
    CDataCenter *dc = CDataCenter::GetInstance();
    const std::optional<DEVICE_INFO> device = dc->CopyDevice(node.id);
    if (!device)
        return nullptr;
    // Channel rows get only the two stream entries, whatever the device's state.
    if (node.type == TREE_NODE_CHANNEL) {
        AddEntry(menu.get(), "Dev.Main Stream", MENU_MAIN_STREAM);
        AddEntry(menu.get(), "Dev.Extern Stream", MENU_SUB_STREAM);
        return menu.release();
    }
    const bool ipc = IsIpCameraType(device->nDevType);
    const int vendor = device->nDevFac;
    const int loginType = device->nLoginType;
    const int state = dc->GetDeviceState(node.id);
    // A device that is not logged in offers only the stream entries, and only for an IPC device
    // whose nDevFac is not kVendorNoStreams.
    if (state == DEVICE_STATE_NOT_LOGGED_IN) {
        if (!ipc || vendor == kVendorNoStreams)
            return nullptr;
        AddEntry(menu.get(), "Dev.Main Stream", MENU_MAIN_STREAM);
        AddEntry(menu.get(), "Dev.Extern Stream", MENU_SUB_STREAM);
        return menu.release();
    }
    // Any state other than logged in or not logged in gives no menu.
    if (state != DEVICE_STATE_LOGGED_IN)
        return nullptr;
    if (vendor == kVendorTalkOnly) {
        if (!ipc)
            return nullptr;
        AddEntry(menu.get(), "Dev.Sync time", MENU_SYNC_TIME);
        return menu.release();
    }
    // Remote config and time sync need kVendorPlain and a device that is not an NVR; a relayed
    // log-in also needs byConfigLogin == 1, so login type 3 with byConfigLogin 0 adds neither
    // entry.
    if (vendor == kVendorPlain && device->nDevType != DEVICE_TYPE_NVR
        && (loginType != kRelayLogin || device->byConfigLogin == 1)) {
        AddEntry(menu.get(), "Dev.RemoteConfig", MENU_REMOTE_CONFIG);
        AddEntry(menu.get(), "Dev.Sync time", MENU_SYNC_TIME);
    }
    if (vendor == kVendorSyncOnly)
        AddEntry(menu.get(), "Dev.Sync time", MENU_SYNC_TIME);
    if (device->nTalkChannel > 0) {
        // The label follows nTalkDeviceId: Stop for the device already talking, Start for any
        // other; both labels map to MENU_TALK.
        const bool talking = CAppContext::Instance()->nTalkDeviceId.load() == node.id;
        AddEntry(menu.get(), talking ? "Dev.StopTalk" : "Dev.StartTalk", MENU_TALK);
    }
    if (vendor != 6 && vendor != 7 && !ipc && device->nDevType != DEVICE_TYPE_NVR && loginType != kRelayLogin)
        AddEntry(menu.get(), "Dev.Refresh ChanName", MENU_REFRESH_NAMES);
    if (ipc) {
        if (vendor != kVendorNoStreams) {
            AddEntry(menu.get(), "Dev.Main Stream", MENU_MAIN_STREAM);
            AddEntry(menu.get(), "Dev.Extern Stream", MENU_SUB_STREAM);
        }
    } else {
        if (vendor != kVendorNoStreams) {
            // A relayed log-in is offered only the open-all sub-stream entry.
            if (loginType != kRelayLogin)
                AddEntry(menu.get(), "Dev.Open All MainStream", MENU_OPEN_ALL_MAIN);
            AddEntry(menu.get(), "Dev.Open All SubStream", MENU_OPEN_ALL_SUB);
        }
        AddEntry(menu.get(), "Dev.Close All Channel", MENU_CLOSE_ALL);
    }
    // A menu can end up empty: a logged-in IPC of kVendorNoStreams with no talk channel adds
    // nothing, and then null is returned.
    if (menu->actions().isEmpty())
        return nullptr;
    return menu.release();
}

void CDeviceTreeWidget::OnClickTreeItem(const QModelIndex &index)
{
    // exec blocks until the menu closes, and the triggered slot runs inside it, so the menu is
    // deleted only after the command has run.
    std::unique_ptr<QMenu> menu(BuildMenu(index));
    if (!menu)
        return;
    connect(menu.get(), &QMenu::triggered, this, &CDeviceTreeWidget::Onmenutriggered);
    menu->exec(QCursor::pos());
}

void CDeviceTreeWidget::Onmenutriggered(QAction *action)
{
    if (action)
        RunMenuCommand(action->data().toInt());
}

// --- Menu commands ----------------------------------------------------------

void CDeviceTreeWidget::RunMenuCommand(int command)
{
    // Commands act on the view's current row, not on an index passed in.
    if (!m_commands)
        return;
    m_waitingOpens.clear();  // the operator's newer command decides
    QTreeWidgetItem *row = RowOfViewIndex(m_devTreeView->currentIndex());
    if (!row || !TreeNodeFromVariant(row->data(0, TREE_NODE_ROLE), nullptr))
        return;
    const Tree_Item_Node node = NodeOf(row);
    CDataCenter *dc = CDataCenter::GetInstance();

    // The three group commands apply only while the current row is a group.
    if (command == MENU_GROUP_OPEN_MAIN || command == MENU_GROUP_OPEN_SUB || command == MENU_GROUP_CLOSE) {
        if (node.type != TREE_NODE_GROUP)
            return;
        if (command == MENU_GROUP_CLOSE)
            CloseAllOfGroup(node.id);
        else
            OpenAllOfGroup(node.id, command == MENU_GROUP_OPEN_MAIN ? 1 : 2);
        return;
    }
    if (node.type != TREE_NODE_DEVICE && node.type != TREE_NODE_CHANNEL)
        return;
    const std::optional<DEVICE_INFO> device = dc->CopyDevice(node.id);
    if (!device)
        return;
    const bool deviceRow = node.type == TREE_NODE_DEVICE;
    switch (command) {
    case MENU_MAIN_STREAM:
    case MENU_SUB_STREAM: {
        int channel = node.index;
        // On a device row the stream entries work only for an IPC device, and they open its
        // channel 0.
        if (deviceRow) {
            if (!IsIpCameraType(device->nDevType))
                return;
            channel = 0;
        }
        OpenStream(node.id, channel, command == MENU_MAIN_STREAM ? 1 : 2);
        return;
    }
    default:
        break;
    }
    // The remaining commands are for device rows only, so a channel row stops here.
    if (!deviceRow)
        return;
    switch (command) {
    case MENU_REMOTE_CONFIG:
        // ShowRemoteConfigure runs while the wait cursor shows, and the arrow cursor comes back
        // when it returns.
        setCursor(Qt::WaitCursor);
        m_commands->ShowRemoteConfigure(*device);
        setCursor(Qt::ArrowCursor);
        return;
    case MENU_SYNC_TIME: {
        PROCESS_MSG message;
        message.nCommand = CMD_SYNC_DEVICE_TIME;
        message.nKind = MSG_NOTIFY;
        message.nDeviceId = node.id;
        m_commands->PostMessage(message);
        return;
    }
    case MENU_TALK: {
        // The device already talking stops. Otherwise all player sound stops, any other talking
        // device (nonzero id) stops, and this device starts with 2.
        const int talking = CAppContext::Instance()->nTalkDeviceId.load();
        if (talking == node.id) {
            m_commands->StopTalk(node.id);
            return;
        }
        m_commands->StopAllPlayerSound();
        if (talking != 0)
            m_commands->StopTalk(talking);
        m_commands->StartTalk(node.id, 2);
        return;
    }
    case MENU_REFRESH_NAMES:
        m_commands->GetChannelNames(node.id);
        return;
    case MENU_OPEN_ALL_MAIN:
    case MENU_OPEN_ALL_SUB:
        OpenAllOfDevice(node.id, command == MENU_OPEN_ALL_MAIN ? 1 : 2);
        return;
    case MENU_CLOSE_ALL:
        // Closes every channel from 0 to nTotalChannel - 1, whether or not it is open.
        for (int j = 0; j < device->nTotalChannel; ++j)
            m_commands->CloseChannelVideos(node.id, j);
        return;
    default:
        return;
    }
}

// Example: channel open on stream 1 with 1 asked closes it; open on 1 with 2 asked closes it and
// reopens it on 2 in the selected window.
void CDeviceTreeWidget::OpenStream(int device, int channel, int stream)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    const std::string key = ChannelKey(device, channel);
    CHANNEL_PLAY_STATE play;
    const bool open = dc->GetChannelPlayState(key, &play) && play.state == 1;
    const bool recording = dc->IsChannelRecording(key);
    int window = -1;
    CPlayWndInfo *wnd = SelectedWindow(&window);
    // Asking for the stream that is already open works as a close.
    if (open && play.streamType == stream) {
        if (recording && !AskQuestion(kStopRecordQuestion))
            return;
        m_commands->CloseChannelVideos(device, channel);
        return;
    }
    // The polling question comes only when the selected window was opened by a monitor plan.
    const bool polling = wnd && wnd->nOpenPurpose == kPollingPurpose;
    if (polling && !AskQuestion(kPollingQuestion))
        return;
    if (open) {
        if ((recording || (wnd && wnd->bRecording)) && !AskQuestion(kStopRecordQuestion))
            return;
        m_commands->CloseChannelVideos(device, channel);
        // With no selected window, switching streams only closes the channel.
        if (wnd)
            m_commands->OpenVideo(device, channel, stream, window, 1);
        return;
    }
    // A closed channel can open only into a selected window.
    if (!wnd)
        return;
    if (wnd->bRecording && !AskQuestion(kStopRecordQuestion))
        return;
    m_commands->OpenVideo(device, channel, stream, window, 1);
}

void CDeviceTreeWidget::OpenAllOfDevice(int device, int stream)
{
    int channels = 0;
    {
        const std::optional<DEVICE_INFO> record = CDataCenter::GetInstance()->CopyDevice(device);
        if (!record)
            return;
        channels = record->nTotalChannel;
    }
    // A grid smaller than the channel count asks for more windows: split 4 with 16 channels emits
    // 16. SplitCount is read again afterwards, so it picks up a grid the signal's receivers have
    // already changed.
    if (SplitCount() < channels)
        emit sig_ChangeWndNum(channels);
    const int split = SplitCount();
    int selected = -1;
    SelectedWindow(&selected);
    // Filling starts at the selected window when it lies inside the grid, otherwise at 0.
    const int start = selected >= 0 && selected < split ? selected : 0;
    int w = start;
    m_waitingOpens.clear();
    for (int j = 0; j < channels; ++j) {
        ReopenInWindow(device, j, stream, w);
        // The index wraps to 0. With split 4, start 2 and 8 channels, channels 0-3 go to windows
        // 2, 3, 0 and 1, then w returns to 2 and the loop stops, so no window is filled twice.
        w = w + 1 < split ? w + 1 : 0;
        if (w == start)
            break;
    }
    // Activates w, the window after the last one filled; after a full wrap that is the start
    // window.
    m_commands->SetActiveWnd(w);
}

void CDeviceTreeWidget::OpenAllOfGroup(int group, int stream)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    std::vector<GROUP_DEVICE_STATE> devices;
    dc->GetGroupDeviceStates(group, &devices);
    const int split = SplitCount();
    int selected = -1;
    SelectedWindow(&selected);
    const int start = selected >= 0 && selected < split ? selected : 0;
    int w = start;
    m_waitingOpens.clear();
    for (const GROUP_DEVICE_STATE &entry : devices) {
        int channels = 0;
        {
            const std::optional<DEVICE_INFO> record = dc->CopyDevice(entry.nDeviceID);
            // A device with a zero lLoginHandle is skipped and uses no window.
            if (!record || record->lLoginHandle == 0)
                continue;
            if (record->nLoginType >= kRelayLogin)
                stream = 2;
            channels = record->nTotalChannel;
        }
        for (int j = 0; j < channels; ++j) {
            ReopenInWindow(entry.nDeviceID, j, stream, w);
            w = w + 1 < split ? w + 1 : 0;
            // When the rotation is back at the start window, every window of the grid has been
            // filled once, and the remaining devices are not opened.
            if (w == start)
                return;
        }
    }
}

// Closes the channel wherever it shows and opens it in the window. The live
// front opens a channel's stream only once: while the stream this close ends
// is still open the open waits, and OpenWaitingChannels sends it when the
// device layer reports the channel closed (the window that showed it may
// also have been closed by an earlier open into that window).
void CDeviceTreeWidget::ReopenInWindow(int device, int channel, int stream, int window)
{
    // The stream state is read before the close goes out, since it decides whether the open must
    // wait for that close.
    CHANNEL_PLAY_STATE play;
    const bool sameStreamOpen = CDataCenter::GetInstance()->GetChannelPlayState(ChannelKey(device, channel), &play)
                                && play.state == 1 && play.streamType == stream;
    m_commands->CloseChannelVideos(device, channel);
    if (sameStreamOpen)
        m_waitingOpens.push_back(WAITING_OPEN{device, channel, stream, window});
    else
        m_commands->OpenVideo(device, channel, stream, window, 1);
}

// Called from the channel-icon signal after each picture update, so waiting opens are retried as
// closes are reported.
void CDeviceTreeWidget::OpenWaitingChannels()
{
    if (m_waitingOpens.empty() || !m_commands)
        return;
    CDataCenter *dc = CDataCenter::GetInstance();
    std::vector<WAITING_OPEN> ready;
    // Entries whose channel still reports state 1 stay; all others move to ready and are erased.
    for (auto it = m_waitingOpens.begin(); it != m_waitingOpens.end();) {
        CHANNEL_PLAY_STATE play;
        if (dc->GetChannelPlayState(ChannelKey(it->device, it->channel), &play) && play.state == 1) {
            ++it;
            continue;
        }
        ready.push_back(*it);
        it = m_waitingOpens.erase(it);
    }
    // Opens are sent only after the scan, so the list is not walked while they go out.
    for (const WAITING_OPEN &open : ready)
        m_commands->OpenVideo(open.device, open.channel, open.stream, open.window, 1);
}

void CDeviceTreeWidget::CloseAllOfGroup(int group)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    std::vector<GROUP_DEVICE_STATE> devices;
    dc->GetGroupDeviceStates(group, &devices);
    for (const GROUP_DEVICE_STATE &entry : devices) {
        int channels = 0;
        {
            // Unlike OpenAllOfGroup, this does not check lLoginHandle: every device that has a
            // record gets all its channels closed.
            const std::optional<DEVICE_INFO> record = dc->CopyDevice(entry.nDeviceID);
            if (!record)
                continue;
            channels = record->nTotalChannel;
        }
        for (int j = 0; j < channels; ++j)
            m_commands->CloseChannelVideos(entry.nDeviceID, j);
    }
}
