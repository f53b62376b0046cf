#pragma once
// Shared set-up of the PTZ panel and PTZ dialog tests: an application
// context of a temporary client tree, devices of chosen vendors in the data
// center, live windows, a road stand-in that records what is posted and what
// reaches the live-video front, replies handed over on a thread of their own
// (as the main window's message thread does), and a marker that shows when
// the GUI thread has run everything queued before it.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"
#include "liveview/PtzServices.h"

#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <thread>

namespace ptztest {

struct PtzCommand {
    int code;
    int stop;
    int speed;   // the context's speed when the command went out
    int preset;  // the context's preset
    int cruise;  // the context's tour
};

// Records everything the panel and the dialogs send.
struct Recorder {
    CAppContext *context = nullptr;
    QList<PROCESS_MSG> posted;
    QList<PtzCommand> commands;
    unsigned nextSeq = 1;

    PTZ_SERVICES Services()
    {
        PTZ_SERVICES s;
        s.context = context;
        s.dataCenter = CDataCenter::GetInstance();
        s.post = [this](PROCESS_MSG &msg) {
            msg.nSeq = nextSeq++;
            posted.append(msg);
            return 0;
        };
        s.sendPtzCommand = [this](int code, int stop, int) {
            commands.append({code, stop, context->nPtzSpeed.load(), context->nPtzPreset.load(),
                             context->nPtzCruise.load()});
        };
        return s;
    }
    int CountPosted(int command) const
    {
        int n = 0;
        for (const PROCESS_MSG &m : posted)
            n += m.nCommand == command ? 1 : 0;
        return n;
    }
};

inline void StoreDevice(int id, int vendor)
{
    DEVICE_INFO d;
    d.nID = id;
    CopyFixedText(d.szDevName, "ptz");
    CopyFixedText(d.szAddress, "127.0.0.31");
    d.nPort = 37777 + id;
    d.nDevFac = vendor;
    d.nTotalChannel = 8;
    CDataCenter::GetInstance()->StoreDevice(d);
}

inline void PlayLive(CAppContext *ctx, int window, int device, int channel)
{
    CPlayWndInfo *wnd = ctx->GetWindow(window);
    wnd->Reset();
    wnd->nState = 1;
    wnd->nPlayStatus = 1;
    wnd->nDeviceId = device;
    wnd->nChannel = channel;
}

inline void StopWindow(CAppContext *ctx, int window)
{
    ctx->GetWindow(window)->Reset();
}

inline PTZ_PRESET_INFO Preset(int channel, int number, const char *name, int speed = 0, int stay = 0)
{
    PTZ_PRESET_INFO p;
    std::memset(&p, 0, sizeof(p));
    p.byChannel = static_cast<std::uint8_t>(channel);
    p.byPresetNo = static_cast<std::uint8_t>(number);
    p.byValue3 = static_cast<std::uint8_t>(speed);
    p.byValue4 = static_cast<std::uint8_t>(stay);
    CopyFixedText(p.szName, sizeof(p.szName), QByteArray(name));
    return p;
}

inline void CachePresets(int device, int channel, const QList<PTZ_PRESET_INFO> &presets)
{
    PTZ_PRESET_BLOCK block;
    std::memset(&block, 0, sizeof(block));
    block.nCount = presets.size();
    for (int i = 0; i < presets.size(); ++i)
        block.stPresets[i] = presets.at(i);
    CDataCenter::GetInstance()->SetPresets(MakeChannelKey(device, channel), block);
}

// A tour point as the tour commands cache it: byte 1 the index, byte 3 the
// speed, byte 4 the stay time.
inline void CacheTourPoint(int device, int channel, int tour, int preset, int stay, int speed, int index)
{
    TOUR_POINT_RECORD rec;
    rec.wChannel = static_cast<std::uint16_t>(channel);
    rec.wTour = static_cast<std::uint16_t>(tour);
    rec.point = Preset(channel, preset, "");
    rec.point.byStayTime = static_cast<std::uint8_t>(index);
    rec.point.byValue3 = static_cast<std::uint8_t>(speed);
    rec.point.byValue4 = static_cast<std::uint8_t>(stay);
    CDataCenter::GetInstance()->AppendTourPoint(MakeChannelKey(device, channel), &rec);
}

// Hands (request, response) to `deliver` on a thread of its own and waits
// for that thread; nothing queued to the GUI thread has run yet on return.
template <typename Deliver>
void ReplyOnMessageThread(const PROCESS_MSG &request, int result, Deliver deliver)
{
    PROCESS_MSG response = request;
    response.nKind = MSG_RESPONSE;
    response.nResult = result;
    std::thread thread([&]() { deliver(request, response); });
    thread.join();
}

// Runs the GUI thread until a marker queued now has run: everything queued
// before it has run too.
inline bool DrainGui(QObject *receiver)
{
    bool done = false;
    QMetaObject::invokeMethod(receiver, [&done]() { done = true; }, Qt::QueuedConnection);
    QDeadlineTimer deadline(5000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done;
}

} // namespace ptztest
