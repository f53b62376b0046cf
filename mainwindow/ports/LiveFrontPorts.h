#pragma once
// What the live-video command front asks of the pages and services above or
// beside it: the e-map window, the alarm-video pop-up and the storage index
// of local recordings and pictures. Each is installed by its owner (the
// wiring at start-up) and may be absent; the front then skips that step.
//
// Threads: the e-map and alarm-video calls come from the main window's
// message thread; an implementation copies what it needs before it returns
// and reaches its widgets only through queued calls. The storage-index calls
// come from the message thread (AddFile, StartRecordCleanup) and from the GUI
// thread, which starts recordings (StartRecordCleanup, ConnectCleanupEnded).

#include "core/appcontext/AlarmInfo.h"
#include "platform/sdkabi/NetSdkTypes.h"

#include <QMetaObject>
#include <QString>

#include <functional>

class QObject;

class IEmapAlarmPort
{
public:
    virtual ~IEmapAlarmPort() = default;
    // An alarm start (state 1) or end of a channel (kind 1 for alarm types
    // other than 0, else 0).
    virtual void PostAlarm(int deviceId, int channel, int kind, int state) = 0;
    // The device went off line: its hot spots stop blinking.
    virtual void PostDeviceOffline(int deviceId, int alarmInputs) = 0;
};

class IAlarmVideoPort
{
public:
    virtual ~IAlarmVideoPort() = default;
    // Opens a channel in alarm-video pane `window` (a parked open resumed
    // after its device logged in); the values are those the pane parked.
    virtual void OpenWindowVideo(int deviceId, int channel, int value9, int window, bool flag7,
                                 const QString &text, int value3) = 0;
    // Carries out an alarm start's linkage. The event shares its rule, which
    // nobody changes: keep the pointer to use it later.
    virtual void ShowAlarmLinkage(const ALARM_LINK_EVENT &event) = 0;
};

class IStorageIndexPort
{
public:
    virtual ~IStorageIndexPort() = default;
    // Adds a local recording or picture to the index.
    virtual bool AddFile(const RECORD_FILE_INFO &file) = 0;
    // Starts the clean-up of manual recordings unless it runs; returns at
    // once, with the request's number.
    virtual quint64 StartRecordCleanup() = 0;
    // Calls `ended` on `context`'s thread at each end of the clean-up, with
    // the number of the last request it has handled; the connection goes
    // with `context`.
    virtual QMetaObject::Connection ConnectCleanupEnded(QObject *context, std::function<void(quint64)> ended) = 0;
};
