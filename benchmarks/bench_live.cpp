// Live video benchmark (run by hand, offscreen:
//   build/bin/bench_live [seconds per case] [sizes] [window counts] [runs]
// e.g. bench_live 60, or bench_live 20 1920x1080 64, or bench_live 10
// 1920x1080 1 8 to run that case eight times).
//
// The real live path over the stand-ins: the live module behind the logic
// hub, its sessions, the decode channels with the player stand-in, NewPlayer
// and the surface renderer the client installs, painting into video panes
// laid out in a grid over one 1920 x 1080 window. Four simulated devices of
// 16 channels stream at 25 frames per second at the size of the case.
//
// Per case it prints the process CPU time per frame handed to a pane (every
// thread: the stand-ins' stream and decode threads too), the frames per
// second each window got (lowest and mean) and was painted, and the resident
// set before opening (logged in, the panes shown), after opening, after the
// run and after closing every window (the devices still logged in). CPU time is the figure to compare on a shared machine; wall time
// only paces the run. A second line splits the CPU time per frame: the
// renderer, the decoding thread outside it (the player stand-in's picture
// and the hand-over), the panes' paints, the rest of the GUI thread (event
// handling and the platform's flush) and every other thread, and the GUI
// thread's share of the process's CPU time. A run longer
// than a minute also prints the resident set and the worst lag once a
// minute. A case run more than once ends with the median CPU time per
// frame and the range of the runs: on a shared machine one run's figure can
// be half again another's.
//
// The stand-in device carries on from the present moment when its thread
// falls more than a second behind (a stopped process, say) without counting
// the frames it left out; the lag figures below are then too high by the
// gap, from that moment to the end of the case.
//
// Lag: the stand-in device draws its frame number into every picture and
// sends at a steady 25 frames per second, so frame n is captured at the
// stream's start + (n - 1) * 40 ms. A probe around the surface renderer reads
// the number from each frame it is given; when the pane paints, the lag of
// that window is the paint's time minus the capture time of the frame it
// shows. The stream's start is taken as the earliest it can be given what
// the window was handed (hand-over time - (n - 1) * 40 ms, lowest so far), so
// the figure leaves out the few milliseconds of the window's quickest frame;
// a second figure counts from the moment the window's open was asked for,
// which also holds the time the open took (an upper bound). Both are printed
// as the worst window in the last second of the run, and the worst window at
// any paint of the run.

#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/media/DDrawRander.h"
#include "devicelayer/media/FrameMemory.h"
#include "platform/standins/playsdk_sim/SimTestPicture.h"
#include "support/LiveTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGridLayout>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace livetest;

namespace {

constexpr long long kFrameMs = 40;   // the stand-in streams at 25 frames per second

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

long long ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Where the CPU time goes, in nanoseconds: the renderer (conversion and
// blit on the decoding thread), the decoding thread between two frames (the
// player's picture and the hand-over to the renderer), and the panes' paints.
std::atomic<long long> g_renderNs{0};
std::atomic<long long> g_playerNs{0};
std::atomic<long long> g_paintNs{0};

// A pane that counts the pictures handed to it and its paints, and measures
// the lag of what it paints.
class CountingPane : public CVideoPane
{
    Q_OBJECT
public:
    using CVideoPane::CVideoPane;

    Q_INVOKABLE void SetFrameImage(const QImage &image)
    {
        handed.fetch_add(1, std::memory_order_relaxed);
        CVideoPane::SetFrameImage(image);
    }

    Q_INVOKABLE void SetFramePlanes(const QByteArray &i420, const QSize &size)
    {
        handed.fetch_add(1, std::memory_order_relaxed);
        CVideoPane::SetFramePlanes(i420, size);
    }

    // Decoding thread, before the frame numbered `number` is drawn.
    void FrameComing(uint32_t number)
    {
        const long long start = NowMs() - (static_cast<long long>(number) - 1) * kFrameMs;
        if (start < streamStart.load(std::memory_order_relaxed))
            streamStart.store(start, std::memory_order_relaxed);
        frameNumber.store(number, std::memory_order_relaxed);
    }

    // GUI thread: a new measuring span (the open was asked for at openedMs).
    void ResetLag(long long openedMs)
    {
        if (openedMs != 0)
            openAsked = openedMs;
        lagMs = lagFromOpenMs = -1;
    }

    std::atomic<long long> handed{0};
    long long painted = 0;   // GUI thread
    std::atomic<long long> streamStart{LLONG_MAX};
    std::atomic<uint32_t> frameNumber{0};
    long long openAsked = 0;      // GUI thread
    long long lagMs = -1;         // worst since ResetLag, -1 when nothing was painted
    long long lagFromOpenMs = -1;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++painted;
        const long long cpu0 = ThreadCpuNs();
        CVideoPane::paintEvent(event);
        g_paintNs.fetch_add(ThreadCpuNs() - cpu0, std::memory_order_relaxed);
        const uint32_t number = frameNumber.load(std::memory_order_relaxed);
        const long long start = streamStart.load(std::memory_order_relaxed);
        if (number == 0 || start == LLONG_MAX)
            return;
        const long long now = NowMs();
        const long long captured = (static_cast<long long>(number) - 1) * kFrameMs;
        lagMs = std::max(lagMs, now - (start + captured));
        if (openAsked != 0)
            lagFromOpenMs = std::max(lagFromOpenMs, now - (openAsked + captured));
    }
};

// The renderer the client installs, reading each frame's number for the pane
// first.
class LagProbe : public VideoRender
{
public:
    int Init(int flag, QWidget *window, int width, int height, bool widget) override
    {
        if (widget)
            m_pane = qobject_cast<CountingPane *>(window);
        return m_inner.Init(flag, window, width, height, widget);
    }
    int Uninit() override { return m_inner.Uninit(); }
    int Render(const unsigned char *y, const unsigned char *u, const unsigned char *v, int width, int height,
               const VideoZoomRect *zoom) override
    {
        const long long cpu0 = ThreadCpuNs();
        // The decoding thread's time since the last frame left the renderer.
        thread_local long long s_leftRenderer = -1;
        if (s_leftRenderer >= 0)
            g_playerNs.fetch_add(cpu0 - s_leftRenderer, std::memory_order_relaxed);
        SIM_TEST_PICTURE_INFO info{};
        if (m_pane && simpic::SimTestPictureReadPlane(y, 1, width, width, height, &info) && info.frameNumber != 0)
            m_pane->FrameComing(info.frameNumber);
        const int result = m_inner.Render(y, u, v, width, height, zoom);
        s_leftRenderer = ThreadCpuNs();
        g_renderNs.fetch_add(s_leftRenderer - cpu0, std::memory_order_relaxed);
        return result;
    }
    bool RenderAgain(const VideoZoomRect *zoom) override { return m_inner.RenderAgain(zoom); }
    int UpdateTarget() override { return m_inner.UpdateTarget(); }
    void SetSelection(bool show, int x1, int y1, int x2, int y2) override
    {
        m_inner.SetSelection(show, x1, y1, x2, y2);
    }
    void GetSize(int *width, int *height) override { m_inner.GetSize(width, height); }

private:
    DDrawRander m_inner;
    CountingPane *m_pane = nullptr;   // outlives the window: panes are closed before they go
};

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double RssMiB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the event loop for a while, as the client's own loop runs: it sleeps
// until an event comes (a loop that polls would add its own cost to every
// frame's figure).
void Pump(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

const int kDeviceIds[4] = {1, 2, 3, 4};

// The fixture devices, streaming at `size` and 25 frames per second.
bool WriteDeviceFile(const QString &path, const QSize &size)
{
    const QByteArray stream = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + "@25";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "[General]\nSearchDelayMs=10\n";
    const char *names[4] = {"Gate Recorder", "Yard Recorder", "Store NVR", "Hall NVR"};
    for (int i = 0; i < 4; ++i) {
        const SimDeviceSpec &d = FixtureDevices()[i];
        text += "\n[Device." + QByteArray(d.key) + "]\nVendor=" + QByteArray::number(d.vendor) + "\nName=" + names[i]
                + "\nType=" + (d.vendor == 3 ? "NVR" : "DVR") + "\nAddress=" + d.address + "\nPort="
                + QByteArray::number(d.port) + "\nUser=admin\nPassword=" + d.password
                + "\nChannels=16\nMaxStreams=64\nMainStream=" + stream + "\nSubStream=" + stream + "\n";
    }
    return file.write(text) == text.size();
}

class Bench
{
public:
    bool SetUp(const QString &folder)
    {
        m_folder = folder;
        if (!m_sim.SetUp())
            return false;
        const char *names[4] = {"Gate Recorder", "Yard Recorder", "Store NVR", "Hall NVR"};
        for (int i = 0; i < 4; ++i)
            if (!StoreDevice(kDeviceIds[i], FixtureDevices()[i], names[i]))
                return false;
        STORAGE_CONFIG &storage = CDataCenter::GetInstance()->GetConfig().storage;
        storage.strHandleRecordPath = QDir(folder).filePath(QStringLiteral("records"));
        storage.strPicturePath = QDir(folder).filePath(QStringLiteral("pictures"));
        NewPlayer::SetSurfaceRendererFactory([] { return new LagProbe; });
        return true;
    }

    // One case: `count` windows of the grid over a 1920 x 1080 screen.
    bool Run(const QSize &size, int count, int seconds, double *msPerFrame)
    {
        const QString file = QDir(m_folder).filePath(QStringLiteral("devices.ini"));
        const QByteArray path = file.toUtf8();
        if (!WriteDeviceFile(file, size) || m_sim.net0.reset(path.constData()) != 0
            || m_sim.net3.reset(path.constData()) != 0)
            return false;
        m_ui.Clear();
        auto hub = std::make_unique<CLogicMdl>();
        hub->SetUiCallback(&UiLog::Callback, &m_ui);
        m_hub = hub.get();
        for (int id : kDeviceIds)
            if (!LogIn(id))
                return false;

        QWidget screen;
        screen.setGeometry(0, 0, 1920, 1080);
        auto *grid = new QGridLayout(&screen);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        const int side = count >= 64 ? 8 : count >= 16 ? 4 : 1;
        std::vector<CountingPane *> panes;
        for (int i = 0; i < count; ++i) {
            auto *pane = new CountingPane(&screen);
            grid->addWidget(pane, i / side, i % side);
            panes.push_back(pane);
        }
        screen.show();
        Pump(200);
        // Logged in, the panes shown, no video yet: what closing every
        // window should come back to.
        const double rssBefore = RssMiB();

        for (int i = 0; i < count; ++i) {
            panes[size_t(i)]->ResetLag(NowMs());
            Open(kDeviceIds[i / 16], i % 16, panes[size_t(i)], i);
        }
        const bool opened = WaitUntil([&] { return m_ui.OfCommand(CMD_VIDEO_OPEN_RESULT).size() >= count; },
                                      30000);
        int failed = 0;
        for (const PROCESS_MSG &r : m_ui.OfCommand(CMD_VIDEO_OPEN_RESULT))
            failed += r.nParam2 != 0;
        // Let every window reach its pace before measuring.
        Pump(2000);
        const double rssOpen = RssMiB();

        std::vector<long long> handed0, painted0;
        for (CountingPane *p : panes) {
            handed0.push_back(p->handed.load());
            painted0.push_back(p->painted);
        }
        for (CountingPane *p : panes)
            p->ResetLag(0);
        const double cpu0 = CpuSeconds();
        const long long gui0 = ThreadCpuNs(), render0 = g_renderNs.load(), player0 = g_playerNs.load(),
                        paint0 = g_paintNs.load();
        QElapsedTimer wall;
        wall.start();
        // The lag over the whole run, then in its last second.
        const int lastSpan = std::min(1000, seconds * 1000 / 2);
        // A long run prints RSS and the worst lag once a minute, to show whether either grows.
        long long runLag = -1, runLagFromOpen = -1;
        for (int done = 0, minute = 1; done < seconds * 1000 - lastSpan; ++minute) {
            const int span = std::min(60000, seconds * 1000 - lastSpan - done);
            Pump(span);
            done += span;
            long long minuteLag = -1;
            for (CountingPane *p : panes) {
                minuteLag = std::max(minuteLag, p->lagMs);
                runLag = std::max(runLag, p->lagMs);
                runLagFromOpen = std::max(runLagFromOpen, p->lagFromOpenMs);
                p->ResetLag(0);
            }
            if (seconds > 60) {
                std::printf("          minute %2d: RSS MiB %6.1f  worst lag ms %lld\n", minute, RssMiB(), minuteLag);
                std::fflush(stdout);
            }
        }
        Pump(lastSpan);
        long long endLag = -1, endLagFromOpen = -1;
        int unmeasured = 0;
        for (CountingPane *p : panes) {
            endLag = std::max(endLag, p->lagMs);
            endLagFromOpen = std::max(endLagFromOpen, p->lagFromOpenMs);
            runLag = std::max(runLag, p->lagMs);
            runLagFromOpen = std::max(runLagFromOpen, p->lagFromOpenMs);
            unmeasured += p->lagMs < 0;
        }
        const double cpu = CpuSeconds() - cpu0;
        const long long guiNs = ThreadCpuNs() - gui0, renderNs = g_renderNs.load() - render0,
                        playerNs = g_playerNs.load() - player0, paintNs = g_paintNs.load() - paint0;
        const double elapsed = wall.elapsed() / 1000.0;
        long long handed = 0, painted = 0;
        double lowest = 1e9;
        for (size_t i = 0; i < panes.size(); ++i) {
            const long long h = panes[i]->handed.load() - handed0[i];
            handed += h;
            painted += panes[i]->painted - painted0[i];
            lowest = std::min(lowest, double(h) / elapsed);
        }
        const double rssRun = RssMiB();

        // Closed windows are emptied, as the client's video grid resets a
        // window it closes.
        for (int i = 0; i < count; ++i) {
            Close(kDeviceIds[i / 16], i % 16, panes[size_t(i)]);
            panes[size_t(i)]->SetFrameImage(QImage());
        }
        WaitUntil([] { return NewPlayer::Instance()->WindowCount() == 0; }, 30000);
        Pump(200);
        const double rssClosed = RssMiB();
        m_hub = nullptr;
        hub.reset();
        screen.hide();
        Pump(200);
        for (int id : kDeviceIds)
            CDataCenter::GetInstance()->SetDeviceState(id, DEVICE_STATE_NOT_LOGGED_IN);

        std::printf("%4dx%-4d %2d windows (%dx%d px): %7.3f ms CPU/frame  %6.2f cores  fps/window min %5.1f mean %5.1f"
                    "  painted %5.1f  RSS MiB before %6.1f open %6.1f run %6.1f closed %6.1f%s\n",
                    size.width(), size.height(), count, panes[0]->width(), panes[0]->height(),
                    handed > 0 ? cpu * 1000.0 / double(handed) : 0.0, cpu / elapsed, lowest,
                    double(handed) / elapsed / count, double(painted) / elapsed / count, rssBefore, rssOpen, rssRun,
                    rssClosed, opened && failed == 0 ? "" : "  (some opens failed)");
        const auto perFrame = [&](long long ns) { return handed > 0 ? double(ns) / 1e6 / double(handed) : 0.0; };
        std::printf("          ms CPU/frame: renderer %.3f, decoding thread outside it %.3f, paint %.3f,"
                    " rest of the GUI thread %.3f, everything else %.3f; the GUI thread's share %.1f %%\n",
                    perFrame(renderNs), perFrame(playerNs), perFrame(paintNs), perFrame(guiNs - paintNs),
                    perFrame(static_cast<long long>(cpu * 1e9) - renderNs - playerNs - guiNs),
                    cpu > 0 ? double(guiNs) / 1e9 / cpu * 100.0 : 0.0);
        std::printf("          lag ms, worst window: at the end %lld (from the open %lld), during the run %lld (from the"
                    " open %lld)%s\n",
                    endLag, endLagFromOpen, runLag, runLagFromOpen,
                    unmeasured ? qPrintable(QStringLiteral("  (%1 windows painted nothing at the end)").arg(unmeasured))
                               : "");
        std::fflush(stdout);
        *msPerFrame = handed > 0 ? cpu * 1000.0 / double(handed) : 0.0;
        return true;
    }

private:
    bool LogIn(int device)
    {
        PROCESS_MSG queue;
        queue.nCommand = CMD_ADD_LOGIN_QUEUE;
        queue.nKind = MSG_NOTIFY;
        queue.nDeviceId = device;
        m_hub->SubmitFromUi(queue);
        PROCESS_MSG login;
        login.nCommand = CMD_LOGIN_DEVICE;
        login.nDeviceId = device;
        const int result = Request(login);
        return (result == 0 || result == 1)
               && CDataCenter::GetInstance()->GetDeviceState(device) == DEVICE_STATE_LOGGED_IN;
    }

    int Request(PROCESS_MSG m)
    {
        m.nKind = MSG_REQUEST;
        m.nSeq = ++m_nextSeq;
        const unsigned seq = m.nSeq;
        m_hub->SubmitFromUi(m);
        auto answer = [&] {
            return m_ui.Find([seq](const PROCESS_MSG &r) { return r.nKind == MSG_RESPONSE && r.nSeq == seq; });
        };
        if (!WaitUntil([&] { return !answer().isEmpty(); }, 30000))
            return INT_MIN;
        return answer().first().nResult;
    }

    void Open(int device, int channel, CVideoPane *pane, int windowIndex)
    {
        PROCESS_MSG m;
        m.nCommand = CMD_OPEN_VIDEO;
        m.nKind = MSG_NOTIFY;
        m.nDeviceId = device;
        m.nChannel = channel;
        m.nParam2 = 0;   // main stream
        m.nParam3 = 1;   // live window
        m.nParam5 = reinterpret_cast<intptr_t>(pane);
        m.nParam9 = windowIndex;
        m_hub->SubmitFromUi(m);
    }

    void Close(int device, int channel, CVideoPane *pane)
    {
        PROCESS_MSG m;
        m.nCommand = CMD_CLOSE_VIDEO_BY_WND;
        m.nDeviceId = device;
        m.nChannel = channel;
        m.nParam4 = 1;
        m.nParam5 = reinterpret_cast<intptr_t>(pane);
        Request(m);
    }

    QString m_folder;
    StandIns m_sim;
    UiLog m_ui;
    CLogicMdl *m_hub = nullptr;
    unsigned m_nextSeq = 100;
};

} // namespace

int main(int argc, char **argv)
{
    SetUpFrameMemory();   // as the client does, before any other thread runs
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    QList<QSize> sizes = {QSize(704, 576), QSize(1280, 720), QSize(1920, 1080)};
    QList<int> counts = {1, 16, 64};
    if (argc > 2) {
        sizes.clear();
        for (const QString &s : QString::fromUtf8(argv[2]).split(QLatin1Char(','))) {
            const QStringList wh = s.split(QLatin1Char('x'));
            if (wh.size() == 2)
                sizes.push_back(QSize(wh[0].toInt(), wh[1].toInt()));
        }
    }
    if (argc > 3) {
        counts.clear();
        for (const QString &c : QString::fromUtf8(argv[3]).split(QLatin1Char(',')))
            counts.push_back(std::clamp(c.toInt(), 1, 64));
    }
    const int runs = argc > 4 ? std::clamp(std::atoi(argv[4]), 1, 100) : 1;

    QTemporaryDir folder;
    Bench bench;
    if (!folder.isValid() || !bench.SetUp(folder.path())) {
        std::fprintf(stderr, "bench_live: the stand-ins could not be set up (build the sdk_layout target)\n");
        return 1;
    }
    std::printf("bench_live: %d s per case, %d cpus online\n", seconds, int(sysconf(_SC_NPROCESSORS_ONLN)));
    for (const QSize &size : sizes) {
        for (int count : counts) {
            std::vector<double> figures;
            for (int run = 0; run < runs; ++run) {
                double msPerFrame = 0;
                if (!bench.Run(size, count, seconds, &msPerFrame)) {
                    std::fprintf(stderr, "bench_live: case %dx%d x %d could not run\n", size.width(),
                                 size.height(), count);
                    return 1;
                }
                figures.push_back(msPerFrame);
            }
            if (runs > 1) {
                std::sort(figures.begin(), figures.end());
                const size_t n = figures.size();
                const double median = n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
                std::printf("%4dx%-4d %2d windows, %d runs: median %.3f ms CPU/frame, range %.3f to %.3f\n",
                            size.width(), size.height(), count, runs, median, figures.front(), figures.back());
                std::fflush(stdout);
            }
        }
    }
    CDecodeChannelPool::DestroyInstance();
    return 0;
}

#include "bench_live.moc"
