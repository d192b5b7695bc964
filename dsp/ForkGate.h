#pragma once

// Keeps the library's locks safe across fork. A child forked without exec
// keeps only the thread that forked: a lock another thread held at that
// moment would stay held in the child for good, and the child's first
// instance would wait on it forever. Every lock of the library is taken
// through the gate (ForkSafe): the thread that forks closes the gate,
// waits until no thread holds or is taking one of them, and forks; the
// threads that come to a lock meanwhile wait at the gate, holding none, and
// go on once the parent opens it again. The child starts with every lock
// free. A thread that already holds one of them passes the gate at once,
// so a lock taken inside another never waits for the fork.
//
// A thread that holds one of these locks must therefore never wait for a
// thread that may be waiting at the gate, except for a bounded time. A
// static object that a function makes at its first call is made inside
// the gate too (under a lock, or in an Inside), or when the library loads.
class ForkGate
{
public:
    // Before taking a lock, and after letting it go (every enter with one
    // leave, on the same thread).
    static void enter();
    // False at once, having entered nothing, while a fork closes the gate.
    static bool tryEnter();
    static void leave();

    // The scope of a function whose static object is made at its first
    // call: the runtime's guard on the making is a lock too, which a child
    // must not find held. Not for the audio thread, which may not wait.
    class Inside
    {
    public:
        Inside() { enter(); }
        ~Inside() { leave(); }
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;
    };

    // Moves in each child forked: a claim or spin lock marked with another
    // count was held by a thread the fork left behind.
    static unsigned forks();

    // Code with threads of its own: prepare runs before the gate closes
    // (the last added first), parent and child after it opens again (the
    // first added first), in the thread that forks. Any may be null.
    using Handler = void (*)();
    static void addHandlers(Handler prepare, Handler parent, Handler child);
};
