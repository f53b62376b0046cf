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
// the page's thread. Locks: none of their own; a call from another thread
// waits in the page thread's event queue.

#include "core/util/ThreadJoin.h"
#include "mainwindow/ports/DevicePagePort.h"
#include "mainwindow/ports/LiveFrontPorts.h"
#include "mainwindow/ports/PlaybackWindowPort.h"
#include "mainwindow/ports/SidePanelPort.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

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

// What the four ports below share: the way to the page and the page. Each
// port overrides its interface's calls with one Forward each, which hands the
// call, its arguments copied, to the page through the box.
template <class I>
class CPagePort : public I
{
public:
    CPagePort(QObject *pageObject, I *page) : m_box(pageObject), m_page(page) {}

protected:
    // `call(page)` on the page's thread, while the page exists.
    template <class F>
    void Forward(F call) const
    {
        m_box.Call([page = m_page, call = std::move(call)] { call(page); });
    }

private:
    CPagePostBox m_box;
    I *const m_page;
};

class CPlaybackWindowPort : public CPagePort<IPlaybackWindow>
{
public:
    using CPagePort::CPagePort;
    void HandlePlaybackResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        Forward([=](auto *page) { page->HandlePlaybackResponse(request, response); });
    }
    void HandlePlaybackNotify(const PROCESS_MSG &message) override
    {
        Forward([=](auto *page) { page->HandlePlaybackNotify(message); });
    }
    void SetWndMessage(int window, const QString &text) override
    {
        Forward([=](auto *page) { page->SetWndMessage(window, text); });
    }
};

class CSidePanelPort : public CPagePort<ISidePanel>
{
public:
    using CPagePort::CPagePort;
    void OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        Forward([=](auto *page) { page->OnResponse(request, response); });
    }
    void OnNotify(const PROCESS_MSG &message) override
    {
        Forward([=](auto *page) { page->OnNotify(message); });
    }
};

class CDevicePagePort : public CPagePort<IDevicePage>
{
public:
    using CPagePort::CPagePort;
    void OnSetNetworkResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        Forward([=](auto *page) { page->OnSetNetworkResponse(request, response); });
    }
    void OnSetNetworkOverLanResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        Forward([=](auto *page) { page->OnSetNetworkOverLanResponse(request, response); });
    }
    void SearchResult(int result, int first, int second) override
    {
        Forward([=](auto *page) { page->SearchResult(result, first, second); });
    }
};

class CAlarmVideoPagePort : public CPagePort<IAlarmVideoPort>
{
public:
    using CPagePort::CPagePort;
    void OpenWindowVideo(int deviceId, int channel, int value9, int window, bool flag7, const QString &text,
                         int value3) override
    {
        Forward([=](auto *page) { page->OpenWindowVideo(deviceId, channel, value9, window, flag7, text, value3); });
    }
    // The event shares its rule: the copy keeps it.
    void ShowAlarmLinkage(const ALARM_LINK_EVENT &event) override
    {
        Forward([=](auto *page) { page->ShowAlarmLinkage(event); });
    }
};

// Ends `port` once it has been withdrawn from its slots: `retired` is whether
// every setter said no call of it was left. A port still in use is kept
// until the process ends and reported with `what`.
template <class Port>
void RetirePagePort(std::unique_ptr<Port> port, bool retired, const char *what)
{
    if (!retired)
        CCloseDown::KeepAlive(std::move(port), what);
}
