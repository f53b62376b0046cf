#pragma once
// VersionDlg: the version box. It shows the version lines of the client and
// its outside components (CMainWidget::AboutBoxText) under the title
// "Ovx3 Version Information", with one OK button; it stays on top.
//
// GUI thread only; no locks.

#include "uikit/TitleDialog.h"

class CPictureButton;
class QLabel;

class VersionDlg : public CTitleDialog
{
    Q_OBJECT
public:
    explicit VersionDlg(QWidget *parent = nullptr);
    ~VersionDlg() override;

    // Shows the text (word-wrapped) and runs the box modally: the result of
    // exec() (1 after OK).
    int ShowText(const QString &text);
    void SetTexts();

    QLabel *VersionLabel() const { return m_versionInfo; }
    CPictureButton *OkButton() const { return m_OKBtn; }

public slots:
    void onOkClicked();

private:
    QWidget *m_form = nullptr;
    QLabel *m_versionInfo = nullptr;
    CPictureButton *m_OKBtn = nullptr;
};
