// CMainWidget: the command fronts' lifetime, device and group keeping, and
// the backup control.

#include "mainwindow/MainWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "mainwindow/backup/BackupClient.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "mainwindow/ports/PlaybackFrontPort.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/plans/MonitorProject.h"

#include <vector>

namespace {

// Node types of the device tree rows in sig_DelDevTreeItem.
constexpr int kGroupNode = 0;
// The node types passed with sig_DelDevTreeItem: kGroupNode (0) for a group row, kDeviceNode (1)
// for a device row.
constexpr int kDeviceNode = 1;
// Flag of the playback window's device removal.
constexpr int kPlaybackRemoved = 3;

// A plain cast with no check: pTreeItem must hold a QTreeWidgetItem or null.
QTreeWidgetItem *TreeItem(void *item)
{
    return static_cast<QTreeWidgetItem *>(item);
}

} // namespace

// --- fronts

void CMainWidget::CreateCommandFronts()
{
    // The m_bFrontsCreated flag makes a second call a no-op. The order is the live front, the
    // configuration front, the model's connections, the playback front, then the plan handler, so
    // each front is in m_road before anything can use it.
    if (m_bFrontsCreated)
        return;
    m_bFrontsCreated = true;
    LIVE_FRONT_SERVICES live;
    live.context = m_ctx;
    live.mainWidget = this;
    live.clock = m_clock;
    live.poster = m_poster;
    m_road.SetLiveVideoFront(CRealPlayHandle::Create(live));

    CONFIGURE_FRONT_SERVICES configure;
    configure.context = m_ctx;
    configure.mainWidget = this;
    CConfigureHandle *configureFront = CConfigureHandle::Create(configure);
    m_road.SetConfigureFront(configureFront);

    // The shared device model of the pages follows the device and group
    // operations of this window and the configuration front's channel names.
    CMyDeviceListModel *model = CMyDeviceListModel::Instance();
    connect(this, &CMainWidget::sig_AddDevice, model, &CDeviceTreeModelBase::slot_AddDevice);
    connect(this, &CMainWidget::sig_DelDevice, model, &CDeviceTreeModelBase::slot_DelDevice);
    connect(this, &CMainWidget::sig_UpdateDevice, model, &CDeviceTreeModelBase::slot_UpDateDevice);
    connect(this, &CMainWidget::sig_DelGroupOrg, model, &CDeviceTreeModelBase::slot_DelGroup);
    connect(this, &CMainWidget::sig_EditGroupOrg, model, &CDeviceTreeModelBase::slot_UpDateGroup);
    connect(configureFront, &CConfigureHandle::sig_RefreshChannelName, model,
            &CDeviceTreeModelBase::slot_RefreshChannelName);
    connect(configureFront, &CConfigureHandle::sig_deviceLogined, model, &CDeviceTreeModelBase::slot_UpDateDevice);

    PLAYBACK_FRONT_SERVICES playback;
    playback.context = m_ctx;
    playback.mainWidget = this;
    playback.poster = m_poster;
    playback.stopAllSound = m_stopAllSound;
    CPlaybackHandle *playbackFront = CPlaybackHandle::Create(playback);
    // The playback window is made with the frame, before the fronts: it gets
    // the front's notices and activations now.
    if (QWidget *page = m_pages[PAGE_PLAYBACK].data()) {
        if (auto *receiver = dynamic_cast<IPlaybackFrontReceiver *>(page))
            playbackFront->SetReceiver(receiver);
        // The string-based connection is made only when the page has that slot; UniqueConnection
        // prevents a duplicate.
        if (page->metaObject()->indexOfSlot("slot_onActiveWnd(int)") >= 0)
            connect(playbackFront, SIGNAL(sig_activeWnd(int)), page, SLOT(slot_onActiveWnd(int)), Qt::UniqueConnection);
    }

    // The returned handler is not kept here; other code reaches it through Instance.
    CProjectCommandHandler::Create(m_ctx, m_clock);
}

void CMainWidget::StopPlaybacks()
{
    if (CPlaybackHandle *playback = CPlaybackHandle::Instance())
        playback->CloseAllWindows();
}

bool CMainWidget::StopMonitorPlan()
{
    // The context's running-task fields are cleared whether or not a handler was destroyed.
    const bool ended = CProjectCommandHandler::DestroyInstance();
    m_ctx->bTaskRunning = 0;
    m_ctx->strRunningTask.clear();
    return ended;
}

void CMainWidget::ReleaseCommandFronts()
{
    if (!m_bFrontsCreated)
        return;
    // m_road drops the fronts before they are released, so nothing routed through it reaches a
    // released front. The flag stays set, so CreateCommandFronts does nothing after this. The plan
    // handler is not released here; StopMonitorPlan destroys it.
    m_road.SetLiveVideoFront(nullptr);
    m_road.SetConfigureFront(nullptr);
    CRealPlayHandle::Release();
    CConfigureHandle::Release();
    CPlaybackHandle::Release();
    CMyDeviceListModel::DestroyInstance();
}

// --- devices

int CMainWidget::AddDevice(DEVICE_INFO device)
{
    // The data center assigns the id. An id of 0 or less returns -1 and nothing is emitted.
    // Success returns 0, not the id, after telling the model, the playback window (flag 1) and the
    // live front.
    const int id = CDataCenter::GetInstance()->AddDevice(&device, true);
    if (id <= 0)
        return -1;
    emit sig_AddDevice(id);
    emit sig_insertDeviceToPlaybackDlg(id, 1);
    if (CRealPlayHandle *live = CRealPlayHandle::Instance())
        live->NotifyDeviceAdded(id);
    return 0;
}

int CMainWidget::ModifyDevice(DEVICE_INFO device)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO before;
    // An unknown id returns -1. The stored record is copied before it is modified so the old and
    // new records can be compared.
    if (!dc->CopyDevice(device.nID, &before))
        return -1;
    const int compare = CDataCenter::CompareDeviceInfo(before, device);
    const int result = dc->ModifyDevice(device.nID, &device);
    if (result != 0)
        return result;  // refused: nothing changed, nothing to tell
    emit sig_UpdateDevice(device.nID);
    // New log-in data or another vendor: the device logs in again.
    if (before.lLoginHandle != 0 && compare != 0)
        if (CRealPlayHandle *live = CRealPlayHandle::Instance())
            live->NotifyDeviceChanged(device.nID);
    return result;
}

void CMainWidget::DeleteDevice(DEVICE_INFO device)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    const int id = device.nID;
    {
        // The stored record knows the log-in as it stands now.
        DEVICE_INFO stored;
        // The caller's copy may be stale, so the handle, vendor, group and tree item are taken
        // from the stored record whenever one exists.
        if (dc->CopyDevice(id, &stored)) {
            device.lLoginHandle = stored.lLoginHandle;
            device.nDevFac = stored.nDevFac;
            device.nOrgID = stored.nOrgID;
            device.pTreeItem = stored.pTreeItem;
        }
    }
    // The state is read before the record is removed. A device counts for closing if it is logged
    // in or its state is DEVICE_STATE_LOST.
    const int state = dc->GetDeviceState(id);
    dc->RemoveDevice(id);
    CRealPlayHandle *live = CRealPlayHandle::Instance();
    if (live && (device.lLoginHandle != 0 || state == DEVICE_STATE_LOST))
        live->CloseDeviceVideosAndLogout(id, device.lLoginHandle, device.nDevFac);
    if (live)
        live->NotifyDeviceRemoved(id);
    // The order of notices is tree row, model, then playback window, which is told with
    // kPlaybackRemoved (3).
    emit sig_DelDevTreeItem(TreeItem(device.pTreeItem), kDeviceNode, id, true);
    emit sig_DelDevice(id, device.nOrgID);
    emit sig_delGroupDevFromPlaybackDlg(id, device.nOrgID, kPlaybackRemoved);
}

// --- groups

int CMainWidget::AddGroup(ORG_INFO *group)
{
    if (!group)
        return -1;
    CDataCenter *dc = CDataCenter::GetInstance();
    // A null group, a name IsGroupNameUsed reports as 1, or an id of 0 or less each give -1
    // without a signal.
    if (dc->IsGroupNameUsed(group->szOrgName) == 1)
        return -1;
    const int id = dc->AddGroup(group);
    if (id <= 0)
        return -1;
    emit sig_AddGroupOrg(id);
    return 0;
}

int CMainWidget::ModifyGroup(ORG_INFO group)
{
    // The model is told only when the data center returns 0; any other result is passed back
    // unchanged.
    const int result = CDataCenter::GetInstance()->ModifyGroup(group);
    if (result == 0)
        emit sig_EditGroupOrg(group.nID);
    return result;
}

int CMainWidget::DeleteGroup(ORG_INFO group)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    std::vector<GROUP_DEVICE_STATE> devices;
    // The group's devices are listed before the delete. A result of 0 means the list can be used;
    // otherwise the group is removed without cleaning up each device.
    const int listed = dc->GetGroupDeviceStates(group.nID, &devices);
    // A group the data center refuses to delete keeps its videos and rows.
    if (dc->DeleteGroup(group.nID, true) != 0)
        return -1;
    CRealPlayHandle *live = CRealPlayHandle::Instance();
    if (listed == 0) {
        for (const GROUP_DEVICE_STATE &d : devices) {
            // A handle above 0 or a lost state closes the device's videos and logs it out.
            if (live && (d.lLoginHandle > 0 || d.nState == DEVICE_STATE_LOST))
                live->CloseDeviceVideosAndLogout(d.nDeviceID, d.lLoginHandle, d.nDevFac);
            // The device is gone: out of the log-in queue and every list.
            if (live)
                live->NotifyDeviceRemoved(d.nDeviceID);
            emit sig_DelDevice(d.nDeviceID, d.nOrgID);
            emit sig_delGroupDevFromPlaybackDlg(d.nDeviceID, d.nOrgID, kPlaybackRemoved);
        }
    }
    // A tree row is removed only when the group has one; the model is told last.
    if (group.pTreeItem)
        emit sig_DelDevTreeItem(TreeItem(group.pTreeItem), kGroupNode, group.nID, true);
    emit sig_DelGroupOrg(group.nID);
    return 0;
}

void CMainWidget::QueueAllDevicesForLogin()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    CRealPlayHandle *live = CRealPlayHandle::Instance();
    // Every device in the data center is handed to the live front as if newly added. Without a
    // live front the loop only walks the list.
    for (DeviceInfoRef device = dc->GetFirstDevice(); device; device = dc->GetNextDevice()) {
        const int id = device.Id();
        if (live)
            live->NotifyDeviceAdded(id);
    }
}

void CMainWidget::NotifyDeviceLogined(long device)
{
    if (CConfigureHandle *configure = CConfigureHandle::Instance())
        configure->OnDeviceLogined(device);
}

// --- backup control

void CMainWidget::SetBackupClient(CClient *client)
{
    // The old client's connections to this window are removed first, so a replaced client's
    // signals no longer arrive. A null client just detaches.
    if (m_backupClient)
        disconnect(m_backupClient, nullptr, this, nullptr);
    m_backupClient = client;
    if (client) {
        connect(client, &CClient::sig_stateChanged, this, &CMainWidget::NotifyBackupStatus);
        // The backup process ended during a close-down: finish the close.
        connect(client, &CClient::sig_closeDownEnded, this, [this](bool exit) { on_closeBtn_clicked(exit, false); });
    }
}

void CMainWidget::StartBackup(bool timeRecord)
{
    // A start is accepted only from BACKUP_NONE. The status signal fires even when no client is
    // set.
    if (m_ctx->nBackupState.load() != BACKUP_NONE)
        return;
    if (m_backupClient)
        m_backupClient->StartBackup(timeRecord);
    emit sig_BackStatusChange();
}

void CMainWidget::PauseBackup()
{
    // Pausing is accepted only while the state is BACKUP_RECORDING.
    if (m_ctx->nBackupState.load() != BACKUP_RECORDING)
        return;
    if (m_backupClient)
        m_backupClient->PauseBackup();
    emit sig_BackStatusChange();
}

void CMainWidget::ResumeBackup()
{
    const int state = m_ctx->nBackupState.load();
    // Resuming is accepted from any state other than none and recording.
    if (state == BACKUP_NONE || state == BACKUP_RECORDING)
        return;
    if (m_backupClient)
        m_backupClient->ResumeBackup();
    emit sig_BackStatusChange();
}

void CMainWidget::StopBackup()
{
    if (m_backupClient)
        m_backupClient->StopBackup();
    // The state is reset to none at once, whatever the client does, and no status signal is
    // emitted.
    m_ctx->nBackupState = BACKUP_NONE;
}

void CMainWidget::slot_SendBackUpProgress(int command)
{
    if (!m_backupClient)
        return;
    // Command 0 and 2 start with timeRecord true, 1 pauses, 3 stops and 4 restarts; other values
    // are ignored. None of these checks nBackupState the way StartBackup and PauseBackup do.
    switch (command) {
    case 0:
    case 2: m_backupClient->StartBackup(true); break;
    case 1: m_backupClient->PauseBackup(); break;
    case 3: m_backupClient->StopBackup(); break;
    case 4: m_backupClient->RestartBackup(); break;
    default: break;
    }
}

void CMainWidget::slot_BackUpFinished(int, QProcess::ExitStatus)
{
    // The process's exit code and status are ignored: any end resets the state.
    m_ctx->nBackupState = BACKUP_NONE;
    emit sig_BackStatusChange();
}
