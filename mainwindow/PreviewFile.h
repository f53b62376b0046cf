#pragma once
// preview.xml: the live layout the client writes when it ends and reopens at
// the next start (recover-preview setting).
//
//   <preview><monitor ScreenNumber bProj ProjName>
//     <Wnd WndNo RealPlayType DevID ChannelNo PlayStatus ShowType supportSVAC
//          ROI DECPW DECPWEnc/>...
//   </monitor></preview>
//
// DECPW, the channel's decode password, is written enciphered (the password
// cipher's text) with DECPWEnc="1"; a file without DECPWEnc holds it in clear,
// as older files do, and is read as such.
//
// Reading keeps every child of `monitor` in document order (at most
// ScreenNumber of them, whatever their names); RestorableWindows then picks
// what may be reopened. Writing goes to a temporary name renamed into place.
//
// Threads: plain functions on values; no shared state.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

struct PREVIEW_WND {
    bool complete = false;   // every required attribute was present
    int wndNo = 0;           // live window 0-63
    int streamType = 0;      // 1 main, 2 sub
    long deviceId = 0;
    int channel = 0;
    int playStatus = 0;      // only 1 is restored
    int showType = 0;
    bool svac = false;
    bool roi = false;
    QByteArray decodeText;   // clear text in memory
};

struct PREVIEW_LAYOUT {
    int screenNumber = 0;
    bool bProj = false;
    QString projName;        // at most 255 characters
    std::vector<PREVIEW_WND> windows;
};

enum : int {
    PREVIEW_MAX_SCREENS = 64,
    PREVIEW_MAX_NAME = 255,
};

// False (and `out` empty) for a missing or malformed file, no
// preview/monitor element or no ScreenNumber.
bool ReadPreviewFile(const QString &path, PREVIEW_LAYOUT *out);
// False when the file could not be written (the old one then stays).
bool WritePreviewFile(const QString &path, const PREVIEW_LAYOUT &layout);

// The windows to reopen: none when ScreenNumber lies outside 1-64; else of
// the first ScreenNumber elements those that are complete, have PlayStatus 1,
// WndNo 0-63, RealPlayType 1 or 2, and a channel the device has
// (`channelCount` answers the device's channel count, 0 when not known yet,
// or -1 when the device is gone).
std::vector<PREVIEW_WND> RestorableWindows(const PREVIEW_LAYOUT &layout,
                                           const std::function<int(long deviceId)> &channelCount);
