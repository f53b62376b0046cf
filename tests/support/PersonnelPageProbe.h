#pragma once
// Reaches the form of the user management page (accounts/) as an operator
// would: its fields, power buttons and bar buttons. Header only; GUI thread.

#include "accounts/PersonnelManagePage.h"
#include "uikit/Buttons.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

// Reaches the page's form as the operator would.
class PersonnelPageProbe
{
public:
    explicit PersonnelPageProbe(CPersonnelManagePage &page) : p(page) {}
    QLineEdit *name() const { return p.m_editUserName; }
    QLineEdit *phone() const { return p.m_editPhone; }
    QLineEdit *password() const { return p.m_edPassword; }
    QLineEdit *check() const { return p.m_edPasswordCheck; }
    QComboBox *type() const { return p.m_cmbUserType; }
    CPictureButton *power(int bit) const
    {
        CPictureButton *const buttons[] = {p.m_btnMonitor, p.m_btnPlayback, p.m_btnPtz, p.m_btnBackUp,
                                           p.m_btnDeviceMag, p.m_btnDecod, p.m_btnAlarm, p.m_btnEmap};
        return buttons[bit];
    }
    QToolButton *ok() const { return p.m_btnOk; }
    QToolButton *cancel() const { return p.m_btnCancel; }
    QToolButton *add() const { return p.m_btnAdd; }
    QToolButton *edit() const { return p.m_btnEdit; }
    QToolButton *del() const { return p.m_btnDelete; }
    bool editorOpen() const { return p.m_editWidget->isVisibleTo(&p) && p.m_btnOk->isVisibleTo(&p); }

private:
    CPersonnelManagePage &p;
};
