#pragma once
// What a page puts into a callee slot of the message road or the live front
// in its own place: its port.
//
// The road and the front call their owners on the main window's message
// thread, and a slot's setter waits only a bounded time for a call into the
// owner it replaces to end. A page is a widget that may go while such a call
// runs; had it sat in the slot itself, a call that ran past the bound would
// run on in a freed page. So the port takes the call: on the page's own
// thread it calls the page at once; from any other thread it hands the call
// to the page's thread (queued) and returns, and the page, if it still
// exists then, handles it there. The port never touches the page on another
// thread.
//
// The page's owner makes the port and registers it; when the page goes, the
// port is withdrawn from every slot it sits in (RetirePagePort): freed when
// every setter said it was retired, else kept until the process ends
// (CCloseDown::KeepAlive, reported), never freed under a call.
//
// Threads: the interface calls on any thread; construction and retirement on
// the page's thread.

#include "core/util/ThreadJoin.h"
#include "mainwindow/ports/DevicePagePort.h"
#include "mainwindow/ports/LiveFrontPorts.h"
#include "mainwindow/ports/PlaybackWindowPort.h"
#include "mainwindow/ports/SidePanelPort.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// The way from a port to its page: calls on the page's thread, later when
// they come from another thread, and only while the page exists.
class CPagePostBox
{
public:
    explicit CPagePostBox(QObject *page);
    ~CPagePostBox();
    CPagePostBox(const CPagePostBox &) = delete;
    CPagePostBox &operator=(const CPagePostBox &) = delete;

    void Call(std::function<void()> call) const;

private:
    std::unique_ptr<QObject> m_context;  // lives on the page's thread
    QPointer<QObject> m_page;
};

class CPlaybackWindowPort : public IPlaybackWindow
{
public:
    CPlaybackWindowPort(QObject *pageObject, IPlaybackWindow *page) : m_box(pageObject), m_page(page) {}
    void HandlePlaybackResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override;
    void HandlePlaybackNotify(const PROCESS_MSG &message) override;
    void SetWndMessage(int window, const QString &text) override;

private:
    CPagePostBox m_box;
    IPlaybackWindow *const m_page;
};

class CSidePanelPort : public ISidePanel
{
public:
    CSidePanelPort(QObject *pageObject, ISidePanel *page) : m_box(pageObject), m_page(page) {}
    void OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override;
    void OnNotify(const PROCESS_MSG &message) override;

private:
    CPagePostBox m_box;
    ISidePanel *const m_page;
};

class CDevicePagePort : public IDevicePage
{
public:
    CDevicePagePort(QObject *pageObject, IDevicePage *page) : m_box(pageObject), m_page(page) {}
    void OnSetNetworkResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override;
    void OnSetNetworkOverLanResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override;
    void SearchResult(int result, int first, int second) override;

private:
    CPagePostBox m_box;
    IDevicePage *const m_page;
};

class CAlarmVideoPagePort : public IAlarmVideoPort
{
public:
    CAlarmVideoPagePort(QObject *pageObject, IAlarmVideoPort *page) : m_box(pageObject), m_page(page) {}
    void OpenWindowVideo(int deviceId, int channel, int value9, int window, bool flag7, const QString &text,
                         int value3) override;
    void ShowAlarmLinkage(const ALARM_LINK_EVENT &event) override;

private:
    CPagePostBox m_box;
    IAlarmVideoPort *const m_page;
};

// Ends `port` once it has been withdrawn from its slots: `retired` is whether
// every setter said no call of it was left. A port still in use is kept
// until the process ends and reported with `what`.
template <class Port>
void RetirePagePort(std::unique_ptr<Port> port, bool retired, const char *what)
{
    if (!port || retired)
        return;
    CCloseDown::KeepAlive(std::move(port), what);
}
