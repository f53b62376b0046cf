/*
 * Builds the log-in form in code and restores the remembered user name, the two choices and the
 * deciphered password from the global settings. It logs a user in when OK is pressed, or before
 * the dialog is shown when auto-login is on. The log-in checks the users folder, the name, the
 * user's userinfo.xml and the password, in that order. Only after all four pass does it set the
 * user in the data center, load the user's data and write the log-in settings. The save and
 * auto-login check buttons are tied so that auto-login is never left on without save. A 30-pixel
 * top strip drags the frameless window. OEM type kOemBrova swaps the layout and paints a
 * background picture.
 */
#include "mainwindow/login/LoginDialog.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/PasswordCipher.h"
#include "core/xmlstores/UserInfoStore.h"
#include "mainwindow/login/LoginSkin.h"
#include "mainwindow/login/UserPasswords.h"
#include "uikit/Buttons.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegExpValidator>
#include <QScreen>

namespace {

// Presses above this line (dialog coordinates) start a drag.
constexpr int kDragZoneHeight = 30;
// The OEM type from the application context that selects the Brova layout, the empty title and the
// painted background.
constexpr int kOemBrova = 2;

// Keys of the global settings: the constructor reads them and SaveLoginSettings writes all but the
// title.
const QString kKeyTitle = QStringLiteral("Basic/Title");
const QString kKeyUser = QStringLiteral("Login/User");
const QString kKeyRemember = QStringLiteral("Login/RemeberPW");
const QString kKeyAuto = QStringLiteral("Login/AutoLogin");
const QString kKeyPassword = QStringLiteral("Login/PW");

} // namespace

LoginDialog::LoginDialog(QWidget *parent)
    : QDialog(parent)
{
    // Without a frame there is no title bar, so the mouse handlers below do the moving.
    setWindowFlags(Qt::FramelessWindowHint);
    BuildForm();

    const CAppContext *ctx = CAppContext::Instance();
    m_oemType = ctx->GetOemType();

    // The users folder must be there; without it no user can exist yet, so
    // OK stays disabled for the life of the dialog.
    const QString users = UsersFolder();
    if (!QFileInfo(users).isDir()) {
        m_OKBtn->SetEnabled(false);
        if (!QDir().mkpath(users))
            qCWarning(lcLoginDialog) << "the users folder cannot be created:" << users;
    }

    // Brova: the panels and buttons move, labels turn white and both buttons get the same picture;
    // the translucent background lets the picture drawn in paintEvent show through.
    if (m_oemType == kOemBrova) {
        setAttribute(Qt::WA_TranslucentBackground);
        m_widget->setGeometry(110, 50, 321, 231);
        m_layoutWidget->setGeometry(100, 20, 211, 141);
        m_layoutWidget1->setGeometry(100, 160, 211, 21);
        m_OKBtn->setGeometry(110, 190, 81, 31);
        m_CancelBtn->setGeometry(220, 190, 81, 31);
        m_widget->setStyleSheet(QStringLiteral("QLabel{color:#FFFFFF;}"));
        const QString brova = SkinButtonsFolder() + QLatin1String("/Brova_login.png");
        m_CancelBtn->setStyleSheet(
            QStringLiteral("CPictureButton{border: 0px;background-image:url(%1);}").arg(brova));
        m_OKBtn->setStyleSheet(QStringLiteral("CPictureButton{border: 0px; background-image:url(%1);}").arg(brova));
    }

    const CDataCenter *dc = CDataCenter::GetInstance();
    // "Ovx" is the title when none is stored.
    setWindowTitle(dc->ReadGlobalSetting(kKeyTitle, QStringLiteral("Ovx")).toString());
    setWindowIcon(QIcon(ctx->GetIconPath(QStringLiteral("IPC"), QStringLiteral("MainWnd"))));

    // A stored name that may not become a path is not offered.
    const QString storedUser = dc->ReadGlobalSetting(kKeyUser).toString();
    if (CDataCenter::IsValidUserName(storedUser))
        m_usrCombo->addItem(storedUser);
    // Both choices default to off when the keys are missing.
    m_SaveBtn->setChecked(dc->ReadGlobalSetting(kKeyRemember, false).toBool());
    m_Autobtn->setChecked(dc->ReadGlobalSetting(kKeyAuto, false).toBool());
    if (m_SaveBtn->isChecked()) {
        // Read as Latin-1 bytes, the form SaveLoginSettings writes. The buffer starts zeroed, so
        // the deciphered text ends in a zero byte. When the stored text is empty or does not
        // decipher, the password field stays empty.
        const QByteArray stored = dc->ReadGlobalSetting(kKeyPassword).toString().toLatin1();
        char plain[PASSWORD_BUFFER_SIZE] = {};
        if (!stored.isEmpty() && DecryptPassword(stored.constData(), plain, sizeof plain))
            m_PswEdit->setText(QString::fromUtf8(plain));
    }

    // Both check buttons take the same picture style from PicSetting.Conf.
    ctx->SetPictureButtonStyle(m_Autobtn, QStringLiteral("Login_Operate_Chk"), QStringLiteral("PicSetting.Conf"));
    ctx->SetPictureButtonStyle(m_SaveBtn, QStringLiteral("Login_Operate_Chk"), QStringLiteral("PicSetting.Conf"));

    connect(m_OKBtn, &QAbstractButton::clicked, this, &LoginDialog::onOkClicked);
    connect(m_CancelBtn, &QAbstractButton::clicked, this, &LoginDialog::onCancelClicked);
    connect(m_SaveBtn, &QAbstractButton::clicked, this, &LoginDialog::onSaveClicked);
    connect(m_Autobtn, &QAbstractButton::clicked, this, &LoginDialog::onAutologinClicked);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Centres the dialog in the primary screen's available size, clamped at 0 so that a dialog
        // larger than the screen starts at the top-left. For example, 1920 by 1040 available and
        // 428 by 308 gives (746, 366).
        move(qMax(0, (available.width() - width()) / 2), qMax(0, (available.height() - height()) / 2));
    }

    SetTexts();
    m_bDragging = false;
    // The port row is built but kept hidden.
    m_lbPort->hide();
    m_portEdit->hide();

    // Typing in the name box accepts only letters and digits, the same rule as IsValidUserName;
    // onOkClicked checks the name again anyway.
    m_usrCombo->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[a-zA-Z0-9]*"), Qt::CaseSensitive), this));
    // The keyboard starts in the first field still to fill (a password
    // typed at once never lands in the name's clear text), on OK when both
    // are filled from the stored choices.
    if (m_usrCombo->currentText().isEmpty())
        m_usrCombo->setFocus();
    else if (m_PswEdit->text().isEmpty())
        m_PswEdit->setFocus();
    else
        m_OKBtn->setFocus();
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::BuildForm()
{
    setObjectName(QStringLiteral("LoginDialog"));
    // The fixed geometries below assume this 428 by 308 size.
    resize(428, 308);

    m_lbTitle = new QLabel(this);
    m_lbTitle->setObjectName(QStringLiteral("m_lbTitle"));
    m_lbTitle->setGeometry(13, 8, 401, 20);

    m_widget = new QWidget(this);
    m_widget->setObjectName(QStringLiteral("widget"));
    m_widget->setGeometry(30, 40, 361, 241);

    m_layoutWidget = new QWidget(m_widget);
    m_layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    m_layoutWidget->setGeometry(30, 10, 301, 141);
    QGridLayout *grid = new QGridLayout(m_layoutWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    m_lbUserName = new QLabel(m_layoutWidget);
    m_lbUserName->setObjectName(QStringLiteral("m_lbUserName"));
    m_usrCombo = new QComboBox(m_layoutWidget);
    m_usrCombo->setObjectName(QStringLiteral("m_usrCombo"));
    m_usrCombo->setEditable(true);
    m_lbPassword = new QLabel(m_layoutWidget);
    m_lbPassword->setObjectName(QStringLiteral("m_lbPassword"));
    m_PswEdit = new QLineEdit(m_layoutWidget);
    m_PswEdit->setObjectName(QStringLiteral("m_PswEdit"));
    m_PswEdit->setEchoMode(QLineEdit::Password);
    m_lbPort = new QLabel(m_layoutWidget);
    m_lbPort->setObjectName(QStringLiteral("m_lbPort"));
    m_portEdit = new QLineEdit(m_layoutWidget);
    m_portEdit->setObjectName(QStringLiteral("m_portEdit"));
    grid->addWidget(m_lbUserName, 0, 0);
    grid->addWidget(m_usrCombo, 0, 1);
    grid->addWidget(m_lbPassword, 1, 0);
    grid->addWidget(m_PswEdit, 1, 1);
    grid->addWidget(m_lbPort, 2, 0);
    grid->addWidget(m_portEdit, 2, 1);

    m_layoutWidget1 = new QWidget(m_widget);
    m_layoutWidget1->setObjectName(QStringLiteral("layoutWidget_1"));
    m_layoutWidget1->setGeometry(55, 150, 281, 21);
    QHBoxLayout *row = new QHBoxLayout(m_layoutWidget1);
    row->setContentsMargins(0, 0, 0, 0);
    m_SaveBtn = new CPictureButton(m_layoutWidget1);
    m_SaveBtn->setObjectName(QStringLiteral("m_SaveBtn"));
    m_lbSavePW = new QLabel(m_layoutWidget1);
    m_lbSavePW->setObjectName(QStringLiteral("m_lbSavePW"));
    m_Autobtn = new CPictureButton(m_layoutWidget1);
    m_Autobtn->setObjectName(QStringLiteral("m_Autobtn"));
    m_lbAuto = new QLabel(m_layoutWidget1);
    m_lbAuto->setObjectName(QStringLiteral("m_lbAuto"));
    // The check buttons take no focus and carry no text; the labels beside them hold the words, so
    // Tab passes only over the name, the password, OK and Cancel.
    for (CPictureButton *check : {m_SaveBtn, m_Autobtn}) {
        check->setCheckable(true);
        check->setChecked(false);
        check->setFocusPolicy(Qt::NoFocus);
        check->setText(QString());
    }
    row->addWidget(m_SaveBtn);
    row->addWidget(m_lbSavePW);
    row->addWidget(m_Autobtn);
    row->addWidget(m_lbAuto);

    // One style string, rooted in the skin's buttons folder, serves both command buttons.
    const QString buttonStyle = DialogButtonStyle();
    m_OKBtn = new CPictureButton(m_widget);
    m_OKBtn->setObjectName(QStringLiteral("m_OKBtn"));
    m_OKBtn->setGeometry(80, 200, 81, 31);
    m_CancelBtn = new CPictureButton(m_widget);
    m_CancelBtn->setObjectName(QStringLiteral("m_CancelBtn"));
    m_CancelBtn->setGeometry(210, 200, 81, 31);
    for (CPictureButton *button : {m_OKBtn, m_CancelBtn}) {
        button->setMinimumSize(81, 31);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setStyleSheet(buttonStyle);
    }

    setTabOrder(m_usrCombo, m_PswEdit);
    setTabOrder(m_PswEdit, m_OKBtn);
    setTabOrder(m_OKBtn, m_CancelBtn);
}

void LoginDialog::SetTexts()
{
    const CInitLanguage *language = CInitLanguage::Instance();
    // Under Brova the title label is left empty.
    m_lbTitle->setText(m_oemType == kOemBrova ? QString()
                                              : language->GetString(QStringLiteral("Login.Video Surveillance System")));
    m_lbUserName->setText(language->GetString(QStringLiteral("Login.Username:")));
    m_lbPassword->setText(language->GetString(QStringLiteral("Login.Password:")));
    m_lbPort->setText(language->GetString(QStringLiteral("Port:")));
    m_lbSavePW->setText(language->GetString(QStringLiteral("Login.Save")));
    m_lbAuto->setText(language->GetString(QStringLiteral("Login.Auto")));
    m_CancelBtn->setText(language->GetString(QStringLiteral("Login.Cancel")));
    m_OKBtn->setText(language->GetString(QStringLiteral("Login.OK")));
}

QString LoginDialog::UsersFolder() const
{
    return CDataCenter::GetInstance()->GetGlobalConfigDir();
}

QString LoginDialog::SettingsPath() const
{
    // Config.ini under the users folder; here it serves only as the path named in a warning.
    return QDir(UsersFolder()).filePath(QLatin1String(CONFIG_FILE_NAME));
}

int LoginDialog::ExecLogin()
{
    // A successful onOkClicked calls accept(), which makes the result Accepted. When it fails, a
    // prompt has already appeared and the result is left as it was, so exec() shows the dialog
    // with the stored values filled in.
    if (m_Autobtn->isChecked()) {
        onOkClicked();
        if (result() == QDialog::Accepted)
            return 1;
    }
    return exec();
}

void LoginDialog::onOkClicked()
{
    const QString users = UsersFolder();
    // A missing users folder gives the same prompt as an unknown user.
    if (users.isEmpty() || !QFileInfo(users).isDir()) {
        ShowLoginPrompt(QStringLiteral("Tip.Can't find the user!"));
        return;
    }
    const QString typedName = m_usrCombo->currentText();
    const QString password = m_PswEdit->text();

    // Only a name of ASCII letters and digits becomes a folder name; the
    // folder is found without regard to case.
    if (!CDataCenter::IsValidUserName(typedName)) {
        ShowLoginPrompt(QStringLiteral("Tip.Can't find the user!"));
        return;
    }
    // UserFolderPath finds the folder without regard to case; an empty result means no such user.
    const QString folder = CDataCenter::UserFolderPath(users, typedName);
    const QString infoPath = folder + QLatin1String("/userinfo.xml");
    if (folder.isEmpty() || !QFileInfo(infoPath).isFile()) {
        ShowLoginPrompt(QStringLiteral("Tip.Can't find the user!"));
        return;
    }

    // The password is checked against the file before anything of the user
    // is set or loaded; a record that does not load matches no password.
    CUserInfoStore record;
    // LoadFile returns 0 on success; a record that fails to load is treated like a wrong password.
    const bool loaded = record.LoadFile(infoPath.toUtf8().constData()) == 0;
    if (!loaded || !StoredPasswordMatches(QByteArray(record.UserPassword, static_cast<int>(qstrnlen(record.UserPassword, sizeof record.UserPassword))), password)) {
        ShowLoginPrompt(QStringLiteral("Tip.The password error!"));
        return;
    }

    CDataCenter *dc = CDataCenter::GetInstance();
    // The data center gets the name in lower case, while the settings keep it as typed.
    dc->SetUserName(typedName.toLower());
    dc->SetDataDirectory(QDir(folder).absolutePath());
    dc->LoadUserData();

    SaveLoginSettings(typedName, password);
    // The settings record was read before the choices were written: it keeps
    // the auto-login choice just made, so later saves of the record keep it.
    const bool autoLogin = m_Autobtn->isChecked();
    dc->UpdateConfig([autoLogin](SYSTEM_CONFIG &c) { c.bAutoLogin = autoLogin; });
    accept();
}

void LoginDialog::SaveLoginSettings(const QString &typedName, const QString &password)
{
    // When the password cannot be enciphered, remember is cleared. Then "Login/RemeberPW" is
    // written as false and "Login/PW" is removed, so no earlier password stays stored.
    bool remember = m_SaveBtn->isChecked();
    QByteArray text;
    if (remember && !EncipherUserPassword(password, &text)) {
        qCWarning(lcLoginDialog) << "the password cannot be remembered";
        remember = false;
    }
    // Every key goes out in one WriteGlobalSettings call, with "Login/PW" either added or listed
    // for removal; a failed write only logs a warning.
    ConfigValues values{{kKeyUser, typedName}, {kKeyRemember, remember}, {kKeyAuto, m_Autobtn->isChecked()}};
    QStringList removed;
    if (remember)
        values.emplace_back(kKeyPassword, QString::fromLatin1(text));
    else
        removed << kKeyPassword;
    if (!CDataCenter::GetInstance()->WriteGlobalSettings(values, removed))
        qCWarning(lcLoginDialog) << "the log-in settings were not written:" << SettingsPath();
}

void LoginDialog::onCancelClicked()
{
    reject();
}

void LoginDialog::onSaveClicked(bool checked)
{
    // Clearing save also clears auto-login, and checking auto-login (below) checks save, because
    // auto-login needs the remembered password.
    if (!checked)
        m_Autobtn->setChecked(false);
}

void LoginDialog::onAutologinClicked(bool checked)
{
    if (checked)
        m_SaveBtn->setChecked(true);
}

void LoginDialog::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Only presses in the top strip start a drag, but the window and cursor positions are taken at
    // every left press.
    if (e->pos().y() < kDragZoneHeight)
        m_bDragging = true;
    m_windowPosAtPress = pos();
    m_cursorPosAtPress = e->globalPos();
    QWidget::mousePressEvent(e);
}

void LoginDialog::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_bDragging = false;
    QWidget::mouseReleaseEvent(e);
}

void LoginDialog::mouseMoveEvent(QMouseEvent *e)
{
    // The window moves by the cursor's travel since the press. For example, a window at (100,100)
    // pressed at (150,110) and dragged to (200,130) moves to (150,120).
    if (m_bDragging)
        move(m_windowPosAtPress + (e->globalPos() - m_cursorPosAtPress));
    QWidget::mouseMoveEvent(e);
}

void LoginDialog::keyPressEvent(QKeyEvent *e)
{
    // Return in the name or password field starts nothing here; only the focused OK or Cancel
    // acts.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (m_OKBtn->hasFocus())
            onOkClicked();
        else if (m_CancelBtn->hasFocus())
            onCancelClicked();
    }
    // The plain widget handler: Escape does not close the dialog and Return
    // presses no default button.
    QWidget::keyPressEvent(e);
}

void LoginDialog::paintEvent(QPaintEvent *e)
{
    // The picture is drawn at the origin at its own size, before the dialog's own painting.
    if (m_oemType == kOemBrova) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, QPixmap(SkinResourcesFolder() + QLatin1String("/loginDlg_back.png")));
    }
    QDialog::paintEvent(e);
}
