#pragma once
// The logged-in user's alarm-linkage rules (alarmlink.xml) with the lock that
// guards them, for the alarm thread's look-ups. A stand-in kept inside the
// main window until the data center holds the rules itself; its three
// operations have the names the data center's will have, so the alarm thread
// switches over by changing only where it takes them from.
//
// Threads: any; every access to the configuration holds the lock
// (LockAlarmLink / UnlockAlarmLink). Objects reached through
// GetAlarmLinkConfig are valid only while it is held.

#include <QMutex>
#include <QString>

class CAlarmLinkConfig;
class CAlarmTypeLinkage;

class CAlarmLinkRules
{
public:
    static CAlarmLinkRules *Instance();

    CAlarmLinkRules();
    ~CAlarmLinkRules();
    CAlarmLinkRules(const CAlarmLinkRules &) = delete;
    CAlarmLinkRules &operator=(const CAlarmLinkRules &) = delete;

    void LockAlarmLink() { m_mutex.lock(); }
    void UnlockAlarmLink() { m_mutex.unlock(); }
    // The rules; the lock must be held.
    CAlarmLinkConfig *GetAlarmLinkConfig() { return m_config; }

    // Replaces the rules by the file's (under the lock); the loader's result
    // (0 loaded; negative: nothing or part of the file was read).
    int LoadAlarmLinkFile(const QString &path);

private:
    QMutex m_mutex;
    CAlarmLinkConfig *m_config;  // owned; guarded by m_mutex
};

// A copy, owned by the caller, of the rule of an alarm type of one alarm
// source when that rule holds at least one policy; null otherwise. The copy
// is made under the rules' lock, which is released before returning.
CAlarmTypeLinkage *CloneAlarmLinkage(CAlarmLinkRules *rules, int deviceId, int channel, int channelType,
                                     int alarmType);
