#include "core/appcontext/AppContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <atomic>

namespace {

std::atomic<CAppContext *> g_instance{nullptr};
QMutex g_instanceMutex;

// The absolute path of relative beside appDir, empty when it does not exist.
QString FolderBeside(const QString &appDir, const QString &relative)
{
    QDir dir(appDir);
    if (appDir.isEmpty() || !dir.cd(relative))
        return QString();
    return dir.absolutePath();
}

} // namespace

CAppContext *CAppContext::Instance()
{
    CAppContext *ctx = g_instance.load(std::memory_order_acquire);
    if (ctx)
        return ctx;
    QMutexLocker lock(&g_instanceMutex);
    ctx = g_instance.load(std::memory_order_relaxed);
    if (!ctx) {
        ctx = new CAppContext(QCoreApplication::applicationDirPath());
        g_instance.store(ctx, std::memory_order_release);
    }
    return ctx;
}

void CAppContext::DestroyInstance()
{
    QMutexLocker lock(&g_instanceMutex);
    delete g_instance.exchange(nullptr);
}

CAppContext::CAppContext(const QString &appDir)
{
    for (auto &row : treeIconTable)
        for (int &cell : row)
            cell = -1;

    strButtonsDir = FolderBeside(appDir, QStringLiteral("../Resources/buttons/"));
    strIconsDir = FolderBeside(appDir, QStringLiteral("../Resources/icons/"));
    strResourcesDir = FolderBeside(appDir, QStringLiteral("../Resources/"));

    const QString userDir = FolderBeside(appDir, QStringLiteral("../User"));
    if (!userDir.isEmpty()) {
        QSettings config(userDir + QStringLiteral("/Config.ini"), QSettings::IniFormat);
        const QString oem = config.value(QStringLiteral("UIStyle/OEMType")).toString();
        if (oem == QLatin1String("OEM_Talvin"))
            nOemType = 1;
        else if (oem == QLatin1String("OEM_Brova"))
            nOemType = 2;
    }

    LoadTreeIcons();
    LoadFontColors();
    LoadBorderStyle();
    LoadMainLayout();
    LoadPtzPadSize();
    LoadSysButtonSize();
}

CAppContext::~CAppContext()
{
    ClearTreeIcons();
}
