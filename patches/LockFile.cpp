#include "patches/LockFile.h"

#include "dsp/ForkGate.h"
#include "dsp/ForkSafe.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// A write of the largest file kept under a lock, flushed to disk, takes a
// small part of this on any disk.
constexpr auto kLongestWait = std::chrono::seconds(10);
constexpr auto kLongestPause = std::chrono::milliseconds(20);

// The lock belongs to the open file, which a forked child shares until it
// closes its copy: a child that never execs would keep the lock for its
// whole life. Every open lock is listed here, and a child closes its copies
// as it starts. The list's lock goes through the fork gate, so that no
// lock is opened but not yet listed when the child is made.
constexpr int kMostLocks = 8;
std::atomic<int> lockDescriptors[kMostLocks] = {-1, -1, -1, -1, -1, -1, -1, -1};
ForkSafeMutex listMutex;

void closeCopiesInChild()
{
    for (std::atomic<int>& descriptor : lockDescriptors)
    {
        const int fd = descriptor.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }
}
const bool registered = (ForkGate::addHandlers(nullptr, nullptr, &closeCopiesInChild), true);

// Opens the file into a free place of the list; -1 when none is free or
// the file cannot be opened.
int openListed(const std::string& path, int& slot)
{
    std::lock_guard<ForkSafeMutex> guard(listMutex);
    for (slot = 0; slot < kMostLocks; ++slot)
        if (lockDescriptors[slot].load() < 0)
            break;
    if (slot == kMostLocks)
    {
        slot = -1;
        return -1;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Another user's, or made read-only: it still locks.
    if (fd < 0 && errno != ENOENT)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        slot = -1;
    else
        lockDescriptors[slot].store(fd);
    return fd;
}
} // namespace

LockFile::LockFile(const std::string& path)
{
    m_fd = openListed(path, m_slot);
    if (m_fd < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    auto pause = std::chrono::milliseconds(1);
    for (;;)
    {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        {
            m_held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            m_unlockable = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            m_contended = true;
            return;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::milliseconds>(pause * 2, kLongestPause);
    }
}

LockFile::~LockFile()
{
    // Closing the file lets the lock go; under the list's lock, so that no
    // child is forked with a copy that is no longer listed.
    if (m_fd < 0)
        return;
    std::lock_guard<ForkSafeMutex> guard(listMutex);
    lockDescriptors[m_slot].store(-1);
    ::close(m_fd);
}
