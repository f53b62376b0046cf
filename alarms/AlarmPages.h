#pragma once
// The alarm notice and alarm-video windows and the alarm pages: the factories through which the main window makes this folder's
// pages. InstallClientPages (app/) calls InstallAlarmPages once at start-up.
//
// - PAGE_ALARM_NOTICE: the alarm notice window (CAlarmNoticeWidget), made
//   hidden with the window as parent; its slots are connected by the window.
// - PAGE_ALARM_VIDEO: the alarm video pop-up (CAlarmVideoDlg), made hidden
//   after the command fronts, registered with the live-video front.
// - The notice bar (MAIN_WIDGET_SERVICES::noticeBar): CAlarmNoticeBar on the
//   window's context.
//
// Threads: GUI thread, before the main window is built.

#include "core/util/Clock.h"
#include "mainwindow/MainWidget.h"

#include <functional>
#include <memory>

struct ALARM_PAGES_SERVICES {
    // Times the notice bar's passes and the age of its notices, the
    // pop-up's stay times and the log search's day; null: the system clock.
    std::shared_ptr<CClock> clock;
    // Plays the alarm sound file once; empty: QSound.
    std::function<void(const QString &path)> playSound;
};

// Installs this folder's page factories into services.
void InstallAlarmPages(MAIN_WIDGET_SERVICES &services, const ALARM_PAGES_SERVICES &alarms = ALARM_PAGES_SERVICES());
