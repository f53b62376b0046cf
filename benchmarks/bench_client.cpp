// What the real client costs while it waits (run by hand, offscreen:
//   build/bin/bench_client [seconds] [settle seconds] [client executable]
// e.g. bench_client, or bench_client 30 15 /tmp/old/ovxclient to measure
// another build of the client against the same tree).
//
// The client as ./scripts/run.sh starts it: ovxclient in a client tree
// (tests/support/ClientTree.h) on a copy of the default data (runtime/User,
// the stand-ins beside this program), offscreen. Two cases, each a client
// of its own:
// - idle: Basic/RecoverPreview off, so the client comes up with its pages,
//   logs in the default devices and opens no live window;
// - live: Basic/RecoverPreview on, so the default layout opens its four
//   live windows at start-up.
// Each case waits for the main window, then for the log-ins (the debug line
// of the log-in module) and the settling time, then reads /proc over the
// measuring span: per thread the voluntary and non-voluntary context
// switches (each a wake-up, or a thread put aside) and the time on a CPU
// (schedstat), grouped by thread name (comm). It prints wake-ups per second
// and the share of one core per thread name, idle and live side by side,
// and the totals; a thread that ended during the span is not counted.
// The client is then closed with SIGTERM, as an operator's close would.

#include "support/ClientTree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <vector>

#include <unistd.h>

namespace {

const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";

// One thread as /proc shows it.
struct TASK_SAMPLE {
    QString name;
    long long switches = 0;   // voluntary + non-voluntary
    long long cpuNs = 0;      // time on a CPU (schedstat; stat's ticks when there is none)
};

QByteArray ReadProc(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

long long CpuNsFromStat(const QByteArray &stat)
{
    const int close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Fields after the name: state is index 0, utime 11, stime 12.
    if (fields.size() < 13)
        return 0;
    const long long ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return ticks * 1000000000LL / sysconf(_SC_CLK_TCK);
}

std::map<QString, TASK_SAMPLE> SampleTasks(qint64 pid)
{
    std::map<QString, TASK_SAMPLE> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = tasks.filePath(tid) + QLatin1Char('/');
        TASK_SAMPLE s;
        s.name = QString::fromUtf8(ReadProc(dir + QStringLiteral("comm")).trimmed());
        const QByteArray status = ReadProc(dir + QStringLiteral("status"));
        if (status.isEmpty())
            continue;   // ended meanwhile
        for (const QByteArray &line : status.split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                s.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        const QByteArray schedstat = ReadProc(dir + QStringLiteral("schedstat"));
        s.cpuNs = schedstat.isEmpty() ? CpuNsFromStat(ReadProc(dir + QStringLiteral("stat")))
                                      : schedstat.split(' ').value(0).toLongLong();
        out[tid] = s;
    }
    return out;
}

// Per thread name: wake-ups per second, share of one core, how many threads.
struct FIGURE {
    double wakeups = 0;
    double cpuShare = 0;
    int threads = 0;
};

struct CASE_RESULT {
    bool ok = false;
    QString error;
    std::map<QString, FIGURE> byName;
    FIGURE total;
    int loginsSeen = 0;
    int endedThreads = 0;
};

bool SetRecoverPreview(const QString &configIni, bool on)
{
    QFile f(configIni);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = f.readAll();
    f.close();
    const QByteArray wanted = QByteArray("RecoverPreview=") + (on ? "true" : "false");
    const int at = text.indexOf("RecoverPreview=");
    if (at >= 0) {
        const int end = text.indexOf('\n', at);
        text.replace(at, (end < 0 ? text.size() : end) - at, wanted);
    } else if (const int basic = text.indexOf("[Basic]\n"); basic >= 0) {
        text.insert(basic + 8, wanted + '\n');
    } else {
        text += "\n[Basic]\n" + wanted + '\n';
    }
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

int CountLogins(const QByteArray &log)
{
    int n = 0;
    for (const QByteArray &line : log.split('\n'))
        n += line.startsWith("ovx.login: device ") && line.endsWith(" logged in") ? 1 : 0;
    return n;
}

CASE_RESULT RunCase(const QString &client, bool live, int seconds, int settleSeconds, int devices)
{
    CASE_RESULT result;
    clienttree::CClientTree tree;
    if (!tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData))) {
        result.error = QStringLiteral("the client tree could not be made (build the sdk_layout and Arkivo targets)");
        return result;
    }
    if (!SetRecoverPreview(tree.User() + QStringLiteral("/admin/Config.ini"), live)) {
        result.error = QStringLiteral("the tree's User/admin/Config.ini could not be changed");
        return result;
    }
    const QString program = tree.AddProgram(client, QStringLiteral("ovxclient"));
    if (program.isEmpty()) {
        result.error = QStringLiteral("%1 could not be placed in the tree").arg(client);
        return result;
    }
    QProcessEnvironment env = tree.Environment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ovx.app.start.debug=true\novx.login.debug=true"));
    const QString logPath = tree.Root() + QStringLiteral("/client.log");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(tree.Root());
    // To a file: a pipe nobody reads while the client runs could fill up.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(logPath);
    process.start(program, {});
    if (!process.waitForStarted(10000)) {
        result.error = process.errorString();
        return result;
    }
    const qint64 pid = process.processId();

    QByteArray log;
    QDeadlineTimer shownBound(60000);
    while (!log.contains("main window shown") && !shownBound.hasExpired() && process.state() == QProcess::Running) {
        QThread::msleep(200);
        log = ReadProc(logPath);
    }
    if (!log.contains("main window shown")) {
        result.error = QStringLiteral("the main window was not shown:\n") + QString::fromUtf8(log);
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    // The log-ins, then the settling time (the pictures, the first status
    // passes, the notices of the log-ins).
    QDeadlineTimer loginBound(30000);
    while (CountLogins(log) < devices && !loginBound.hasExpired() && process.state() == QProcess::Running) {
        QThread::msleep(200);
        log = ReadProc(logPath);
    }
    QThread::sleep(static_cast<unsigned long>(settleSeconds));

    const std::map<QString, TASK_SAMPLE> before = SampleTasks(pid);
    QThread::sleep(static_cast<unsigned long>(seconds));
    const std::map<QString, TASK_SAMPLE> after = SampleTasks(pid);
    result.loginsSeen = CountLogins(ReadProc(logPath));

    for (const auto &[tid, end] : after) {
        const auto start = before.find(tid);
        // A thread that started during the span counts from zero.
        const long long switches = end.switches - (start == before.end() ? 0 : start->second.switches);
        const long long cpuNs = end.cpuNs - (start == before.end() ? 0 : start->second.cpuNs);
        FIGURE &f = result.byName[end.name];
        f.wakeups += double(switches) / seconds;
        f.cpuShare += double(cpuNs) / 1e9 / seconds * 100.0;
        ++f.threads;
        result.total.wakeups += double(switches) / seconds;
        result.total.cpuShare += double(cpuNs) / 1e9 / seconds * 100.0;
        ++result.total.threads;
    }
    for (const auto &[tid, start] : before)
        result.endedThreads += after.count(tid) ? 0 : 1;

    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.ok = true;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int settle = argc > 2 ? std::max(0, std::atoi(argv[2])) : 10;
    const QString client = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(OVX_CLIENT_EXECUTABLE);
    // The default data's devices (runtime/User/admin/data.xml).
    const int devices = 5;

    std::printf("bench_client: %s, %d s per case after %d s of settling, %d cpus online\n", qPrintable(client),
                seconds, settle, int(sysconf(_SC_NPROCESSORS_ONLN)));
    std::fflush(stdout);
    const CASE_RESULT idle = RunCase(client, false, seconds, settle, devices);
    if (!idle.ok) {
        std::fprintf(stderr, "bench_client: idle case: %s\n", qPrintable(idle.error));
        return 1;
    }
    const CASE_RESULT live = RunCase(client, true, seconds, settle, devices);
    if (!live.ok) {
        std::fprintf(stderr, "bench_client: live case: %s\n", qPrintable(live.error));
        return 1;
    }

    std::map<QString, int> names;
    for (const auto &[name, f] : idle.byName)
        names[name] = 0;
    for (const auto &[name, f] : live.byName)
        names[name] = 0;
    // Busiest first, by the idle figure, then by the live one.
    std::vector<QString> order;
    for (const auto &[name, unused] : names)
        order.push_back(name);
    auto figure = [](const CASE_RESULT &r, const QString &name) {
        const auto it = r.byName.find(name);
        return it == r.byName.end() ? FIGURE() : it->second;
    };
    std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        const double ia = figure(idle, a).wakeups, ib = figure(idle, b).wakeups;
        if (ia != ib)
            return ia > ib;
        return figure(live, a).wakeups > figure(live, b).wakeups;
    });

    std::printf("\n%-16s %21s   %21s\n", "", "idle", "4 live windows");
    std::printf("%-16s %9s %7s %3s   %9s %7s %3s\n", "thread", "wakeups/s", "% core", "n", "wakeups/s", "% core", "n");
    auto cell = [](const FIGURE &f) {
        return f.threads ? QStringLiteral("%1 %2 %3")
                               .arg(f.wakeups, 9, 'f', 1)
                               .arg(f.cpuShare, 7, 'f', 2)
                               .arg(f.threads, 3)
                         : QStringLiteral("%1 %2 %3").arg(QString(), 9).arg(QString(), 7).arg(QString(), 3);
    };
    for (const QString &name : order)
        std::printf("%-16s %s   %s\n", qPrintable(name), qPrintable(cell(figure(idle, name))),
                    qPrintable(cell(figure(live, name))));
    std::printf("%-16s %s   %s\n", "total", qPrintable(cell(idle.total)), qPrintable(cell(live.total)));
    std::printf("%-16s %21d   %21d\n", "log-ins seen", idle.loginsSeen, live.loginsSeen);
    if (idle.endedThreads || live.endedThreads)
        std::printf("%-16s %21d   %21d\n", "threads ended", idle.endedThreads, live.endedThreads);
    std::fflush(stdout);
    return 0;
}
