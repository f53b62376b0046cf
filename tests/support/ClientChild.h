#pragma once
// Runs a test executable as a child client in a temporary tree (see
// ClientTree.h): the parent starts the linked copy with a switch and reads
// what it printed; the child reports each check as a "PASS: " or "FAIL: "
// line and ends with the number of failed checks.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace clientchild {

inline int &Failures()
{
    static int failures = 0;
    return failures;
}

// Child side: one check, printed at once.
inline void Check(bool ok, const QString &what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", qPrintable(what));
    std::fflush(stdout);
    if (!ok)
        ++Failures();
}

struct RESULT {
    bool started = false;
    bool ended = false;      // within the bound
    bool clean = false;      // normal exit with 0
    QByteArray output;
};

// Parent side: runs `program` with `arguments` in `root`, at most
// `timeoutMs`; a child still running then is killed.
inline RESULT Run(const QString &program, const QStringList &arguments, const QString &root,
                  const QProcessEnvironment &env, int timeoutMs = 180000)
{
    RESULT r;
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(root);
    child.start(program, arguments);
    r.started = child.waitForStarted(10000);
    if (!r.started) {
        r.output = child.errorString().toUtf8();
        return r;
    }
    r.ended = child.waitForFinished(timeoutMs);
    if (!r.ended)
        child.kill(), child.waitForFinished(5000);
    r.output = child.readAll();
    r.clean = r.ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return r;
}

} // namespace clientchild
