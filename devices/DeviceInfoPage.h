#pragma once
// DeviceInfoPage: the modal dialog in which the operator enters a new device
// (mode 1), edits a stored one (mode 0) or completes a device found on the LAN
// before it is added (mode 2). It edits its own copy of one DEVICE_INFO; Save
// checks the entries, stores the record through the main window
// (AddDevice/ModifyDevice, which also tell the device trees and the log-in
// queue), posts an operation-log entry and closes with 1.
//
// Entries: every text edit refuses input beyond its record field's UTF-8
// bytes (name, user, password 63; address 255; serial or cloud id 39), so
// nothing is cut when stored. An address-type device whose port field is
// enabled needs a port 1-65535; a disabled one (a stored or found device)
// never blocks the save: shown outside that range, the record keeps its port.
// Picking a model fills in that vendor's usual user, password and port
// (DeviceModelDefaults.h). Types are DEVICE_TYPE values shown by name.
//
// Threads: GUI thread, inside the modal exec().

#include "core/records/DeviceInfo.h"
#include "devices/DevicePageServices.h"
#include "uikit/TitleDialog.h"

#include <memory>

class CPictureButton;
class QComboBox;
class QLabel;
class QLineEdit;

class DeviceInfoPage : public CTitleDialog
{
    Q_OBJECT
public:
    enum MODE : int { MODE_EDIT = 0, MODE_NEW = 1, MODE_FOUND = 2 };

    explicit DeviceInfoPage(QWidget *parent = nullptr, const DEVICE_PAGE_SERVICES &services = DEVICE_PAGE_SERVICES());
    ~DeviceInfoPage() override;

    // Called once before exec(): no device gives mode 1; a device with
    // fromSearch mode 2, without it mode 0. The record is copied.
    void SetDeviceInfo(int rootGroupId, const DEVICE_INFO *device, bool fromSearch);

    int Mode() const { return m_nMode; }
    // The dialog's record; after a successful add in mode 2 it holds the
    // record as added (id 0).
    const DEVICE_INFO &Record() const { return *m_pDeviceInfo; }

    // The form, for the callers' and tests' eyes.
    QLineEdit *m_devName = nullptr;
    QLineEdit *m_macAdd = nullptr;
    QLineEdit *m_devIp = nullptr;
    QLineEdit *m_devPort = nullptr;
    QLineEdit *m_userName = nullptr;
    QLineEdit *m_passWord = nullptr;
    QComboBox *m_cmbGroupName = nullptr;
    QComboBox *m_cmbDevModel = nullptr;
    QComboBox *m_cmbDevType = nullptr;
    QComboBox *m_cmbLoginType = nullptr;
    QLabel *labeldevip = nullptr;
    QLabel *labeldevport = nullptr;
    QLabel *labemac_serial = nullptr;
    CPictureButton *m_btnSave = nullptr;
    CPictureButton *m_btnCancel = nullptr;

public slots:
    void onOkClicked();
    void onCancelClicked();
    void slot_onCmbDevModel(int index);
    void slot_OnChangeLoginType(int index);

private:
    void BuildForm();
    void InitForm();
    void SelectDeviceType(int type);
    void UpdateFieldStates();
    void FillGroupCombo(int groupId, QComboBox *list, bool clear);
    QString DefaultPort() const;
    int CurrentLoginType() const;

    const DEVICE_PAGE_SERVICES m_services;
    std::unique_ptr<DEVICE_INFO> m_pDeviceInfo;
    int m_nRootGroupId = 0;
    int m_nMode = MODE_NEW;
    QLabel *labeldevname = nullptr;
    QLabel *labelGroupName = nullptr;
    QLabel *labelmodel = nullptr;
    QLabel *labeldevtype = nullptr;
    QLabel *labeldevlogintype = nullptr;
    QLabel *labeldevusername = nullptr;
    QLabel *labeldevpwd = nullptr;
};
