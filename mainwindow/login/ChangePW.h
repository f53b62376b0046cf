#pragma once
// ChangePW: changes the password of the user who is logged in to the client
// (the UserPassword of the data center's user record, kept enciphered).
//
// - The old password must match the stored one and the new password its
//   confirmation; otherwise a prompt says so and the dialog stays open.
// - Every edit takes up to 32 characters (the user page's limit); Return in
//   an edit is OK.
// - A password the cipher refuses is not stored; the change is refused with a
//   prompt.
// - The new record is written to the user's userinfo.xml and "Login/RemeberPW"
//   becomes false ("Login/PW" is removed). When userinfo.xml does not take the
//   new password a prompt says so and the old password stays in effect.
//
// GUI thread only; no locks.

#include "uikit/TitleDialog.h"

class CPictureButton;
class QLabel;
class QLineEdit;

class ChangePW : public CTitleDialog
{
    Q_OBJECT
public:
    // The longest password the edits take.
    static constexpr int kMaxPasswordLength = 32;

    explicit ChangePW(QWidget *parent = nullptr);
    ~ChangePW() override;

    void SetTexts();

    QLineEdit *OldPasswordEdit() const { return m_originPW; }
    QLineEdit *NewPasswordEdit() const { return m_newPW; }
    QLineEdit *ConfirmEdit() const { return m_newPW2; }
    CPictureButton *OkButton() const { return m_OKBtn; }
    CPictureButton *CancelButton() const { return m_CancelBtn; }

public slots:
    void onOkClicked();
    void onCancelClicked();

private:
    QWidget *m_form = nullptr;
    QLabel *lab_originPW = nullptr;
    QLabel *lab_newPW = nullptr;
    QLabel *lab_newPW2 = nullptr;
    QLineEdit *m_originPW = nullptr;
    QLineEdit *m_newPW = nullptr;
    QLineEdit *m_newPW2 = nullptr;
    CPictureButton *m_OKBtn = nullptr;
    CPictureButton *m_CancelBtn = nullptr;
};
