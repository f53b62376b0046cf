#pragma once
// CDeviceAddPage: the right-hand page of the device management page. Its
// upper half is the table of managed devices (the devices of the data center,
// filtered by the group chosen in the group page) with Add, Edit and Delete;
// its lower half is the table of devices found on the local network, with the
// vendor filters, Select all, adding found devices and the network change of
// a found device.
//
// Devices are stored and removed only through the main window's device
// operations or the device record dialog, which also tell the device trees,
// the playback list and the log-in queue. The managed table is rebuilt whole
// (never patched) when the page becomes current, a group is chosen, after an
// add or edit, after every delete attempt and after found devices are added.
//
// Threads: GUI thread, except OnSetNetworkResponse (the main window's message
// thread), which touches no widget and reaches the page through a queued
// signal.

#include "devicelayer/protocol/ConfigureMessages.h"
#include "devices/DevicePageServices.h"

#include <QWidget>

class CEladticTitle;
class CPictureButton;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;
struct DEVICE_INFO;
struct MANAGED_DEVICE_ROW;

Q_DECLARE_METATYPE(LOGININFO)
Q_DECLARE_METATYPE(ZR_NET_CONFIGURE)

// Item data role of a table row's device or group id.
constexpr int DEVICE_ROW_ID_ROLE = 5;
// Vendor id that stands for all vendors in the LAN-search filters.
constexpr int ALL_VENDORS = 14;
// At most this many ticked found devices are added in one go.
constexpr int MAX_ADD_SELECTED = 499;

class CDeviceAddPage : public QWidget
{
    Q_OBJECT
public:
    explicit CDeviceAddPage(QWidget *parent = nullptr, const DEVICE_PAGE_SERVICES &services = DEVICE_PAGE_SERVICES());
    ~CDeviceAddPage() override;

    // The tool box's item became current (index 0: both tables refilled).
    void OnPageSwitched(int index);
    // Message thread: the reply to a network change; emits
    // sig_ChangeDevInfoResult with copies of the records.
    void OnSetNetworkResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);

    int CurrentGroup() const { return m_nCurOrgId; }
    int VendorKind() const { return m_nVendorKind; }
    int SearchTotal() const { return m_nSearchTotal; }
    int SearchDone() const { return m_nSearchDone; }
    // The vendor button of a vendor id (14: All), null when it has none.
    QRadioButton *VendorButton(int vendor) const;

    // The form.
    QLabel *labelup = nullptr;
    QLabel *labdown = nullptr;
    QWidget *widget_2 = nullptr;
    QWidget *m_btnWidget = nullptr;
    QWidget *widget_radio = nullptr;
    CPictureButton *m_btnAdd = nullptr;
    CPictureButton *m_btnEdit = nullptr;
    CPictureButton *m_btnDel = nullptr;
    QTableWidget *m_tableWidget = nullptr;
    CPictureButton *m_btnsearch = nullptr;
    CPictureButton *m_btnadd_all = nullptr;
    CPictureButton *m_btnchgDevNet = nullptr;
    QCheckBox *m_ckAll = nullptr;
    CEladticTitle *m_senior = nullptr;
    QTableWidget *m_searchtableWidget = nullptr;

signals:
    void sig_ChangeDevInfoResult(int result, LOGININFO login, ZR_NET_CONFIGURE net);

public slots:
    void slot_selOrg(unsigned long id);
    void slot_Onaddnew();
    void slot_Onedit();
    void slot_ItemDbClicked(QTableWidgetItem *item);
    void slot_Ondel();
    void slot_OnListSelected(int row, int column);
    // LAN search.
    void slot_Onsearch();
    void slot_searchResult(int result, int count, int kind);
    void slot_tabChange(QAbstractButton *button);
    void slot_SelectAll(bool checked);
    void slot_OnaddSelected();
    // Network change of a found device.
    void slot_OnSearchItemSel(int row, int column);
    void slot_ChangeDevNetInfo();
    void slot_SearchItemDbClicked(QTableWidgetItem *item);
    void slot_ChangeDevInfoResult(int result, LOGININFO login, ZR_NET_CONFIGURE net);

public:
    void RefreshDeviceTable();
    void ShowSearchResults(int kind);
    void CheckByVendor(int kind);

private:
    void BuildForm();
    void InitTables();
    void InitTexts();
    void FitColumns(QTableWidget *table);
    void InitVendorFilters();
    void ShowEditButtons(int index);
    void ClearDeviceTable();
    void AddDeviceRow(int row, const MANAGED_DEVICE_ROW &device);
    void ClearSearchTable();
    void AddSearchRows(int kind);
    // True when the found device at address:port is managed; the group
    // its row shows (the device's, else the chosen one) either way.
    bool FoundDeviceState(const QString &address, int port, int *groupId, QString *groupName) const;
    // The found rows follow the managed devices: a row whose device was
    // added elsewhere turns red and fixed, one whose device was deleted can
    // be ticked again; every row shows its group anew.
    void RefreshSearchMarks();
    void SetSearchControlsEnabled(bool enabled);
    void MarkRowAdded(int row);
    void StartNetworkChange(int row, bool fromButton);
    void ShowTip(const char *key);

    const DEVICE_PAGE_SERVICES m_services;
    QButtonGroup *m_pVendorGroup = nullptr;
    QRadioButton *m_radios[ALL_VENDORS + 1] = {};
    int m_nVendorKind = ALL_VENDORS;
    int m_nSearchTotal = 0;
    int m_nSearchDone = 0;
    int m_nCurOrgId = 0;
};
