#pragma once

#include "dsp/ForkGate.h"

#include <mutex>

// A lock of the library taken through the fork gate (see ForkGate): a child
// forked without exec never finds it held. Usable wherever its Mutex is.
template <class Mutex>
class ForkSafe
{
public:
    constexpr ForkSafe() noexcept = default;
    ForkSafe(const ForkSafe&) = delete;
    ForkSafe& operator=(const ForkSafe&) = delete;

    void lock()
    {
        ForkGate::enter();
        try
        {
            m_mutex.lock();
        }
        catch (...)
        {
            ForkGate::leave();
            throw;
        }
    }

    bool try_lock()
    {
        if (!ForkGate::tryEnter())
            return false;
        if (m_mutex.try_lock())
            return true;
        ForkGate::leave();
        return false;
    }

    void unlock()
    {
        m_mutex.unlock();
        ForkGate::leave();
    }

private:
    Mutex m_mutex;
};

using ForkSafeMutex = ForkSafe<std::mutex>;
using ForkSafeRecursiveMutex = ForkSafe<std::recursive_mutex>;
