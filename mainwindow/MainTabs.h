#pragma once
// Which of the main window's six tabs a user sees, and the daily device-clock
// check.
//
// Tabs: the administrator sees all six whatever the rights. Any other user
// never sees Personnel; Playback needs right 1, Device right 4, Business one
// of rights 0 (monitor plan), 3 (backup), 6 (alarm linkage) or 7 (e-map);
// Monitor and System are always shown.
//
// Time check: once a second the main window asks CDailyTimeCheck whether the
// check is due. It is due when bit 0 of the day mask is set, today's weekday
// bit (1 << day, Monday = 1 ... Sunday = 7) is set, and the time lies within
// the check time's second. It answers true at most once per date, so a second
// tick within that second (or a clock set back) does not check again.
//
// Threads: plain values; CDailyTimeCheck is used on the GUI thread only.

#include "core/datacenter/SystemConfig.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <functional>

enum MAIN_TAB {
    TAB_MONITOR = 0,
    TAB_PLAYBACK = 1,
    TAB_PERSONNEL = 2,
    TAB_DEVICE = 3,
    TAB_BUSINESS = 4,
    TAB_SYSTEM = 5,
    TAB_COUNT = 6
};

// The visible tabs, in tab order, for a user. `hasRight` answers right n.
std::array<bool, TAB_COUNT> VisibleTabs(bool isAdmin, const std::function<bool(int)> &hasRight);

class CDailyTimeCheck
{
public:
    // True when the check is due at `now` under `config` and has not yet run
    // on now's date; marks the date as done.
    bool IsDue(const QDateTime &now, const TIME_CHECK_CONFIG &config);

private:
    QDate m_lastRun;
};
