#pragma once
// SIGTERM and SIGINT as a request to close, delivered on the thread that owns
// the watcher (the GUI thread): the handler only writes the signal number to
// a pipe, and a socket notifier reads it there and emits
// sig_terminationRequested. The client closes its main window on it without
// a question.
//
// One watcher at a time: a second one installs nothing (IsInstalled false).
// The destructor puts the earlier handlers back.
//
// Threads: create, use and destroy on one thread with an event loop; the
// handler itself is async-signal-safe (write only).

#include <QObject>

#include <csignal>

class QSocketNotifier;

class CTerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit CTerminationSignals(QObject *parent = nullptr);
    ~CTerminationSignals() override;

    bool IsInstalled() const { return m_bInstalled; }

signals:
    void sig_terminationRequested(int signo);

private:
    void ReadPipe();

    bool m_bInstalled = false;
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previousTerm;
    struct sigaction m_previousInt;
};
