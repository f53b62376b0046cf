#pragma once
// CAlarmLinkagePage: the rules of the alarm source the source list makes
// current, one alarm type at a time: the notice actions (e-map, capture,
// sound), linked recording with its post-alarm time, and the linked channels
// with their pop-up pane, stay time, preset and TV-wall decoder channel.
//
// The page edits a deep copy of the source (m_pEditSource). It finds the
// list's source by its key in the list's working configuration only when it
// saves (or cancels), so a source the list has since replaced is never
// written; the list's sig_ShowAlarmPage(false) drops the copy altogether.
// Save copies the edited source into the list's working configuration and
// emits sig_saveAlarmSource(), on which the list publishes and writes the
// rules.
//
// Hosted by the business page, which connects the source list's
// sig_ShowCurrentAlarmLinkInfo(int,CMyListItem*) and sig_ShowAlarmPage(bool)
// to the slots of the same names, sig_saveAlarmSource() to the list's
// slot_saveAlarmSource() and the TV wall's updateDecorderSetting() to
// slot_updateDecoder().
//
// Threads: GUI thread only.

#include "core/records/TreeItemNode.h"

#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <tuple>

class CAlarmLinkSource;
class CAlarmSourceList;
class CAlarmTypeLinkage;
class CAppContext;
class CMyListItem;
class CPictureButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTreeView;
struct ALARM_LINK_POLICY;

struct ALARM_LINKAGE_SERVICES {
    CAppContext *context = nullptr;   // null: the program's
};

class CAlarmLinkagePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHiddenRole = 5;      // device id (column 0), channel (column 1)
    static constexpr int kMinStaySecs = 10;
    static constexpr int kMaxStaySecs = 43200;
    static constexpr int kMaxPreset = 255;

    explicit CAlarmLinkagePage(QWidget *parent = nullptr, const ALARM_LINKAGE_SERVICES &services = {});
    ~CAlarmLinkagePage() override;

    // The form, for the host's layout and for tests.
    QTableWidget *Table() const { return m_tableAlarm; }
    QTreeView *DeviceTree() const { return m_treeDevice; }
    QComboBox *AlarmTypeList() const { return m_cmbAlarmType; }
    QComboBox *WindowList() const { return m_cmbWndNo; }
    QLineEdit *StayTimeEdit() const { return m_editStayTime; }
    QComboBox *PresetList() const { return m_spPreset; }
    QComboBox *DecoderList() const { return m_cmbDecoder; }
    QComboBox *DecoderChannelList() const { return m_cmbDecoderChannel; }
    QComboBox *TimeAfterList() const { return m_cmbTimeAfter; }
    QCheckBox *RecordCheck() const { return m_ckLinkSave; }
    QGroupBox *RecordGroup() const { return m_groupBoxLinkSave; }
    CPictureButton *EmapButton() const { return m_btnEmap; }
    CPictureButton *CaptureButton() const { return m_btnAlarmCap; }
    CPictureButton *SoundButton() const { return m_btnSound; }
    CPictureButton *SaveButton() const { return m_btnSave; }
    CPictureButton *CancelButton() const { return m_btnCancel; }
    // The page's copy of the shown source; null while none is shown.
    const CAlarmLinkSource *EditSource() const { return m_pEditSource.get(); }
    int CurrentRow() const { return m_nCurRow; }

signals:
    void sig_saveAlarmSource();
    void sig_sendBackProgressInfo(int command);

public slots:
    void slot_ShowCurrentAlarmLinkInfo(int nOperate, CMyListItem *pList);
    void slot_ShowAlarmPage(bool bshow);
    void slot_AlarmTypeChanged(int nIndex);
    void slot_selectAlarmTypeChanged(int nIndex);
    void slot_ClickDeviceTree(QModelIndex index);
    void slot_DbClickDeviceTree(QModelIndex index);
    void slot_btnAdd();
    void slot_CellClicked(int nRow, int nColumn);
    void slot_wndnoChanged(int nIndex);
    void slot_stayTimeChanged(QString text);
    void slot_presetChanged(int nIndex);
    void slot_decoderChanged(int nIndex);
    void slot_decoderActived(int nIndex);
    void slot_decoderChannelChanged(int nIndex);
    void slot_DelbtnClicked();
    void slot_stateChanged();
    void slot_btnSave();
    void slot_btnCancel();
    void slot_updateDecoder();

private:
    void BuildForm();
    void ApplyStyle();
    void FillChoices();
    void RetranslateTexts();
    void ArrangeSides();
    void AddPolicyRow(const QString &deviceName, const ALARM_LINK_POLICY &policy);
    void ClearPolicyRows();
    bool CheckStayTime();
    // The catalogue key of why a stay-time text is refused, null when it is
    // a stay time (then `seconds` holds it).
    static const char *StayTimeRefusal(const QString &text, int *seconds);
    // The first row (of any alarm type of the shown source) whose stay time
    // is refused: that type and row are shown and the reason prompted.
    bool CheckRowStayTimes();
    // The first shown row whose stay time is refused is selected and the
    // reason prompted; false when every shown row passes.
    bool RefuseShownRowStayTime();
    // A kept stay-time text of another alarm type still has its row there.
    bool PendingStayHasRow(int type, int device, int channel) const;
    // The shown type's switches (e-map, capture, sound, recording and its
    // times) into its rule of the edited copy.
    void TakeShownSwitches();
    void SelectTimeAfter(int seconds);
    int GetTimeAfter() const;
    int GetTimeBefore() const;
    void RefreshAlarmType();
    void Prompt(const char *key);
    // The shown source's entry in the list's working configuration; null
    // when it is no longer there.
    CAlarmLinkSource *ListSource() const;
    // The policy of a table row: false when the row or its policy is gone.
    bool RowPolicy(int row, ALARM_LINK_POLICY *policy) const;
    QString DecoderText(const ALARM_LINK_POLICY &policy) const;

    CAppContext *const m_ctx;
    QPointer<CAlarmSourceList> m_list;          // the list that holds the shown source
    int m_sourceDevice = 0;                     // the shown source's key
    int m_sourceChannel = 0;
    int m_sourceType = 0;
    std::unique_ptr<CAlarmLinkSource> m_pEditSource;
    CAlarmTypeLinkage *m_pCurLinkage = nullptr; // inside m_pEditSource
    Tree_Item_Node m_treeNode;
    bool m_bHasTreeNode = false;
    int m_nCurRow = -1;
    int m_nOperate = 0;
    // A row's stay-time text that is no stay time yet, by (alarm type,
    // device id, channel): the row shows it, its policy keeps the last
    // stay time that passed, and Save refuses until it passes.
    std::map<std::tuple<int, int, int>, QString> m_pendingStay;

    QWidget *m_widgetAlarmType = nullptr;
    QLabel *m_lbAlarmType = nullptr;
    QComboBox *m_cmbAlarmType = nullptr;
    QWidget *m_widgetLeft = nullptr;
    QWidget *m_frame = nullptr;
    QTableWidget *m_tableAlarm = nullptr;
    QLabel *m_lbLinkChannle = nullptr;
    QLabel *m_lbLinkParam = nullptr;
    QLabel *m_lbWndNo = nullptr;
    QComboBox *m_cmbWndNo = nullptr;
    QLabel *m_lbStayTime = nullptr;
    QLineEdit *m_editStayTime = nullptr;
    QLabel *m_lbPreset = nullptr;
    QComboBox *m_spPreset = nullptr;
    QLabel *m_lbLinkWall = nullptr;
    QLabel *m_lbDecorde = nullptr;
    QComboBox *m_cmbDecoder = nullptr;
    QLabel *m_lbDecChannel = nullptr;
    QComboBox *m_cmbDecoderChannel = nullptr;
    QGroupBox *m_groupBoxLinkSave = nullptr;
    QLabel *m_lbLinkStore = nullptr;
    QCheckBox *m_ckLinkSave = nullptr;
    QLabel *m_lbtimeBeforeAlarm = nullptr;
    QComboBox *m_cmbTimeBefore = nullptr;
    QLabel *m_lbTimeAfterAlarm = nullptr;
    QComboBox *m_cmbTimeAfter = nullptr;
    QLabel *m_lbAlarmReport = nullptr;
    CPictureButton *m_btnEmap = nullptr;
    CPictureButton *m_btnAlarmCap = nullptr;
    CPictureButton *m_btnSound = nullptr;
    QWidget *m_widgetRight = nullptr;
    QTreeView *m_treeDevice = nullptr;
    QWidget *m_widgetLink = nullptr;
    CPictureButton *m_btnSave = nullptr;
    CPictureButton *m_btnCancel = nullptr;
    QHBoxLayout *m_sides = nullptr;
};
