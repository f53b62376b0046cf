// CMainWidget: the version lines of the version box.

#include "mainwindow/MainWidget.h"

#include "core/language/InitLanguage.h"
#include "platform/os/FileVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The outside components: the label's catalogue key (the name the operator
// knows) and the file beside the executable.
struct VERSION_COMPONENT {
    const char *labelKey;
    const char *fileName;
};
constexpr VERSION_COMPONENT kComponents[] = {
    {"Arkivo.exe", "Arkivo"},
    {"Configure.dll", "libConfigure.so"},
};

constexpr char kProductNotice[] = "Ovx3 2026";

} // namespace

QString CMainWidget::GetFileVersion(const QString &label, const QString &fileName)
{
    QString path;
    QString shownLabel = label;
    if (fileName.isEmpty()) {
        path = QCoreApplication::applicationFilePath();
        shownLabel = QFileInfo(path).fileName();
    } else {
        // Outside components lie beside the executable, whatever the
        // current directory.
        path = QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    }
    const QString version = FileVersionText(path);
    if (version.isEmpty())
        return QString();
    return shownLabel + QStringLiteral("\t%1\r\n").arg(version);
}

QString CMainWidget::AboutBoxText(const QString &componentFolder)
{
    const CInitLanguage *language = CInitLanguage::Instance();
    QString text = GetFileVersion(QString(), QString());
    for (const VERSION_COMPONENT &component : kComponents) {
        const QString file = componentFolder.isEmpty()
                                 ? QString::fromLatin1(component.fileName)
                                 : QDir(componentFolder).filePath(QLatin1String(component.fileName));
        text += GetFileVersion(language->GetString(QLatin1String(component.labelKey)), file);
    }
    text += QStringLiteral("\r\n\t") + QLatin1String(kProductNotice) + QLatin1Char(' ')
            + language->GetString(QStringLiteral("Version.All rights reserved."));
    return text;
}
