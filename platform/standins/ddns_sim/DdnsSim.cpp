// DDNS client library stand-in: a "server" that resolves device ids
// (serial numbers) to addresses and ports from a table file. No network is
// used; a connect succeeds when it names the server of the table.
//
// Threads: none of its own; every call runs on the caller's thread under one
// mutex (released while a query waits its simulated delay).

#include "platform/standins/ddns_sim/DdnsSimControl.h"
#include "platform/standins/common/SimIni.h"
#include "platform/sdkabi/DdnsTypes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// Gives each entry point C linkage and default visibility, so a loader finds it by its plain,
// undecorated name.
#define DDNS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Caps the open set: with 64 handles open, the next connect fails and adds one to ConnectFailures.
const int kMaxConnections = 64;
// Upper bound for a device's DelayMs; LoadLocked clamps it into 0..60000, so -5 becomes 0 and
// 90000 becomes 60000.
const int kMaxDelayMs = 60000;

// One [Device.<id>] section's answer; ports left out of the table stay 0.
struct DdnsEntry {
    std::string address;
    int port = 0;
    int altPort = 0;
    int delayMs = 0;
};

// All state of the library in one place; each member is read and written only while mutex is held.
struct DdnsState {
    std::mutex mutex;
    // Set at the start of every load, even a failed one, so EnsureLoadedLocked never retries a
    // table it could not read; only SimDdns_Reset reads it again.
    bool loaded = false;
    std::string tablePath;                  // set by a reset with a path
    std::vector<std::string> servers;
    // -1 until a table with a [Server] Port is read.
    int serverPort = -1;
    std::map<std::string, DdnsEntry> devices;
    // Handles now connected; its size is what the OpenConnections counter reports.
    std::set<int> open;
    // Last handle given out; connects continue from here, and SimDdns_Reset does not rewind it.
    int nextHandle = 0;
    // Keyed by counter name; a name starts at 0 the first time it is added to.
    std::map<std::string, long long> counters;
};

// Function-local static: built on first use, and that first construction is thread-safe under
// C++11.
DdnsState& State()
{
    static DdnsState state;
    return state;
}

// Caller holds the mutex. It clears the old table first, so after a failed read servers is empty
// and every connect fails until a later reset reads a table.
bool LoadLocked(DdnsState& s)
{
    s.loaded = true;
    s.servers.clear();
    s.devices.clear();
    s.serverPort = -1;
    const std::string path = SimDataFilePath(s.tablePath, "OVX_DDNS_SIM_TABLE", "DdnsTable.ini");
    CSimIni ini;
    if (!ini.Load(path)) {
        std::fprintf(stderr, "DDNS table: cannot read %s\n", path.c_str());
        return false;
    }
    // Several accepted addresses may be listed; each one is compared with the connect's address
    // through SimSameHost.
    s.servers = SimSplit(ini.Value("Server", "Address"), ',');
    s.serverPort = ini.IntValue("Server", "Port", -1);
    for (const std::string& section : ini.Sections()) {
        // A section counts only when it starts with "Device." (any case) and has at least one more
        // character; the id is the rest with its case kept, and a later section that gives the
        // same id replaces the earlier one.
        if (section.size() <= 7 || !SimEqualNoCase(section.substr(0, 7), "Device."))
            continue;
        DdnsEntry e;
        e.address = ini.Value(section, "Address");
        e.port = ini.IntValue(section, "Port", 0);
        e.altPort = ini.IntValue(section, "AltPort", 0);
        e.delayMs = std::max(0, std::min(ini.IntValue(section, "DelayMs", 0), kMaxDelayMs));
        s.devices[section.substr(7)] = e;
    }
    return true;
}

// Lazy load: the first connect reads the table when no reset has done so.
void EnsureLoadedLocked(DdnsState& s)
{
    if (!s.loaded)
        LoadLocked(s);
}

}  // namespace

// Succeeds only when the address is non-empty, listed under [Server], the port equals the table's
// port and fewer than 64 handles are open; otherwise ConnectFailures grows and -1 is returned.
DDNS_EXPORT int32_t DDNSClientApi_ConnectDDNSServer(const char* server, int32_t port)
{
    DdnsState& s = State();
    const std::string address = SimBoundedText(server);
    std::lock_guard<std::mutex> lock(s.mutex);
    EnsureLoadedLocked(s);
    const bool known = std::any_of(s.servers.begin(), s.servers.end(),
                                   [&](const std::string& a) { return SimSameHost(a, address); });
    if (address.empty() || !known || port != s.serverPort || int(s.open.size()) >= kMaxConnections) {
        s.counters["ConnectFailures"] += 1;
        return -1;
    }
    int handle;
    do {
        // Cycles through 1..1000000: after 1000000 comes 1000000 % 1000000 + 1 = 1. Handles still
        // open are skipped, and with at most 64 open a free one is always found.
        s.nextHandle = s.nextHandle % 1000000 + 1;
        handle = s.nextHandle;
    } while (s.open.count(handle));
    s.open.insert(handle);
    s.counters["Connects"] += 1;
    return handle;
}

DDNS_EXPORT int32_t DDNSClientApi_QueryDevByID(int32_t handle, const char* deviceId, DDNS_QUERY_RESULT* result,
                                               int32_t timeoutMs)
{
    DdnsState& s = State();
    // The id is bounded to what szDeviceId can hold without its terminator, so the echoed id
    // always fits.
    const std::string id = SimBoundedText(deviceId, sizeof(result->szDeviceId) - 1);
    DdnsEntry entry;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Counted before any check, so failed queries are counted too.
        s.counters["Queries"] += 1;
        // No load here: an open handle exists only after a connect, and that connect has already
        // loaded the table.
        if (!s.open.count(handle) || !result)
            return DDNS_ERR_QUERY_SEND;
        auto it = s.devices.find(id);
        if (id.empty() || it == s.devices.end())
            return DDNS_ERR_NO_SUCH_DEVICE;
        entry = it->second;
    }
    // The wait runs outside the lock so other calls go on meanwhile. Example: DelayMs 500 with
    // timeoutMs 200 sleeps 200, adds 200 to WaitedMs and returns the time-out; timeoutMs 0 or less
    // waits the full delay.
    if (entry.delayMs > 0) {
        const bool late = timeoutMs > 0 && entry.delayMs > timeoutMs;
        const int waited = late ? timeoutMs : entry.delayMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(waited));
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.counters["WaitedMs"] += waited;
        }
        if (late)
            return DDNS_ERR_QUERY_TIMEOUT;
    }
    // The result is written only on success; time-outs and errors leave the caller's struct as it
    // was.
    std::memset(result, 0, sizeof(*result));
    SimCopyText(result->szDeviceId, sizeof(result->szDeviceId), id);
    SimCopyText(result->szAddress, sizeof(result->szAddress), entry.address);
    result->nPort = entry.port;
    result->nAltPort = entry.altPort;
    return 0;
}

// -1 for a handle never given out or already closed; the handle number may be given out again
// later.
DDNS_EXPORT int32_t DDNSClientApi_Close(int32_t handle)
{
    DdnsState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open.erase(handle))
        return -1;
    s.counters["Closes"] += 1;
    return 0;
}

// A null path keeps the path of an earlier reset. Open handles and counters are dropped before the
// reload, but nextHandle runs on.
DDNS_EXPORT int SimDdns_Reset(const char* tablePath)
{
    DdnsState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (tablePath)
        s.tablePath = SimBoundedText(tablePath, 4096);
    s.open.clear();
    s.counters.clear();
    return LoadLocked(s) ? 0 : -1;
}

// OpenConnections is computed at call time; any other name the code has never counted reads 0.
DDNS_EXPORT long long SimDdns_GetCounter(const char* name)
{
    DdnsState& s = State();
    const std::string n = SimBoundedText(name);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (n == "OpenConnections")
        return (long long)s.open.size();
    auto it = s.counters.find(n);
    return it == s.counters.end() ? 0 : it->second;
}

// These asserts stop the build if an export's signature drifts from the function-pointer types the
// client uses.
static_assert(std::is_same<decltype(&DDNSClientApi_ConnectDDNSServer), PFN_DDNSClientApi_ConnectDDNSServer>::value,
              "DDNSClientApi_ConnectDDNSServer type");
static_assert(std::is_same<decltype(&DDNSClientApi_QueryDevByID), PFN_DDNSClientApi_QueryDevByID>::value,
              "DDNSClientApi_QueryDevByID type");
static_assert(std::is_same<decltype(&DDNSClientApi_Close), PFN_DDNSClientApi_Close>::value, "DDNSClientApi_Close type");
