#pragma once
// The catalogue of vendor SDK libraries (SDK/SDKInfo.xml) and the manager that
// loads every catalogued library once and hands out one wrapper per vendor id.
//
// The catalogue file:
//   <NetSDK><Total Number="n"><NetSDKName path fac Dirpath Info decode>
//       <Filepath path/>...</NetSDKName>...</Total></NetSDK>
//   <PlaySDK><Total Number="n"><PlaySDKName path fac Dirpath>...</Total></PlaySDK>
// Paths are relative to the SDK folder beside the executable.
//
// Threads: the catalogue and the maps are written on the GUI thread by the
// constructor and LoadAll, before the logic modules work; afterwards they are
// only read, from any thread. The shared manager (Instance) and its wrappers
// live until the process ends, static destructors included. The walks
// (FirstNetSDK/NextNetSDK, FirstPlaySDK/NextPlaySDK) keep one position per
// thread under m_walkMutex, so walks on different threads don't disturb each
// other.

#include "core/util/ThreadCursor.h"
#include "core/xmlstores/XmlFile.h"
#include "platform/os/DynamicLibrary.h"

#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>
#include <initializer_list>

class CNetSDK;
class CPlaySDK;

struct NET_SDK_INFO {
    int fac = 0;
    int decode = 0;
    char path[256] = {};
    char Dirpath[256] = {};
    char Info[256] = {};
};

struct PLAY_SDK_INFO {
    int fac = 0;
    char path[256] = {};
    char Dirpath[256] = {};
};

class CSDKCatalogue
{
public:
    // Shows the prompt for a catalogue with dropped entries (title and text
    // already translated). The user interface installs one that opens the
    // prompt box; without one the texts go to the debug output.
    using ErrorPrompt = std::function<void(const QString &title, const QString &text)>;
    static void SetErrorPrompt(ErrorPrompt prompt);

    CSDKCatalogue() = default;
    virtual ~CSDKCatalogue() = default;

    void Load(const QString &path);
    int Parse(TiXmlDocument &doc);
    int ReadNetSDKs(const TiXmlElement *total);
    int ReadPlaySDKs(const TiXmlElement *total);

    const QMap<int, NET_SDK_INFO> &NetCatalogue() const { return m_netCatalogue; }
    const QMap<int, PLAY_SDK_INFO> &PlayCatalogue() const { return m_playCatalogue; }
    bool AllEntriesValid() const { return m_allValid; }

protected:
    QString SdkFolder() const;
    QString m_appDir;

private:
    bool FilepathsExist(const TiXmlElement *entry, const QString &sdkDir) const;
    // Visits at most Number entries named `entryName`; an entry lacking a
    // required attribute or a companion file is dropped, the others are kept.
    int ReadEntries(const TiXmlElement *total, const char *entryName,
                    std::initializer_list<const char *> required,
                    const std::function<void(const TiXmlElement *)> &keep);

    QMap<int, NET_SDK_INFO> m_netCatalogue;
    QMap<int, PLAY_SDK_INFO> m_playCatalogue;
    QString m_cataloguePath;
    bool m_allValid = true;
};

class CSDKManager : public CSDKCatalogue
{
public:
    static CSDKManager *Instance();

    // Reads the catalogue beside `appDir` (the application folder when empty).
    explicit CSDKManager(const QString &appDir = QString());
    ~CSDKManager() override;

    void LoadAll();
    void ReloadCatalogueIfMoved();
    void LoadNetSDKs();
    void LoadPlaySDKs();
    void Release() {}

    CNetSDK *GetNetSDK(int fac) const;
    CPlaySDK *GetPlaySDK(int fac) const;
    CNetSDK *FirstNetSDK();
    CNetSDK *NextNetSDK();
    CPlaySDK *FirstPlaySDK();
    CPlaySDK *NextPlaySDK();
    // The player vendor that decodes a network vendor's streams; -1 when none.
    int GetDecodeFac(int fac) const;
    int NetSDKCount() const { return m_netSdks.size(); }
    bool IsNetSDKLoaded(int fac) const { return m_netSdks.contains(fac); }
    bool IsPlaySDKLoaded(int fac) const { return m_playSdks.contains(fac); }

    QString SdkDir() const { return m_sdkDir; }
    QString AppDir() const { return m_appDir; }

private:
    QString CurrentAppDir() const;
    // Loads one catalogued library with its folder current; null on failure
    // (the loader's message goes to standard output).
    LibraryHandle LoadCatalogued(const char *kind, int fac, const char *path, const char *dirpath) const;

    QMap<int, CNetSDK *> m_netSdks;
    QMap<int, CPlaySDK *> m_playSdks;
    QMutex m_walkMutex;
    ThreadCursor<int> m_netWalk;   // guarded by m_walkMutex
    ThreadCursor<int> m_playWalk;  // guarded by m_walkMutex
    QString m_sdkDir;
    QString m_fixedAppDir;  // set when a folder was given to the constructor
    QMap<int, int> m_decode;  // network vendor id -> player vendor id
};
