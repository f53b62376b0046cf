#pragma once
// What the client handed the stand-in, kept while a test asks for it
// (SimNet_LogCalls; off unless switched on): the address, port and
// credentials of every log-in with the handle it got, and the log-in handle
// that every other call named, with the device that handle belonged to at
// that moment. A test reads the log back (SimNet_TakeCalls) to see that every
// record the client sent was whole and went to the library that knows it.
//
// Threads: any. The log's mutex is a leaf (taken under the engine's device
// mutex, never the reverse). The entry point a calling thread is in is a
// thread-local, set by CNetSdkSim::Enter and taken by the first note of the
// call.

#include "platform/standins/netsdk_sim/NetSdkSimControl.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class CSimCallLog
{
public:
    // The most records kept; later calls are not logged.
    static constexpr std::size_t kMaxRecords = std::size_t(1) << 18;

    static CSimCallLog& Instance();

    // Switching on starts an empty log.
    void SetOn(bool on);
    bool IsOn() const { return m_on.load(); }

    // A call of `entryPoint` starts on the calling thread.
    static void BeginCall(const char* entryPoint);
    // The first log-in handle the current call names and the key of the
    // device it belongs to ("" when it names no live log-in); later look-ups
    // within the same call are not logged.
    void NoteHandle(int vendor, int handle, const std::string& device);
    // A log-in with what it was given and the handle it returned (0 refused).
    void NoteLogin(int vendor, const std::string& address, int port, const std::string& user,
                   const std::string& password, int handle, const std::string& device);
    // Moves up to `max` records, oldest first, into `out`; their number.
    int Take(SIM_CALL_RECORD* out, int max);

private:
    void Append(const SIM_CALL_RECORD& record);

    std::atomic<bool> m_on{ false };
    std::mutex m_mutex;
    std::vector<SIM_CALL_RECORD> m_records;   // with m_mutex
    std::size_t m_taken = 0;                  // records already moved out; with m_mutex
};
