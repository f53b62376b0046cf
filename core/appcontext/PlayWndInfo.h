#pragma once
// CPlayWndInfo: the state of one video window: what it shows (device,
// channel, stream), how it was opened, whether it plays, pauses, records or
// plays sound, and the playback task behind it. The application context owns
// 82 of them for the whole run (64 live, 9 alarm-video, 9 playback windows);
// the pages fill and read the fields directly.
//
// Threads and locks: none. The records are read and written by the GUI thread
// and by the main window's message thread; the logic modules never touch
// them (they receive the surface, the native handle and the window number
// inside the commands).

#include <QString>

#include <cstdint>

class QWidget;

class CPlayWndInfo
{
public:
    // Pixels of the day bar of a playback by time: one 32-bit pixel per second.
    static constexpr int TIME_BAR_PIXELS = 86400;
    static constexpr int TIME_BAR_BYTES = TIME_BAR_PIXELS * 4;

    explicit CPlayWndInfo(int wndNo);
    ~CPlayWndInfo();

    CPlayWndInfo(const CPlayWndInfo &) = delete;
    CPlayWndInfo &operator=(const CPlayWndInfo &) = delete;

    // Stores the window's video surface and its native handle.
    void SetOwner(QWidget *surface, quintptr handle);

    // The translated name of the shown device, or its address when the name is
    // empty; false (and `out` unchanged) when the data center does not hold
    // the device.
    bool GetDeviceName(QString &out) const;

    // Copies the play state of `other` (used when two windows exchange their
    // videos, and to keep the two records of a pair equal).
    void CopyPlayState(const CPlayWndInfo &other);

    // Same stream type, device and channel.
    bool IsSameStream(const CPlayWndInfo &other) const;
    // Shows that device and channel (an empty record shows device 0,
    // channel 0: callers test nState first).
    bool IsShowing(int deviceId, int channel) const;

    // Copies TIME_BAR_BYTES bytes of a day bar into the record's own buffer,
    // allocated on the first call.
    void SaveFrame(const void *source);

    // Empties the record; the surface, window number, native handle and
    // bByTime keep their values.
    void Reset();

    QWidget *pSurface = nullptr; // the window's video surface; sent with every open command
    int nwndNo = 0;              // 0-63 live, 0-8 alarm video or playback
    quintptr hWnd = 0;           // native handle of pSurface
    int nPlayStatus = 0;         // 1 playing, 2 paused
    int nState = 0;              // 0 empty, 1 live, 2 device playback, 3 local file playback
    int nOpenPurpose = 0;        // 1 live view, 2 alarm video, 3 monitor plan
    int nStreamType = 0;         // stream type of the live video
    int bByTime = 0;             // playback windows: 1 by time range, 0 by file
    bool bReconnect = false;     // reopen when the device is back
    int nDeviceId = 0;           // device shown, 0 when empty
    int nChannel = 0;            // channel shown
    int nSpeed = 1024;           // playback speed, 1024 = normal
    int nTaskId = 0;             // playback or download task
    qint64 tLastProgress = 0;    // when the position display last moved (seconds since 1970)
    bool bTimePlayback = false;  // plays a task by time
    bool bRecording = false;     // local recording of the window's stream
    bool bSound = false;         // sound of this window is wanted
    bool bAnalog = false;        // the channel is an analog channel of the device
    bool bAudioOpened = false;   // the device's audio send was switched on for this window
    int nFunction = -1;          // function mode of the window grid, -1 none
    bool bWaitStart = false;     // a playback by time waits for its start answer
    qint64 tStart = 0;           // alarm video: when the window opened or was renewed (seconds since 1970)
    int nStayTime = 0;           // alarm video: seconds the window stays open
    CPlayWndInfo *pPartner = nullptr; // the other record of a pair of windows
    bool bSecondary = false;     // second window of such a pair
    int nDecodeMode = 0;         // live windows: the decode mode last set (3 pairs the window with the next)
    std::uint32_t *pTimeBar = nullptr; // day bar of a playback by time, TIME_BAR_PIXELS pixels
    // Playback windows: the task and the file it shows.
    int taskType = 0;            // 0 by file, 1 by time
    bool fileIsLocal = false;    // the current file comes from the PC's storage
    unsigned fileSize = 0;       // bytes of the current file
    qint64 position = 0;         // start of the current file, or of the played range (seconds since 1970)
    qint64 beginTime = 0;        // start of the current file (seconds since 1970)
    qint64 endTime = 0;          // end of the current file or range (seconds since 1970)
    qint64 seekTime = 0;         // when the last seek was sent (seconds since 1970), 0 none
    bool seeking = false;        // a seek or a start by time waits for its answer
    QString strTitle;            // title text of the window
};
