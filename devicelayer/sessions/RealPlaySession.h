#pragma once
// One live stream of one device channel: opened through the vendor's network
// SDK into a live decode channel of the pool, shared by every window that
// shows the channel, with its snapshot, manual recording, sound, colour,
// volume, display-rectangle and decoder-parameter operations.
//
// A window is handed over as its widget and its native window handle; the
// decode channel knows the window by the widget.
//
// Threads and locks: the session has no lock of its own. The live module
// (CRealPlayMdl) uses each session only while holding that channel's lock
// (LIVE_CHANNEL::lock), on its own thread or an open worker, so no two
// threads use one session at once; opens of different sessions run in
// parallel. The SDK's data thread calls InputData through RealPlayDataCallback;
// it reads only the decode channel index (an atomic) and the pool, and the
// stream is stopped (Wbor_StopRealPlay, which waits for a delivery in
// progress) before the channel is released or the session destroyed.

#include <QPoint>
#include <QString>

#include <atomic>
#include <cstdint>

class QWidget;
class CDecodeChannel;

class CRealPlaySession
{
public:
    // Result of an open that failed before the SDK answered (no free live
    // port, no device, no SDK, no decode channel, stream refused).
    static constexpr int OPEN_FAILED = -10009;
    // The live SDK's volume step: level 0-10 times this is the player volume.
    static constexpr int kVolumeStep = 6553;

    CRealPlaySession(int deviceId, int channel);
    ~CRealPlaySession();
    CRealPlaySession(const CRealPlaySession &) = delete;
    CRealPlaySession &operator=(const CRealPlaySession &) = delete;

    // Opens the stream into a free live decode channel and attaches the
    // window: 0, the SDK's error code, or OPEN_FAILED. A failed open leaves
    // the session closed with no decode channel and the window detached.
    int OpenVideo(QWidget *window, intptr_t nativeWindow, int windowIndex);
    // Detaches one window (all when window is null); the stream stops when
    // none is left. The number of windows still attached, or 0.
    int CloseVideo(QWidget *window, intptr_t nativeWindow);
    void AddWindow(QWidget *window, intptr_t nativeWindow);
    // Stream data from the SDK's data callback (the handle is not compared).
    void InputData(int handle, int dataType, const uint8_t *data, int length);

    bool SetColor(int brightness, int contrast, int saturation, int hue);
    bool GetColor(int *brightness, int *contrast, int *saturation, int *hue);
    bool CatchPic(const QString &path, int pictureType);
    bool OpenSound(bool flag);
    bool CloseSound();
    void SetWindowRect(QWidget *window, const QPoint &from, const QPoint &to);
    void SetWindowZoom(QWidget *window, const QPoint &from, const QPoint &to, bool on);
    // Level 0-10 (held within that range).
    bool SetVolume(int level);
    // Level 0-10; a muted channel reads 0. True when the channel exists.
    bool GetVolume(int *level);
    // Decode mode (0, 2 or 3) and key text of an encrypted stream; the window
    // is attached first when both window values are given.
    bool SetDecodeParam(int mode, const char *key, QWidget *window, intptr_t nativeWindow);
    int GetWindowCount();
    bool HasWindow(QWidget *window);
    void ExchangeWindow(QWidget *oldWindow, QWidget *newWindow);

    // Starts a manual recording file (type -1 keeps the previous type); true
    // when a file was started.
    bool StartRecord(int recordFileType);
    void StopRecord();

    // Closed state: handle 0, stream type 0, not recording, no decode
    // channel, no log-in handle, vendor 0 (the record fields are kept).
    void Reset();

    int GetDeviceId() const { return m_nDeviceId; }
    int GetChannel() const { return m_nChannel; }
    int GetRealPlayHandle() const { return m_nRealPlayHandle; }
    int GetStreamType() const { return m_nStreamType; }
    void SetStreamType(int type) { m_nStreamType = type; }
    int GetDecodeChannel() const { return m_nDecodeChannel.load(); }
    // Stream blocks the player refused (its buffer was full) since the open.
    unsigned long long GetRefusedInput() const { return m_refusedInput.load(); }
    bool IsRecording() const { return m_bRecording; }
    unsigned int GetRecordStart() const { return m_nRecordStart; }
    unsigned int GetRecordEnd() const { return m_nRecordEnd; }
    QString GetRecordFileName() const { return m_strRecordFileName; }
    QString GetRecordFolder() const { return m_strRecordFolder; }
    int GetRecordFileType() const { return m_nRecordFileType; }
    int GetVendor() const { return m_nVendor; }
    int GetLoginHandle() const { return m_nLoginHandle; }

private:
    CDecodeChannel *Channel() const;
    // Stops the SDK stream and the decode channel and frees the live port.
    void StopStream(bool removeAllWindows);

    const int m_nDeviceId;
    const int m_nChannel;
    int m_nRealPlayHandle = 0;
    int m_nStreamType = 0;
    std::atomic<int> m_nDecodeChannel{-1};
    std::atomic<unsigned long long> m_refusedInput{0};
    std::atomic<unsigned int> m_refusedRun{0};   // refusals since input was last taken
    bool m_bRecording = false;
    unsigned int m_nRecordStart = 0;
    unsigned int m_nRecordEnd = 0;
    QString m_strRecordFileName;
    QString m_strRecordFolder;
    int m_nRecordFileType = 0;
    int m_nVendor = 0;
    int m_nLoginHandle = 0;
};
