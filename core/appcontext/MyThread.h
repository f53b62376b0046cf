#pragma once
// The client's generic worker thread: run() calls one stored plain function
// with one argument and the thread ends when that function returns.
//
// Owner protocol: keep the thread as a member (parent null), SetThreadFunc()
// with a static trampoline and the owner, start(QThread::InheritPriority).
// To stop it, set the owner's own stop flag, which the function's loop polls
// between sleeps, and join it through CCloseDown::Deadline(...).Join
// (core/util/ThreadJoin.h) before the owner goes away. When that join fails,
// the owner keeps itself (and what the function uses) alive instead of
// going away.
//
// The destructor is only a safety net for an owner that forgot to stop its
// loop: it requests interruption (a loop may poll StopRequested()), asks the
// thread's event loop to quit and joins it within StopTimeout() (or the
// close-down's deadline). A function that still runs after that is a
// programming error of its owner, which is about to free what the function
// uses: the process ends with that reason (as Qt ends it for any running
// thread destroyed), never with the thread killed under its locks.
//
// Threads: SetThreadFunc() and start() are called by the owner before the
// thread runs; the stored function then runs on the new thread. No locks.

#include <QThread>

class CMyThread : public QThread
{
    Q_OBJECT
public:
    typedef int (*ThreadFunc)(void *arg);

    explicit CMyThread(QObject *parent = nullptr);
    ~CMyThread() override;

    // Stores the function and its argument; call before start().
    void SetThreadFunc(ThreadFunc func, void *arg);

    // Sleeps the calling thread; negative values sleep 0 ms.
    static void Sleep(int milliseconds);

    // True when the destructor (or anybody) asked the current thread to stop.
    static bool StopRequested();

    // How long the destructor waits for a still running function (5000 ms
    // unless changed).
    void SetStopTimeout(int milliseconds) { nStopTimeoutMs = milliseconds > 0 ? milliseconds : 0; }
    int StopTimeout() const { return nStopTimeoutMs; }

protected:
    void run() override;

private:
    ThreadFunc pfnThread = nullptr;
    void *pArg = nullptr;
    int nStopTimeoutMs = 5000;
};
