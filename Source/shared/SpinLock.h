#pragma once

#include "dsp/ForkGate.h"

#include <atomic>
#include <thread>

// A lock held only for a short copy. The audio thread never waits on it: it
// takes it with tryLock and comes back later. Usable with std::lock_guard.
// In a child forked while another thread held it, it is free.
class SpinLock
{
public:
    SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    // Free, or held by a thread that is not in this process (taken over in
    // one step, so that only one thread does).
    bool tryLock()
    {
        unsigned holder = m_holder.load(std::memory_order_relaxed);
        return holder != holderHere() &&
               m_holder.compare_exchange_strong(holder, holderHere(), std::memory_order_acquire,
                                                std::memory_order_relaxed);
    }

    void lock()
    {
        while (!tryLock())
            std::this_thread::yield();
    }

    void unlock() { m_holder.store(kFree, std::memory_order_release); }

private:
    static constexpr unsigned kFree = 0;
    // Held: one more than the forks the holder's process has been through,
    // never kFree.
    static unsigned holderHere() { return ForkGate::forks() + 1; }

    std::atomic<unsigned> m_holder{kFree};
};
