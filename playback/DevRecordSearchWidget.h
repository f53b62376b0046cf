#pragma once
// CDevRecordSearchWidget: the playback window's side panel that searches the
// recordings or pictures stored on devices. A tree of the online devices
// with a check box per channel (at most nine checked, oldest dropped first),
// a day, a start and an end time, recordings or pictures and a record type.
// A search makes one RECORD_QUERY per checked channel, stores it in the
// playback store under a fresh id and sends the queries one after another
// (CPlaybackHandle::QueryRecords); the playback window handles each reply
// and asks for the next (SendNextQuery). Only the reply to the query the
// chain waits for (CurrentQueryId) moves it on. A new search removes the
// previous search's queries and results; replies of that search still on
// their way are dropped with their data and touch the new chain in no way.
//
// It also builds the time-range playback tasks of the checked channels that
// have a stored result.
//
// Threads: GUI thread only (the playback window handles the replies there).

#include "devicelayer/sessions/PlaybackStore.h"
#include "playback/SearchPanelParts.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <map>
#include <vector>

class CAppContext;
class CPictureButton;
class CRecordSearchTree;
class QButtonGroup;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

// One checked channel.
struct SEARCH_CHANNEL_ENTRY {
    int deviceId = 0;
    int channel = 0;
    QTreeWidgetItem *item = nullptr;  // the channel's tree item
    QCheckBox *box = nullptr;         // its check box
};

class CDevRecordSearchWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxChecked = 9;
    static constexpr int kMaxTimeTasks = 9;

    CDevRecordSearchWidget(QWidget *parent, CAppContext *context);
    ~CDevRecordSearchWidget() override;

    void AddDevice(int deviceId);
    void RemoveDevice(int deviceId, int groupId);
    // Fills up to nine tasks (out has room for them) for the checked channels
    // that have a stored result, from hour:minute:second to the end time of
    // the chosen day; *multi = more than one. The count, 0 after a prompt.
    int BuildTimePlaybackList(TIME_PLAYBACK_INFO *out, int hour, int minute, int second, bool *multi);

    // The query chain (GUI thread, from the playback window's reply handling).
    void SendNextQuery();
    int QueryIdAt(int index, bool listOnly) const;
    void EnableSearch(bool enable);
    int CurrentQueryId() const { return m_currentId; }

    // For the window and tests.
    QTreeWidget *Tree() const { return m_deviceTree; }
    CRecordSearchTree *TreeModel() const { return m_treeModel; }
    QCheckBox *CheckBoxOf(QTreeWidgetItem *channel) const;
    const QList<SEARCH_CHANNEL_ENTRY> &Checked() const { return m_checked; }
    const std::vector<RECORD_QUERY> &Queries() const { return m_queries; }
    const RECORD_QUERY &SingleQuery() const { return m_single; }
    int RecordTypeCode() const { return m_recordType; }
    bool IsMulti() const { return m_multi; }
    const SEARCH_PANEL_PARTS &Parts() const { return m_parts; }
    int WindowCount() const { return m_windowCount; }

signals:
    void sig_Searched(long lID, int nChannel, QString text, int source);
    void sig_chanelListChange(long lDevID, int nChannel, QDateTime beg, QDateTime end, int nQueryID);
    void sig_ClearResult();
    void sig_showSearchResult();
    void sig_changePlaybakViewType(int nType);
    void sig_EnableSearch(bool enable);
    void sig_PlayeMode(int index);

public slots:
    void slot_btnSearch();
    void slot_OnClickTree(QTreeWidgetItem *item, int column);
    void slot_OnCheckBox(bool checked);
    void slot_chanelListChange(QTreeWidgetItem *item);
    void slot_ShowLastQueryResult();
    void slot_refreshChannel(QTreeWidgetItem *item);
    void slot_OnChangeType(int index);
    void slot_btnRecordOrPic(int nType);
    void slot_ShowWndNo(int count);

private:
    void BuildForm();
    void Retranslate();
    bool ReadSpan();
    bool BuildMultiQueries();
    bool BuildSingleQuery();
    RECORD_QUERY MakeQuery(const SEARCH_CHANNEL_ENTRY &entry, int type, unsigned char deviceFlag) const;
    void SendQuery(int index);
    void RemovePreviousSearch();
    void ChannelMade(QTreeWidgetItem *item, int deviceId);
    void ForgetDevice(int deviceId);
    void ForgetChannel(QTreeWidgetItem *item);
    int IndexOf(const QTreeWidgetItem *item) const;

    CAppContext *const m_ctx;
    QWidget *m_backwidget = nullptr;
    QGroupBox *m_gpDevice = nullptr;
    QTreeWidget *m_deviceTree = nullptr;
    SEARCH_PANEL_PARTS m_parts;
    CRecordSearchTree *m_treeModel = nullptr;

    QDateTime m_begin;
    QDateTime m_end;
    int m_recordType = 0;
    bool m_multi = false;
    int m_currentId = 0;
    int m_pictureMode = 0;
    RECORD_QUERY m_single = {};
    int m_index = 0;
    std::vector<RECORD_QUERY> m_queries;
    QList<SEARCH_CHANNEL_ENTRY> m_checked;
    std::map<QCheckBox *, SEARCH_CHANNEL_ENTRY> m_boxes;
    int m_windowCount = 9;
    bool m_viewTypeFlag = false;
};
