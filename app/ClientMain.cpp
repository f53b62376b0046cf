#include "app/ClientMain.h"

#include "core/appcontext/MyApplication.h"
#include "core/datacenter/DataCenter.h"
#include "core/datacenter/SystemConfig.h"
#include "core/language/InitLanguage.h"
#include "core/util/ThreadJoin.h"
#include "devicelayer/media/DDrawRander.h"
#include "devicelayer/media/FrameMemory.h"
#include "devicelayer/media/NewPlayer.h"
#include "accounts/AccountPages.h"
#include "alarms/AlarmPages.h"
#include "devices/DevicePages.h"
#include "emap/EMapDlg.h"
#include "liveview/LivePages.h"
#include "mainwindow/MainWidget.h"
#include "playback/PlaybackPages.h"
#include "plans/PlanPages.h"
#include "mainwindow/login/LoginDialog.h"
#include "platform/os/CrashHandler.h"
#include "platform/os/TerminationSignals.h"
#include "uikit/TipsDlg.h"
#include "uikit/WindowPlace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QTextStream>

#include <memory>

Q_LOGGING_CATEGORY(lcStart, "ovx.app.start", QtInfoMsg)

QString ClientAppDir(const CLIENT_START &start)
{
    if (!start.appDir.isEmpty())
        return QDir::cleanPath(start.appDir);
    return QCoreApplication::applicationDirPath();
}

namespace {

QString ExecutableDir(int argc, char **argv, const CLIENT_START &start)
{
    if (!start.appDir.isEmpty())
        return QDir::cleanPath(start.appDir);
    if (argc > 0 && argv[0]) {
        const QString program = QFile::decodeName(argv[0]);
        const int cut = program.lastIndexOf(QLatin1Char('/'));
        // No separator: the whole argument, as the catalogue expects.
        return cut < 0 ? program : program.left(cut);
    }
    return QString();
}

// One instance per user and installation: the user's default key and a hash
// of the executable's path, so separate installs and test trees don't block
// each other.
QString DefaultInstanceKey()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (exe.isEmpty())
        return CSingleInstance::DefaultKey();
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(exe), QCryptographicHash::Sha1).toHex();
    return CSingleInstance::DefaultKey() + QLatin1Char('-') + QString::fromLatin1(hash.left(12));
}

QString ReadStyleSheet(const QString &appDir)
{
    QFile file(appDir + QStringLiteral("/../Resources/Style.conf"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    return in.readAll();
}

} // namespace

int RunClient(int &argc, char **argv, const CLIENT_START &start)
{
    SetUpFrameMemory();   // before any other thread runs
    const QString bootDir = ExecutableDir(argc, argv, start);
    qCDebug(lcStart) << "application directory" << bootDir;
    CInitLanguage::Instance()->SetPath(bootDir);
    CInitLanguage::Instance()->SelectLanguage(
        ReadConfigValue(bootDir + QStringLiteral("/../User"), QStringLiteral("Basic/Language")).toString());

    CMyApplication app(argc, argv, start.instanceKey.isEmpty() ? DefaultInstanceKey() : start.instanceKey,
                       start.instanceFolder);
    // Windows stand where the client shows them, also under a window manager.
    windowplace::KeepPlacesOfShownWindows();
    const QString appDir = ClientAppDir(start);
    if (app.isRunning()) {
        qCDebug(lcStart) << "argc:" << argc;
        if (argc < 2 || QString::fromLocal8Bit(argv[1]) != QLatin1String("-Auto")) {
            CInitLanguage *lang = CInitLanguage::Instance();
            const QString text = lang->GetString(QStringLiteral("Tip.One app is running!"));
            const QString title = lang->GetString(QStringLiteral("System.Prompt"));
            if (start.prompt) {
                start.prompt(text, title);
            } else {
                TipsDlg box;
                box.ShowMessage(text, title, true, 0);
            }
            return 0;
        }
    }

    {
        const QString title = ReadConfigValue(appDir + QStringLiteral("/../User"), QStringLiteral("Basic/Title")).toString();
        if (!title.isEmpty())
            QCoreApplication::setApplicationName(title);
    }

    if (start.installCrashFilter && !InstallCrashFilter())
        qCWarning(lcStart) << "the crash dump handler could not be installed";

    app.setStyleSheet(ReadStyleSheet(appDir));

    // The device files' savers tick on the client's clock; the log-in
    // starts the user's.
    if (start.services.clock)
        CDataCenter::GetInstance()->SetClock(start.services.clock);
    if (start.login && start.login(appDir) != 1)
        return 0;

    int code = 0;
    {
        // The renderer is made on the GUI thread before any pane paints.
        NewPlayer::SetSurfaceRendererFactory([] { return new DDrawRander; });

        MAIN_WIDGET_SERVICES services = start.services;
        services.appDir = appDir;
        // The backup program starts with the main window, which drives it
        // and asks it to quit at close-down.
        if (!services.startBackup.has_value())
            services.startBackup = true;
        auto window = std::make_unique<CMainWidget>(nullptr, services);
        CTerminationSignals termination;
        QPointer<CMainWidget> target(window.get());
        QObject::connect(&termination, &CTerminationSignals::sig_terminationRequested, &app, [target](int signo) {
            qCInfo(lcStart) << "close requested by signal" << signo;
            if (target)
                target->CloseUnattended();
        });
        window->show();
        window->LoadPreview();
        qCDebug(lcStart) << "main window shown";
        if (start.shown)
            start.shown(*window);
        code = app.exec();
        // The window and its services go before a restart begins. A window
        // whose close-down left a thread running is kept, with what that
        // thread may reach, until the process ends.
        if (window->CloseDown())
            window.reset();
        else
            CCloseDown::KeepAlive(std::move(window), "the main window");
    }

    if (code == EXIT_CODE_RESTART) {
        const QString program = QCoreApplication::applicationFilePath();
        const QStringList arguments{QStringLiteral("-Auto")};
        const bool started = start.launcher ? start.launcher(program, arguments)
                                            : QProcess::startDetached(program, arguments);
        if (!started)
            qCWarning(lcStart) << "the client could not be restarted";
    }
    return code;
}

int ExecLoginDialog(const QString &appDir)
{
    LoginDialog dialog;
    dialog.setStyleSheet(
        QStringLiteral("QDialog#LoginDialog{background-image:url(\"%1/../Resources/loginDlg_back.png\");}")
            .arg(appDir));
    return dialog.ExecLogin();
}

void InstallClientPages(MAIN_WIDGET_SERVICES &services)
{
    InstallLivePages(services);
    InstallDevicePages(services);
    InstallPlaybackPages(services);
    InstallAlarmPages(services);
    InstallAccountPages(services);
    InstallPlanPages(services);
    services.emapWindow = [](QWidget *parent) -> IEmapWindowPort * { return new CEMapDlg(parent); };
}
