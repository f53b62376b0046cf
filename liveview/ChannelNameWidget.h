#pragma once
// CChannelNameWidget: renames the channels of one device. Up to 32 channel
// names, 16 a page on two pages, each in an edit beside the channel number.
// LoadNames asks the configuration front for the device's names; OK sends the
// edited record back through the same front.
//
// Hosting: the host makes the dialog once (no parent) with the front, shows
// it (not modal) and calls LoadNames(device, total channels). When the front
// reports the names read it takes them from the data center and calls
// onGetChannelName(names, 0); when reading failed, onGetChannelName with a
// zeroed record and the failure code, and shows its own error prompt.
//
// LoadNames returns at once: while the read waits the dialog says so and stays
// responsive (Cancel works); the reply, or the bound (kChannelNameWaitMs
// unless given, on the given clock) ends the wait and sig_namesLoaded tells
// how it went. OK stays disabled until a read has succeeded: the edits then
// show the names of this device, never the last device's or empty ones.
// Entries beyond the channel count are never edited; of an entry only the
// name (128 bytes after its first 4) is written, NUL-padded.
//
// Threads: GUI thread only; the front's queued signals reach the host's
// slots.

#include "core/util/Clock.h"
#include "platform/sdkabi/NetSdkTypes.h"
#include "uikit/TitleDialog.h"

#include <memory>

class CClockAlarm;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The bound of the wait for the channel names, ms.
constexpr int kChannelNameWaitMs = 10000;
// Characters an edit takes.
constexpr int kChannelNameMaxChars = 32;

// What the dialog needs of the configuration front.
class IChannelNameFront
{
public:
    virtual ~IChannelNameFront() = default;
    // Posts the request for the device's channel names.
    virtual void GetChannelNames(int deviceId) = 0;
    // Keeps the names in the data center and posts the request that writes
    // them to the device.
    virtual void SetChannelNames(int deviceId, const ZR_CHANNELNAME_CFG &names) = 0;
};

class CChannelNameWidget : public CTitleDialog
{
    Q_OBJECT
public:
    explicit CChannelNameWidget(QWidget *parent = nullptr, IChannelNameFront *front = nullptr,
                                std::shared_ptr<CClock> clock = CClock::System(),
                                int waitMs = kChannelNameWaitMs);

    void SetFront(IChannelNameFront *front) { m_front = front; }

    // Keeps device and count (clamped to 0-32) and asks the front for the
    // names. True when the read was asked for; false without a front or
    // while a read waits already. sig_namesLoaded(true) follows when the
    // names arrive (the dialog is filled), sig_namesLoaded(false) on a failed
    // read or at the bound.
    bool LoadNames(int deviceId, int channelCount);
    // Keeps the count and a copy of the record and shows the first page.
    void FillNames(const ZR_CHANNELNAME_CFG &cfg, int channelCount);

    const ZR_CHANNELNAME_CFG &Names() const { return m_names; }
    int ChannelCount() const { return m_channelCount; }
    bool IsFirstPage() const { return m_firstPage; }
    bool IsWaiting() const { return m_waiting; }
    // What the dialog says about the read (empty once names arrived).
    QLabel *StatusLabel() const { return m_status; }
    QLabel *RowLabel(int k) const { return m_labels[k]; }
    QLineEdit *NameEdit(int k) const { return m_edits[k]; }

    QPushButton *m_btnPre = nullptr;
    QPushButton *m_btnNext = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;

signals:
    // A read asked for by LoadNames has ended: with the names, or not.
    void sig_namesLoaded(bool ok);

public slots:
    void onGetChannelName(const ZR_CHANNELNAME_CFG &cfg, int nResult);
    void slot_onOkClick();
    void slot_onCancelClick();
    void slot_onPrevious();
    void slot_onNextPage();

private:
    void StoreEdit(int k, int entry);
    void EndWait(bool ok, const QString &text);
    void ShowEntry(int k, int entry);

    IChannelNameFront *m_front = nullptr;
    std::shared_ptr<CClock> m_clock;
    int m_waitMs;
    ZR_CHANNELNAME_CFG m_names;
    int m_channelCount = 0;
    int m_deviceId = 0;
    QLabel *m_labels[16] = {};
    QLineEdit *m_edits[16] = {};
    bool m_firstPage = true;
    bool m_waiting = false;
    bool m_readOk = false;
    QLabel *m_status = nullptr;
    CClockAlarm *m_bound = nullptr;  // the read's bound
};
