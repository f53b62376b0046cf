#pragma once
// FormResizer: a widget that holds one form window in an inner frame and puts
// eight size handles (SizeHandleRect) around it. Dragging a handle resizes the
// resizer itself, freely within its size limits (no grid); the end of a drag
// that changed the size is announced once with formWindowSizeChanged. The
// TV-wall canvas puts one around its grid panel and every monitor derives
// from it.
//
// Handles, by direction: 0 top-left, 1 top, 2 top-right, 3 right,
// 4 bottom-right, 5 bottom, 6 bottom-left, 7 left. Only 2 to 6 resize, and
// always towards the right and the bottom: 2 and 3 change the width, 5 and 6
// the height, 4 both; the top-left corner never moves.
//
// GUI thread only.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>
#include <QWidget>

class QFrame;

class SizeHandleRect : public QWidget
{
    Q_OBJECT
public:
    enum State { HIDDEN = 0, ACTIVE = 2 };

    SizeHandleRect(QWidget *parent, int direction, QWidget *resizable);

    int direction() const { return m_direction; }
    int handleState() const { return m_state; }
    // 0 hides the handle; 2 shows it above its siblings, outlined in blue.
    void setHandleState(int state);

signals:
    // After a drag that changed the size: rectangles at the origin whose
    // sizes are the mouse positions at the press and at the release.
    void mouseButtonReleased(QRect oldGeo, QRect newGeo);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyCursor();
    void tryResize(const QSize &delta);

    int m_direction;
    QWidget *m_resizable;
    int m_state = HIDDEN;
    QPoint m_startPos;
    QPoint m_curPos;
    QSize m_startSize;
    QSize m_curSize;
};

class FormResizer : public QWidget
{
    Q_OBJECT
public:
    explicit FormResizer(QWidget *parent);

    // Puts `w` into the inner frame (replacing, not deleting, an earlier one).
    void setFormWindow(QWidget *w);
    QWidget *formWindow() const { return m_formWindow; }
    // SizeHandleRect::setHandleState on every handle.
    void setState(int state);
    // Centres the handles on the inner frame's corners and edge midpoints.
    void updateGeometry();

    SizeHandleRect *handle(int direction) const { return m_handles.value(direction); }

signals:
    void formWindowSizeChanged(QRect oldGeo, QRect newGeo);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *m_frame;
    QVector<SizeHandleRect *> m_handles;
    QWidget *m_formWindow = nullptr;
};
