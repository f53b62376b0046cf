/*
 * Builds the password-change form and, on OK, checks the old password against the stored one and
 * the two new entries against each other, then enciphers and saves the new one. The save is
 * confirmed by reading userinfo.xml back. If the file does not hold the new text, the in-memory
 * record gets its old bytes back and the dialog stays open. SetTexts writes into the labels and
 * buttons, so it needs them built first.
 */
#include "mainwindow/login/ChangePW.h"

#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/UserInfoStore.h"
#include "mainwindow/login/LoginSkin.h"
#include "mainwindow/login/UserPasswords.h"
#include "uikit/Buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Reads the stored field up to its first NUL or its full size, so a field filled to the end with
// no terminator still stays bounded.
QByteArray StoredText(const CUserInfoStore &record)
{
    return QByteArray(record.UserPassword, static_cast<int>(qstrnlen(record.UserPassword, sizeof record.UserPassword)));
}

} // namespace

ChangePW::ChangePW(QWidget *parent)
    : CTitleDialog(parent)
{
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("ChangePW"));
    m_form->setFixedSize(525, 355);

    QWidget *gridWidget = new QWidget(m_form);
    gridWidget->setObjectName(QStringLiteral("layoutWidget"));
    gridWidget->setGeometry(20, 70, 488, 126);
    QGridLayout *grid = new QGridLayout(gridWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    struct Row {
        QLabel **label;
        const char *labelName;
        QLineEdit **edit;
        const char *editName;
    };
    // Each row holds the addresses of the member pointers to fill, so the loop builds the three
    // label and edit pairs and writes them back as old, new and confirm on grid rows 0 to 2.
    const Row rows[] = {
        {&lab_originPW, "lab_originPW", &m_originPW, "m_originPW"},
        {&lab_newPW, "lab_newPW", &m_newPW, "m_newPW"},
        {&lab_newPW2, "lab_newPW2", &m_newPW2, "m_newPW2"},
    };
    int r = 0;
    for (const Row &row : rows) {
        QLabel *label = new QLabel(gridWidget);
        label->setObjectName(QLatin1String(row.labelName));
        label->setMinimumSize(100, 20);
        label->setMaximumSize(150, 20);
        QLineEdit *edit = new QLineEdit(gridWidget);
        edit->setObjectName(QLatin1String(row.editName));
        edit->setFixedWidth(151);
        edit->setEchoMode(QLineEdit::Password);
        // All three take the user page's limit, so any password it allows
        // can be confirmed.
        edit->setMaxLength(kMaxPasswordLength);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        *row.label = label;
        *row.edit = edit;
        ++r;
    }

    AddOkCancelRow(m_form, QRect(10, 260, 441, 36), &m_OKBtn, &m_CancelBtn);
    setTabOrder(m_originPW, m_newPW);
    setTabOrder(m_newPW, m_newPW2);
    setTabOrder(m_newPW2, m_OKBtn);

    SetTexts();
    m_bodyLayout->addWidget(m_form);
    // Return in any of the edits is OK.
    SetOkButton(m_OKBtn);
    connect(m_OKBtn, &QAbstractButton::clicked, this, &ChangePW::onOkClicked);
    connect(m_CancelBtn, &QAbstractButton::clicked, this, &ChangePW::onCancelClicked);
}

ChangePW::~ChangePW() = default;

void ChangePW::SetTexts()
{
    const CInitLanguage *language = CInitLanguage::Instance();
    lab_originPW->setText(language->GetString(QStringLiteral("Chang.originPW:")));
    lab_newPW->setText(language->GetString(QStringLiteral("Chang.Password:")));
    lab_newPW2->setText(language->GetString(QStringLiteral("User.Password Check")));
    m_CancelBtn->setText(language->GetString(QStringLiteral("Cancel")));
    m_OKBtn->setText(language->GetString(QStringLiteral("OK")));
}

void ChangePW::onOkClicked()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    CUserInfoStore *record = dc->GetUserInfo();
    // The old password is checked first, so a wrong old password is reported even when the two new
    // entries also differ.
    if (!StoredPasswordMatches(StoredText(*record), m_originPW->text())) {
        ShowLoginPrompt(QStringLiteral("Tip.The password error!"));
        return;
    }
    if (m_newPW->text() != m_newPW2->text()) {
        ShowLoginPrompt(QStringLiteral("Tip.Please make sure the input password is right!"));
        return;
    }
    QByteArray newText;
    // The confirmation text is enciphered, and it equals the new-password text by the check above.
    // A refusal from the cipher is reported as too long, and nothing is stored.
    if (!EncipherUserPassword(m_newPW2->text(), &newText)) {
        ShowLoginPrompt(QStringLiteral("Tip.The password is too long!"));
        return;
    }

    // Copies the whole field byte for byte so it can be restored exactly if the file does not take
    // the new text.
    char oldText[sizeof record->UserPassword];
    std::memcpy(oldText, record->UserPassword, sizeof oldText);
    CopyFixedText(record->UserPassword, sizeof record->UserPassword, newText);
    // This result is only logged and does not decide the outcome; the read-back below does.
    const int saved = dc->SaveUserLoginInfo(false);

    // The change counts only when the user's file holds the new password;
    // otherwise the old one stays in effect.
    CUserInfoStore written;
    const QString path = dc->GetDataDirectory() + QLatin1String("/userinfo.xml");
    // Success needs LoadFile to return 0 and the field read from the file to equal newText byte
    // for byte.
    const bool inFile = written.LoadFile(path.toUtf8().constData()) == 0 && StoredText(written) == newText;
    if (!inFile) {
        std::memcpy(record->UserPassword, oldText, sizeof oldText);
        qCWarning(lcLoginDialog) << "the new password was not written:" << saved;
        ShowLoginPrompt(QStringLiteral("Tip.The password could not be saved!"));
        return;
    }
    // A nonzero save result with the password already in the file still accepts the dialog and
    // only logs a warning.
    if (saved != 0)
        qCWarning(lcLoginDialog) << "the log-in settings were not updated after a password change:" << saved;
    accept();
}

void ChangePW::onCancelClicked()
{
    // Cancel closes the dialog without touching the user record.
    reject();
}
