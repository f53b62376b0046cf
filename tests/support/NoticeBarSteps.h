#pragma once
// Rolling the alarm notice bar of a running client to a notice by the bar's
// own passes: the bar runs on a clock the test moves (the system's time
// moved ahead by hand), so that a pass ends as soon as the test moves the
// clock past it. Header only; GUI thread.

#include "alarms/AlarmNoticeBar.h"
#include "core/util/Clock.h"
#include "mainwindow/MainWidget.h"
#include "support/EventRound.h"

#include <QSignalSpy>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace clientchild {

// The system clock moved ahead by hand.
class CShiftedClock : public CClock
{
public:
    qint64 NowMs() const override { return CClock::NowMs() + m_offsetMs.load(); }
    void AdvanceMs(qint64 ms) { m_offsetMs.fetch_add(ms); }

private:
    std::atomic<qint64> m_offsetMs{0};
};

// Has the client make its notice bar on `clock` (its other pages keep
// theirs). After the pages are installed into `services`.
inline void NoticeBarOnClock(MAIN_WIDGET_SERVICES &services, const std::shared_ptr<CClock> &clock)
{
    services.noticeBar = [clock](CMainWidget *window) -> QWidget * {
        ALARM_NOTICE_BAR_SERVICES s;
        s.context = window->Context();
        s.clock = clock;
        return new CAlarmNoticeBar(window, s);
    };
}

struct BAR_ROLL {
    bool shown = false;   // the bar showed a notice that was looked for
    QString text;         // what the bar shows at the end
    QString trouble;      // why not, when not
    QString Describe() const { return shown ? text : trouble + QStringLiteral(" (it shows \"%1\")").arg(text); }
};

// The passes within which a notice in the ring is shown: the ring's five
// notices, one more for a notice still on its way, one to spare.
constexpr int kRollPasses = 7;

// Lets the bar roll, pass by pass, until it shows a notice that `wanted`
// accepts; `clock` is the bar's (NoticeBarOnClock). Each pass is the bar's
// own: it must be rolling with its pass timer set, the clock is moved past
// the end of the pass, and the bar ends the pass as its timer does, by its
// clock (CRollingSubtitles::CheckPass), changing the text. A bar that is not
// rolling, or does not end a pass its clock has passed, fails at once; one
// that does not show the notice within kRollPasses fails then. Other notices
// (a recorder's log-in, say) may have come after the one looked for and be
// shown first, and a queued notice may still be on its way: the queued
// events are delivered before each look.
inline BAR_ROLL RollBarTo(CAlarmNoticeBar *bar, CShiftedClock &clock,
                          const std::function<bool(const QString &)> &wanted)
{
    BAR_ROLL roll;
    CRollingSubtitles *subtitles = bar->Subtitles();
    for (int pass = 0;; ++pass) {
        if (!eventround::Settle()) {
            roll.trouble = QStringLiteral("the client's events were not delivered");
            return roll;
        }
        roll.text = bar->ShownText();
        if (wanted(roll.text)) {
            roll.shown = true;
            return roll;
        }
        if (pass == kRollPasses) {
            roll.trouble = QStringLiteral("the bar did not show it within %1 passes").arg(kRollPasses);
            return roll;
        }
        if (!subtitles->IsRunning() || !subtitles->IsPassTimerActive()) {
            roll.trouble = QStringLiteral("the bar stopped rolling after %1 passes").arg(pass);
            return roll;
        }
        QSignalSpy passes(subtitles, &CRollingSubtitles::sig_nextItem);
        clock.AdvanceMs(subtitles->TimerMs());
        subtitles->CheckPass();
        if (passes.count() != 1) {
            roll.trouble = QStringLiteral("the bar did not end pass %1 when its clock had passed it").arg(pass + 1);
            roll.text = bar->ShownText();
            return roll;
        }
    }
}

} // namespace clientchild
