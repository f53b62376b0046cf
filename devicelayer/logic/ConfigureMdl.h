#pragma once
// The configuration module (MODULE_CONFIGURE): carries out device
// configuration for the user interface through the device's network SDK:
// PTZ movement, presets and tours (kept in step with the data center's
// caches), configuration blocks for the remote-configuration host, channel
// names, the TV-wall decoder settings (digital-channel tour, decoder link,
// screen division), alarm outputs, network settings (with a temporary log-in,
// or over the LAN without one), clock synchronisation and the LAN search.
//
// Commands (252-277): requests 252-273 are answered once each (0, or 1 for
// 267-270, from the handler; -1 from the base on any failure, and for 266 and
// every code it does not carry out); 274 and 275 likewise; notifications
// 276 (time sync) and 277 (LAN search). Sends CMD_LOGIN_DEVICE requests to
// the log-in module for 261 and 272 on a device that is not logged in (the
// request is parked until the answer, at most LoginWaitMs), and
// CMD_LAN_SEARCH_RESULT notifications to the user interface.
//
// Blocks of the caller (262, 263, 267, 268) are read and written only through
// the loan table (BlockLoans.h), under the request's nSeq, within their lent
// length and while the loan stands; the message carries no address.
//
// Threads:
// - the module thread runs every handler and the LAN search's ordering (the
//   waits for the vendor-11, vendor-0 and vendor-5 searches, each bounded by
//   SearchWaitMs and ended at once by Stop);
// - ten search workers ("ConfigSearch0" to 9) run one vendor's
//   Wbor_SearchDevice each and post its results from their own thread;
// - the parking watch ("ConfigParkWatch") ends parked requests whose log-in
//   was not answered in time: it posts an expiry into the module's own
//   inbox, and the module thread answers the request -1 if it is still
//   parked. It waits on the clock for the oldest deadline, and with nothing
//   parked sleeps until a request is.
// Stop wakes every wait of the module thread and of the watch; the destructor
// joins the workers (each bounded by the search time-out and a margin).
//
// Locks: m_parkMutex guards the parking deadlines (leaf). The data center's
// and the loan table's locks are taken inside handlers, none is held across
// an SDK call. The second (configuration) log-in of a P2P device is written
// into the device record on the module thread only.

#include "core/appcontext/MyThread.h"
#include "core/util/Clock.h"
#include "devicelayer/logic/ProcessBase.h"

#include <QMutex>

#include <climits>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class CBlockLoanTable;
class CDataCenter;
class CNetSDK;
class CSDKManager;
class CConfigureMdl;
struct DEVICE_INFO;
struct PTZ_CONTROL_PARAM;

// Workers of the LAN search: one vendor's search each.
constexpr int CONFIGURE_SEARCH_WORKERS = 10;
// Time-out of one vendor's LAN search, ms.
constexpr int LAN_SEARCH_TIMEOUT_MS = 5000;
// Time-out of a configuration read, ms.
constexpr int CONFIG_READ_TIMEOUT_MS = 1000;
// Time-out of a network change over the LAN, ms.
constexpr int NETWORK_OVER_LAN_TIMEOUT_MS = 10000;
// How long a parked request waits for its log-in before it is answered -1, ms.
constexpr int CONFIGURE_LOGIN_WAIT_MS = 30000;
// How long the LAN search waits for a search before it starts the next one of
// the ordered vendors anyway (and how long a worker is waited for before it is
// reused or at shut-down), ms.
constexpr int CONFIGURE_SEARCH_WAIT_MS = LAN_SEARCH_TIMEOUT_MS + 5000;

// The argument of one search worker.
struct SEARCH_THREAD_ARG {
    CConfigureMdl *pModule = nullptr;
    CNetSDK *pSdk = nullptr;
};

// What the module works with; a null member stands for the process-wide
// object (the system clock).
struct CONFIGURE_MODULE_SERVICES {
    CSDKManager *pSdkManager = nullptr;
    CDataCenter *pDataCenter = nullptr;
    CBlockLoanTable *pLoans = nullptr;
    std::shared_ptr<CClock> clock;
    int nLoginWaitMs = CONFIGURE_LOGIN_WAIT_MS;
    int nSearchWaitMs = CONFIGURE_SEARCH_WAIT_MS;
};

class CConfigureMdl : public CProcessBase
{
public:
    explicit CConfigureMdl(CLogicMdl *hub,
                           const CONFIGURE_MODULE_SERVICES &services = CONFIGURE_MODULE_SERVICES());
    ~CConfigureMdl() override;

    // Ends the module's waits (parked log-ins, LAN-search ordering) at once,
    // then stops the thread as the base does.
    bool Stop(unsigned long timeout = kDefaultJoinMs) override;
    // Ends the parking worker and waits for the LAN searches in progress.
    bool StopWorkers(const CJoinDeadline &deadline) override;

    int DealWithOneRequest(PROCESS_PACKET *packet) override;
    int DealWithOneNotify(PROCESS_PACKET *packet) override;
    int DealWithOneResponse(PROCESS_PACKET *response, PROCESS_PACKET *request) override;

    // A search worker's function (argument: its SEARCH_THREAD_ARG).
    static int SearchDeviceThreadProc(void *arg);

private:
    class CDeviceAccess;

    int HandleGetPresets(PROCESS_PACKET *packet);
    int HandleSetPreset(PROCESS_PACKET *packet);
    int HandleDeletePreset(PROCESS_PACKET *packet);
    int HandleGetTour(PROCESS_PACKET *packet);
    int HandleAddTourPoint(PROCESS_PACKET *packet);
    int HandleDeleteTourPoint(PROCESS_PACKET *packet);
    int HandleClearTour(PROCESS_PACKET *packet);
    int HandlePtzMove(PROCESS_PACKET *packet);
    int HandlePtzFunction(PROCESS_PACKET *packet, bool resumed);
    int HandleGetRemoteConfig(PROCESS_PACKET *packet);
    int HandleSetRemoteConfig(PROCESS_PACKET *packet);
    int HandleGetChannelName(PROCESS_PACKET *packet);
    int HandleSetChannelName(PROCESS_PACKET *packet);
    int HandleGetDigitalChannelTour(PROCESS_PACKET *packet);
    int HandleSetDigitalChannelTour(PROCESS_PACKET *packet);
    int HandleSetDecoderLink(PROCESS_PACKET *packet);
    int HandleGetScreenDivision(PROCESS_PACKET *packet);
    int HandleSetScreenDivision(PROCESS_PACKET *packet);
    int HandleLoginReadConfig(PROCESS_PACKET *packet, bool resumed);
    int HandleAlarmOutput(PROCESS_PACKET *packet);
    int HandleSetDeviceNetwork(PROCESS_PACKET *packet);
    int HandleSetNetworkOverLan(PROCESS_PACKET *packet);
    void HandleSyncTime(const PROCESS_PACKET &packet);
    void HandleSearchDevice();

    // Sends the answer to a request (result, and the fields `edit` sets).
    template <typename Edit>
    void Answer(const PROCESS_PACKET &request, int result, Edit edit);
    void Answer(const PROCESS_PACKET &request, int result);

    // Parks the request, sends the log-in request for its device and starts
    // the wait for the answer; 0.
    int ParkBehindLogin(const PROCESS_PACKET &packet);
    void ResumeAfterLogin(const PROCESS_PACKET &response, const PROCESS_PACKET &request);
    void ExpireParked(int parkedId);

    // The handle for the configuration commands: the log-in handle, or for a
    // P2P device that needs it the second log-in (opened on first use); 0
    // when the device or its SDK is missing.
    int GetConfigHandle(CDeviceAccess &access);
    // Sends PTZ command `command` of `channel` with `param` (`block`: the
    // command's data, `count` the SDK's flag) through the device's log-in;
    // false when the device, its SDK or its log-in is missing, or the SDK
    // refuses. The second form copies device `deviceId` for the call.
    bool SendPtz(CDeviceAccess &access, int channel, int command, PTZ_CONTROL_PARAM *param, void *block,
                 int count);
    bool SendPtz(int deviceId, int channel, int command, PTZ_CONTROL_PARAM *param, void *block = nullptr,
                 int count = 1);
    // The start of a remote-configuration request (262, 263): the request
    // comes from the user interface with a block lent under its sequence
    // number, and its device is ready with a configuration handle. Sets
    // `access`, `length` (the loan's) and `block` (a copy of the lent block)
    // and returns the handle; 0 when any of that is missing.
    int OpenLoanedConfig(const PROCESS_PACKET &packet, int deviceId, std::unique_ptr<CDeviceAccess> *access,
                         std::size_t *length, std::vector<char> *block);
    // The start of a digital-channel tour request (267, 268): the request
    // comes from the user interface for a channel below DECODER_CHANNEL_MAX
    // (-1: every channel) with a loan that holds what is written (the whole
    // block, or the channel's entry), and its device is logged in. Sets
    // `access`; false when any of that is missing.
    bool OpenDecoderTourLoan(const PROCESS_PACKET &packet, std::unique_ptr<CDeviceAccess> *access);

    // LAN search: starts `sdk`'s search on the next free worker; false (and
    // the vendor's failure is reported) when none is left.
    bool StartSearch(CNetSDK *sdk, int *nextWorker, int *usedWorker);
    // Waits for a worker's search to end; false at the bound or at shut-down.
    bool WaitForWorker(int index);
    void SearchWith(CNetSDK *sdk);
    void SendSearchResult(int result, int sdkCount, int vendor);

    static int ParkWatchThread(void *arg);
    void ParkWatchLoop();

    CONFIGURE_MODULE_SERVICES m_services;
    CMyThread m_workers[CONFIGURE_SEARCH_WORKERS];
    SEARCH_THREAD_ARG m_searchArgs[CONFIGURE_SEARCH_WORKERS];

    CStopFlag m_shutdown;                        // set by Stop: every wait ends
    CMyThread m_parkWatch;
    QMutex m_parkMutex;
    std::deque<std::pair<qint64, int>> m_parkDeadlines;  // (clock ms, parked id), oldest first
    CStopFlag m_parkWake;                        // set when a deadline is added and by Stop
};
