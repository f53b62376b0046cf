#pragma once
// Named records of the live-video and log-in messages that the live-video
// command front sends and reads and that carry more than two parameters: the
// one place that says which PROCESS_MSG field carries what for the front.
// From(msg) reads a message; To(msg) sets nCommand and the named fields and
// leaves every other field (nKind, nSeq, ...) as it is.
//
// The records live in namespace livefront so that they stand beside the live
// module's own records without clashing; field positions are the same.
//
// Window fields are values: the widget and the native window handle travel
// as pointer-wide integers; 0 is no window.
//
// Threads: plain values, no shared state.

#include "core/appcontext/ProcessMsg.h"

#include <cstdint>

namespace livefront {

// Window kinds (CPlayWndInfo::nOpenPurpose and the kind argument of opens).
enum WINDOW_KIND : int {
    WINDOW_KIND_LIVE = 1,   // live pane opened by the operator
    WINDOW_KIND_ALARM = 2,  // alarm-video pane
    WINDOW_KIND_PLAN = 3,   // live pane opened by a monitor plan
};

// 152 CMD_CLOSE_VIDEO_BY_WND (request).
struct CloseVideoByWndMsg {
    int deviceId = 0;               // nDeviceId
    int channel = 0;                // nChannel
    int windowNumber = 0;           // nParam2
    int stopRecord = 0;             // nParam3: the window's recording flag
    int windowKind = 0;             // nParam4: WINDOW_KIND
    std::intptr_t window = 0;       // nParam5: the window's widget
    static CloseVideoByWndMsg From(const PROCESS_MSG &m)
    {
        CloseVideoByWndMsg r;
        r.deviceId = m.nDeviceId;
        r.channel = m.nChannel;
        r.windowNumber = m.nParam2;
        r.stopRecord = m.nParam3;
        r.windowKind = m.nParam4;
        r.window = m.nParam5;
        return r;
    }
    void To(PROCESS_MSG &m) const
    {
        m.nCommand = CMD_CLOSE_VIDEO_BY_WND;
        m.nDeviceId = deviceId;
        m.nChannel = channel;
        m.nParam2 = windowNumber;
        m.nParam3 = stopRecord;
        m.nParam4 = windowKind;
        m.nParam5 = window;
    }
};

// 154 CMD_CLOSE_DEVICE_VIDEOS (request).
struct CloseDeviceVideosMsg {
    int deviceId = 0;               // nDeviceId
    int logoutAfter = 0;            // nChannel: non-zero: the reply posts the log-out
    int logoutMode = 0;             // nParam2: copied into the log-out (vendor of a deleted device)
    int loginHandle = 0;            // nParam8: copied into the log-out
    static CloseDeviceVideosMsg From(const PROCESS_MSG &m)
    {
        CloseDeviceVideosMsg r;
        r.deviceId = m.nDeviceId;
        r.logoutAfter = m.nChannel;
        r.logoutMode = m.nParam2;
        r.loginHandle = m.nParam8;
        return r;
    }
    void To(PROCESS_MSG &m) const
    {
        m.nCommand = CMD_CLOSE_DEVICE_VIDEOS;
        m.nDeviceId = deviceId;
        m.nChannel = logoutAfter;
        m.nParam2 = logoutMode;
        m.nParam8 = loginHandle;
    }
};

// 160 CMD_OPEN_VIDEO (notification), also the record parked behind a log-in.
// The alarm-video pane parks further values of its own in nParam4 (param 3),
// nParam8 (param 7), nParam10 (param 9) and szText.
struct OpenVideoMsg {
    int deviceId = 0;               // nDeviceId
    int channel = 0;                // nChannel
    int streamType = 0;             // nParam2: 1 main, 2 sub
    int windowKind = 0;             // nParam3: WINDOW_KIND
    std::intptr_t window = 0;       // nParam5: the window's widget
    std::intptr_t nativeWindow = 0; // nParam6
    int windowIndex = 0;            // nParam9
    static OpenVideoMsg From(const PROCESS_MSG &m)
    {
        OpenVideoMsg r;
        r.deviceId = m.nDeviceId;
        r.channel = m.nChannel;
        r.streamType = m.nParam2;
        r.windowKind = m.nParam3;
        r.window = m.nParam5;
        r.nativeWindow = m.nParam6;
        r.windowIndex = m.nParam9;
        return r;
    }
    void To(PROCESS_MSG &m) const
    {
        m.nCommand = CMD_OPEN_VIDEO;
        m.nDeviceId = deviceId;
        m.nChannel = channel;
        m.nParam2 = streamType;
        m.nParam3 = windowKind;
        m.nParam5 = window;
        m.nParam6 = nativeWindow;
        m.nParam9 = windowIndex;
    }
};

// 162 CMD_CAPTURE_PICTURE (notification).
struct CapturePictureMsg {
    int deviceId = 0;               // nDeviceId
    int channel = 0;                // nChannel
    int captureKind = 0;            // nParam2: 14 a manual snapshot
    int windowKind = 0;             // nParam3
    int value = 0;                  // nParam8: the caller's value (picture format)
    void To(PROCESS_MSG &m) const
    {
        m.nCommand = CMD_CAPTURE_PICTURE;
        m.nDeviceId = deviceId;
        m.nChannel = channel;
        m.nParam2 = captureKind;
        m.nParam3 = windowKind;
        m.nParam8 = value;
    }
};

// 202 CMD_LOGIN_DEVICE (request); the answer's nResult: 0 logged in, 1
// already logged in, negative failed.
struct LoginDeviceMsg {
    int deviceId = 0;               // nDeviceId
    int planWindow = 0;             // nChannel: 1 for a monitor-plan window (no log line)
    int parkedId = 0;               // nContextId: the parked command, 0 none
    static LoginDeviceMsg From(const PROCESS_MSG &m)
    {
        LoginDeviceMsg r;
        r.deviceId = m.nDeviceId;
        r.planWindow = m.nChannel;
        r.parkedId = m.nContextId;
        return r;
    }
    void To(PROCESS_MSG &m) const
    {
        m.nCommand = CMD_LOGIN_DEVICE;
        m.nDeviceId = deviceId;
        m.nChannel = planWindow;
        m.nContextId = parkedId;
    }
};

// 206 CMD_LOGOUT_DEVICE (notification).
struct LogoutDeviceMsg {
    int deviceId = 0;               // nDeviceId
    int mode = 0;                   // nParam2: 14 after a lost connection, or the vendor of a deleted device
    int loginHandle = 0;            // nParam8: 0 a normal log-out, else the log-in to end
    void To(PROCESS_MSG &m) const
    {
        m.nCommand = CMD_LOGOUT_DEVICE;
        m.nDeviceId = deviceId;
        m.nParam2 = mode;
        m.nParam8 = loginHandle;
    }
};

// 3 CMD_VIDEO_OPEN_RESULT (to the user interface).
struct VideoOpenResultMsg {
    int deviceId = 0;               // nDeviceId
    int channel = 0;                // nChannel
    int result = 0;                 // nParam2: 0, or the open's error
    int windowIndex = 0;            // nParam4
    int windowKind = 0;             // nParam8: 2 an alarm-video pane
    static VideoOpenResultMsg From(const PROCESS_MSG &m)
    {
        VideoOpenResultMsg r;
        r.deviceId = m.nDeviceId;
        r.channel = m.nChannel;
        r.result = m.nParam2;
        r.windowIndex = m.nParam4;
        r.windowKind = m.nParam8;
        return r;
    }
    void To(PROCESS_MSG &m) const
    {
        m.nCommand = CMD_VIDEO_OPEN_RESULT;
        m.nDeviceId = deviceId;
        m.nChannel = channel;
        m.nParam2 = result;
        m.nParam4 = windowIndex;
        m.nParam8 = windowKind;
    }
};

// 10 CMD_RECORD_FILE_DONE (to the user interface).
struct RecordFileDoneMsg {
    int deviceId = 0;               // nDeviceId
    int channel = 0;                // nChannel
    int reason = 0;                 // nParam2: 0 command, 1 pack, 2 disk full, 3 off line
    int startTime = 0;              // nParam8: seconds since 1970
    int endTime = 0;                // nParam9
    static RecordFileDoneMsg From(const PROCESS_MSG &m)
    {
        RecordFileDoneMsg r;
        r.deviceId = m.nDeviceId;
        r.channel = m.nChannel;
        r.reason = m.nParam2;
        r.startTime = m.nParam8;
        r.endTime = m.nParam9;
        return r;
    }
    void To(PROCESS_MSG &m) const
    {
        m.nCommand = CMD_RECORD_FILE_DONE;
        m.nDeviceId = deviceId;
        m.nChannel = channel;
        m.nParam2 = reason;
        m.nParam8 = startTime;
        m.nParam9 = endTime;
    }
};

// 14 CMD_CAPTURE_RESULT (to the user interface).
struct CaptureResultMsg {
    int result = 0;                 // nResult: 0 taken
    int deviceId = 0;               // nDeviceId
    int channel = 0;                // nChannel
    int captureKind = 0;            // nParam2
    int captureTime = 0;            // nParam8: seconds since 1970
    static CaptureResultMsg From(const PROCESS_MSG &m)
    {
        CaptureResultMsg r;
        r.result = m.nResult;
        r.deviceId = m.nDeviceId;
        r.channel = m.nChannel;
        r.captureKind = m.nParam2;
        r.captureTime = m.nParam8;
        return r;
    }
    void To(PROCESS_MSG &m) const
    {
        m.nCommand = CMD_CAPTURE_RESULT;
        m.nResult = result;
        m.nDeviceId = deviceId;
        m.nChannel = channel;
        m.nParam2 = captureKind;
        m.nParam8 = captureTime;
    }
};

} // namespace livefront
