#pragma once
// A UI callback for tests: keeps every message the hub hands to the user
// interface, for look-ups from the test thread.

#include "devicelayer/logic/ProcessBase.h"

#include <QList>
#include <QMutex>

#include <functional>

struct UiLog {
    QMutex mutex;
    QList<PROCESS_MSG> messages;

    static int Callback(PROCESS_PACKET *packet, void *user)
    {
        auto *log = static_cast<UiLog *>(user);
        QMutexLocker l(&log->mutex);
        log->messages.append(packet->msg);
        return 0;
    }

    QList<PROCESS_MSG> Find(const std::function<bool(const PROCESS_MSG &)> &pred)
    {
        QMutexLocker l(&mutex);
        QList<PROCESS_MSG> out;
        for (const PROCESS_MSG &m : messages)
            if (pred(m))
                out.append(m);
        return out;
    }

    QList<PROCESS_MSG> OfCommand(int command, int kind = MSG_NOTIFY)
    {
        return Find([=](const PROCESS_MSG &m) { return m.nCommand == command && m.nKind == kind; });
    }

    void Clear()
    {
        QMutexLocker l(&mutex);
        messages.clear();
    }
};
