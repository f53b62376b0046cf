#pragma once
// Shared pieces of the command-front tests: a tap that records every message
// a front posts (and may pass it on to the main window's road), and a
// storage index of the test's own behind the front's storage port.

#include "core/appcontext/ProcessMsg.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ports/LiveFrontPorts.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace fronttest {

// Threads: Post may run on any thread (the front posts from the GUI thread,
// the message thread and the plan runner); the record and the held messages
// are guarded by the tap's mutex, which is never held while a message goes on.
class CPostTap
{
public:
    // Set: every message goes on to this main window's road as well.
    CMainWidget *forwardTo = nullptr;
    // Not 0: a message of this code is dropped, not recorded, and its post fails.
    std::atomic<int> dropCommand{0};

    // A message is recorded before it goes on, so whatever its forwarding
    // sets off on other threads (a reply, a resumed command, a picture)
    // comes after the record: a test that has seen that effect finds the
    // message in Posted(). The record is the message as the front posted it.
    int Post(PROCESS_MSG &msg)
    {
        if (dropCommand != 0 && msg.nCommand == dropCommand)
            return -1;
        {
            QMutexLocker l(&m_mutex);
            if (!forwardTo && msg.nKind == MSG_REQUEST)
                msg.nSeq = ++m_seq;
            m_posted.append(msg);
            if (m_holding) {
                m_held.append(msg);
                return 0;
            }
        }
        return forwardTo ? forwardTo->PostMessage(msg) : 0;
    }
    // Until Release(), messages are recorded but not forwarded, so that the
    // window's modules see none of them yet; Release() forwards them in order,
    // with those posted while it forwards behind them.
    void Hold()
    {
        QMutexLocker l(&m_mutex);
        m_holding = true;
    }
    void Release()
    {
        for (;;) {
            QList<PROCESS_MSG> held;
            {
                QMutexLocker l(&m_mutex);
                if (m_held.isEmpty()) {
                    m_holding = false;
                    return;
                }
                held.swap(m_held);
            }
            for (PROCESS_MSG &msg : held)
                if (forwardTo)
                    forwardTo->PostMessage(msg);
        }
    }
    std::function<int(PROCESS_MSG &)> Poster()
    {
        return [this](PROCESS_MSG &m) { return Post(m); };
    }
    QList<PROCESS_MSG> Posted()
    {
        QMutexLocker l(&m_mutex);
        return m_posted;
    }
    QList<PROCESS_MSG> Of(int command)
    {
        QList<PROCESS_MSG> out;
        for (const PROCESS_MSG &m : Posted())
            if (m.nCommand == command)
                out.append(m);
        return out;
    }
    // The posted codes, in order, joined by spaces.
    QString Codes()
    {
        QStringList codes;
        for (const PROCESS_MSG &m : Posted())
            codes << QString::number(m.nCommand);
        return codes.join(QLatin1Char(' '));
    }
    void Clear()
    {
        QMutexLocker l(&m_mutex);
        m_posted.clear();
    }

private:
    QMutex m_mutex;
    QList<PROCESS_MSG> m_posted;  // guarded by m_mutex
    bool m_holding = false;       // guarded by m_mutex
    QList<PROCESS_MSG> m_held;    // guarded by m_mutex
    unsigned m_seq = 1000;        // guarded by m_mutex
};

// A storage index that keeps what it is given; its clean-up runs until the
// test ends it (EndCleanup), whose end then reaches the connected contexts as
// a queued call, as the real one's queued signal does (so a call queued
// after EndCleanup runs after it).
class CTestStorageIndex : public IStorageIndexPort
{
public:
    bool AddFile(const RECORD_FILE_INFO &file) override
    {
        files.append(file);
        return true;
    }
    quint64 StartRecordCleanup() override
    {
        ++cleanups;
        running = true;
        return ++requests;
    }
    QMetaObject::Connection ConnectCleanupEnded(QObject *context, std::function<void(quint64)> ended) override
    {
        m_ends.push_back({QPointer<QObject>(context), std::move(ended)});
        return QMetaObject::Connection();
    }
    // The clean-up ends, having handled every request so far.
    void EndCleanup()
    {
        running = false;
        handled = requests;
        for (const auto &end : m_ends)
            if (end.first)
                QMetaObject::invokeMethod(end.first.data(), [f = end.second, h = handled] { f(h); },
                                          Qt::QueuedConnection);
    }
    QList<RECORD_FILE_INFO> files;
    int cleanups = 0;
    bool running = false;
    quint64 requests = 0;
    quint64 handled = 0;

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void(quint64)>>> m_ends;
};

} // namespace fronttest
