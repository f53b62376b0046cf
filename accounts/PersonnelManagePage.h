#pragma once
// CPersonnelManagePage: the user management page. It lists the client's
// users as cards (newest on top) and lets the administrator add, edit and
// delete a user: name, password, phone, picture, powers and the devices the
// user may use, ticked in a tree of groups and devices (CUserDeviceModel,
// owned by the page and kept current by the main window's device signals; a
// deleted device also leaves the cards, a changed one shows anew).
//
// Files: userlist.xml through the data center; per user a folder under
// ../User (found without regard to case, a name becomes a path only when it
// is letters and digits) with userinfo.xml and data.xml, written by the
// cards. A failed write is told and keeps the editor open; a failed add
// leaves no list entry. Add, edit and delete post operation-log entries.
//
// Threads: GUI thread only.

#include "core/util/Clock.h"

#include <QMap>
#include <QWidget>

#include <memory>

class CMainWidget;
class CMyToolBox;
class CPictureButton;
class CUserDeviceModel;
class CUserInfoWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QScrollArea;
class QStandardItem;
class QToolButton;
class QTreeView;
class QVBoxLayout;
class XMLDeviceInfo;

class CPersonnelManagePage : public QWidget
{
    Q_OBJECT
public:
    // `window` (may be null) gives the application folder and the device
    // signals; `appDir` replaces the folder (empty: the window's, else the
    // executable's).
    explicit CPersonnelManagePage(CMainWidget *window, QWidget *parent = nullptr,
                                  std::shared_ptr<CClock> clock = nullptr, const QString &appDir = QString());
    ~CPersonnelManagePage() override;

    // For the tests and the wiring.
    CUserDeviceModel *DeviceModel() const { return m_pModel; }
    QTreeView *DeviceTree() const { return m_deviceTree; }
    CUserInfoWidget *EditCard() const { return m_pEditCard; }
    CUserInfoWidget *ActiveCard() const { return m_pActiveCard; }
    QList<CUserInfoWidget *> Cards() const;
    QString UsersRoot() const { return m_strUsersRoot; }

signals:
    void sig_SingleDevice(long lDevID, bool bDel);

public slots:
    void slot_OnBtnAdd();
    void slot_OnBtdDel();
    void slot_OnBtnEdit();
    void slot_OnBtnOK();
    void slot_OnBtnCancel();
    void slot_OnBtnUpdate() {}
    void slot_OnClickTree(const QModelIndex &index);
    void slot_activeWidger(CUserInfoWidget *pWidget);
    void slot_OnBtnEdit2();
    void SetUIWidget(int nType);

private:
    friend class PersonnelPageProbe;

    void BuildForm();
    void InitTexts();
    void InitStyle();
    // The left pane as wide as the rights tree's rows need, within its
    // bounds; the Soon form runs it once the model's changes are in.
    void FitOptionsWidth();
    void FitOptionsWidthSoon();
    void LoadUsers();
    void AddUserCard(CUserInfoWidget *card);
    void ShowUserRights(XMLDeviceInfo *store);
    void ApplyCheckChange(QStandardItem *item);
    void ShowPicture(const QString &path);
    void CloseEditor();
    void Prompt(const char *key);
    void PostLog(const char *key, const QString &name);
    int PowerFromButtons() const;
    // The folder of a listed name: an existing folder of any case, else
    // usersRoot/<name>; empty when the name may not become a path.
    QString FolderOf(const QString &name) const;
    // Removes a direct child folder of ../User; links are removed, not followed.
    void RemoveUserFolder(const QString &path);

    CMainWidget *m_pWindow = nullptr;
    std::shared_ptr<CClock> m_clock;
    QString m_strUsersRoot;
    CUserDeviceModel *m_pModel = nullptr;
    bool m_fitPending = false;   // a FitOptionsWidth is queued

    CMyToolBox *m_pToolBox = nullptr;
    QScrollArea *m_pCardScrollArea = nullptr;
    QVBoxLayout *m_pCardLayout = nullptr;
    QWidget *m_pCardContainer = nullptr;
    int m_nClickedDevice = 0;
    CUserInfoWidget *m_pEditCard = nullptr;
    CUserInfoWidget *m_pActiveCard = nullptr;
    QMap<QStandardItem *, int> m_mapCheckState;
    int m_nEditMode = 0;
    QString m_strPicturePath;

    // Form.
    QWidget *Options = nullptr;
    QWidget *m_backImage = nullptr;
    QTreeView *m_deviceTree = nullptr;
    QWidget *widget = nullptr;
    QVBoxLayout *m_upperLayout = nullptr;
    QWidget *m_editWidget = nullptr;
    QLabel *m_lbPic = nullptr;
    CPictureButton *m_btnEdit_2 = nullptr;
    QLabel *m_lbUserName = nullptr;
    QLineEdit *m_editUserName = nullptr;
    QLabel *m_lbPassword = nullptr;
    QLineEdit *m_edPassword = nullptr;
    QLabel *m_lbPasswordRedefine = nullptr;
    QLineEdit *m_edPasswordCheck = nullptr;
    QLabel *m_lbType = nullptr;
    QComboBox *m_cmbUserType = nullptr;
    QLabel *m_lbphone = nullptr;
    QLineEdit *m_editPhone = nullptr;
    QLabel *m_lbPower = nullptr;
    CPictureButton *m_btnMonitor = nullptr;
    CPictureButton *m_btnPlayback = nullptr;
    CPictureButton *m_btnPtz = nullptr;
    CPictureButton *m_btnBackUp = nullptr;
    CPictureButton *m_btnDeviceMag = nullptr;
    CPictureButton *m_btnDecod = nullptr;
    CPictureButton *m_btnAlarm = nullptr;
    CPictureButton *m_btnEmap = nullptr;
    QWidget *bottom = nullptr;
    QToolButton *m_btnUpdate = nullptr;
    QToolButton *m_btnAdd = nullptr;
    QToolButton *m_btnDelete = nullptr;
    QToolButton *m_btnEdit = nullptr;
    QToolButton *m_btnOk = nullptr;
    QToolButton *m_btnCancel = nullptr;
};
