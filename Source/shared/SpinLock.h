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

    bool tryLock()
    {
        if (m_held.exchange(true, std::memory_order_acquire))
            return false;
        m_forks.store(ForkGate::forks(), std::memory_order_relaxed);
        return true;
    }

    void lock()
    {
        while (!tryLock())
            while (m_held.load(std::memory_order_relaxed))
            {
                // Its holder is not in this process.
                if (m_forks.load(std::memory_order_relaxed) != ForkGate::forks())
                {
                    m_forks.store(ForkGate::forks(), std::memory_order_relaxed);
                    return;
                }
                std::this_thread::yield();
            }
    }

    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
    std::atomic<unsigned> m_forks{0};
};
