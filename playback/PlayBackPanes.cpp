// The playback window's pane control: activation, the panes' buttons,
// progress slider and volume, file and time playback, the day bar.
#include "playback/PlayBackDlg.h"

#include "playback/DevRecordSearchWidget.h"
#include "playback/DownloadList.h"
#include "playback/SearchResultFrame.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "uikit/TipsDlg.h"
#include "uikit/ToolBox.h"
#include "core/datacenter/DataCenter.h"
#include "core/datacenter/SystemConfig.h"
#include "core/language/FileFaults.h"
#include "core/util/ClockAlarm.h"
#include "core/util/FixedText.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/sessions/LiveFileNames.h"
#include "devicelayer/sessions/PlaybackSession.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace {
// The front's window count bounds every pane range check and every all-windows loop here, so pane
// indices in this window match the front's window indices.
constexpr int kPanes = CPlaybackHandle::kWindows;
}

void CPlayBackDlg::SetPaneButtonState(int pane, Btn_type_EX button, int state)
{
    // An out-of-range pane is ignored without a message, so callers such as slot_onActiveWnd may
    // pass an index they have not checked.
    if (pane >= 0 && pane < kPanes)
        m_grid->SetWndBtnState(pane, button, state);
}

void CPlayBackDlg::ClearDayBar()
{
    // Every slot of the day bar is reset to the front's empty mark; the bar's size is set outside
    // this method and is never changed here.
    std::fill(m_dayBar.begin(), m_dayBar.end(), CPlaybackHandle::kBarEmpty);
}

void CPlayBackDlg::ShowDevRecords(const ZR_Record_Result_Info &result)
{
    // The result list is updated first and always, whatever happens to the day bar below.
    emit sig_ShowDevRecords(result);
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(m_ctx->nActivePlaybackWnd.load());
    // The active pane keeps its own copy of the bar only while it plays by time (state 2 with the
    // by-time flag).
    const bool saveCopy = wnd && wnd->nState == 2 && wnd->bByTime;
    // While such a pane plays a device and channel other than the one the bar was painted for, the
    // bar is left alone, so a search of another channel does not overwrite the bar of the pane
    // that is playing.
    if (saveCopy && !(wnd->nDeviceId == m_nBarDevice && wnd->nChannel == m_nBarChannel))
        return;
    ClearDayBar();
    CPlaybackHandle::PaintTimeBar(m_dayBar.data(), result);
    // The pane's copy is taken after painting, so returning to this pane restores this bar (see
    // slot_onActiveWnd).
    if (saveCopy)
        wnd->SaveFrame(m_dayBar.data());
    m_grid->SetTimerPeriod(m_dayBar.data());
}

// Picks the pane's control from the active pane's record: state 2 by time gives the time bar,
// state 2 by file or state 3 gives the slider. An idle pane gets the slider and result source 1
// only while accordion page 1 is open. With no pane record at all, the time bar and source 0 are
// kept.
void CPlayBackDlg::UpdateViewType()
{
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(m_ctx->nActivePlaybackWnd.load());
    PlaybackViewType type = PLAYBACK_VIEW_TIMEBAR;
    int source = 0;
    if (wnd) {
        if (wnd->nState == 2) {
            type = wnd->bByTime ? PLAYBACK_VIEW_TIMEBAR : PLAYBACK_VIEW_SLIDER;
        } else if (wnd->nState == 3) {
            type = PLAYBACK_VIEW_SLIDER;
        } else if (m_accordion && m_accordion->CurrentIndex() == 1) {
            type = PLAYBACK_VIEW_SLIDER;
            source = 1;
        }
    }
    m_grid->ChangePlaybackViewType(type);
    if (m_resultFrame)
        m_resultFrame->SetSource(source);
}

void CPlayBackDlg::slot_changePlaybakViewType(int type)
{
    // Any value other than the time bar, including an unknown one, becomes the slider.
    m_grid->ChangePlaybackViewType(type == PLAYBACK_VIEW_TIMEBAR ? PLAYBACK_VIEW_TIMEBAR : PLAYBACK_VIEW_SLIDER);
}

void CPlayBackDlg::slot_onActiveWnd(int nIndex)
{
    // The old active pane is read before it is overwritten, because the sound of that pane is
    // handed over below.
    const int previous = m_ctx->nActivePlaybackWnd.load();
    m_nPreviousPane = previous;
    CPlaybackHandle *front = Front();
    // Out of range, the active pane stays as it was, but the record lookup below still uses the
    // index as given.
    if (nIndex >= 0 && nIndex < kPanes) {
        m_ctx->nActivePlaybackWnd = nIndex;
        m_grid->SetActiveWnd(nIndex);
    }
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(nIndex);
    if (wnd && front) {
        // An idle pane is muted and reset, and the tool buttons are turned off, since there is
        // nothing to act on.
        if (wnd->nState == 0) {
            front->SetSound(nIndex, false);
            m_grid->ResetWnd(nIndex);
            m_grid->SetToolBtnEnable(false, false);
        } else {
            // Sound is moved between panes only while no talk device is set (id 0). Only a
            // different previous pane is muted, so clicking the active pane again does not cut its
            // sound.
            if (m_ctx->nTalkDeviceId.load() == 0) {
                if (previous != nIndex)
                    front->SetSound(previous, false);
                if (wnd->bSound) {
                    front->SetSound(nIndex, true);
                    SetPaneButtonState(nIndex, BTN_SOUND, 1);
                    m_grid->SetVoiceValue(nIndex, front->GetVolume(nIndex));
                }
            }
            // The time bar saved by ShowDevRecords is put back, so each pane playing by time shows
            // its own day.
            if (wnd->nState == 2 && wnd->pTimeBar)
                m_grid->SetTimerPeriod(wnd->pTimeBar);
            // Button state 1 goes with a play status other than 1; the same pairing is used in
            // slot_BtnClicked.
            SetPaneButtonState(nIndex, BTN_PAUSE, wnd->nPlayStatus == 1 ? 0 : 1);
            SetPaneButtonState(nIndex, BTN_RECORD, wnd->bRecording ? 1 : 0);
            m_grid->SetToolBtnEnable(true, wnd->bAnalog);
            // Files of these players cannot be clipped.
            Series_Play_Info_t task;
            // A clip button of -1 overrides the state set just above for file playbacks whose
            // player port is 4 or 9.
            if (CPlaybackStore::Instance()->FindFilePlayback(unsigned(wnd->nTaskId), &task) == 0
                && (task.nPlayerPort == 4 || task.nPlayerPort == 9))
                SetPaneButtonState(nIndex, BTN_RECORD, -1);
            m_grid->SetSpeedInfo(nIndex, wnd->nSpeed);
        }
    }
    UpdateViewType();
}

void CPlayBackDlg::slot_SliderMoved(int nWndNo, int nValue)
{
    CPlaybackHandle *front = Front();
    if (!front)
        return;
    // In all-windows mode, one slider move seeks all nine panes to the same value; otherwise it
    // seeks only the pane that moved.
    const int first = front->AllWindowsMode() ? 0 : nWndNo;
    const int last = front->AllWindowsMode() ? kPanes - 1 : nWndNo;
    for (int i = first; i <= last; ++i) {
        // The pane keeps the position sought, so that redrawing its bar
        // before the next report does not put the slider back.
        CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(i);
        // Panes that play by time take no slider value, because their bar is the day bar and not
        // the slider.
        if (front->SeekWindow(i, nValue) && wnd && !(wnd->nState == 2 && wnd->bByTime))
            m_grid->SetProgressValue(i, nValue);
    }
}

void CPlayBackDlg::slot_VoiceChange(int nWndNo, int nValue)
{
    if (CPlaybackHandle *front = Front())
        front->SetVolume(nWndNo, nValue);
}

void CPlayBackDlg::slot_BtnClicked(int nWndNo, Btn_type_EX nType)
{
    // The layout buttons need no pane record: the grid and the sig_ShowwndNo listeners get 4 or 8
    // panes.
    if (nType == BTN_SHOW_FOUR || nType == BTN_SHOW_EIGHT) {
        const int count = nType == BTN_SHOW_FOUR ? 4 : 8;
        m_grid->SetShowWndNo(count);
        emit sig_ShowwndNo(count);
        return;
    }
    CPlaybackHandle *front = Front();
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(nWndNo);
    // A pane without a record or in state 0 is reset before any button is handled, so leftover
    // button states are cleared.
    if (!wnd || wnd->nState == 0)
        m_grid->ResetWnd(nWndNo);
    if (nType == BTN_OPEN_FILE) {
        if (wnd && front) {
            // Opening a file is refused in all-windows mode, because the file would go to a single
            // pane among panes that the front drives together.
            if (front->AllWindowsMode())
                emit sig_Messagebox(CatalogueText("System.Prompt"),
                    CatalogueText("Tip.Multiplaying now,please first close multiplay!"));
            else
                OpenFileInPane(nWndNo);
        }
        return;
    }
    // The remaining buttons act only on panes playing from a device (state 2) or a local file
    // (state 3).
    if (!wnd || !front || (wnd->nState != 2 && wnd->nState != 3))
        return;
    const bool multi = front->AllWindowsMode();
    switch (nType) {
    case BTN_PAUSE:
        if (multi) {
            // Every pane is toggled first; each button is then set from the status read after the
            // toggle.
            for (int i = 0; i < kPanes; ++i) {
                front->TogglePause(i);
                CPlayWndInfo *w = m_ctx->GetPlaybackWindow(i);
                if (w && w->nState != 0)
                    SetPaneButtonState(i, BTN_PAUSE, w->nPlayStatus != 1 ? 1 : 0);
            }
        } else {
            // Here the status is read before the toggle, unlike the loop above; this is why the
            // test is the reverse of the all-windows branch.
            SetPaneButtonState(nWndNo, BTN_PAUSE, wnd->nPlayStatus == 1 ? 1 : 0);
            front->TogglePause(nWndNo);
        }
        break;
    case BTN_FASTER:
    case BTN_SLOWER: {
        const int first = multi ? 0 : nWndNo;
        const int last = multi ? kPanes - 1 : nWndNo;
        for (int i = first; i <= last; ++i) {
            const bool changed = nType == BTN_FASTER ? front->PlayFaster(i) : front->PlaySlower(i);
            // A speed is sent only when the front reports a change, for example when the speed is
            // not already at its limit.
            if (changed)
                emit sig_SetSpeedInfo(i, m_ctx->GetPlaybackWindow(i)->nSpeed);
        }
        break;
    }
    // The buttons are reset through the receiver entry point, which queues the reset the same way
    // the front's own resets are queued.
    case BTN_CLOSE:
        if (multi) {
            front->CloseAllWindows();
            for (int i = 0; i < kPanes; ++i)
                EmitResetWndBtnStatus(i);
        } else {
            front->CloseWindow(nWndNo);
            EmitResetWndBtnStatus(nWndNo);
        }
        break;
    case BTN_SNAPSHOT:
        Snapshot(nWndNo);
        break;
    case BTN_RECORD:
    case BTN_STOP_RECORD:
        ToggleClip(nWndNo, wnd);
        break;
    case BTN_SOUND:
        // The flag is read after SetSound, so the button and volume follow whatever the call left
        // in the record.
        front->SetSound(nWndNo, !wnd->bSound);
        SetPaneButtonState(nWndNo, BTN_SOUND, wnd->bSound ? 1 : 0);
        if (wnd->bSound)
            m_grid->SetVoiceValue(nWndNo, front->GetVolume(nWndNo));
        break;
    default: break;
    }
}

void CPlayBackDlg::slot_StartFilePlayback(Series_Play_Info_t playinfo)
{
    CPlaybackHandle *front = Front();
    if (!front)
        return;
    // A file playback goes to the active pane alone, so any all-windows playback is closed first.
    if (front->AllWindowsMode())
        front->CloseAllWindows();
    const int pane = m_ctx->nActivePlaybackWnd.load();
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(pane);
    if (!wnd) {
        emit sig_Messagebox(CatalogueText("System.Prompt"), CatalogueText("Tip.Please select one Window!"));
        return;
    }
    // The pane and its surface handles are filled in before the empty check; a request with no
    // files stops here without refreshing the pane.
    playinfo.nPlayWnd = pane;
    playinfo.hWndWidget = reinterpret_cast<intptr_t>(wnd->pSurface);
    playinfo.hNativeWnd = intptr_t(wnd->hWnd);
    if (playinfo.files.empty())
        return;
    const bool picture = playinfo.files.front().byPicture != 0 || playinfo.bOpenPicture;
    // Source 0 is a device file: a video is played, while a picture is downloaded to a fresh
    // temporary path and watched until it is answered. A picture download that is not sent is
    // reported at once.
    if (playinfo.nSourceId == 0) {
        unsigned fetch = 0;
        if (!picture)
            front->StartFilePlayback(playinfo);
        else if (front->StartFileDownload(playinfo, NextPicturePath(), &fetch))
            WatchPictureFetch(fetch);
        else
            emit sig_Messagebox(CatalogueText("System.Prompt"),
                                CatalogueText("Playback.Picture failed").arg(CatalogueText("Playback.Download not sent")));
    } else if (!picture) {
        // Any other source is a local file; a local video is opened in the pane.
        front->OpenLocalFile(playinfo, true);
    } else {
        const RECORD_FILE_INFO &file = playinfo.files.front();
        // The name is read only up to the first NUL within the buffer, so a name without a
        // terminator still stays inside the field.
        const QString path = QString::fromUtf8(file.szFileName, int(strnlen(file.szFileName, sizeof(file.szFileName))));
        // A picture that is gone, or that no program takes, says so.
        if (!QFileInfo(path).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            emit sig_Messagebox(CatalogueText("System.Prompt"),
                                CatalogueText("Playback.Picture failed").arg(CatalogueText("Tip.Open file failed!")));
    }
    // The pane is refreshed after any of these branches, so its buttons and view type follow the
    // new playback.
    slot_onActiveWnd(pane);
}

QString CPlayBackDlg::NextPicturePath()
{
    // The context's sequence number keeps names apart; for example, sequence 7 gives
    // picture-7.jpg.
    const QString name = QStringLiteral("picture-%1.jpg").arg(m_ctx->NextSequence());
    if (m_pictureFolder.isValid())
        return m_pictureFolder.filePath(name);
    // No folder of its own could be made: a name of the client's own in the
    // temporary folder.
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("ovxclient-picture-%1-%2").arg(QCoreApplication::applicationPid()).arg(name));
}

void CPlayBackDlg::WatchPictureFetch(unsigned taskId)
{
    // The bound is read before the answer can come.
    m_pictureStartWaitMs = CDataCenter::GetInstance()->GlobalWaitMs(
        QString::fromLatin1(CDownloadList::kStartWaitSetting), CDownloadList::kDefaultStartWaitSecs,
        CDownloadList::kMaxStartWaitSecs);
    // For example, a clock at 10000 ms and a 30000 ms bound give a deadline of 40000. The bound is
    // kept in m_pictureStartWaitMs for the prompt text, and the last read value is the one shown.
    m_pictureFetches[taskId] = m_clock->NowMs() + m_pictureStartWaitMs;
    ArmPictureBound();
}

bool CPlayBackDlg::EndPictureFetch(unsigned taskId)
{
    // Erasing reports whether the id was watched, so a second end or failure of the same fetch
    // does nothing.
    const bool watched = m_pictureFetches.erase(taskId) != 0;
    ArmPictureBound();
    return watched;
}

void CPlayBackDlg::FailPictureFetch(unsigned taskId, const QString &reason)
{
    // Only a watched fetch is stopped and prompted, so repeated failure reports for one task give
    // one prompt.
    if (!EndPictureFetch(taskId))
        return;
    // Should the module start it after all, the stop behind it ends it.
    if (CPlaybackHandle *front = Front())
        front->StopFileDownload(taskId);
    emit sig_Messagebox(CatalogueText("System.Prompt"), CatalogueText("Playback.Picture failed").arg(reason));
}

void CPlayBackDlg::EndUnansweredPictureFetches()
{
    const qint64 now = m_clock->NowMs();
    // Late ids are gathered first, because FailPictureFetch erases from the map and would break a
    // loop running over it.
    std::vector<unsigned> late;
    for (const auto &[taskId, deadline] : m_pictureFetches)
        if (deadline != 0 && deadline <= now)
            late.push_back(taskId);
    for (unsigned taskId : late)
        FailPictureFetch(taskId, CatalogueText("Playback.Download no answer").arg(m_pictureStartWaitMs / 1000));
    ArmPictureBound();
}

void CPlayBackDlg::ArmPictureBound()
{
    // Zero means no deadline: answered fetches hold 0 and are skipped, and a result of 0 stops the
    // alarm.
    qint64 next = 0;
    for (const auto &fetch : m_pictureFetches)
        if (fetch.second != 0 && (next == 0 || fetch.second < next))
            next = fetch.second;
    if (next == 0)
        m_pictureBound->Stop();
    else if (!m_pictureBound->IsActive() || m_pictureBound->DeadlineMs() != next)
        m_pictureBound->StartAt(next);
}

std::vector<unsigned> CPlayBackDlg::PictureFetches() const
{
    std::vector<unsigned> ids;
    // Ids come out in ascending order, because the map is ordered by task id.
    for (const auto &fetch : m_pictureFetches)
        ids.push_back(fetch.first);
    return ids;
}

QString CPlayBackDlg::DownloadErrorText(int reason)
{
    switch (reason) {
    case PLAYBACK_ERROR_NO_DATA: {
        // The no-data text gives the configured first-data wait in whole seconds, clamped by the
        // session's default and maximum, so it matches the wait in force.
        const int waitMs = CDataCenter::GetInstance()->GlobalWaitMs(
            QLatin1String(CPlaybackSession::kFirstDataWaitKey), CPlaybackSession::kDefaultFirstDataWaitSecs,
            CPlaybackSession::kMaxFirstDataWaitSecs);
        return CatalogueText("Playback.Download no data").arg(waitMs / 1000);
    }
    case PLAYBACK_ERROR_STALLED:
        return CatalogueText("Playback.Download stalled").arg(CPlaybackSession::kDownloadTimeoutSecs);
    case PLAYBACK_ERROR_NOT_PLACED: return CatalogueText("Playback.Download not placed");
    // Any reason without its own text gets the general playback error text.
    default: return CatalogueText("Tip.Playback or download error!");
    }
}

void CPlayBackDlg::slot_StartTimePlayback()
{
    const int pane = m_ctx->nActivePlaybackWnd.load();
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(pane);
    CPlaybackHandle *front = Front();
    if (!wnd) {
        emit sig_Messagebox(CatalogueText("System.Prompt"), CatalogueText("Tip.Please select one Window!"));
        return;
    }
    if (!front)
        return;
    // A by-time flag outlives its playback in the record: the state decides.
    const bool plays = wnd->nState == 2;
    if (front->AllWindowsMode()) {
        // In all-windows mode nothing new is started: a playing pane seeks all panes, and
        // otherwise all panes are closed.
        if (plays)
            slot_SeekTimePlayback(pane);
        else
            front->CloseAllWindows();
        return;
    }
    if (plays) {
        slot_SeekTimePlayback(pane);
        return;
    }
    // A new time playback starts only from accordion page 0.
    if (m_accordion->CurrentIndex() != 0)
        return;
    short hour = 0, minute = 0, second = 0, h2 = 0, m2 = 0, s2 = 0;
    // Only the start time of day is used; the end time is read but ignored.
    m_grid->GetSelectedTime(hour, minute, second, h2, m2, s2);
    TIME_PLAYBACK_INFO tasks[CDevRecordSearchWidget::kMaxTimeTasks];
    bool multi = false;
    const int count = m_deviceSearch->BuildTimePlaybackList(tasks, hour, minute, second, &multi);
    if (count <= 0)
        return;
    // Fills in each task's target pane and surface handles; a pane without a record gets handles
    // of 0.
    auto place = [this](TIME_PLAYBACK_INFO &task, int index) {
        CPlayWndInfo *w = m_ctx->GetPlaybackWindow(index);
        task.nPlayWnd = index;
        task.hWndWidget = w ? reinterpret_cast<intptr_t>(w->pSurface) : 0;
        task.hNativeWnd = w ? intptr_t(w->hWnd) : 0;
    };
    // A single task plays in the active pane and shows one pane.
    if (count == 1) {
        place(tasks[0], pane);
        front->StartTimePlayback(tasks[0], false);
        m_grid->SetShowWndNo(1);
        emit sig_ShowwndNo(1);
    } else {
        std::vector<TIME_PLAYBACK_INFO> list;
        for (int i = 0; i < count; ++i) {
            place(tasks[i], i);
            list.push_back(tasks[i]);
        }
        // Several tasks go to panes 0 onward. The layout is rounded up: 2 or 3 tasks show 4 panes,
        // 5 show 6, and other counts show that many.
        const int shown = count < 4 ? 4 : count == 5 ? 6 : count;
        m_grid->SetShowWndNo(shown);
        emit sig_ShowwndNo(shown);
        front->StartTimePlaybacks(list);
    }
    slot_onActiveWnd(pane);
}

void CPlayBackDlg::slot_SeekTimePlayback(int nWndIndex)
{
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(nWndIndex);
    CPlaybackHandle *front = Front();
    TIME_PLAYBACK_INFO task;
    // Seeking needs a pane in state 2 whose task is still held in the store as a time playback.
    if (!wnd || !front || wnd->nState != 2
        || CPlaybackStore::Instance()->FindTimePlayback(unsigned(wnd->nTaskId), &task) != 0)
        return;
    short hour = 0, minute = 0, second = 0, h2 = 0, m2 = 0, s2 = 0;
    m_grid->GetSelectedTime(hour, minute, second, h2, m2, s2);
    // The new start is the selected time of day on the date of the task's end, in local time; for
    // example, 09:30:00 picked gives that date at 09:30:00.
    const QDate day = QDateTime::fromSecsSinceEpoch(task.tmEnd).date();
    task.tmPlayFrom = uint32_t(QDateTime(day, QTime(hour, minute, second)).toSecsSinceEpoch());
    // The seek goes to all windows, even when it was called for one pane.
    front->SeekAllWindows(task);
}

void CPlayBackDlg::slot_chanelListChange(long device, int channel, QDateTime begin, QDateTime end, int queryId)
{
    Q_UNUSED(device);
    Q_UNUSED(channel);
    Q_UNUSED(begin);
    Q_UNUSED(end);
    ZR_Record_Result_Info result;
    // A failed lookup gives an empty result, which still clears the day bar and empties the list.
    if (CPlaybackStore::Instance()->GetQueryResult(unsigned(queryId), &result) != 0)
        result = ZR_Record_Result_Info();
    ShowDevRecords(result);
}

// --- files of a pane

void CPlayBackDlg::OpenFileInPane(int pane)
{
    // A chooser set by SetFileChooser replaces the dialog. The dialog is shown before the pane and
    // front are checked.
    const QString path = m_chooseFile ? m_chooseFile(this)
                                      : QFileDialog::getOpenFileName(this, CatalogueText("Select Files"),
                                          QDir::currentPath(),
                                                                     tr("records (*.dav *.h264 *.264 *.avi)"));
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(pane);
    CPlaybackHandle *front = Front();
    if (path.isEmpty() || !wnd || !front)
        return;
    // A chosen file is a local source (source 1, player port 0) and is opened in the given pane
    // alone.
    RECORD_FILE_INFO file = {};
    file.byLocal = 1;
    // The path is copied into the fixed-size name field with CopyFixedText.
    CopyFixedText(file.szFileName, sizeof file.szFileName, path.toUtf8());
    Series_Play_Info_t task;
    task.nSourceId = 1;
    task.nPlayWnd = pane;
    task.nPlayerPort = 0;
    task.hWndWidget = reinterpret_cast<intptr_t>(wnd->pSurface);
    task.hNativeWnd = intptr_t(wnd->hWnd);
    task.files.push_back(file);
    front->OpenLocalFile(task, true);
    slot_onActiveWnd(pane);
}

bool CPlayBackDlg::BuildMediaFilePath(int kind, int pane, QString *path, int format)
{
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(pane);
    // Only kind 1 (snapshot) and kind 2 (clip) make a path.
    if (!wnd || !path || (kind != 1 && kind != 2))
        return false;
    const QString stamp = m_clock->Now().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString device;
    // Only a pane playing from a device adds the device name, made safe for a file name; if the
    // data center no longer has the device, no path is made.
    if (wnd->nState == 2) {
        if (!wnd->GetDeviceName(device))
            return false;
        device = SanitizeFileNamePart(device);
    }
    STORAGE_CONFIG storage;
    CDataCenter::GetInstance()->GetStorageConfig(&storage);
    const bool local = wnd->nState == 3;
    QString folder;
    QString name;
    if (kind == 1) {
        folder = storage.strPicturePath;
        // Any snapshot format other than 0 gives bmp; for clips, only format 1 gives avi and all
        // other formats give h264.
        const QString ext = format != 0 ? QStringLiteral("bmp") : QStringLiteral("jpg");
        // Local panes are named by pane number. Device panes add the device and the channel
        // counted from 1; for example, device Gate, channel index 0 and pane 2 give
        // Gate_1_2CapTime_<stamp>.jpg.
        name = local ? QStringLiteral("WndNo_%1CapTime_%2.%3").arg(pane).arg(stamp, ext)
                     : QStringLiteral("%1_%2_%3CapTime_%4.%5").arg(device).arg(wnd->nChannel + 1).arg(pane).arg(stamp, ext);
    } else {
        folder = storage.strHandleRecordPath;
        const QString ext = format == 1 ? QStringLiteral("avi") : QStringLiteral("h264");
        Series_Play_Info_t task;
        // A pane playing a file puts its player port first in the clip name.
        if (CPlaybackStore::Instance()->FindFilePlayback(unsigned(wnd->nTaskId), &task) == 0) {
            const int vendor = task.nPlayerPort;
            name = local ? QStringLiteral("%1_Local_WndNo_%2_StartTime_%3.%4").arg(vendor).arg(pane).arg(stamp, ext)
                         : QStringLiteral("%1_Net_%2_%3_%4_StartTime_%5.%6")
                               .arg(vendor).arg(device).arg(wnd->nChannel + 1).arg(pane).arg(stamp, ext);
        } else {
            name = local ? QStringLiteral("Local_WndNo_%1_StartTime_%2.%3").arg(pane).arg(stamp, ext)
                         : QStringLiteral("Net_%1_%2_%3_StartTime_%4.%5")
                               .arg(device).arg(wnd->nChannel + 1).arg(pane).arg(stamp, ext);
        }
    }
    // No folder configured means no path. The folder is created if missing, and the result of that
    // is not checked.
    if (folder.isEmpty())
        return false;
    QDir().mkpath(folder);
    *path = QDir(folder).filePath(name);
    return true;
}

void CPlayBackDlg::ShowMediaFileFailure(int kind, const QString &path)
{
    QString reason;
    // Without a path, the only reason that can be named is an empty folder setting for that kind;
    // any other case falls back to the unknown-error text.
    if (path.isEmpty()) {
        STORAGE_CONFIG storage;
        CDataCenter::GetInstance()->GetStorageConfig(&storage);
        const QString &folder = kind == 1 ? storage.strPicturePath : storage.strHandleRecordPath;
        if (folder.isEmpty())
            reason = CatalogueText("Tip.The directory is not exist!");
    } else {
        reason = FileFaultText(path);
    }
    if (reason.isEmpty())
        reason = CatalogueText("Tip.Unknown error!");
    const char *key = kind == 1 ? "Playback.Snapshot failed" : "Playback.Clip failed";
    emit sig_Messagebox(CatalogueText("System.Prompt"), CatalogueText(key).arg(reason));
}

void CPlayBackDlg::Snapshot(int pane)
{
    CPlaybackHandle *front = Front();
    if (!front)
        return;
    STORAGE_CONFIG storage;
    CDataCenter::GetInstance()->GetStorageConfig(&storage);
    QString path;
    // The capture format setting picks both the file extension and the format passed to the
    // capture call.
    if (!BuildMediaFilePath(1, pane, &path, storage.nCapture)) {
        ShowMediaFileFailure(1, QString());
        return;
    }
    if (!front->CapturePicture(pane, path, storage.nCapture))
        ShowMediaFileFailure(1, path);
}

void CPlayBackDlg::ToggleClip(int pane, CPlayWndInfo *wnd)
{
    CPlaybackHandle *front = Front();
    if (!front)
        return;
    // Stopping clears the flag and the button whatever SetLocalRecord returns.
    if (wnd->bRecording) {
        front->SetLocalRecord(pane, QString(), 0, false);
        wnd->bRecording = false;
        SetPaneButtonState(pane, BTN_RECORD, 0);
        return;
    }
    STORAGE_CONFIG storage;
    CDataCenter::GetInstance()->GetStorageConfig(&storage);
    QString path;
    if (!BuildMediaFilePath(2, pane, &path, storage.nRecordType)) {
        ShowMediaFileFailure(2, QString());
        return;
    }
    if (!front->SetLocalRecord(pane, path, storage.nRecordType, true)) {
        ShowMediaFileFailure(2, path);
        return;
    }
    // The flag and button change only after the front has accepted the clip, so a failed start
    // leaves the pane not recording.
    wnd->bRecording = true;
    SetPaneButtonState(pane, BTN_RECORD, 1);
}
