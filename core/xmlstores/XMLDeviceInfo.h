#pragma once
// The device file data.xml of one user, kept in memory as a TinyXML document:
// groups (nested Org elements under OrgInfo), devices (Device elements under
// DeviceInfo) and GlobalID, the counter that device and group ids are drawn
// from. Edits change the document in place; the document reaches the file at
// once (SaveFile, UpdateDevice), on the saver thread's next tick after
// SaveSoon, or on the saver's 30th tick after a change.
//
// A full-record store (the administrator's file) reads and writes every
// attribute of a Device; other stores read and write only its ID.
//
// Groups are found through an index (id -> Org element) built once per load
// and kept current by the edits, so loading a file of n groups costs O(n).
// Each file the store writes starts with its own declaration (version 1.0,
// UTF-8); a declaration read from the file is not written back.
//
// Threads and locks: the saver thread (run, named "DeviceFileSaver") saves
// while other threads edit. m_mutex guards the document, the group index,
// the cursors and the flags; every public operation and the saver's check
// hold it for their whole run, the private steps they call never take it
// again. The store never calls out while it holds m_mutex; the only lock
// taken under it is the change bell's, a leaf, so m_mutex comes after every
// lock of the callers. With a change waiting, the saver ticks on the store's
// clock with m_mutex released, waiting on m_stop; with nothing to save it
// sleeps on the change bell, which every change and SaveSoon ring (a bound
// of kIdleWaitMs real time, then it looks again). Stop ends either wait at
// once, joins the saver and, whether or not it ended, saves on the stopping
// thread what it had not written yet (taking m_mutex within kLastSaveLockMs).
//
// A save that fails keeps the change in memory (the file on disk stays as it
// was) and begins a failure run: the first failure is logged as a warning
// with the file and the reason and handed once to the save-failure handler;
// later failures of the run say nothing more. The saver tries again after a
// back-off that doubles from one tick to kSaveTicks (1, 2, 4, 8, 16, then
// every 30 ticks), whatever asks for a save meanwhile: a save-soon request
// or an UpdateDevice waits for the back-off (UpdateDevice still writes at
// once on a store whose saver never ran). The first save that succeeds ends
// the run; the next failure is told again. The handler is called on the
// thread that tried the save, after m_mutex is released, under m_handlerLock
// (a leaf apart from what the handler takes: it only posts), so that
// SetSaveFailureHandler returns only once no call of the handler it replaced
// is running.
//
// Files: every save writes a temporary file and renames it into place, readable
// by the owner only (the file holds device passwords). A store whose file
// exists but could not be loaded refuses to save over it until a later load
// succeeds, so nothing of a damaged file is lost to a partial document. A
// store of ids only refuses to save over a file whose devices carry more than
// their id (an administrator's whole records), or that no longer reads, as it
// is on disk at the save; a file of ids and the user's own groups it writes.

#include "core/records/DeviceInfo.h"
#include "core/util/Clock.h"
#include "core/util/ThreadJoin.h"
#include "core/xmlstores/XmlFile.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

class XMLDeviceInfo : public QThread
{
public:
    // The saver's ticks are counted on `clock`.
    explicit XMLDeviceInfo(std::shared_ptr<CClock> clock = CClock::System());
    ~XMLDeviceInfo() override;

    XMLDeviceInfo(const XMLDeviceInfo &) = delete;
    XMLDeviceInfo &operator=(const XMLDeviceInfo &) = delete;

    // File and thread. Results: 0, -1 not found, -101 no path (saving: no
    // document either), -102 load or save failed, -401 missing number.
    int LoadFile(const char *path);
    int SaveFile();
    // Ends the saver and joins it (within kStopTimeoutMs, or the
    // close-down's deadline), then, whether or not it ended, saves a change
    // it had not written yet (a store whose saver never ran writes nothing).
    // False when the saver still runs (a file write that blocks): the owner
    // must then keep the store, never delete it. Returns at once for a store
    // whose saver never ran.
    bool Stop();
    void SaveSoon();
    void Clear();
    void SetFullRecord(bool bFullRecord);

    // The saver's tick (1000 ms of the store's clock unless changed; set before
    // start).
    void SetTickInterval(int milliseconds);
    // The clock the saver's ticks are counted on (set before start; null:
    // the system clock).
    void SetClock(std::shared_ptr<CClock> clock);

    // Told of a save that failed: the file's path and the reason, once per
    // failure run (see above). It must not block: it only posts. A handler
    // installed while a run has not been told yet is told at once.
    using SaveFailureHandler = std::function<void(const QString &path, const QString &reason)>;
    void SetSaveFailureHandler(SaveFailureHandler handler);
    // True from a failed save until a save succeeds.
    bool IsSaveFailing() const;
    // True while the document holds changes its file lacks.
    bool HasUnsavedChanges() const;
    // The path given to LoadFile (empty until then).
    QString FilePath() const;
    // The writes the store has tried (successful or not), whatever asked.
    int SaveAttempts() const { return m_nSaveAttempts.load(); }
    // How many ticks the saver has checked so far (its first check at start
    // counts as one); the saver then waits for the next tick. Lets a caller
    // that moves a manual clock know the saver has seen a tick.
    int CheckedTicks() const { return m_nCheckedTicks.load(); }
    // How often the saver has gone to sleep with nothing to save, and how
    // often it has woken from that sleep (its next look is then a tick of
    // the clock away).
    int IdleWaits() const { return m_nIdleWaits.load(); }
    int Wakes() const { return m_nWakes.load(); }
    static constexpr int kSaveTicks = 30;      // periodic save on the 30th tick
                                               // and the longest retry back-off
    static constexpr int kStopTimeoutMs = kDefaultThreadJoinMs;
    // Longest wait of Stop's last save for the store's lock, real time.
    static constexpr int kLastSaveLockMs = 1000;
    // Longest sleep of an idle saver, real time.
    static constexpr int kIdleWaitMs = 60000;

    // Groups. AddGroup draws a new group's id (nID 0) from the counter,
    // passing over the ids in `taken` (groups the caller holds that the file
    // may not know); a group whose given id is in `taken` is refused (null)
    // before anything changes.
    TiXmlElement *AddGroup(ORG_INFO &group, const std::set<int> &taken = {});
    TiXmlElement *UpdateGroup(const ORG_INFO &group);
    void RemoveGroup(int nGroupId, bool bRemoveSelf);
    int GetFirstGroup(ORG_INFO &group);
    int GetNextGroup(ORG_INFO &group);
    int GetChildGroups(int nGroupId, std::vector<ORG_INFO> &groups, bool bRecursive);

    // Devices. AddDevice draws a new device's id (nID 0) from the counter,
    // passing over the ids in `taken` (devices the caller holds that the
    // file may not know); a device whose given id is in `taken` is refused
    // (null) before anything changes.
    TiXmlElement *AddDevice(DEVICE_INFO &device, const std::set<int> &taken = {});
    TiXmlElement *UpdateDevice(int nDeviceId, const DEVICE_INFO &device);
    int RemoveDevice(int nDeviceId);
    void RemoveDevicesOfGroup(int nGroupId);
    int GetFirstDevice(DEVICE_INFO &device);
    int GetNextDevice(DEVICE_INFO &device);
    bool HasDeviceAddress(const char *address, int nPort);
    bool HasDeviceMac(const char *mac);
    bool HasDeviceName(const char *name);
    TiXmlElement *FindDeviceElementByAddress(const char *address);

    // Ids.
    int GetGlobalId(int &nGlobalId);
    void SetGlobalId(int nGlobalId);

protected:
    void run() override;

private:
    int CheckSave();
    int SaveFileLocked();
    // The write itself: the result, and the reason of a failure.
    int WriteFileLocked(QString *reason);
    // Hands a failure run's first failure to the handler (m_mutex not held).
    void TellSaveFailure();
    // Marks the document changed and wakes an idle saver (m_mutex held).
    void MarkChangedLocked();
    void EnsureDocument(bool bWithGlobalId);
    int NextFreeId(const std::set<int> &taken = {});
    int LargestIdInUse() const;
    void SetGlobalIdLocked(int nGlobalId);
    TiXmlElement *SectionLocked(const char *name) const;
    template <class Match>
    TiXmlElement *FindDeviceWhere(Match match) const;
    TiXmlElement *FindDeviceElement(int nDeviceId) const;
    TiXmlElement *FindGroupElement(int nGroupId);
    void RebuildGroupIndex();
    void IndexGroups(TiXmlElement *parent);
    void UnindexGroupTree(TiXmlElement *group);
    void AdoptLoadedDocument();
    TiXmlElement *FindReadableDevice(const char *attribute, const char *text, const int *pPort) const;
    void CollectGroupIds(TiXmlElement *group, std::vector<int> &ids) const;
    void CollectChildGroups(TiXmlElement *group, std::vector<ORG_INFO> &groups, bool bRecursive) const;
    void RemoveDevicesOfGroups(const std::vector<int> &groupIds);
    void RemoveDeviceElement(TiXmlElement *device);
    void RemoveGroupElement(TiXmlElement *group);
    int ReadDevice(const TiXmlElement *element, DEVICE_INFO &device) const;
    void WriteDevice(TiXmlElement *element, const DEVICE_INFO &device) const;
    int ReadGroup(const TiXmlElement *element, ORG_INFO &group) const;
    void WriteGroup(TiXmlElement *element, const ORG_INFO &group) const;

    QString m_filePath;                 // path given to LoadFile; empty until then
    int m_nGlobalId = 1;                // next free id
    std::unique_ptr<TiXmlDocument> m_pDoc; // the file in memory; made on first use
    TiXmlElement *m_pDeviceCursor = nullptr; // next Device for GetNextDevice
    TiXmlElement *m_pGroupCursor = nullptr;  // next Org for GetNextGroup
    bool m_bInfoChange = false;         // the document differs from the file
    bool m_bSaveSoon = false;           // the saver saves on its next tick
    bool m_bFullRecord = false;         // Device elements carry every attribute
    DamagedFileGuard m_guard{DamagedFileGuard::LastLoadOnly}; // the file exists but could not be loaded
    int m_nTickCount = 0;               // ticks since the periodic save's counter restarted
    int m_nTickMs = 1000;
    std::shared_ptr<CClock> m_clock;
    CStopFlag m_stop;                   // the saver ends
    CWakeBell m_changeBell;             // rung by every change and by Stop
    bool m_bSaverRan = false;           // run() has begun: Stop saves what is left
    // The failure run: the reason of its first failure, whether the handler
    // still has to be told, the back-off in ticks (0: no run) and the ticks
    // left before the next try.
    QString m_failureReason;
    bool m_bFailureUntold = false;
    int m_nRetryTicks = 0;
    int m_nTicksToRetry = 0;
    std::atomic<int> m_nSaveAttempts{0};
    QMutex m_handlerLock;               // guards m_saveFailureHandler; held over its call
    SaveFailureHandler m_saveFailureHandler;
    std::atomic<int> m_nCheckedTicks{0};
    std::atomic<int> m_nIdleWaits{0};
    std::atomic<int> m_nWakes{0};
    // Readable Org elements of the first OrgInfo by id, in document order (the
    // first of equal ids wins; an unreadable group hides what is nested in
    // it). m_bGroupIdsRepeat: some id occurs twice, so a removal rebuilds.
    std::unordered_map<int, TiXmlElement *> m_groupIndex;
    bool m_bGroupIdsRepeat = false;
    bool m_bGroupIndexStale = true;
    mutable QMutex m_mutex;
};
