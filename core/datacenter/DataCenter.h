#pragma once
// CDataCenter: the process-wide store of what the client knows about the
// logged-in user's installation: the devices and organisation groups of the
// device file, the per-device run-time state, the user's device files and the
// settings record.
//
// Return convention: operations that copy a record out return 0 when found
// and -1 when not; operations that hand out a device return a DeviceInfoRef
// that holds one count of the shared record for the caller (empty when there
// is no such device). A held record gives its id, its tree node and copies
// taken under the device lock, nothing else (DeviceInfoRef.h).
//
// Threads and locks:
// - The device lock (recursive) guards the device map, the group map and
//   their walk positions. It is recursive because group deletion and the group
//   device states call themselves and other locked operations.
// - Every per-device or per-channel table has a lock of its own (talk
//   formats, channel names, device states, live-stream states, manual-record
//   flags, presets, tours, PTZ run states, LAN search results, decoder screen
//   divisions, preview records, vendors). An operation takes only its table's
//   lock, except ClearDeviceCache, which takes several one after the other.
// - Lock order: the device lock may be held while a table lock is taken,
//   never the reverse; the device stores' own mutex is always taken last.
// - Walks (GetFirst.../GetNext...) keep one position per calling thread, so
//   walks on different threads do not disturb each other; a position names
//   the last entry handed out, so entries removed meanwhile are skipped.
// - Look-ups copy data out under the table's lock; nothing hands out a
//   pointer into a cache. The shared, counted device records are handed out
//   as holds (DeviceInfoRef) whose copies and tree node are read, and the
//   node set, under the device lock; EditDevice runs its edit under it.
// - The settings lock guards the settings record: it is applied whole
//   (SetConfig, UpdateConfig, LoadConfig) and copied out whole
//   (GetConfigCopy, GetStorageConfig) under it. It is a leaf: nothing else is
//   locked while it is held. Config.ini files are read and written only
//   through the settings functions (here and core/datacenter/SystemConfig.h).
// - GetInstance/ReleaseInstance: the first call comes from the GUI thread
//   before any logic-module thread exists; release is the last step of the
//   shutdown.

#include "core/database/LogDatabase.h"
#include "core/datacenter/DataCenterTypes.h"
#include "core/datacenter/RecordingSignals.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "core/xmlstores/DrivesInfoStore.h"
#include "core/xmlstores/UserInfoStore.h"
#include "core/xmlstores/UserListStore.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "core/xmlstores/XmlBackUpManager.h"
#include "core/xmlstores/XmlBackupPeriodTimeManager.h"
#include "core/datacenter/DeviceInfoRef.h"
#include "core/records/DeviceInfo.h"
#include "core/datacenter/SystemConfig.h"
#include "core/util/Clock.h"
#include "core/util/ThreadCursor.h"
#include "platform/sdkabi/NetSdkTypes.h"

#include <QMap>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class XMLDeviceInfo;

// A tour point handed to the tour cache one at a time.
#pragma pack(push, 1)
struct TOUR_POINT_RECORD {
    std::uint16_t wChannel = 0;
    std::uint16_t wTour = 0;
    PTZ_PRESET_INFO point = {};
};
#pragma pack(pop)

class CDataCenter
{
public:
    // Result of AddDevice when the device file could not take the device.
    static constexpr int ADD_DEVICE_FILE_FAILED = -2;
    // Result of AddDevice for a user who may not add devices
    // (IsDeviceAddAllowed).
    static constexpr int ADD_DEVICE_REFUSED = -3;

    static CDataCenter *GetInstance();
    static void ReleaseInstance();

    CDataCenter(const CDataCenter &) = delete;
    CDataCenter &operator=(const CDataCenter &) = delete;

    // --- The logged-in user (set by the log-in dialog) and the folders. ---
    void SetUserName(const QString &name);
    QString GetUserName() const;
    void SetDataDirectory(const QString &dir);
    QString GetDataDirectory() const;
    // Folder of the shared Config.ini (file G): <program folder>/../User
    // unless set.
    void SetGlobalConfigDir(const QString &dir);
    QString GetGlobalConfigDir() const;

    // The logged-in user's and the administrator's device files.
    XMLDeviceInfo *GetUserDeviceStore();
    XMLDeviceInfo *GetAdminDeviceStore();
    // The clock the device files' savers tick on (the client's one clock;
    // null: the system clock). Set before the log-in starts the saver.
    void SetClock(std::shared_ptr<CClock> clock);
    // Told when the user's device file, which saves on its own, could not be
    // written: the file's path and the reason, once per failure run (the
    // change is kept and tried again; see XMLDeviceInfo). Called on the
    // thread that tried the save, holding no lock of the data center's but
    // possibly the device lock of an edit under way: it only posts. The user
    // interface installs it at start-up and removes it (empty) before the
    // close-down's last saves; removing it waits for a call under way.
    using SaveFailureHandler = std::function<void(const QString &path, const QString &reason)>;
    void SetSaveFailureHandler(SaveFailureHandler handler);

    // Puts a group or a device read from the device file into memory, under
    // the device lock: the building blocks of loading the user's data. A
    // device gets a new shared record (count 1 for the map); an id already
    // held is not stored again (false).
    void StoreGroup(const ORG_INFO &group);
    bool StoreDevice(const DEVICE_INFO &device);

    // --- Shared device records: copies and run-time writes (device lock). ---
    // A copy of the device's record (its count 0); false when there is none.
    bool CopyDevice(int id, DEVICE_INFO *out);
    // The same as a value: empty when there is no such device.
    std::optional<DEVICE_INFO> CopyDevice(int id);
    // The address (cut to the field, terminated) and port, e.g. a DDNS answer.
    bool SetDeviceAddress(int id, const char *address, int port);
    // The fields a log-in reported, all in one step.
    bool SetDeviceCapabilities(int id, const DEVICE_CAPABILITIES &capabilities);
    bool SetDeviceLoginHandle(int id, int handle);
    bool SetDeviceConfigHandle(int id, int handle);
    // Runs `edit` on the shared record with the device lock held (keep it
    // short; it must take no other lock), keeping its id and count; false
    // when there is no such device. The device file is not written.
    bool EditDevice(int id, const std::function<void(DEVICE_INFO &)> &edit);

    // --- Device look-ups (under the device lock; count raised for the caller). ---
    DeviceInfoRef GetDevice(int id);
    // The first device, in id order, whose "address:port" text equals `key`.
    DeviceInfoRef FindDeviceByAddress(const char *key);
    // Handle 0 means "none": it finds nothing.
    DeviceInfoRef FindDeviceByLoginHandle(int handle);
    DeviceInfoRef FindDeviceByConfigHandle(int handle);
    DeviceInfoRef FindDeviceBySerial(const char *serial);
    DeviceInfoRef FindDeviceByCloudId(const char *cloudId);

    // Walk over the devices in id order (one walk per thread).
    DeviceInfoRef GetFirstDevice();
    DeviceInfoRef GetNextDevice();

    // --- Groups. ---
    int GetFirstGroup(ORG_INFO *out);
    int GetNextGroup(ORG_INFO *out);
    int GetGroup(int id, ORG_INFO *out);
    int IsGroupNameUsed(const char *name);
    // The new group's id, or -1. A new group never takes the id of a group
    // held (a group given a held id is refused before anything changes).
    // Every group change that the device file takes (add, rename, delete)
    // reaches data.xml within the save-soon bound.
    int AddGroup(ORG_INFO *group);
    int ModifyGroup(ORG_INFO group);
    // -1, changing nothing, for a group that the user may not delete
    // (IsGroupDeletable).
    int DeleteGroup(int id, bool alsoFromFile);
    // The administrator deletes any group; another user only the groups the
    // user added (kept in the user's own data.xml): the administrator's
    // groups live in the administrator's file, which the user does not write.
    bool IsGroupDeletable(int id) const;
    int GetGroupDeviceIds(int groupId, std::vector<int> *out);
    int GetGroupDeviceStates(int groupId, std::vector<GROUP_DEVICE_STATE> *out);
    void RemoveGroupDevices(int groupId);

    // --- Device changes. ---
    // The new id (written into the caller's nID); 0 when the device file
    // already holds the device; -1 when its group does not exist;
    // ADD_DEVICE_FILE_FAILED when the device file could not take it;
    // ADD_DEVICE_REFUSED, changing nothing, when the user may not add
    // devices. The id is always drawn anew (the caller's nID is not used)
    // and is never one that a held device has: an add never replaces
    // another device, in memory or in the file. With saveSoon the device
    // file is written within a second.
    int AddDevice(DEVICE_INFO *device, bool saveSoon = true);
    // False for a logged-in user other than the administrator: that user's
    // data.xml keeps only the ids of devices of the administrator's file,
    // which the user does not write, so a device the user added would be
    // dropped at the next log-in. The administrator (and a data center with
    // no user logged in) adds devices.
    bool IsDeviceAddAllowed() const;
    // 0, or -1 when another device already has the device's key. A device
    // moved to another vendor keeps no log-in or configuration handle.
    int ModifyDevice(int id, DEVICE_INFO *device);
    // 2 when the vendors differ; else 1 when something that needs a new
    // log-in differs; else 0.
    static int CompareDeviceInfo(DEVICE_INFO stored, DEVICE_INFO edited);
    void RemoveDevice(int id);
    void SaveDevice(int id);
    int SaveDeviceFile();
    // Saves the user's device file now when it holds changes its file
    // lacks. False, with the file's path, when they could not be written
    // (a failure run of the store, told to its handler as any other); true
    // when nothing is left unsaved or the store has no file.
    bool SaveDeviceFileChanges(QString *failedPath);
    // The last save of every store that writes in the background, on the
    // closing thread, whether or not the stores' workers end: the device
    // files' saver threads are stopped and what they had not written is
    // saved, and the log rows still queued are written. The joins keep the
    // close-down's deadline; a store's lock is waited for within its own
    // bound. False when a worker still runs (reported): the data center is
    // then kept. Later edits are saved by the release, as before.
    bool FinishStores();

    // --- Talk audio formats (talk-format lock). ---
    int GetTalkAudioFormatList(int device, TALK_AUDIO_FORMAT_LIST *out);
    int SetTalkAudioFormatList(int device, const TALK_AUDIO_FORMAT_LIST *list);
    int GetTalkAudioFormat(int device, int encoding, TALK_AUDIO_FORMAT *out);

    // --- Channel names (channel-name lock). ---
    int GetChannelNames(int device, ZR_CHANNELNAME_CFG *out);
    int SetChannelNames(int device, const ZR_CHANNELNAME_CFG *names);
    QString GetChannelName(int device, int index);

    // --- Device states (device-state lock). ---
    int GetDeviceState(int device);
    void SetDeviceState(int device, int state);
    void EraseDeviceState(int device);
    // The decoder's screen division (1 or 4) when the device is logged in and
    // its division is known, else 0.
    int GetDeviceFlagByState(int device);

    // --- Decoder screen divisions (own lock). ---
    void SetDecoderScreenDivision(int device, int division);
    // The division, or 0 when none is known.
    int GetDecoderScreenDivision(int device);

    // --- Live-stream states (live-state lock). ---
    bool GetChannelPlayState(const std::string &key, CHANNEL_PLAY_STATE *out);
    void SetChannelPlayState(const std::string &key, CHANNEL_PLAY_STATE state);
    void SetDevicePlayStates(int device, int a, int b, int c, int d);

    // --- Manual-record flags (record-flag lock; one walk per thread). ---
    bool IsChannelRecording(const std::string &key);
    // Sets the flag, then emits RecordingSignals()->sig_recordingChanged.
    int SetChannelRecording(const std::string &key, bool recording);
    CRecordingSignals *RecordingSignals() { return &m_recordingSignals; }
    int GetFirstRecording(bool *flag, std::string *key);
    int GetNextRecording(bool *flag, std::string *key);

    // --- PTZ presets (preset lock). ---
    void SetPresets(const std::string &key, const PTZ_PRESET_BLOCK &block);
    void UpdatePreset(const std::string &key, const PTZ_PRESET_INFO *preset);
    void RemovePreset(const std::string &key, const PTZ_PRESET_INFO *preset);
    void SetPresetFlags(const std::string &key, const PTZ_PRESET_INFO *preset);
    // Copies the cached preset with that number; false when there is none.
    bool FindPreset(const std::string &key, int number, PTZ_PRESET_INFO *out);
    bool GetPresets(const std::string &key, PTZ_PRESET_BLOCK *out);
    bool HasPresets(const std::string &key);
    void ClearAllPresets();

    // --- PTZ tours (tour lock). A tour holds at most PTZ_TOUR_POINT_MAX points. ---
    void SetAllTours(const std::string &key, const PTZ_TOUR_BLOCK *block);
    void AppendTourPoint(const std::string &key, const TOUR_POINT_RECORD *point);
    void DeleteTourPoint(const std::string &key, const TOUR_POINT_RECORD *point, int index);
    void RemoveTourPoint(const std::string &key, const PTZ_PRESET_INFO *preset);
    void RemoveTour(const std::string &key, int tour);
    void ClearTours(const std::string &key);
    void GetTour(const std::string &key, int tour, PTZ_TOUR_INFO *out);
    // Copies the tour's points in tour order; returns their number (0 when
    // the tour is not cached).
    int GetTourPoints(const std::string &key, int tour, std::vector<PTZ_PRESET_INFO> *out);
    bool HasTours(const std::string &key);
    void ClearAllTours();

    // --- PTZ run states (run-state lock). ---
    int GetPtzRunState(const std::string &key, PTZ_RUN_STATE *out);
    int SetPtzRunState(const std::string &key, PTZ_RUN_STATE state);

    // --- LAN search results (search lock; one walk per thread). ---
    void ClearSearchResults();
    void AddSearchResult(SEARCH_DEVICE_INFO result);
    int GetFirstSearchResult(SEARCH_DEVICE_INFO *out, int vendor);
    int GetNextSearchResult(SEARCH_DEVICE_INFO *out, int vendor);
    int SearchResultToDevice(DEVICE_INFO *device);
    int FindSearchResult(SEARCH_DEVICE_INFO *inout);
    int UpdateSearchResultNet(const char *address, ZR_NET_CONFIGURE settings);
    int UpdateSearchResultIp(const char *address, const ZR_CONFIG_NET_COMMON *block);

    // --- Preview records (own lock). ---
    void SetPreviewWindow(int a, int b, PREVIEW_WINDOW_RECORD record);
    int GetPreviewWindow(int a, int b, PREVIEW_WINDOW_RECORD *out);

    // --- Vendors (own lock; one walk per thread). ---
    void AddSdkVendor(int vendor, SDK_VENDOR_INFO info);
    int GetSdkVendor(int vendor, SDK_VENDOR_INFO *out);
    int GetFirstSdkVendor(SDK_VENDOR_INFO *out);
    int GetNextSdkVendor(SDK_VENDOR_INFO *out);

    // Drops a removed device's state: device state, talk formats, channel
    // names and live-stream states.
    void ClearDeviceCache(int device);

    // --- Settings (settings lock). ---
    // Reads both Config.ini files and applies what they hold as one record;
    // true.
    bool LoadConfig();
    // Writes a copy of the settings record to both files; true only when
    // both were really written.
    bool SaveConfig();
    // The settings record itself, for the GUI thread: reads there see the
    // last record applied. Changes made while other threads may read go
    // through SetConfig or UpdateConfig, never through this reference.
    SYSTEM_CONFIG &GetConfig() { return m_config; }
    // A copy of the whole record, taken under the settings lock: what every
    // thread other than the GUI thread reads.
    SYSTEM_CONFIG GetConfigCopy() const;
    // Applies a whole record under the settings lock.
    void SetConfig(const SYSTEM_CONFIG &config);
    // Runs `edit` on the record with the settings lock held (keep it short;
    // it must take no other lock).
    void UpdateConfig(const std::function<void(SYSTEM_CONFIG &)> &edit);
    // Copies the storage folders and limits (not nCapture and nRecordType,
    // which the caller's record keeps); 0.
    int GetStorageConfig(STORAGE_CONFIG *out);

    // Single keys of the shared Config.ini (file G, GetGlobalConfigDir()):
    // what no field of the record holds (log-in choices, window title,
    // waits). See ReadConfigValue and WriteConfigValues.
    QVariant ReadGlobalSetting(const QString &key, const QVariant &absent = QVariant()) const;
    bool WriteGlobalSettings(const ConfigValues &values, const QStringList &removed = QStringList());
    // A wait of file G in seconds as milliseconds (SecondsSettingToMs).
    int GlobalWaitMs(const QString &key, int defaultSecs, int maxSecs) const;

    // The TV wall's decoders, by decoder device id (the TV-wall page keeps
    // its own id -> monitor table). Replaced whole by the TV-wall page and
    // read by the alarm-linkage page, both on the GUI thread.
    std::set<unsigned long> m_tvWallDecoderIds;

    // --- Users, rights and the user's data (DataCenterUsers.cpp). ---
    // The log-in dialog sets the lower-cased user name and the data directory
    // (UserFolderPath), then calls LoadUserData once on the GUI thread, before
    // the logic modules handle device requests. Loading and the Save...
    // wrappers run on the GUI thread; IsAdmin and HasRight read what only the
    // log-in changes.

    // Shows a prompt (message, title) to the user and waits; installed by the
    // user interface. Without one the prompt is only logged.
    using PromptHandler = std::function<void(const QString &text, const QString &title)>;
    void SetPromptHandler(PromptHandler handler);

    // True for a user name that may become a folder name: ASCII letters and
    // digits only.
    static bool IsValidUserName(const QString &name);
    // The folder of user `name` under `usersRoot`, found without regard to
    // case (the existing folder's real name), else usersRoot/<name>; empty
    // for a name that may not become a path.
    static QString UserFolderPath(const QString &usersRoot, const QString &name);

    bool IsAdmin() const;
    // Right n (bit n of the user record's UserPower); the administrator has
    // every right but 5, which follows its own bit.
    bool HasRight(int n) const;
    // Removes the user from the user list and drops the user's log tables:
    // the list's result (0, or -1 when no user has the id).
    int DeleteUser(int userId);

    void LoadUserData();
    void LoadGroups();
    void LoadDevices();
    // True when the last LoadDevices read the user's whole device file (and,
    // for another user, the administrator's): only then is a device id the
    // data center does not know really gone.
    bool DeviceFileLoaded() const { return m_bDeviceFileLoaded.load(); }
    // True when the administrator's device file loaded.
    bool LoadAdminGroups();
    bool LoadAdminDevices();
    void LoadChildGroups(int groupId, std::vector<int> *childIds);
    void LoadAdminChildGroups(int groupId, std::vector<int> *childIds);
    // A user other than the administrator: the groups the user added, kept
    // in the user's own data.xml, join the administrator's tree under the
    // groups they were added to (under the top group when that one is gone).
    // A group whose id the administrator's tree has taken meanwhile gets a
    // new one, and the file is written anew with the ids shown.
    void LoadOwnGroups();

    // The wrappers return the store's result (0 when it succeeded).
    int LoadAlarmLink();
    // Called with the alarm-link lock held by the caller.
    int SaveAlarmLink();
    bool IsAlarmSourceLinked(int device, int channel, int channelType);
    int LoadUserList();
    int SaveUserList();
    int LoadUserInfo();
    // Writes userinfo.xml and the log-in keys of ../User/Config.ini: 0, -1
    // when the data directory may not be used or ../User is missing, or the
    // failing store's result. Without rememberPassword "Login/PW" is removed.
    int SaveUserLoginInfo(bool rememberPassword);
    int LoadBackupFiles();

    // Members reached by the pages. The monitor scheme, the storage plan and
    // its periods, the user list, the user record and the drive list are used
    // on the GUI thread only.
    XMLMonitorScheme *GetMonitorScheme() { return &m_monitorScheme; }
    // Held only while LockAlarmLink is held (the rules and everything handed
    // out of them); the lock is not recursive and nests in no other lock.
    CAlarmLinkConfig *GetAlarmLinkConfig() { return &m_alarmLink; }
    void LockAlarmLink() { m_alarmLinkLock.lock(); }
    void UnlockAlarmLink() { m_alarmLinkLock.unlock(); }
    CXmlBackUpManager *GetBackupManager() { return &m_backupPlan; }
    CXmlBackupPeriodTimeManager *GetBackupPeriodManager() { return &m_backupPeriods; }
    CUserListStore *GetUserList() { return &m_userList; }
    CUserInfoStore *GetUserInfo() { return &m_userInfo; }
    CDrivesInfoStore *GetDrivesInfo() { return &m_drives; }
    CLogDatabase *GetLogDatabase() { return m_logDatabase.get(); }
    // Copies of the administrator's device records and groups (for a user
    // other than the administrator), under the device lock.
    std::map<int, DEVICE_INFO> GetAdminDevices() const;
    int GetAdminDevice(int id, DEVICE_INFO *out) const;
    std::map<int, ORG_INFO> GetAdminGroups() const;

private:
    friend class DeviceInfoRef;

    CDataCenter();
    ~CDataCenter();

    // Under the device lock: a hold on the record (count raised); empty for null.
    DeviceInfoRef HandOut(DEVICE_INFO *device);
    template <typename Pred>
    DeviceInfoRef FindDevice(Pred pred);
    // What DeviceInfoRef reads and writes of a held record, under the device lock.
    void CopyHeld(const DEVICE_INFO *record, DEVICE_INFO *out) const;
    void *HeldTreeItem(const DEVICE_INFO *record) const;
    void SetHeldTreeItem(DEVICE_INFO *record, void *item);
    bool IsAddressUsedByOther(int id, const DEVICE_INFO &device);
    void DeleteGroupLocked(int id, std::set<int> &visited);
    void CollectGroupDeviceStates(int groupId, std::vector<GROUP_DEVICE_STATE> *out, std::set<int> &visited);
    void AppendTourPointLocked(const std::string &key, int tour, const PTZ_PRESET_INFO &point);
    void ClearToursLocked(const std::string &key);

    // Device lock and what it guards.
    mutable QRecursiveMutex m_deviceLock;
    std::map<int, DEVICE_INFO *> m_devices;
    ThreadCursor<int> m_deviceCursor; // id of the last device handed out
    std::map<int, ORG_INFO> m_groups;
    ThreadCursor<int> m_groupCursor;  // id of the last group copied out

    QMutex m_talkFormatLock;
    std::map<int, TALK_AUDIO_FORMAT_LIST> m_talkFormats;

    QMutex m_channelNameLock;
    std::map<int, ZR_CHANNELNAME_CFG> m_channelNames;

    QMutex m_deviceStateLock;
    std::map<int, int> m_deviceStates;

    QMutex m_liveStateLock;
    std::map<std::string, CHANNEL_PLAY_STATE> m_liveStates;

    QMutex m_recordFlagLock;
    std::map<std::string, bool> m_recordFlags;
    ThreadCursor<std::string> m_recordCursor;
    CRecordingSignals m_recordingSignals;

    QMutex m_presetLock;
    std::map<std::string, std::vector<PTZ_PRESET_INFO>> m_presets;

    QMutex m_tourLock;
    std::map<std::string, std::map<int, std::vector<PTZ_PRESET_INFO>>> m_tours;

    QMutex m_runStateLock;
    std::map<std::string, PTZ_RUN_STATE> m_runStates;

    struct SearchPosition {
        int vendor = 0;
        std::size_t next = 0; // index of the next result to copy
    };
    QMutex m_searchLock;
    std::map<int, std::vector<SEARCH_DEVICE_INFO>> m_searchResults;
    ThreadCursor<SearchPosition> m_searchCursor;

    QMutex m_screenDivisionLock;
    std::map<int, int> m_screenDivisions;

    QMutex m_previewLock;
    std::map<std::string, PREVIEW_WINDOW_RECORD> m_previews;

    QMutex m_vendorLock;
    std::map<int, SDK_VENDOR_INFO> m_vendors;
    ThreadCursor<int> m_vendorCursor;

    // Device files: the user's (its saver thread runs while the user is
    // logged in) and the administrator's.
    std::unique_ptr<XMLDeviceInfo> m_userStore;
    std::unique_ptr<XMLDeviceInfo> m_adminStore;

    mutable QMutex m_userLock; // user name and folders
    QString m_userName;
    QString m_dataDirectory;
    QString m_globalConfigDir;

    mutable QMutex m_configLock; // the settings lock: guards m_config
    SYSTEM_CONFIG m_config;

    // --- The user's data (DataCenterUsers.cpp). ---
    QString DataFile(const char *name) const; // <data directory>/name, UTF-8 for the stores
    bool IsDataDirectoryUsable() const;
    bool LoadAdminStore(); // the administrator's data.xml into m_adminStore

    // The administrator's devices and groups: written while the user's data
    // loads, read under the device lock.
    std::map<int, DEVICE_INFO> m_adminDevices;
    std::map<int, ORG_INFO> m_adminGroups;

    XMLMonitorScheme m_monitorScheme;
    QMutex m_alarmLinkLock;              // guards m_alarmLink; a leaf
    CAlarmLinkConfig m_alarmLink;
    CXmlBackUpManager m_backupPlan;
    CXmlBackupPeriodTimeManager m_backupPeriods;
    CUserListStore m_userList;
    std::atomic<bool> m_bDeviceFileLoaded{false};
    CUserInfoStore m_userInfo;
    CDrivesInfoStore m_drives;
    // Destroyed first: stops its purge worker and closes the database.
    std::unique_ptr<CLogDatabase> m_logDatabase{new CLogDatabase};
    PromptHandler m_promptHandler;       // GUI thread
};
