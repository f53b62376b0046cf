#pragma once
// CLocalRecordSearchWidget: the playback window's side panel that searches
// the recordings and pictures stored on this PC, through the local storage
// index. A tree of all devices (one channel is chosen), a day, a start and
// an end time, recordings or pictures and a record type. A search asks the
// index for the channel's files whose span overlaps the chosen one and hands
// them to the result list; files missing from disk are left out by the
// index. Once a second while it is shown it reports the play position of a
// local file that the active playback pane plays.
//
// Threads: GUI thread only; the index is queried synchronously.

#include "devicelayer/sessions/PlaybackStore.h"
#include "playback/SearchPanelParts.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class CAppContext;
class CDecodeChannel;
class CRecordSearchTree;
class QGroupBox;
class QTreeWidget;
class QTreeWidgetItem;

struct LOCAL_SEARCH_SERVICES {
    // Asks the index for the query's files (at most query.nMaxCount into
    // out): their number, or -1. Empty: CStorageIndexDB::Instance().
    std::function<int(const RECORD_QUERY &query, RECORD_FILE_INFO *out)> queryFiles;
    // The decode channel of playback pane n; empty: channel 64 + n of the pool.
    std::function<CDecodeChannel *(int pane)> channel;
};

class CLocalRecordSearchWidget : public QWidget
{
    Q_OBJECT
public:
    CLocalRecordSearchWidget(QWidget *parent, CAppContext *context,
                             const LOCAL_SEARCH_SERVICES &services = LOCAL_SEARCH_SERVICES());
    ~CLocalRecordSearchWidget() override;

    void AddDevice(int deviceId);
    void RemoveDevice(int deviceId, int groupId);
    void UpdateDevice(int deviceId);
    // The position report of the 1000 ms timer, which runs while the panel
    // is shown.
    void ReportPlayPosition();
    bool IsReportingPosition() const { return m_timerId != 0; }

    QTreeWidget *Tree() const { return m_deviceTree; }
    CRecordSearchTree *TreeModel() const { return m_treeModel; }
    const SEARCH_PANEL_PARTS &Parts() const { return m_parts; }
    int RecordTypeCode() const { return m_recordType; }
    const RECORD_QUERY &Query() const { return m_query; }

signals:
    void sig_ClearResult();
    void sig_InsertRecords(ZR_Record_Result_Info recordinfo);
    void sig_Searched(long lID, int nChannel, QString text, int source);
    void sig_showSearchResult();
    void sig_setWndPose(int window, ulong position, bool byTime);
    void sig_Messagebox(QString strTitle, QString strMsg);
    void sig_PlayeMode(int index);

public slots:
    void slot_btnSearch();
    void slot_refreshChannel(QTreeWidgetItem *item);
    void slot_OnChangeType(int nselect);
    void slot_btnRecordOrPic(int nType);
    void slot_Messagebox(QString strTitle, QString strMsg);

protected:
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BuildForm();
    void Retranslate();
    void BuildDeviceTree();
    void FillTypes();
    bool BuildQuery();

    CAppContext *const m_ctx;
    const LOCAL_SEARCH_SERVICES m_services;
    QWidget *m_backWidget = nullptr;
    QGroupBox *m_gbDevice = nullptr;
    QTreeWidget *m_deviceTree = nullptr;
    SEARCH_PANEL_PARTS m_parts;
    CRecordSearchTree *m_treeModel = nullptr;

    QDateTime m_begin;
    QDateTime m_end;
    int m_recordType = 4;
    RECORD_QUERY m_query = {};
    int m_timerId = 0;
    int m_pictureMode = 0;
};
