/*
 * Registers three factories in services: the alarm notice window, the alarm video pop-up and the
 * notice bar. Each lambda copies the clock (and, for the pop-up, the sound player) by value, so
 * the factories no longer depend on the alarms argument once this returns. When the main window
 * calls a factory, it fills a per-widget services struct from that window's context and
 * application directory, then builds the widget with the window as parent.
 */
#include "alarms/AlarmPages.h"

#include "alarms/AlarmNoticeBar.h"
#include "alarms/AlarmNoticeWidget.h"
#include "alarms/AlarmVideoDlg.h"
#include "mainwindow/fronts/RealPlayHandle.h"

void InstallAlarmPages(MAIN_WIDGET_SERVICES &services, const ALARM_PAGES_SERVICES &alarms)
{
    // Copied out so the lambdas capture a shared_ptr rather than a reference into alarms, which
    // may be the temporary default argument.
    const std::shared_ptr<CClock> clock = alarms.clock;
    services.pages[PAGE_ALARM_NOTICE] = [clock](CMainWidget *window) -> QWidget * {
        ALARM_NOTICE_SERVICES s;
        s.context = window->Context();
        s.appDir = window->AppDir();
        s.clock = clock;
        auto *notices = new CAlarmNoticeWidget(window, s);
        // The search's operator list follows the user page.
        QObject::connect(window, &CMainWidget::sig_UserListChanged, notices, &CAlarmNoticeWidget::RefreshUserList);
        return notices;
    };
    const std::function<void(const QString &)> playSound = alarms.playSound;
    services.pages[PAGE_ALARM_VIDEO] = [clock, playSound](CMainWidget *window) -> QWidget * {
        // The pop-up registers with the live-video front: it must stand first.
        window->CreateCommandFronts();
        ALARM_VIDEO_SERVICES s;
        s.context = window->Context();
        s.clock = clock;
        s.playSound = playSound;
        s.appDir = window->AppDir();
        s.front = CRealPlayHandle::Instance();
        return new CAlarmVideoDlg(window, s);
    };
    services.noticeBar = [clock](CMainWidget *window) -> QWidget * {
        ALARM_NOTICE_BAR_SERVICES s;
        s.context = window->Context();
        s.clock = clock;
        return new CAlarmNoticeBar(window, s);
    };
}
