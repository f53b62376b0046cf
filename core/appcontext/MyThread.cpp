#include "core/appcontext/MyThread.h"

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
        if (!wait(static_cast<unsigned long>(nStopTimeoutMs))) {
            qCritical("CMyThread destroyed while its function still runs after %d ms; "
                      "terminating the thread", nStopTimeoutMs);
            terminate();
            // Cancellation takes effect at the function's next sleep or
            // blocking call.
            wait(static_cast<unsigned long>(qMax(1000, nStopTimeoutMs)));
        }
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
    QThread::msleep(static_cast<unsigned long>(milliseconds > 0 ? milliseconds : 0));
}

bool CMyThread::StopRequested()
{
    QThread *current = QThread::currentThread();
    return current && current->isInterruptionRequested();
}

void CMyThread::run()
{
    if (pfnThread)
        pfnThread(pArg);
}
