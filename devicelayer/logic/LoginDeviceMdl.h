#pragma once
// The device log-in module (MODULE_LOGIN): logs devices in to their vendor's
// network SDK and out again, keeps the queue of devices that are logged in
// automatically and retries them, and turns what the SDK reports about a
// logged-in device (its messages and the loss of its connection) into
// notifications for the user interface.
//
// Commands: 202 log in (request), 203 queue, 204 unqueue, 205 mark a logged-in
// device as lost, 206 log out (notifications). Sends 1 (log-in state),
// 2 (alarm start or end) and 8 (capabilities changed) to the user interface.
//
// Threads:
// - the module thread (CProcessBase) handles 202-206;
// - the automatic log-in worker ("LoginAutoLogin") serves one queue entry per
//   turn (1 s) while the queue holds one; with the queue empty it sleeps
//   until a device is queued, which it serves at its next turn;
// - the device-message worker ("LoginDevMessage") turns queued device
//   messages into alarm notifications; a queued message wakes it at once,
//   and it sleeps while there is none;
// - the alarm timer ("LoginAlarmTimer") ends held alarms when their hold
//   time is up; it sleeps until the first such end, and while no alarm is
//   held, until an alarm starts;
// - the SDK's callback threads run OnDeviceMessage and OnDeviceDisconnect.
// The three workers wait through the module's clock (core/util/Clock.h) on
// their bells and on the module's stop flag; the destructor sets the flag and
// rings the bells, so that they stop at once.
//
// Locks:
// - m_loginQueueMutex is held for the whole of each log-in attempt, on the
//   module thread and on the automatic log-in worker, so log-ins never run
//   concurrently.
// - Order: m_loginQueueMutex, then m_alarmStatusMutex; never the reverse.
// - m_messageQueueMutex is a leaf: released before m_alarmStatusMutex is
//   taken and never held together with m_loginQueueMutex; the message bell
//   is rung after it is released. The log-in bell is rung under
//   m_loginQueueMutex, the alarm bell under m_alarmStatusMutex (a bell's own
//   mutex is a leaf).
// - Notifications are sent (the hub's inbox mutex) while m_alarmStatusMutex
//   may be held; the data center's and the DDNS client's locks are taken
//   inside these, never the reverse.
// - m_loginsMutex guards the module's own record of its log-ins (a leaf).
// - Shared device records: an attempt works on a copy (CDataCenter::CopyDevice)
//   and writes what it learns (the DDNS answer, the reported capabilities,
//   the handles) through the data center's setters, under its device lock;
//   the log-in handle only while the record still has the log-in data that
//   the attempt used.
// - Passwords are never written to a log.

#include "core/appcontext/MyThread.h"
#include "core/util/Clock.h"
#include "devicelayer/logic/ProcessBase.h"
#include "devicelayer/sdk/DDNSClient.h"

#include <QMutex>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDataCenter;
class CSDKManager;
class CNetSDK;
struct DEVICE_INFO;

// Results of CLoginDeviceMdl::LoginDevice. The checks run in this order: the
// device (-1), its vendor's SDK (-1), already logged in (1), then the log-in.
enum LOGIN_RESULT : int {
    LOGIN_RESULT_DONE = 0,            // logged in now
    LOGIN_RESULT_ALREADY = 1,         // was logged in already
    LOGIN_RESULT_UNAVAILABLE = -1,    // the device, the data center or its SDK is missing
    LOGIN_RESULT_FAILED = -2,         // the log-in failed
};

// Modes of CMD_LOGOUT_DEVICE (nParam2) besides a vendor id.
enum LOGOUT_MODE : int {
    LOGOUT_MODE_LOST = 14,            // after a lost connection: log out and queue again
};

// How long an alarm stays reported before the alarm timer ends it, seconds.
constexpr int ALARM_HOLD_SECONDS = 10;
// Channels of one alarm block.
constexpr int ALARM_CHANNEL_MAX = 32;
// Bytes of one device message.
constexpr int DEVICE_MESSAGE_DATA_MAX = 256;
// Misses counted for a queued device; afterwards it is tried every fifth turn.
constexpr int LOGIN_MISS_LIMIT = 3;
constexpr int LOGIN_TURN_CYCLE = 5;
// Pace of the automatic log-in (one queue entry per turn), ms; also the idle
// turn of the device-message worker when the queues poll (QueuePollingMode).
constexpr int LOGIN_WORKER_TURN_MS = 1000;

// One entry of the automatic log-in queue.
struct LOGIN_QUEUE_ITEM {
    int nDeviceId = 0;
    int nFailures = 0;   // counted misses, 0 to LOGIN_MISS_LIMIT
    int nTurn = 0;       // 0 when queued, then 1 to LOGIN_TURN_CYCLE cyclically

    // One more turn without a log-in.
    void CountMiss();
};

// One message of the SDK's device-message callback waiting for the worker.
struct DEVICE_MESSAGE {
    int nDeviceId = 0;
    int nLoginHandle = 0;
    int nType = 0;                                 // NETSDK_DEVICE_MESSAGE
    std::uint8_t data[DEVICE_MESSAGE_DATA_MAX] = {}; // one state byte per channel
    int nLength = 0;                               // bytes kept, 0 to DEVICE_MESSAGE_DATA_MAX
};

// The alarm state of one alarm type on up to 32 channels.
struct CHANNEL_ALARM_BLOCK {
    std::uint8_t state[ALARM_CHANNEL_MAX] = {};       // last state byte reported, 0 inactive
    std::uint32_t since[ALARM_CHANNEL_MAX] = {};      // time of the last start, s since 1970
    std::uint8_t endReported[ALARM_CHANNEL_MAX] = {}; // 1 once the current alarm's end went out
};

// The alarm state of one device.
struct DEVICE_ALARM_STATUS {
    CHANNEL_ALARM_BLOCK alarmIn;
    CHANNEL_ALARM_BLOCK motion;
    CHANNEL_ALARM_BLOCK videoLoss;
    CHANNEL_ALARM_BLOCK tamper;
    CHANNEL_ALARM_BLOCK diskError;
    std::uint8_t diskFullState = 0;
    std::uint32_t diskFullSince = 0;
    std::uint8_t diskFullEndReported = 0;
    int nDeviceId = 0;
};

// What the module works with; a null member stands for the process-wide
// object (or the system clock and resolver).
struct LOGIN_MODULE_SERVICES {
    CSDKManager *pSdkManager = nullptr;
    CDataCenter *pDataCenter = nullptr;
    CDDNSClient *pDdnsClient = nullptr;
    // Time of the alarm rules and pace of the workers (seconds from NowSecs).
    std::shared_ptr<CClock> clock;
    // Resolves the host name of a device of login type 1.
    CDDNSClient::HostLookup hostLookup;
};

class CLoginDeviceMdl : public CProcessBase
{
public:
    explicit CLoginDeviceMdl(CLogicMdl *hub,
                             const LOGIN_MODULE_SERVICES &services = LOGIN_MODULE_SERVICES());
    ~CLoginDeviceMdl() override;

    int DealWithOneRequest(PROCESS_PACKET *packet) override;
    int DealWithOneNotify(PROCESS_PACKET *packet) override;
    int DealWithOneResponse(PROCESS_PACKET *response, PROCESS_PACKET *request) override;
    // Ends the automatic log-in, device-message and alarm-timer workers.
    bool StopWorkers(const CJoinDeadline &deadline) override;

    // Logs one device in (LOGIN_RESULT); `changed` is set when the log-in
    // changed the device's video or alarm-input channel count.
    int LoginDevice(int deviceId, bool *changed);

    // The SDK log-in mode of a login type.
    static int GetLoginMode(int loginType);
    // Seconds an alarm is held before the alarm timer ends it.
    static int GetAlarmHoldTime(int deviceId, int alarmType);

    // Copies of the queue and of a device's alarm status (for the pages and
    // for tests); false when the device has no status.
    std::vector<LOGIN_QUEUE_ITEM> LoginQueue();
    bool GetAlarmStatus(int deviceId, DEVICE_ALARM_STATUS *out);

    // SDK callbacks (user = the module).
    static void DeviceMessageCallback(std::int32_t loginHandle, std::int32_t type,
                                      const std::uint8_t *data, std::int32_t length, void *user);
    static void DeviceDisconnectCallback(std::int32_t handle, std::int32_t value1,
                                         std::int32_t value2, void *user);
    void OnDeviceMessage(int loginHandle, int type, const std::uint8_t *data, int length);
    void OnDeviceDisconnect(int handle);

private:
    CNetSDK *NetSdk(int fac) const;
    std::vector<CNetSDK *> AllNetSdks() const;
    void InstallCallbacks(bool install);

    int HandelLoginDevice(PROCESS_PACKET *packet);
    void AddToLoginQueue(int deviceId);
    void RemoveFromLoginQueue(int deviceId);
    void HandleUpdateLoginDevice(int deviceId);
    void LogoutDevice(const PROCESS_MSG &msg);
    void LogoutAll();
    // Whether the queue holds the device; m_loginQueueMutex held.
    bool IsQueuedLocked(int deviceId) const;
    // Appends an entry as a device newly queued; m_loginQueueMutex held.
    void QueueLocked(const LOGIN_QUEUE_ITEM &item);
    // Whether the queue holds an entry; with `lastQueuedMs`, also the clock
    // time at which a device was last queued.
    bool HasQueuedLogin(qint64 *lastQueuedMs);
    // Fills `address` (64 bytes) as the SDK gets it; false when it does not fit.
    bool BuildLoginAddress(const DEVICE_INFO &device, char (&address)[64]) const;

    // The module's record of the log-ins it made and has not ended.
    struct LOGIN_RECORD {
        int nHandle = 0;
        int nVendor = 0;   // the vendor whose SDK handed the handle out
    };
    void NoteLogin(int deviceId, int handle, int vendor);
    // The device's log-in; false when there is none.
    bool FindLogin(int deviceId, LOGIN_RECORD *out);
    // Ends the record of the device's log-in if its handle is `handle`.
    void ForgetLogin(int deviceId, int handle);

    void NotifyDeviceLoginState(int deviceId, int loginHandle);
    void NotifyDeviceAlarm(int deviceId, int channel, int alarmType, bool start, std::uint32_t t);
    void NotifyDeviceLoggedIn(int deviceId);
    void SendToUi(PROCESS_PACKET *packet);

    void ResetAlarmStatus(int deviceId);
    void EraseAlarmStatus(int deviceId);

    static int AutoLoginThread(void *arg);
    void AutoLoginLoop();
    void AutoLoginStep();
    static int MessageThread(void *arg);
    void ProcessDeviceMessage();
    void HandleDeviceMessage(const DEVICE_MESSAGE &message);
    static int AlarmTimerThread(void *arg);
    void AlarmTimerLoop();
    void CheckAlarmTimeouts();
    // Clock time (ms) of the first end the alarm timer will report; the
    // largest qint64 when no alarm is held.
    qint64 NextAlarmEndMs();
    // m_alarmStatusMutex held.
    void UpdateAlarmStatus(const DEVICE_MESSAGE &message, int alarmType, CHANNEL_ALARM_BLOCK *block,
                           int channels, std::uint32_t t);

    LOGIN_MODULE_SERVICES m_services;
    CStopFlag m_workerStop;  // set once by the destructor; ends every worker's wait

    CMyThread m_autoLoginThread;
    std::deque<LOGIN_QUEUE_ITEM> m_loginQueue;
    QMutex m_loginQueueMutex;
    std::atomic<bool> m_bAutoLoginStop{false};
    // Rung when a device is queued and at the stop; the worker's wait with
    // the queue empty ends on it.
    CWakeBell m_loginBell;
    qint64 m_lastQueuedMs = 0;   // guarded by m_loginQueueMutex

    CMyThread m_messageThread;
    std::deque<DEVICE_MESSAGE> m_messageQueue;
    QMutex m_messageQueueMutex;
    std::atomic<bool> m_bMessageStop{false};
    // Rung after a message is queued and at the stop; the worker's idle wait
    // (one turn at most) ends on it.
    CWakeBell m_messageBell;

    // The log-ins this module made and has not ended, by device id, with the
    // vendor that handed each out: an edit may move a device to another
    // vendor (its record then holds no handle) before its log-in ends.
    QMutex m_loginsMutex;
    std::map<int, LOGIN_RECORD> m_logins;

    QMutex m_alarmStatusMutex;
    std::map<int, DEVICE_ALARM_STATUS> m_alarmStatus;
    std::atomic<bool> m_bAlarmTimerStop{false};
    // Rung when an alarm starts and at the stop; the timer's wait for the
    // next end ends on it.
    CWakeBell m_alarmBell;
    CMyThread m_alarmTimerThread;
};
