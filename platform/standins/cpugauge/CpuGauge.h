#pragma once
// The CPU-load gauge library's widget: the gauge that GetCPURate::Create()
// makes. It samples on a widget timer and paints the load of the last
// interval as a percentage and a bar.
//
// Threads: GUI thread only (a timer on the widget's thread); no locks.

#include "platform/uilibs/GetCPURate.h"

class CCpuGauge final : public GetCPURate
{
    Q_OBJECT
public:
    explicit CCpuGauge(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CCpuGauge() override;

    void SetSource(Source source) override;
    void SetInterval(int milliseconds) override;
    void StopGetInfo() override;
    bool IsStopped() const override { return m_bStopped; }
    int Load() const override { return m_nLoad; }

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;
    void timerEvent(QTimerEvent *event) override;

private:
    void Sample();

    Source m_source;
    int m_timerId = 0;
    int m_nInterval = 1000;
    bool m_bStopped = false;
    bool m_bHavePrevious = false;
    CPU_TIMES m_previous;
    int m_nLoad = -1;
};
