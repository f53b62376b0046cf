// Microphone capture over an injected audio source: the sink hands what the
// source writes to the frame callback; opening twice, closing and a machine
// without audio input behave as the capture promises.

#include "devicelayer/media/AudioCollection.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// A source that the test drives: writes blocks into the sink on demand.
struct FakeInput {
    QIODevice *sink = nullptr;
    int starts = 0;
    int stops = 0;
    bool refuse = false;
};

class CFakeSource : public IAudioSource
{
public:
    explicit CFakeSource(FakeInput *input) : m_input(input) {}
    void Stop() override
    {
        ++m_input->stops;
        m_input->sink = nullptr;
    }

private:
    FakeInput *m_input;
};

AudioSourceFactory FakeFactory(FakeInput *input)
{
    return [input](const QAudioFormat &format, QIODevice *sink) -> std::unique_ptr<IAudioSource> {
        if (input->refuse || format.sampleRate() != 8000 || format.sampleSize() != 16 || format.channelCount() != 1)
            return nullptr;
        ++input->starts;
        input->sink = sink;
        return std::unique_ptr<IAudioSource>(new CFakeSource(input));
    };
}

struct Frames {
    std::atomic<int> calls{0};
    std::atomic<int> bytes{0};
    QByteArray last;
    static int32_t Callback(const uint8_t *samples, int32_t length, void *user)
    {
        auto *f = static_cast<Frames *>(user);
        f->last = QByteArray(reinterpret_cast<const char *>(samples), length);
        ++f->calls;
        f->bytes += length;
        return 0;
    }
};

} // namespace

class TestAudioCollection : public QObject
{
    Q_OBJECT
private slots:
    void capturedBlocksReachTheCallback();
    void noInputAnswersFalseAndChangesNothing();
    void openFromAnotherThreadRunsOnTheObjectsThread();
};

void TestAudioCollection::capturedBlocksReachTheCallback()
{
    FakeInput input;
    CAudioCollection capture;
    capture.SetSourceFactory(FakeFactory(&input));
    Frames frames;
    QVERIFY(capture.OpenAudioRecord(&Frames::Callback, 8, 16000, 320, 0, &frames));
    QVERIFY(capture.IsOpen());
    QVERIFY(input.sink);
    const QByteArray block(640, '\x11');
    QCOMPARE(input.sink->write(block), qint64(640));
    QCOMPARE(frames.calls.load(), 1);
    QCOMPARE(frames.last, block);

    // A second open answers false and changes nothing.
    Frames other;
    QVERIFY(!capture.OpenAudioRecord(&Frames::Callback, 16, 8000, 320, 0, &other));
    QCOMPARE(input.starts, 1);
    input.sink->write(block);
    QCOMPARE(frames.calls.load(), 2);
    QCOMPARE(other.calls.load(), 0);

    QIODevice *sink = input.sink;
    bool result = true;
    capture.CloseAudioRecord(&result);
    QVERIFY(result);  // left as it was
    QVERIFY(!capture.IsOpen());
    QCOMPARE(input.stops, 1);
    QVERIFY(!sink->isOpen());
    QCOMPARE(frames.calls.load(), 2);

    // Open again after a close.
    QVERIFY(capture.OpenAudioRecord(&Frames::Callback, 16, 8000, 320, 0, &other));
    input.sink->write(block);
    QCOMPARE(other.calls.load(), 1);
}

void TestAudioCollection::noInputAnswersFalseAndChangesNothing()
{
    FakeInput input;
    input.refuse = true;
    CAudioCollection capture;
    capture.SetSourceFactory(FakeFactory(&input));
    Frames frames;
    QVERIFY(!capture.OpenAudioRecord(&Frames::Callback, 16, 8000, 320, 0, &frames));
    QVERIFY(!capture.IsOpen());
    QCOMPARE(input.starts, 0);
    bool result = false;
    capture.CloseAudioRecord(&result);
    QVERIFY(!capture.IsOpen());

    // The system's own input: on a machine without one (CI) opening answers
    // false; where there is one, it opens and closes again.
    CAudioCollection system;
    const bool opened = system.OpenAudioRecord(&Frames::Callback, 16, 8000, 320, 0, &frames);
    QCOMPARE(system.IsOpen(), opened);
    system.CloseAudioRecord(&result);
    QVERIFY(!system.IsOpen());
}

void TestAudioCollection::openFromAnotherThreadRunsOnTheObjectsThread()
{
    FakeInput input;
    CAudioCollection capture;
    QThread *owner = nullptr;
    capture.SetSourceFactory([&](const QAudioFormat &format, QIODevice *sink) {
        owner = QThread::currentThread();
        return FakeFactory(&input)(format, sink);
    });
    Frames frames;
    std::atomic<int> opened{-1};
    std::thread caller([&] { opened = capture.OpenAudioRecord(&Frames::Callback, 16, 8000, 320, 0, &frames) ? 1 : 0; });
    QTRY_COMPARE(opened.load(), 1);
    caller.join();
    QCOMPARE(owner, QThread::currentThread());
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        bool r = false;
        capture.CloseAudioRecord(&r);
        closed = true;
    });
    QTRY_VERIFY(closed.load());
    closer.join();
    QVERIFY(!capture.IsOpen());
}

QTEST_GUILESS_MAIN(TestAudioCollection)
#include "tst_audiocollection.moc"
