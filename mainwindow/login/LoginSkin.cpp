/*
 * Supplies the skin paths and the command-button style for the log-in dialogs, and builds their
 * shared OK and Cancel row. When the application context gives no skin folder, the paths fall back
 * to folders beside the application directory.
 */
#include "mainwindow/login/LoginSkin.h"

#include "core/appcontext/AppContext.h"
#include "uikit/Buttons.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>

namespace {

QString FolderOr(const QString &folder, const char *besideApp)
{
    // A folder the skin sets is used as it is. Otherwise the path beside the application is
    // cleaned; for example, an application directory /opt/x/bin gives /opt/x/Resources/buttons.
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
    // The one argument fills every %1, so all four states take their pictures from the same
    // folder.
    return QStringLiteral("CPictureButton{border:0px;background-image:url(%1/sys_bdbtn_normal.png);}"
                          "CPictureButton:hover{background-image:url(%1/sys_bdbtn_hover.png);}"
                          "CPictureButton:focus{background-image:url(%1/sys_bdbtn_hover.png);}"
                          "CPictureButton:pressed{background-image:url(%1/sys_bdbtn_press.png);}")
        .arg(SkinButtonsFolder());
}

void AddOkCancelRow(QWidget *parent, const QRect &geometry, CPictureButton **ok, CPictureButton **cancel)
{
    // The row is a child of parent, and the buttons are children of the row, so Qt's parent
    // ownership deletes them all together.
    QWidget *buttonRow = new QWidget(parent);
    buttonRow->setObjectName(QStringLiteral("layoutWidget_2"));
    buttonRow->setGeometry(geometry);
    QHBoxLayout *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The stretch comes before the buttons, so they sit at the right end in the order OK, Cancel.
    buttons->addStretch();
    const QString style = DialogButtonStyle();
    *ok = new CPictureButton(buttonRow);
    (*ok)->setObjectName(QStringLiteral("m_OKBtn"));
    *cancel = new CPictureButton(buttonRow);
    (*cancel)->setObjectName(QStringLiteral("m_CancelBtn"));
    for (CPictureButton *button : {*ok, *cancel}) {
        button->setMinimumSize(81, 31);
        button->setStyleSheet(style);
        buttons->addWidget(button);
    }
}
