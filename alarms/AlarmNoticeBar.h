#pragma once
// The alarm notice bar of the main window's status bar: the five latest
// alarm and operation notices (CNoticeRing) roll through one line from right
// to left, one per pass of the scrolling label (CRollingSubtitles); a left
// click on the title or the text asks for the alarm notice window.
//
// CRollingSubtitles: the label travels D = widget width + label width pixels
// in 10·D ms (100 pixels a second); a pass of 12·D ms on the injectable
// clock ends with sig_nextItem() (the bar changes the text at once), then
// the label starts again from the right edge. A resize while it runs
// restarts the pass with the new D; so does each new text, whose label is
// sized to it. Stopped, it has no timer and no animation running.
//
// The bar rolls only while it has a notice to show: StartRolling() lets it
// roll, a notice that arrives starts the rolling at once with that notice,
// and a pass that finds no valid notice left stops it (the label empty).
//
// Threads: GUI thread only; the insert signals arrive queued from the
// message thread.

#include "core/util/Clock.h"
#include "alarms/NoticeRing.h"
#include "mainwindow/ports/AlarmNoticeBarPort.h"

#include <QRect>
#include <QWidget>

#include <memory>

class CAppContext;
class QLabel;
class QPropertyAnimation;
class QTimer;

class CRollingSubtitles : public QWidget
{
    Q_OBJECT
public:
    explicit CRollingSubtitles(QWidget *parent = nullptr, std::shared_ptr<CClock> clock = nullptr);
    ~CRollingSubtitles() override;

    void Start();
    void Stop();
    void UpdateGeometry();

    QLabel *Label() const { return m_label; }
    bool IsRunning() const { return m_running; }
    int Distance() const { return m_distance; }
    int PassMs() const { return 10 * m_distance; }
    int TimerMs() const { return 12 * m_distance; }
    QRect StartRect() const { return m_startRect; }
    QRect EndRect() const { return m_endRect; }
    // Ends the pass once the clock has reached its end (sig_nextItem, then
    // a new pass unless a receiver stopped the rolling) and answers true;
    // false before. A single-shot timer set to what the clock says is left
    // of the pass calls it.
    bool CheckPass();
    // The pass timer: whether it is set, and for how many milliseconds it
    // was set last.
    bool IsPassTimerActive() const;
    int PassTimerIntervalMs() const;

signals:
    void sig_nextItem();
    void sig_mousePress();

public slots:
    virtual void slot_nextItem() {}

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::shared_ptr<CClock> m_clock;
    QLabel *m_label = nullptr;
    void ArmPassTimer();

    QPropertyAnimation *m_animation = nullptr;
    QTimer *m_passTimer = nullptr;  // single shot: the end of the pass by the clock
    int m_distance = 0;
    QRect m_startRect;
    QRect m_endRect;
    bool m_running = false;
    qint64 m_nextTickMs = 0;       // clock time of the end of this pass
};

struct ALARM_NOTICE_BAR_SERVICES {
    CAppContext *context = nullptr;          // null: the program's
    std::shared_ptr<CClock> clock;           // null: the system clock
};

class CAlarmNoticeBar : public QWidget, public IAlarmNoticeBarPort
{
    Q_OBJECT
public:
    explicit CAlarmNoticeBar(QWidget *parent = nullptr, const ALARM_NOTICE_BAR_SERVICES &services = {});

    void StartRolling() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    CNoticeRing &Ring() { return m_ring; }
    CRollingSubtitles *Subtitles() const { return m_subtitles; }
    QLabel *TitleLabel() const { return m_title; }
    QLabel *IconLabel() const { return m_icon; }
    // The text the scrolling label shows.
    QString ShownText() const;

signals:
    void sig_mousePress();

public slots:
    void slot_InsertOneAlarmToTalbe(long lInfoID);
    void slot_InsertOneOperatetoTalbe(long lInfoID, QString strInfo);
    void slot_nextItem();

private:
    CAppContext *const m_ctx;
    const std::shared_ptr<CClock> m_clock;
    // Shows the next valid notice and answers true; without one, empties
    // the label, stops the rolling and answers false.
    bool ShowNext();
    // Starts the rolling with the next notice when it may roll, does not,
    // and has one to show.
    void RollIfShowable();

    CNoticeRing m_ring;
    bool m_rollingAllowed = false;   // StartRolling() was called
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    CRollingSubtitles *m_subtitles = nullptr;
};
