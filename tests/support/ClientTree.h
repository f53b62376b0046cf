#pragma once
// A temporary tree in which a client executable runs as an installed client
// does: every service of the client finds its files beside the running
// executable (QCoreApplication::applicationDirPath), so the executable itself
// is placed in the tree.
//
//   <root>/bin/<name>      a hard link to the executable (a copy where no
//                          link can be made); started by that path
//   <root>/bin/SDK         a link to the SDK stand-ins beside the build's executables
//   <root>/bin/Arkivo      a hard link to (or copy of) the backup stand-in
//   <root>/User            a copy of the default data (runtime/User) or of a fixture
//   <root>/Resources       a link to runtime/Resources
//   <root>/Language        a link to runtime/Language
//   <root>/run             the single-instance folder (XDG_RUNTIME_DIR of the client)
//
//   <root>/QuietDevices.ini  the stand-ins' device file without its
//                          scheduled alarms
//
// Environment() gives what a client started in the tree needs: the offscreen
// platform, the tree's own single-instance folder and a backup port of its
// own, so that tree runs never meet each other or an operator's client. It
// points the network SDK stand-in at QuietDevices.ini, so that no alarm of
// the default data's schedule comes into a run that does not wait for one;
// ShippedEnvironment() leaves the stand-ins on their own device file.

#include "support/FreePort.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace clienttree {

// Copies a folder with everything below it; false on the first failure.
inline bool CopyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        } else {
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    return true;
}

// A hard link where the file system allows one, else a copy (executable).
inline bool PlaceExecutable(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to)
           && QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class CClientTree
{
public:
    // `buildBin`: the folder of the build's executables (SDK/ and Arkivo
    // beside them); `userData`: the users folder to copy.
    bool Create(const QString &buildBin, const QString &userData)
    {
        if (!m_dir.isValid())
            return false;
        const QString root = m_dir.path();
        QDir dir(root);
        return dir.mkpath(QStringLiteral("bin")) && dir.mkpath(QStringLiteral("run"))
               && QFile::setPermissions(root + QStringLiteral("/run"),
                                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
               && QFile::link(buildBin + QStringLiteral("/SDK"), Bin() + QStringLiteral("/SDK"))
               && PlaceExecutable(buildBin + QStringLiteral("/Arkivo"), Bin() + QStringLiteral("/Arkivo"))
               && QFile::link(QStringLiteral(OVX_SOURCE_DIR "/runtime/Resources"), root + QStringLiteral("/Resources"))
               && QFile::link(QStringLiteral(OVX_SOURCE_DIR "/runtime/Language"), root + QStringLiteral("/Language"))
               && CopyFolder(userData, User()) && WriteQuietDevices();
    }

    // Places an executable in bin/ under `name`; its path in the tree.
    QString AddProgram(const QString &executable, const QString &name)
    {
        const QString target = Bin() + QLatin1Char('/') + name;
        return PlaceExecutable(executable, target) ? target : QString();
    }

    QString Root() const { return m_dir.path(); }
    QString Bin() const { return m_dir.path() + QStringLiteral("/bin"); }
    QString User() const { return m_dir.path() + QStringLiteral("/User"); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = ShippedEnvironment();
        env.insert(QStringLiteral("OVX_NETSDK_SIM_DEVICES"), QuietDevices());
        return env;
    }

    QProcessEnvironment ShippedEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("OVX_BACKUP_PORT"), QString::number(FreePort()));
        env.remove(QStringLiteral("OVX_NETSDK_SIM_DEVICES"));
        return env;
    }

    QString QuietDevices() const { return m_dir.path() + QStringLiteral("/QuietDevices.ini"); }

private:
    bool WriteQuietDevices() const
    {
        QFile shipped(QStringLiteral(OVX_SOURCE_DIR "/platform/standins/netsdk_sim/SimDevices.ini"));
        QFile quiet(QuietDevices());
        if (!shipped.open(QIODevice::ReadOnly) || !quiet.open(QIODevice::WriteOnly))
            return false;
        while (!shipped.atEnd()) {
            const QByteArray line = shipped.readLine();
            if (!line.trimmed().startsWith("AlarmSchedule") && quiet.write(line) != line.size())
                return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
};

// The child side of a run in the tree: each check is printed as
// "PASS: what" or "FAIL: what" for the parent to read, and the failures are
// counted (the child ends with their number).
inline int &ChildFailures()
{
    static int failures = 0;
    return failures;
}

inline void Check(bool ok, const QString &what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", qPrintable(what));
    std::fflush(stdout);
    if (!ok)
        ++ChildFailures();
}

// One run of a program placed in the tree: started with the tree's
// environment from the tree's root, waited for up to `waitMs` (killed after
// that), its standard output and error together.
//
// A child that ends abnormally (by a signal, with a code that is not 0, or
// killed at the bound) has a last paragraph added to its output: how it
// ended, and the text of the crash dump the client writes into its working
// directory (the tree's root, "Test.dmp") when it left one; how it ended is
// also the output's first line. Every check that prints the output then names
// the cause of a child that died without a word.
struct CHILD_RUN {
    bool started = false;
    bool ended = false;
    bool exitedWithZero = false;
    bool crashed = false;  // ended by a signal
    int exitCode = 0;      // when it ended normally
    int signal = 0;        // when it crashed and the signal is known (0: not)
    QString error;
    QByteArray output;
    QByteArray dump;       // the crash dump it left, if any
};

// The name of the crash dump the client writes into its working directory.
constexpr char kCrashDumpName[] = "Test.dmp";

// The number of the signal that ended a child, read from its crash dump's
// first line ("Crash: SIGABRT (6) ..."); 0 when there is none.
inline int SignalInDump(const QByteArray &dump)
{
    const QByteArray first = dump.left(dump.indexOf('\n'));
    const int open = first.indexOf('(');
    const int close = first.indexOf(')', open + 1);
    if (!first.startsWith("Crash: ") || open < 0 || close < 0)
        return 0;
    bool ok = false;
    const int signo = first.mid(open + 1, close - open - 1).toInt(&ok);
    return ok ? signo : 0;
}

// How the child ended, in words; empty for a normal end with 0.
inline QByteArray DescribeEnd(const CHILD_RUN &run)
{
    if (!run.started || run.exitedWithZero)
        return QByteArray();
    QByteArray text;
    if (!run.ended)
        text = "the child did not end within its bound and was killed";
    else if (run.crashed)
        text = run.signal ? "the child ended by signal " + QByteArray::number(run.signal) + " ("
                                + QByteArray(::strsignal(run.signal)) + ")"
                          : QByteArray("the child crashed (its signal is unknown)");
    else
        text = "the child ended with exit code " + QByteArray::number(run.exitCode);
    if (!run.dump.isEmpty())
        text += "\ncrash dump " + QByteArray(kCrashDumpName) + ":\n" + run.dump;
    else if (run.crashed)
        text += "\nno crash dump was left";
    return text;
}

// Fills in how `child` (finished, or killed at its bound when run.ended is
// false) ended and the crash dump it left in `root`, and adds the account of
// an abnormal end to run.output, which then goes whole to the parent's
// standard error.
inline void NoteEnd(CHILD_RUN &run, const QProcess &child, const QString &root)
{
    run.crashed = run.ended && child.exitStatus() == QProcess::CrashExit;
    run.exitCode = run.crashed ? 0 : child.exitCode();
    run.exitedWithZero = run.ended && !run.crashed && run.exitCode == 0;
    QFile dump(root + QLatin1Char('/') + QLatin1String(kCrashDumpName));
    if (dump.open(QIODevice::ReadOnly))
        run.dump = dump.readAll();
    // On Unix QProcess gives a crashed child's signal as its exit code.
    if (run.crashed)
        run.signal = child.exitCode() > 0 ? child.exitCode() : SignalInDump(run.dump);
    const QByteArray end = DescribeEnd(run);
    if (end.isEmpty())
        return;
    if (!run.output.isEmpty() && !run.output.endsWith('\n'))
        run.output += '\n';
    run.output += end + '\n';
    // The first line as well: a check that prints the output shows its start.
    const int firstEnd = end.indexOf('\n');
    run.output.prepend((firstEnd < 0 ? end : end.left(firstEnd)) + " (its output and crash dump follow)\n");
    // A check's message is cut at about a thousand characters: the whole of
    // it goes to the standard error as well.
    std::fprintf(stderr, "--- the child's output ---\n%s--- end of the child's output ---\n", run.output.constData());
    std::fflush(stderr);
}

// For a test that drives a client of the tree through its own QProcess: the
// account of an abnormal end of `child` (see NoteEnd), empty for a normal
// end with 0; `ended` says whether it ended by itself.
inline QByteArray EndOfProcess(const QProcess &child, bool ended, const QString &root)
{
    CHILD_RUN run;
    run.started = true;
    run.ended = ended;
    NoteEnd(run, child, root);
    return run.output;
}

// One run of `program` from `root` with `env`.
inline CHILD_RUN RunChild(const QString &program, const QStringList &arguments, const QString &root,
                          const QProcessEnvironment &env, int waitMs)
{
    CHILD_RUN run;
    // A dump left by an earlier child of the same tree is not this one's.
    const QString dumpPath = root + QLatin1Char('/') + QLatin1String(kCrashDumpName);
    QFile::remove(dumpPath);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(root);
    child.start(program, arguments);
    run.started = child.waitForStarted(10000);
    run.error = child.errorString();
    if (!run.started)
        return run;
    run.ended = child.waitForFinished(waitMs);
    if (!run.ended)
        child.kill(), child.waitForFinished(5000);
    run.output = child.readAll();
    NoteEnd(run, child, root);
    return run;
}

inline CHILD_RUN RunInTree(const CClientTree &tree, const QString &program, const QStringList &arguments,
                           int waitMs = 120000)
{
    return RunChild(program, arguments, tree.Root(), tree.Environment(), waitMs);
}

} // namespace clienttree
