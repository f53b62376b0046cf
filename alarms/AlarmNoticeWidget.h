#pragma once
// CAlarmNoticeWidget: the window in which the operator reads every alarm and
// operation record the client receives, and the only writer of the alarm and
// operation logs.
//
// - Five record tabs sort the records by kind (0 motion, 1 alarm inputs,
//   2 video loss, 3 tamper and types 4-7, 4 operation records); the sixth
//   holds the log search (AlarmLogSearch.cpp). Each showing of the window and
//   each tab change rebuilds the table from the queues, newest on top.
// - The insert slots take the record from the application context's pool by
//   its info id (a copy), add a row when the current tab shows it, queue the
//   row for the log writer and append the id to the queues, whose trim
//   worker hands records back to the pool (CAlarmNoticeQueues).
// - Unread rows are red; a click marks the record read in the pool and paints
//   its row black. A row whose record has left the pool marks nothing.
// - The search panel keeps its device list in step with the main window's
//   device signals, and deleting a device deletes its alarm-log rows. Its
//   range starts as the whole current day; shown on a later day, a range
//   the operator left as it was moves to that day.
//
// Threads: GUI thread only (the insert signals arrive queued from the
// message thread); the trim runs on the queues' worker.

#include "alarms/AlarmNoticeQueues.h"
#include "core/util/Clock.h"
#include "uikit/TitleDialog.h"

#include <QDate>
#include <QString>

#include <memory>

class CAppContext;
class CLogDatabase;
class CPictureButton;
class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QRadioButton;
class QTableWidget;
class QToolButton;
struct ALARM_INFO;

struct ALARM_NOTICE_SERVICES {
    CAppContext *context = nullptr;   // null: the program's
    CLogDatabase *log = nullptr;      // null: the data center's
    QString appDir;                   // ../User is found beside it; empty: the executable's folder
    std::shared_ptr<CClock> clock;    // the search's day; null: the system clock
};

class CAlarmNoticeWidget : public CTitleDialog
{
    Q_OBJECT
public:
    enum { TAB_MOTION = 0, TAB_ALARM_INPUT, TAB_VIDEO_LOSS, TAB_OTHER, TAB_SYS_INFO, TAB_SEARCH, TAB_COUNT };
    static constexpr int kInfoIdRole = 33;   // cell 0 of a record row: the info id
    static constexpr int kSearchRows = 200;

    explicit CAlarmNoticeWidget(QWidget *parent = nullptr, const ALARM_NOTICE_SERVICES &services = {});
    ~CAlarmNoticeWidget() override;

    // Rebuilds the user list of the search panel (also after the user page
    // added or removed a user).
    void RefreshUserList();

    int CurrentTab() const { return m_tab; }
    CAlarmNoticeQueues &Queues() { return m_queues; }
    // The tabs that show an alarm type: -1 for none.
    static int TabOfType(int type);

    // The form, for the window's own wiring and for tests.
    QTableWidget *Table() const { return m_tableAlarm; }
    QToolButton *TabButton(int tab) const;
    QWidget *SearchPanel() const { return m_widget2; }
    QWidget *BottomWidget() const { return m_widget3; }
    QRadioButton *AlarmRadio() const { return m_radioAlarm; }
    QRadioButton *OperateRadio() const { return m_radioOperate; }
    CPictureButton *SearchButton() const { return m_btSearch; }
    QComboBox *UserList() const { return m_cmbUser; }
    QComboBox *TypeList() const { return m_cmbAlarmType; }
    QComboBox *DeviceList() const { return m_cmbDevice; }
    QComboBox *ChannelList() const { return m_cmbChannel; }
    QLabel *ChannelLabel() const { return m_lbChannel; }
    QDateTimeEdit *StartEdit() const { return m_timeBeg; }
    QDateTimeEdit *EndEdit() const { return m_timeEnd; }

public slots:
    void slot_InsertOneAlarmToTalbe(long lInfoID);
    void slot_InsertOneSysInfo(long lInfoID, QString strInfo);
    void slot_ChangeBtnSelect(int index);
    void slot_CellClicked(int nRow, int nColu);
    void slot_btnSearchClicked();
    void slot_btnSearchInfo(int ntype);
    void slot_cmbDevChange(int index);
    void slot_cmgTypeChange(int index);
    void slot_addDevice(long lDevID);
    void slot_delDevice(long lDevID, long lorgID);
    void slot_UpDateDevice(long lDevID);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildForm();
    void BuildSearchPanel();
    void ApplyStyle();
    void ShowTab(int tab);
    void InsertAlarmRow(const ALARM_INFO &alarm);
    // A row at the top: the time with the info id (0: none) and the text.
    void InsertTopRow(const QString &time, const QString &text, unsigned infoId, const QColor &timeColour,
                      const QColor *textColour);
    // Search panel (AlarmLogSearch.cpp).
    void PrepareSearchTab();
    // The search range: the whole of `day`.
    void SetDayRange(const QDate &day);
    void FillChannels(int deviceId, int kind);
    int FindDeviceIndex(long deviceId) const;
    void SearchAlarmLog();
    void SearchOperationLog();
    void Prompt(const char *key);
    CLogDatabase *Log() const;

    CAppContext *const m_ctx;
    CLogDatabase *const m_log;
    const QString m_appDir;
    const std::shared_ptr<CClock> m_clock;
    QDate m_rangeDay;        // the day of the range the search panel last set
    CAlarmNoticeQueues m_queues;
    int m_tab = TAB_MOTION;
    int m_searchMode = 0;    // 0 alarm log, 1 operation log
    int m_channelKind = 0;   // 0: the channel list counts alarm inputs

    QWidget *m_form = nullptr;
    QWidget *m_topWiget = nullptr;
    QButtonGroup *m_tabGroup = nullptr;
    QToolButton *m_tabs[TAB_COUNT] = {};
    QWidget *m_widget2 = nullptr;
    QTableWidget *m_tableAlarm = nullptr;
    QWidget *m_widget3 = nullptr;

    QButtonGroup *m_radioGroup = nullptr;
    QRadioButton *m_radioAlarm = nullptr;
    QRadioButton *m_radioOperate = nullptr;
    CPictureButton *m_btSearch = nullptr;
    QLabel *m_lbUser = nullptr;
    QComboBox *m_cmbUser = nullptr;
    QLabel *m_lbAlarmType = nullptr;
    QComboBox *m_cmbAlarmType = nullptr;
    QLabel *m_lbDevice = nullptr;
    QComboBox *m_cmbDevice = nullptr;
    QLabel *m_lbChannel = nullptr;
    QComboBox *m_cmbChannel = nullptr;
    QLabel *m_lbStartTime = nullptr;
    QDateTimeEdit *m_timeBeg = nullptr;
    QLabel *m_lbEndTime = nullptr;
    QDateTimeEdit *m_timeEnd = nullptr;
};
