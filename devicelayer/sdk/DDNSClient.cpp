/*
 * A single process-wide DDNS client that keeps the server, port and log-in under one mutex, loads
 * the DDNS library on first use and looks devices up by id. Settings come from the shared system
 * configuration through LoadSettings, or are set directly with SetSettings. A server given as a
 * host name is resolved once and its address cached, until the server changes or a connect fails.
 * ResolveDevice chooses the address, connects, queries with a time-out and always closes the
 * connection it opened; the free helpers turn error codes into text and pick the address and port
 * out of an answer.
 */
#include "devicelayer/sdk/DDNSClient.h"

#include "core/datacenter/SystemConfig.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>

#include <cstring>

namespace {

// Entry i is the text for error code i, because GetDDNSErrorText indexes this array directly by
// code. The order must therefore follow the code values.
const char *const kErrorTexts[DDNS_ERR_LAST + 1] = {
    "DDNS Interal Error",
    "DDNSNo Error",
    "DDNS Invalid Ip or Port",
    "DDNS Cannot Connect to The DDNS Server",
    "DDNS Send Login Request Failed",
    "DDNS User Name or Password Is Not Correct",
    "DDNS Login to The DDNS Server Timeout",
    "DDNS Send Query By ID Request Failed",
    "DDNS The Device of This ID Is Not Existed",
    "DDNS Query By ID Timeout",
};

// A key looked up in the language table, used for codes that fall outside kErrorTexts.
const char kUnknownErrorKey[] = "Tip.DDNS UnKnown Error";

// The error reported for a failed query: the library's own code when it
// names a reason the texts know (2 to 9), else "query request failed".
int QueryError(int libraryResult)
{
    // Any other result, such as a negative failure or a value past DDNS_ERR_LAST, is reported as
    // DDNS_ERR_QUERY_SEND.
    if (libraryResult >= DDNS_ERR_INVALID_ADDRESS && libraryResult <= DDNS_ERR_LAST)
        return libraryResult;
    return DDNS_ERR_QUERY_SEND;
}

} // namespace

CDDNSClient::CDDNSClient() = default;

// A function-local static, built on the first call; every caller shares this one object.
CDDNSClient *CDDNSClient::Instance()
{
    static CDDNSClient client;
    return &client;
}

bool CDDNSClient::LoadSettings()
{
    return LoadSettings(DefaultGlobalConfigDir());
}

bool CDDNSClient::LoadSettings(const QString &globalDir)
{
    // A missing or empty folder leaves the current settings untouched. Otherwise the call returns
    // true whatever the file holds.
    if (globalDir.isEmpty() || !QDir(globalDir).exists())
        return false;
    // The shared settings reader gives the same values (and defaults) that
    // the settings page shows, and deciphers the stored password. Only the
    // shared file matters here, so it also stands in for the user file.
    SYSTEM_CONFIG config;
    LoadSystemConfig(&config, globalDir, globalDir);
    SetSettings(config.ddns.strServer, config.ddns.nPort, config.ddns.strUser,
                config.ddns.strPassword);
    return true;
}

void CDDNSClient::SetSettings(const QString &server, int port, const QString &loginName,
                              const QString &loginPassword)
{
    const QByteArray serverBytes = server.toUtf8();
    QMutexLocker l(&m_mutex);
    // Saved before the copy, so that a change of server can be detected after it.
    const QByteArray previousServer(m_szServer);
    m_nServerPort = port;
    // A cut server name would name another host: refuse it whole.
    if (serverBytes.size() < static_cast<int>(sizeof(m_szServer)))
        CopyFixedText(m_szServer, sizeof(m_szServer), serverBytes);
    else
        std::memset(m_szServer, 0, sizeof(m_szServer));
    CopyFixedText(m_szLoginName, loginName);
    CopyFixedText(m_szLoginPwd, loginPassword);
    QHostAddress address;
    // setAddress accepts only a literal address text, so a host name, and also an empty server,
    // sets the flag.
    m_bServerIsHostName = !address.setAddress(QString::fromUtf8(m_szServer));
    // The cached address belongs to the server it was resolved for.
    if (previousServer != QByteArray(m_szServer))
        std::memset(m_szResolvedServer, 0, sizeof(m_szResolvedServer));
}

void CDDNSClient::SetHostLookup(const HostLookup &lookup)
{
    QMutexLocker l(&m_mutex);
    m_hostLookup = lookup;
}

void CDDNSClient::SetLibraryPath(const QString &path)
{
    QMutexLocker l(&m_mutex);
    // A different path drops the handle, so the next Library() call loads from the new path.
    if (path != m_strLibraryPath)
        m_library = nullptr;  // loaded libraries are never unloaded
    m_strLibraryPath = path;
}

QString CDDNSClient::Server() const
{
    QMutexLocker l(&m_mutex);
    return QString::fromUtf8(m_szServer);
}

int CDDNSClient::ServerPort() const
{
    QMutexLocker l(&m_mutex);
    return m_nServerPort;
}

QString CDDNSClient::LoginName() const
{
    QMutexLocker l(&m_mutex);
    return QString::fromUtf8(m_szLoginName);
}

bool CDDNSClient::ServerIsHostName() const
{
    QMutexLocker l(&m_mutex);
    return m_bServerIsHostName;
}

QString CDDNSClient::CachedServerAddress() const
{
    QMutexLocker l(&m_mutex);
    return QString::fromUtf8(m_szResolvedServer);
}

QString CDDNSClient::SystemHostLookup(const QString &hostName)
{
    if (hostName.isEmpty())
        return QString();
    // A blocking lookup; an empty name or a failed lookup yields an empty text.
    const QHostInfo info = QHostInfo::fromName(hostName);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return QString();
    // Device and DDNS libraries take IPv4 address texts: the first IPv4
    // address when there is one.
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    // Reached only when every address is IPv6: the first one is returned.
    return info.addresses().first().toString();
}

LibraryHandle CDDNSClient::Library()
{
    // The mutex stays held while loading, so concurrent callers wait and the library is loaded
    // once.
    QMutexLocker l(&m_mutex);
    if (m_library)
        return m_library;
    QStringList candidates;
    // An explicit path is the only candidate. Without one, the application folder is tried before
    // its SDK subfolder, and the first file that loads wins. Missing files are skipped silently,
    // and a null handle is returned when none loads.
    if (!m_strLibraryPath.isEmpty()) {
        candidates << m_strLibraryPath;
    } else {
        const QString appDir = QCoreApplication::applicationDirPath();
        candidates << appDir + QLatin1Char('/') + QLatin1String(DDNS_LIBRARY_FILE)
                   << appDir + QLatin1String("/SDK/") + QLatin1String(DDNS_LIBRARY_FILE);
    }
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QString error;
        // No folder: the current directory must not change on this thread.
        m_library = LoadLibraryInFolder(path, QString(), &error);
        if (m_library)
            break;
        qWarning() << "DDNS client library not loaded:" << path << error;
    }
    return m_library;
}

QString CDDNSClient::ChooseServerAddress()
{
    QString hostName;
    HostLookup lookup;
    {
        QMutexLocker l(&m_mutex);
        // A literal address is used as it is, and a cached address is used before any new lookup.
        if (!m_bServerIsHostName)
            return QString::fromUtf8(m_szServer);
        if (m_szResolvedServer[0])
            return QString::fromUtf8(m_szResolvedServer);
        hostName = QString::fromUtf8(m_szServer);
        lookup = m_hostLookup;
    }
    // The lookup runs outside the mutex, so a slow name service does not block the other
    // accessors. That is why the settings are checked again before the result is cached.
    const QString address = lookup ? lookup(hostName) : SystemHostLookup(hostName);
    if (!address.isEmpty()) {
        QMutexLocker l(&m_mutex);
        // Keep it only when the settings still name the same server.
        if (m_bServerIsHostName && hostName == QString::fromUtf8(m_szServer))
            CopyFixedText(m_szResolvedServer, address);
    }
    return address;
}

bool CDDNSClient::ResolveDevice(const char *deviceId, DDNS_QUERY_RESULT *out, int *error)
{
    int localError = 0;
    if (!error)
        error = &localError;

    // The address may be empty when the lookup failed; it is still handed to the connect call.
    const QByteArray address = ChooseServerAddress().toUtf8();
    int port;
    {
        QMutexLocker l(&m_mutex);
        port = m_nServerPort;
    }
    LibraryHandle library = Library();

    const int32_t handle = CallExport<PFN_DDNSClientApi_ConnectDDNSServer>(
        library, "DDNSClientApi_ConnectDDNSServer", int32_t(-1), address.constData(),
        static_cast<int32_t>(port));
    // A connect failure clears the cached address, so the next call resolves the host name again.
    if (handle < 0) {
        QMutexLocker l(&m_mutex);
        std::memset(m_szResolvedServer, 0, sizeof(m_szResolvedServer));
        *error = DDNS_ERR_CONNECT;
        return false;
    }

    DDNS_QUERY_RESULT result;
    std::memset(&result, 0, sizeof(result));
    const int32_t answer = CallExport<PFN_DDNSClientApi_QueryDevByID>(
        library, "DDNSClientApi_QueryDevByID", int32_t(DDNS_ERR_QUERY_SEND), handle,
        deviceId ? deviceId : "", &result, int32_t(DDNS_QUERY_TIMEOUT_MS));
    bool found = false;
    // Only 0 counts as found. A null out just tests whether the device exists, and *error is left
    // untouched on success.
    if (answer == 0) {
        if (out)
            std::memcpy(out, &result, sizeof(result));
        found = true;
    } else {
        *error = QueryError(answer);
    }
    // Reached on both query outcomes; the early return above happens only when there is no handle
    // to close.
    CallExport<PFN_DDNSClientApi_Close>(library, "DDNSClientApi_Close", int32_t(0), handle);
    return found;
}

void GetDDNSErrorText(int code, QString *out)
{
    // A null out is ignored. Codes 0 to DDNS_ERR_LAST get the fixed text, and any other code gets
    // the translated unknown-error text.
    if (!out)
        return;
    if (code >= 0 && code <= DDNS_ERR_LAST)
        *out = QString::fromLatin1(kErrorTexts[code]);
    else
        *out = CInitLanguage::Instance()->GetString(QLatin1String(kUnknownErrorKey));
}

int DdnsAnswerPort(const DDNS_QUERY_RESULT &result)
{
    // Only when all three port fields are 0 is the alternative port used. For example, 0, 0, 0
    // with nAltPort 9000 gives 9000, while nPort 8000 gives 8000 whatever nAltPort holds.
    if (result.nPortCheck1 == 0 && result.nPort == 0 && result.nPortCheck2 == 0)
        return result.nAltPort;
    return result.nPort;
}

QString DdnsAnswerAddress(const DDNS_QUERY_RESULT &result)
{
    // Reads the address up to its terminator, or to the end of the field when there is none.
    return FixedTextToString(result.szAddress);
}
