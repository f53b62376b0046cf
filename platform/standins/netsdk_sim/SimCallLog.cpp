/*
 * Keeps one process-wide log of what calls handed the simulator. BeginCall stores the running
 * call's entry point in a thread-local. The first NoteHandle or NoteLogin of that call takes the
 * entry point and clears it, so later notes of the same call find null. NoteHandle then logs
 * nothing, while NoteLogin still logs under a default name. Records go through Append under the
 * mutex. Take hands them back oldest first, keeping a read position until the log is drained.
 */
#include "platform/standins/netsdk_sim/SimCallLog.h"

#include "platform/standins/common/SimIni.h"

#include <algorithm>

namespace {

thread_local const char* t_entryPoint = nullptr;   // the call running on this thread, until noted

// The entry point of the running call, once: later notes of the call get null.
const char* TakeEntryPoint()
{
    const char* entryPoint = t_entryPoint;
    t_entryPoint = nullptr;
    return entryPoint;
}

}  // namespace

CSimCallLog& CSimCallLog::Instance()
{
    static CSimCallLog log;
    return log;
}

void CSimCallLog::SetOn(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (on) {
        // Switching on also resets the read position, so records left over from an earlier run are
        // never handed out.
        m_records.clear();
        m_taken = 0;
    }
    m_on = on;
}

void CSimCallLog::BeginCall(const char* entryPoint)
{
    t_entryPoint = entryPoint;
}

void CSimCallLog::NoteHandle(int vendor, int handle, const std::string& device)
{
    // The entry point is taken even when logging is off, so a stale name cannot attach to a later
    // call on this thread.
    const char* entryPoint = TakeEntryPoint();
    if (!entryPoint || !IsOn())
        return;
    SIM_CALL_RECORD r{};
    SimCopyText(r.entryPoint, sizeof(r.entryPoint), entryPoint);
    r.vendor = vendor;
    r.loginHandle = handle;
    SimCopyText(r.device, sizeof(r.device), device);
    Append(r);
}

void CSimCallLog::NoteLogin(int vendor, const std::string& address, int port, const std::string& user,
                            const std::string& password, int handle, const std::string& device)
{
    const char* entryPoint = TakeEntryPoint();
    if (!IsOn())
        return;
    SIM_CALL_RECORD r{};
    SimCopyText(r.entryPoint, sizeof(r.entryPoint), entryPoint ? entryPoint : "Wbor_LoginDevice");
    r.vendor = vendor;
    r.loginHandle = handle;
    SimCopyText(r.device, sizeof(r.device), device);
    SimCopyText(r.address, sizeof(r.address), address);
    r.port = port;
    SimCopyText(r.user, sizeof(r.user), user);
    SimCopyText(r.password, sizeof(r.password), password);
    Append(r);
}

void CSimCallLog::Append(const SIM_CALL_RECORD& record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_on is checked again under the lock: a SetOn(false) after the caller's IsOn check makes
    // this record be dropped. Once kMaxRecords are held, including those already taken but not yet
    // drained, new records are dropped.
    if (m_on && m_records.size() < kMaxRecords)
        m_records.push_back(record);
}

int CSimCallLog::Take(SIM_CALL_RECORD* out, int max)
{
    if (!out || max <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // With 10 records, m_taken 4 and max 3, n is 3 and m_taken becomes 7.
    const std::size_t n = std::min(m_records.size() - m_taken, std::size_t(max));
    std::copy_n(m_records.begin() + std::ptrdiff_t(m_taken), n, out);
    m_taken += n;
    // The vector is cleared only when every record has been taken, which frees room under
    // kMaxRecords again.
    if (m_taken == m_records.size()) {
        m_records.clear();
        m_taken = 0;
    }
    return int(n);
}
