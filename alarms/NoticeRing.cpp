/*
 * Keeps the notice-bar ring: Add puts a notice where the position points, so Next, which walks
 * forward from there past invalid entries, shows it first. Next checks each shown notice against
 * the context's alarm pool and clears it once its record is read, gone or too old.
 */
#include "alarms/NoticeRing.h"

#include "core/appcontext/AppContext.h"
#include "core/util/FixedText.h"

CNoticeRing::CNoticeRing(int capacity)
    : m_capacity(capacity > 0 ? capacity : kDefaultCapacity)
{
    // One empty entry from the start keeps Size() at least 1, so the modulo in Add and Next never
    // divides by zero.
    m_entries.push_back(std::make_unique<NOTICE_ENTRY>());
}

void CNoticeRing::Add(unsigned infoId, const QString &text)
{
    NOTICE_ENTRY *entry = nullptr;
    if (Size() < m_capacity) {
        // In front of the current entry: the next one shown.
        auto fresh = std::make_unique<NOTICE_ENTRY>();
        entry = fresh.get();
        m_entries.insert(m_entries.begin() + m_position, std::move(fresh));
    } else {
        // Full ring: a valid current entry is kept and the one behind it is overwritten, e.g. size
        // 5, position 0 becomes 4.
        if (m_entries[static_cast<size_t>(m_position)]->valid)
            m_position = (m_position + Size() - 1) % Size();
        entry = m_entries[static_cast<size_t>(m_position)].get();
    }
    CopyFixedText(entry->text, text);
    entry->infoId = infoId;
    entry->valid = 1;
}

const NOTICE_ENTRY *CNoticeRing::Next(const CAppContext *context, std::int64_t now)
{
    const int size = Size();
    int steps = 0;
    while (steps < size && !m_entries[static_cast<size_t>(m_position)]->valid) {
        m_position = (m_position + 1) % size;
        ++steps;
    }
    NOTICE_ENTRY *entry = m_entries[static_cast<size_t>(m_position)].get();
    if (!entry->valid)
        return nullptr;
    ALARM_INFO record;
    // A null context or a record missing from the pool ends the notice like a read one.
    if (!context || !context->FindAlarmInfo(entry->infoId, &record) || record.byRead)
        entry->valid = 0;
    else if (now - record.tReceived > kExpirySecs)
        entry->valid = 0;
    // An expiring notice is shown this one last time.
    m_position = (m_position + 1) % size;
    return entry;
}
