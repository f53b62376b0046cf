#pragma once
// The frameless titled dialog base of the client's pop-up dialogs (a 23-pixel
// title bar, taller when its font needs it to show the title whole, with the
// title and a close button above a body in the skin's
// pop-up background, moved by dragging its top 50 pixels), and the frame that
// moves a large window when its top part is dragged.
//
// The keyboard: the close button is for the mouse only (it never takes the
// focus, so Space or Return never close a dialog by it). A dialog comes up
// with the focus in its first field (the first enabled line edit, spin box,
// combo box or text edit in its tab order) unless the focus is already in
// one of its fields; a dialog without a field leaves it to Qt (its first
// button in the tab order, or the one the dialog gave the focus). Setting
// the focus does not activate the dialog: a dialog shown without activation
// stays in the background until the operator turns to it.
//
// Return and Enter are OK: a dialog that names its OK button (SetOkButton)
// has it pressed by Return wherever the keyboard is, unless it is in a
// widget that takes Return itself (a multi-line text edit and an open
// drop-down list keep the key; a tree, list or table uses it for its item;
// another button, Cancel say, is pressed by Space and never turns Return
// into OK). A hidden or disabled OK makes Return do nothing. A dialog
// without a named OK leaves Return to Qt (its default push button, if any).
// Escape cancels (reject) as in any dialog.
//
// GUI thread only; no locks.

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QToolButton>

class QVBoxLayout;

class CTitleDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CTitleDialog(QWidget *parent = nullptr);

    void SetTitle(const QString &text);
    void SetCloseButtonVisible(bool visible);
    // The button that Return and Enter press (see above); null for none.
    void SetOkButton(QAbstractButton *ok) { m_okButton = ok; }

    // The title bar's widgets.
    QLabel *TitleLabel() { return &m_titleLabel; }
    QToolButton *CloseButton() { return &m_closeButton; }

public slots:
    // The close button's action; the base only hides the dialog, so a modal
    // exec() ends with the current result (0 unless a subclass set another).
    virtual void slot_Closewindow();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    // Follows the title's font (the bar's height).
    bool eventFilter(QObject *watched, QEvent *e) override;
    // Puts the focus into the first field (see above).
    void showEvent(QShowEvent *e) override;
    // Return and Enter press the OK button (see above).
    void keyPressEvent(QKeyEvent *e) override;

    // Subclasses add their content here.
    QVBoxLayout *m_bodyLayout = nullptr;

private:
    // The title bar as high as its title and close button need, 23 at least.
    void FitTitleBar();
    // The first field in the tab order that can take the keyboard now, or
    // null.
    QWidget *FirstField() const;

    bool m_bDragging = false;
    QPoint m_windowPosAtPress;
    QPoint m_cursorPosAtPress;
    QFrame m_titleBar;
    QLabel m_titleLabel;
    QToolButton m_closeButton;
    QVBoxLayout *m_mainLayout = nullptr;
    QPointer<QAbstractButton> m_okButton;
};

// A frame at the top of a window's form that moves the window (its parent's
// parent) when dragged; a full-screen window is not moved.
class CTopMoveWiget : public QFrame
{
    Q_OBJECT
public:
    explicit CTopMoveWiget(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    QWidget *MovedWindow() const;

    bool m_bDragging = false;
    QPoint m_windowPosAtPress;
    QPoint m_cursorPosAtPress;
};
