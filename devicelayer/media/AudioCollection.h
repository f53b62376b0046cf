#pragma once
// Microphone capture over the system's default audio input: 8000 Hz, mono,
// signed 16-bit little-endian PCM, each block handed to a frame callback of
// the player SDK's microphone shape (PLAY_MIC_FRAME_CB). Created on the GUI
// thread at start-up (CAudioCollection::Instance); nothing of the client
// starts it today.
//
// The audio input comes from a source factory (default: the system's default
// input device through QAudioInput). With no input that takes the format (a
// headless machine) opening answers false and nothing else changes; tests
// install a factory of their own and write capture blocks into the sink.
//
// Threads: the object belongs to the GUI thread; OpenAudioRecord and
// CloseAudioRecord may be called from any thread and run their work there
// (a call from another thread waits for it at most kCallWaitMs, then answers
// false; the work it gave up is then skipped). The sink (QMyIODevice) hands
// blocks to the callback on the thread that writes them.
// Locks: QMyIODevice keeps its callback and user in a slot (CCalleeSlot) whose
// mutex is held only to take them out: the callback runs with no lock of the
// sink held. SetCallback waits until no call of the callback it replaced
// runs on another thread (at most kCallWaitMs, reported), so once
// SetCallback(null) has returned no callback runs.

#include "core/util/CalleeSlot.h"
#include "platform/sdkabi/PlaySdkTypes.h"

#include <QAudioFormat>
#include <QIODevice>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

// The sink of the audio input: hands every block written to it to the frame
// callback (when a callback and a user are set) and reports it written.
class QMyIODevice : public QIODevice
{
    Q_OBJECT
public:
    explicit QMyIODevice(QObject *parent = nullptr) : QIODevice(parent) {}
    void SetCallback(PLAY_MIC_FRAME_CB callback, void *user);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    struct Callee {
        PLAY_MIC_FRAME_CB callback = nullptr;
        void *user = nullptr;
    };
    CCalleeSlot<Callee> m_callee;
};

// One running capture into a sink.
class IAudioSource
{
public:
    virtual ~IAudioSource() = default;
    // Stops writing into the sink; after it returns nothing more is written.
    virtual void Stop() = 0;
};

// Starts a capture of `format` into `sink` (on the GUI thread); null when no
// input takes the format.
using AudioSourceFactory = std::function<std::unique_ptr<IAudioSource>(const QAudioFormat &format, QIODevice *sink)>;

class CAudioCollection : public QObject
{
    Q_OBJECT
public:
    // How long a call from another thread waits for the GUI thread.
    static constexpr int kCallWaitMs = 5000;

    static CAudioCollection *Instance();

    explicit CAudioCollection(QObject *parent = nullptr);
    ~CAudioCollection() override;

    // An empty factory restores the system's default input.
    void SetSourceFactory(AudioSourceFactory factory);

    // Opens the capture with the callback and user (bits, rate and frame
    // length are not used: the format is fixed). False when already open or
    // no input takes the format.
    bool OpenAudioRecord(PLAY_MIC_FRAME_CB callback, long bits, long rate, long frameLength, long reserved,
                         void *user);
    void CloseAudioRecord(bool *result);
    bool IsOpen() const { return m_bOpen.load(); }
    // The capture format.
    static QAudioFormat CaptureFormat();

public slots:
    void slot_OpenAudioRecord(PLAY_MIC_FRAME_CB callback, long bits, long rate, long frameLength, long reserved,
                              void *user, bool *result);
    void slot_CloseAudioRecord(bool *result);
    void slot_ReadBuffer() {}

private:
    // Runs `work` on the object's thread and waits for it (bounded).
    bool RunOnOwnThread(const std::function<void()> &work);

    QAudioFormat m_format;
    std::unique_ptr<IAudioSource> m_input;
    QMyIODevice m_sink;
    std::atomic<bool> m_bOpen{false};
    AudioSourceFactory m_factory;
};
