/*
 * Helpers the plan pages share. They post an operation-log message through the app context, show
 * modal TipsDlg prompts with catalogue texts, look up style values and check the length of a task
 * name.
 */
#include "plans/PlanLog.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "devicelayer/protocol/LogMessages.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include <QDateTime>

namespace planpages {

void PostOperationLog(const QString &text)
{
    PROCESS_MSG message;
    message.nKind = MSG_NOTIFY;
    OperationLogMsg entry;
    // Seconds since the epoch, narrowed to int for the log record.
    entry.time = int(QDateTime::currentSecsSinceEpoch());
    entry.text = text.toUtf8();
    entry.To(message);
    CAppContext::Instance()->PostEvent(&message);
}

void Tell(const char *key, const char *titleKey)
{
    TipsDlg tips;
    // The result is dropped; only Ask returns the box's answer.
    tips.ShowMessage(CatalogueText(key), CatalogueText(titleKey), true, 0);
}

int Ask(const char *key, const char *titleKey)
{
    TipsDlg tips;
    return tips.ShowMessage(CatalogueText(key), CatalogueText(titleKey), false, 0);
}

QString OemValue(const char *key)
{
    return CAppContext::Instance()->GetStyleValue(QString::fromLatin1(key), QStringLiteral("OEMStyle.conf"));
}

QWidget *Region(QWidget *parent, const char *objectName)
{
    QWidget *region = new QWidget(parent);
    region->setObjectName(QString::fromLatin1(objectName));
    region->setAttribute(Qt::WA_StyledBackground);
    return region;
}

void StyleOperateButtons(std::initializer_list<CPictureButton *> buttons)
{
    int w = 0;
    int h = 0;
    const QString style = CAppContext::Instance()->GetToolButtonStyle(QStringLiteral("MainWig_Operate_Btn"), &w, &h,
                                                                      false, false, QStringLiteral("PicSetting.Conf"));
    for (CPictureButton *button : buttons) {
        button->setStyleSheet(style);
        // The size is fixed only when the style group gives both a width and a height; otherwise
        // each button keeps its own size.
        if (w > 0 && h > 0)
            button->setFixedSize(w, h);
    }
}

bool IsValidTaskName(const QString &name)
{
    const int bytes = name.toUtf8().size();
    // Counted in UTF-8 bytes because the limit is the size of XMLTask's name field. The strict
    // comparison refuses a name that would fill the field exactly.
    return bytes >= 1 && bytes < int(XMLTask::kNameSize);
}

} // namespace planpages
