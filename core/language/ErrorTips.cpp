/*
 * Turns a failed command's code and result fields into catalogue text, through the tip key that
 * GetErrorTipKey chooses.
 */
#include "core/language/ErrorTips.h"

#include "core/language/InitLanguage.h"
#include "core/util/ResultCodes.h"

QString GetErrorTipText(int command, int result, int param2)
{
    const char *key = GetErrorTipKey(command, result, param2);
    if (!key)
        return QString();
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}
