#pragma once
// CPlayBackDlg: the playback window. A frameless top-level window that the
// main window lays over itself when the Playback tab is chosen; it repeats
// the main window's top bar (logo, six tab buttons, full screen, minimise,
// maximise, close), holds the side-panel accordion (device record search,
// local record search, download list) and in its centre either the grid of
// nine playback panes (CVideoWnd, type 2) or the download queue.
//
// The road holds the window's port (Port(), mainwindow/ports/PagePorts.h),
// not the window: a call of the message thread never runs in a window that
// is going, and a port still in use when the window goes is kept.
//
// Pane i (0-8) is playback window record i of the application context and
// decode channel 64 + i. The window is the playback front's receiver and the
// road's playback window: what the message thread hands it (replies 402-406
// and 408, event 7, a pane's decode-password error) is queued to the GUI
// thread in order and handled there, where the front runs too.
//
// A picture of a device's search result is fetched for showing outside the
// download queue: its start must be answered within the queue's bound
// (CDownloadList::kStartWaitSetting, by the window's clock), and a fetch
// that fails, at its start, for want of data or at that bound, is stopped
// and its reason shown in a prompt. A download by time, which is outside the
// queue too, says why it failed the same way. A download's failure names
// its reason (PLAYBACK_ERROR_REASON) on its row or in its prompt.
//
// Threads: GUI thread, apart from the three IPlaybackWindow entry points
// (message thread), which only queue.

#include "core/util/Clock.h"
#include "devicelayer/sessions/PlaybackStore.h"
#include "playback/DownloadTask.h"
#include "playback/LocalRecordSearchWidget.h"
#include "mainwindow/ports/PlaybackFrontPort.h"
#include "mainwindow/ports/PlaybackWindowPort.h"
#include "platform/uilibs/VideoWnd.h"

#include <QDateTime>
#include <QDir>
#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CAppContext;
class CClockAlarm;
class CDevRecordSearchWidget;
class CDownloadList;
class CMainWidget;
class CSearchResultFrame;
class CMyToolBox;
class CPictureButton;
class CPlaybackHandle;
class CPlayWndInfo;
class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

class CPlaybackWindowPort;

class CPlayBackDlg : public QDialog,
                     public IPlaybackWindow,
                     public IPlaybackWindowView,
                     public IPlaybackFrontReceiver
{
    Q_OBJECT
public:
    // mainWindow: the parent whose geometry and full-screen operation are
    // used, and whose road this window registers with (null: none).
    // `local`: the local search's index and decode channels (tests).
    // `clock`: the download queue's tick (null: the system clock).
    explicit CPlayBackDlg(CMainWidget *mainWindow, CAppContext *context = nullptr,
                          const LOCAL_SEARCH_SERVICES &local = LOCAL_SEARCH_SERVICES(),
                          std::shared_ptr<CClock> clock = nullptr);
    ~CPlayBackDlg() override;

    // What the road calls in this window's place (GUI thread).
    IPlaybackWindow *Port() const;

    // IPlaybackWindowView (GUI thread)
    void ShowAt(const QRect &mainGeometry, bool fullScreen) override;
    void SetMaxButtonChecked(bool checked) override;
    // IPlaybackWindow (message thread; queued to the GUI thread)
    void HandlePlaybackResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override;
    void HandlePlaybackNotify(const PROCESS_MSG &message) override;
    void SetWndMessage(int window, const QString &text) override;
    // IPlaybackFrontReceiver (any thread)
    void EmitFlushDownLoadStatus(unsigned long taskId, int state, const QString &text) override;
    void EmitResetWndBtnStatus(int window) override;

    // Hands a task to the download queue, which owns it from then on; its
    // answer (false without a queue).
    bool AddDownloadTask(std::unique_ptr<DOWNLOAD_TASK_INFO> task);

    void SetFullScreen(bool on);
    bool IsFullScreenMode() const { return m_bFullScreen; }
    // Paints the result into the day bar (clearing it first) and hands it to
    // the grid; lists it.
    void ShowDevRecords(const ZR_Record_Result_Info &result);
    void ClearDayBar();
    void UpdateViewType();
    void SetPaneButtonState(int pane, Btn_type_EX button, int state);
    // The snapshot (kind 1) or clip (kind 2) path of a pane, stamped with the
    // clock's local time; false (no path) for another kind or a device the
    // data center no longer holds.
    bool BuildMediaFilePath(int kind, int pane, QString *path, int format);
    // Asks the operator for a recorded file to open (empty: none chosen);
    // replaced by tests. Default: a file dialog.
    void SetFileChooser(std::function<QString(QWidget *parent)> chooser) { m_chooseFile = std::move(chooser); }

    CVideoWnd *Grid() const { return m_grid; }
    CDevRecordSearchWidget *DeviceSearch() const { return m_deviceSearch; }
    CLocalRecordSearchWidget *LocalSearch() const { return m_localSearch; }
    CSearchResultFrame *ResultFrame() const { return m_resultFrame; }
    CMyToolBox *Accordion() const { return m_accordion; }
    QWidget *CentralWidget() const { return m_central; }
    CDownloadList *DownloadList() const { return m_downloadList; }
    QWidget *SidePanel() const { return m_left; }
    QWidget *TopBar() const { return m_topWiget; }
    QToolButton *TabButton(int id) const;
    QToolButton *FullScreenButton() const { return m_tabFullScreen; }
    CPictureButton *MaxButton() const { return m_maxBtn; }
    int BarDevice() const { return m_nBarDevice; }
    int BarChannel() const { return m_nBarChannel; }
    const uint32_t *DayBar() const { return m_dayBar.data(); }
    // Where a picture fetched from a device for showing goes: a file of its
    // own in this window's folder under the system's temporary folder,
    // which goes with the window (the client's end).
    QString NextPicturePath();
    // The pictures being fetched for showing (their download task ids).
    std::vector<unsigned> PictureFetches() const;
    // The catalogue's words for a failed download's PLAYBACK_ERROR_REASON.
    static QString DownloadErrorText(int reason);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sig_wndPose(int nWndNo, ulong lPose, bool bTime);
    void sig_Messagebox(QString strTitle, QString strMsg);
    void sig_ShowDevRecords(ZR_Record_Result_Info result);
    void sig_ResetWndBtnStatus(int nWndNo);
    void sig_SetSpeedInfo(int nWndNo, int nSpeed);
    void sig_changeMainPage(int page);
    void sig_SetWndBtnStatus(int nWndNo, Btn_type_EX nType, int nStatus);
    void sig_SetWndMessage(int nWndNo, QString text);
    void sig_FlushDownLoadStatus(ulong lPlayID, int nType, QString strinfo);
    void sig_ClearSearchResult();
    void sig_ShowwndNo(int count);
    void sig_SetMainFullScreen(bool bfullscreen);

public slots:
    void slot_onActiveWnd(int nIndex);
    void slot_SliderMoved(int nWndNo, int nValue);
    void slot_VoiceChange(int nWndNo, int nValue);
    void slot_BtnClicked(int nWndNo, Btn_type_EX nType);
    void slot_InsertDev(long lDev, int nType);
    void slot_DelGroupDev(long lDev, long lOrgID, int nType);
    void slot_SetWndPose(int nWndNo, ulong nPose, bool bTime);
    void slot_Messagebox(QString strTitle, QString strMsg);
    void slot_ResetWndBtnStatus(int nWndNo);
    void slot_SetWndBtnStatus(int nWndNo, Btn_type_EX nType, int nState);
    void slot_SetWndMessage(int nWndIndex, QString msg);
    void slot_SetSpeedInfo(int nWndNo, int nSpeed);
    void slot_btnClicked(int id);
    void slot_switPage(QWidget *page);
    void slot_FlushDownLoadStatus(ulong lPlayID, int nType, QString strinfo);
    void slot_UpDateDevice(long lDevID);
    void slot_StartFilePlayback(Series_Play_Info_t playinfo);
    void slot_StartTimePlayback();
    void slot_SeekTimePlayback(int nWndIndex);
    void slot_ShowSearchResult();
    void slot_chanelListChange(long device, int channel, QDateTime begin, QDateTime end, int queryId);
    void slot_fullScreen(bool on);
    void on_maxBtn_clicked(bool clicked);
    void slot_changePlaybakViewType(int type);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void on_Minibtn_clicked();
    void on_closeBtn_clicked();

private:
    void BuildForm();
    void ApplySkin();
    void ConnectSearches();
    CPlaybackHandle *Front() const;
    // GUI-thread halves of the message-thread entry points.
    void OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);
    void OnNotify(const PROCESS_MSG &message);
    void OnQueryRecordReply(const PROCESS_MSG &request, const PROCESS_MSG &response);
    void OnPlaybackPosition(const PROCESS_MSG &message);
    void OnSeekReply(const PROCESS_MSG &request);
    void ShowWndPosition(int window, ulong value, bool byTime);
    void OpenFileInPane(int pane);
    // A snapshot or clip that could not be made says why (kind 1 snapshot,
    // 2 clip; `path` empty when no name could be made).
    void Snapshot(int pane);
    void ToggleClip(int pane, CPlayWndInfo *wnd);
    void ShowMediaFileFailure(int kind, const QString &path);
    // A picture fetch: watched from its start until it is shown or failed.
    void WatchPictureFetch(unsigned taskId);
    // Ends the watch of a picture fetch; false when it was not watched.
    bool EndPictureFetch(unsigned taskId);
    // A fetch that failed: watched no more, stopped, its reason prompted.
    void FailPictureFetch(unsigned taskId, const QString &reason);
    // The picture fetches whose start was not answered in time fail.
    void EndUnansweredPictureFetches();
    void ArmPictureBound();

    CMainWidget *const m_mainWindow;
    CAppContext *const m_ctx;
    QWidget *m_topWiget = nullptr;
    QWidget *m_textLogo = nullptr;
    QWidget *m_topWidget = nullptr;
    QWidget *m_sysButton = nullptr;
    QHBoxLayout *m_sysbtnLayout = nullptr;
    CPictureButton *m_minBtn = nullptr;
    CPictureButton *m_maxBtn = nullptr;
    CPictureButton *m_closeBtn = nullptr;
    QWidget *m_tabWidget3 = nullptr;
    QHBoxLayout *m_tabLayout = nullptr;
    QToolButton *m_tabs[6] = {};
    QToolButton *m_tabFullScreen = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QWidget *m_left = nullptr;
    QVBoxLayout *m_leftLayout = nullptr;
    QWidget *m_disPlayWidget = nullptr;
    QVBoxLayout *m_verticalLayout = nullptr;
    QWidget *m_statusBar = nullptr;

    CDevRecordSearchWidget *m_deviceSearch = nullptr;
    CLocalRecordSearchWidget *m_localSearch = nullptr;
    QWidget *m_downloadItem = nullptr;
    CVideoWnd *m_grid = nullptr;
    CSearchResultFrame *m_resultFrame = nullptr;
    CDownloadList *m_downloadList = nullptr;
    QRect m_normalGeometry;
    std::unique_ptr<CPlaybackWindowPort> m_port;
    QButtonGroup *m_tabGroup = nullptr;
    CMyToolBox *m_accordion = nullptr;
    QWidget *m_central = nullptr;
    std::vector<uint32_t> m_dayBar;
    int m_nBarDevice = 0;
    int m_nBarChannel = 0;
    bool m_bFullScreen = false;
    bool m_bPanelRight = false;
    std::shared_ptr<CClock> m_clock;
    std::function<QString(QWidget *)> m_chooseFile;
    int m_nPreviousPane = 0;
    // Picture fetches being watched: task id -> the clock's time by which
    // the start must be answered (0 once it has been).
    std::map<unsigned, qint64> m_pictureFetches;
    int m_pictureStartWaitMs = 0;
    CClockAlarm *m_pictureBound = nullptr;
    // The pictures fetched for showing; removed with the window.
    QTemporaryDir m_pictureFolder{QDir::tempPath() + QStringLiteral("/ovxclient-pictures-XXXXXX")};
};
