/*
 * Returns a copy of the given services where each empty member is replaced by the program's own
 * object; members that are already set are kept.
 */
#include "liveview/PtzServices.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "mainwindow/MainWidget.h"

PTZ_SERVICES ResolvePtzServices(const PTZ_SERVICES &services)
{
    PTZ_SERVICES out = services;
    if (!out.context)
        out.context = CAppContext::Instance();
    if (!out.dataCenter)
        out.dataCenter = CDataCenter::GetInstance();
    if (!out.post) {
        // The main window is looked up on every post, so a window created after resolving is still
        // found.
        out.post = [](PROCESS_MSG &msg) {
            CMainWidget *main = CMainWidget::Instance();
            return main ? main->PostMessage(msg) : -1;
        };
    }
    if (!out.sendPtzCommand)
        out.sendPtzCommand = [](int, int, int) {};
    return out;
}
