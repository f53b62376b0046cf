#pragma once
// A 32-bit id source: 0 after construction, Next() increments atomically and
// returns the new value, so the first id is 1. Every id source of the client
// (event ids, sequence numbers, parked ids, info ids) is one.
//
// Threads: any; Next() is lock-free.

#include <atomic>
#include <cstdint>

class CIdCounter
{
public:
    CIdCounter() = default;
    CIdCounter(const CIdCounter &) = delete;
    CIdCounter &operator=(const CIdCounter &) = delete;

    std::uint32_t Next() { return m_value.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t Current() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> m_value{0};
};
