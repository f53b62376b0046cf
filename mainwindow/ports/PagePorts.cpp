#include "mainwindow/ports/PagePorts.h"

#include <QThread>

CPagePostBox::CPagePostBox(QObject *page) : m_context(std::make_unique<QObject>()), m_page(page)
{
    if (page)
        m_context->moveToThread(page->thread());
}

CPagePostBox::~CPagePostBox() = default;

void CPagePostBox::Call(std::function<void()> call) const
{
    // The copy of the guard is taken here; it is read only on the page's
    // thread, where the page cannot go while it is read.
    const QPointer<QObject> page = m_page;
    if (QThread::currentThread() == m_context->thread()) {
        if (page)
            call();
        return;
    }
    QMetaObject::invokeMethod(
        m_context.get(),
        [page, call = std::move(call)] {
            if (page)
                call();
        },
        Qt::QueuedConnection);
}

void CPlaybackWindowPort::HandlePlaybackResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    m_box.Call([page = m_page, request, response] { page->HandlePlaybackResponse(request, response); });
}

void CPlaybackWindowPort::HandlePlaybackNotify(const PROCESS_MSG &message)
{
    m_box.Call([page = m_page, message] { page->HandlePlaybackNotify(message); });
}

void CPlaybackWindowPort::SetWndMessage(int window, const QString &text)
{
    m_box.Call([page = m_page, window, text] { page->SetWndMessage(window, text); });
}

void CSidePanelPort::OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    m_box.Call([page = m_page, request, response] { page->OnResponse(request, response); });
}

void CSidePanelPort::OnNotify(const PROCESS_MSG &message)
{
    m_box.Call([page = m_page, message] { page->OnNotify(message); });
}

void CDevicePagePort::OnSetNetworkResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    m_box.Call([page = m_page, request, response] { page->OnSetNetworkResponse(request, response); });
}

void CDevicePagePort::OnSetNetworkOverLanResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    m_box.Call([page = m_page, request, response] { page->OnSetNetworkOverLanResponse(request, response); });
}

void CDevicePagePort::SearchResult(int result, int first, int second)
{
    m_box.Call([page = m_page, result, first, second] { page->SearchResult(result, first, second); });
}

void CAlarmVideoPagePort::OpenWindowVideo(int deviceId, int channel, int value9, int window, bool flag7,
                                          const QString &text, int value3)
{
    m_box.Call([=, page = m_page] { page->OpenWindowVideo(deviceId, channel, value9, window, flag7, text, value3); });
}

void CAlarmVideoPagePort::ShowAlarmLinkage(const ALARM_LINK_EVENT &event)
{
    // The event shares its rule: the copy keeps it.
    m_box.Call([page = m_page, event] { page->ShowAlarmLinkage(event); });
}
