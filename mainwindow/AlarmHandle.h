#pragma once
// CAlarmHandle: the alarm queue thread. The message thread hands it every
// device alarm (CMD_DEVICE_ALARM); the thread takes them one at a time,
// oldest first, and decides from the alarm-linkage rules whether an alarm
// has linkage actions and whether it is noticed, then stores up to two
// notifications straight into the application context's event store, where
// the message thread picks them up like any other:
// - disk full (4) and disk error (5): CMD_LOG_RECORD for the start and for
//   the end, whatever the rules;
// - every other type: the rule of the alarm's source (device, channel and
//   channel type: 1 alarm input for alarm type 0, 0 video channel otherwise)
//   for the alarm type; when it holds a policy, an ALARM_LINK_EVENT with a
//   copy of the rule is stored and CMD_ALARM_LINKAGE (param 0 the event id,
//   param 2 the state) posted, for starts and ends; a start is then noticed
//   (CMD_LOG_RECORD), as is any start while all alarms are accepted. Alarms
//   of devices the data center does not know are dropped.
//
// Threads: PushMessage on the message thread; the thread body (run) on the
// alarm thread; Start, Stop, Instance and Release on the GUI thread.
// Locks: m_queueMutex guards the queue only, held while a message is
// appended, taken or the queue cleared; the bell is rung after it is
// released, and no lock is held while the thread waits or handles an alarm. The rules are read under the data
// center's alarm-link lock, never together with m_queueMutex; the posts go
// through the context's stores, whose mutexes are leaves.

#include "core/appcontext/ProcessMsg.h"
#include "core/util/Clock.h"

#include <QMutex>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>

class CAlarmTypeLinkage;
class CAppContext;
class CDataCenter;

// Alarm types of CMD_DEVICE_ALARM (param 1).
enum ALARM_TYPE : int {
    ALARM_TYPE_INPUT = 0,
    ALARM_TYPE_MOTION = 1,
    ALARM_TYPE_TAMPER = 2,
    ALARM_TYPE_VIDEO_LOSS = 3,
    ALARM_TYPE_DISK_FULL = 4,
    ALARM_TYPE_DISK_ERROR = 5,
    ALARM_TYPE_SOUND = 6,
    ALARM_TYPE_DISCONNECT = 7,
};

struct ALARM_HANDLE_SERVICES {
    // Where the events go; null: CAppContext::Instance().
    CAppContext *context = nullptr;
    // Who knows the devices and the accept-all setting; null: the
    // process-wide data center.
    CDataCenter *dataCenter = nullptr;
    // Paces the idle thread; null: the system clock.
    std::shared_ptr<CClock> clock;
    // A copy of the rule of (device, channel, channel type, alarm type) when
    // it holds a policy, else null; empty: the user's rules in the data
    // center (CloneAlarmLinkage).
    std::function<std::unique_ptr<CAlarmTypeLinkage>(int device, int channel, int channelType, int alarmType)>
        findLinkage;
    // Whether every alarm start is noticed; empty: the data center's setting.
    std::function<bool()> acceptAll;
    // Longest idle wait of the thread, ms: with the queue empty it sleeps
    // until a message is pushed or a stop requested (either ends the wait at
    // once) and looks again after this long at the latest.
    int idleSleepMs = 1000;
    // Bound of Stop(-1), ms.
    int stopTimeoutMs = 5000;
};

// A copy of the rule of an alarm type of one alarm source in the data
// center's rules when that rule holds at least one policy; null otherwise.
// The copy is made under the alarm-link lock, which is released before
// returning.
std::unique_ptr<CAlarmTypeLinkage> CloneAlarmLinkage(CDataCenter *dc, int deviceId, int channel, int channelType,
                                                     int alarmType);

class CAlarmHandle : public QThread
{
public:
    // The program's alarm thread, created (and started) on the first call
    // with `services`; later calls return it unchanged. Call it first on the
    // GUI thread at start-up.
    static CAlarmHandle *Instance(const ALARM_HANDLE_SERVICES &services = ALARM_HANDLE_SERVICES());
    // The program's alarm thread, or null; never creates it.
    static CAlarmHandle *Existing();
    // Stops the program's alarm thread and clears the pointer; deletes it
    // when the thread has ended. A thread that has not ended (inside an
    // alarm) is reported and kept, with what it uses, until the process
    // ends: false. `retired` false (the road's setter could not retire it:
    // a dispatch still runs in it) keeps it too, thread stopped: false.
    static bool Release(bool retired = true);

    // Starts the thread at once.
    explicit CAlarmHandle(const ALARM_HANDLE_SERVICES &services = ALARM_HANDLE_SERVICES());
    // Stop(-1). The owner deletes only a handle whose thread has ended; one
    // still running here ends the process with that reason.
    ~CAlarmHandle() override;

    // Appends a copy of the message; returns at once.
    void PushMessage(const PROCESS_MSG &msg);
    // Number of queued messages.
    int QueuedCount();

    virtual void Start(QThread::Priority priority = QThread::InheritPriority);
    // Empties the queue (queued alarms are discarded), sets the stop flag
    // (an idle wait ends at once) and joins the thread: within `timeoutMs`,
    // or the stop bound when negative, or the close-down's deadline while
    // one runs. True when the thread has ended; false, reported, when it has
    // not.
    virtual bool Stop(int timeoutMs);

protected:
    void run() override;

private:
    // Moves the oldest message to `out`: 0, or -1 when the queue is empty.
    int TakeMessage(PROCESS_MSG *out);
    void HandleAlarm(const PROCESS_MSG &msg);
    void HandleLinkedAlarm(int deviceId, int channel, int alarmType, int state, int time);
    void PostLogRecord(int deviceId, int channel, int alarmType, int time);
    std::unique_ptr<CAlarmTypeLinkage> FindLinkage(int deviceId, int channel, int alarmType);
    bool AcceptAll();
    CDataCenter *DataCenter() const;

    ALARM_HANDLE_SERVICES m_services;
    CStopFlag m_stop;
    CWakeBell m_bell;  // rung after a push and at the stop
    QMutex m_queueMutex;
    std::deque<PROCESS_MSG> m_queue;  // guarded by m_queueMutex
};
