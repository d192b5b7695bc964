#include "Source/ProgramChangeWorker.h"

#include "dsp/ForkGate.h"
#include "dsp/Lasting.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <semaphore.h>

namespace
{
void serve(ProgramChangeWorker::Client* client, int requests)
{
    // Memory first: it is quick, and a delay waits for it.
    if ((requests & ProgramChangeWorker::kMemory) && client->hasMemoryRequest())
        client->serveMemoryRequest();
    if ((requests & ProgramChangeWorker::kProgramChange) && client->hasProgramChangeRequest())
        client->serveProgramChangeRequest();
}

class Worker
{
public:
    Worker()
    {
        sem_init(&m_wake, 0, 0);
        current().store(this, std::memory_order_release);
        // Before the locks' gate closes: the thread may need one of them to
        // finish what it serves.
        ForkGate::addHandlers(&Worker::beforeFork, &Worker::afterForkInParent, &Worker::afterForkInChild);
    }

    // When the library goes, with a thread left by a client never detached.
    ~Worker()
    {
        current().store(nullptr, std::memory_order_release);
        stop();
        sem_destroy(&m_wake);
    }

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void attach(ProgramChangeWorker::Client* client)
    {
        std::lock_guard<std::mutex> lifecycle(m_lifecycle);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
            m_clients.push_back(client);
    }

    void detach(ProgramChangeWorker::Client* client)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_served.wait(lock, [&] { return m_busy != client; });
            m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
            if (!m_clients.empty())
                return;
        }
        std::lock_guard<std::mutex> lifecycle(m_lifecycle);
        {
            // Another instance may have come meanwhile.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_clients.empty())
                return;
        }
        stopLocked();
    }

    void start()
    {
        std::lock_guard<std::mutex> lifecycle(m_lifecycle);
        if (m_thread.joinable() || m_wakeHook.load(std::memory_order_acquire))
            return;
        try
        {
            m_thread = std::thread(&Worker::run, this);
        }
        catch (const std::system_error&)
        {
            // Without a thread program changes wait in their slots.
            return;
        }
        // Named here rather than by the thread itself, so that it carries
        // its name from the moment start returns, however late it first runs.
        // A name lets a user (and our tests) tell it from the host's threads.
        pthread_setname_np(m_thread.native_handle(), "zentrova-pc");
        m_running.store(true, std::memory_order_release);
        // Requests left before the thread ran.
        sem_post(&m_wake);
    }

    void waitUntilServed(const ProgramChangeWorker::Client* client)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_served.wait(lock, [&] {
            return !m_running.load(std::memory_order_acquire) || m_stopping ||
                   (m_busy != client && (client->isServedInPlace() || m_wakeHook.load(std::memory_order_relaxed) ||
                                         (!client->hasProgramChangeRequest() && !client->hasMemoryRequest())));
        });
    }

    bool wake()
    {
        if (const ProgramChangeWorker::WakeHook hook = m_wakeHook.load(std::memory_order_acquire))
        {
            hook(m_wakeContext);
            return true;
        }
        if (!m_running.load(std::memory_order_acquire))
            return false;
        sem_post(&m_wake);
        return true;
    }

    void serveInPlace(ProgramChangeWorker::Client* client, std::atomic<bool>& inPlace)
    {
        // Already left to this thread, with nothing asked: most blocks.
        if (inPlace.load(std::memory_order_relaxed) && !client->hasMemoryRequest() &&
            !client->hasProgramChangeRequest())
            return;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            inPlace.store(true, std::memory_order_release);
            // Set under the lock, which the thread holds when it picks a
            // client: once it is no longer busy with this one it never is.
            m_served.wait(lock, [&] { return m_busy != client; });
            ++m_servingInPlace;
        }
        serve(client, ProgramChangeWorker::kEverything);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_servingInPlace;
        }
        m_served.notify_all();
    }

    void serveOnThread(ProgramChangeWorker::Client* client, std::atomic<bool>& inPlace)
    {
        if (!inPlace.load(std::memory_order_relaxed))
            return;
        inPlace.store(false, std::memory_order_release);
        if (client->hasMemoryRequest() || client->hasProgramChangeRequest())
            wake();
    }

    void serveByHand(ProgramChangeWorker::WakeHook hook, void* context)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_wakeContext = context;
            m_wakeHook.store(hook, std::memory_order_release);
        }
        // Back with the thread: what was left meanwhile is served.
        if (!hook && m_running.load(std::memory_order_acquire))
            sem_post(&m_wake);
    }

    void serveNow(ProgramChangeWorker::Client* client, int requests)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The thread leaves such a client alone.
            if (client->isServedInPlace())
                return;
            m_served.wait(lock, [&] { return m_busy != client; });
            ++m_servingInPlace;
        }
        serve(client, requests);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_servingInPlace;
        }
        m_served.notify_all();
    }

private:
    static std::atomic<Worker*>& current()
    {
        // Constant-initialised, and never destroyed: a fork may come at any
        // moment of the process's life.
        static std::atomic<Worker*> worker{nullptr};
        return worker;
    }

    // The thread that forks: nothing of ours may be half done in the
    // child, which keeps only this thread. The worker thread is let finish
    // what it serves (an echo's memory lock, a patch being read) and then
    // kept from starting anything until the fork is over.
    static void beforeFork()
    {
        if (Worker* worker = current().load(std::memory_order_acquire))
        {
            worker->m_lifecycle.lock();
            std::unique_lock<std::mutex> lock(worker->m_mutex);
            worker->m_served.wait(lock, [worker] { return !worker->m_busy && worker->m_servingInPlace == 0; });
            lock.release();
        }
    }

    static void afterForkInParent()
    {
        if (Worker* worker = current().load(std::memory_order_acquire))
        {
            worker->m_mutex.unlock();
            worker->m_lifecycle.unlock();
        }
    }

    // The thread is not there, nor are any waiters: everything that knew of
    // them starts afresh, and the next start makes a thread. The locks are
    // this thread's, since before the fork.
    static void afterForkInChild()
    {
        if (Worker* worker = current().load(std::memory_order_acquire))
        {
            new (&worker->m_thread) std::thread();
            new (&worker->m_served) std::condition_variable();
            sem_init(&worker->m_wake, 0, 0);
            worker->m_running.store(false, std::memory_order_release);
            worker->m_stopping = false;
            worker->m_mutex.unlock();
            worker->m_lifecycle.unlock();
        }
    }

    void stop()
    {
        std::lock_guard<std::mutex> lifecycle(m_lifecycle);
        stopLocked();
    }

    void stopLocked()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        sem_post(&m_wake);
        m_thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running.store(false, std::memory_order_release);
        m_stopping = false;
        // Wake-ups nobody was left to take.
        while (sem_trywait(&m_wake) == 0)
        {
        }
        m_served.notify_all();
    }

    void run()
    {
        for (;;)
        {
            while (sem_wait(&m_wake) != 0 && errno == EINTR)
            {
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            serveAll(lock);
        }
    }

    // Serves the clients in turn until none has a request left.
    void serveAll(std::unique_lock<std::mutex>& lock)
    {
        std::size_t next = 0;
        for (std::size_t unserved = 0; unserved < m_clients.size() && !m_stopping; ++unserved, ++next)
        {
            ProgramChangeWorker::Client* client = m_clients[next % m_clients.size()];
            if (m_wakeHook.load(std::memory_order_relaxed) || client->isServedInPlace())
                continue;
            const bool memory = client->hasMemoryRequest();
            const bool programChange = client->hasProgramChangeRequest();
            if (!memory && !programChange)
                continue;
            m_busy = client;
            lock.unlock();
            serve(client, (memory ? ProgramChangeWorker::kMemory : 0) |
                              (programChange ? ProgramChangeWorker::kProgramChange : 0));
            lock.lock();
            m_busy = nullptr;
            m_served.notify_all();
            // The list may have changed meanwhile: every client is looked at
            // again.
            unserved = static_cast<std::size_t>(-1);
        }
    }

    sem_t m_wake;
    std::atomic<bool> m_running{false};
    // Held across starting and stopping the thread; never by the thread, nor
    // while waiting for it to serve a client.
    std::mutex m_lifecycle;
    // Guards the client list, the busy client, the count of clients being
    // served in place, the stop flag and the tests' hook.
    std::mutex m_mutex;
    std::condition_variable m_served;
    std::vector<ProgramChangeWorker::Client*> m_clients;
    const ProgramChangeWorker::Client* m_busy = nullptr;
    int m_servingInPlace = 0;
    bool m_stopping = false;
    std::atomic<ProgramChangeWorker::WakeHook> m_wakeHook{nullptr};
    void* m_wakeContext = nullptr;
    std::thread m_thread;
};

// Built when the library loads, so that the audio thread's first wake never
// constructs it, and kept while an instance may still detach.
Lasting<Worker> worker;
} // namespace

void ProgramChangeWorker::attach(Client* client)
{
    worker->attach(client);
}

void ProgramChangeWorker::detach(Client* client)
{
    worker->detach(client);
}

void ProgramChangeWorker::start()
{
    worker->start();
}

void ProgramChangeWorker::waitUntilServed(const Client* client)
{
    worker->waitUntilServed(client);
}

bool ProgramChangeWorker::wake()
{
    return worker->wake();
}

void ProgramChangeWorker::serveInPlace(Client* client)
{
    worker->serveInPlace(client, client->m_servedInPlace);
}

void ProgramChangeWorker::serveOnThread(Client* client)
{
    worker->serveOnThread(client, client->m_servedInPlace);
}

void ProgramChangeWorker::serveByHand(WakeHook hook, void* context)
{
    worker->serveByHand(hook, context);
}

void ProgramChangeWorker::serveByThread()
{
    worker->serveByHand(nullptr, nullptr);
}

void ProgramChangeWorker::serveNow(Client* client, int requests)
{
    worker->serveNow(client, requests);
}
