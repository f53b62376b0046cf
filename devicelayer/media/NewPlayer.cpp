#include "devicelayer/media/NewPlayer.h"

#include "devicelayer/media/DecodeWndEntry.h"
#include "devicelayer/media/FrameMemory.h"
#include "devicelayer/media/VideoRender.h"
#include "devicelayer/media/WndInfo.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

namespace {

QMutex g_factoryMutex;
NewPlayer::RendererFactory g_surfaceFactory;

} // namespace

NewPlayer *NewPlayer::Instance()
{
    static NewPlayer *instance = [] {
        auto *player = new NewPlayer();
        QCoreApplication *app = QCoreApplication::instance();
        if (app && player->thread() != app->thread())
            player->moveToThread(app->thread());
        return player;
    }();
    return instance;
}

NewPlayer::NewPlayer()
    : QObject(nullptr)
{
    connect(this, &NewPlayer::sig_addWindow, this, &NewPlayer::slot_AddWindow);
    connect(this, &NewPlayer::sig_RemovWindow, this, &NewPlayer::slot_RemWindow);
    connect(this, &NewPlayer::sig_PlayWnd, this, &NewPlayer::slot_PlayWnd);
    connect(this, &NewPlayer::sig_PauseWnd, this, &NewPlayer::slot_PauseWnd);
}

NewPlayer::~NewPlayer()
{
    QMap<DECODE_WND_ENTRY *, CWndInfo *> gone;
    {
        QMutexLocker locker(&mutex);
        gone.swap(windows);
    }
    qDeleteAll(gone);
}

int NewPlayer::AddWindow(DECODE_WND_ENTRY *entry)
{
    if (!entry)
        return 0;
    entry->AddRef();
    emit sig_addWindow(entry);
    return 0;
}

int NewPlayer::RemoveWindow(DECODE_WND_ENTRY *entry)
{
    if (!entry)
        return 0;
    // On our own (GUI) thread the removal runs at once, while an add or a
    // start asked for from another thread may still wait in the event queue
    // and would then re-create the window after it. Delivering those first
    // keeps every window's requests in the order they were made.
    if (QThread::currentThread() == thread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    entry->AddRef();
    emit sig_RemovWindow(entry);
    return 0;
}

int NewPlayer::PlayWindow(DECODE_WND_ENTRY *entry)
{
    if (!entry)
        return 0;
    entry->AddRef();
    emit sig_PlayWnd(entry);
    return 0;
}

int NewPlayer::PauseWindow(DECODE_WND_ENTRY *entry, bool flag)
{
    if (entry && flag)
        emit sig_PauseWnd(entry);
    return 0;
}

int NewPlayer::StopWindow(DECODE_WND_ENTRY *entry)
{
    // The map mutex stays held so the window cannot be deleted meanwhile.
    QMutexLocker locker(&mutex);
    CWndInfo *wnd = windows.value(entry, nullptr);
    if (!wnd)
        return -1;
    wnd->Stop();
    return 0;
}

int NewPlayer::SetFrameSize(DECODE_WND_ENTRY *entry, int width, int height)
{
    QMutexLocker locker(&mutex);
    if (CWndInfo *wnd = windows.value(entry, nullptr))
        wnd->SetFrameSize(width, height, &locker);
    return 0;
}

int NewPlayer::InputFrame(DECODE_WND_ENTRY *entry, const unsigned char *frame, int length)
{
    if (!frame)
        return 1;
    QMutexLocker locker(&mutex);
    CWndInfo *wnd = windows.value(entry, nullptr);
    if (!wnd)
        return 1;
    // Hand over hand: PushFrame takes the window mutex; once it has it, the
    // window cannot be deleted (deletion takes that mutex too), so the map
    // mutex is let go for the conversion.
    return wnd->PushFrame(frame, length, &locker);
}

void NewPlayer::SetSelection(DECODE_WND_ENTRY *entry, QPoint from, QPoint to)
{
    QMutexLocker locker(&mutex);
    CWndInfo *wnd = windows.value(entry, nullptr);
    if (wnd && wnd->GetState() != CWndInfo::STATE_STOPPED)
        wnd->SetSelection(from, to);
}

void NewPlayer::SetZoomRect(DECODE_WND_ENTRY *entry, QPoint from, QPoint to, bool on)
{
    QMutexLocker locker(&mutex);
    CWndInfo *wnd = windows.value(entry, nullptr);
    if (!wnd || wnd->GetState() == CWndInfo::STATE_STOPPED)
        return;
    if (on)
        wnd->SetZoomRect(from.x(), from.y(), qMax(to.x(), 0), qMax(to.y(), 0));
    else
        wnd->ClearZoom();
}

void NewPlayer::SetSurfaceRendererFactory(RendererFactory factory)
{
    QMutexLocker locker(&g_factoryMutex);
    g_surfaceFactory = std::move(factory);
}

VideoRender *NewPlayer::CreateSurfaceRenderer()
{
    RendererFactory factory;
    {
        QMutexLocker locker(&g_factoryMutex);
        factory = g_surfaceFactory;
    }
    return factory ? factory() : nullptr;
}

int NewPlayer::WindowCount() const
{
    QMutexLocker locker(&mutex);
    return windows.size();
}

bool NewPlayer::HasWindow(DECODE_WND_ENTRY *entry) const
{
    QMutexLocker locker(&mutex);
    return windows.contains(entry);
}

int NewPlayer::WindowState(DECODE_WND_ENTRY *entry) const
{
    QMutexLocker locker(&mutex);
    CWndInfo *wnd = windows.value(entry, nullptr);
    return wnd ? wnd->GetState() : -1;
}

CWndInfo *NewPlayer::Window(DECODE_WND_ENTRY *entry) const
{
    QMutexLocker locker(&mutex);
    return windows.value(entry, nullptr);
}

void NewPlayer::slot_AddWindow(void *p)
{
    auto *entry = static_cast<DECODE_WND_ENTRY *>(p);
    {
        QMutexLocker locker(&mutex);
        if (!windows.contains(entry))
            windows.insert(entry, new CWndInfo(entry, this));
    }
    entry->Release();
}

void NewPlayer::slot_RemWindow(void *p)
{
    auto *entry = static_cast<DECODE_WND_ENTRY *>(p);
    CWndInfo *wnd = nullptr;
    {
        QMutexLocker locker(&mutex);
        wnd = windows.take(entry);
    }
    const bool removed = wnd != nullptr;
    // Out of the map: no new frame can reach it; the destructor waits for
    // one in progress.
    delete wnd;
    entry->Release();
    // The last window is gone: what its decoding threads freed goes back to
    // the system, so a client that shows no video holds what it held before
    // it showed any.
    if (removed && WindowCount() == 0)
        GiveBackFreedFrameMemory();
}

void NewPlayer::slot_PlayWnd(void *p)
{
    auto *entry = static_cast<DECODE_WND_ENTRY *>(p);
    // Windows are deleted on this thread only, so the pointer stays valid
    // after the map mutex is let go.
    if (CWndInfo *wnd = Window(entry))
        wnd->Start();
    entry->Release();
}

void NewPlayer::slot_PauseWnd(void *p)
{
    // No reference was added for a pause: the entry is only looked up.
    if (CWndInfo *wnd = Window(static_cast<DECODE_WND_ENTRY *>(p)))
        wnd->TogglePause();
}
