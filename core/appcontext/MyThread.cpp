/*
 * A QThread that runs one stored plain function. Its destructor interrupts and joins a thread
 * still running, and ends the process through qFatal when the join fails.
 */
#include "core/appcontext/MyThread.h"

#include "core/util/ThreadJoin.h"

#include <QDebug>

CMyThread::CMyThread(QObject *parent)
    : QThread(parent)
{
}

CMyThread::~CMyThread()
{
    if (isRunning()) {
        requestInterruption();
        quit();
        const QByteArray name = objectName().isEmpty() ? QByteArrayLiteral("worker") : objectName().toUtf8();
        // The join waits up to nStopTimeoutMs, or the close-down's deadline.
        if (!CCloseDown::Deadline(nStopTimeoutMs).Join(this, name.constData()))
            qFatal("the %s thread is destroyed while its function still runs: its owner did not stop and join it",
                   name.constData());
    }
    pfnThread = nullptr;
    pArg = nullptr;
}

void CMyThread::SetThreadFunc(ThreadFunc func, void *arg)
{
    pfnThread = func;
    pArg = arg;
}

void CMyThread::Sleep(int milliseconds)
{
    // Negative values are clamped to 0 before the unsigned conversion.
    QThread::msleep(static_cast<unsigned long>(milliseconds > 0 ? milliseconds : 0));
}

bool CMyThread::StopRequested()
{
    QThread *current = QThread::currentThread();
    return current && current->isInterruptionRequested();
}

void CMyThread::run()
{
    // With no function stored, run() returns at once and the thread ends.
    if (pfnThread)
        pfnThread(pArg);
}
