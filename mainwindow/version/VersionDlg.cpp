/*
 * Builds a fixed-height form holding a word-wrapped label and an OK button inside the titled
 * dialog's body layout. ShowText fills the label and the title, then runs the dialog modally; OK
 * accepts it.
 */
#include "mainwindow/version/VersionDlg.h"

#include "core/language/InitLanguage.h"
#include "mainwindow/login/LoginSkin.h"
#include "uikit/Buttons.h"

#include <QLabel>
#include <QVBoxLayout>

VersionDlg::VersionDlg(QWidget *parent)
    : CTitleDialog(parent)
{
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("VersionDlg"));
    m_form->resize(425, 180);
    m_form->setMinimumSize(425, 180);
    m_form->setMaximumSize(525, 180);

    m_versionInfo = new QLabel(m_form);
    m_versionInfo->setObjectName(QStringLiteral("m_versionInfo"));
    m_versionInfo->setGeometry(90, 10, 231, 101);

    m_OKBtn = new CPictureButton(m_form);
    m_OKBtn->setObjectName(QStringLiteral("m_OKBtn"));
    m_OKBtn->setGeometry(320, 120, 81, 31);
    m_OKBtn->setMinimumSize(81, 31);
    m_OKBtn->setStyleSheet(DialogButtonStyle());

    // Button text comes from the language catalogue; calling SetTexts again refreshes it.
    SetTexts();
    m_bodyLayout->addWidget(m_form);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    connect(m_OKBtn, &QAbstractButton::clicked, this, &VersionDlg::onOkClicked);
}

VersionDlg::~VersionDlg() = default;

void VersionDlg::SetTexts()
{
    m_OKBtn->setText(CInitLanguage::Instance()->GetString(QStringLiteral("OK")));
}

int VersionDlg::ShowText(const QString &text)
{
    m_versionInfo->setText(text);
    m_versionInfo->setWordWrap(true);
    SetTitle(CInitLanguage::Instance()->GetString(QStringLiteral("Ovx3 Version Information")));
    // Blocks until the dialog closes; after OK, accept makes the result 1.
    return exec();
}

void VersionDlg::onOkClicked()
{
    accept();
}
