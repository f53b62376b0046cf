#pragma once
// The CPU-load gauge library, as the client sees it: a small widget for the
// main window's status bar that reads the system's CPU counters once a second
// and shows the load of the last interval as a bar and a percentage.
//
// The client makes a gauge with Create() and knows nothing of how the library
// draws or reads. The counters come from a source: by default the first line
// of /proc/stat; tests hand it one of their own. StopGetInfo() ends the
// readings for good.
//
// Threads: GUI thread only; no locks.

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

    // A gauge that starts reading at once.
    static GetCPURate *Create(QWidget *parent = nullptr);

    // Reads the "cpu" line of a file in /proc/stat's format; false when the
    // file cannot be read or has no such line.
    static bool ReadProcStat(const QString &path, CPU_TIMES *times);

    // Replaces the counter source (an empty one restores /proc/stat). The
    // next reading starts a new interval.
    virtual void SetSource(Source source) = 0;
    // The reading interval, 1000 ms unless set (at least 10 ms).
    virtual void SetInterval(int milliseconds) = 0;
    // Stops the readings; no reading happens after it returns.
    virtual void StopGetInfo() = 0;
    virtual bool IsStopped() const = 0;
    // The load of the last interval in percent, -1 before two readings.
    virtual int Load() const = 0;

signals:
    // After every reading that gave a load.
    void sig_loadChanged(int percent);

protected:
    using QWidget::QWidget;
};
