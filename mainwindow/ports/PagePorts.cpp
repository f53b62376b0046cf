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
