#pragma once
// CCalleeSlot<T>: a callee that one side installs and other threads call
// (an owner, a port, a callback with its user), called without a lock held.
//
// A caller takes a lease (Use): the slot's mutex is held only while the value
// is copied and the lease counted in; the call itself runs with no lock of the
// slot held, so the callee may take its own locks, post back or set the slot
// without meeting a lock its caller holds. Set replaces the value and then
// waits until no lease of a value it replaced is left on another thread: once
// it has returned true, nobody calls the replaced callee any more and it may
// go. A lease of the setting thread itself (a callee that clears its own slot
// during its call) is not waited for.
//
// Threads: every member may be called from any thread; a lease belongs to the
// thread that took it and must end before the slot is destroyed.
// Locks: the slot's mutex is a leaf, held only inside Use, a lease's end and
// Set (never while a callee runs); Set waits for leases without it.
//
// SetOrReport: Set, and a warning in the setter's logging category when the
// bound passed first.

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

template <typename T>
class CCalleeSlot
{
public:
    // One counted use of the value the slot held when it was taken.
    class Lease
    {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept { *this = std::move(other); }
        Lease &operator=(Lease &&other) noexcept
        {
            if (this != &other) {
                Reset();
                m_slot = std::exchange(other.m_slot, nullptr);
                m_id = std::exchange(other.m_id, 0);
                m_value = std::exchange(other.m_value, T());
            }
            return *this;
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease() { Reset(); }

        const T &Get() const { return m_value; }
        // For pointer values: the callee, null when the slot was empty.
        T operator->() const { return m_value; }
        explicit operator bool() const { return static_cast<bool>(m_value); }
        // Ends the lease now.
        void Reset()
        {
            if (m_slot)
                m_slot->Release(m_id);
            m_slot = nullptr;
            m_id = 0;
            m_value = T();
        }

    private:
        friend class CCalleeSlot;
        Lease(const CCalleeSlot *slot, quint64 id, T value) : m_slot(slot), m_id(id), m_value(std::move(value)) {}

        const CCalleeSlot *m_slot = nullptr;
        quint64 m_id = 0;
        T m_value = T();
    };

    explicit CCalleeSlot(T initial = T()) : m_value(std::move(initial)) {}
    CCalleeSlot(const CCalleeSlot &) = delete;
    CCalleeSlot &operator=(const CCalleeSlot &) = delete;

    // A lease of the value as it stands.
    Lease Use() const
    {
        QMutexLocker lock(&m_mutex);
        const quint64 id = ++m_lastLease;
        m_leases.push_back(Entry{id, m_generation, QThread::currentThreadId()});
        return Lease(this, id, m_value);
    }

    // The value as it stands, for a look without a call through it.
    T Peek() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }

    // Replaces the value, then waits until no other thread holds a lease of
    // a value it replaced, at most `waitMs` of real time. True when none is
    // left; false when the bound passed first (the replaced callee may still
    // be in use and must not go).
    bool Set(T value, int waitMs)
    {
        QMutexLocker lock(&m_mutex);
        m_value = std::move(value);
        const quint64 generation = ++m_generation;
        const QDeadlineTimer deadline(waitMs < 0 ? 0 : waitMs);
        while (OthersBefore(generation)) {
            if (!m_released.wait(&m_mutex, deadline))
                return !OthersBefore(generation);
        }
        return true;
    }

private:
    struct Entry {
        quint64 id;
        quint64 generation;  // of the value it was taken from
        Qt::HANDLE thread;
    };

    bool OthersBefore(quint64 generation) const
    {
        const Qt::HANDLE self = QThread::currentThreadId();
        return std::any_of(m_leases.begin(), m_leases.end(),
                           [&](const Entry &e) { return e.generation < generation && e.thread != self; });
    }

    void Release(quint64 id) const
    {
        QMutexLocker lock(&m_mutex);
        m_leases.erase(std::remove_if(m_leases.begin(), m_leases.end(), [id](const Entry &e) { return e.id == id; }),
                       m_leases.end());
        m_released.wakeAll();
    }

    mutable QMutex m_mutex;
    mutable QWaitCondition m_released;  // with m_mutex: a lease ended
    T m_value;                          // guarded by m_mutex
    quint64 m_generation = 0;           // guarded by m_mutex: bumped by every Set
    mutable quint64 m_lastLease = 0;    // guarded by m_mutex
    mutable std::vector<Entry> m_leases;  // guarded by m_mutex: the leases not ended
};

// slot.Set(value, waitMs); when the bound passed first, warns in `category`
// that a call still used the replaced `what`, and returns false.
template <typename T>
bool SetOrReport(CCalleeSlot<T> &slot, typename std::common_type<T>::type value, int waitMs,
                 QMessageLogger::CategoryFunction category, const char *what)
{
    if (slot.Set(std::move(value), waitMs))
        return true;
    qCWarning(category, "a call still used the %s it replaced after %d ms", what, waitMs);
    return false;
}
