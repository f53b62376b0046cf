#include "mainwindow/login/LoginSkin.h"

#include "core/appcontext/AppContext.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString FolderOr(const QString &folder, const char *besideApp)
{
    if (!folder.isEmpty())
        return folder;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(besideApp));
}

} // namespace

QString SkinButtonsFolder()
{
    return FolderOr(CAppContext::Instance()->strButtonsDir, "../Resources/buttons");
}

QString SkinResourcesFolder()
{
    return FolderOr(CAppContext::Instance()->strResourcesDir, "../Resources");
}

QString DialogButtonStyle()
{
    return QStringLiteral("CPictureButton{border:0px;background-image:url(%1/sys_bdbtn_normal.png);}"
                          "CPictureButton:hover{background-image:url(%1/sys_bdbtn_hover.png);}"
                          "CPictureButton:focus{background-image:url(%1/sys_bdbtn_hover.png);}"
                          "CPictureButton:pressed{background-image:url(%1/sys_bdbtn_press.png);}")
        .arg(SkinButtonsFolder());
}
