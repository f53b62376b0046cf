/*
 * Holds one process-wide context, built lazily and destroyed explicitly, that keeps mutex-guarded
 * stores: UI events, pending UI requests and alarm-link events keyed by counter ids, a pool of
 * ALARM_INFO records, the fixed table of video-window records and a lazily made logic hub. Each
 * store has its own mutex. A producer posts and gets an id, and a consumer takes by id, which
 * removes the entry, so each entry is taken at most once. The hub is made from a factory on first
 * use and is never rebuilt once released; destruction releases it first because its threads post
 * into these stores.
 */
#include "core/appcontext/AppContext.h"
#include "core/datacenter/SystemConfig.h"

#include "core/appcontext/PlayWndInfo.h"
#include "core/util/ThreadJoin.h"
#include "core/xmlstores/AlarmLinkConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

// The atomic pointer gives Instance a fast path without a lock; the mutex serialises creation and
// destruction.
std::atomic<CAppContext *> g_instance{nullptr};
QMutex g_instanceMutex;

// The absolute path of relative beside appDir, empty when it does not exist.
QString FolderBeside(const QString &appDir, const QString &relative)
{
    // An empty appDir returns empty before cd is tried, and cd fails when the folder does not
    // exist, which also yields an empty string.
    QDir dir(appDir);
    if (appDir.isEmpty() || !dir.cd(relative))
        return QString();
    return dir.absolutePath();
}

} // namespace

CAppContext *CAppContext::Instance()
{
    // The acquire load pairs with the release store, so a thread that sees the pointer also sees
    // the finished object; the second load under the lock keeps two threads from both creating
    // one.
    CAppContext *ctx = g_instance.load(std::memory_order_acquire);
    if (ctx)
        return ctx;
    QMutexLocker lock(&g_instanceMutex);
    ctx = g_instance.load(std::memory_order_relaxed);
    if (!ctx) {
        ctx = new CAppContext(QCoreApplication::applicationDirPath());
        g_instance.store(ctx, std::memory_order_release);
    }
    return ctx;
}

void CAppContext::DestroyInstance()
{
    QMutexLocker lock(&g_instanceMutex);
    // The pointer is cleared before the delete, so a later Instance builds a fresh context.
    delete g_instance.exchange(nullptr);
}

CAppContext::CAppContext(const QString &appDir)
{
    // -1 marks each tree-icon cell as empty.
    for (auto &row : treeIconTable)
        for (int &cell : row)
            cell = -1;

    // Live windows fill 0..LIVE_WINDOWS-1, with playback and alarm windows starting at their
    // FIRST_ indexes; each record is given its index within its own group, so live, playback and
    // alarm window 0 all carry 0.
    for (int i = 0; i < LIVE_WINDOWS; ++i)
        windows[i] = new CPlayWndInfo(i);
    for (int j = 0; j < PLAYBACK_WINDOWS; ++j)
        windows[FIRST_PLAYBACK_WINDOW + j] = new CPlayWndInfo(j);
    for (int k = 0; k < ALARM_WINDOWS; ++k)
        windows[FIRST_ALARM_WINDOW + k] = new CPlayWndInfo(k);

    strButtonsDir = FolderBeside(appDir, QStringLiteral("../Resources/buttons/"));
    strIconsDir = FolderBeside(appDir, QStringLiteral("../Resources/icons/"));
    strResourcesDir = FolderBeside(appDir, QStringLiteral("../Resources/"));

    const QString userDir = FolderBeside(appDir, QStringLiteral("../User"));
    if (!userDir.isEmpty()) {
        // Only the two names shown set the OEM type; any other value, or a missing User folder,
        // leaves nOemType as it was.
        const QString oem = ReadConfigValue(userDir, QStringLiteral("UIStyle/OEMType")).toString();
        if (oem == QLatin1String("OEM_Talvin"))
            nOemType = 1;
        else if (oem == QLatin1String("OEM_Brova"))
            nOemType = 2;
    }

    LoadTreeIcons();
    LoadFontColors();
    LoadBorderStyle();
    LoadMainLayout();
    LoadPtzPadSize();
    LoadSysButtonSize();
}

CAppContext::~CAppContext()
{
    // The hub's threads post into the stores below: stop them first. A hub
    // whose thread still runs goes on posting here; its owner keeps the
    // context (the client never destroys it).
    if (!ReleaseLogicMdl())
        qFatal("the application context is destroyed while a logic hub thread still runs");
    // Teardown order: the hub first, then alarm-link events, the alarm pool, the window records
    // and the tree icons.
    ClearAlarmLinkEvents();
    {
        QMutexLocker lock(&alarmInfoMutex);
        alarmInfos.clear();
    }
    for (CPlayWndInfo *&wnd : windows) {
        delete wnd;
        wnd = nullptr;
    }
    ClearTreeIcons();
}

// --- UI event store

unsigned CAppContext::PostEvent(const PROCESS_MSG *message)
{
    // The id comes from the counter outside the lock, and the bell rings after the lock is
    // released, by which point a woken reader can already find the event stored.
    const unsigned id = eventIds.Next();
    {
        QMutexLocker lock(&eventMutex);
        eventStore.insert(id, *message);
    }
    eventBell.Ring();
    return id;
}

int CAppContext::TakeFirstEvent(PROCESS_MSG *out)
{
    QMutexLocker lock(&eventMutex);
    // QMap orders by key, so this takes the event with the smallest id; it returns -1 on an empty
    // store and leaves *out untouched.
    auto it = eventStore.begin();
    if (it == eventStore.end())
        return -1;
    *out = it.value();
    eventStore.erase(it);
    return 0;
}

int CAppContext::TakeEvent(unsigned id, PROCESS_MSG *out)
{
    QMutexLocker lock(&eventMutex);
    auto it = eventStore.find(id);
    if (it == eventStore.end())
        return -1;
    *out = it.value();
    eventStore.erase(it);
    return 0;
}

// --- pending UI requests

void CAppContext::AddPendingRequest(PROCESS_MSG *request)
{
    QMutexLocker lock(&pendingMutex);
    // The sequence number is stamped into the caller's request as well, which is how the caller
    // learns the key to take it back with.
    request->nSeq = sequenceCounter.Next();
    pendingStore.insert(request->nSeq, *request);
}

int CAppContext::TakePendingRequest(unsigned seq, PROCESS_MSG *out)
{
    QMutexLocker lock(&pendingMutex);
    auto it = pendingStore.find(seq);
    if (it == pendingStore.end())
        return -1;
    *out = it.value();
    pendingStore.erase(it);
    return 0;
}

// --- alarm-link events

int CAppContext::PushAlarmLinkEvent(ALARM_LINK_EVENT *event)
{
    const unsigned id = alarmLinkIds.Next();
    QMutexLocker lock(&alarmLinkMutex);
    // Both the caller's event and the stored copy carry the id.
    event->nEventId = static_cast<int>(id);
    alarmLinkStore.insert(id, *event);
    return static_cast<int>(id);
}

int CAppContext::TakeAlarmLinkEvent(unsigned id, ALARM_LINK_EVENT *out)
{
    QMutexLocker lock(&alarmLinkMutex);
    auto it = alarmLinkStore.find(id);
    if (it == alarmLinkStore.end())
        return -1;
    *out = it.value();
    alarmLinkStore.erase(it);
    return 0;
}

void CAppContext::ClearAlarmLinkEvents()
{
    QMap<unsigned, ALARM_LINK_EVENT> events;
    {
        QMutexLocker lock(&alarmLinkMutex);
        // The events are swapped out under the lock; the local map is destroyed on return, after
        // the lock is gone, dropping the shared linkage rules there.
        events.swap(alarmLinkStore);
    }
    // The rules they hold go with them, outside the lock.
}

// --- logic hub

void CAppContext::SetLogicMdlFactory(const LogicHubFactory &factory)
{
    QMutexLocker lock(&logicMdlMutex);
    logicMdlFactory = factory;
}

ILogicHub *CAppContext::LogicMdlLocked()
{
    // Must be called with logicMdlMutex held. It builds a hub only when there is none, none has
    // been released and a factory is set, and returns null otherwise.
    if (!logicMdl && !bLogicMdlReleased && logicMdlFactory)
        logicMdl = logicMdlFactory();
    return logicMdl;
}

ILogicHub *CAppContext::GetLogicMdl()
{
    QMutexLocker lock(&logicMdlMutex);
    return LogicMdlLocked();
}

int CAppContext::SubmitToLogicMdl(const PROCESS_MSG &msg)
{
    QMutexLocker lock(&logicMdlMutex);
    ILogicHub *hub = LogicMdlLocked();
    if (!hub)
        return -1;
    // The submission happens under the lock, so ReleaseLogicMdl waits for any submission already
    // in progress.
    hub->SubmitFromUi(msg);
    return 0;
}

bool CAppContext::ReleaseLogicMdl()
{
    ILogicHub *hub = nullptr;
    {
        QMutexLocker lock(&logicMdlMutex);
        hub = logicMdl;
        logicMdl = nullptr;
        // The flag is set even when no hub exists, so no later call will build one.
        bLogicMdlReleased = true;
    }
    // Stopped and deleted without the lock: the hub's threads post into the
    // event store through the UI callback until they end. A hub whose
    // threads did not end within the join deadline is kept, so the
    // close-down goes on and nothing a stuck thread still uses is freed.
    if (!hub)
        return true;
    // Returns false only when Shutdown fails, in which case the hub is handed to KeepAlive instead
    // of being deleted.
    if (!hub->Shutdown()) {
        CCloseDown::KeepAlive(hub, "the logic hub");
        return false;
    }
    delete hub;
    return true;
}

// --- video-window records

CPlayWndInfo *CAppContext::GetWindow(int index) const
{
    if (index < 0 || index >= WINDOW_COUNT)
        return nullptr;
    return windows[index];
}

CPlayWndInfo *CAppContext::GetAlarmWindow(int n) const
{
    if (n < 0 || n >= ALARM_WINDOWS)
        return nullptr;
    return windows[FIRST_ALARM_WINDOW + n];
}

CPlayWndInfo *CAppContext::GetPlaybackWindow(int n) const
{
    if (n < 0 || n >= PLAYBACK_WINDOWS)
        return nullptr;
    return windows[FIRST_PLAYBACK_WINDOW + n];
}

void CAppContext::SetLiveWindowTarget(QWidget *surface, quintptr handle, int n)
{
    if (n >= 0 && n < LIVE_WINDOWS)
        windows[n]->SetOwner(surface, handle);
}

void CAppContext::SetAlarmWindowTarget(QWidget *surface, quintptr handle, int n)
{
    if (CPlayWndInfo *wnd = GetAlarmWindow(n))
        wnd->SetOwner(surface, handle);
}

void CAppContext::SetPlaybackWindowTarget(QWidget *surface, quintptr handle, int n)
{
    if (CPlayWndInfo *wnd = GetPlaybackWindow(n))
        wnd->SetOwner(surface, handle);
}

CPlayWndInfo *CAppContext::FindLiveWindow(int deviceId, int channel) const
{
    for (int i = 0; i < LIVE_WINDOWS; ++i) {
        CPlayWndInfo *wnd = windows[i];
        // Returns the first live window in state 1 that shows this device and channel.
        if (wnd && wnd->nState == 1 && wnd->IsShowing(deviceId, channel))
            return wnd;
    }
    return nullptr;
}

CPlayWndInfo *CAppContext::FindPlaybackWindow(int deviceId, int channel, int state) const
{
    for (int i = FIRST_PLAYBACK_WINDOW; i < WINDOW_COUNT; ++i) {
        CPlayWndInfo *wnd = windows[i];
        if (!wnd || !wnd->IsShowing(deviceId, channel))
            continue;
        // A nonzero state must match exactly, while state 0 accepts any window whose state is
        // neither 0 nor 1, e.g. 2 or 3.
        if (state != 0 ? wnd->nState == state : wnd->nState != 0 && wnd->nState != 1)
            return wnd;
    }
    return nullptr;
}

// --- ALARM_INFO pool

unsigned CAppContext::NewAlarmInfo(const ALARM_INFO &record)
{
    QMutexLocker lock(&alarmInfoMutex);
    // The next id after the last one handed out; after a wrap ids still
    // registered are skipped, and 0 is never used.
    unsigned id = lastAlarmInfoId;
    // From 4294967295 the id wraps to 0, which is skipped, then to 1, which is skipped too if it
    // is still registered.
    do {
        ++id;
    } while (id == 0 || alarmInfos.contains(id));
    lastAlarmInfoId = id;
    // operator[] inserts the slot, then the record is copied and its nInfoId overwritten, so the
    // stored id always matches its key.
    ALARM_INFO &stored = alarmInfos[id];
    stored = record;
    stored.nInfoId = id;
    return id;
}

bool CAppContext::FindAlarmInfo(unsigned id, ALARM_INFO *out) const
{
    QMutexLocker lock(&alarmInfoMutex);
    const auto it = alarmInfos.constFind(id);
    if (it == alarmInfos.constEnd())
        return false;
    // A null out only checks that the id exists.
    if (out)
        *out = it.value();
    return true;
}

bool CAppContext::MarkAlarmInfoRead(unsigned id)
{
    QMutexLocker lock(&alarmInfoMutex);
    const auto it = alarmInfos.find(id);
    if (it == alarmInfos.end())
        return false;
    // Marks the stored record as read; an unknown id returns false.
    it.value().byRead = 1;
    return true;
}

bool CAppContext::ReleaseAlarmInfo(unsigned id)
{
    QMutexLocker lock(&alarmInfoMutex);
    // True only when the id was present and has been removed.
    return alarmInfos.remove(id) > 0;
}

int CAppContext::AlarmInfoCount() const
{
    QMutexLocker lock(&alarmInfoMutex);
    return alarmInfos.size();
}
