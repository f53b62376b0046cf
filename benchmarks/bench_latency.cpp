// Latency and idle-cost benchmark of the road between the client's threads
// (run by hand: build/bin/bench_latency [runs]).
//
// Each measurement runs in a child process of this program over the real
// main window (offscreen), the real logic hub and modules, the message and
// alarm threads, and the network SDK stand-in behind the real catalogue:
// - idle: five simulated devices logged in, no video; CPU time and context
//   switches of the whole process over 10 s, from /proc;
// - configuration round trip: a preset read (the stand-in answers at once),
//   from PostMessage to the side panel's answer, one request at a time;
// - alarm to notice: 1,000 alarm inputs raised through SimNet_RaiseAlarm over
//   10 s, each until the main window's alarm-notice signal, once on an input
//   with a linkage rule and once on one without (every alarm accepted), with
//   16 live windows playing meanwhile: opened through the window's own
//   live-video front over the network and player stand-ins (the sub streams
//   of four channels of each of the first four devices, into video panes).
//   The figures count the windows that showed a picture of their channel
//   after the open and still advanced at the end of each alarm run.
// Children alternate between the queues as they are and the former polling
// (OVX_QUEUE_POLLING=1), so both sets of figures come from one machine and
// one run; the parent prints the median of each figure over the runs.

#include "core/appcontext/AlarmInfo.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/ports/LiveVideoFrontPort.h"
#include "mainwindow/ports/SidePanelPort.h"
#include "support/LiveTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSemaphore>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAlarms = 1000;
constexpr int kAlarmSpacingMs = 10;  // 1,000 alarms over 10 s
constexpr int kIdleSeconds = 10;
constexpr int kRoundTrips = 200;
constexpr int kLinkedInput = 0;    // the fixture's rules link alarm input 0 of device 1
constexpr int kUnlinkedInput = 1;  // and nothing to input 1
constexpr int kLiveWindows = 16;   // four channels of each of devices 1 to 4
constexpr int kLiveSubStream = 1;

// Five simulated devices; the first (device 1) has the two alarm inputs.
const char kDevices[] = R"(
[General]
SearchDelayMs=10

[Device.CAMA]
Vendor=0
Address=127.0.0.11
Password=cama1234
Channels=16
AlarmIn=2
Presets=1:Gate;2:Yard

[Device.CAMB]
Vendor=0
Address=127.0.0.12
Password=camb1234
Channels=16

[Device.CAMC]
Vendor=0
Address=127.0.0.13
Password=camc1234
Channels=8

[Device.NVRA]
Vendor=3
Type=NVR
Address=127.0.0.14
Port=8000
Password=nvra1234
Channels=16

[Device.NVRB]
Vendor=3
Type=NVR
Address=127.0.0.15
Port=8000
Password=nvrb1234
Channels=16
)";

const livetest::SimDeviceSpec kSpecs[] = {
    {"CAMA", 0, "127.0.0.11", 37777, "cama1234", 16}, {"CAMB", 0, "127.0.0.12", 37777, "camb1234", 16},
    {"CAMC", 0, "127.0.0.13", 37777, "camc1234", 8},  {"NVRA", 3, "127.0.0.14", 8000, "nvra1234", 16},
    {"NVRB", 3, "127.0.0.15", 8000, "nvrb1234", 16},
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the GUI thread's event loop in slices until `done` or the bound.
bool RunLoopUntil(const std::function<bool()> &done, int timeoutMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return false;
        QEventLoop loop;
        QTimer::singleShot(int(std::min<long long>(left, 100)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Runs the event loop for `ms` with no wake-up of its own in between.
void RunLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// CPU seconds (user + system) of the whole process, from /proc/self/stat.
double ProcessCpuSeconds()
{
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    const int close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Fields after the name: state is index 0, utime 11, stime 12.
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Context switches of every thread of the process, by thread id.
std::map<QString, long long> ThreadSwitches()
{
    std::map<QString, long long> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/status")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        long long sum = 0;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                sum += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        out[tid] = sum;
    }
    return out;
}

// The live-front slot: counts the log-in answers and hands every message on
// to the window's own live-video front (set before the log-ins). Alarm
// linkage is kept out of it, as before the live windows were added, so the
// linked run measures the same road and the linkage does not take over the
// live panes.
class CLoginSink : public ILiveVideoFront
{
public:
    void HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override
    {
        if (response.nCommand == CMD_LOGIN_DEVICE) {
            if (response.nResult == 0 || response.nResult == 1)
                ++loggedIn;
            answered.release();
        }
        if (front)
            front->HandleResponse(request, response);
    }
    void HandleNotify(const PROCESS_MSG &message) override
    {
        if (front && message.nCommand != CMD_ALARM_LINKAGE)
            front->HandleNotify(message);
    }

    ILiveVideoFront *front = nullptr;
    std::atomic<int> loggedIn{0};
    QSemaphore answered;
};

// Sixteen live windows of the window's live-video front, each a video pane
// named as live window n of the application context.
class CLiveWindows
{
public:
    CLiveWindows(CAppContext *ctx, CRealPlayHandle *front) : m_ctx(ctx), m_front(front) {}
    // After the window is gone: the panes outlive their streams.
    ~CLiveWindows()
    {
        for (int i = 0; i < int(m_panes.size()); ++i)
            m_ctx->SetLiveWindowTarget(nullptr, 0, i);
    }

    void Open()
    {
        for (int i = 0; i < kLiveWindows; ++i) {
            m_panes.push_back(std::make_unique<CVideoPane>());
            m_panes.back()->resize(352, 288);
            m_ctx->SetLiveWindowTarget(m_panes.back().get(), 0, i);
            m_front->OpenVideo(DeviceId(i), Channel(i), kLiveSubStream, i, VIDEO_WINDOW_LIVE);
        }
        m_frames.assign(kLiveWindows, 0);
    }

    // Windows whose pane shows its channel's test picture with a frame
    // number above the one seen at the last call; remembers the numbers.
    int Advancing()
    {
        int count = 0;
        for (int i = 0; i < int(m_panes.size()); ++i) {
            SIM_TEST_PICTURE_INFO info = {};
            if (livetest::ReadPane(m_panes[i].get(), &info)
                && simpic::SimTestPictureIs(info, kSpecs[DeviceId(i) - 1].key, Channel(i))
                && info.frameNumber > m_frames[i]) {
                m_frames[i] = info.frameNumber;
                ++count;
            }
        }
        return count;
    }

    // Windows that have shown their channel's picture at any call.
    int Shown() const
    {
        return int(std::count_if(m_frames.begin(), m_frames.end(), [](unsigned n) { return n != 0; }));
    }

    void Close() { m_front->CloseAllVideos(); }

private:
    static int DeviceId(int window) { return window / 4 + 1; }
    static int Channel(int window) { return window % 4; }

    CAppContext *m_ctx;
    CRealPlayHandle *m_front;
    std::vector<std::unique_ptr<CVideoPane>> m_panes;
    std::vector<unsigned> m_frames;
};

// The side-panel slot: stamps each preset answer.
class CPanelSink : public ISidePanel
{
public:
    void OnResponse(const PROCESS_MSG &, const PROCESS_MSG &response) override
    {
        if (response.nCommand != CMD_GET_PRESETS)
            return;
        at = Clock::now();
        result = response.nResult;
        answered.release();
    }
    void OnNotify(const PROCESS_MSG &) override {}

    Clock::time_point at;
    int result = -1;
    QSemaphore answered;
};

struct AlarmFigures {
    double median = -1, p99 = -1, max = -1;
    int noticed = 0;
    bool ordered = true;
};

// Raises and clears an alarm input every kAlarmSpacingMs from another thread
// while the GUI thread runs its event loop; each notice is stamped on the
// thread that emits it.
AlarmFigures MeasureAlarms(CMainWidget *w, PFN_SimNet_RaiseAlarm raise,
                           PFN_SimNet_ClearAlarm clear, int input)
{
    std::vector<Clock::time_point> raised(kAlarms);
    std::vector<Clock::time_point> noticed;
    std::vector<long> ids;
    std::mutex lock;
    noticed.reserve(kAlarms);
    const QMetaObject::Connection c = QObject::connect(
        w, &CMainWidget::sig_InsertAlarmInfo, w,
        [&](long id) {
            std::lock_guard<std::mutex> l(lock);
            noticed.push_back(Clock::now());
            ids.push_back(id);
        },
        Qt::DirectConnection);

    std::atomic<bool> raiserDone{false};
    std::thread raiser([&] {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kAlarms; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(i * kAlarmSpacingMs));
            raised[i] = Clock::now();
            raise("CAMA", NETSDK_DEVMSG_ALARM_INPUT, input);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(i * kAlarmSpacingMs + kAlarmSpacingMs / 2));
            clear("CAMA", NETSDK_DEVMSG_ALARM_INPUT, input);
        }
        raiserDone = true;
    });
    // The GUI thread keeps its event loop going meanwhile; the notices get
    // 5 s after the last alarm.
    RunLoopUntil([&] { return raiserDone.load(); }, 60000);
    raiser.join();
    RunLoopUntil([&] { std::lock_guard<std::mutex> l(lock); return int(noticed.size()) >= kAlarms; }, 5000);
    QObject::disconnect(c);

    AlarmFigures f;
    std::lock_guard<std::mutex> l(lock);
    f.noticed = int(noticed.size());
    std::vector<double> latency;
    CAppContext *ctx = w->Context();
    for (int i = 0; i < f.noticed && i < kAlarms; ++i) {
        latency.push_back(Ms(noticed[i] - raised[i]));
        ALARM_INFO info;
        // In order: notice i comes after alarm i was raised and before
        // alarm i + 1 could have been noticed ahead of it.
        if (noticed[i] < raised[i] || !ctx->FindAlarmInfo(unsigned(ids[i]), &info) || int(info.byChannel) != input)
            f.ordered = false;
    }
    f.median = Percentile(latency, 0.5);
    f.p99 = Percentile(latency, 0.99);
    f.max = Percentile(latency, 1.0);
    return f;
}

int RunChild()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nqt.*=false"));
    CDataCenter *dc = CDataCenter::GetInstance();
    for (int i = 0; i < 5; ++i)
        if (!livetest::StoreDevice(i + 1, kSpecs[i], kSpecs[i].key)) {
            std::fprintf(stderr, "cannot store device %d\n", i + 1);
            return 2;
        }
    dc->UpdateConfig([](SYSTEM_CONFIG &c) { c.alarm.bAcceptAll = false; });
    dc->LockAlarmLink();
    const int rules = dc->GetAlarmLinkConfig()->LoadFromFile(OVX_TEST_DATA_DIR "/mainwindow/alarmlink.xml");
    dc->UnlockAlarmLink();
    if (rules != 0) {
        std::fprintf(stderr, "cannot load the alarm rules\n");
        return 2;
    }

    auto *w = new CMainWidget;
    livetest::StandIns standIns;
    if (!standIns.SetUp()) {
        std::fprintf(stderr, "cannot set up the stand-ins\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString simFile = dir.filePath(QStringLiteral("SimDevices.ini"));
    {
        QFile f(simFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(kDevices) < 0)
            return 2;
    }
    const QByteArray simPath = simFile.toUtf8();
    if (standIns.net0.reset(simPath.constData()) != 0 || standIns.net3.reset(simPath.constData()) != 0) {
        std::fprintf(stderr, "cannot reset the stand-ins\n");
        return 2;
    }
    CSDKManager *sdk = CSDKManager::Instance();
    LibraryHandle net0 = LoadLibraryInFolder(sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[0].path), QString());
    auto raise = reinterpret_cast<PFN_SimNet_RaiseAlarm>(LookupExport(net0, "SimNet_RaiseAlarm"));
    auto clear = reinterpret_cast<PFN_SimNet_ClearAlarm>(LookupExport(net0, "SimNet_ClearAlarm"));
    if (!raise || !clear)
        return 2;

    CLoginSink logins;
    CPanelSink panel;
    CRealPlayHandle *front = CRealPlayHandle::Instance();
    if (!front) {
        std::fprintf(stderr, "no live-video front\n");
        return 2;
    }
    logins.front = front;
    w->MessageRoad().SetLiveVideoFront(&logins);
    w->MessageRoad().SetSidePanel(&panel);

    // Log-in of the five devices.
    for (int id = 1; id <= 5; ++id) {
        PROCESS_MSG login;
        login.nCommand = CMD_LOGIN_DEVICE;
        login.nKind = MSG_REQUEST;
        login.nDeviceId = id;
        w->PostMessage(login);
    }
    if (!livetest::WaitUntil([&] { return logins.answered.available() >= 5; }, 30000) || logins.loggedIn.load() != 5) {
        std::fprintf(stderr, "log-in failed (%d of 5)\n", logins.loggedIn.load());
        return 2;
    }
    RunLoopFor(2000);  // let the log-in's after-effects settle

    // Idle.
    const std::map<QString, long long> before = ThreadSwitches();
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point idleStart = Clock::now();
    RunLoopFor(kIdleSeconds * 1000);
    const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const double cpuAfter = ProcessCpuSeconds();
    long long switches = 0;
    for (const auto &t : ThreadSwitches()) {
        auto b = before.find(t.first);
        switches += t.second - (b == before.end() ? 0 : b->second);
    }
    const double idleCpuPercent = 100.0 * (cpuAfter - cpuBefore) / idleSeconds;
    const double wakeups = double(switches) / idleSeconds;

    // Configuration round trip, one request at a time, idle in between.
    std::vector<double> trips;
    int failed = 0;
    for (int i = 0; i < kRoundTrips; ++i) {
        PROCESS_MSG read;
        read.nCommand = CMD_GET_PRESETS;
        read.nKind = MSG_REQUEST;
        read.nDeviceId = 1;
        read.nChannel = 0;
        const Clock::time_point t0 = Clock::now();
        w->PostMessage(read);
        if (!panel.answered.tryAcquire(1, 5000)) {
            ++failed;
            continue;
        }
        if (panel.result != 0)
            ++failed;
        trips.push_back(Ms(panel.at - t0));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Sixteen live windows, playing through both alarm runs.
    auto live = std::make_unique<CLiveWindows>(w->Context(), front);
    live->Open();
    livetest::WaitUntil([&] { live->Advancing(); return live->Shown() == kLiveWindows; }, 20000);
    const int liveShown = live->Shown();

    // Alarms: with a linkage rule, then without one (every alarm accepted).
    const AlarmFigures linked = MeasureAlarms(w, raise, clear, kLinkedInput);
    const int liveAfterLinked = live->Advancing();
    dc->UpdateConfig([](SYSTEM_CONFIG &c) { c.alarm.bAcceptAll = true; });
    const AlarmFigures unlinked = MeasureAlarms(w, raise, clear, kUnlinkedInput);
    const int liveAfterUnlinked = live->Advancing();

    std::printf("RESULT idle_cpu_pct=%.3f idle_wakeups_per_s=%.1f trip_median_ms=%.3f trip_p99_ms=%.3f trip_failed=%d "
                "linked_median_ms=%.3f linked_p99_ms=%.3f linked_max_ms=%.3f linked_noticed=%d linked_ordered=%d "
                "unlinked_median_ms=%.3f unlinked_p99_ms=%.3f unlinked_max_ms=%.3f unlinked_noticed=%d "
                "unlinked_ordered=%d live_shown=%d live_playing_linked=%d live_playing_unlinked=%d\n",
                idleCpuPercent, wakeups, Percentile(trips, 0.5), Percentile(trips, 0.99), failed, linked.median,
                linked.p99, linked.max, linked.noticed, int(linked.ordered), unlinked.median, unlinked.p99,
                unlinked.max, unlinked.noticed, int(unlinked.ordered), liveShown, liveAfterLinked, liveAfterUnlinked);
    std::fflush(stdout);

    live->Close();
    w->MessageRoad().SetLiveVideoFront(front);
    w->MessageRoad().SetSidePanel(nullptr);
    w->CloseAllWork();
    delete w;
    live.reset();
    CAppContext::DestroyInstance();
    return 0;
}

// Figures of one child: name -> value.
std::map<QString, double> RunOne(bool polling)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVX_QUEUE_POLLING"), polling ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    std::map<QString, double> out;
    if (!child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished(5000);
        return out;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        for (const QByteArray &pair : line.mid(7).split(' ')) {
            const int eq = pair.indexOf('=');
            if (eq > 0)
                out[QString::fromUtf8(pair.left(eq))] = pair.mid(eq + 1).toDouble();
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child") {
        QApplication app(argc, argv);
        return RunChild();
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::map<QString, std::vector<double>> woken, polled;
    for (int i = 0; i < runs; ++i) {
        for (bool polling : {false, true}) {
            const std::map<QString, double> r = RunOne(polling);
            std::fprintf(stderr, "run %d %s: %s\n", i + 1, polling ? "polling" : "woken", r.empty() ? "failed" : "done");
            for (const auto &kv : r)
                (polling ? polled : woken)[kv.first].push_back(kv.second);
        }
    }
    std::printf("%-22s %14s %14s   (median over %d runs; machine shared with other builds)\n", "figure",
                "polling (old)", "woken (new)", runs);
    for (const auto &kv : woken) {
        const auto p = polled.find(kv.first);
        std::printf("%-22s %14.3f %14.3f\n", kv.first.toUtf8().constData(),
                    p == polled.end() ? -1.0 : Percentile(p->second, 0.5), Percentile(kv.second, 0.5));
    }
    return 0;
}
