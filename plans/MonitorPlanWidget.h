#pragma once
// CMonitorPlanWidget: the editor of one monitor (tour) task: its name, its
// window count (1, 4, 9, 16 or 32) and, per window, the channels the window
// tours, each with its stay time and stream type. Tab 0 is the window table
// (one row per window, each unfolding that window's channel table); tab n
// shows window n's channel table. Channels are dragged from the device tree
// onto a channel table.
//
// The task edited is the working copy of the current task-list entry
// (CMonitorTaskList); every table change is written into it at once. "Save
// current" stores the copy in the scheme and writes MonitorScheme.xml;
// "Save all" does that and then asks the list to store every copy.
// Channel tables and window rows are made when the window count first
// reaches them and only hidden when it shrinks.
//
// GUI thread only; no locks. The plan runner tours copies of its own, so
// saving a task that runs leaves the running tour as it was.

#include "plans/MonitorPlanTable.h"

#include <QList>
#include <QWidget>

class CMyFilterTreeView;
class CMyListItem;
class CPictureButton;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTabBar;
class QVBoxLayout;
class XMLTask;

class CMonitorPlanWidget : public QWidget, public IPlanChannelDefaults
{
    Q_OBJECT
public:
    explicit CMonitorPlanWidget(QWidget *parent = nullptr);
    ~CMonitorPlanWidget() override;

    QString GetStayTime() const override;
    int GetStreamType() const override;

    bool SaveCurrentTask();
    void ClearPlanTables();

    // For the business page and tests.
    XMLTask *EditedTask() const { return m_task; }
    bool IsNewTask() const { return m_isNew; }
    bool IsEditable() const { return m_editable; }
    int WindowCount() const { return m_windowCount; }
    QTabBar *TabBar() const { return m_tabBar; }
    CMyCtrlTable *WindowTable() const { return m_windowTable; }
    // Channel table of window n (from 1), null when not made.
    CMonitorPlanTable *ChannelTable(int window) const;
    QWidget *ShownView() const { return m_shownView; }
    QLineEdit *NameEdit() const { return m_TaskNameEdit; }
    QComboBox *WindowCountBox() const { return m_WndNumComboBox; }
    QComboBox *StreamTypeBox() const { return m_StreamTypeComboBox; }
    QSpinBox *HourSpin() const { return m_hourSpin; }
    QSpinBox *MinuteSpin() const { return m_minSpin; }
    QSpinBox *SecondSpin() const { return m_secSpin; }
    CMyFilterTreeView *DeviceTree() const { return m_treeView; }
    CPictureButton *SaveAllButton() const { return m_saveAllBtn; }
    CPictureButton *SaveCurrentButton() const { return m_OKBtn; }
    CPictureButton *ClearButton() const { return m_clearBtn; }
    QWidget *DevicePane() const { return m_right; }

signals:
    void taskNameChanged(QString name);
    void saveAll();

public slots:
    void changeWndNum(QString text);
    void changeCurrentWnd(int index);
    void newTaskCreated();
    void changeCurrentTask(CMyListItem *item);
    void onHourMinSpanEdited();
    void on_OKBtn_clicked();
    void slot_tableWndShow(CMonitorPlanTable *table);
    void slot_updateTempTask();
    void on_clearBtn_clicked();
    void on_saveAllBtn_clicked();
    void RefreshAllPlanTable();

private:
    void BuildForm();
    void InitPlanTables();
    void InitTexts();
    void ApplySideLayout();
    void ApplySkin();
    CMonitorPlanTable *CreateChannelTable(int window);
    void LoadTask(bool isNew, XMLTask *task);
    bool FillTaskFromTables(XMLTask *task, int windowCount);
    void RefreshPlanTables(int windowCount);
    bool IsRunningName(const QByteArray &name) const;

    QTabBar *m_tabBar = nullptr;
    QWidget *m_shownView = nullptr;
    CMyCtrlTable *m_windowTable = nullptr;
    QList<CMonitorPlanTable *> m_tables;
    QSortFilterProxyModel *m_proxy = nullptr;
    XMLTask *m_task = nullptr;
    bool m_isNew = false;
    int m_windowCount = 1;
    bool m_editable = true;

    // form
    QWidget *m_top = nullptr;
    QWidget *m_right = nullptr;
    QWidget *m_bottom = nullptr;
    QHBoxLayout *m_middleLayout = nullptr;
    QWidget *m_centerColumn = nullptr;
    QHBoxLayout *m_tabLayout = nullptr;
    QVBoxLayout *m_centerLayout = nullptr;
    QLabel *m_lbPlanName = nullptr;
    QLineEdit *m_TaskNameEdit = nullptr;
    QLabel *m_lbWndNum = nullptr;
    QComboBox *m_WndNumComboBox = nullptr;
    QLabel *m_lbStreamType = nullptr;
    QComboBox *m_StreamTypeComboBox = nullptr;
    QLabel *m_lbStayTime = nullptr;
    QSpinBox *m_hourSpin = nullptr;
    QLabel *m_lbHour = nullptr;
    QSpinBox *m_minSpin = nullptr;
    QLabel *m_lbMinute = nullptr;
    QSpinBox *m_secSpin = nullptr;
    QLabel *m_lbSecond = nullptr;
    CMyFilterTreeView *m_treeView = nullptr;
    QPushButton *m_addCameraBtn = nullptr;
    CPictureButton *m_saveAllBtn = nullptr;
    CPictureButton *m_OKBtn = nullptr;
    CPictureButton *m_clearBtn = nullptr;
};
