#pragma once
// A test executable that runs the real client as a child of itself in a
// ClientTree tree: the child side's checks (printed "PASS: ..." or
// "FAIL: ...", counted) and the parent side's run of the child. Header only.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <cstdio>

namespace clientchild {

// The switch that makes the executable run as the child.
constexpr char kChildSwitch[] = "--client-child";

inline int &Failures()
{
    static int failures = 0;
    return failures;
}

// One check of the child, with the milliseconds since the first.
inline void Check(bool ok, const QString &what)
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    std::printf("%s: %s [%lld ms]\n", ok ? "PASS" : "FAIL", qPrintable(what), clock.elapsed());
    std::fflush(stdout);
    if (!ok)
        ++Failures();
}

// Runs `program` with the child switch in `root` with `env` until it ends
// (at most `timeoutMs`); its merged output in *output. True when it ended
// normally with 0 and printed no failed check.
inline bool RunChild(const QString &program, const QString &root, const QProcessEnvironment &env, int timeoutMs,
                     QByteArray *output)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(root);
    child.start(program, {QString::fromLatin1(kChildSwitch)});
    if (!child.waitForStarted(10000)) {
        *output = child.errorString().toUtf8();
        return false;
    }
    const bool ended = child.waitForFinished(timeoutMs);
    if (!ended)
        child.kill(), child.waitForFinished(5000);
    *output = child.readAll();
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && !output->contains("FAIL:");
}

} // namespace clientchild
