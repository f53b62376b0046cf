/*
 * Resolves each service of DEVICE_PAGE_SERVICES to a default when it is unset. A null window falls
 * back to CMainWidget::Instance(), and a missing window to CAppContext::Instance() for the
 * context. An empty runDialog falls back to exec(), an empty poster to the window's PostMessage,
 * and a null clock to the system clock. The pages call these helpers rather than the singletons,
 * so a caller can hand in its own window, clock, dialog runner or poster.
 */
#include "devices/DevicePageServices.h"

#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "core/util/Clock.h"
#include "devicelayer/protocol/LogMessages.h"
#include "mainwindow/MainWidget.h"
#include "uikit/TipsDlg.h"

#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"
#include "uikit/Utf8LengthValidator.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <set>

namespace devpage {

QString Text(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromUtf8(key));
}

int Prompt(const char *textKey, const char *titleKey, bool hideCancel)
{
    TipsDlg box;
    return box.ShowMessage(Text(textKey), Text(titleKey), hideCancel, 0);
}

CMainWidget *Window(const DEVICE_PAGE_SERVICES &services)
{
    return services.window ? services.window : CMainWidget::Instance();
}

CAppContext *Context(const DEVICE_PAGE_SERVICES &services)
{
    CMainWidget *window = Window(services);
    // When no window is given and no main window exists, the application's own context is used.
    return window ? window->Context() : CAppContext::Instance();
}

int RunDialog(const DEVICE_PAGE_SERVICES &services, QDialog &dialog)
{
    return services.runDialog ? services.runDialog(dialog) : dialog.exec();
}

QLineEdit *BoundedEdit(int maxBytes, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setValidator(new CUtf8LengthValidator(maxBytes, edit));
    return edit;
}

void AppendGroupTree(QComboBox *list, int groupId)
{
    std::set<int> seen;
    std::function<void(int)> add = [&](int id) {
        ORG_INFO group;
        // A group already visited, or one the data center cannot find (non-zero result), ends that
        // branch. The seen set stops a loop among child ids from recursing without end.
        if (!seen.insert(id).second || CDataCenter::GetInstance()->GetGroup(id, &group) != 0)
            return;
        list->addItem(FixedTextToString(group.szOrgName), qlonglong(group.nID));
        for (int child : group.vecChildID)
            add(child);
    };
    add(groupId);
}

int PostMessage(const DEVICE_PAGE_SERVICES &services, PROCESS_MSG &msg)
{
    if (services.poster)
        return services.poster(msg);
    CMainWidget *window = Window(services);
    // -1 only when no poster is set and no window can be found.
    return window ? window->PostMessage(msg) : -1;
}

void PostOperationLog(const DEVICE_PAGE_SERVICES &services, const QString &text)
{
    const std::shared_ptr<CClock> clock = services.clock ? services.clock : CClock::System();
    PROCESS_MSG msg;
    msg.nKind = MSG_NOTIFY;
    OperationLogMsg log;
    log.time = static_cast<int>(clock->NowSecs());
    log.text = text.toUtf8();
    log.To(msg);
    Context(services)->PostEvent(&msg);
}

} // namespace devpage
