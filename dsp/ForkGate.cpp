#include "dsp/ForkGate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace
{
// All of it constant-initialised and trivially destroyed: a fork may come
// at any moment of the library's life.

// The threads that hold, or are taking, a lock of the library.
std::atomic<int> inside{0};
std::atomic<bool> closed{false};
std::atomic<unsigned> forkCount{0};
// Held by the thread that forks from the moment it closes the gate until
// the gate opens again: the threads stopped at the gate wait on it.
std::mutex closing;
// How many of the library's locks this thread holds or is taking. In the
// static block, as the few bytes it takes allow: a thread's first lock
// allocates nothing, and no leak checker has a dynamic block to walk at
// exit.
__attribute__((tls_model("initial-exec"))) thread_local int depth = 0;

struct Handlers
{
    ForkGate::Handler prepare;
    ForkGate::Handler parent;
    ForkGate::Handler child;
};
constexpr int kMostHandlers = 8;
Handlers handlers[kMostHandlers] = {};
std::atomic<int> handlerCount{0};
std::mutex adding;

// The forking thread may itself hold a lock (a host that forks from a
// callback of ours): it is the one left inside.
int forkingThreadsShare()
{
    return depth > 0 ? 1 : 0;
}

void beforeFork()
{
    for (int i = handlerCount.load(); i-- > 0;)
        if (handlers[i].prepare)
            handlers[i].prepare();
    closing.lock();
    closed.store(true);
    // Every lock is let go within a short time: a few milliseconds of a
    // save, rarely more.
    auto pause = std::chrono::microseconds(20);
    while (inside.load() != forkingThreadsShare())
    {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
}

void afterForkInParent()
{
    closed.store(false);
    closing.unlock();
    for (int i = 0, count = handlerCount.load(); i < count; ++i)
        if (handlers[i].parent)
            handlers[i].parent();
}

// Only this thread is left, and none of the others held a lock.
void afterForkInChild()
{
    forkCount.fetch_add(1);
    inside.store(forkingThreadsShare());
    closed.store(false);
    closing.unlock();
    for (int i = 0, count = handlerCount.load(); i < count; ++i)
        if (handlers[i].child)
            handlers[i].child();
}

// Undone by the system when the library is unloaded.
const bool registered = (::pthread_atfork(&beforeFork, &afterForkInParent, &afterForkInChild), true);
} // namespace

void ForkGate::enter()
{
    if (depth > 0)
    {
        ++depth;
        return;
    }
    for (;;)
    {
        inside.fetch_add(1);
        if (!closed.load())
            break;
        inside.fetch_sub(1);
        // Until the fork is over.
        const std::lock_guard<std::mutex> wait(closing);
    }
    depth = 1;
}

bool ForkGate::tryEnter()
{
    if (depth > 0)
    {
        ++depth;
        return true;
    }
    inside.fetch_add(1);
    if (closed.load())
    {
        inside.fetch_sub(1);
        return false;
    }
    depth = 1;
    return true;
}

void ForkGate::leave()
{
    if (--depth == 0)
        inside.fetch_sub(1);
}

void ForkGate::addHandlers(Handler prepare, Handler parent, Handler child)
{
    const std::lock_guard<std::mutex> guard(adding);
    const int count = handlerCount.load();
    if (count == kMostHandlers)
        return;
    handlers[count] = Handlers{prepare, parent, child};
    handlerCount.store(count + 1);
}

unsigned ForkGate::forks()
{
    return forkCount.load(std::memory_order_relaxed);
}
