#pragma once
// Owners for the message-road tests: one object that stands in for every
// owner the dispatcher can call (the command fronts, side panel, device page,
// playback window, remote-configuration host and the main window's own port)
// and records each call with the thread it ran on.

#include "core/appcontext/AlarmInfo.h"
#include "core/appcontext/AppContext.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "mainwindow/MainWindowPort.h"
#include "mainwindow/MessageRoad.h"
#include "mainwindow/ports/ConfigureFrontPort.h"
#include "mainwindow/ports/DevicePagePort.h"
#include "mainwindow/ports/LiveVideoFrontPort.h"
#include "mainwindow/ports/PlaybackWindowPort.h"
#include "mainwindow/ports/RemoteConfigHostPort.h"
#include "mainwindow/ports/SidePanelPort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <functional>

namespace roadtest {

struct Call {
    QString owner;          // which call: "live", "live-notify", "side", ...
    PROCESS_MSG request;    // the request of a response (else zero)
    PROCESS_MSG message;    // the response or the notification
    int a = 0, b = 0, c = 0;
    QString text;
    QThread *thread = nullptr;
};

class CRecordingOwners : public ILiveVideoFront,
                         public IConfigureFront,
                         public ISidePanel,
                         public IDevicePage,
                         public IPlaybackWindow,
                         public IRemoteConfigHost,
                         public IMainWindowPort
{
public:
    // Runs on the message thread inside HandleNotify (after the call is
    // recorded), e.g. to call the main window's wrappers from there.
    std::function<void(const PROCESS_MSG &)> onLiveNotify;
    // Set: the live front takes a linkage event out of the context (as the
    // real front does), so it is not left behind.
    CAppContext *linkageContext = nullptr;

    void HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        // Both fronts share this object; the code tells them apart.
        const int code = response.nCommand;
        const bool configure = (code >= CMD_GET_CHANNEL_NAME && code <= CMD_SET_SCREEN_DIVISION) || code == CMD_ALARM_OUTPUT;
        Add(configure ? "configure" : "live", request, response);
    }
    void HandleNotify(const PROCESS_MSG &message) override
    {
        Add("live-notify", {}, message);
        if (message.nCommand == CMD_ALARM_LINKAGE && linkageContext) {
            ALARM_LINK_EVENT event;
            linkageContext->TakeAlarmLinkEvent(static_cast<unsigned>(message.nChannel), &event);
        }
        if (onLiveNotify)
            onLiveNotify(message);
    }
    void OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        Add("side", request, response);
    }
    void OnNotify(const PROCESS_MSG &message) override { Add("side-notify", {}, message); }
    void OnSetNetworkResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        Add("device-net", request, response);
    }
    void OnSetNetworkOverLanResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        Add("device-lan", request, response);
    }
    void SearchResult(int result, int first, int second) override
    {
        Call c = Make("device-search");
        c.a = result, c.b = first, c.c = second;
        Append(c);
    }
    void HandlePlaybackResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        Add("playback", request, response);
    }
    void HandlePlaybackNotify(const PROCESS_MSG &message) override { Add("playback-notify", {}, message); }
    void SetWndMessage(int window, const QString &text) override
    {
        Call c = Make("playback-message");
        c.a = window;
        c.text = text;
        Append(c);
    }
    void OnGetConfigReply(unsigned sequence, int configCommand, int result) override
    {
        Call c = Make("host-get");
        c.a = static_cast<int>(sequence), c.b = configCommand, c.c = result;
        Append(c);
    }
    void OnSetConfigReply(unsigned sequence, int configCommand, int result) override
    {
        Call c = Make("host-set");
        c.a = static_cast<int>(sequence), c.b = configCommand, c.c = result;
        Append(c);
    }
    void InsertAlarmInfo(const PROCESS_MSG &message) override { Add("alarm-notice", {}, message); }
    void InsertOperateInfo(const PROCESS_MSG &message) override { Add("operate-notice", {}, message); }
    void SetWndMessage(int window, int type, const QString &text) override
    {
        Call c = Make("live-message");
        c.a = window, c.b = type;
        c.text = text;
        Append(c);
    }
    void SetAudioVoice(int volume) override
    {
        Call c = Make("volume");
        c.a = volume;
        Append(c);
    }

    // Registers this object in every owner slot of the road.
    void RegisterWith(CMessageRoad &road)
    {
        road.SetLiveVideoFront(this);
        road.SetConfigureFront(this);
        road.SetSidePanel(this);
        road.SetDevicePage(this);
        road.SetPlaybackWindow(this);
        road.SetRemoteConfigHost(this);
    }

    QList<Call> Calls()
    {
        QMutexLocker l(&m_mutex);
        return m_calls;
    }
    QList<Call> CallsOf(const QString &owner)
    {
        QList<Call> out;
        for (const Call &c : Calls())
            if (c.owner == owner)
                out.append(c);
        return out;
    }
    void Clear()
    {
        QMutexLocker l(&m_mutex);
        m_calls.clear();
    }
    // Waits (bounded, processing events) until `pred` holds for a recorded call.
    bool WaitFor(const std::function<bool(const Call &)> &pred, int timeoutMs = 5000)
    {
        QDeadlineTimer bound(timeoutMs);
        for (;;) {
            for (const Call &c : Calls())
                if (pred(c))
                    return true;
            if (bound.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::msleep(1);
        }
    }

private:
    Call Make(const char *owner)
    {
        Call c;
        c.owner = QString::fromLatin1(owner);
        c.thread = QThread::currentThread();
        return c;
    }
    void Add(const char *owner, const PROCESS_MSG &request, const PROCESS_MSG &message)
    {
        Call c = Make(owner);
        c.request = request;
        c.message = message;
        Append(c);
    }
    void Append(const Call &c)
    {
        QMutexLocker l(&m_mutex);
        m_calls.append(c);
    }

    QMutex m_mutex;
    QList<Call> m_calls;
};

} // namespace roadtest
