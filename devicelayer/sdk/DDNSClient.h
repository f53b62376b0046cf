#pragma once
// The DDNS client: turns the serial number of a device of login type 2 into
// the device's current address and port by asking the DDNS server, through
// the DDNS client library loaded at run time. It keeps the server settings
// read at start-up from the shared Config.ini and caches the address of a
// server given by host name until a connection to it fails. It also supplies
// the texts of the library's error codes.
//
// The library ("libDDNSClientApi.so") is looked for in the application folder
// and then in its SDK folder, and loaded on the first look-up; tests may name
// another file with SetLibraryPath.
//
// Threads: ResolveDevice runs on the log-in module's threads and on the GUI
// thread at the same time. One mutex (m_mutex) guards the settings, the
// address cache, the host look-up function and the library handle; it is a
// leaf and is never held while the host name is resolved or the library is
// called, so a slow look-up does not hold up readers of the settings.

#include "platform/sdkabi/DdnsTypes.h"
#include "platform/os/DynamicLibrary.h"

#include <QMutex>
#include <QString>

#include <functional>

// File name of the DDNS client library.
constexpr char DDNS_LIBRARY_FILE[] = "libDDNSClientApi.so";

// Time-out of one query by device id, in ms.
constexpr int DDNS_QUERY_TIMEOUT_MS = 6000;

// Error codes that ResolveDevice reports (they index the error texts).
enum DDNS_CLIENT_ERROR : int {
    DDNS_ERR_INTERNAL = 0,
    DDNS_ERR_NONE = 1,
    DDNS_ERR_INVALID_ADDRESS = 2,
    DDNS_ERR_CONNECT = 3,
    DDNS_ERR_LOGIN_SEND = 4,
    DDNS_ERR_LOGIN_REFUSED = 5,
    DDNS_ERR_LOGIN_TIMEOUT = 6,
    // 7 to 9: DDNS_QUERY_ERROR of the library (query send, no such device,
    // query time-out).
    DDNS_ERR_LAST = 9,
};

class CDDNSClient
{
public:
    // Resolves a host name to the text of its first address; empty when the
    // look-up fails or gives no address.
    using HostLookup = std::function<QString(const QString &hostName)>;

    CDDNSClient();
    CDDNSClient(const CDDNSClient &) = delete;
    CDDNSClient &operator=(const CDDNSClient &) = delete;

    // The process-wide client.
    static CDDNSClient *Instance();

    // Reads the DDNS settings of <globalDir>/Config.ini ("DDNS/ServerIP",
    // "DDNS/ServerPort", "DDNS/LoginName", "DDNS/LoginPwd"; the settings
    // record's defaults for missing keys, an enciphered password deciphered).
    // False, keeping the settings as they are, when the folder does not exist.
    // The address cache is not touched. The default folder is ../User beside
    // the executable.
    bool LoadSettings();
    bool LoadSettings(const QString &globalDir);

    // Sets the settings directly. A server text longer than 255 bytes is
    // refused (the server becomes empty); name and password are cut to 63.
    void SetSettings(const QString &server, int port, const QString &loginName,
                     const QString &loginPassword);

    // Asks the DDNS server for the device with that id. True when the server
    // answered and `out` holds the answer; otherwise false and `error` gets
    // the reason: 3 when the server cannot be reached (the address cache is
    // then cleared), or the library's own query error (7 to 9).
    bool ResolveDevice(const char *deviceId, DDNS_QUERY_RESULT *out, int *error);

    // Test and deployment hooks.
    void SetHostLookup(const HostLookup &lookup);   // null: the system resolver
    void SetLibraryPath(const QString &path);       // empty: the default places

    QString Server() const;
    int ServerPort() const;
    QString LoginName() const;
    bool ServerIsHostName() const;
    QString CachedServerAddress() const;

    // The system resolver: the first IPv4 address of QHostInfo::fromName
    // (the first address when it gives no IPv4 one); empty on failure.
    static QString SystemHostLookup(const QString &hostName);

private:
    LibraryHandle Library();
    QString ChooseServerAddress();

    mutable QMutex m_mutex;
    int m_nServerPort = 0;
    char m_szServer[256] = {};
    char m_szResolvedServer[256] = {};
    char m_szLoginName[64] = {};
    char m_szLoginPwd[64] = {};
    bool m_bServerIsHostName = false;

    HostLookup m_hostLookup;
    QString m_strLibraryPath;
    LibraryHandle m_library = nullptr;
};

// The text of a DDNS error code 0 to 9; for any other code the catalogue
// text of "Tip.DDNS UnKnown Error".
void GetDDNSErrorText(int code, QString *out);

// The port of a DDNS answer: nPort, or nAltPort when nPortCheck1, nPort and
// nPortCheck2 are all 0.
int DdnsAnswerPort(const DDNS_QUERY_RESULT &result);

// The address text of a DDNS answer (bounded read of its field).
QString DdnsAnswerAddress(const DDNS_QUERY_RESULT &result);
