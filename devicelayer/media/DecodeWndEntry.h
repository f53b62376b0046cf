#pragma once
// One video window fed by one decode channel. The entry's address is its
// identity: the renderer front keys its per-window state by it, so two
// channels feeding the same widget have two entries and two renderers.
//
// Reference counted: created with a count of 0, AddRef() adds one,
// Release() takes one away and deletes the entry when the count falls below
// 1. Entries are always made with new. Every hand-over to another thread
// holds a reference of its own.
//
// Threads: AddRef()/Release() are called from decode threads, module threads
// and the GUI thread; the count is atomic. The window pointer is set at
// construction and never changes.

#include <atomic>

class QWidget;

struct DECODE_WND_ENTRY
{
    explicit DECODE_WND_ENTRY(QWidget *window) : pWindow(window) {}
    DECODE_WND_ENTRY(const DECODE_WND_ENTRY &) = delete;
    DECODE_WND_ENTRY &operator=(const DECODE_WND_ENTRY &) = delete;

    void AddRef() { nRefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1)
            delete this;
    }
    int RefCount() const { return nRefCount.load(std::memory_order_acquire); }

    QWidget *pWindow = nullptr;  // the video pane the frames are drawn into
    int nReserved = 0;           // zero; not read
    std::atomic<int> nRefCount{0};

private:
    ~DECODE_WND_ENTRY() = default;
};
