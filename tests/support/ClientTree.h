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
struct CHILD_RUN {
    bool started = false;
    bool ended = false;
    bool exitedWithZero = false;
    QString error;
    QByteArray output;
};

// One run of `program` from `root` with `env`.
inline CHILD_RUN RunChild(const QString &program, const QStringList &arguments, const QString &root,
                          const QProcessEnvironment &env, int waitMs)
{
    CHILD_RUN run;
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
    run.exitedWithZero = run.ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

inline CHILD_RUN RunInTree(const CClientTree &tree, const QString &program, const QStringList &arguments,
                           int waitMs = 120000)
{
    return RunChild(program, arguments, tree.Root(), tree.Environment(), waitMs);
}

} // namespace clienttree
