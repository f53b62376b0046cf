/*
 * Captures microphone audio in one fixed PCM format and passes each block to a caller's frame
 * callback. CAudioCollection owns a sink (QMyIODevice) and the running IAudioSource. Opening opens
 * the sink and sets its callback first, then asks the factory or DefaultSource for a source that
 * writes into the sink; the sink's writeData forwards the bytes to the callback. OpenAudioRecord
 * and CloseAudioRecord move their work onto the object's thread through RunOnOwnThread, the slots
 * do the work there, and closing undoes opening in reverse order.
 */
#include "devicelayer/media/AudioCollection.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

namespace {

// The system's default input through QAudioInput, in push mode.
class CQtAudioSource : public IAudioSource
{
public:
    CQtAudioSource(const QAudioDeviceInfo &device, const QAudioFormat &format, QIODevice *sink)
        : m_input(new QAudioInput(device, format))
    {
        // Push mode: QAudioInput writes each captured block into sink itself, and those writes end
        // in QMyIODevice::writeData.
        m_input->start(sink);
    }
    ~CQtAudioSource() override { Stop(); }
    void Stop() override
    {
        if (m_input) {
            m_input->stop();
            m_input.reset();
        }
    }
    // A device that fails to start shows it as an error state, which DefaultSource checks right
    // after construction.
    bool Running() const { return m_input && m_input->error() == QAudio::NoError; }

private:
    std::unique_ptr<QAudioInput> m_input;
};

std::unique_ptr<IAudioSource> DefaultSource(const QAudioFormat &format, QIODevice *sink)
{
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    if (device.isNull() || !device.isFormatSupported(format))
        return nullptr;
    std::unique_ptr<CQtAudioSource> source(new CQtAudioSource(device, format, sink));
    if (!source->Running())
        return nullptr;
    return source;
}

} // namespace

void QMyIODevice::SetCallback(PLAY_MIC_FRAME_CB callback, void *user)
{
    // A false from Set after kCallWaitMs is only reported; SetCallback returns either way.
    if (!m_callee.Set(Callee{callback, user}, CAudioCollection::kCallWaitMs))
        qWarning("the microphone callback it replaced was still running after %d ms", CAudioCollection::kCallWaitMs);
}

qint64 QMyIODevice::readData(char *, qint64)
{
    return 0;
}

qint64 QMyIODevice::writeData(const char *data, qint64 size)
{
    // Callback and user come out of one Use together, so both belong to the same SetCallback.
    const auto callee = m_callee.Use();
    const Callee &c = callee.Get();
    if (c.callback && c.user && data && size > 0) {
        // One callback takes at most INT32_MAX bytes; the rest goes in further calls.
        qint64 done = 0;
        while (done < size) {
            // Example: 5,000,000,000 bytes go out as 2,147,483,647 twice, then 705,032,706.
            const qint64 n = qMin<qint64>(size - done, 0x7FFFFFFF);
            c.callback(reinterpret_cast<const uint8_t *>(data + done), static_cast<int32_t>(n), c.user);
            done += n;
        }
    }
    // The whole block is reported written even with no callback, so the source sees no short
    // write.
    return size;
}

CAudioCollection *CAudioCollection::Instance()
{
    // Created once on the first call and never deleted; the object belongs to the thread of that
    // first call.
    static CAudioCollection *instance = new CAudioCollection();
    return instance;
}

CAudioCollection::CAudioCollection(QObject *parent) : QObject(parent), m_format(CaptureFormat()) {}

CAudioCollection::~CAudioCollection()
{
    bool ignored = false;
    slot_CloseAudioRecord(&ignored);
}

QAudioFormat CAudioCollection::CaptureFormat()
{
    QAudioFormat format;
    // 8000 Hz, one channel, 2 bytes a sample: 16,000 bytes of capture per second.
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

void CAudioCollection::SetSourceFactory(AudioSourceFactory factory)
{
    m_factory = std::move(factory);
}

bool CAudioCollection::RunOnOwnThread(const std::function<void()> &work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return true;
    }
    // The work is skipped if it starts only after the caller stopped waiting.
    struct Call {
        QSemaphore done;
        QMutex mutex;
        bool abandoned = false;
    };
    // Shared with the queued lambda, so Call outlives a caller that stopped waiting.
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(this, [call, work]() {
        QMutexLocker l(&call->mutex);
        if (!call->abandoned)
            work();
        call->done.release();
    }, Qt::QueuedConnection);
    if (call->done.tryAcquire(1, kCallWaitMs))
        return true;
    // The lambda holds this mutex while it runs, so taking it here waits for work already started;
    // a release found then counts as done.
    QMutexLocker l(&call->mutex);
    if (call->done.tryAcquire(1, 0))
        return true;
    // The work has not started: the flag makes the lambda skip it when it runs later.
    call->abandoned = true;
    return false;
}

bool CAudioCollection::OpenAudioRecord(PLAY_MIC_FRAME_CB callback, long bits, long rate, long frameLength,
                                       long reserved, void *user)
{
    // result lives on the heap because the queued lambda may outlive this call.
    auto result = std::make_shared<bool>(false);
    if (!RunOnOwnThread([=]() { slot_OpenAudioRecord(callback, bits, rate, frameLength, reserved, user, result.get()); }))
        return false;
    return *result;
}

void CAudioCollection::CloseAudioRecord(bool *result)
{
    auto shared = std::make_shared<bool>(result ? *result : false);
    if (RunOnOwnThread([=]() { slot_CloseAudioRecord(shared.get()); }) && result)
        *result = *shared;
}

void CAudioCollection::slot_OpenAudioRecord(PLAY_MIC_FRAME_CB callback, long, long, long, long, void *user,
                                            bool *result)
{
    if (result)
        *result = false;
    if (m_bOpen)
        return;
    // The sink is open and the callback set before the source starts, so its first block already
    // reaches the callback.
    m_sink.open(QIODevice::ReadWrite | QIODevice::Truncate);
    m_sink.SetCallback(callback, user);
    std::unique_ptr<IAudioSource> input =
        m_factory ? m_factory(m_format, &m_sink) : DefaultSource(m_format, &m_sink);
    if (!input) {
        // No input takes the format: nothing stays changed.
        m_sink.SetCallback(nullptr, nullptr);
        m_sink.close();
        return;
    }
    m_input = std::move(input);
    m_bOpen = true;
    if (result)
        *result = true;
}

void CAudioCollection::slot_CloseAudioRecord(bool *)
{
    if (!m_bOpen)
        return;
    // Reverse order of opening: the callback is cleared first, then the source is stopped, and the
    // sink is closed only once nothing writes into it.
    m_sink.SetCallback(nullptr, nullptr);
    if (m_input)
        m_input->Stop();
    m_input.reset();
    m_bOpen = false;
    m_sink.close();
}
