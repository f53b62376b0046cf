/*
 * Scrolls alarm and operation notices across one line of the status bar, one notice per pass.
 * CRollingSubtitles moves its label with a QPropertyAnimation. A single-shot timer, set from the
 * injected clock, decides when each pass ends and then emits sig_nextItem. CAlarmNoticeBar
 * receives that signal on a direct connection, loads the next CNoticeRing entry into the label and
 * lays the pass out again for the new width. New notices enter the ring and start the rolling once
 * StartRolling has allowed it; an empty ring clears the label and stops the roller.
 */
#include "alarms/AlarmNoticeBar.h"

#include "alarms/AlarmTexts.h"
#include "core/appcontext/AppContext.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>

// With QtWarningMsg as the default level, the debug lines "rolling" and "at rest" stay silent
// until this category is enabled.
Q_LOGGING_CATEGORY(lcNoticeBar, "ovx.alarms.bar", QtWarningMsg)

// ---------------------------------------------------------------------------
// CRollingSubtitles

CRollingSubtitles::CRollingSubtitles(QWidget *parent, std::shared_ptr<CClock> clock)
    : QWidget(parent)
    , m_clock(clock ? std::move(clock) : CClock::System())
{
    setObjectName(QStringLiteral("CRollingSubtitles"));
    // The label starts as a run of blanks, so it has a width, and so a first pass distance, before
    // any notice arrives.
    m_label = new QLabel(QString(112, QLatin1Char(' ')), this);
    // Notices carry device and user names: shown as they stand, never as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->adjustSize();
    // The animation drives the label's geometry from m_startRect to m_endRect; UpdateGeometry sets
    // both values and the duration.
    m_animation = new QPropertyAnimation(m_label, "geometry", this);
    m_passTimer = new QTimer(this);
    m_passTimer->setSingleShot(true);
    // ArmPassTimer caps a wait at kMaxRealWaitMs, so one timeout can come before the pass is due;
    // CheckPass then answers false and the timer is set again.
    connect(m_passTimer, &QTimer::timeout, this, [this] {
        // Early by the clock (it runs at its own pace): wait for the rest.
        if (!CheckPass() && m_running)
            ArmPassTimer();
    });
    // The roller's own slot does nothing here; the bar changes the text through its own direct
    // connection.
    connect(this, &CRollingSubtitles::sig_nextItem, this, &CRollingSubtitles::slot_nextItem);
    UpdateGeometry();
}

CRollingSubtitles::~CRollingSubtitles()
{
    // Stop halts the animation and the timer before the child objects are destroyed.
    if (m_running)
        Stop();
}

// Example: a width of 400 and a label width of 200 give D = 600. The start rect sits at x 400 and
// the end rect at x -200, fully off the left edge. The pass lasts 6000 ms and the timer period is
// 7200 ms.
void CRollingSubtitles::UpdateGeometry()
{
    const int w = width();
    const int lw = m_label->width();
    const int lh = m_label->height();
    m_distance = w + lw;
    m_startRect = QRect(w, (height() - lh) / 2, lw, lh);
    m_endRect = m_startRect.translated(-m_distance, 0);
    m_animation->setDuration(PassMs());
    m_animation->setStartValue(m_startRect);
    m_animation->setEndValue(m_endRect);
    // A running pass restarts so it uses the new rects and duration; a stopped roller only stores
    // them.
    if (m_running) {
        Stop();
        Start();
    }
}

void CRollingSubtitles::Start()
{
    m_animation->start();
    // The end of a pass is counted by the clock, not by the animation. TimerMs is 12·D against the
    // 10·D animation, so the label rests off the left edge for 2·D ms before the next pass.
    m_nextTickMs = m_clock->NowMs() + TimerMs();
    m_running = true;
    ArmPassTimer();
}

void CRollingSubtitles::Stop()
{
    m_animation->stop();
    m_passTimer->stop();
    m_running = false;
}

void CRollingSubtitles::ArmPassTimer()
{
    // A time already past gives 0, so the timer fires at once. A wait above kMaxRealWaitMs is
    // capped, and the timeout lambda sets the timer again for the rest.
    const qint64 left = std::clamp<qint64>(m_nextTickMs - m_clock->NowMs(), 0, CClock::kMaxRealWaitMs);
    m_passTimer->start(static_cast<int>(left));
}

bool CRollingSubtitles::IsPassTimerActive() const
{
    return m_passTimer->isActive();
}

int CRollingSubtitles::PassTimerIntervalMs() const
{
    return m_passTimer->interval();
}

bool CRollingSubtitles::CheckPass()
{
    const qint64 now = m_clock->NowMs();
    if (!m_running || now < m_nextTickMs)
        return false;
    // The next pass is timed from this one's end, so a late poll does not
    // stretch the schedule; a clock that jumped far ahead starts afresh.
    m_nextTickMs += TimerMs();
    // Example with TimerMs 7200: an end due at 7200 and polled at 7300 moves the next end to
    // 14400. Polled at 20000 instead, 14400 ≤ 20000, so the next end becomes 27200.
    if (m_nextTickMs <= now)
        m_nextTickMs = now + TimerMs();
    emit sig_nextItem();
    if (!m_running)
        return true;   // nothing more to show: a receiver stopped the rolling
    // Stopping before starting makes the animation begin again from m_startRect even while it
    // still runs.
    m_animation->stop();
    m_animation->start();
    ArmPassTimer();
    return true;
}

void CRollingSubtitles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdateGeometry();
}

void CRollingSubtitles::mousePressEvent(QMouseEvent *event)
{
    // The left button must be the only button held; a press with other buttons down emits nothing.
    if (event->buttons() == Qt::LeftButton)
        emit sig_mousePress();
    QWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------------------
// CAlarmNoticeBar

CAlarmNoticeBar::CAlarmNoticeBar(QWidget *parent, const ALARM_NOTICE_BAR_SERVICES &services)
    : QWidget(parent)
    , m_ctx(services.context ? services.context : CAppContext::Instance())
    , m_clock(services.clock ? services.clock : CClock::System())
{
    setObjectName(QStringLiteral("CAlarmNoticeBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("m_lbIcon"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("m_lbTitle"));
    m_subtitles = new CRollingSubtitles(this, m_clock);
    m_subtitles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_icon);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitles);

    // The bar filters presses on the title and on the roller, so a left click on either raises the
    // bar's sig_mousePress.
    m_title->installEventFilter(this);
    m_subtitles->installEventFilter(this);
    if (m_ctx) {
        const QString icon = m_ctx->GetIconPath(QStringLiteral("alarmNotify"), QStringLiteral("MainWnd"));
        // An empty icon path leaves the icon label without a pixmap.
        if (!icon.isEmpty())
            m_icon->setPixmap(QPixmap(icon));
    }
    m_title->setText(CatalogueText("Sys.NoticeInfo:"));
    // Direct: the text changes before the next pass starts.
    connect(m_subtitles, &CRollingSubtitles::sig_nextItem, this, &CAlarmNoticeBar::slot_nextItem,
            Qt::DirectConnection);
}

void CAlarmNoticeBar::StartRolling()
{
    m_rollingAllowed = true;
    RollIfShowable();
}

void CAlarmNoticeBar::RollIfShowable()
{
    // While a pass runs, a new notice only enters the ring and waits its turn; it does not restart
    // the pass.
    if (m_rollingAllowed && !m_subtitles->IsRunning() && ShowNext()) {
        qCDebug(lcNoticeBar, "rolling");
        m_subtitles->Start();
    }
}

bool CAlarmNoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_title || watched == m_subtitles) && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        emit sig_mousePress();
    return QWidget::eventFilter(watched, event);
}

QString CAlarmNoticeBar::ShownText() const
{
    return m_subtitles->Label()->text();
}

void CAlarmNoticeBar::slot_InsertOneAlarmToTalbe(long lInfoID)
{
    ALARM_INFO alarm;
    // A record the pool no longer holds never enters the ring.
    if (!m_ctx || !m_ctx->FindAlarmInfo(static_cast<unsigned>(lInfoID), &alarm))
        return;
    // Operation records get an empty text here; only slot_InsertOneOperatetoTalbe carries their
    // text.
    m_ring.Add(alarm.nInfoId, alarm.byType == NOTICE_OPERATION ? QString() : alarmtext::BarText(alarm));
    RollIfShowable();
}

void CAlarmNoticeBar::slot_InsertOneOperatetoTalbe(long lInfoID, QString strInfo)
{
    ALARM_INFO record;
    if (!m_ctx || !m_ctx->FindAlarmInfo(static_cast<unsigned>(lInfoID), &record))
        return;
    m_ring.Add(record.nInfoId, record.byType == NOTICE_OPERATION ? strInfo : alarmtext::BarText(record));
    RollIfShowable();
}

void CAlarmNoticeBar::slot_nextItem()
{
    ShowNext();
}

bool CAlarmNoticeBar::ShowNext()
{
    QLabel *label = m_subtitles->Label();
    const NOTICE_ENTRY *entry = m_ring.Next(m_ctx, m_clock->NowSecs());
    // A null entry means the ring has nothing valid to show.
    if (!entry) {
        label->setText(QString());
        if (m_subtitles->IsRunning())
            qCDebug(lcNoticeBar, "at rest");
        m_subtitles->Stop();
        return false;
    }
    // The entry text is read as UTF-8.
    label->setText(QString::fromUtf8(entry->text));
    label->adjustSize();
    // The pass moves the label at the width it had when the pass was laid
    // out: lay it out again, or a wider text is cut.
    m_subtitles->UpdateGeometry();
    return true;
}
