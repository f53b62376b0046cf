/*
 * Builds the lock dialog's form in code and checks what is typed against the password in the data
 * center's user record. OK and Return in the edit run the same check. A match accepts the dialog;
 * a mismatch shows a prompt and leaves the dialog open. Cancel, the close button, Escape and close
 * requests from the window system are all kept from ending it.
 */
#include "mainwindow/login/LockDlg.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/UserInfoStore.h"
#include "mainwindow/login/ChangePW.h"
#include "mainwindow/login/LoginSkin.h"
#include "mainwindow/login/UserPasswords.h"
#include "uikit/Buttons.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

LockDlg::LockDlg(QWidget *parent)
    : CTitleDialog(parent)
{
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("LockDlg"));
    // The height is pinned to 148 while the width may range from 425 to 525; the inner panel below
    // keeps its own fixed 425 by 125 area.
    m_form->resize(430, 148);
    m_form->setMinimumSize(425, 148);
    m_form->setMaximumSize(525, 148);

    m_inner = new QWidget(m_form);
    m_inner->setObjectName(QStringLiteral("widget"));
    m_inner->setGeometry(0, 0, 425, 125);

    QWidget *gridWidget = new QWidget(m_inner);
    gridWidget->setObjectName(QStringLiteral("layoutWidget"));
    gridWidget->setGeometry(30, 20, 371, 31);
    QGridLayout *grid = new QGridLayout(gridWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    Text_Tips = new QLabel(gridWidget);
    Text_Tips->setObjectName(QStringLiteral("Text_Tips"));
    Text_Tips->setMinimumSize(100, 20);
    Text_Tips->setMaximumSize(150, 20);
    Edit_Input = new QLineEdit(gridWidget);
    Edit_Input->setObjectName(QStringLiteral("Edit_Input"));
    Edit_Input->setFixedWidth(151);
    // The same limit as the password change, so every password it stores
    // can unlock.
    Edit_Input->setMaxLength(ChangePW::kMaxPasswordLength);
    Edit_Input->setEchoMode(QLineEdit::Password);
    grid->addWidget(Text_Tips, 0, 0);
    grid->addWidget(Edit_Input, 0, 1);

    // The shared row creates both buttons; Cancel is hidden below, so only OK is seen.
    AddOkCancelRow(m_inner, QRect(30, 70, 371, 36), &m_OKBtn, &m_CancelBtn);

    // Called only once the label and both buttons exist, since it writes into all three.
    SetTexts();
    SetCloseButtonVisible(false);
    m_CancelBtn->hide();
    m_bodyLayout->addWidget(m_form);
    // The skin's popup background is placed inside the rule for the object named "widget", so it
    // styles the inner panel only, together with the grey top border.
    const QString background = CAppContext::Instance()->GetStyleValue(QStringLiteral("/MultiView/POP_BKGround"),
                                                                      QStringLiteral("OEMStyle.conf"));
    m_inner->setStyleSheet(
        QStringLiteral("QWidget#widget{border:1px;\tborder-top:1px solid rgb(176, 176, 176);%1}").arg(background));
    connect(m_OKBtn, &QAbstractButton::clicked, this, &LockDlg::onOkClicked);
    connect(Edit_Input, &QLineEdit::returnPressed, this, &LockDlg::onOkClicked);
    connect(m_CancelBtn, &QAbstractButton::clicked, this, &LockDlg::onCancelClicked);
}

LockDlg::~LockDlg() = default;

void LockDlg::SetTexts()
{
    const CInitLanguage *language = CInitLanguage::Instance();
    Text_Tips->setText(language->GetString(QStringLiteral("LockScreen")));
    m_CancelBtn->setText(language->GetString(QStringLiteral("Cancel")));
    m_OKBtn->setText(language->GetString(QStringLiteral("OK")));
}

void LockDlg::onOkClicked()
{
    const CUserInfoStore *record = CDataCenter::GetInstance()->GetUserInfo();
    // The record's password is a fixed array; qstrnlen stops at the array's size when no zero byte
    // ends it, so the copy never reads past the field.
    const QByteArray stored(record->UserPassword,
                            static_cast<int>(qstrnlen(record->UserPassword, sizeof record->UserPassword)));
    // The stored text is read again at every press, so a password changed while the screen is
    // locked counts at once.
    if (StoredPasswordMatches(stored, Edit_Input->text())) {
        accept();
        return;
    }
    ShowLoginPrompt(QStringLiteral("Tip.The password error!"));
}

void LockDlg::onCancelClicked()
{
    // Reached only through the Cancel button, which the constructor hides.
    reject();
}

void LockDlg::keyPressEvent(QKeyEvent *e)
{
    // Only the password ends the lock: Escape is swallowed.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    CTitleDialog::keyPressEvent(e);
}

void LockDlg::closeEvent(QCloseEvent *e)
{
    // A close request from the window system does not unlock.
    e->ignore();
}
