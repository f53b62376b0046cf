#pragma once
// Named records of the live-video commands (152-171) and of the notifications
// the live module sends (3, 6, 10, 12, 14, 15): the one place that says which
// PROCESS_MSG field carries what, for the live module and for the live-video
// command front alike. Each record's Fields list pairs its members with the
// message fields (MessageFields.h); code reads a message with Xxx::From(msg)
// and fills one with Xxx::To(msg); To sets nCommand and the fields the record
// names and leaves every other field (nKind, nSeq, ...) as it is.
//
// Window fields are values: the widget (QWidget *) and the native window
// handle travel as pointer-wide integers; 0 is no window.
//
// Threads: plain values, no shared state.

#include "core/appcontext/ProcessMsg.h"
#include "devicelayer/protocol/MessageFields.h"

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
    int deviceId = 0;
    int channel = 0;             // from 0
    int stopRecord = 0;          // non-zero stops a running recording
    int windowKind = 0;          // VIDEO_WINDOW_KIND; 0 is read as a live window
    std::intptr_t window = 0;    // the window's widget
    std::intptr_t nativeWindow = 0;
    int windowNumber = 0;        // the window's number (CPlayWndInfo::nwndNo); the module does
                                 // not read it, the front's reply resets that pane

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.stopRecord, &PROCESS_MSG::nParam3);
        io(r.windowKind, &PROCESS_MSG::nParam4);
        io(r.window, &PROCESS_MSG::nParam5);
        io(r.nativeWindow, &PROCESS_MSG::nParam6);
        io(r.windowNumber, &PROCESS_MSG::nParam2);
    }
    static CloseVideoByWndMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<CloseVideoByWndMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_CLOSE_VIDEO_BY_WND;
        WriteMsgFields(*this, msg);
    }
};

// 154 CMD_CLOSE_DEVICE_VIDEOS (request): close every stream of a device.
// The log-out fields are not read by the module: they travel to the front's
// reply, which posts the log-out.
struct CloseDeviceVideosMsg {
    int deviceId = 0;
    int logoutAfter = 0;         // non-zero: the reply posts CMD_LOGOUT_DEVICE
    int logoutMode = 0;          // copied into the log-out's mode (vendor of a deleted device)
    int loginHandle = 0;         // copied into the log-out's log-in handle

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.logoutAfter, &PROCESS_MSG::nChannel);
        io(r.logoutMode, &PROCESS_MSG::nParam2);
        io(r.loginHandle, &PROCESS_MSG::nParam8);
    }
    static CloseDeviceVideosMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<CloseDeviceVideosMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_CLOSE_DEVICE_VIDEOS;
        WriteMsgFields(*this, msg);
    }
};

// 156 CMD_EXCHANGE_VIDEO_WND (request): swap the windows of two streams.
struct ExchangeVideoWndMsg {
    int deviceA = 0;
    int channelA = 0;
    int deviceB = 0;
    int channelB = 0;
    std::intptr_t windowA = 0;   // shows A now, B afterwards
    std::intptr_t windowB = 0;   // shows B now, A afterwards

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceA, &PROCESS_MSG::nChannel);
        io(r.channelA, &PROCESS_MSG::nParam3);
        io(r.deviceB, &PROCESS_MSG::nParam2);
        io(r.channelB, &PROCESS_MSG::nParam4);
        io(r.windowA, &PROCESS_MSG::nParam5);
        io(r.windowB, &PROCESS_MSG::nParam6);
    }
    static ExchangeVideoWndMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<ExchangeVideoWndMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_EXCHANGE_VIDEO_WND;
        WriteMsgFields(*this, msg);
    }
};

// 157 CMD_START_RECORD (request).
struct StartRecordMsg {
    int deviceId = 0;
    int channel = 0;
    int recordFileType = 0;      // -1 keeps the last type

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.recordFileType, &PROCESS_MSG::nParam2);
    }
    static StartRecordMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<StartRecordMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_START_RECORD;
        WriteMsgFields(*this, msg);
    }
};

// 159 CMD_SET_DECODE_PARAM (request).
// The live front's window pairing fills the window numbers and, for a pair,
// puts the partner's widget into nativeWindow; the reply carries them back.
struct SetDecodeParamMsg {
    int deviceId = 0;
    int channel = 0;
    int decodeMode = 0;
    int windowNumber = 0;        // the (first) live window
    std::intptr_t window = 0;    // the first window's widget
    std::intptr_t nativeWindow = 0;  // the native window, or the partner's widget of a pair
    int partnerWindowNumber = 0; // the partner live window of a pair
    std::string key;             // the decode key text (at most PROCESS_MSG_TEXT_SIZE - 1 bytes)

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.decodeMode, &PROCESS_MSG::nParam2);
        io(r.windowNumber, &PROCESS_MSG::nParam3);
        io(r.window, &PROCESS_MSG::nParam5);
        io(r.nativeWindow, &PROCESS_MSG::nParam6);
        io(r.partnerWindowNumber, &PROCESS_MSG::nParam9);
        io(r.key, &PROCESS_MSG::szText);
    }
    static SetDecodeParamMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<SetDecodeParamMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_DECODE_PARAM;
        WriteMsgFields(*this, msg);
    }
};

// 160 CMD_OPEN_VIDEO (notification); answered with CMD_VIDEO_OPEN_RESULT.
// Also the record parked behind a log-in: the alarm-video pane parks its
// capture type (captureSource), capture flag (captureAfterOpen), stay time
// and text in it and gets them back when the log-in succeeds.
struct OpenVideoMsg {
    int deviceId = 0;
    int channel = 0;
    int streamType = 0;
    int windowKind = 0;          // VIDEO_WINDOW_KIND; others are read as live
    int captureSource = 0;       // snapshot source when captureAfterOpen is set
    std::intptr_t window = 0;
    std::intptr_t nativeWindow = 0;
    int captureAfterOpen = 0;    // non-zero takes a snapshot once the stream shows
    int windowIndex = 0;         // only echoed back in the result
    int stayTime = 0;            // alarm-video pane: seconds the pane stays open; not read by the module
    QString text;                // alarm-video pane's text (UTF-8, cut to the field); not read by the module

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.streamType, &PROCESS_MSG::nParam2);
        io(r.windowKind, &PROCESS_MSG::nParam3);
        io(r.captureSource, &PROCESS_MSG::nParam4);
        io(r.window, &PROCESS_MSG::nParam5);
        io(r.nativeWindow, &PROCESS_MSG::nParam6);
        io(r.captureAfterOpen, &PROCESS_MSG::nParam8);
        io(r.windowIndex, &PROCESS_MSG::nParam9);
        io(r.stayTime, &PROCESS_MSG::nParam10);
        io(r.text, &PROCESS_MSG::szText);
    }
    static OpenVideoMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<OpenVideoMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_OPEN_VIDEO;
        WriteMsgFields(*this, msg);
    }
};

// 162 CMD_CAPTURE_PICTURE (notification); answered with CMD_CAPTURE_RESULT.
struct CapturePictureMsg {
    int deviceId = 0;
    int channel = 0;
    int captureSource = 0;       // CAPTURE_SOURCE_USER or a device alarm code
    int pictureType = 0;         // 0 JPEG, else BMP
    int windowKind = 0;          // the window's VIDEO_WINDOW_KIND; only echoed back in the result
    int windowIndex = 0;         // the window asking; only echoed back in the result

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.captureSource, &PROCESS_MSG::nParam2);
        io(r.pictureType, &PROCESS_MSG::nParam8);
        io(r.windowKind, &PROCESS_MSG::nParam3);
        io(r.windowIndex, &PROCESS_MSG::nParam9);
    }
    static CapturePictureMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<CapturePictureMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_CAPTURE_PICTURE;
        WriteMsgFields(*this, msg);
    }
};

// 163 CMD_OPEN_SOUND (notification).
struct OpenSoundMsg {
    int deviceId = 0;
    int channel = 0;
    int listenOnly = 0;          // zero also enables the device's audio sending (vendor 0)

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.listenOnly, &PROCESS_MSG::nParam2);
    }
    static OpenSoundMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<OpenSoundMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_OPEN_SOUND;
        WriteMsgFields(*this, msg);
    }
};

// 165 CMD_SET_COLOR (notification). The four values sit where the sender
// puts them: saturation in nContextId, hue in nSeq.
struct SetColorMsg {
    int deviceId = 0;
    int channel = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    int hue = 0;

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.brightness, &PROCESS_MSG::nParam2);
        io(r.contrast, &PROCESS_MSG::nParam3);
        io(r.saturation, &PROCESS_MSG::nContextId);
        io(r.hue, &PROCESS_MSG::nSeq);
    }
    static SetColorMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<SetColorMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_COLOR;
        WriteMsgFields(*this, msg);
    }
};

// 167 CMD_SET_VOLUME (notification).
struct SetVolumeMsg {
    int deviceId = 0;
    int channel = 0;
    int volume = 0;              // step 0-10

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.volume, &PROCESS_MSG::nParam2);
    }
    static SetVolumeMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<SetVolumeMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_VOLUME;
        WriteMsgFields(*this, msg);
    }
};

// 169 CMD_SET_DISPLAY_RECT (notification). A corner is a QPoint kept in the
// first 8 bytes of its text field (two 32-bit ints).
struct SetDisplayRectMsg {
    int deviceId = 0;
    int channel = 0;
    std::intptr_t window = 0;
    QPoint from;
    QPoint to;

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.window, &PROCESS_MSG::nParam5);
        io(r.from, &PROCESS_MSG::szText);
        io(r.to, &PROCESS_MSG::szText2);
    }
    static SetDisplayRectMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<SetDisplayRectMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_DISPLAY_RECT;
        WriteMsgFields(*this, msg);
    }
};

// 170 CMD_SET_REAL_RANGE (notification): as 169, plus the zoom switch.
struct SetRealRangeMsg {
    int deviceId = 0;
    int channel = 0;
    std::intptr_t window = 0;
    QPoint from;
    QPoint to;
    int on = 0;                  // non-zero zooms in, zero restores

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.window, &PROCESS_MSG::nParam5);
        io(r.from, &PROCESS_MSG::szText);
        io(r.to, &PROCESS_MSG::szText2);
        io(r.on, &PROCESS_MSG::nParam3);
    }
    static SetRealRangeMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<SetRealRangeMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_SET_REAL_RANGE;
        WriteMsgFields(*this, msg);
    }
};

// 3 CMD_VIDEO_OPEN_RESULT (to the user interface).
struct VideoOpenResultMsg {
    int deviceId = 0;
    int channel = 0;
    int result = 0;              // VIDEO_OPEN_RESULT or a mapped SDK error
    int windowIndex = 0;         // the request's nParam9
    int windowKind = 0;          // the request's nParam3

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.result, &PROCESS_MSG::nParam2);
        io(r.windowIndex, &PROCESS_MSG::nParam4);
        io(r.windowKind, &PROCESS_MSG::nParam8);
    }
    static VideoOpenResultMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<VideoOpenResultMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_VIDEO_OPEN_RESULT;
        WriteMsgFields(*this, msg);
    }
};

// 6 CMD_VIDEO_STREAM_STATUS (to the user interface): a broken live stream.
struct StreamStatusMsg {
    static constexpr int kLiveSource = 1;  // nChannel: always 1 (live video), written by To
    int deviceId = 0;
    int channel = 0;
    int result = 0;              // -1 or -2 (MapPlaybackError)

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nParam8);
        io(r.result, &PROCESS_MSG::nParam2);
    }
    static StreamStatusMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<StreamStatusMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_VIDEO_STREAM_STATUS;
        msg.nChannel = kLiveSource;
        WriteMsgFields(*this, msg);
    }
};

// 10 CMD_RECORD_FILE_DONE (to the user interface).
struct RecordFileDoneMsg {
    int deviceId = 0;
    int channel = 0;
    int reason = 0;              // RECORD_CLOSE_REASON
    int startTime = 0;           // time_t
    int endTime = 0;             // time_t
    QString fileName;            // UTF-8, cut to the field
    QString folder;              // UTF-8, cut to the field

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.reason, &PROCESS_MSG::nParam2);
        io(r.startTime, &PROCESS_MSG::nParam8);
        io(r.endTime, &PROCESS_MSG::nParam9);
        io(r.fileName, &PROCESS_MSG::szText);
        io(r.folder, &PROCESS_MSG::szText2);
    }
    static RecordFileDoneMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<RecordFileDoneMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_RECORD_FILE_DONE;
        WriteMsgFields(*this, msg);
    }
};

// 12 CMD_VOLUME_VALUE (to the user interface).
struct VolumeValueMsg {
    int deviceId = 0;
    int channel = 0;
    int volume = 0;              // step 0-10

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.volume, &PROCESS_MSG::nParam2);
    }
    static VolumeValueMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<VolumeValueMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_VOLUME_VALUE;
        WriteMsgFields(*this, msg);
    }
};

// 14 CMD_CAPTURE_RESULT (to the user interface).
struct CaptureResultMsg {
    int result = 0;              // 0 or -1
    int deviceId = 0;
    int channel = 0;
    int captureSource = 0;
    int captureTime = 0;         // time_t, 0 when nothing was taken
    QString path;                // the full file path (UTF-8)
    int windowKind = 0;          // of the request (the capture or the open that asked for it)
    int windowIndex = 0;         // of the request

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.result, &PROCESS_MSG::nResult);
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.captureSource, &PROCESS_MSG::nParam2);
        io(r.captureTime, &PROCESS_MSG::nParam8);
        io(r.path, &PROCESS_MSG::szText);
        io(r.windowKind, &PROCESS_MSG::nParam3);
        io(r.windowIndex, &PROCESS_MSG::nParam9);
    }
    static CaptureResultMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<CaptureResultMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_CAPTURE_RESULT;
        WriteMsgFields(*this, msg);
    }
};

// 15 CMD_COLOR_VALUE (to the user interface).
struct ColorValueMsg {
    int deviceId = 0;
    int channel = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    int hue = 0;

    template <class R, class Io> static void Fields(R &r, Io &io)
    {
        io(r.deviceId, &PROCESS_MSG::nDeviceId);
        io(r.channel, &PROCESS_MSG::nChannel);
        io(r.brightness, &PROCESS_MSG::nParam2);
        io(r.contrast, &PROCESS_MSG::nParam3);
        io(r.saturation, &PROCESS_MSG::nParam4);
        io(r.hue, &PROCESS_MSG::nParam8);
    }
    static ColorValueMsg From(const PROCESS_MSG &msg) { return ReadMsgFields<ColorValueMsg>(msg); }
    void To(PROCESS_MSG &msg) const
    {
        msg.nCommand = CMD_COLOR_VALUE;
        WriteMsgFields(*this, msg);
    }
};
