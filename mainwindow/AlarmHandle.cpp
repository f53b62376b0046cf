/*
 * Runs a worker thread that drains a mutex-guarded queue of PROCESS_MSG and turns device alarms
 * into linkage and log events posted to the app context. One process-wide instance is created,
 * fetched and released under g_instanceMutex. PushMessage appends a message and rings m_bell. run
 * re-arms the bell, takes one message, waits when the queue is empty, and handles only
 * CMD_DEVICE_ALARM. Disk alarms are only logged; other alarms clone a matching linkage under the
 * data center's alarm-link lock, push it as a link event, post CMD_ALARM_LINKAGE, and log when
 * noticed with state 1.
 */
#include "mainwindow/AlarmHandle.h"

#include "core/appcontext/AlarmInfo.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "core/util/ThreadJoin.h"
#include "mainwindow/MainWindowLog.h"

#include <QMutexLocker>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcAlarmHandle, "ovx.mainwindow.alarm", QtInfoMsg)

namespace {

QMutex g_instanceMutex;
CAlarmHandle *g_instance = nullptr;  // guarded by g_instanceMutex

// Channel types of an alarm source.
constexpr int kVideoChannel = 0;
// Used for ALARM_TYPE_INPUT; every other alarm type is looked up as a video channel.
constexpr int kAlarmInput = 1;

} // namespace

// `services` counts only on the call that creates the instance; later calls return that instance
// and ignore their argument.
CAlarmHandle *CAlarmHandle::Instance(const ALARM_HANDLE_SERVICES &services)
{
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance)
        g_instance = new CAlarmHandle(services);
    return g_instance;
}

CAlarmHandle *CAlarmHandle::Existing()
{
    QMutexLocker lock(&g_instanceMutex);
    return g_instance;
}

bool CAlarmHandle::Release(bool retired)
{
    CAlarmHandle *handle = nullptr;
    {
        QMutexLocker lock(&g_instanceMutex);
        handle = g_instance;
        // Cleared under the lock before stopping, so Existing returns null from now on and a later
        // Instance call makes a fresh handle.
        g_instance = nullptr;
    }
    if (!handle)
        return true;
    // Stop(-1) waits up to the services' stopTimeoutMs; false means the thread did not end in that
    // time.
    if (!handle->Stop(-1)) {
        // Still inside an alarm: the thread keeps its handle (and what it
        // reaches) until the process ends.
        CCloseDown::KeepAlive(handle, "the alarm thread");
        return false;
    }
    // A stopped handle is deleted only when the caller passes `retired`; otherwise it is kept
    // alive and false is returned.
    if (!retired) {
        // A dispatch of the road still runs in it.
        CCloseDown::KeepAlive(handle, "the alarm handle");
        return false;
    }
    delete handle;
    return true;
}

CAlarmHandle::CAlarmHandle(const ALARM_HANDLE_SERVICES &services) : m_services(services)
{
    if (!m_services.context)
        m_services.context = CAppContext::Instance();
    if (!m_services.clock)
        m_services.clock = CClock::System();
    setObjectName(QStringLiteral("AlarmHandle"));
    // The thread starts here, so every handle that Instance returns is already running.
    Start(QThread::InheritPriority);
}

CAlarmHandle::~CAlarmHandle()
{
    // Owners stop the thread first and delete only a handle whose thread has
    // ended (Release keeps one that has not).
    if (!Stop(-1))
        qFatal("the alarm thread is destroyed while it still runs: its owner did not stop it");
    QMutexLocker lock(&m_queueMutex);
    m_queue.clear();
}

void CAlarmHandle::PushMessage(const PROCESS_MSG &msg)
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_queue.push_back(msg);
    }
    // Rung after the queue lock is released, so the woken thread does not block on that lock.
    m_bell.Ring();
}

int CAlarmHandle::QueuedCount()
{
    QMutexLocker lock(&m_queueMutex);
    return static_cast<int>(m_queue.size());
}

void CAlarmHandle::Start(QThread::Priority priority)
{
    if (isRunning())
        return;
    // Clears an earlier stop, so a thread started again after Stop does not leave its loop at
    // once.
    m_stop.Reset();
    start(priority);
}

bool CAlarmHandle::Stop(int timeoutMs)
{
    {
        QMutexLocker lock(&m_queueMutex);
        // Stop drops messages not yet taken; a message already inside HandleAlarm still runs to
        // its end.
        m_queue.clear();
    }
    m_stop.Stop();
    m_bell.Ring();
    // A negative timeout selects the configured stopTimeoutMs. Release and the destructor take the
    // result as whether the thread ended.
    const int bound = timeoutMs < 0 ? m_services.stopTimeoutMs : timeoutMs;
    return CCloseDown::Deadline(bound).Join(this, "alarm");
}

void CAlarmHandle::run()
{
    // Read once per run, so a change of mode takes effect only on the next start.
    const bool polling = QueuePollingMode();
    while (!m_stop.IsStopped()) {
        // Re-armed before the queue is read: a message pushed after the read
        // rings it again, and the wait below ends at once.
        m_bell.Rearm();
        PROCESS_MSG msg;
        if (TakeMessage(&msg) != 0) {
            if (polling) {
                // In polling mode the wait ends on a stop rather than on the bell, and it lasts at
                // most kQueuePollingTurnMs. For example, if idleSleepMs were 500 and the turn were
                // 50, each empty turn would wait at most 50 ms.
                m_services.clock->WaitFor(std::min(m_services.idleSleepMs, kQueuePollingTurnMs), m_stop);
                continue;
            }
            // A stop set after the read is seen here, or its ring ends the wait.
            if (m_stop.IsStopped())
                break;
            m_services.clock->WaitFor(m_services.idleSleepMs, m_bell);
            continue;
        }
        // Messages with other commands are taken from the queue and dropped.
        if (msg.nCommand == CMD_DEVICE_ALARM)
            HandleAlarm(msg);
    }
}

int CAlarmHandle::TakeMessage(PROCESS_MSG *out)
{
    QMutexLocker lock(&m_queueMutex);
    if (m_queue.empty())
        return -1;
    *out = m_queue.front();
    m_queue.pop_front();
    return 0;
}

void CAlarmHandle::HandleAlarm(const PROCESS_MSG &msg)
{
    // nParam2 holds the alarm type, nParam3 the state and nParam8 the time. Disk alarms are logged
    // whatever their state and skip the device check.
    const int alarmType = msg.nParam2;
    if (alarmType == ALARM_TYPE_DISK_FULL || alarmType == ALARM_TYPE_DISK_ERROR) {
        PostLogRecord(msg.nDeviceId, msg.nChannel, alarmType, msg.nParam8);
        return;
    }
    HandleLinkedAlarm(msg.nDeviceId, msg.nChannel, alarmType, msg.nParam3, msg.nParam8);
}

void CAlarmHandle::HandleLinkedAlarm(int deviceId, int channel, int alarmType, int state, int time)
{
    CDataCenter *dc = DataCenter();
    // An alarm from a device the data center does not know is dropped with no log record.
    if (!dc || !dc->GetDevice(deviceId))
        return;

    // The accept-all setting decides the log record when no linkage matches; a matching linkage
    // forces it on.
    bool notice = AcceptAll();
    if (std::unique_ptr<CAlarmTypeLinkage> clone = FindLinkage(deviceId, channel, alarmType)) {
        notice = true;
        ALARM_LINK_EVENT event;
        event.nDeviceId = deviceId;
        event.nChannel = channel;
        event.nAlarmType = alarmType;
        event.pLinkage = std::move(clone);
        // The context takes the clone with the event. The returned id travels in the linkage
        // message's nChannel field, and the alarm state travels in nParam3.
        const int id = m_services.context->PushAlarmLinkEvent(&event);

        PROCESS_MSG linkage;
        linkage.nCommand = CMD_ALARM_LINKAGE;
        linkage.nKind = MSG_NOTIFY;
        linkage.nChannel = id;
        linkage.nParam3 = state;
        m_services.context->PostEvent(&linkage);
    }
    // Only state 1 is logged. For example, a linked alarm with state 0 still posts its linkage
    // message but writes no log record.
    if (notice && state == 1)
        PostLogRecord(deviceId, channel, alarmType, time);
}

void CAlarmHandle::PostLogRecord(int deviceId, int channel, int alarmType, int time)
{
    PROCESS_MSG record;
    record.nCommand = CMD_LOG_RECORD;
    record.nKind = MSG_NOTIFY;
    record.nDeviceId = deviceId;
    record.nChannel = channel;
    record.nParam2 = alarmType;
    record.nParam8 = time;
    m_services.context->PostEvent(&record);
}

std::unique_ptr<CAlarmTypeLinkage> CAlarmHandle::FindLinkage(int deviceId, int channel, int alarmType)
{
    // For example, ALARM_TYPE_INPUT on channel 3 is looked up as alarm input 3, and any other type
    // on channel 3 as video channel 3.
    const int channelType = alarmType == ALARM_TYPE_INPUT ? kAlarmInput : kVideoChannel;
    if (m_services.findLinkage)
        return m_services.findLinkage(deviceId, channel, channelType, alarmType);
    return CloneAlarmLinkage(DataCenter(), deviceId, channel, channelType, alarmType);
}

bool CAlarmHandle::AcceptAll()
{
    if (m_services.acceptAll)
        return m_services.acceptAll();
    CDataCenter *dc = DataCenter();
    return dc && dc->GetConfigCopy().alarm.bAcceptAll;
}

CDataCenter *CAlarmHandle::DataCenter() const
{
    return m_services.dataCenter ? m_services.dataCenter : CDataCenter::GetInstance();
}

std::unique_ptr<CAlarmTypeLinkage> CloneAlarmLinkage(CDataCenter *dc, int deviceId, int channel, int channelType,
                                                     int alarmType)
{
    constexpr int kShortMax = std::numeric_limits<short>::max();
    constexpr int kShortMin = std::numeric_limits<short>::min();
    // channel and alarmType are narrowed to short below; a value outside that range, such as
    // 40000, would wrap, so it returns null instead.
    if (!dc || channel < kShortMin || channel > kShortMax || alarmType < kShortMin || alarmType > kShortMax)
        return nullptr;
    std::unique_ptr<CAlarmTypeLinkage> clone;
    // The lookup and the copy both happen under the lock, and the caller then uses only the copy
    // after the unlock. No path returns between lock and unlock.
    dc->LockAlarmLink();
    if (CAlarmLinkConfig *config = dc->GetAlarmLinkConfig()) {
        const CAlarmLinkSource *source =
            config->FindSource(deviceId, static_cast<short>(channel), static_cast<short>(channelType));
        const CAlarmTypeLinkage *linkage = source ? source->FindTypeLinkage(static_cast<short>(alarmType)) : nullptr;
        // An empty linkage counts as no match, so it neither posts a linkage nor forces the log
        // record.
        if (linkage && !linkage->IsEmpty())
            clone = linkage->Clone();
    }
    dc->UnlockAlarmLink();
    return clone;
}
