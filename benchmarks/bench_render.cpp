// Render benchmark (run by hand: build/bin/bench_render [seconds per case]
// [convert]).
//
// 1. Colour conversion: the same I420 frames converted by the table path,
//    each vector step the processor offers and libyuv's I420ToRGB24, side by
//    side, with each path's throughput as a multiple of libyuv's.
// 2. The whole road for 64 panes: 64 simulated decode threads hand frames
//    to NewPlayer (frame size, frame push:
//    conversion, hand-over to the pane), while the GUI thread paints the 64
//    panes of an 8 x 8 grid; once paced at 25 frames per second per pane
//    and once as fast as the threads can go.

#include "devicelayer/media/ColorConvert.h"
#include "devicelayer/media/DecodeWndEntry.h"
#include "devicelayer/media/NewPlayer.h"
#include "platform/standins/videopane/VideoPane.h"

#include <libyuv/convert_argb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Turns a steady-clock span into floating seconds; it is used for every wall-time figure and for
// each pane's paint time.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Reads one POSIX clock and joins its two fields into seconds, e.g. tv_sec 2 and tv_nsec 500000000
// give 2.5.
double CpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Process CPU time counts every thread, decode threads and GUI painting alike, while thread CPU
// time counts only the caller; the road's CPU/frame figure uses the first, the hand-over CPU
// figure the second.
double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }
double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

// A few distinct synthetic frames: moving gradients with some noise, so the
// converter sees realistic, changing data.
std::vector<std::vector<uint8_t>> MakeFrames(int w, int h, int count)
{
    // Each frame is one I420 buffer of w*h*3/2 bytes: the Y plane, then U and V of (w/2)*(h/2)
    // each; 352x288 gives 101376 luma bytes, 25344 per chroma plane and 152064 in all. The fixed
    // seed makes every run produce the same frames.
    std::vector<std::vector<uint8_t>> frames;
    uint32_t seed = 12345;
    for (int n = 0; n < count; ++n) {
        std::vector<uint8_t> f(size_t(w) * h * 3 / 2);
        uint8_t *y = f.data();
        uint8_t *u = y + size_t(w) * h;
        uint8_t *v = u + size_t(w / 2) * (h / 2);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                // A linear congruential step; its top three bits (0 to 7) add noise to the luma,
                // so a value is at most 16 + 219 + 7 = 242 and fits a byte.
                seed = seed * 1664525u + 1013904223u;
                y[size_t(r) * w + x] = uint8_t(16 + ((x + r + n * 7) * 219 / (w + h)) % 220 + (seed >> 29));
            }
        for (int r = 0; r < h / 2; ++r)
            for (int x = 0; x < w / 2; ++x) {
                // Chroma depends on column or row and on the frame index n, so the frames differ
                // from one another, and each value stays within 16 to 240.
                u[size_t(r) * (w / 2) + x] = uint8_t(16 + (x * 2 + n * 11) % 225);
                v[size_t(r) * (w / 2) + x] = uint8_t(16 + (r * 2 + n * 13) % 225);
            }
        frames.push_back(std::move(f));
    }
    return frames;
}

// Frames per second of one conversion, in the thread's CPU time, so other
// load on the machine does not count.
template <typename F>
double FramesPerCpuSecond(double seconds, const F &convertOne)
{
    // Three untimed conversions come first, so first-use costs do not fall into the measured time.
    for (int i = 0; i < 3; ++i)
        convertOne(i);
    int done = 0;
    const double start = ThreadCpuSeconds();
    double now = start;
    // Converts in batches of 8 between clock reads to keep the clock's own cost small; the index
    // keeps growing so the caller cycles through its frames.
    while (now - start < seconds) {
        for (int i = 0; i < 8; ++i)
            convertOne(done + i);
        done += 8;
        now = ThreadCpuSeconds();
    }
    // The last batch may run past `seconds`, so the count is divided by the CPU time actually used
    // rather than by the target.
    return done / (now - start);
}

void ConversionBenchmark(double seconds)
{
    // The header names the widest vector step on offer, checking 256-bit before 128-bit.
    std::printf("Colour conversion, I420 -> 24-bit (one thread, thread CPU time, runs alternating;\n"
                "vector = widest step here: %s)\n",
                ConvertPathAvailable(YuvConvertPath::Vector256) ? "256-bit"
                : ConvertPathAvailable(YuvConvertPath::Vector128) ? "128-bit" : "none, same as table");
    // The table path is always measured and comes first, so its row is the one that carries the
    // frame-size label (k == 0).
    std::vector<YuvConvertPath> paths{YuvConvertPath::Table};
    for (YuvConvertPath p : {YuvConvertPath::Vector128, YuvConvertPath::Vector256})
        if (ConvertPathAvailable(p))
            paths.push_back(p);
    std::printf("%-12s %-16s %10s %10s %10s %12s\n", "frame", "path", "frames/s", "ms/frame", "Mpixel/s",
                "x libyuv");
    const QSize sizes[] = {QSize(352, 288), QSize(704, 576), QSize(1280, 720), QSize(1920, 1080)};
    const int rounds = 3;
    for (const QSize &s : sizes) {
        const int w = s.width(), h = s.height();
        const auto frames = MakeFrames(w, h, 4);
        // A single packed 24-bit output buffer with a stride of w*3 serves every path and libyuv.
        std::vector<uint8_t> out(size_t(w) * h * 3);
        const auto planes = [&](int i) {
            const uint8_t *y = frames[size_t(i) % frames.size()].data();
            // U starts at w*h and V at w*h*5/4, i.e. w*h plus one chroma plane; for 1920x1080, V
            // begins at byte 2592000. The index modulo the frame count cycles the four frames.
            return std::array<const uint8_t *, 3>{y, y + size_t(w) * h, y + size_t(w) * h * 5 / 4};
        };
        // Each path and libyuv in turn, several rounds; the best round counts.
        std::vector<double> best(paths.size(), 0.0);
        double bestYuv = 0;
        // Each round gives every path and libyuv seconds/rounds in turn, so a busy spell on the
        // machine tends to hurt one round rather than one path; only the best of the three rounds
        // is kept.
        for (int round = 0; round < rounds; ++round) {
            for (size_t k = 0; k < paths.size(); ++k) {
                const YuvConvertPath path = paths[k];
                best[k] = std::max(best[k], FramesPerCpuSecond(seconds / rounds, [&](int i) {
                    const auto p = planes(i);
                    ConvertI420ToBgr24(p[0], p[1], p[2], w, h, out.data(), w * 3, path);
                }));
            }
            bestYuv = std::max(bestYuv, FramesPerCpuSecond(seconds / rounds, [&](int i) {
                const auto p = planes(i);
                libyuv::I420ToRGB24(p[0], w, p[1], w / 2, p[2], w / 2, out.data(), w * 3, w, h);
            }));
        }
        // Megapixels per frame; 704x576 is 0.405504, so 1000 frames/s prints as 406 Mpixel/s.
        const double mp = double(w) * h / 1e6;
        char label[32];
        std::snprintf(label, sizeof label, "%dx%d", w, h);
        for (size_t k = 0; k < paths.size(); ++k)
            std::printf("%-12s %-16s %10.0f %10.3f %10.0f %11.2fx\n", k == 0 ? label : "",
                        ConvertPathName(paths[k]), best[k], 1e3 / best[k], best[k] * mp, best[k] / bestYuv);
        std::printf("%-12s %-16s %10.0f %10.3f %10.0f %11.2fx\n", "", "libyuv", bestYuv, 1e3 / bestYuv,
                    bestYuv * mp, 1.0);
    }
    std::printf("\n");
}

// A pane that measures its painting and the time from hand-over to paint.
class TimedPane : public CVideoPane
{
public:
    // Steady-clock count of the earliest hand-over not yet painted, 0 when none is waiting; a
    // decode thread sets it by compare-exchange and paintEvent takes it by exchange. The other
    // counters change only in paintEvent on the GUI thread and are read once the event loop has
    // ended.
    std::atomic<long long> handedAtNs{0};   // first unpainted hand-over
    long long paints = 0;
    double paintSeconds = 0;
    double latencySum = 0;
    double latencyMax = 0;
    long long latencySamples = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const auto start = Clock::now();
        CVideoPane::paintEvent(event);
        const auto end = Clock::now();
        ++paints;
        paintSeconds += Seconds(end - start);
        // Taking and clearing in one step means a hand-over that lands during this paint becomes
        // the next paint's sample; a paint with no hand-over adds no latency sample.
        const long long handed = handedAtNs.exchange(0);
        if (handed != 0) {
            // Latency runs to the end of the paint, so it includes the paint itself.
            const double latency = double(end.time_since_epoch().count() - handed) * 1e-9;
            latencySum += latency;
            latencyMax = std::max(latencyMax, latency);
            ++latencySamples;
        }
    }
};

// Totals over all 64 panes; RoadBenchmark divides the sums by frames, paints or latency samples to
// get per-item figures.
struct RoadResult
{
    long long frames = 0;
    double wall = 0;
    double cpu = 0;
    double handOverSum = 0;     // decode-thread time in SetFrameSize + InputFrame
    double handOverMax = 0;
    double handOverCpu = 0;     // the same in the decode thread's CPU time
    long long paints = 0;
    double paintSeconds = 0;
    double latencySum = 0;
    double latencyMax = 0;
    long long latencySamples = 0;
};

RoadResult RunRoad(int w, int h, double fps, double seconds)
{
    // Pane i goes to row i/8 and column i%8, so pane 13 sits in row 1, column 5; at 1280 x 960
    // with 1-pixel spacing each pane is about 160 x 120.
    const int kPanes = 64;
    QWidget grid;
    auto *layout = new QGridLayout(&grid);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<TimedPane *> panes;
    for (int i = 0; i < kPanes; ++i) {
        auto *pane = new TimedPane;
        layout->addWidget(pane, i / 8, i % 8);
        panes.push_back(pane);
    }
    grid.resize(1280, 960);
    grid.show();

    // Every pane gets an entry that is AddRef'd here and, at the end, stopped, removed from the
    // player and only then released.
    NewPlayer player;
    std::vector<DECODE_WND_ENTRY *> entries;
    for (TimedPane *pane : panes) {
        auto *entry = new DECODE_WND_ENTRY(pane);
        entry->AddRef();
        player.AddWindow(entry);
        player.PlayWindow(entry);
        entries.push_back(entry);
    }

    const auto frames = MakeFrames(w, h, 4);
    std::atomic<bool> stop{false};
    // Each decode thread writes only slot i of these vectors, and the main thread reads them only
    // after joining, so no lock is taken.
    std::vector<long long> counts(kPanes, 0);
    std::vector<double> handOver(kPanes, 0), handOverMax(kPanes, 0), handOverCpu(kPanes, 0);
    std::vector<std::thread> decoders;
    const double cpuStart = ProcessCpuSeconds();
    const auto wallStart = Clock::now();
    for (int i = 0; i < kPanes; ++i)
        decoders.emplace_back([&, i] {
            // The period is 1/fps, 40 ms at 25 fps; fps 0 means no pacing and a zero period.
            const auto period = fps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
                                        : Clock::duration::zero();
            // Spread the channels over the period like independent streams.
            auto next = Clock::now() + period * i / kPanes;
            for (long long n = 0; !stop.load(std::memory_order_relaxed); ++n) {
                if (fps > 0) {
                    // Sleeps to an absolute time and then advances it by one period, so time spent
                    // in hand-over does not make the pace drift; a thread that falls behind finds
                    // next already past and catches up without sleeping.
                    std::this_thread::sleep_until(next);
                    next += period;
                }
                // (n + i) modulo the frame count means neighbouring panes are handed different
                // frames at the same step.
                const auto &f = frames[size_t(n + i) % frames.size()];
                const auto t0 = Clock::now();
                const double c0 = ThreadCpuSeconds();
                // The frame size is set before every frame, and both calls together are timed as
                // the hand-over.
                player.SetFrameSize(entries[size_t(i)], w, h);
                player.InputFrame(entries[size_t(i)], f.data(), int(f.size()));
                handOverCpu[size_t(i)] += ThreadCpuSeconds() - c0;
                const auto t1 = Clock::now();
                long long expected = 0;
                // Stores only when the slot is 0, so it keeps the oldest frame still waiting for a
                // paint, and later frames before that paint are not timed on their own.
                panes[size_t(i)]->handedAtNs.compare_exchange_strong(expected, t1.time_since_epoch().count());
                const double d = Seconds(t1 - t0);
                handOver[size_t(i)] += d;
                handOverMax[size_t(i)] = std::max(handOverMax[size_t(i)], d);
                ++counts[size_t(i)];
            }
        });

    // After `seconds` the stop flag is set and the event loop quits; each thread finishes its
    // current frame (a paced one may first sleep up to one period) and is joined before any figure
    // is read.
    QTimer::singleShot(int(seconds * 1000), [&] { stop = true; QCoreApplication::quit(); });
    QCoreApplication::exec();
    for (auto &d : decoders)
        d.join();

    RoadResult r;
    // Wall time is taken after the joins, so it includes them.
    r.wall = Seconds(Clock::now() - wallStart);
    r.cpu = ProcessCpuSeconds() - cpuStart;
    for (int i = 0; i < kPanes; ++i) {
        r.frames += counts[size_t(i)];
        r.handOverSum += handOver[size_t(i)];
        r.handOverCpu += handOverCpu[size_t(i)];
        r.handOverMax = std::max(r.handOverMax, handOverMax[size_t(i)]);
        r.paints += panes[size_t(i)]->paints;
        r.paintSeconds += panes[size_t(i)]->paintSeconds;
        r.latencySum += panes[size_t(i)]->latencySum;
        r.latencyMax = std::max(r.latencyMax, panes[size_t(i)]->latencyMax);
        r.latencySamples += panes[size_t(i)]->latencySamples;
    }
    // Windows are torn down only after every decode thread has ended, so no InputFrame runs during
    // removal.
    for (DECODE_WND_ENTRY *entry : entries) {
        player.StopWindow(entry);
        player.RemoveWindow(entry);
        entry->Release();
    }
    return r;
}

void RoadBenchmark(double seconds)
{
    std::printf("The whole road for 64 panes: decode-thread hand-over -> NewPlayer -> CWndInfo -> QImageRender\n"
                "-> pane image -> paint (offscreen, 8 x 8 grid of 160 x 120 panes, 64 decode threads, %u cores)\n",
                std::thread::hardware_concurrency());
    std::printf("%-10s %-9s %9s %10s %10s %10s %10s %10s %10s %10s\n", "frame", "pacing", "frames/s",
                "hand-over", "hand-over", "hand-over", "CPU/frame", "paint", "to paint", "to paint");
    std::printf("%-10s %-9s %9s %10s %10s %10s %10s %10s %10s %10s\n", "", "", "(all 64)", "CPU us", "wall us",
                "wall max", "(all) us", "mean us", "mean ms", "max ms");
    // Three frame sizes, each run once paced and once flat out, makes six runs of `seconds`
    // apiece.
    const QSize sizes[] = {QSize(352, 288), QSize(704, 576), QSize(1920, 1080)};
    for (const QSize &s : sizes)
        for (double fps : {25.0, 0.0}) {
            const RoadResult r = RunRoad(s.width(), s.height(), fps, seconds);
            char label[32];
            std::snprintf(label, sizeof label, "%dx%d", s.width(), s.height());
            // Hand-over CPU us is 1e6 * handOverCpu / frames, e.g. 2 s over 100000 frames prints
            // 20. Paint and to-paint means print 0 when a run saw no paint or no sample.
            std::printf("%-10s %-9s %9.0f %10.0f %10.0f %8.1fms %10.0f %10.0f %10.2f %10.2f\n", label,
                        fps > 0 ? "25 fps" : "flat out", r.frames / r.wall, 1e6 * r.handOverCpu / double(r.frames),
                        1e6 * r.handOverSum / double(r.frames), 1e3 * r.handOverMax, 1e6 * r.cpu / double(r.frames),
                        r.paints ? 1e6 * r.paintSeconds / double(r.paints) : 0.0,
                        r.latencySamples ? 1e3 * r.latencySum / double(r.latencySamples) : 0.0, 1e3 * r.latencyMax);
            // Flushed after each row so it shows while the next run is still going.
            std::fflush(stdout);
        }
    std::printf("hand-over: what a decode thread spends in SetFrameSize + InputFrame per frame\n"
                "(conversion, hand-over), in its own CPU time and in wall time; CPU/frame: process CPU time (decode threads and GUI painting)\n"
                "per delivered frame; paint: one pane's paint; to paint: from hand-over to the pane's next paint.\n");
}

// Drops debug messages and notes mentioning propagateSizeHints; everything else is written to
// stderr.
void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // The offscreen platform's notes about window hints are of no interest here.
    if (type == QtDebugMsg || text.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so the benchmark runs without a display but keeps any
    // platform already set; this has to happen before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before QApplication, so messages raised while the platform starts up are filtered
    // as well.
    qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);
    // bench_render [seconds per case] [convert]: "convert" runs the
    // conversion comparison alone.
    const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 1.0;
    // Only a second argument that reads exactly "convert" skips the road benchmark.
    const bool convertOnly = argc > 2 && std::strcmp(argv[2], "convert") == 0;
    // With the default 1.0, conversion gets 0.5 s per frame size, split over three rounds, and
    // each road case gets 2 s; with "convert", conversion gets the full value.
    ConversionBenchmark(convertOnly ? seconds : seconds / 2);
    if (!convertOnly)
        RoadBenchmark(seconds * 2);
    return 0;
}
