#pragma once
// The number of threads of the test process, and a bounded wait until it has
// come down to a given number. Qt's threads are detached: a QThread that has
// been waited for may still be leaving for a moment, and a process that ends
// meanwhile leaves its thread data behind for the leak checker. Tests that
// start and stop many threads wait for them to be gone before they end.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace testsupport {

inline int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The threads whose name (as the kernel keeps it: at most 15 characters) is
// `name`.
inline int ThreadCountNamed(const QString &name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            ++count;
    }
    return count;
}

// True once at most `count` threads are left; false after timeoutMs.
inline bool WaitForThreadCount(int count, int timeoutMs = 5000)
{
    QDeadlineTimer bound(timeoutMs);
    while (ThreadCount() > count) {
        if (bound.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

// Made at namespace scope in a test file, it holds the end of the process
// until the other threads are gone (bounded). QtTest ends its own watchdog
// thread just before main returns, and the last test's threads may still be
// leaving as well; a thread still leaving once the Qt library's exit-time
// clean-up has deleted its thread-data key never drops its share of its
// thread data, which the leak checker then reports (120 bytes allocated in
// QThread::QThread). Destroyed after main returns, before the libraries' own
// clean-up runs.
struct ThreadsGoneAtExit {
    ~ThreadsGoneAtExit() { WaitForThreadCount(1); }
};

} // namespace testsupport
