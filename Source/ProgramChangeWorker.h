#pragma once

#include <atomic>

// Loads the patches that MIDI program changes ask for, and allocates and
// frees the echo's memory, away from the audio thread, which only leaves a
// request and wakes this worker. One thread serves every instance of the
// process. It is started by the first instance
// that starts processing, never when the plug-in is loaded or an instance
// created (a host that only scans starts none), and it ends with the last
// instance, so no thread of the library outlives it. A child process forked
// meanwhile has no thread until it starts one the same way.
//
// Offline, where a block may wait, an instance has its requests served in
// place instead, at the start of each block: what the block sees of the
// answers then follows from the calls alone, never from when a thread ran.
class ProgramChangeWorker
{
public:
    // An instance the worker serves. Its calls come from the worker thread,
    // or from the thread that serves it in place.
    class Client
    {
    public:
        virtual bool hasProgramChangeRequest() const = 0;
        // Takes the request and makes the program change; throws nothing.
        virtual void serveProgramChangeRequest() = 0;
        virtual bool hasMemoryRequest() const { return false; }
        // Allocates and frees what the audio thread asked for; throws nothing.
        virtual void serveMemoryRequest() {}

        // Served in place (serveInPlace) rather than by the thread.
        bool isServedInPlace() const { return m_servedInPlace.load(std::memory_order_acquire); }

    protected:
        ~Client() = default;

    private:
        friend class ProgramChangeWorker;
        std::atomic<bool> m_servedInPlace{false};
    };

    // Host threads. A client is attached once it is completely built: the
    // worker may call it at once, from its own thread.
    static void attach(Client* client);
    // Waits while the worker serves the client; the last client to leave
    // stops the thread.
    static void detach(Client* client);
    // Starts the thread when it is not running.
    static void start();
    // Waits until the client's requests, if any, have been served (returns
    // at once while no thread runs, or the client is served in place).
    static void waitUntilServed(const Client* client);
    // Any thread, the audio thread included: never waits, allocates nothing
    // and takes no lock. False when no thread runs to be woken.
    static bool wake();

    // The thread that processes the client offline, at a block start: from
    // now on the worker thread leaves the client alone (this waits while it
    // is serving it), and what the client asked for so far is served here.
    static void serveInPlace(Client* client);
    // The same thread, processing in real time: the worker thread serves the
    // client again. Never waits, allocates nothing and takes no lock.
    static void serveOnThread(Client* client);

    // Tests: while a hook is set, no thread serves anyone; each wake calls
    // the hook instead, on the waking thread, and serveNow serves a client
    // whenever the test chooses, as the thread would have at that moment
    // (a client served in place, not at all).
    using WakeHook = void (*)(void* context);
    static void serveByHand(WakeHook hook, void* context);
    static void serveByThread();
    enum Requests
    {
        kMemory = 1,
        kProgramChange = 2,
        kEverything = kMemory | kProgramChange
    };
    static void serveNow(Client* client, int requests = kEverything);
};
