/*
 * Converts each live-video record to and from a PROCESS_MSG by hand. Each From copies the message
 * fields it names into a default-built record. Each To stamps the record's command into nCommand,
 * then writes the same fields back and touches no others. Three local helpers handle the fields
 * that are not plain integers: a corner point stored as two 32-bit ints at the front of a text
 * field, and a QString written through QStringToBuffer. Text is read back with FixedTextToString,
 * and the decode key with FixedFieldBytes. No state is shared; each call works only on its
 * arguments.
 */
#include "devicelayer/protocol/LiveMessages.h"

#include "core/util/FixedText.h"
#include "core/util/TextUtil.h"

#include <cstring>

namespace {

// A corner point kept in the first 8 bytes of a text field.
QPoint PointOf(const char (&text)[PROCESS_MSG_TEXT_SIZE])
{
    // memcpy is used rather than a pointer cast, so the char field needs no int alignment. Only
    // bytes 0-7 are read and the rest of the text is ignored. A field written by
    // PutPoint(QPoint(10, 20)) reads back as QPoint(10, 20), since both ends use the same byte
    // order.
    std::int32_t xy[2];
    std::memcpy(xy, text, sizeof(xy));
    return QPoint(xy[0], xy[1]);
}

void PutPoint(char (&text)[PROCESS_MSG_TEXT_SIZE], const QPoint &point)
{
    // Only the first 8 bytes of the field change. Any bytes after them keep whatever an earlier
    // use of the message left there.
    const std::int32_t xy[2] = {point.x(), point.y()};
    std::memcpy(text, xy, sizeof(xy));
}

void PutText(char (&field)[PROCESS_MSG_TEXT_SIZE], const QString &text)
{
    // Passes the field's full length as the limit, so the copy cannot run past
    // PROCESS_MSG_TEXT_SIZE bytes.
    QStringToBuffer(text, field, PROCESS_MSG_TEXT_SIZE);
}

} // namespace

CloseVideoByWndMsg CloseVideoByWndMsg::From(const PROCESS_MSG &msg)
{
    CloseVideoByWndMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.stopRecord = msg.nParam3;
    r.windowKind = msg.nParam4;
    r.window = msg.nParam5;
    r.nativeWindow = msg.nParam6;
    // windowNumber travels in nParam2 even though it is assigned last. Every field here is
    // distinct, so the order of the assignments has no effect.
    r.windowNumber = msg.nParam2;
    return r;
}

void CloseVideoByWndMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_CLOSE_VIDEO_BY_WND;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam3 = stopRecord;
    msg.nParam4 = windowKind;
    msg.nParam5 = window;
    msg.nParam6 = nativeWindow;
    msg.nParam2 = windowNumber;
}

CloseDeviceVideosMsg CloseDeviceVideosMsg::From(const PROCESS_MSG &msg)
{
    CloseDeviceVideosMsg r;
    r.deviceId = msg.nDeviceId;
    // This command carries no channel, so the log-out flag rides in nChannel. A sender that fills
    // nChannel with a channel number would trigger a log-out.
    r.logoutAfter = msg.nChannel;
    r.logoutMode = msg.nParam2;
    r.loginHandle = msg.nParam8;
    return r;
}

void CloseDeviceVideosMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_CLOSE_DEVICE_VIDEOS;
    msg.nDeviceId = deviceId;
    msg.nChannel = logoutAfter;
    msg.nParam2 = logoutMode;
    msg.nParam8 = loginHandle;
}

ExchangeVideoWndMsg ExchangeVideoWndMsg::From(const PROCESS_MSG &msg)
{
    ExchangeVideoWndMsg r;
    // Neither device goes in nDeviceId. Device A uses nChannel and device B uses nParam2, while
    // their channels sit in nParam3 and nParam4. Any reader has to use this same mapping.
    r.deviceA = msg.nChannel;
    r.channelA = msg.nParam3;
    r.deviceB = msg.nParam2;
    r.channelB = msg.nParam4;
    r.windowA = msg.nParam5;
    r.windowB = msg.nParam6;
    return r;
}

void ExchangeVideoWndMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_EXCHANGE_VIDEO_WND;
    msg.nChannel = deviceA;
    msg.nParam3 = channelA;
    msg.nParam2 = deviceB;
    msg.nParam4 = channelB;
    msg.nParam5 = windowA;
    msg.nParam6 = windowB;
}

StartRecordMsg StartRecordMsg::From(const PROCESS_MSG &msg)
{
    StartRecordMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.recordFileType = msg.nParam2;
    return r;
}

void StartRecordMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_START_RECORD;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = recordFileType;
}

SetDecodeParamMsg SetDecodeParamMsg::From(const PROCESS_MSG &msg)
{
    SetDecodeParamMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.decodeMode = msg.nParam2;
    r.windowNumber = msg.nParam3;
    r.window = msg.nParam5;
    r.nativeWindow = msg.nParam6;
    r.partnerWindowNumber = msg.nParam9;
    r.key = FixedFieldBytes(msg.szText);
    return r;
}

void SetDecodeParamMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_SET_DECODE_PARAM;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = decodeMode;
    msg.nParam3 = windowNumber;
    msg.nParam5 = window;
    msg.nParam6 = nativeWindow;
    msg.nParam9 = partnerWindowNumber;
    // The whole field is cleared first, so no bytes from earlier text remain after a short key.
    // For example, key "ab" leaves bytes 2 onward zero. CopyFixedText is then bounded by the field
    // size.
    std::memset(msg.szText, 0, sizeof(msg.szText));
    CopyFixedText(msg.szText, sizeof(msg.szText), key.data(), key.size());
}

OpenVideoMsg OpenVideoMsg::From(const PROCESS_MSG &msg)
{
    OpenVideoMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.streamType = msg.nParam2;
    r.windowKind = msg.nParam3;
    r.captureSource = msg.nParam4;
    r.window = msg.nParam5;
    r.nativeWindow = msg.nParam6;
    r.captureAfterOpen = msg.nParam8;
    r.windowIndex = msg.nParam9;
    r.stayTime = msg.nParam10;
    // The text shares szText with nothing else in this record, so reading it cannot disturb the
    // integer fields.
    r.text = FixedTextToString(msg.szText);
    return r;
}

void OpenVideoMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_OPEN_VIDEO;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = streamType;
    msg.nParam3 = windowKind;
    msg.nParam4 = captureSource;
    msg.nParam5 = window;
    msg.nParam6 = nativeWindow;
    msg.nParam8 = captureAfterOpen;
    msg.nParam9 = windowIndex;
    msg.nParam10 = stayTime;
    PutText(msg.szText, text);
}

CapturePictureMsg CapturePictureMsg::From(const PROCESS_MSG &msg)
{
    CapturePictureMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.captureSource = msg.nParam2;
    // The picture type goes in nParam8 and the source in nParam2, the reverse of what the field
    // names might suggest. Senders must match these exact slots.
    r.pictureType = msg.nParam8;
    r.windowKind = msg.nParam3;
    return r;
}

void CapturePictureMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_CAPTURE_PICTURE;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = captureSource;
    msg.nParam8 = pictureType;
    msg.nParam3 = windowKind;
}

OpenSoundMsg OpenSoundMsg::From(const PROCESS_MSG &msg)
{
    OpenSoundMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.listenOnly = msg.nParam2;
    return r;
}

void OpenSoundMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_OPEN_SOUND;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = listenOnly;
}

SetColorMsg SetColorMsg::From(const PROCESS_MSG &msg)
{
    SetColorMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.brightness = msg.nParam2;
    r.contrast = msg.nParam3;
    // Saturation and hue borrow the nContextId and nSeq header fields. A message routed by those
    // fields would therefore carry colour values in them.
    r.saturation = msg.nContextId;
    // nSeq is unsigned. A hue of -5 is written as 4294967291 by To, and this cast turns it back
    // into -5 on two's-complement targets.
    r.hue = static_cast<int>(msg.nSeq);
    return r;
}

void SetColorMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_SET_COLOR;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = brightness;
    msg.nParam3 = contrast;
    msg.nContextId = saturation;
    msg.nSeq = static_cast<std::uint32_t>(hue);
}

SetVolumeMsg SetVolumeMsg::From(const PROCESS_MSG &msg)
{
    SetVolumeMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.volume = msg.nParam2;
    return r;
}

void SetVolumeMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_SET_VOLUME;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = volume;
}

SetDisplayRectMsg SetDisplayRectMsg::From(const PROCESS_MSG &msg)
{
    SetDisplayRectMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.window = msg.nParam5;
    // Each corner lives in its own text field, so from and to never overlap.
    r.from = PointOf(msg.szText);
    r.to = PointOf(msg.szText2);
    return r;
}

void SetDisplayRectMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_SET_DISPLAY_RECT;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam5 = window;
    PutPoint(msg.szText, from);
    PutPoint(msg.szText2, to);
}

SetRealRangeMsg SetRealRangeMsg::From(const PROCESS_MSG &msg)
{
    SetRealRangeMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.window = msg.nParam5;
    r.from = PointOf(msg.szText);
    r.to = PointOf(msg.szText2);
    // The zoom switch reuses nParam3; zero restores the view.
    r.on = msg.nParam3;
    return r;
}

void SetRealRangeMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_SET_REAL_RANGE;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam5 = window;
    PutPoint(msg.szText, from);
    PutPoint(msg.szText2, to);
    msg.nParam3 = on;
}

VideoOpenResultMsg VideoOpenResultMsg::From(const PROCESS_MSG &msg)
{
    VideoOpenResultMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.result = msg.nParam2;
    // The result echoes the window index in nParam4 and the kind in nParam8, not the request's
    // nParam9 and nParam3. Copying a request into a result must therefore go field by field.
    r.windowIndex = msg.nParam4;
    r.windowKind = msg.nParam8;
    return r;
}

void VideoOpenResultMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_VIDEO_OPEN_RESULT;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = result;
    msg.nParam4 = windowIndex;
    msg.nParam8 = windowKind;
}

StreamStatusMsg StreamStatusMsg::From(const PROCESS_MSG &msg)
{
    StreamStatusMsg r;
    r.deviceId = msg.nDeviceId;
    // The channel is read from nParam8 because To always fills nChannel with kLiveSource. For
    // example, channel 4 is sent as nParam8 = 4 and nChannel = 1.
    r.channel = msg.nParam8;
    r.result = msg.nParam2;
    return r;
}

void StreamStatusMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_VIDEO_STREAM_STATUS;
    msg.nDeviceId = deviceId;
    msg.nParam8 = channel;
    // nChannel is set to kLiveSource whatever the record's channel is, so receivers cannot use
    // nChannel to find the stream.
    msg.nChannel = kLiveSource;
    msg.nParam2 = result;
}

RecordFileDoneMsg RecordFileDoneMsg::From(const PROCESS_MSG &msg)
{
    RecordFileDoneMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.reason = msg.nParam2;
    r.startTime = msg.nParam8;
    r.endTime = msg.nParam9;
    // The file name and folder use separate text fields, so each one can fill a whole field on its
    // own.
    r.fileName = FixedTextToString(msg.szText);
    r.folder = FixedTextToString(msg.szText2);
    return r;
}

void RecordFileDoneMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_RECORD_FILE_DONE;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = reason;
    msg.nParam8 = startTime;
    msg.nParam9 = endTime;
    PutText(msg.szText, fileName);
    PutText(msg.szText2, folder);
}

VolumeValueMsg VolumeValueMsg::From(const PROCESS_MSG &msg)
{
    VolumeValueMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.volume = msg.nParam2;
    return r;
}

void VolumeValueMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_VOLUME_VALUE;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = volume;
}

CaptureResultMsg CaptureResultMsg::From(const PROCESS_MSG &msg)
{
    CaptureResultMsg r;
    // This is the only record in this file that uses nResult; the others report outcomes in
    // nParam2.
    r.result = msg.nResult;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.captureSource = msg.nParam2;
    r.captureTime = msg.nParam8;
    r.path = FixedTextToString(msg.szText);
    return r;
}

void CaptureResultMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_CAPTURE_RESULT;
    msg.nResult = result;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = captureSource;
    msg.nParam8 = captureTime;
    PutText(msg.szText, path);
}

ColorValueMsg ColorValueMsg::From(const PROCESS_MSG &msg)
{
    ColorValueMsg r;
    r.deviceId = msg.nDeviceId;
    r.channel = msg.nChannel;
    r.brightness = msg.nParam2;
    r.contrast = msg.nParam3;
    // Unlike SetColorMsg, this record carries saturation and hue in nParam4 and nParam8. The two
    // colour records therefore cannot be read with each other's From.
    r.saturation = msg.nParam4;
    r.hue = msg.nParam8;
    return r;
}

void ColorValueMsg::To(PROCESS_MSG &msg) const
{
    msg.nCommand = CMD_COLOR_VALUE;
    msg.nDeviceId = deviceId;
    msg.nChannel = channel;
    msg.nParam2 = brightness;
    msg.nParam3 = contrast;
    msg.nParam4 = saturation;
    msg.nParam8 = hue;
}
