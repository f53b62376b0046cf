#pragma once
// Named records of the playback commands (402-408) and of the playback
// event notification (CMD_PLAYBACK_EVENT), read from and written to a
// PROCESS_MSG in one place. Fields that a command does not list stay zero.
// Task types are PLAYBACK_TASK_TYPE (devicelayer/sessions/PlaybackStore.h).

#include "core/appcontext/ProcessMsg.h"
#include "core/util/FixedText.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// 403 CMD_START_PLAYBACK.
struct PlaybackStartMsg {
    unsigned taskId = 0;      // nChannel: the task's id in CPlaybackStore
    int taskType = 0;         // nParam2: PLAYBACK_TASK_TYPE
    bool byRange = false;     // nDeviceId: a by-file task plays or downloads its file as a time range
    QString downloadPath;     // szText (UTF-8): the local file of a download

    static PlaybackStartMsg From(const PROCESS_MSG &msg)
    {
        PlaybackStartMsg m;
        m.taskId = unsigned(msg.nChannel);
        m.taskType = msg.nParam2;
        m.byRange = msg.nDeviceId != 0;
        m.downloadPath = FixedTextToString(msg.szText);
        return m;
    }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_START_PLAYBACK;
        msg.nChannel = int(taskId);
        msg.nParam2 = taskType;
        msg.nDeviceId = byRange ? 1 : 0;
        CopyFixedText(msg.szText, downloadPath);
    }
};

// 404 CMD_STOP_PLAYBACK. The module reads the task; the rest comes back
// with the reply to the user interface, which finishes the stop with it.
struct PlaybackStopMsg {
    unsigned taskId = 0;      // nChannel
    int taskType = 0;         // nParam2
    bool local = false;       // nParam3: the next task is a file on the PC
    int partnerWindow = -1;   // nParam4: the paired window, -1 none
    bool end = false;         // nDeviceId: the task ends (no further file)
    unsigned nextTask = 0;    // nParam8: a stored task to open once stopped, 0 none
    int window = -1;          // nParam9: the playback window that showed the task

    static PlaybackStopMsg From(const PROCESS_MSG &msg)
    {
        PlaybackStopMsg m;
        m.taskId = unsigned(msg.nChannel);
        m.taskType = msg.nParam2;
        m.local = msg.nParam3 != 0;
        m.partnerWindow = msg.nParam4;
        m.end = msg.nDeviceId != 0;
        m.nextTask = unsigned(msg.nParam8);
        m.window = msg.nParam9;
        return m;
    }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_STOP_PLAYBACK;
        msg.nChannel = int(taskId);
        msg.nParam2 = taskType;
        msg.nParam3 = local ? 1 : 0;
        msg.nParam4 = partnerWindow;
        msg.nDeviceId = end ? 1 : 0;
        msg.nParam8 = int(nextTask);
        msg.nParam9 = window;
    }
};

// 405 CMD_PAUSE_PLAYBACK: the module toggles the task's pause; the flag
// says which way the user interface meant it.
struct PlaybackPauseMsg {
    unsigned taskId = 0;      // nChannel
    int taskType = 0;         // nParam2
    int partnerWindow = -1;   // nParam4
    bool pause = false;       // nDeviceId: 1 pause, 0 resume
    int window = -1;          // nParam9

    static PlaybackPauseMsg From(const PROCESS_MSG &msg)
    {
        PlaybackPauseMsg m;
        m.taskId = unsigned(msg.nChannel);
        m.taskType = msg.nParam2;
        m.partnerWindow = msg.nParam4;
        m.pause = msg.nDeviceId != 0;
        m.window = msg.nParam9;
        return m;
    }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_PAUSE_PLAYBACK;
        msg.nChannel = int(taskId);
        msg.nParam2 = taskType;
        msg.nParam4 = partnerWindow;
        msg.nDeviceId = pause ? 1 : 0;
        msg.nParam9 = window;
    }
};

// 406 CMD_SEEK_PLAYBACK.
struct PlaybackSeekMsg {
    unsigned taskId = 0;      // nChannel
    int taskType = 0;         // nParam2
    bool restart = false;     // nDeviceId: stop and start the task again at the position
    int position = 0;         // nParam8: per mille of the current file (by-file tasks); a time
                              // task seeks to the play-from time of its stored record
    int window = -1;          // nParam9: the playback window sought (read back with the reply)

    static PlaybackSeekMsg From(const PROCESS_MSG &msg)
    {
        PlaybackSeekMsg m;
        m.taskId = unsigned(msg.nChannel);
        m.taskType = msg.nParam2;
        m.restart = msg.nDeviceId != 0;
        m.position = msg.nParam8;
        m.window = msg.nParam9;
        return m;
    }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SEEK_PLAYBACK;
        msg.nChannel = int(taskId);
        msg.nParam2 = taskType;
        msg.nDeviceId = restart ? 1 : 0;
        msg.nParam8 = position;
        msg.nParam9 = window;
    }
};

// 407 CMD_PLAYBACK_CONTROL: passed to the network SDK's playback control
// unchanged.
struct PlaybackControlMsg {
    unsigned taskId = 0;      // nChannel
    int taskType = 0;         // nParam2: 0 a file task, any other value a time task
    int command = 0;          // nParam3: control command (0 slower, 1 faster)
    int value = 0;            // nParam8: control value (speed steps from normal)

    static PlaybackControlMsg From(const PROCESS_MSG &msg)
    {
        PlaybackControlMsg m;
        m.taskId = unsigned(msg.nChannel);
        m.taskType = msg.nParam2;
        m.command = msg.nParam3;
        m.value = msg.nParam8;
        return m;
    }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_PLAYBACK_CONTROL;
        msg.nChannel = int(taskId);
        msg.nParam2 = taskType;
        msg.nParam3 = command;
        msg.nParam8 = value;
    }
};

// 408 CMD_SET_PLAYBACK_DECODE_PARAM.
struct PlaybackDecodeParamMsg {
    unsigned taskId = 0;      // nChannel
    int taskType = 0;         // nParam2
    intptr_t window = 0;      // nParam5: the window's widget
    intptr_t nativeWindow = 0;  // nParam6: its native window handle

    static PlaybackDecodeParamMsg From(const PROCESS_MSG &msg)
    {
        PlaybackDecodeParamMsg m;
        m.taskId = unsigned(msg.nChannel);
        m.taskType = msg.nParam2;
        m.window = msg.nParam5;
        m.nativeWindow = msg.nParam6;
        return m;
    }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_PLAYBACK_DECODE_PARAM;
        msg.nChannel = int(taskId);
        msg.nParam2 = taskType;
        msg.nParam5 = window;
        msg.nParam6 = nativeWindow;
    }
};

// Events of a playback session (nChannel of CMD_PLAYBACK_EVENT).
enum PLAYBACK_EVENT : int {
    PLAYBACK_EVENT_POSITION = 3,  // value: a by-file playback's or a download's per mille (10000
                                  // finished), or a by-time playback's played time (the range
                                  // end once when it has ended)
    PLAYBACK_EVENT_ERROR = 7,     // a download stopped getting data
};

// Value of PLAYBACK_EVENT_POSITION for a task that has finished.
constexpr int PLAYBACK_POSITION_FINISHED = 10000;

// CMD_PLAYBACK_EVENT (7), a notification to the user interface.
struct PlaybackEventMsg {
    int event = 0;            // nChannel: PLAYBACK_EVENT
    int taskType = 0;         // nParam2
    unsigned taskId = 0;      // nDeviceId
    int value = 0;            // nParam8 (position events only)

    static PlaybackEventMsg From(const PROCESS_MSG &msg)
    {
        PlaybackEventMsg m;
        m.event = msg.nChannel;
        m.taskType = msg.nParam2;
        m.taskId = unsigned(msg.nDeviceId);
        m.value = msg.nParam8;
        return m;
    }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_PLAYBACK_EVENT;
        msg.nKind = MSG_NOTIFY;
        msg.nChannel = event;
        msg.nParam2 = taskType;
        msg.nDeviceId = int(taskId);
        msg.nParam8 = event == PLAYBACK_EVENT_POSITION ? value : 0;
    }
};
