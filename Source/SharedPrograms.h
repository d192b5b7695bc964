#pragma once

#include "Source/state/PatchImage.h"
#include "dsp/ForkSafe.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The patches that MIDI program changes reach, read once and held by the
// process for every instance of a deliverable: a program change to one of
// them switches an instance at the change's own sample, on the audio thread,
// reading no file, whatever the host's process level. What a MIDI bank's
// program plays follows the MIDI bank table (the default bank's programs
// while the table names none); the owner tells the slots.
class SharedPrograms
{
public:
    static constexpr int kBanks = 128;
    static constexpr int kPrograms = 128;
    // Beyond this many patches, program changes to the others are read as
    // they come.
    static constexpr std::size_t kMostPatches = 1024;

    // One slot's patch: a library patch's file, or the default patch under
    // a name (an empty slot, or a program whose file is missing or
    // damaged).
    struct Slot
    {
        int bank = 0;
        int program = 0;
        PatchInfoPointer file;
        std::string name;
    };
    // Reads a slot's patch into an image on the calling thread; false when
    // its file holds no usable patch.
    using Loader = std::function<bool(const Slot& slot, PatchImage& image)>;

    // The programs of one deliverable in this process.
    static SharedPrograms& of(bool effect);

    SharedPrograms();
    ~SharedPrograms();
    SharedPrograms(const SharedPrograms&) = delete;
    SharedPrograms& operator=(const SharedPrograms&) = delete;

    // Audio thread: the image of a MIDI bank's program, or null while none
    // is held. Never waits, locks or allocates.
    const PatchImage* find(int bank, int program) const;
    // Audio thread: the program gave nothing to play when the slots were
    // last told (an empty or missing slot of the MIDI bank table).
    bool playsNothing(int bank, int program) const;

    // Host threads: holds what the slots give and nothing else, reading
    // again only the patches whose files changed (or that are new).
    void update(const std::vector<Slot>& slots, const Loader& load);
    // Host threads: calls visit with each image held, under the lock.
    void forEachImage(const std::function<void(const PatchImage& image)>& visit) const;
    // Whether the slots given last named patches whose files have changed
    // since, or other patches: stat calls only.
    bool isCurrent(const std::vector<Slot>& slots) const;

private:
    struct Held
    {
        std::unique_ptr<PatchImage> image;
        std::string file;
        std::int64_t size = -1;
        std::int64_t modified = -1;
    };
    struct Table
    {
        std::atomic<const PatchImage*> slots[kBanks][kPrograms];
    };
    // Marks a slot that plays nothing.
    static const PatchImage* nothing();

    static std::string keyOf(const Slot& slot);
    static bool sameFile(const Held& held, const Slot& slot);
    void retire(std::unique_ptr<PatchImage> image);

    // Made by the first update, under the mutex, and kept; audio threads
    // read it without the mutex.
    std::atomic<Table*> m_table{nullptr};
    mutable ForkSafeMutex m_mutex;
    std::map<std::string, Held> m_held;
    std::vector<std::pair<std::int64_t, std::unique_ptr<PatchImage>>> m_retired;
};
