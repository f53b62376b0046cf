#include "alarms/AlarmPages.h"

#include "alarms/AlarmNoticeBar.h"
#include "alarms/AlarmNoticeWidget.h"

void InstallAlarmPages(MAIN_WIDGET_SERVICES &services, const ALARM_PAGES_SERVICES &alarms)
{
    services.pages[PAGE_ALARM_NOTICE] = [](CMainWidget *window) -> QWidget * {
        ALARM_NOTICE_SERVICES s;
        s.context = window->Context();
        s.appDir = window->AppDir();
        return new CAlarmNoticeWidget(window, s);
    };
    const std::shared_ptr<CClock> clock = alarms.clock;
    services.noticeBar = [clock](CMainWidget *window) -> QWidget * {
        ALARM_NOTICE_BAR_SERVICES s;
        s.context = window->Context();
        s.clock = clock;
        return new CAlarmNoticeBar(window, s);
    };
}
