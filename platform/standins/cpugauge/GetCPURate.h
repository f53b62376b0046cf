#pragma once
// The CPU-load gauge of the main window's status bar: a small widget that
// reads the system's CPU counters once a second and shows the load of the
// last interval as a bar and a percentage.
//
// The counters come from a source: by default the first line of /proc/stat;
// tests hand it one of their own. StopGetInfo() ends the readings for good.
//
// Threads: GUI thread only (a QTimer on the widget's thread); no locks.

#include <QWidget>

#include <functional>

// Cumulative CPU time counters, in any unit, as the system counts them.
struct CPU_TIMES {
    quint64 busy = 0;    // time not idle
    quint64 total = 0;   // all time
};

class GetCPURate : public QWidget
{
    Q_OBJECT
public:
    using Source = std::function<bool(CPU_TIMES *times)>;

    explicit GetCPURate(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~GetCPURate() override;

    // Replaces the counter source (an empty one restores /proc/stat). The
    // next reading starts a new interval.
    void SetSource(Source source);
    // The reading interval, 1000 ms unless set (at least 10 ms).
    void SetInterval(int milliseconds);
    // Stops the readings; no reading happens after it returns.
    void StopGetInfo();
    bool IsStopped() const { return m_bStopped; }

    // The load of the last interval in percent, -1 before two readings.
    int Load() const { return m_nLoad; }

    // Reads the "cpu" line of a file in /proc/stat's format; false when the
    // file cannot be read or has no such line.
    static bool ReadProcStat(const QString &path, CPU_TIMES *times);

signals:
    // After every reading that gave a load.
    void sig_loadChanged(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    void Sample();

    Source m_source;
    int m_timerId = 0;
    int m_nInterval = 1000;
    bool m_bStopped = false;
    bool m_bHavePrevious = false;
    CPU_TIMES m_previous;
    int m_nLoad = -1;

protected:
    void timerEvent(QTimerEvent *event) override;
};
