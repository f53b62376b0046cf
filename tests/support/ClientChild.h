#pragma once
// Runs a test executable as a child client in a temporary tree (see
// ClientTree.h): the parent starts the linked copy with a switch and reads
// what it printed; the child reports each check as a "PASS: " or "FAIL: "
// line and ends with the number of failed checks.

#include "support/ClientTree.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace clientchild {

// Child side: the checks of ClientTree.h, counted in one place.
inline int &Failures()
{
    return clienttree::ChildFailures();
}

using clienttree::Check;

struct RESULT {
    bool started = false;
    bool ended = false;      // within the bound
    bool clean = false;      // normal exit with 0
    bool crashed = false;    // ended by a signal
    int exitCode = 0;        // when it ended normally
    int signal = 0;          // when it crashed (0: unknown)
    QByteArray dump;         // the crash dump it left, if any
    // Begins and ends with how the child ended, with its crash dump at the
    // end, when it did not end normally with 0 (see ClientTree.h).
    QByteArray output;
};

// Parent side: runs `program` with `arguments` in `root`, at most
// `timeoutMs`; a child still running then is killed.
inline RESULT Run(const QString &program, const QStringList &arguments, const QString &root,
                  const QProcessEnvironment &env, int timeoutMs = 180000)
{
    const clienttree::CHILD_RUN run = clienttree::RunChild(program, arguments, root, env, timeoutMs);
    RESULT r;
    r.started = run.started;
    r.ended = run.ended;
    r.clean = run.exitedWithZero;
    r.crashed = run.crashed;
    r.exitCode = run.exitCode;
    r.signal = run.signal;
    r.dump = run.dump;
    r.output = run.started ? run.output : run.error.toUtf8();
    return r;
}

} // namespace clientchild
