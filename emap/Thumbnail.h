#pragma once
// CThumbnail: the overview in the bottom-right corner of the map view: the
// shown map picture scaled to 200 units wide (and the view's proportions
// high), a green frame around the part the view shows and red dots at the
// hot spots. A small toggle in its corner expands and collapses it; a press
// or a drag with the left button asks the view to centre on that point of the
// picture (translateto). The view feeds it the picture, the zoom ratio and
// the centre; the scene tells it when hot spots change.
//
// GUI thread only; no locks.

#include <QGraphicsWidget>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class QToolButton;

class CThumbnail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 150;
    static constexpr int kCollapsed = 15;

    explicit CThumbnail(QWidget *parent = nullptr);
    CThumbnail(const QPixmap &picture, QWidget *parent = nullptr);

    // An empty picture resets the thumbnail.
    void SetPixmap(const QPixmap &picture);
    void SetItems(QMap<int, QGraphicsWidget *> &items);
    // Height := width x heightByWidth (the view's proportions).
    void SetAspect(double heightByWidth);
    // Collapsed, 200 x 150, no picture, frame or points.
    void InitUI();

    // Picture point to thumbnail point and back (each coordinate truncated).
    QPoint ToThumb(QPoint p) const;
    QPoint ToScene(QPoint p) const;

    int DrawWidth() const { return m_width; }
    int DrawHeight() const { return m_height; }
    double ZoomRatio() const { return m_zoom; }
    double XScale() const { return m_xScale; }
    double YScale() const { return m_yScale; }
    QPoint FrameOffset() const { return m_frameOffset; }
    // The frame's width and height.
    QSize FrameSize() const { return QSize(m_frame[2].x(), m_frame[2].y()); }
    QList<QPoint> Points() const { return m_points; }
    QToolButton *Toggle() const { return m_toggle; }
    bool HasPicture() const { return !m_picture.isNull(); }

signals:
    void translateto(QPoint pos);

public slots:
    void scaled(double zoom);
    void translate(int x, int y);
    void translate(QPoint pos);
    void showHide(bool show);
    void updateItems(QMap<int, QGraphicsWidget *> &items);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void SetFrame(int w, int h);
    void EmitTranslate(QPoint pos);

    int m_width = kWidth;
    int m_height = kHeight;
    QPixmap m_picture;
    double m_zoom = 1;
    double m_xScale = 1;
    double m_yScale = 1;
    QPoint m_frameOffset;
    QPoint m_frame[4];
    QList<QPoint> m_points;
    QToolButton *m_toggle = nullptr;
};
