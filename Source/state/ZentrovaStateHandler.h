#pragma once

#include "Source/state/ZentrovaState.h"
#include "dsp/ForkSafe.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class ZentrovaStateOwner;

// Double-buffers the patch state. The engine plays the current state while a
// new patch is read into the other one; the read only marks a switch pending,
// and the audio thread makes the new state current at the start of its next
// block and sends all its values to the engine. From the read on, the host
// and the editor already see the new patch (the edit state).
class ZentrovaStateHandler
{
public:
    // The first state reads the built-in default patch and is the engine's
    // from the start; the second begins as a copy of the default patch.
    explicit ZentrovaStateHandler(ZentrovaStateOwner* owner);
    virtual ~ZentrovaStateHandler();

    ZentrovaStateHandler(const ZentrovaStateHandler&) = delete;
    ZentrovaStateHandler& operator=(const ZentrovaStateHandler&) = delete;

    // Any host thread: reads a host chunk into the inactive state and makes
    // it the edit state, pending the switch; right after a switch, first
    // waits for the engine to stop reading that state. False, with nothing changed and
    // nothing pending, when the chunk holds no readable patch.
    bool readChunkXml(const ChunkBuffer& chunk, bool patchOnly);
    // Any host thread: writes the edit state's chunk; waits for a read on
    // another thread to finish rather than write half of it.
    bool writeChunkXml(ChunkBuffer& out, bool patchOnly);

    // Loads the library patch that info describes into the inactive state
    // and makes it the edit state, pending the switch; programIndex is its
    // place in the current bank's program list. False, with nothing pending,
    // when the file holds no usable patch.
    bool loadPatchFile(const PatchInfo& info, int programIndex);
    // Where a library patch could not be loaded: the default patch is read
    // into the inactive state and made the edit state, pending the switch,
    // as a loaded patch is; named name when one is given; see
    // ZentrovaState::setDefaultPatch for playsInput.
    void setDefaultPatch(const std::string& name = std::string(), bool playsInput = false);
    // The edit state was just saved as the patch info describes: it takes
    // its record and name and is no longer edited.
    void takeSavedPatch(const PatchInfo& info);
    // Host threads: the edit state's patch name (its file's name when it has
    // none), which the audio thread may be writing.
    std::string editPatchName();
    // Host threads: the edit state's library address.
    std::string editPatchAddress();
    void setEditPatchName(const char* name);

    // Audio thread: makes the state the engine does not play the image's
    // patch (programIndex its place in the program list) and switches the
    // engine and the host's view to it at once. Allocates nothing and never
    // waits: false, with nothing changed, while a host thread reads, writes
    // or waits to switch to a state. The record and the name follow with
    // takeImageRecord, with the generation this answers.
    bool switchToImage(const PatchImage& image, int programIndex, std::uint64_t& generation);
    // Host threads: the edit state takes the image's record and name,
    // unless it has become another patch since the switch that answered
    // generation.
    bool takeImageRecord(const PatchImage& image, std::uint64_t generation);
    // Moves whenever the edit state becomes another patch.
    std::uint64_t switchGeneration() const { return m_generation.load(std::memory_order_acquire); }
    // Host threads, before processing: the second state, which the audio
    // thread may switch to from then on.
    void makeSecondStateNow();
    // Host threads: a copy of the edit state's library record.
    PatchInfo editPatchInfo();

    bool isSwitchPending() const { return (m_switch.load(std::memory_order_acquire) & kPending) != 0; }
    // Audio thread, at the start of a block: makes the pending state current.
    // Never waits and takes no lock: while a host thread is still writing
    // the state, the switch is left for a later block and the answer is
    // false.
    bool toggleState();
    // Sends every value of the current state to the engine on a lane, framed
    // by the program-load markers, followed by the values its switch rules
    // derive, at a sample of the block.
    void sendCurrentState(int lane, std::int64_t time = 0);

    // The state the engine plays.
    ZentrovaState& getCurrentState() { return *m_states[m_switch.load(std::memory_order_acquire) & kCurrentIndex]; }
    // The state the host's parameter, program and chunk calls and the editor
    // see.
    ZentrovaState& getEditState() { return *m_states[m_editIndex.load(std::memory_order_acquire)]; }

private:
    // The switch word: which state the engine plays, whether the other one
    // waits to be switched to, and whether a host thread is writing it. One
    // word, so that the audio thread's switch and a writer's claim can never
    // both succeed.
    static constexpr int kCurrentIndex = 1;
    static constexpr int kPending = 2;
    static constexpr int kWriting = 4;
    // The audio thread writes the state the engine does not play.
    static constexpr int kAudioClaim = 8;

    // Held by host threads while they read a state, so that the audio
    // thread never writes one that is being read.
    class Reading
    {
    public:
        explicit Reading(std::atomic<int>& readers) : m_readers(readers) { m_readers.fetch_add(1); }
        ~Reading() { m_readers.fetch_sub(1); }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        std::atomic<int>& m_readers;
    };

    // Host threads, holding the lock: the second state is made for the
    // first patch read into it.
    void makeSecondState();
    // Host threads, holding the lock: claims the state that is not current
    // for writing (no switch can happen until endWrite) and answers its
    // index.
    int beginWrite();
    // Ends the claim; with pending, the written state waits for its switch.
    void endWrite(bool pending);
    bool loadLocked(const PatchInfo& info, int programIndex);
    // Host threads, before writing the inactive state.
    void waitForEngine(const ZentrovaState& state) const;
    // The editor's edited mark follows the edit state at once, whether or
    // not a block ever switches the engine to it.
    void showEditedMark();

    std::unique_ptr<ZentrovaState> m_states[2];
    std::atomic<int> m_switch{0};
    std::atomic<int> m_editIndex{0};
    std::atomic<int> m_readers{0};
    // ForkGate::forks() when the audio thread last claimed a state: a claim
    // a child inherits from a thread the fork left behind is no one's.
    std::atomic<unsigned> m_claimForks{0};
    std::atomic<std::uint64_t> m_generation{0};
    ZentrovaStateOwner* m_pOwner;
    // Held by each host thread for each whole read, load and write, so that
    // no chunk shows half of one; the audio thread never takes it.
    ForkSafeMutex m_chunkMutex;
};
