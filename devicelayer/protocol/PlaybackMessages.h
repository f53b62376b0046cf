#pragma once
// Named records of the playback commands (402-408) and of the playback
// event notification (CMD_PLAYBACK_EVENT), read from and written to a
// PROCESS_MSG in one place. Fields that a command does not list stay zero.
// Task types are PLAYBACK_TASK_TYPE (devicelayer/sessions/PlaybackStore.h).

#include "core/appcontext/ProcessMsg.h"
#include "devicelayer/protocol/MessageFields.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// 403 CMD_START_PLAYBACK.
struct PlaybackStartMsg {
    unsigned taskId = 0;      // the task's id in CPlaybackStore
    int taskType = 0;         // PLAYBACK_TASK_TYPE
    bool byRange = false;     // a by-file task plays or downloads its file as a time range
    QString downloadPath;     // UTF-8: the local file of a download

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.taskId, &PROCESS_MSG::nChannel);
        io(r.taskType, &PROCESS_MSG::nParam2);
        io(r.byRange, &PROCESS_MSG::nDeviceId);
        io(r.downloadPath, &PROCESS_MSG::szText);
    }
    static PlaybackStartMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<PlaybackStartMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_START_PLAYBACK;
        WriteMsgFields(*this, msg);
    }
};

// 404 CMD_STOP_PLAYBACK. The module reads the task; the rest comes back
// with the reply to the user interface, which finishes the stop with it.
struct PlaybackStopMsg {
    unsigned taskId = 0;
    int taskType = 0;
    bool local = false;       // the next task is a file on the PC
    int partnerWindow = -1;   // the paired window, -1 none
    bool end = false;         // the task ends (no further file)
    unsigned nextTask = 0;    // a stored task to open once stopped, 0 none
    int window = -1;          // the playback window that showed the task

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.taskId, &PROCESS_MSG::nChannel);
        io(r.taskType, &PROCESS_MSG::nParam2);
        io(r.local, &PROCESS_MSG::nParam3);
        io(r.partnerWindow, &PROCESS_MSG::nParam4);
        io(r.end, &PROCESS_MSG::nDeviceId);
        io(r.nextTask, &PROCESS_MSG::nParam8);
        io(r.window, &PROCESS_MSG::nParam9);
    }
    static PlaybackStopMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<PlaybackStopMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_STOP_PLAYBACK;
        WriteMsgFields(*this, msg);
    }
};

// 405 CMD_PAUSE_PLAYBACK: the module toggles the task's pause; the flag
// says which way the user interface meant it.
struct PlaybackPauseMsg {
    unsigned taskId = 0;
    int taskType = 0;
    int partnerWindow = -1;
    bool pause = false;       // 1 pause, 0 resume
    int window = -1;

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.taskId, &PROCESS_MSG::nChannel);
        io(r.taskType, &PROCESS_MSG::nParam2);
        io(r.partnerWindow, &PROCESS_MSG::nParam4);
        io(r.pause, &PROCESS_MSG::nDeviceId);
        io(r.window, &PROCESS_MSG::nParam9);
    }
    static PlaybackPauseMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<PlaybackPauseMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_PAUSE_PLAYBACK;
        WriteMsgFields(*this, msg);
    }
};

// 406 CMD_SEEK_PLAYBACK.
struct PlaybackSeekMsg {
    unsigned taskId = 0;
    int taskType = 0;
    bool restart = false;     // stop and start the task again at the position
    int position = 0;         // per mille of the current file (by-file tasks); a time
                              // task seeks to the play-from time of its stored record
    int window = -1;          // the playback window sought (read back with the reply)

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.taskId, &PROCESS_MSG::nChannel);
        io(r.taskType, &PROCESS_MSG::nParam2);
        io(r.restart, &PROCESS_MSG::nDeviceId);
        io(r.position, &PROCESS_MSG::nParam8);
        io(r.window, &PROCESS_MSG::nParam9);
    }
    static PlaybackSeekMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<PlaybackSeekMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SEEK_PLAYBACK;
        WriteMsgFields(*this, msg);
    }
};

// 407 CMD_PLAYBACK_CONTROL: passed to the network SDK's playback control
// unchanged.
struct PlaybackControlMsg {
    unsigned taskId = 0;
    int taskType = 0;         // 0 a file task, any other value a time task
    int command = 0;          // control command (0 slower, 1 faster)
    int value = 0;            // control value (speed steps from normal)

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.taskId, &PROCESS_MSG::nChannel);
        io(r.taskType, &PROCESS_MSG::nParam2);
        io(r.command, &PROCESS_MSG::nParam3);
        io(r.value, &PROCESS_MSG::nParam8);
    }
    static PlaybackControlMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<PlaybackControlMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_PLAYBACK_CONTROL;
        WriteMsgFields(*this, msg);
    }
};

// 408 CMD_SET_PLAYBACK_DECODE_PARAM.
struct PlaybackDecodeParamMsg {
    unsigned taskId = 0;
    int taskType = 0;
    intptr_t window = 0;      // the window's widget
    intptr_t nativeWindow = 0;  // its native window handle

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.taskId, &PROCESS_MSG::nChannel);
        io(r.taskType, &PROCESS_MSG::nParam2);
        io(r.window, &PROCESS_MSG::nParam5);
        io(r.nativeWindow, &PROCESS_MSG::nParam6);
    }
    static PlaybackDecodeParamMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<PlaybackDecodeParamMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_PLAYBACK_DECODE_PARAM;
        WriteMsgFields(*this, msg);
    }
};

// Events of a playback session (nChannel of CMD_PLAYBACK_EVENT).
enum PLAYBACK_EVENT : int {
    PLAYBACK_EVENT_POSITION = 3,  // value: a by-file playback's or a download's per mille (10000
                                  // finished), or a by-time playback's played time (the range
                                  // end once when it has ended)
    PLAYBACK_EVENT_ERROR = 7,     // a download failed (reason: PLAYBACK_ERROR_REASON)
};

// Why a download failed (the reason of PLAYBACK_EVENT_ERROR).
enum PLAYBACK_ERROR_REASON : int {
    PLAYBACK_ERROR_UNKNOWN = 0,
    PLAYBACK_ERROR_NO_DATA = 1,     // no data at all within the first-data bound of its start
    PLAYBACK_ERROR_STALLED = 2,     // data stopped for the time-out at 900 per mille or less
    PLAYBACK_ERROR_NOT_PLACED = 3,  // finished, but the file could not be moved into place
};

// Value of PLAYBACK_EVENT_POSITION for a task that has finished.
constexpr int PLAYBACK_POSITION_FINISHED = 10000;

// CMD_PLAYBACK_EVENT (7), a notification to the user interface.
struct PlaybackEventMsg {
    int event = 0;            // PLAYBACK_EVENT
    int taskType = 0;
    unsigned taskId = 0;
    int value = 0;            // position events only
    int reason = 0;           // error events only: PLAYBACK_ERROR_REASON

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.event, &PROCESS_MSG::nChannel);
        io(r.taskType, &PROCESS_MSG::nParam2);
        io(r.taskId, &PROCESS_MSG::nDeviceId);
        io(r.value, &PROCESS_MSG::nParam8);
        io(r.reason, &PROCESS_MSG::nParam3);
    }
    static PlaybackEventMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<PlaybackEventMsg>(msg); }
    // Always a notification; the value travels with position events only,
    // the reason with error events only.
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_PLAYBACK_EVENT;
        msg.nKind = MSG_NOTIFY;
        WriteMsgFields(*this, msg);
        if (event != PLAYBACK_EVENT_POSITION)
            msg.nParam8 = 0;
        if (event != PLAYBACK_EVENT_ERROR)
            msg.nParam3 = 0;
    }
};
