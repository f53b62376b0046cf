#pragma once
// The alarm sources of the alarm-link section of the business page.
//
// CAlarmSourceList: one item per configured alarm source (a video channel or
// an alarm input of a device), each naming its source by key (device,
// channel, channel type) in item data roles; the sources live in the list's
// working configuration, a copy of the data center's rules made at each
// refresh. The list adds sources (CAddAlarmSourceDlg), removes them, tells
// the rules page which source to show, and is the one place that writes the
// rules back into the data center and alarmlink.xml (after a saved rule and
// after a removal). A refresh rebuilds the working configuration, so it also
// emits sig_ShowAlarmPage(false): the rules page drops its copy and can no
// longer save into a source that is gone.
//
// CAddAlarmSourceDlg: the modal choice of a device and one of its channels
// or alarm inputs; refuses a source the data center already has.
//
// Threads: GUI thread only; every access to the data center's rules holds
// its alarm-link lock.

#include "uikit/ButtonLists.h"
#include "uikit/TitleDialog.h"

#include <QPointer>

#include <functional>
#include <memory>

class CAlarmLinkConfig;
class CAlarmLinkSource;
class CPictureButton;
class QComboBox;
class QLabel;

// Item data roles of a source item: its key.
constexpr int SOURCE_DEVICE_ROLE = 0x0101;
constexpr int SOURCE_CHANNEL_ROLE = 0x0102;
constexpr int SOURCE_TYPE_ROLE = 0x0103;

// Channel types of an alarm source.
enum ALARM_SOURCE_CHANNEL_TYPE : int { SOURCE_VIDEO_CHANNEL = 0, SOURCE_ALARM_INPUT = 1 };

struct ALARM_SOURCE_KEY {
    int deviceId = 0;
    int channel = 0;
    int channelType = 0;
};

// The key an item carries; false for an item without a source.
bool SourceKeyOfItem(const CMyListItem *item, ALARM_SOURCE_KEY *key);

class CAddAlarmSourceDlg : public CTitleDialog
{
    Q_OBJECT
public:
    explicit CAddAlarmSourceDlg(QWidget *parent = nullptr);

    long m_lDevId = 0;
    int m_nChannel = 0;
    int m_nChannelType = 0;

    QComboBox *DeviceList() const { return m_cmbDevice; }
    QComboBox *ChannelList() const { return m_cmbChannel; }
    // A refusal's title ("System.Prompt") and its sentence.
    QLabel *MessageTitleLabel() const { return m_lbMessageTitle; }
    QLabel *MessageLabel() const { return m_lbMessages; }

public slots:
    void slot_DeviceChanged(int nIndex);
    void slot_onOk();

private:
    void Refuse(const char *key);

    QLabel *m_lbDevice = nullptr;
    QComboBox *m_cmbDevice = nullptr;
    QLabel *m_lbChannel = nullptr;
    QComboBox *m_cmbChannel = nullptr;
    QLabel *m_lbMessageTitle = nullptr;
    QLabel *m_lbMessages = nullptr;
    CPictureButton *m_btnOk = nullptr;
    CPictureButton *m_btnCancel = nullptr;
};

class CAlarmSourceList : public CListManageBase
{
    Q_OBJECT
public:
    // Runs the add dialog; 1 when a source was chosen. Tests replace it.
    using AddDialogRunner = std::function<int(CAddAlarmSourceDlg &dialog)>;

    explicit CAlarmSourceList(QWidget *parent = nullptr);
    ~CAlarmSourceList() override;

    void RemoveItemAt(int row) override;
    // The working configuration (GUI thread; replaced by each refresh).
    CAlarmLinkConfig *WorkConfig() const { return m_pWorkConfig.get(); }
    CMyListItem *CurrentSourceItem() const { return m_pCurItem.data(); }
    void SetAddDialogRunner(AddDialogRunner runner) { m_runAddDialog = std::move(runner); }

signals:
    void sig_ShowCurrentAlarmLinkInfo(int nOperate, CMyListItem *pList);
    void sig_ShowAlarmPage(bool show);

public slots:
    void slot_refreshAllAlarmList();
    void slot_currentitemChanged(CMyListItem *pItem);
    void newItem() override;
    void slot_setAlarmSource(QString szSourceName);
    void slot_removeItem(CMyListItem *item);
    void slot_saveAlarmSource();

private:
    void LoadSources();
    // Copies the working configuration into the data center and writes
    // alarmlink.xml; a failed write is told to the operator.
    void PublishAndSave();
    CAlarmLinkSource *SourceOf(const CMyListItem *item) const;

    std::unique_ptr<CAlarmLinkConfig> m_pWorkConfig;
    QPointer<CMyListItem> m_pCurItem;
    AddDialogRunner m_runAddDialog;
};

// "%1:%2%3": the device's name (or address), the channel-kind text and the
// number from 1; empty when the data center lacks the device.
QString AlarmSourceItemText(int deviceId, int channel, int channelType);
