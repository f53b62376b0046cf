/*
 * Works out which tabs a user sees from the admin flag and the user's rights, and decides when the
 * daily clock check is due.
 */
#include "mainwindow/MainTabs.h"

std::array<bool, TAB_COUNT> VisibleTabs(bool isAdmin, const std::function<bool(int)> &hasRight)
{
    std::array<bool, TAB_COUNT> tabs;
    tabs.fill(true);
    if (isAdmin)
        return tabs;
    // An empty hasRight counts as no right, so a non-admin then sees only Monitor and System.
    const auto right = [&hasRight](int n) { return hasRight && hasRight(n); };
    tabs[TAB_PERSONNEL] = false;
    tabs[TAB_PLAYBACK] = right(1);
    tabs[TAB_DEVICE] = right(4);
    tabs[TAB_BUSINESS] = right(0) || right(3) || right(6) || right(7);
    return tabs;
}

bool CDailyTimeCheck::IsDue(const QDateTime &now, const TIME_CHECK_CONFIG &config)
{
    if (!(config.nDayMask & 1))
        return false;
    const QDate today = now.date();
    if (!(config.nDayMask & (1 << today.dayOfWeek())))
        return false;
    const QTime check = config.tmCheckTime.isValid() ? config.tmCheckTime : QTime(0, 0);
    // Compares whole seconds. With a check time of 08:00, a tick at 08:00:00.700 gives 28800 on
    // both sides, so the check is due.
    if (now.time().msecsSinceStartOfDay() / 1000 != check.msecsSinceStartOfDay() / 1000)
        return false;
    if (m_lastRun == today)
        return false;
    m_lastRun = today;
    return true;
}
