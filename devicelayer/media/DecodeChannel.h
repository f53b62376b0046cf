#pragma once
// Decode channels: one compressed stream (a live stream, a device playback or
// a local recorded file) turned into pictures in one or more video windows.
//
// CDecodeChannel is the interface every session uses; CDecodeSoftChannel
// implements it over the player SDK of the channel's vendor. A channel owns
// one port of the player library (its channel index), feeds stream data into
// it, receives each decoded frame on the library's decoding thread and hands
// it to NewPlayer for every window it feeds.
//
// Windows: each window widget fed by the channel has one DECODE_WND_ENTRY in
// the window map (the map holds one reference). Every hand-over of an entry
// to NewPlayer holds a reference of its own for the duration of the call.
//
// Ports: the operations of the player side take a port as their first
// argument for the sake of the callers; the soft channel ignores it (callers
// pass 0) and always uses its own port.
//
// Threads and locks:
// - A channel is used by the module or playback thread that owns its session,
//   by the user interface's threads (sound, colour, capture, zoom, position)
//   and by the player library's decoding thread.
// - The channel mutex (not recursive) guards the window map. It is held while
//   a decoded frame is handed to NewPlayer, so adding or removing a window
//   waits for a frame in progress and no frame reaches a window after
//   RemoveWindow returned. NewPlayer's and the renderers' locks may be taken
//   under it, never the reverse. It is never held while the player library
//   is asked to stop, close or pause (the library waits for its callback in
//   progress, which may be waiting for this mutex).
// - The open flag, the vendor id, the paused flag and the local-recording
//   flag are atomics.
// - Removing windows on NewPlayer's own (GUI) thread first delivers NewPlayer's
//   queued window requests, so an add made on another thread cannot run after
//   the removal and bring the window back.
// - After StopPlay (or CloseStream/CloseFile) returned, the player library
//   makes no further decode callback into the channel.

#include "devicelayer/media/DecodeWndEntry.h"
#include "platform/sdkabi/PlaySdkTypes.h"

#include <QMutex>
#include <QPoint>

#include <atomic>
#include <cstdint>
#include <map>

class QWidget;
class CPlaySDK;

class CDecodeChannel
{
public:
    explicit CDecodeChannel(int port);
    virtual ~CDecodeChannel();

    CDecodeChannel(const CDecodeChannel &) = delete;
    CDecodeChannel &operator=(const CDecodeChannel &) = delete;

    // --- Windows ---
    // Adds the window (once) and asks NewPlayer to create and start its
    // renderer. The native handle is not read.
    virtual void AddWindow(QWidget *window, intptr_t nativeWindow);
    // Takes the window out; returns the number of windows left.
    virtual int RemoveWindow(QWidget *window, int reserved = 0);
    virtual void RemoveAllWindows();
    virtual bool HasWindow(QWidget *window);
    virtual int GetWindowCount();
    // Selection rectangle and digital zoom of one window (window
    // coordinates); nothing when the channel does not feed the window.
    virtual void SetWindowRect(QWidget *window, const QPoint &from, const QPoint &to);
    virtual void SetWindowZoom(QWidget *window, const QPoint &from, const QPoint &to, bool on);

    // --- Player side ---
    // streamMode: 1 live stream, 0 playback stream.
    virtual bool OpenStream(int port, int vendor, int streamMode) = 0;
    virtual bool CloseStream(int port) = 0;
    virtual bool OpenFile(int port, int reserved, const char *path) = 0;
    virtual bool CloseFile(int port) = 0;
    virtual bool StartPlay(intptr_t nativeWindow) = 0;
    virtual bool StopPlay(int reserved1 = 0, int reserved2 = 0) = 0;
    virtual bool InputData(int port, const uint8_t *data, int length, int dataType) = 0;
    virtual bool PlaySound(int port) = 0;
    virtual bool StopSoundShare(int port) = 0;
    virtual bool CatchPic(int port, const char *path, int pictureType) = 0;
    virtual bool SetColor(int port, int brightness, int contrast, int saturation, int hue) = 0;
    virtual bool GetColor(int port, int *brightness, int *contrast, int *saturation, int *hue) = 0;
    virtual bool PlayFast(int port) = 0;
    virtual bool PlaySlow(int port) = 0;
    virtual bool Pause(int port, bool pause) = 0;
    virtual bool SetPlayPos(int port, float position) = 0;
    virtual float GetPlayPos(int port) = 0;
    virtual bool OneByOneForward(int port) = 0;
    virtual bool OneByOneBack(int port) = 0;
    virtual int GetBufferValue(int port, int kind) = 0;
    virtual int GetSourceBufferRemain(int port) = 0;
    virtual bool ResetSourceBuffer(int port) = 0;
    virtual bool ResetBuffer(int port) = 0;
    virtual bool RefreshPlay(int port) = 0;
    virtual bool QueryInfo(int port, intptr_t kind, intptr_t buffer, intptr_t bufferSize, intptr_t returnedSize) = 0;
    virtual bool StartDataRecord(int port, const char *path, int type) = 0;
    virtual bool StopDataRecord(int port) = 0;
    // 0 to 65535.
    virtual bool SetVolume(int port, int volume) = 0;
    virtual int GetVolume(int port) = 0;
    virtual bool SetParam(int port, intptr_t kind, intptr_t value) = 0;
    virtual bool SetFileEndCallBack(int port, PLAY_FILE_END_CB callback, void *user) = 0;
    virtual bool SetNeedDecodePasswordCallbackFun(int port, PLAY_DECODE_ERROR_CB callback, void *user) = 0;

    // --- State ---
    bool IsOpen() const { return m_bOpen.load(); }
    // The player vendor in use (after the decode-table mapping).
    int GetVendor() const { return m_nVendor.load(); }
    int GetPort() const { return m_nPort; }
    // Set by the playback front while it records the channel's stream; not
    // read by the channel.
    void SetLocalRecording(int flag) { m_nLocalRecording.store(flag); }
    int GetLocalRecording() const { return m_nLocalRecording.load(); }

protected:
    // Under the channel mutex: hands a decoded frame to every window.
    void DeliverFrameLocked(const uint8_t *frame, int length, int width, int height);
    // Has NewPlayer start (PlayWindow) or pause every window.
    void PlayAllWindows();
    void PauseAllWindows(bool flag);

    std::atomic<bool> m_bOpen{false};
    std::atomic<int> m_nVendor{0};
    std::atomic<int> m_nLocalRecording{0};
    const int m_nPort;
    std::map<QWidget *, DECODE_WND_ENTRY *> m_windows;  // guarded by m_mutex
    QMutex m_mutex;
};

class CDecodeSoftChannel : public CDecodeChannel
{
public:
    // Size of the player's stream buffer of an open channel.
    static constexpr int kStreamBufferBytes = 7680000;
    // Longest file path OpenFile takes (bytes, terminator excluded).
    static constexpr int kMaxFilePathBytes = 255;

    explicit CDecodeSoftChannel(int port);
    ~CDecodeSoftChannel() override;

    bool OpenStream(int port, int vendor, int streamMode) override;
    bool CloseStream(int port) override;
    bool OpenFile(int port, int reserved, const char *path) override;
    bool CloseFile(int port) override;
    bool StartPlay(intptr_t nativeWindow) override;
    bool StopPlay(int reserved1 = 0, int reserved2 = 0) override;
    bool InputData(int port, const uint8_t *data, int length, int dataType) override;
    bool PlaySound(int port) override;
    bool StopSoundShare(int port) override;
    bool CatchPic(int port, const char *path, int pictureType) override;
    bool SetColor(int port, int brightness, int contrast, int saturation, int hue) override;
    bool GetColor(int port, int *brightness, int *contrast, int *saturation, int *hue) override;
    bool PlayFast(int port) override;
    bool PlaySlow(int port) override;
    bool Pause(int port, bool pause) override;
    bool SetPlayPos(int port, float position) override;
    float GetPlayPos(int port) override;
    bool OneByOneForward(int port) override;
    bool OneByOneBack(int port) override;
    int GetBufferValue(int port, int kind) override;
    int GetSourceBufferRemain(int port) override;
    bool ResetSourceBuffer(int port) override;
    bool ResetBuffer(int port) override;
    bool RefreshPlay(int port) override;
    bool QueryInfo(int port, intptr_t kind, intptr_t buffer, intptr_t bufferSize, intptr_t returnedSize) override;
    bool StartDataRecord(int port, const char *path, int type) override;
    bool StopDataRecord(int port) override;
    bool SetVolume(int port, int volume) override;
    int GetVolume(int port) override;
    bool SetParam(int port, intptr_t kind, intptr_t value) override;
    bool SetFileEndCallBack(int port, PLAY_FILE_END_CB callback, void *user) override;
    bool SetNeedDecodePasswordCallbackFun(int port, PLAY_DECODE_ERROR_CB callback, void *user) override;

    bool IsPaused() const { return m_bPaused.load(); }

    // The decoding thread's entry: a decoded I420 frame of width x height.
    // A frame that does not hold a whole picture (length below
    // width * height * 3 / 2) or has no positive size is dropped; a longer
    // one is handed on with the length of one picture.
    void OnDecodedFrame(const uint8_t *frame, int length, int width, int height);

    // The vendor number a local file name carries: the text of the base name
    // before its first "_" as a decimal number, 0 when it is not one.
    static int VendorFromFileName(const char *path);

private:
    // The player SDK of the channel's vendor, or null.
    CPlaySDK *Player() const;

    std::atomic<bool> m_bPaused{false};
};
