#pragma once
// The common prompt box and the button-less message dialog.
//
// TipsDlg shows a picture, a word-wrapped text, OK and optionally Cancel, and
// returns the answer: 1 for OK, 0 for Cancel or the title bar's close button.
// Escape does not close it. Callers build it on the stack, call ShowMessage
// once and let it go.
//
// CMessageDialog is a titled dialog with one text label and no buttons; its
// owner ends it.
//
// GUI thread only; no locks. The answerer hook is process-wide and meant for
// tests: while one is installed ShowMessage hands the prepared dialog to it
// and returns its result instead of running its own modal loop.

#include "uikit/TitleDialog.h"

#include <functional>

class QLabel;
class QToolButton;
class QWidget;

class TipsDlg : public CTitleDialog
{
    Q_OBJECT
public:
    using Answerer = std::function<int(TipsDlg &dialog)>;

    explicit TipsDlg(QWidget *parent = nullptr);
    ~TipsDlg() override;

    // Shows the message modally; 1 when the user chose OK, else 0.
    // iconKind 0, 1 and 2 show the warning picture, kInformationIcon the
    // information picture (a note that reports a success), other values none.
    // Called outside the GUI thread it shows nothing and returns 0.
    int ShowMessage(const QString &text, const QString &title, bool hideCancel, int iconKind);
    static constexpr int kInformationIcon = 4;

    // Installs (or, with an empty function, removes) the answerer that
    // replaces the modal loop of every ShowMessage.
    static void SetAnswerer(Answerer answerer);

    QToolButton *OkButton() const { return m_OKBtn; }
    QToolButton *CancelButton() const { return m_CancelBtn; }
    QLabel *TextLabel() const { return m_Tips; }
    QLabel *PictureLabel() const { return m_lbPic; }

public slots:
    void onOkClicked();
    void onCancelClicked();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    static Answerer &AnswererSlot();

    QWidget *m_widget = nullptr;
    QToolButton *m_OKBtn = nullptr;
    QToolButton *m_CancelBtn = nullptr;
    QLabel *m_Tips = nullptr;
    QLabel *m_lbPic = nullptr;
};

class CMessageDialog : public CTitleDialog
{
    Q_OBJECT
public:
    explicit CMessageDialog(QWidget *parent = nullptr);

    void SetText(const QString &text);
    QString Text() const;

private:
    QLabel *m_labelText = nullptr;
};
