/*
 * Reads the catalogue SDKInfo.xml in the SDK folder beside the application and loads the libraries
 * it lists. CSDKCatalogue parses the NetSDK and PlaySDK lists into tables keyed by vendor id,
 * dropping incomplete entries and registering each network vendor with the data center.
 * CSDKManager loads each listed library once into a CNetSDK or CPlaySDK wrapper and keeps the
 * network entries' decode ids. LoadAll must run before the getters find anything; walks over the
 * wrappers keep one cursor per calling thread.
 */
#include "devicelayer/sdk/SDKManager.h"

#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/PlaySDK.h"
#include "platform/os/DynamicLibrary.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSdkManager, "ovx.sdk.manager", QtInfoMsg)

namespace {

// Built on first use, so SetErrorPrompt works whenever it is called, whatever order other statics
// are built in.
CSDKCatalogue::ErrorPrompt &Prompt()
{
    static CSDKCatalogue::ErrorPrompt prompt;
    return prompt;
}

constexpr char kCatalogueFile[] = "SDKInfo.xml";

} // namespace

void CSDKCatalogue::SetErrorPrompt(ErrorPrompt prompt)
{
    Prompt() = std::move(prompt);
}

QString CSDKCatalogue::SdkFolder() const
{
    return QDir(m_appDir).absolutePath() + QStringLiteral("/SDK");
}

void CSDKCatalogue::Load(const QString &path)
{
    // The path is kept and the net table emptied before any check, so an empty path or a file that
    // fails to load leaves an empty network table, not the previous one.
    m_cataloguePath = path;
    m_netCatalogue.clear();
    if (path.isEmpty())
        return;
    TiXmlDocument doc;
    if (LoadXmlFile(path, doc) != XmlResult::Ok)
        return;
    Parse(doc);
}

int CSDKCatalogue::Parse(TiXmlDocument &doc)
{
    const TiXmlElement *net = doc.FirstChildElement("NetSDK");
    const TiXmlElement *play = doc.FirstChildElement("PlaySDK");
    // Both roots must be present; if either is missing nothing is read and no prompt is shown. A
    // root without a Total child is skipped.
    if (!net || !play)
        return XmlResult::NoRoot;
    if (const TiXmlElement *total = net->FirstChildElement("Total"))
        ReadNetSDKs(total);
    if (const TiXmlElement *total = play->FirstChildElement("Total"))
        ReadPlaySDKs(total);
    // One prompt after both lists, however many entries were dropped; with no prompt callback set,
    // the text goes to the warning log.
    if (!m_allValid) {
        CInitLanguage *lang = CInitLanguage::Instance();
        const QString title = lang->GetString(QStringLiteral("System.Prompt"));
        const QString text = lang->GetString(QStringLiteral("System.An error is accured on loading SDK!"));
        if (Prompt())
            Prompt()(title, text);
        else
            qWarning("%s", qPrintable(text));
    }
    return XmlResult::Ok;
}

bool CSDKCatalogue::FilepathsExist(const TiXmlElement *entry, const QString &sdkDir) const
{
    for (const TiXmlElement *f = entry->FirstChildElement("Filepath"); f;
         f = f->NextSiblingElement("Filepath")) {
        const char *p = f->Attribute("path");
        if (!p || !QFileInfo::exists(sdkDir + '/' + QString::fromUtf8(p)))
            return false;
    }
    return true;
}

int CSDKCatalogue::ReadEntries(const TiXmlElement *total, const char *entryName,
                               std::initializer_list<const char *> required,
                               const std::function<void(const TiXmlElement *)> &keep)
{
    const char *number = total->Attribute("Number");
    if (!number)
        return XmlResult::NotFound;
    // Number caps how many entries are visited, dropped ones included: with Number="2" and three
    // entries, the third is never read. A non-numeric value gives 0 and reads nothing.
    const int limit = atoi(number);
    const QString sdkDir = SdkFolder();
    int visited = 0;
    for (const TiXmlElement *e = total->FirstChildElement(entryName); e && visited < limit;
         e = e->NextSiblingElement(entryName), ++visited) {
        bool complete = true;
        for (const char *attr : required)
            complete = complete && e->Attribute(attr);
        // A missing library is kept (its load fails later); a missing
        // companion file of a present library drops the entry.
        if (!complete
            || (QFileInfo::exists(sdkDir + '/' + QString::fromUtf8(e->Attribute("path")))
                && !FilepathsExist(e, sdkDir))) {
            // !complete is tested first, so the path attribute is known to be present before it is
            // read for the existence check.
            m_allValid = false;
            continue;
        }
        keep(e);
    }
    return XmlResult::Ok;
}

int CSDKCatalogue::ReadNetSDKs(const TiXmlElement *total)
{
    return ReadEntries(total, "NetSDKName", {"path", "fac", "Dirpath", "Info", "decode"},
                       [this](const TiXmlElement *e) {
        NET_SDK_INFO entry;
        // atoi gives 0 for a non-numeric fac or decode, so such an entry lands under vendor id 0.
        entry.fac = atoi(e->Attribute("fac"));
        entry.decode = atoi(e->Attribute("decode"));
        CopyFixedText(entry.path, e->Attribute("path"));
        CopyFixedText(entry.Dirpath, e->Attribute("Dirpath"));
        CopyFixedText(entry.Info, e->Attribute("Info"));
        m_netCatalogue.insert(entry.fac, entry);

        SDK_VENDOR_INFO vendor;
        vendor.nValid = 1;
        vendor.fac = entry.fac;
        CopyFixedText(vendor.szInfo, e->Attribute("Info"));
        CDataCenter::GetInstance()->AddSdkVendor(entry.fac, vendor);
    });
}

int CSDKCatalogue::ReadPlaySDKs(const TiXmlElement *total)
{
    // Player entries need only path, fac and Dirpath; they carry no decode id and are not
    // registered with the data center.
    return ReadEntries(total, "PlaySDKName", {"path", "fac", "Dirpath"}, [this](const TiXmlElement *e) {
        PLAY_SDK_INFO entry;
        entry.fac = atoi(e->Attribute("fac"));
        CopyFixedText(entry.path, e->Attribute("path"));
        CopyFixedText(entry.Dirpath, e->Attribute("Dirpath"));
        m_playCatalogue.insert(entry.fac, entry);
    });
}

CSDKManager *CSDKManager::Instance()
{
    // Never destroyed, like the libraries it loaded: a thread that missed the
    // close-down's deadline may still call a wrapper while the static
    // destructors run at the process's end.
    static CSDKManager *manager = new CSDKManager;
    return manager;
}

CSDKManager::CSDKManager(const QString &appDir) : m_fixedAppDir(appDir)
{
    // An empty appDir means the folder is taken now from CurrentAppDir and m_fixedAppDir stays
    // empty, which lets ReloadCatalogueIfMoved follow a later change.
    m_appDir = QDir(appDir.isEmpty() ? CurrentAppDir() : appDir).absolutePath();
    m_sdkDir = m_appDir + QStringLiteral("/SDK");
    Load(m_sdkDir + '/' + kCatalogueFile);
}

CSDKManager::~CSDKManager()
{
    // The libraries stay loaded (their threads may outlive us); only our
    // wrapper objects go.
    qDeleteAll(m_netSdks);
    qDeleteAll(m_playSdks);
}

QString CSDKManager::CurrentAppDir() const
{
    // Before a QCoreApplication exists the application folder is unknown, so the working directory
    // is used; LoadAll checks the folder again for this reason.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

void CSDKManager::LoadAll()
{
    ReloadCatalogueIfMoved();
    LoadNetSDKs();
    LoadPlaySDKs();
}

void CSDKManager::ReloadCatalogueIfMoved()
{
    if (!m_fixedAppDir.isEmpty())
        return;
    const QString now = CurrentAppDir();
    if (now == m_appDir)
        return;
    m_appDir = now;
    m_sdkDir = m_appDir + QStringLiteral("/SDK");
    qCDebug(lcSdkManager) << "SDK catalogue:" << m_sdkDir + '/' + kCatalogueFile;
    Load(m_sdkDir + '/' + kCatalogueFile);
    // Decode ids are rebuilt by LoadNetSDKs from the new catalogue; wrappers already loaded are
    // kept, since their vendor ids are skipped.
    m_decode.clear();
}

LibraryHandle CSDKManager::LoadCatalogued(const char *kind, int fac, const char *path,
                                          const char *dirpath) const
{
    const QString lib = m_sdkDir + '/' + QString::fromUtf8(path);
    const QString dir = m_sdkDir + '/' + QString::fromUtf8(dirpath);
    qCDebug(lcSdkManager) << "Loading" << kind << "SDK" << lib << "in" << dir;
    QString error;
    LibraryHandle module = LoadLibraryInFolder(lib, dir, &error);
    if (!module) {
        std::printf("%s SDK %d failed to load: %s\n", kind, fac, qPrintable(error));
        std::fflush(stdout);
    }
    return module;
}

void CSDKManager::LoadNetSDKs()
{
    const RELAY_CONFIG relay = CDataCenter::GetInstance()->GetConfigCopy().relay;
    for (const NET_SDK_INFO &e : NetCatalogue()) {
        // Recorded for every catalogued entry before the loaded check, so a decode id is present
        // even when the library failed to load or was loaded earlier.
        m_decode.insert(e.fac, e.decode);
        // A vendor id already loaded is skipped, so a second LoadAll never builds a second
        // CNetSDK, whose constructor would initialise the library again; a library that failed is
        // tried again next time.
        if (m_netSdks.contains(e.fac))
            continue;
        if (LibraryHandle module = LoadCatalogued("network", e.fac, e.path, e.Dirpath))
            m_netSdks.insert(e.fac, new CNetSDK(e.fac, module, relay));
    }
}

void CSDKManager::LoadPlaySDKs()
{
    for (const PLAY_SDK_INFO &e : PlayCatalogue()) {
        if (m_playSdks.contains(e.fac))
            continue;
        if (LibraryHandle module = LoadCatalogued("player", e.fac, e.path, e.Dirpath))
            m_playSdks.insert(e.fac, new CPlaySDK(e.fac, module));
    }
}

CNetSDK *CSDKManager::GetNetSDK(int fac) const
{
    return m_netSdks.value(fac, nullptr);
}

CPlaySDK *CSDKManager::GetPlaySDK(int fac) const
{
    return m_playSdks.value(fac, nullptr);
}

int CSDKManager::GetDecodeFac(int fac) const
{
    return m_decode.value(fac, -1);
}

namespace {

// One step of a per-thread walk over `map`: the first entry when `first`,
// else the entry after the thread's last one; null at the end.
template <typename T>
T *WalkStep(const QMap<int, T *> &map, ThreadCursor<int> &cursor, bool first)
{
    auto it = map.constEnd();
    if (first) {
        it = map.constBegin();
    } else {
        int last = 0;
        if (cursor.Get(&last))
            it = map.upperBound(last);
    }
    if (it == map.constEnd()) {
        // Only a Next that runs off the end closes the cursor; a First on an empty map returns
        // null without touching it.
        if (!first)
            cursor.End();
        return nullptr;
    }
    cursor.Set(it.key());
    return it.value();
}

} // namespace

CNetSDK *CSDKManager::FirstNetSDK()
{
    // Net and play walks keep separate cursors, so the two can interleave on one thread; the lock
    // covers only this step.
    QMutexLocker l(&m_walkMutex);
    return WalkStep(m_netSdks, m_netWalk, true);
}

CNetSDK *CSDKManager::NextNetSDK()
{
    QMutexLocker l(&m_walkMutex);
    return WalkStep(m_netSdks, m_netWalk, false);
}

CPlaySDK *CSDKManager::FirstPlaySDK()
{
    QMutexLocker l(&m_walkMutex);
    return WalkStep(m_playSdks, m_playWalk, true);
}

CPlaySDK *CSDKManager::NextPlaySDK()
{
    QMutexLocker l(&m_walkMutex);
    return WalkStep(m_playSdks, m_playWalk, false);
}
