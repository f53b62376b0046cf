#pragma once
// Walk positions kept per thread, so that two threads walking the same table
// with GetFirst/GetNext calls each follow their own walk. A position names the
// last entry handed out (a key, not an iterator), so entries added or removed
// meanwhile never leave a position dangling.
//
// Not locked itself: the owner guards it with the lock of the table it walks.

#include <QThread>

#include <map>

template <typename Position>
class ThreadCursor
{
public:
    // Sets the calling thread's position.
    void Set(const Position &position) { m_positions[QThread::currentThreadId()] = position; }

    // The calling thread's position; false when it has none (no walk started,
    // or the walk reached the end).
    bool Get(Position *position) const
    {
        const auto it = m_positions.find(QThread::currentThreadId());
        if (it == m_positions.end())
            return false;
        *position = it->second;
        return true;
    }

    // Ends the calling thread's walk.
    void End() { m_positions.erase(QThread::currentThreadId()); }

    // Ends every thread's walk (the table was emptied).
    void EndAll() { m_positions.clear(); }

    // Walks of an ordered map keyed by Position. First starts the calling
    // thread's walk at the first entry, Next moves it past the last entry
    // handed out; both return the map's end when there is nothing (more) to
    // hand out, and the walk then ends.
    template <class Map>
    auto First(Map &map) -> decltype(map.begin())
    {
        const auto it = map.begin();
        if (it == map.end())
            End();
        else
            Set(it->first);
        return it;
    }

    template <class Map>
    auto Next(Map &map) -> decltype(map.begin())
    {
        Position last{};
        if (!Get(&last))
            return map.end();
        const auto it = map.upper_bound(last);
        if (it == map.end())
            End();
        else
            Set(it->first);
        return it;
    }

private:
    std::map<Qt::HANDLE, Position> m_positions;
};
