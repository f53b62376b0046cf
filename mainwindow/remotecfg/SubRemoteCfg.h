#pragma once
// CSubRemoteCfg: the host of the remote-configuration library
// (libConfigure.so, loaded with dlopen, exports looked up by name). It
// initialises the library with the language file and itself as parent, places
// the library's page over its own area, and answers the library's two
// callbacks: command 0 (the device's capability block) from the data center,
// every other read or write as a request to the configuration module
// (262/263) through the configuration front, waiting for the matching reply.
//
// The library's buffer never travels as an address: the front lends it, with
// its length, through the loan table under the request's sequence number, and
// the host withdraws the loan when its wait ends (answer or time-out), so the
// module writes at most that length and never after the wait.
//
// The wait is a local event loop that holds back user input (painting, timers
// and queued signals go on: video keeps playing; the library's callback must
// answer before it returns, so the loop cannot be avoided). It sleeps until
// the reply's signal or its bound, timeoutMs of the services on their clock
// (an alarm, no polling), answers -1 to the library at the bound, and says
// over the host's page that it waits for the device. A reply matched on the message thread before the posting call
// has returned the sequence number is kept and ends the wait at once.
//
// Threads: construction, the callbacks, SetDevice, ShowConfigWindow and the
// destructor on the GUI thread. OnGetConfigReply/OnSetConfigReply on the main
// window's message thread. Locks: m_mutex (leaf) guards the wait state.

#include "mainwindow/ports/RemoteConfigHostPort.h"
#include "platform/os/DynamicLibrary.h"

#include <QMutex>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CClock;
class QLabel;
class CDataCenter;

struct REMOTE_CFG_SERVICES {
    // Posts 262 / 263 lending `block` (`length` bytes) and answers the
    // request's sequence number (0 when nothing was sent). Empty: the
    // configuration front (CConfigureHandle::Instance()).
    std::function<unsigned(long device, int channel, int command, int extra, void *block, std::size_t length)>
        getConfig;
    std::function<unsigned(long device, int channel, int command, int extra, void *block, std::size_t length)>
        setConfig;
    // Withdraws the loans of a request; empty: the process-wide loan table.
    std::function<void(unsigned sequence)> withdraw;
    CDataCenter *dataCenter = nullptr;   // null: the process-wide one
    std::shared_ptr<CClock> clock;       // null: the system clock
    int timeoutMs = 30000;               // bound of one wait ("remote configuration 30 s")
    // The library; empty: libConfigure.so in the application folder.
    QString libraryPath;
    // The language file handed to the library; empty: the catalogue's file.
    QString languageFile;
};

class CSubRemoteCfg : public QWidget, public IRemoteConfigHost
{
    Q_OBJECT
public:
    // What a callback answers when its wait reaches the bound or nothing
    // could be sent.
    static constexpr int kFailure = -1;

    explicit CSubRemoteCfg(QWidget *parent = nullptr, const REMOTE_CFG_SERVICES &services = REMOTE_CFG_SERVICES());
    ~CSubRemoteCfg() override;

    // Whether the library was loaded and initialised.
    bool LibraryLoaded() const { return m_library != nullptr; }
    QString LibraryError() const { return m_libraryError; }

    // Keeps the device, then asks the library to read its configuration.
    void SetDevice(int device);
    int Device() const { return m_device; }
    // Shows the host, then places the library's page over it.
    void ShowConfigWindow(bool show);

    // The callbacks' work (GUI thread).
    int GetConfig(int command, int channel, intptr_t input, void *buffer, int bufferSize);
    int SetConfig(int command, int channel, intptr_t block, int blockSize);

    // Whether a callback waits now (for tests and the main window).
    bool IsWaiting() const;

    // IRemoteConfigHost (message thread).
    void OnGetConfigReply(unsigned sequence, int configCommand, int result) override;
    void OnSetConfigReply(unsigned sequence, int configCommand, int result) override;

    // The plain callbacks handed to the library; the context is the host.
    static int GetConfigCallback(int command, int channel, intptr_t input, void *buffer, void *context,
                                 int bufferSize);
    static int SetConfigCallback(int command, int channel, intptr_t block, void *context, int blockSize);

signals:
    // A wait can end (its reply was kept).
    void sig_exit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The library's page follows the host's size while it shows.
    void resizeEvent(QResizeEvent *event) override;

private:
    // Arms the wait, posts through `post`, and waits for the reply of the
    // returned sequence number (bounded). Answers the reply's result, or
    // kFailure when nothing was sent or at the bound.
    int RequestAndWait(const std::function<unsigned()> &post);
    void OnReply(unsigned sequence, int result);
    void Withdraw(unsigned sequence);
    // Shows or hides the host's word that it waits for the device.
    void ShowWaiting(bool on);

    REMOTE_CFG_SERVICES m_services;
    LibraryHandle m_library = nullptr;
    QString m_libraryError;
    int m_device = 0;

    QLabel *m_waitingLabel = nullptr;  // over the library's page while a callback waits (GUI thread)

    mutable QMutex m_mutex;
    bool m_armed = false;           // a request is being posted or awaited
    unsigned m_pending = 0;         // its sequence number, 0 until the post returned
    bool m_done = false;            // its reply was kept
    int m_result = 0;               // the result of the last matching reply
    std::map<unsigned, int> m_early;  // replies matched while m_pending was not yet known
};
