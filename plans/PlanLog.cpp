#include "plans/PlanLog.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "devicelayer/protocol/LogMessages.h"
#include "uikit/TipsDlg.h"

#include <QDateTime>

namespace planpages {

QString Text(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

void PostOperationLog(const QString &text)
{
    PROCESS_MSG message;
    message.nKind = MSG_NOTIFY;
    OperationLogMsg entry;
    entry.time = int(QDateTime::currentSecsSinceEpoch());
    entry.text = text.toUtf8();
    entry.To(message);
    CAppContext::Instance()->PostEvent(&message);
}

void Tell(const char *key, const char *titleKey)
{
    TipsDlg tips;
    tips.ShowMessage(Text(key), Text(titleKey), true, 0);
}

int Ask(const char *key, const char *titleKey)
{
    TipsDlg tips;
    return tips.ShowMessage(Text(key), Text(titleKey), false, 0);
}

bool IsValidTaskName(const QString &name)
{
    const int bytes = name.toUtf8().size();
    return bytes >= 1 && bytes < int(XMLTask::kNameSize);
}

} // namespace planpages
