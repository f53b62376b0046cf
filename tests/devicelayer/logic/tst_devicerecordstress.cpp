// Devices are edited, logged in again, deleted and added again in a loop
// while live video, talk, record searches with playbacks and configuration
// reads run against them from other threads through the whole logic hub,
// over the network SDK stand-ins. Each of the two devices goes back and forth
// between two versions that differ in address, port and credentials (the
// second device also in its vendor), the way the device page edits and
// deletes them. The stand-ins log what they are called with: every log-in
// carries one whole version of a device (never the address of one version
// with the credentials of another), and every call that names a log-in
// handle, the log-outs included, names one that the same library handed out
// (a handle read with the vendor of another version goes to a library that
// never knew it). Run in the sanitizer build, this also shows that no record
// is used after it was freed and that no two threads race on one.
//
// The run is paced by events: the editing thread waits for its log-in's
// answer and for every worker to finish a round before its next edit, and
// the run ends once enough edits are done and each kind of command has
// succeeded a few times. The time bounds only catch a hang.

#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "devicelayer/protocol/LoginMessages.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "devicelayer/protocol/TalkMessages.h"
#include "devicelayer/logic/LoginDeviceMdl.h"
#include "devicelayer/sessions/PlaybackStore.h"
#include "support/LiveTestSupport.h"
#include "support/StandinLibrary.h"

#include <QTemporaryDir>
#include <QWaitCondition>
#include <QtTest>

#include <array>
#include <atomic>
#include <climits>
#include <functional>
#include <map>
#include <thread>
#include <vector>

using namespace livetest;

namespace {

constexpr int kDevices = 2;
// Edits before the run may end; every kRemoveEvery-th is a delete and a new
// add of the device instead of an edit.
constexpr int kMinEdits = 120;
constexpr int kRemoveEvery = 3;
// Every kSecondEditEvery-th edit is followed by a second one while the
// log-in after the first runs.
constexpr int kSecondEditEvery = 4;
// How long a log-in takes in the stand-ins (ms): a second edit comes within.
constexpr int kLoginLatencyMs = 10;
// Successes of each kind of command before the run may end.
constexpr int kMinSuccesses = 3;
// Generous bounds: only a hang fails on them.
constexpr int kAnswerBoundMs = 60000;
constexpr int kRunBoundMs = 300000;

QByteArray FixtureFile()
{
    return QByteArrayLiteral(OVX_TEST_DATA_DIR "/devicelayer/stress/SimDevices.ini");
}

struct Version {
    int vendor;
    const char *address;
    int port;
    const char *user;
    const char *password;
};

// Versions A and B of client devices 1 and 2 (the fixture's ONEA ... TWOB).
const Version kVersions[kDevices][2] = {
    {{0, "127.0.0.81", 37777, "admin", "one-a"},
     {0, "127.0.0.82", 37778, "operator-of-one-b", "a-much-longer-password-of-one-b"}},
    {{3, "127.0.0.83", 8000, "admin", "two-a"},
     {0, "127.0.0.84", 8001, "operator-of-two-b", "a-much-longer-password-of-two-b"}},
};

DEVICE_INFO Record(int id, int version)
{
    const Version &v = kVersions[id - 1][version];
    DEVICE_INFO d;
    d.nID = id;
    CopyFixedText(d.szDevName, QStringLiteral("device %1 version %2").arg(id).arg(version));
    CopyFixedText(d.szAddress, v.address);
    d.nPort = v.port;
    CopyFixedText(d.szUserName, v.user);
    CopyFixedText(d.szPassword, v.password);
    d.nDevFac = v.vendor;
    d.nTotalChannel = 2;
    return d;
}

bool IsWholeVersion(const SIM_CALL_RECORD &r)
{
    for (const auto &device : kVersions)
        for (const Version &v : device)
            if (r.vendor == v.vendor && QByteArray(r.address) == v.address && r.port == v.port
                && QByteArray(r.user) == v.user && QByteArray(r.password) == v.password)
                return true;
    return false;
}

// The call log of one library copy.
struct CallLog : StandinLibrary {
    PFN_SimNet_LogCalls logCalls = nullptr;
    PFN_SimNet_TakeCalls takeCalls = nullptr;

    bool Load(const QString &path)
    {
        return Open(path) && Resolve(&logCalls, "SimNet_LogCalls") && Resolve(&takeCalls, "SimNet_TakeCalls");
    }

    // Hands every record logged so far to `take`, oldest first.
    template <class Take> void Drain(std::vector<SIM_CALL_RECORD> *chunk, Take take) const
    {
        chunk->resize(1024);
        for (int n; (n = takeCalls(chunk->data(), int(chunk->size()))) > 0;)
            for (int i = 0; i < n; ++i)
                take((*chunk)[size_t(i)]);
    }
};

// The checks of what the stand-ins were called with, record by record in the
// order each library logged them (a handle's log-in comes before its uses).
struct CallCheck {
    std::map<std::pair<int, int>, SIM_CALL_RECORD> logins;  // (vendor, handle) -> the log-in that got it
    int loginCount = 0;
    int handleCalls = 0;
    int mixedLogins = 0;                  // log-ins with no whole version
    QString firstMixed;
    std::map<QByteArray, int> foreign;    // calls with a handle the library never handed out, by entry point
    QString firstForeign;

    void Add(const SIM_CALL_RECORD &r)
    {
        if (QByteArray(r.entryPoint) == "Wbor_LoginDevice") {
            ++loginCount;
            if (!IsWholeVersion(r) && ++mixedLogins == 1)
                firstMixed = QStringLiteral("log-in %1:%2 user %3 to vendor %4")
                                 .arg(QLatin1String(r.address))
                                 .arg(r.port)
                                 .arg(QLatin1String(r.user))
                                 .arg(r.vendor);
            if (r.loginHandle != 0)
                logins[{r.vendor, r.loginHandle}] = r;
            return;
        }
        if (r.loginHandle == 0)
            return;
        ++handleCalls;
        if (logins.count({r.vendor, r.loginHandle}))
            return;
        if (foreign.empty())
            firstForeign = QStringLiteral("%1 named handle %2, never handed out by vendor %3")
                               .arg(QLatin1String(r.entryPoint))
                               .arg(r.loginHandle)
                               .arg(r.vendor);
        ++foreign[QByteArray(r.entryPoint)];
    }
};

// What the hub hands to the user interface, as far as the test waits for it:
// the answer of each request by sequence number and the open result of each
// window index. A wait ends when its answer arrives.
struct Answers {
    QMutex mutex;
    QWaitCondition arrived;
    std::map<unsigned, int> responses;  // sequence -> nResult
    std::map<unsigned, int> opens;      // window index -> open result

    static int Callback(PROCESS_PACKET *packet, void *user)
    {
        auto *self = static_cast<Answers *>(user);
        const PROCESS_MSG &m = packet->msg;
        QMutexLocker l(&self->mutex);
        if (m.nKind == MSG_RESPONSE)
            self->responses[m.nSeq] = m.nResult;
        else if (m.nCommand == CMD_VIDEO_OPEN_RESULT)
            self->opens[unsigned(VideoOpenResultMsg::From(m).windowIndex)] = VideoOpenResultMsg::From(m).result;
        else
            return 0;
        self->arrived.wakeAll();
        return 0;
    }

    // The answer, or false when none came within the bound.
    bool Wait(std::map<unsigned, int> Answers::*table, unsigned key, int *result, int boundMs)
    {
        const QDeadlineTimer deadline(boundMs);
        QMutexLocker l(&mutex);
        for (;;) {
            const auto it = (this->*table).find(key);
            if (it != (this->*table).end()) {
                *result = it->second;
                (this->*table).erase(it);
                return true;
            }
            if (!arrived.wait(&mutex, deadline))
                return false;
        }
    }
};

// Waits on a thread that serves no events until the condition holds or the
// bound is up.
bool WaitOnWorker(const std::function<bool()> &condition, int boundMs)
{
    const QDeadlineTimer bound(boundMs);
    while (!condition()) {
        if (bound.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

enum Kind { kLive, kTalk, kSearch, kPlayback, kConfigure, kKinds };
const char *const kKindNames[kKinds] = {"live", "talk", "search", "playback", "configure"};

} // namespace

class TestDeviceRecordStress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void editsWhileSessionsRunSendOnlyWholeRecords();

private:
    // Submits a request; its sequence number.
    unsigned Submit(PROCESS_MSG m);
    // Waits for the one answer of a request; INT_MIN when none came.
    int Await(unsigned seq);
    int Request(const PROCESS_MSG &m);
    void Notify(PROCESS_MSG m);
    void NotifyDevice(int command, int id);
    // The device page's edit and delete, as the main window and the live
    // front carry them out, then a log-in.
    // False when the data center refused a step.
    bool EditDevice(int id, const DEVICE_INFO &next);
    bool DeleteAndAddDevice(int id, const DEVICE_INFO &next);
    int LogIn(int id);
    unsigned SubmitLogIn(int id);
    // Checks what the stand-ins logged so far (m_check).
    void CollectCalls();
    // Empty when the device's record is logged in with a log-in of its own
    // version (or not logged in); else what is wrong.
    QString CheckLogin(int id);
    // One round of each worker; true when its command succeeded.
    bool LiveRound(int device, CVideoPane *pane);
    bool TalkRound(int device);
    void PlaybackRound(int device, CVideoPane *pane, bool *searched, bool *played);
    bool ConfigureRound(int device);

    StandIns m_sim;
    CallLog m_log0;
    CallLog m_log3;
    QTemporaryDir m_dir;
    CLogicMdl *m_hub = nullptr;
    Answers m_answers;
    std::atomic<unsigned> m_nextSeq{20000};
    std::atomic<int> m_nextWindow{1};
    std::atomic<unsigned> m_nextTask{900};
    std::atomic<int> m_unanswered{0};
    // What the stand-ins logged, checked; the editor's until it ends.
    CallCheck m_check;
    std::vector<SIM_CALL_RECORD> m_chunk;
};

void TestDeviceRecordStress::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_sim.SetUp());
    CSDKManager *manager = CSDKManager::Instance();
    const QString dir = manager->SdkDir() + QLatin1Char('/');
    QVERIFY2(m_log0.Load(dir + QString::fromUtf8(manager->NetCatalogue()[0].path)), m_log0.Error());
    QVERIFY2(m_log3.Load(dir + QString::fromUtf8(manager->NetCatalogue()[3].path)), m_log3.Error());
    QCOMPARE(m_sim.net0.reset(FixtureFile().constData()), 0);
    QCOMPARE(m_sim.net3.reset(FixtureFile().constData()), 0);
}

void TestDeviceRecordStress::cleanupTestCase()
{
    m_log0.logCalls(0);
    m_log3.logCalls(0);
    m_sim.ResetDevices();
    CDecodeChannelPool::DestroyInstance();
}

unsigned TestDeviceRecordStress::Submit(PROCESS_MSG m)
{
    m.nKind = MSG_REQUEST;
    m.nSeq = ++m_nextSeq;
    m_hub->SubmitFromUi(m);
    return m.nSeq;
}

int TestDeviceRecordStress::Await(unsigned seq)
{
    int result = INT_MIN;
    if (!m_answers.Wait(&Answers::responses, seq, &result, kAnswerBoundMs))
        ++m_unanswered;
    return result;
}

int TestDeviceRecordStress::Request(const PROCESS_MSG &m)
{
    return Await(Submit(m));
}

void TestDeviceRecordStress::Notify(PROCESS_MSG m)
{
    m.nKind = MSG_NOTIFY;
    m_hub->SubmitFromUi(m);
}

void TestDeviceRecordStress::NotifyDevice(int command, int id)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nDeviceId = id;
    Notify(m);
}

bool TestDeviceRecordStress::EditDevice(int id, const DEVICE_INFO &next)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO before;
    if (!dc->CopyDevice(id, &before))
        return false;
    DEVICE_INFO edited = before;
    CopyFixedText(edited.szDevName, next.szDevName);
    CopyFixedText(edited.szAddress, next.szAddress);
    edited.nPort = next.nPort;
    CopyFixedText(edited.szUserName, next.szUserName);
    CopyFixedText(edited.szPassword, next.szPassword);
    edited.nDevFac = next.nDevFac;
    if (dc->ModifyDevice(id, &edited) != 0)
        return false;
    if (before.lLoginHandle == 0)
        return true;
    // The log-in module marks the device lost and tells the live front the
    // handle, which ends that log-in and closes what the device showed.
    NotifyDevice(CMD_UPDATE_LOGIN_DEVICE, id);
    PROCESS_MSG logout;
    LogoutDeviceMsg{id, LOGOUT_MODE_LOST, before.lLoginHandle}.To(logout);
    Notify(logout);
    NotifyDevice(CMD_DEVICE_OFFLINE, id);
    return true;
}

bool TestDeviceRecordStress::DeleteAndAddDevice(int id, const DEVICE_INFO &next)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO before;
    if (!dc->CopyDevice(id, &before))
        return false;
    dc->RemoveDevice(id);
    if (before.lLoginHandle != 0) {
        PROCESS_MSG logout;
        LogoutDeviceMsg{id, before.nDevFac, before.lLoginHandle}.To(logout);
        Notify(logout);
    }
    NotifyDevice(CMD_REMOVE_LOGIN_QUEUE, id);
    // Added again under the same id: what still runs for the old record
    // meets the new one.
    if (!dc->StoreDevice(next))
        return false;
    NotifyDevice(CMD_ADD_LOGIN_QUEUE, id);
    return true;
}

unsigned TestDeviceRecordStress::SubmitLogIn(int id)
{
    PROCESS_MSG login;
    LoginDeviceMsg{id, 0, 0}.To(login);
    return Submit(login);
}

int TestDeviceRecordStress::LogIn(int id)
{
    return Await(SubmitLogIn(id));
}

void TestDeviceRecordStress::CollectCalls()
{
    for (const CallLog *log : {&m_log0, &m_log3})
        log->Drain(&m_chunk, [this](const SIM_CALL_RECORD &r) { m_check.Add(r); });
}

QString TestDeviceRecordStress::CheckLogin(int id)
{
    DEVICE_INFO d;
    if (!CDataCenter::GetInstance()->CopyDevice(id, &d) || d.lLoginHandle == 0)
        return QString();
    CollectCalls();
    const auto login = m_check.logins.find({d.nDevFac, d.lLoginHandle});
    if (login != m_check.logins.end()) {
        const SIM_CALL_RECORD &r = login->second;
        if (QByteArray(r.address) == QByteArray(d.szAddress) && r.port == d.nPort
            && QByteArray(r.user) == QByteArray(d.szUserName) && QByteArray(r.password) == QByteArray(d.szPassword))
            return QString();
        return QStringLiteral("device %1 at %2:%3 holds the log-in made at %4:%5")
            .arg(id)
            .arg(QLatin1String(d.szAddress))
            .arg(d.nPort)
            .arg(QLatin1String(r.address))
            .arg(r.port);
    }
    return QStringLiteral("device %1 holds handle %2, never handed out by vendor %3")
        .arg(id)
        .arg(d.lLoginHandle)
        .arg(d.nDevFac);
}

bool TestDeviceRecordStress::LiveRound(int device, CVideoPane *pane)
{
    OpenVideoMsg open;
    open.deviceId = device;
    open.channel = 0;
    open.streamType = 1;
    open.windowKind = VIDEO_WINDOW_LIVE;
    open.window = reinterpret_cast<intptr_t>(pane);
    open.windowIndex = m_nextWindow++;
    PROCESS_MSG m;
    open.To(m);
    Notify(m);
    int result = INT_MIN;
    if (!m_answers.Wait(&Answers::opens, unsigned(open.windowIndex), &result, kAnswerBoundMs))
        ++m_unanswered;
    CloseVideoByWndMsg close;
    close.deviceId = device;
    close.channel = 0;
    close.windowKind = VIDEO_WINDOW_LIVE;
    close.window = open.window;
    PROCESS_MSG c;
    close.To(c);
    Request(c);
    return result == VIDEO_OPEN_OK;
}

bool TestDeviceRecordStress::TalkRound(int device)
{
    PROCESS_MSG start;
    StartTalkMsg{device, 2}.To(start);  // A-law
    const bool started = Request(start) == 0;
    PROCESS_MSG stop;
    StopTalkMsg{device}.To(stop, CMD_STOP_TALK);
    Request(stop);
    return started;
}

void TestDeviceRecordStress::PlaybackRound(int device, CVideoPane *pane, bool *searched, bool *played)
{
    const QDateTime day(QDate(2024, 5, 1), QTime(0, 0));
    CPlaybackStore *store = CPlaybackStore::Instance();
    const unsigned queryId = ++m_nextTask;
    store->PutQuery(queryId, DayQuery(queryId, device, 0, day));
    PROCESS_MSG search;
    search.nCommand = CMD_QUERY_RECORD;
    search.nChannel = int(queryId);
    *searched = Request(search) == 0;
    store->RemoveQueryResult(queryId);
    store->RemoveQuery(queryId);

    // Ten minutes of the day played by time, stopped at once.
    TIME_PLAYBACK_INFO task;
    task.nTaskId = ++m_nextTask;
    task.tmBegin = uint32_t(day.addSecs(3600).toSecsSinceEpoch());
    task.tmPlayFrom = task.tmBegin;
    task.tmEnd = task.tmBegin + 600;
    task.nDeviceId = device;
    task.nChannel = 0;
    task.nPlayWnd = 1;
    task.hWndWidget = reinterpret_cast<intptr_t>(pane);
    store->PutTimePlayback(task.nTaskId, task);
    PlaybackStartMsg s;
    s.taskId = task.nTaskId;
    s.taskType = PLAYBACK_TASK_TIME;
    PROCESS_MSG startMsg;
    s.To(startMsg);
    *played = Request(startMsg) == 0;
    PlaybackStopMsg stop;
    stop.taskId = task.nTaskId;
    stop.taskType = PLAYBACK_TASK_TIME;
    stop.end = true;
    PROCESS_MSG stopMsg;
    stop.To(stopMsg);
    Request(stopMsg);
    store->RemoveTimePlayback(task.nTaskId);
}

bool TestDeviceRecordStress::ConfigureRound(int device)
{
    PROCESS_MSG get;
    get.nCommand = CMD_GET_CHANNEL_NAME;
    get.nDeviceId = device;
    return Request(get) == 0;
}

void TestDeviceRecordStress::editsWhileSessionsRunSendOnlyWholeRecords()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    for (int id = 1; id <= kDevices; ++id)
        QVERIFY(dc->StoreDevice(Record(id, 0)));
    QCOMPARE(m_log0.logCalls(1), 0);
    QCOMPARE(m_log3.logCalls(1), 0);
    QCOMPARE(m_sim.net0.setLatency("Wbor_LoginDevice", kLoginLatencyMs), 0);
    QCOMPARE(m_sim.net3.setLatency("Wbor_LoginDevice", kLoginLatencyMs), 0);
    m_hub = new CLogicMdl(); // every working module
    m_hub->SetUiCallback(&Answers::Callback, &m_answers);
    for (int id = 1; id <= kDevices; ++id) {
        NotifyDevice(CMD_ADD_LOGIN_QUEUE, id);
        LogIn(id);
    }

    CVideoPane livePanes[kDevices];
    CVideoPane playbackPanes[kDevices];
    std::atomic<bool> stop{false};
    std::array<std::atomic<int>, kKinds> rounds = {};
    std::array<std::atomic<int>, kKinds> successes = {};
    std::atomic<int> edits{0};
    std::atomic<int> refusedEdits{0};
    std::atomic<int> secondEdits{0};
    std::atomic<int> tornLogins{0};
    QString firstTorn;  // the editor's until it ends
    std::atomic<int> loggedIn{0};

    // The editor: an edit (or a delete and a new add) of one device, a
    // log-in, then a wait until every worker has run a round since.
    std::thread editor([&] {
        int version[kDevices] = {0, 0};
        for (int round = 0; !stop; ++round) {
            const int id = 1 + round % kDevices;
            version[id - 1] ^= 1;
            const DEVICE_INFO next = Record(id, version[id - 1]);
            std::array<int, kKinds> seen;
            for (int k = 0; k < kKinds; ++k)
                seen[k] = rounds[k];
            const bool remove = round % kRemoveEvery == kRemoveEvery - 1;
            if (!(remove ? DeleteAndAddDevice(id, next) : EditDevice(id, next)))
                ++refusedEdits;
            if (!remove && round % kSecondEditEvery == kSecondEditEvery - 1) {
                // The operator edits the device again while it logs in.
                const unsigned first = SubmitLogIn(id);
                version[id - 1] ^= 1;
                if (!EditDevice(id, Record(id, version[id - 1])))
                    ++refusedEdits;
                Await(first);
                ++secondEdits;
            }
            const int login = LogIn(id);
            if (login == 0 || login == 1)
                ++loggedIn;
            const QString wrong = CheckLogin(id);
            if (!wrong.isEmpty() && ++tornLogins == 1)
                firstTorn = wrong;
            ++edits;
            for (int k = 0; k < kKinds && !stop; ++k)
                WaitOnWorker([&] { return stop || rounds[k] > seen[k] + 1; }, kAnswerBoundMs);
        }
    });
    auto worker = [&](Kind kind) {
        for (int i = 0; !stop; ++i) {
            const int device = 1 + i % kDevices;
            switch (kind) {
            case kLive:
                successes[kLive] += LiveRound(device, &livePanes[device - 1]);
                break;
            case kTalk:
                successes[kTalk] += TalkRound(device);
                break;
            case kSearch: {
                bool searched = false, played = false;
                PlaybackRound(device, &playbackPanes[device - 1], &searched, &played);
                successes[kSearch] += searched;
                successes[kPlayback] += played;
                ++rounds[kPlayback];
                break;
            }
            case kConfigure:
                successes[kConfigure] += ConfigureRound(device);
                break;
            default:
                break;
            }
            ++rounds[kind];
        }
    };
    std::vector<std::thread> workers;
    for (Kind kind : {kLive, kTalk, kSearch, kConfigure})
        workers.emplace_back(worker, kind);

    // The GUI thread serves the panes until the run has done enough.
    const bool enough = WaitUntil(
        [&] {
            if (m_unanswered > 0)
                return true;
            if (edits < kMinEdits)
                return false;
            for (const auto &s : successes)
                if (s < kMinSuccesses)
                    return false;
            return true;
        },
        kRunBoundMs);
    stop = true;
    editor.join();
    for (std::thread &t : workers)
        t.join();
    for (int id = 1; id <= kDevices; ++id) {
        PROCESS_MSG logout;
        LogoutDeviceMsg{id, 0, 0}.To(logout);
        Notify(logout);
    }
    delete m_hub;
    m_hub = nullptr;
    QCoreApplication::processEvents();
    for (int id = 1; id <= kDevices; ++id)
        dc->RemoveDevice(id);

    QString figures = QStringLiteral("edits %1 (%2 during a log-in), log-ins %3, successes")
                          .arg(edits.load())
                          .arg(secondEdits.load())
                          .arg(loggedIn.load());
    for (int k = 0; k < kKinds; ++k)
        figures += QStringLiteral(" %1 %2").arg(QLatin1String(kKindNames[k])).arg(successes[k].load());
    qInfo("%s", qPrintable(figures));
    QCOMPARE(m_unanswered.load(), 0);
    QCOMPARE(refusedEdits.load(), 0);
    QVERIFY2(enough, qPrintable(figures));
    QVERIFY2(tornLogins == 0, qPrintable(firstTorn));

    // Every log-in carried one whole version, to its own vendor's library;
    // every other call named a handle that library had handed out.
    CollectCalls();
    for (const auto &f : m_check.foreign)
        qInfo("foreign handles: %s %d", f.first.constData(), f.second);
    QVERIFY2(m_check.mixedLogins == 0, qPrintable(m_check.firstMixed));
    QVERIFY2(m_check.foreign.empty(), qPrintable(m_check.firstForeign));
    QVERIFY(m_check.loginCount >= kMinEdits);
    QVERIFY(m_check.handleCalls > 0);
}

QTEST_MAIN(TestDeviceRecordStress)
#include "tst_devicerecordstress.moc"
