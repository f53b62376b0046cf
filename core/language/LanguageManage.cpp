/*
 * Sets the application style sheet for a language type, then broadcasts the switch so that every
 * connected frame re-translates itself.
 */
#include "core/language/LanguageManage.h"

#include <QApplication>

CLanguageManage::CLanguageManage(QObject *parent)
    : QObject(parent)
{
}

QString CLanguageManage::StyleSheetFor(LanguageType type)
{
    // Any value except LANGUAGE_CHINESE gets Arial; the Chinese sheet also bolds widgets whose
    // object name is "checked".
    if (type != LANGUAGE_CHINESE)
        return QStringLiteral("QWidget{font-family:arial;font-size:12;}");
    return QStringLiteral("QWidget{font-family:Noto Sans CJK SC;font-size:12;}"
                          "QWidget#checked{font-weight:bold;}");
}

void CLanguageManage::translationUI(LanguageType type)
{
    // Without an application object the restyling is skipped, but the signal is still emitted.
    if (qApp)
        qApp->setStyleSheet(StyleSheetFor(type));
    emit translation(type);
}

CTranslationBase::CTranslationBase(CLanguageManage *manage, QWidget *parent)
    : QFrame(parent)
{
    if (manage)
        connect(manage, &CLanguageManage::translation, this, &CTranslationBase::translation);
}

void CTranslationBase::translation(LanguageType)
{
}
