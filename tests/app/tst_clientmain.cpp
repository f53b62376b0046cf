// Start-up as main() runs it: the second instance's prompt, the exit code,
// and the restart with "-Auto" only after the main window is gone. RunClient
// makes its own application object, so this test has its own main() and runs
// it once per case. A forked process holds the single instance for the
// second-instance cases.
#include "app/ClientMain.h"
#include "core/appcontext/MyApplication.h"
#include "mainwindow/MainWidget.h"
#include "uikit/TipsDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Counts failed checks; main returns 1 when any check failed and 0 otherwise.
int g_failures = 0;

// Prints one "PASS: …" or "FAIL: …" line per check, so the output lists every outcome.
void Check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    if (!ok)
        ++g_failures;
}

// Outcome of one RunClient call: its result, how many times the launcher was asked to start a
// client, and the arguments and main-window state seen at the last launch. windowAliveAtLaunch
// stays true when nothing is launched.
struct CRun {
    int code = -1;
    int launches = 0;
    bool windowAliveAtLaunch = true;
    QStringList arguments;
};

// Runs the whole client until it shows its main window, then ends the event loop with `exitCode`.
// The launcher only records the request, so no real process is started.
CRun RunWithExit(const QString &root, int exitCode)
{
    CRun run;
    CLIENT_START start;
    start.appDir = root + QStringLiteral("/bin");
    start.instanceKey = QStringLiteral("tst_clientmain_%1").arg(exitCode);
    start.instanceFolder = root;
    start.installCrashFilter = false;
    start.services.startBackup = false;
    start.launcher = [&run](const QString &, const QStringList &arguments) {
        ++run.launches;
        run.arguments = arguments;
        // Reads the window instance at the moment of the launch, so a restart that fires while the
        // main window still exists shows up as true here.
        run.windowAliveAtLaunch = CMainWidget::Instance() != nullptr;
        return true;
    };
    start.shown = [exitCode](CMainWidget &) {
        TipsDlg::SetAnswerer([](TipsDlg &) { return 1; });
        // The zero-delay timer lets the exit happen once the event loop runs, not inside the shown
        // callback.
        QTimer::singleShot(0, [exitCode] { QCoreApplication::exit(exitCode); });
    };
    // argv takes char *, so the strings live in writable static arrays rather than literals; argc
    // counts 3 and leaves out the trailing nullptr.
    static char name[] = "ovxclient";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    char *argv[] = {name, platform, offscreen, nullptr};
    int argc = 3;
    run.code = RunClient(argc, argv, start);
    // Clears the answerer installed by shown, including the one main set, so the runs that follow
    // start without it.
    TipsDlg::SetAnswerer(nullptr);
    return run;
}

// A process that holds the single instance of `key` in `folder` until
// Release(): it is the "first instance" of the second-instance cases.
class CInstanceHolder
{
public:
    // Two pipes: the child sends one byte on `ready` ('y' if it took the instance, 'n' if it found
    // it taken), then blocks on `release` until the parent closes its write end. Hold returns true
    // only for a forked child that answered 'y'.
    bool Hold(const QString &key, const QString &folder)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return false;
        m_pid = ::fork();
        // The child closes the write end of `release`; if it kept it open, its own read would
        // never see end of file and it would never exit.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            static char name[] = "holder";
            char *argv[] = {name, nullptr};
            int argc = 1;
            QCoreApplication app(argc, argv);
            CSingleInstance instance(key, folder);
            const char answer = instance.isRunning() ? 'n' : 'y';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(1);
            char byte = 0;
            // Returns 0 at end of file once the parent closes its end, and then the child leaves
            // with _exit, skipping the cleanup of the parent's copied state.
            while (::read(release[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // The parent keeps only this write end; closing it is the signal that ends the child.
        m_release = release[1];
        char answer = 0;
        const bool ok = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        return ok;
    }

    // Closes the pipe before waitpid, because waiting first would block forever on a child still
    // reading. Both fields are reset to -1, so the destructor after an explicit Release does
    // nothing.
    void Release()
    {
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    ~CInstanceHolder() { Release(); }

private:
    pid_t m_pid = -1;
    int m_release = -1;
};

struct CSecondRun {
    int code = -1;
    QStringList prompts;   // "text|title" of each prompt shown
    int logins = 0;        // start-up went on to the log-in
};

// A client started while the holder runs, with `arguments` after the
// program name; the log-in refuses, so a start that goes on ends there.
CSecondRun RunSecond(const QString &root, const QString &key, const QList<QByteArray> &arguments)
{
    CSecondRun run;
    CLIENT_START start;
    start.appDir = root + QStringLiteral("/bin");
    start.instanceKey = key;
    start.instanceFolder = root;
    start.installCrashFilter = false;
    start.services.startBackup = false;
    // Records each prompt instead of showing it.
    start.prompt = [&run](const QString &text, const QString &title) {
        run.prompts.append(text + QLatin1Char('|') + title);
    };
    // Counts log-in attempts; returning 0 makes a start that gets this far end at the log-in.
    start.login = [&run](const QString &) {
        ++run.logins;
        return 0;
    };
    // `storage` owns the bytes that argv points into and stays alive through RunClient; argc
    // leaves out the closing nullptr.
    QList<QByteArray> storage{QByteArrayLiteral("ovxclient")};
    storage += arguments;
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    run.code = RunClient(argc, argv.data(), start);
    return run;
}

} // namespace

int main()
{
    // Keeps a platform already set in the environment, and uses offscreen otherwise.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir root;
    // Forked before this process starts any thread.
    const QString key = QStringLiteral("tst_clientmain_second");
    CInstanceHolder holder;
    Check(holder.Hold(key, root.path()), "the first instance holds the key");
    TipsDlg::SetAnswerer([](TipsDlg &) { return 1; });
    // Minimal installation tree: bin, User with an English Config.ini, Resources, and a link to
    // the source tree's Language folder.
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    QDir(root.path()).mkpath(QStringLiteral("User"));
    QDir(root.path()).mkpath(QStringLiteral("Resources"));
    QFile::link(QStringLiteral(OVX_SOURCE_DIR "/runtime/Language"), root.path() + QStringLiteral("/Language"));
    {
        QFile config(root.path() + QStringLiteral("/User/Config.ini"));
        config.open(QIODevice::WriteOnly);
        config.write("[Basic]\nLanguage=English\nTitle=Test Client\n");
    }

    const CRun restart = RunWithExit(root.path(), EXIT_CODE_RESTART);
    Check(restart.code == EXIT_CODE_RESTART, "773 is main's result");
    Check(restart.launches == 1, "773 starts exactly one client");
    Check(restart.arguments == QStringList{QStringLiteral("-Auto")}, "the new client gets -Auto");
    Check(!restart.windowAliveAtLaunch, "the restart starts after the main window is destroyed");

    const CRun close = RunWithExit(root.path(), 0);
    Check(close.code == 0, "a closed window ends with 0");
    Check(close.launches == 0, "0 starts nothing");

    // Second instance: only an exact "-Auto" as the first argument goes on.
    const QString prompt = QStringLiteral("The client is already running!|Prompt");
    // Matching is case-sensitive and looks only at the first argument: {"-Auto","x"} goes on,
    // while {"x","-Auto"} and "-auto" are refused.
    struct {
        const char *name;
        QList<QByteArray> arguments;
        bool goesOn;
    } const cases[] = {
        {"no argument", {}, false},
        {"-Auto", {"-Auto"}, true},
        {"-auto", {"-auto"}, false},
        {"-Auto third", {"x", "-Auto"}, false},
        {"-Auto with more after it", {"-Auto", "x"}, true},
    };
    for (const auto &c : cases) {
        const CSecondRun run = RunSecond(root.path(), key, c.arguments);
        const QByteArray what = QByteArray("second instance, ") + c.name;
        // A refused second instance also ends with 0.
        Check(run.code == 0, (what + ": ends with 0").constData());
        if (c.goesOn) {
            Check(run.prompts.isEmpty() && run.logins == 1, (what + ": goes on to the log-in").constData());
        } else {
            Check(run.prompts == QStringList{prompt} && run.logins == 0,
                  (what + ": shows the prompt and stops").constData());
        }
    }
    // Ends the holder, so the next start finds the instance free.
    holder.Release();
    const CSecondRun alone = RunSecond(root.path(), key, {});
    Check(alone.prompts.isEmpty() && alone.logins == 1, "the first instance gone, a start without arguments goes on");
    return g_failures == 0 ? 0 : 1;
}
