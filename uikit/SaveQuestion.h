#pragma once
// CSaveQuestion: the common prompt box asking about changes that are not
// saved, with three answers: Save, Discard and Cancel (which keeps the changes
// and goes back). Save has the keyboard when the box opens; Return answers
// with the focused button, Escape does nothing, the title bar's close button
// answers Cancel.
//
// The prompt box's answerer hook (TipsDlg::SetAnswerer) answers it as well,
// with the values of ANSWER.
//
// GUI thread only; no locks.

#include "uikit/TipsDlg.h"

class CSaveQuestion : public TipsDlg
{
    Q_OBJECT
public:
    enum ANSWER : int {
        kCancel = 0,
        kSave = 1,
        kDiscard = 2,
    };

    explicit CSaveQuestion(QWidget *parent = nullptr);

    // Shows the question modally with the warning picture: one of ANSWER.
    int Ask(const QString &text, const QString &title);

    QToolButton *SaveButton() const { return OkButton(); }
    QToolButton *DiscardButton() const { return m_discardBtn; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QToolButton *m_discardBtn = nullptr;
};
