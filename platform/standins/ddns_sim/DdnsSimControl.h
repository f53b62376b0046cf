#pragma once
// Test-control entry points of the DDNS stand-in (the client never calls
// them).
//
// Table file (INI, see platform/netsdk_sim/SimIni.h):
//   [Server]  Address: the server addresses accepted by a connect, comma
//             separated ("localhost" is 127.0.0.1); Port: the server's port.
//   [Device.<id>] one device id (serial): Address, Port (the main port, 0 for
//             none), AltPort (reported as the alternative port), DelayMs (how
//             long the answer takes).
// Looked for in the environment variable OVX_DDNS_SIM_TABLE, else
// DdnsTable.ini beside the library.

extern "C" {

// Closes every connection, clears the counters and reads the table again
// (from tablePath when not null; kept for later resets with null). 0, or -1
// when the table cannot be read (then no server accepts connections).
int SimDdns_Reset(const char* tablePath);
typedef int (*PFN_SimDdns_Reset)(const char*);

// "Connects" (successful), "ConnectFailures", "Queries", "Closes",
// "OpenConnections" (now), "WaitedMs" (how long the queries waited for their
// answers: the delay, or the query's time-out when that is shorter).
long long SimDdns_GetCounter(const char* name);
typedef long long (*PFN_SimDdns_GetCounter)(const char*);

}  // extern "C"
