/*
 * Implements the CPU-load gauge widget that GetCPURate::Create hands out. A widget timer calls
 * Sample once per interval. Sample reads cumulative busy and total counters from the set source,
 * or from /proc/stat when none is set, and turns the difference from the previous reading into a
 * rounded percentage. That figure is emitted and painted as text and a bar. A failed or
 * inconsistent reading starts a new interval instead of giving a load, and after StopGetInfo,
 * Sample does nothing.
 */
#include "platform/standins/cpugauge/CpuGauge.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>

GetCPURate *GetCPURate::Create(QWidget *parent)
{
    return new CCpuGauge(parent);
}

CCpuGauge::CCpuGauge(QWidget *parent, Qt::WindowFlags flags)
    : GetCPURate(parent, flags)
{
    setObjectName(QStringLiteral("GetCPURate"));
    m_timerId = startTimer(m_nInterval);
    // This first reading only sets the baseline, so the first load appears one interval later.
    Sample();
}

CCpuGauge::~CCpuGauge()
{
    StopGetInfo();
}

void CCpuGauge::SetSource(Source source)
{
    m_source = std::move(source);
    // Counters from a different source cannot be subtracted from the old ones, so the next reading
    // becomes a new baseline.
    m_bHavePrevious = false;
}

void CCpuGauge::SetInterval(int milliseconds)
{
    m_nInterval = qMax(10, milliseconds);
    // The timer is restarted only while it runs, so a gauge stopped by StopGetInfo stays stopped.
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = startTimer(m_nInterval);
    }
}

void CCpuGauge::StopGetInfo()
{
    m_bStopped = true;
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

bool GetCPURate::ReadProcStat(const QString &path, CPU_TIMES *times)
{
    QFile file(path);
    if (!times || !file.open(QIODevice::ReadOnly))
        return false;
    // Only the first line is read; a file whose first line is not the "cpu " line fails.
    const QByteArray line = file.readLine(4096);
    if (!line.startsWith("cpu "))
        return false;
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 5)
        return false;
    quint64 total = 0;
    quint64 idle = 0;
    // user nice system idle iowait irq softirq steal (guest time is already
    // counted in user and nice)
    for (int i = 1; i < fields.size() && i <= 8; ++i) {
        bool ok = false;
        const quint64 value = fields.at(i).toULongLong(&ok);
        if (!ok)
            return false;
        total += value;
        if (i == 4 || i == 5)
            idle += value;
    }
    times->total = total;
    times->busy = total - idle;
    return true;
}

void CCpuGauge::timerEvent(QTimerEvent *event)
{
    // Other timers of the widget go to the base class.
    if (event->timerId() == m_timerId)
        Sample();
    else
        QWidget::timerEvent(event);
}

void CCpuGauge::Sample()
{
    if (m_bStopped)
        return;
    CPU_TIMES now;
    const bool ok = m_source ? m_source(&now) : ReadProcStat(QStringLiteral("/proc/stat"), &now);
    if (!ok) {
        // After a failed reading the next good one only sets a baseline, so no load spans the gap.
        m_bHavePrevious = false;
        return;
    }
    // Counters that went backwards or did not move give no load; the reading just becomes the new
    // baseline. With previous total 1000 and busy 400, and now 1200 and 451, the differences 200
    // and 51 give (5100 + 100) / 200 = 26, which is 25.5 rounded up.
    if (m_bHavePrevious && now.total > m_previous.total && now.busy >= m_previous.busy) {
        const quint64 total = now.total - m_previous.total;
        // The cap keeps the load at 100 or below even if busy grew more than total.
        const quint64 busy = qMin(now.busy - m_previous.busy, total);
        const int load = static_cast<int>((busy * 100 + total / 2) / total);
        // The status bar beneath is drawn again with it: only a new figure
        // is worth that.
        if (load != m_nLoad)
            update();
        m_nLoad = load;
        emit sig_loadChanged(m_nLoad);
    }
    m_previous = now;
    m_bHavePrevious = true;
}

QSize CCpuGauge::sizeHint() const
{
    return QSize(180, 25);
}

void CCpuGauge::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const QRect box = rect().adjusted(0, 0, -1, -1);
    const QString text = m_nLoad < 0 ? QStringLiteral("CPU --") : QStringLiteral("CPU %1%").arg(m_nLoad);
    // Room for the widest text is reserved, so the bar does not shift as the figure changes.
    const int textWidth = fontMetrics().horizontalAdvance(QStringLiteral("CPU 100%")) + 6;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(box.left(), box.top(), textWidth, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    const QRect bar(box.left() + textWidth, box.top() + box.height() / 4, qMax(0, box.width() - textWidth),
                    qMax(1, box.height() / 2));
    painter.drawRect(bar);
    if (m_nLoad > 0) {
        // The fill is scaled to the bar's inner width, so a 101-pixel bar at 50 percent fills 50
        // pixels. A load of -1 or 0 fills nothing.
        const int fill = (bar.width() - 1) * m_nLoad / 100;
        painter.fillRect(QRect(bar.left() + 1, bar.top() + 1, fill, bar.height() - 1),
                         m_nLoad >= 90 ? QColor(200, 40, 40) : QColor(60, 160, 60));
    }
}
