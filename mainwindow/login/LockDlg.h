#pragma once
// LockDlg: locks the client until the password of the user who is logged in
// is typed again. It shows only the password edit and OK: no Cancel and no
// close button; Escape and a close request do not end it. OK and Return in
// the edit check the password against the data center's user record (at the
// moment of the check, so a changed password counts at once); a wrong one
// gives a prompt and the dialog stays open, without limit or delay.
//
// GUI thread only; no locks.

#include "uikit/TitleDialog.h"

class CPictureButton;
class QLabel;
class QLineEdit;

class LockDlg : public CTitleDialog
{
    Q_OBJECT
public:
    explicit LockDlg(QWidget *parent = nullptr);
    ~LockDlg() override;

    void SetTexts();

    QLineEdit *PasswordEdit() const { return Edit_Input; }
    CPictureButton *OkButton() const { return m_OKBtn; }
    CPictureButton *CancelButton() const { return m_CancelBtn; }

public slots:
    void onOkClicked();
    void onCancelClicked();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QWidget *m_form = nullptr;
    QWidget *m_inner = nullptr;
    QLabel *Text_Tips = nullptr;
    QLineEdit *Edit_Input = nullptr;
    CPictureButton *m_OKBtn = nullptr;
    CPictureButton *m_CancelBtn = nullptr;
};
