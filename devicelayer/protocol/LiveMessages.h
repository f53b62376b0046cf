#pragma once
// Named records of the live-video commands (152-171) and of the notifications
// the live module sends (3, 6, 10, 12, 14, 15): the one place that says which
// PROCESS_MSG field carries what, for the live module and for the live-video
// command front alike. Code reads a message with Xxx::From(msg)
// and fills one with Xxx::To(msg); To sets nCommand and the fields the record
// names and leaves every other field (nKind, nSeq, ...) as it is.
//
// Window fields are values: the widget (QWidget *) and the native window
// handle travel as pointer-wide integers; 0 is no window.
//
// Threads: plain values, no shared state.

#include "core/appcontext/ProcessMsg.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <string>

// Kinds of the windows that show live video; kind k owns bit 1 << (k - 1) of
// a channel's window-kind mask (CHANNEL_PLAY_STATE::wndKindMask).
enum VIDEO_WINDOW_KIND : int {
    VIDEO_WINDOW_LIVE = 1,   // a live-view pane: one per stream
    VIDEO_WINDOW_ALARM = 2,  // an alarm-video pane: one per stream
    VIDEO_WINDOW_THIRD = 3,  // any number per stream
    VIDEO_WINDOW_PLAN = VIDEO_WINDOW_THIRD,  // a live pane opened by a monitor plan
};
// Every kind's bit.
constexpr int VIDEO_WINDOW_KIND_ALL = 0x7;
// The kinds of which a stream may feed several windows.
constexpr int VIDEO_WINDOW_KINDS_SHARED = 1 << (VIDEO_WINDOW_THIRD - 1);

// The bit of a kind; 0 for a kind outside 1-3.
constexpr int VideoWindowKindBit(int kind)
{
    return (kind >= VIDEO_WINDOW_LIVE && kind <= VIDEO_WINDOW_THIRD) ? 1 << (kind - 1) : 0;
}

// Results of CMD_VIDEO_OPEN_RESULT besides the SDK errors that
// MapOpenVideoError turns into -5, -11, -12 and -13.
enum VIDEO_OPEN_RESULT : int {
    VIDEO_OPEN_OK = 0,
    VIDEO_OPEN_FAILED = -1,          // no finer code (also an open cancelled by a close)
    VIDEO_OPEN_NOT_LOGGED_IN = -3,   // the device's state is not "logged in"
    VIDEO_OPEN_NO_DEVICE = -7,       // no device with that id
    VIDEO_OPEN_KIND_SHOWN = -14,     // the stream already feeds a window of that kind (1 or 2)
};

// 152 CMD_CLOSE_VIDEO_BY_WND (request): detach one window from its channel.
struct CloseVideoByWndMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel, from 0
    int stopRecord = 0;          // nParam3: non-zero stops a running recording
    int windowKind = 0;          // nParam4: VIDEO_WINDOW_KIND; 0 is read as a live window
    std::intptr_t window = 0;    // nParam5: the window's widget
    std::intptr_t nativeWindow = 0;  // nParam6
    int windowNumber = 0;        // nParam2: the window's number (CPlayWndInfo::nwndNo); the module does
                                 // not read it, the front's reply resets that pane
    static CloseVideoByWndMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 154 CMD_CLOSE_DEVICE_VIDEOS (request): close every stream of a device.
// The log-out fields are not read by the module: they travel to the front's
// reply, which posts the log-out.
struct CloseDeviceVideosMsg {
    int deviceId = 0;            // nDeviceId
    int logoutAfter = 0;         // nChannel: non-zero: the reply posts CMD_LOGOUT_DEVICE
    int logoutMode = 0;          // nParam2: copied into the log-out's mode (vendor of a deleted device)
    int loginHandle = 0;         // nParam8: copied into the log-out's log-in handle
    static CloseDeviceVideosMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 156 CMD_EXCHANGE_VIDEO_WND (request): swap the windows of two streams.
struct ExchangeVideoWndMsg {
    int deviceA = 0;             // nChannel
    int channelA = 0;            // nParam3
    int deviceB = 0;             // nParam2
    int channelB = 0;            // nParam4
    std::intptr_t windowA = 0;   // nParam5: shows A now, B afterwards
    std::intptr_t windowB = 0;   // nParam6: shows B now, A afterwards
    static ExchangeVideoWndMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 157 CMD_START_RECORD (request).
struct StartRecordMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int recordFileType = 0;      // nParam2: -1 keeps the last type
    static StartRecordMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 159 CMD_SET_DECODE_PARAM (request).
// The live front's window pairing fills the window numbers and, for a pair,
// puts the partner's widget into nativeWindow; the reply carries them back.
struct SetDecodeParamMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int decodeMode = 0;          // nParam2
    int windowNumber = 0;        // nParam3: the (first) live window
    std::intptr_t window = 0;    // nParam5: the first window's widget
    std::intptr_t nativeWindow = 0;  // nParam6: the native window, or the partner's widget of a pair
    int partnerWindowNumber = 0; // nParam9: the partner live window of a pair
    std::string key;             // szText: the decode key text (at most PROCESS_MSG_TEXT_SIZE - 1 bytes)
    static SetDecodeParamMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 160 CMD_OPEN_VIDEO (notification); answered with CMD_VIDEO_OPEN_RESULT.
// Also the record parked behind a log-in: the alarm-video pane parks its
// capture type (captureSource), capture flag (captureAfterOpen), stay time
// and text in it and gets them back when the log-in succeeds.
struct OpenVideoMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int streamType = 0;          // nParam2
    int windowKind = 0;          // nParam3: VIDEO_WINDOW_KIND; others are read as live
    int captureSource = 0;       // nParam4: snapshot source when captureAfterOpen is set
    std::intptr_t window = 0;    // nParam5
    std::intptr_t nativeWindow = 0;  // nParam6
    int captureAfterOpen = 0;    // nParam8: non-zero takes a snapshot once the stream shows
    int windowIndex = 0;         // nParam9: only echoed back in the result
    int stayTime = 0;            // nParam10: alarm-video pane: seconds the pane stays open; not read by the module
    QString text;                // szText: alarm-video pane's text (UTF-8, cut to the field); not read by the module
    static OpenVideoMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 162 CMD_CAPTURE_PICTURE (notification); answered with CMD_CAPTURE_RESULT.
struct CapturePictureMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int captureSource = 0;       // nParam2: CAPTURE_SOURCE_USER or a device alarm code
    int pictureType = 0;         // nParam8: 0 JPEG, else BMP
    int windowKind = 0;          // nParam3: the window's VIDEO_WINDOW_KIND; not read by the module
    static CapturePictureMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 163 CMD_OPEN_SOUND (notification).
struct OpenSoundMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int listenOnly = 0;          // nParam2: zero also enables the device's audio sending (vendor 0)
    static OpenSoundMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 165 CMD_SET_COLOR (notification). The four values sit where the sender
// puts them: saturation in nContextId, hue in nSeq.
struct SetColorMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int brightness = 0;          // nParam2
    int contrast = 0;            // nParam3
    int saturation = 0;          // nContextId
    int hue = 0;                 // nSeq
    static SetColorMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 167 CMD_SET_VOLUME (notification).
struct SetVolumeMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int volume = 0;              // nParam2: step 0-10
    static SetVolumeMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 169 CMD_SET_DISPLAY_RECT (notification). A corner is a QPoint kept in the
// first 8 bytes of its text field (two 32-bit ints).
struct SetDisplayRectMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    std::intptr_t window = 0;    // nParam5
    QPoint from;                 // szText
    QPoint to;                   // szText2
    static SetDisplayRectMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 170 CMD_SET_REAL_RANGE (notification): as 169, plus the zoom switch.
struct SetRealRangeMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    std::intptr_t window = 0;    // nParam5
    QPoint from;                 // szText
    QPoint to;                   // szText2
    int on = 0;                  // nParam3: non-zero zooms in, zero restores
    static SetRealRangeMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 3 CMD_VIDEO_OPEN_RESULT (to the user interface).
struct VideoOpenResultMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int result = 0;              // nParam2: VIDEO_OPEN_RESULT or a mapped SDK error
    int windowIndex = 0;         // nParam4: the request's nParam9
    int windowKind = 0;          // nParam8: the request's nParam3
    static VideoOpenResultMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 6 CMD_VIDEO_STREAM_STATUS (to the user interface): a broken live stream.
struct StreamStatusMsg {
    static constexpr int kLiveSource = 1;  // nChannel: always 1 (live video)
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nParam8
    int result = 0;              // nParam2: -1 or -2 (MapPlaybackError)
    static StreamStatusMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 10 CMD_RECORD_FILE_DONE (to the user interface).
struct RecordFileDoneMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int reason = 0;              // nParam2: RECORD_CLOSE_REASON
    int startTime = 0;           // nParam8: time_t
    int endTime = 0;             // nParam9: time_t
    QString fileName;            // szText (UTF-8, cut to the field)
    QString folder;              // szText2 (UTF-8, cut to the field)
    static RecordFileDoneMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 12 CMD_VOLUME_VALUE (to the user interface).
struct VolumeValueMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int volume = 0;              // nParam2: step 0-10
    static VolumeValueMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 14 CMD_CAPTURE_RESULT (to the user interface).
struct CaptureResultMsg {
    int result = 0;              // nResult: 0 or -1
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int captureSource = 0;       // nParam2
    int captureTime = 0;         // nParam8: time_t, 0 when nothing was taken
    QString path;                // szText: the full file path (UTF-8)
    static CaptureResultMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};

// 15 CMD_COLOR_VALUE (to the user interface).
struct ColorValueMsg {
    int deviceId = 0;            // nDeviceId
    int channel = 0;             // nChannel
    int brightness = 0;          // nParam2
    int contrast = 0;            // nParam3
    int saturation = 0;          // nParam4
    int hue = 0;                 // nParam8
    static ColorValueMsg From(const PROCESS_MSG &msg);
    void To(PROCESS_MSG &msg) const;
};
