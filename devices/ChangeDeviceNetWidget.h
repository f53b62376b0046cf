#pragma once
// CChangeDeviceNetWidget: the small modal dialog of the LAN-search table.
// Change mode (SetSearchDevice) shows one found device (MAC, model, user) and
// takes its password and new network settings; add mode (SetDeviceInfo, then
// SetAddMode) asks once for the user, password and group under which several
// found devices are added. After exec() returned 1 the caller reads
// m_netConfig, m_szUserName, m_szPassword and m_nGroupId.
//
// Entries fit their record fields with the terminator: user and password take
// at most 63 bytes of UTF-8, IP, mask and gateway 19. In change mode OK
// refuses an IP, mask or gateway that is not four numbers 0-255 and a port
// outside 1-65535, since a bad block could cut the device off the network.
//
// Threads: GUI thread, inside the modal exec().

#include "platform/sdkabi/NetSdkTypes.h"
#include "uikit/TitleDialog.h"

class CPictureButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
struct DEVICE_INFO;

class CChangeDeviceNetWidget : public CTitleDialog
{
    Q_OBJECT
public:
    explicit CChangeDeviceNetWidget(QWidget *parent = nullptr);

    void SetSearchDevice(const SEARCH_DEVICE_INFO *device);
    void SetDeviceInfo(const DEVICE_INFO *device);
    void SetAddMode(int rootGroupId);
    bool IsAddMode() const { return m_bAddMode; }

    ZR_NET_CONFIGURE m_netConfig;
    char m_szUserName[64];
    char m_szPassword[64];
    int m_nGroupId = 0;

    QGroupBox *groupBox = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QGroupBox *groupBox_3 = nullptr;
    QLabel *m_lbMACinfo = nullptr;
    QLabel *m_lbFACinfo = nullptr;
    QLineEdit *m_edUserName = nullptr;
    QLineEdit *m_edPassWord = nullptr;
    QLineEdit *m_edIp = nullptr;
    QLineEdit *m_edSubMask = nullptr;
    QLineEdit *m_edGateWay = nullptr;
    QLineEdit *m_edTCP = nullptr;
    QComboBox *comboBox_group = nullptr;
    QLabel *m_lbGroup = nullptr;
    CPictureButton *m_btnOk = nullptr;
    CPictureButton *m_btnCancel = nullptr;

public slots:
    void slot_onbtnOk();
    void slot_onbtnCancel();

private:
    void BuildForm();
    void InitForm();
    template <typename Record>
    void ShowDevice(const Record &device, int vendor);

    bool m_bAddMode = false;
    QLabel *m_lbIpAddr = nullptr;
    QLabel *m_lbTcpPort = nullptr;
    QLabel *m_lbSubMask = nullptr;
    QLabel *m_lbGateWay = nullptr;
    QLabel *m_lbMAC = nullptr;
    QLabel *m_lbFAC = nullptr;
    QLabel *m_lbUserName = nullptr;
    QLabel *m_lbPassword = nullptr;
};

// True for four decimal numbers 0-255 joined by points.
bool IsDottedQuad(const QString &text);
