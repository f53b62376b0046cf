#pragma once
// What the message thread's dispatcher asks of the main window itself: the
// alarm and operation notices of CMD_LOG_RECORD, the message of a live pane
// whose decoder refused its password, and the volume display. The main
// window (CMainWidget) answers each by emitting one of its signals, which Qt
// delivers on the GUI thread; tests of the road give their own.
//
// Threads: called on the message thread. The records are the dispatcher's.

#include "core/appcontext/ProcessMsg.h"

#include <QString>

class IMainWindowPort
{
public:
    virtual ~IMainWindowPort() = default;
    // CMD_LOG_RECORD whose param 1 is not 10: an alarm notice.
    virtual void InsertAlarmInfo(const PROCESS_MSG &message) = 0;
    // CMD_LOG_RECORD whose param 1 is 10: an operation notice.
    virtual void InsertOperateInfo(const PROCESS_MSG &message) = 0;
    // A message shown in a video pane (type 0 live, 1 alarm video).
    virtual void SetWndMessage(int window, int type, const QString &text) = 0;
    // The volume (0-10) of the active live window's channel.
    virtual void SetAudioVoice(int volume) = 0;
};
