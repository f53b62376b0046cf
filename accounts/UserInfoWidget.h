#pragma once
// CUserInfoWidget: one user of the client as a card: picture, name, type,
// phone and powers in the title area, and below it (folding in and out) the
// table of devices the user may use.
//
// The card keeps the user's record, the user's device-rights store (data.xml,
// device ids only; shared between cards through SetDeviceStore, alive while
// any card holds it) and the devices its table shows, by ascending id. It
// writes userinfo.xml and data.xml into the folder it was given (the folder
// the user was loaded from, or the new user's folder), never into one named
// by the record's own name.
//
// Ids of data.xml that the data center does not know have no row; they are
// dropped from the file only when the data center read its device file
// whole, otherwise they are written back as they were.
//
// Threads: GUI thread only.

#include "core/records/DeviceInfo.h"
#include "core/xmlstores/UserInfoStore.h"

#include <QFrame>

#include <map>
#include <memory>
#include <vector>

class CElasticWnd;
class QLabel;
class QTableWidget;
class XMLDeviceInfo;

class CUserInfoWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CUserInfoWidget(bool alwaysExpanded, QWidget *parent = nullptr);
    ~CUserInfoWidget() override;

    // The powers text of a power mask, bit 0 first.
    static QString PowersText(int power);

    // Copies the whole record; the display is not refreshed.
    void SetUserInfo(const CUserInfoStore &info);
    CUserInfoStore &UserInfo() { return m_userInfo; }
    const CUserInfoStore &UserInfo() const { return m_userInfo; }

    // The folder of the user's files (absolute); empty: the card writes nothing.
    void SetUserFolder(const QString &folder) { m_strFolder = folder; }
    QString UserFolder() const { return m_strFolder; }

    // Shares another card's store (or a new one) and refreshes the card.
    void SetDeviceStore(const std::shared_ptr<XMLDeviceInfo> &store);
    std::shared_ptr<XMLDeviceInfo> DeviceStore() const { return m_pStore; }

    // Loads data.xml into a new store of the card: the store's result.
    int LoadDevices(const QString &path);
    // Rebuilds what the card shows from its record and its store.
    void RefreshInfo();

    // Writes userinfo.xml into the user's folder (made when missing) and, for
    // a system manager remembered by the log-in, the remembered password:
    // 0, or a negative result (-101 no folder, -102 a write failed, or the
    // picture path too long).
    int SaveUserInfo();
    // Writes the table's ids (and any kept unknown ids), ascending, into the
    // store in place of its devices (the user's own groups stay) and saves
    // it: with toUserFolder into <user folder>/data.xml, else into the
    // store's own file. 0 or a negative store result. Refused
    // (XmlResult::FileFailed, nothing written) for a system manager, whose
    // folder holds the device list itself, and, by the store, for a file
    // whose devices carry whole records.
    int SaveDeviceRights(bool toUserFolder);

    // Connects sig_activeWidger to the receiver's slot_activeWidger once.
    void SetActiveReceiver(QObject *receiver);
    void SetExpanded(bool expanded);

    // The row of a device whose record changed shows its name, address and
    // port anew; nothing for a device without a row.
    void UpdateDeviceRow(long id);

    // The device ids of the table, ascending.
    std::vector<int> DeviceIds() const;
    QTableWidget *DeviceTable() const { return m_tableDevice; }
    QString PowerText() const;
    QString TypeText() const;

signals:
    void sig_activeWidger(CUserInfoWidget *pWidget);

public slots:
    void slot_activeWidget();
    void slot_SingleDevice(long lID, bool bDel);

private:
    void InitTexts();
    void AddDeviceRow(const DEVICE_INFO &device);
    void RemoveDeviceRow(long id);

    CElasticWnd *m_pPanel = nullptr;
    QObject *m_pActiveReceiver = nullptr;
    CUserInfoStore m_userInfo;
    std::shared_ptr<XMLDeviceInfo> m_pStore;
    std::map<int, DEVICE_INFO> m_mapDevices;
    std::vector<int> m_keptIds; // ids of the store unknown to the data center, kept
    QString m_strFolder;

    QWidget *m_baseInfoWidget = nullptr;
    QLabel *m_lbPicture = nullptr;
    QLabel *m_lbUserName1 = nullptr;
    QLabel *m_lbUserName = nullptr;
    QLabel *m_lbNameType1 = nullptr;
    QLabel *m_lbNameType = nullptr;
    QLabel *m_lbPower1 = nullptr;
    QLabel *m_lbPower = nullptr;
    QLabel *m_lbPhone1 = nullptr;
    QLabel *m_lbPhone = nullptr;
    QTableWidget *m_tableDevice = nullptr;
};
