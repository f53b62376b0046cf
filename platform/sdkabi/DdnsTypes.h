#pragma once
// The answer record and entry points of the DDNS client library, which turns
// a device's serial number into its current address and port. Header only
// and free of Qt: the client and the stand-in library both include it.

#include <cstddef>
#include <cstdint>

// The answer that the library writes for one device id. The device's port is
// nPort, or nAltPort when nPortCheck1, nPort and nPortCheck2 are all 0.
struct DDNS_QUERY_RESULT {
    char szDeviceId[64];        // the id asked for
    char szAddress[68];         // the device's address text, zero-terminated
    int32_t nAltPort;           // alternative port
    int32_t nReserved136;
    int32_t nPortCheck1;
    int32_t nPort;              // the device's port
    int32_t nPortCheck2;
    uint8_t byReserved[132];
};
static_assert(sizeof(DDNS_QUERY_RESULT) == 284, "DDNS_QUERY_RESULT size");
static_assert(offsetof(DDNS_QUERY_RESULT, szAddress) == 64, "DDNS_QUERY_RESULT layout");
static_assert(offsetof(DDNS_QUERY_RESULT, nAltPort) == 132, "DDNS_QUERY_RESULT layout");
static_assert(offsetof(DDNS_QUERY_RESULT, nPortCheck1) == 140, "DDNS_QUERY_RESULT layout");
static_assert(offsetof(DDNS_QUERY_RESULT, nPort) == 144, "DDNS_QUERY_RESULT layout");
static_assert(offsetof(DDNS_QUERY_RESULT, nPortCheck2) == 148, "DDNS_QUERY_RESULT layout");

// Results of DDNSClientApi_QueryDevByID other than 0 (found); they index the
// client's DDNS error texts.
enum DDNS_QUERY_ERROR : int32_t {
    DDNS_ERR_QUERY_SEND = 7,        // the connection handle is not open
    DDNS_ERR_NO_SUCH_DEVICE = 8,
    DDNS_ERR_QUERY_TIMEOUT = 9,
};

extern "C" {

// Connects to a DDNS server; a negative handle means failure.
typedef int32_t (*PFN_DDNSClientApi_ConnectDDNSServer)(const char* server, int32_t port);
// 0 = found and *result filled; any other value = not found or failed.
typedef int32_t (*PFN_DDNSClientApi_QueryDevByID)(int32_t handle, const char* deviceId,
                                                  DDNS_QUERY_RESULT* result, int32_t timeoutMs);
typedef int32_t (*PFN_DDNSClientApi_Close)(int32_t handle);

}  // extern "C"
