#pragma once
// One monitor of the TV wall: a resize frame (FormResizer) holding a small
// window with a title bar (title, screen button, close button) and a 2 x 2
// grid of screens (CMyLabel 0 to 3). It lives on the grid panel (CGridPanel),
// which decides every change of its place and size: the monitor only asks
// (needMoveTo while dragged, itemSizeChanged after a handle drag).
//
// A decoder dropped from the device tree becomes the monitor's decoder; the
// canvas (CTVWall, the panel's owner wall) keeps which monitor shows which
// decoder and is asked before a decoder shown elsewhere is taken over.
//
// Edit mode (editable): left presses start a move and show the handles, the
// close button deletes. Outside edit mode the screens take the focus on
// click and a press on a screen reports channelFocused(decoder id, screen).
// Drops, the screen button and the Delete key work in both modes.
//
// GUI thread only.

#include "tvwall/FormResizer.h"

#include <QLabel>

class QFrame;
class QGridLayout;
class QToolButton;

class CMyLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CMyLabel(QWidget *parent = nullptr);

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    // Qt::NoFocus also resets the grey border.
    void setFocusMode(Qt::FocusPolicy policy);

    QSize sizeHint() const override { return QSize(30, 30); }
    QSize minimumSizeHint() const override { return QSize(30, 30); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_index = 0;
};

class CGridPanelItem : public FormResizer
{
    Q_OBJECT
public:
    static constexpr int kScreens = 4;

    explicit CGridPanelItem(QWidget *panel);
    ~CGridPanelItem() override;

    // The decoder's name (its address when the name is empty) and id; for a
    // device the data center does not hold or that is no decoder, "No Device"
    // and id 0. The screen count stays.
    void setDecoder(unsigned long id);
    // 1: one screen, button enabled; 4: four screens, button checked; any
    // other value: one screen, button disabled. Emits nothing.
    void setScreenNum(int division);
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // Text of screen 0 to 3 (also while hidden); other numbers do nothing.
    void setScreenText(const QString &text, int screen);

    unsigned long decoderId() const { return m_decoderId; }
    int screenNum() const { return m_screenNum; }

    QLabel *titleLabel() const { return m_title; }
    QToolButton *screenButton() const { return m_screenBtn; }
    QToolButton *closeButton() const { return m_closeBtn; }
    CMyLabel *screen(int index) const { return index >= 0 && index < kScreens ? m_screens[index] : nullptr; }

signals:
    void needMoveTo(QWidget *item, QRect &rect);
    void itemSizeChanged(QWidget *item, QRect oldGeo, QRect newGeo);
    void itemRemoved(CGridPanelItem *item);
    void channelFocused(int devID, int channel);
    void decoderSeted(ulong devId, ulong oldId, CGridPanelItem *item);
    void screenNumChanged(ulong devId, int num);

public slots:
    void itemSizeChanged(QRect oldGeo, QRect newGeo);
    void changeScreenNum(bool div, bool bSend);
    void changeScreenNum(bool div) { changeScreenNum(div, true); }
    void deleteSelfClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void showDeviceTitle(const QString &name, const QString &address);

    QFrame *m_form = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_screenBtn = nullptr;
    QToolButton *m_closeBtn = nullptr;
    CMyLabel *m_screens[kScreens] = {};
    QGridLayout *m_screenGrid = nullptr;

    int m_screenNum = 1;
    unsigned long m_decoderId = 0;
    QPoint m_pressItemPos;  // panel coordinates
    QPoint m_pressMousePos; // panel coordinates
    bool m_dragging = false;
    bool m_editable = true;
};
