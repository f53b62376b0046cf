// Loads the shipped English catalogue (../Language/English.ini beside the
// test executable) through a Config.ini written in `dir`, so the texts a
// test compares are the operator's words, reasons included.
#pragma once

#include "core/language/InitLanguage.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

inline bool LoadShippedCatalogue(const QTemporaryDir &dir)
{
    if (!dir.isValid())
        return false;
    const QString config = dir.filePath(QStringLiteral("Config.ini"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly) || f.write("[Basic]\nLanguage=English\n") < 0)
        return false;
    f.close();
    CInitLanguage::Instance()->SetPath(QString());
    return CInitLanguage::Instance()->LoadConfig(config);
}

} // namespace testsupport
