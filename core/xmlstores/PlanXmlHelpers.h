#pragma once
// Small helpers shared by the alarm-link, monitor-scheme and storage-plan
// stores: number attributes read the way the backup process reads them,
// number attributes written in the forms the files use, and an owning list
// with a read cursor that stays safe across removals.
//
// No locks and no threads: the stores using these run on one thread or under
// the lock of their owner.

#include <tinyxml.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PlanXml {

// Converts text the way atoi does: leading blanks skipped, an optional sign,
// then digits up to the first non-digit; no digits give 0. Values up to
// 4294967295 keep their 32-bit pattern (so an id written unsigned reads back
// as the same int); anything beyond the 32-bit range saturates.
int ToInt(const char *text);

// The attribute's value converted with ToInt; `fallback` when it is absent.
int IntAttributeOr(const TiXmlElement *e, const char *name, int fallback);

// Required number attribute: false when it is absent (`out` untouched),
// else true and the value converted with ToInt.
bool RequiredIntAttribute(const TiXmlElement *e, const char *name, int *out);

// Writes the value as signed decimal.
void SetSignedAttribute(TiXmlElement *e, const char *name, int value);
// Writes the value's 32-bit pattern as unsigned decimal (-1 gives 4294967295).
void SetUnsignedAttribute(TiXmlElement *e, const char *name, int value);

// The path given to a store as UTF-8 bytes.
inline QString PathFromUtf8(const char *path)
{
    return path ? QString::fromUtf8(path) : QString();
}

// An owning list of heap objects with one read cursor (First/Next). The
// cursor is an index checked on every use, so removing or clearing entries
// under it never leaves it dangling; a removal before it keeps it on the same
// entry.
template <class T>
class OwnedCursorList
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    OwnedCursorList() = default;
    OwnedCursorList(const OwnedCursorList &) = delete;
    OwnedCursorList &operator=(const OwnedCursorList &) = delete;
    ~OwnedCursorList() { Clear(); }

    void Append(T *item)
    {
        if (item)
            m_items.push_back(item);
    }

    void Clear()
    {
        std::vector<T *> items;
        items.swap(m_items);
        m_cursor = npos;
        for (T *item : items)
            delete item;
    }

    // Puts the cursor on the first entry and returns it; null when empty.
    T *First()
    {
        if (m_items.empty()) {
            m_cursor = npos;
            return nullptr;
        }
        m_cursor = 0;
        return m_items[0];
    }

    // Moves the cursor on and returns the entry there; null at the end and
    // on every call after it.
    T *Next()
    {
        if (m_cursor == npos)
            return nullptr;
        ++m_cursor;
        if (m_cursor >= m_items.size()) {
            m_cursor = npos;
            return nullptr;
        }
        return m_items[m_cursor];
    }

    void ResetCursor() { m_cursor = npos; }

    template <class Pred>
    std::size_t IndexOf(Pred pred) const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (pred(*m_items[i]))
                return i;
        }
        return npos;
    }

    template <class Pred>
    T *FindFirst(Pred pred) const
    {
        const std::size_t i = IndexOf(pred);
        return i == npos ? nullptr : m_items[i];
    }

    // Takes the entry out of the list without deleting it.
    T *TakeAt(std::size_t i)
    {
        if (i >= m_items.size())
            return nullptr;
        T *item = m_items[i];
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        AdjustAfterRemoval(&m_cursor, i);
        return item;
    }

    // Deletes the first entry matching; false when there is none.
    template <class Pred>
    bool RemoveFirst(Pred pred)
    {
        T *item = TakeAt(IndexOf(pred));
        delete item;
        return item != nullptr;
    }

    // Deletes every entry matching.
    template <class Pred>
    void RemoveAll(Pred pred)
    {
        for (std::size_t i = m_items.size(); i-- > 0;) {
            if (pred(*m_items[i]))
                delete TakeAt(i);
        }
    }

    std::size_t Size() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    T *At(std::size_t i) const { return i < m_items.size() ? m_items[i] : nullptr; }
    const std::vector<T *> &Items() const { return m_items; }

    // Keeps a cursor (index or npos) on its entry after the entry at
    // `removed` left a list; a cursor past the new end goes to the end.
    void AdjustAfterRemoval(std::size_t *cursor, std::size_t removed) const
    {
        if (*cursor == npos)
            return;
        if (removed < *cursor)
            --*cursor;
        if (*cursor >= m_items.size())
            *cursor = npos;
    }

private:
    std::vector<T *> m_items;
    std::size_t m_cursor = npos;
};

} // namespace PlanXml
