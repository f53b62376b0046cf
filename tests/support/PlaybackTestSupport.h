#pragma once
// Shared pieces of the playback window's tests: the playback front over a
// tap of its posts (no decode channels), the prompts the common prompt box
// would show, and the way the message thread hands a message over.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/language/InitLanguage.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/sessions/PlaybackStore.h"
#include "platform/os/DiskSpace.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "support/FrontTestSupport.h"
#include "uikit/TipsDlg.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace playbacktest {

// Every disk reads as full from now on (4 KiB free of 1 TiB), until
// SetDiskSpaceSource({}) gives the real figures back.
inline void FillEveryDisk()
{
    SetDiskSpaceSource([](const QString &, DISK_SPACE_INFO *info) {
        info->totalBytes = quint64(1) << 40;
        info->freeBytes = 4096;
        return true;
    });
}

// A search result over its own copy of `files`.
inline ZR_Record_Result_Info Result(const std::vector<RECORD_FILE_INFO> &files)
{
    ZR_Record_Result_Info r;
    r.files = std::make_shared<const std::vector<RECORD_FILE_INFO>>(files);
    r.nFileCount = int(files.size());
    return r;
}

inline QString Text(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

// Runs `call` on a thread of its own, as the message thread would.
inline void OnOtherThread(const std::function<void()> &call)
{
    std::thread t(call);
    t.join();
}

// Processes the calls queued to `target` so far: a marker posted behind them
// runs last. False when it did not run within the bound.
inline bool Drain(QObject *target, int timeoutMs = 5000)
{
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(target, [done] { *done = true; }, Qt::QueuedConnection);
    QDeadlineTimer bound(timeoutMs);
    while (!*done && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return *done;
}

// The module's answer to the start of download `transfer` (`result` 0: it
// started), handed to the playback window `window` from a thread of its own
// as the message thread does, and handled. False when no start of it was
// tapped or the handling did not come.
template <class Window>
bool AnswerStart(Window *window, fronttest::CPostTap &tap, unsigned transfer, int result)
{
    PROCESS_MSG request;
    bool found = false;
    for (const PROCESS_MSG &m : tap.Of(CMD_START_PLAYBACK))
        if (PlaybackStartMsg::From(m).taskId == transfer) {
            request = m;
            found = true;
        }
    if (!found)
        return false;
    PROCESS_MSG reply = request;
    reply.nKind = MSG_RESPONSE;
    reply.nResult = result;
    OnOtherThread([window, request, reply] { window->HandlePlaybackResponse(request, reply); });
    return Drain(window);
}

// A playback event handed to `window` the same way, and handled.
template <class Window>
bool HandOverEvent(Window *window, const PlaybackEventMsg &event)
{
    PROCESS_MSG msg;
    event.To(msg);
    OnOtherThread([window, msg] { window->HandlePlaybackNotify(msg); });
    return Drain(window);
}

// The registered playback front over a tap of its posts, without decode
// channels; the nine playback records emptied and pane 0 active.
class CFrontFixture
{
public:
    std::unique_ptr<fronttest::CPostTap> tap;
    CPlaybackHandle *front = nullptr;
    std::atomic<int> soundStops{0};

    void SetUp(CAppContext *context)
    {
        tap = std::make_unique<fronttest::CPostTap>();
        PLAYBACK_FRONT_SERVICES services;
        services.context = context;
        services.poster = tap->Poster();
        services.stopAllSound = [this] {
            ++soundStops;
            return true;
        };
        services.channel = [](int) { return nullptr; };
        front = CPlaybackHandle::Create(services);
        for (int i = 0; i < CPlaybackHandle::kWindows; ++i)
            context->GetPlaybackWindow(i)->Reset();
        context->nActivePlaybackWnd = 0;
        soundStops = 0;
    }
    void TearDown()
    {
        CPlaybackHandle::Release();
        front = nullptr;
        tap.reset();
    }
};

// Answers every prompt box with OK and keeps its text and the skin icon it
// showed ("Warning_tip", "Info_tip"; empty for none or another picture).
class CPromptLog
{
public:
    QStringList texts;
    QStringList pictures;
    void Install()
    {
        TipsDlg::SetAnswerer([this](TipsDlg &box) {
            texts.append(box.TextLabel()->text());
            const QImage::Format f = QImage::Format_ARGB32_Premultiplied;
            const QImage shown = box.PictureLabel()->pixmap(Qt::ReturnByValue).toImage().convertToFormat(f);
            QString name;
            for (const char *icon : {"Warning_tip", "Info_tip"}) {
                const QImage skin(CAppContext::Instance()->GetIconPath(QLatin1String(icon), QStringLiteral("MainWnd")));
                if (!shown.isNull() && shown == skin.convertToFormat(f))
                    name = QLatin1String(icon);
            }
            pictures.append(name);
            return 1;
        });
    }
    void Clear()
    {
        texts.clear();
        pictures.clear();
    }
};

} // namespace playbacktest
