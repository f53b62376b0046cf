#pragma once
// CNoticeRing: the five latest notices of the alarm notice bar. A notice is
// valid from its insertion until the first pass after its record was marked
// read, left the pool, or is more than kExpirySecs old (that pass still
// shows it). Entries are overwritten, never removed; a burst between two
// passes fills the ring backwards, so it is shown newest first.
//
// Threads: the owner's (GUI) thread; the pool copies under its own lock.

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

class CAppContext;

struct NOTICE_ENTRY {
    char text[256] = {};       // UTF-8, zero-terminated, at most 255 bytes
    unsigned infoId = 0;       // the record in the application context's pool
    unsigned char valid = 0;   // 1 while the notice is to be shown
};

class CNoticeRing
{
public:
    static constexpr int kDefaultCapacity = 5;
    static constexpr std::int64_t kExpirySecs = 120;

    // 0 or less gives the default capacity.
    explicit CNoticeRing(int capacity = 0);

    // Stores a notice (the text is cut to 255 bytes at a character boundary)
    // so that it is the next one shown.
    void Add(unsigned infoId, const QString &text);
    // The entry to show next, or null when none is valid; `now` in seconds
    // since 1970.
    const NOTICE_ENTRY *Next(const CAppContext *context, std::int64_t now);

    int Size() const { return static_cast<int>(m_entries.size()); }
    int Position() const { return m_position; }
    const NOTICE_ENTRY &Entry(int i) const { return *m_entries[static_cast<size_t>(i)]; }

private:
    const int m_capacity;
    std::vector<std::unique_ptr<NOTICE_ENTRY>> m_entries;
    int m_position = 0;
};
