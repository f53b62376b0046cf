#include "app/ClientMain.h"

#include "mainwindow/login/LoginDialog.h"

int main(int argc, char **argv)
{
    CLIENT_START start;
    // The log-in dialog, with its own background picture beside the skin.
    start.login = [](const QString &appDir) {
        LoginDialog dialog;
        dialog.setStyleSheet(
            QStringLiteral("QDialog#LoginDialog{background-image:url(\"%1/../Resources/loginDlg_back.png\");}")
                .arg(appDir));
        return dialog.ExecLogin();
    };
    return RunClient(argc, argv, start);
}
