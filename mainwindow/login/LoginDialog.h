#pragma once
// LoginDialog: the client's first window. It identifies a local user of the
// client by name and password against that user's userinfo.xml under the
// users folder ("../User" beside the application directory, as the data
// center names it: CDataCenter::GetGlobalConfigDir), has the data center load
// the user's data, and remembers the user name, the remember-password and
// auto-login choices and, on request, the enciphered password in the users
// folder's Config.ini ("Login/User", "Login/RemeberPW", "Login/AutoLogin",
// "Login/PW"; window title from "Basic/Title").
//
// - A user name becomes a path only when it is ASCII letters and digits; the
//   user's folder is found without regard to case. The data center holds the
//   name in lower case and the folder's real path as the data directory;
//   "Login/User" keeps the name as typed.
// - The password is checked before anything of the user is set or loaded: a
//   wrong password leaves the data center and the settings as they were.
// - Without remember-password "Login/PW" is removed.
// - It opens with the keyboard in the user name when that is empty, else in
//   the password when that is empty, else on OK.
// - Return and Enter act only on the focused OK or Cancel button; Escape does
//   not close the dialog.
// - Nothing here changes the process's current directory.
//
// GUI thread only; no locks.

#include <QDialog>
#include <QPoint>

class CPictureButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent = nullptr);
    ~LoginDialog() override;

    // Runs the log-in: with auto-login checked it tries the stored choices at
    // once and, when that fails (a prompt has said why), shows the dialog.
    // 1 when a user has logged in, otherwise the dialog's result (0 after
    // Cancel).
    int ExecLogin();

    void SetTexts();

    // The form's widgets (object names as in the style sheets).
    QLabel *TitleLabel() const { return m_lbTitle; }
    QComboBox *UserCombo() const { return m_usrCombo; }
    QLineEdit *PasswordEdit() const { return m_PswEdit; }
    CPictureButton *SaveButton() const { return m_SaveBtn; }
    CPictureButton *AutoButton() const { return m_Autobtn; }
    CPictureButton *OkButton() const { return m_OKBtn; }
    CPictureButton *CancelButton() const { return m_CancelBtn; }

public slots:
    void onOkClicked();
    void onCancelClicked();
    void onSaveClicked(bool checked);
    void onAutologinClicked(bool checked);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void BuildForm();
    // The users folder and its Config.ini.
    QString UsersFolder() const;
    QString SettingsPath() const;
    // Writes the log-in keys after a successful log-in.
    void SaveLoginSettings(const QString &typedName, const QString &password);

    QLabel *m_lbTitle = nullptr;
    QWidget *m_widget = nullptr;
    QWidget *m_layoutWidget = nullptr;
    QWidget *m_layoutWidget1 = nullptr;
    QLabel *m_lbUserName = nullptr;
    QComboBox *m_usrCombo = nullptr;
    QLabel *m_lbPassword = nullptr;
    QLineEdit *m_PswEdit = nullptr;
    QLabel *m_lbPort = nullptr;
    QLineEdit *m_portEdit = nullptr;
    CPictureButton *m_SaveBtn = nullptr;
    QLabel *m_lbSavePW = nullptr;
    CPictureButton *m_Autobtn = nullptr;
    QLabel *m_lbAuto = nullptr;
    CPictureButton *m_OKBtn = nullptr;
    CPictureButton *m_CancelBtn = nullptr;

    int m_oemType = 0;
    bool m_bDragging = false;
    QPoint m_windowPosAtPress;
    QPoint m_cursorPosAtPress;
};
