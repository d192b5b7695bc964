/*
 * Two process-wide tables, one for instruments and one for effects, map each bank and program slot
 * to a loaded patch image that the audio thread reads without a lock. update, under m_mutex,
 * reuses held images whose file still matches, loads the rest up to kMostPatches, publishes every
 * slot and retires the images it dropped. isCurrent reports whether update would change nothing. A
 * slot holds null when it was given but not loaded, and the nothing() mark when no update gave it.
 */
#include "Source/SharedPrograms.h"

#include "dsp/Lasting.h"

#include <chrono>

#include <sys/stat.h>

namespace
{
// An audio thread holds an image only while it copies it: a replaced image
// is freed once no copy can still be running.
constexpr std::int64_t kRetiredMilliseconds = 10000;

std::int64_t nowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool statFile(const std::string& path, std::int64_t& size, std::int64_t& modified)
{
    struct stat status;
    // An empty path, as for a slot without a file, or a failed stat reports no file and leaves
    // size and modified untouched.
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return false;
    size = static_cast<std::int64_t>(status.st_size);
    // Nanoseconds in one number: 2 s and 500 ns give 2000000500.
    modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}

} // namespace

namespace
{
// Made as the library loads: no first use makes them, on whatever thread.
Lasting<SharedPrograms> instrumentPrograms;
Lasting<SharedPrograms> effectPrograms;
// Its address marks a slot that plays nothing.
const char playsNothingMark = 0;
} // namespace

SharedPrograms& SharedPrograms::of(bool effect)
{
    return effect ? *effectPrograms : *instrumentPrograms;
}

SharedPrograms::SharedPrograms() = default;

SharedPrograms::~SharedPrograms()
{
    // Images belong to m_held and m_retired, whose own destructors free them.
    delete m_table.load(std::memory_order_relaxed);
}

const PatchImage* SharedPrograms::find(int bank, int program) const
{
    const Table* table = m_table.load(std::memory_order_acquire);
    if (!table || bank < 0 || bank >= kBanks || program < 0 || program >= kPrograms)
        return nullptr;
    // The mark reads as null here, so find alone cannot tell a slot that plays nothing from one
    // still to be read; playsNothing can.
    const PatchImage* image = table->slots[bank][program].load(std::memory_order_acquire);
    return image == nothing() ? nullptr : image;
}

bool SharedPrograms::playsNothing(int bank, int program) const
{
    const Table* table = m_table.load(std::memory_order_acquire);
    return table && bank >= 0 && bank < kBanks && program >= 0 && program < kPrograms &&
           table->slots[bank][program].load(std::memory_order_acquire) == nothing();
}

const PatchImage* SharedPrograms::nothing()
{
    // The address of a private byte, unequal to any real image: it is compared, never read
    // through.
    return reinterpret_cast<const PatchImage*>(&playsNothingMark);
}

std::string SharedPrograms::keyOf(const Slot& slot)
{
    // A file slot is keyed by its address and path, a fileless one by its name after a newline;
    // slots with equal keys share one held image.
    return slot.file ? slot.file->address + "\n" + slot.file->lastFile() : "\n" + slot.name;
}

bool SharedPrograms::sameFile(const Held& held, const Slot& slot)
{
    // A fileless slot has nothing on disk that could go stale.
    if (!slot.file)
        return true;
    std::int64_t size = -1;
    std::int64_t modified = -1;
    // A file that stat cannot reach counts as changed.
    return statFile(held.file, size, modified) && size == held.size && modified == held.modified;
}

bool SharedPrograms::isCurrent(const std::vector<Slot>& slots) const
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    const Table* table = m_table.load(std::memory_order_relaxed);
    if (!table)
        return false;
    std::vector<bool> given(static_cast<std::size_t>(kBanks * kPrograms), false);
    // sameFile is cached per key, so a file listed in several slots is stat-ed once.
    std::map<std::string, bool> unchanged;
    for (const Slot& slot : slots)
    {
        if (slot.bank < 0 || slot.bank >= kBanks || slot.program < 0 || slot.program >= kPrograms)
            continue;
        given[static_cast<std::size_t>(slot.bank * kPrograms + slot.program)] = true;
        const PatchImage* entry = table->slots[slot.bank][slot.program].load(std::memory_order_relaxed);
        const std::string key = keyOf(slot);
        const auto held = m_held.find(key);
        if (held == m_held.end())
        {
            // Not held: beyond the bound, as before.
            if (entry != nullptr || m_held.size() < kMostPatches)
                return false;
            continue;
        }
        auto known = unchanged.find(key);
        if (known == unchanged.end())
            known = unchanged.emplace(key, sameFile(held->second, slot)).first;
        if (!known->second || entry != held->second.image.get())
            return false;
    }
    // Any slot that no one gave must still hold the nothing mark.
    for (int bank = 0; bank < kBanks; ++bank)
        for (int program = 0; program < kPrograms; ++program)
            if (!given[static_cast<std::size_t>(bank * kPrograms + program)] &&
                table->slots[bank][program].load(std::memory_order_relaxed) != nothing())
                return false;
    return true;
}

void SharedPrograms::update(const std::vector<Slot>& slots, const Loader& load)
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    Table* table = m_table.load(std::memory_order_relaxed);
    if (!table)
    {
        // The table is made on the first update and freed only by the destructor, so a reader's
        // pointer to it stays valid.
        table = new Table();
        m_table.store(table, std::memory_order_release);
    }
    std::map<std::string, Held> kept;
    std::vector<const PatchImage*> images(static_cast<std::size_t>(kBanks * kPrograms), nothing());
    for (const Slot& slot : slots)
    {
        if (slot.bank < 0 || slot.bank >= kBanks || slot.program < 0 || slot.program >= kPrograms)
            continue;
        const std::string key = keyOf(slot);
        auto found = kept.find(key);
        if (found == kept.end())
        {
            auto held = m_held.find(key);
            // Moving the held image keeps its address, so readers already using it are unaffected.
            if (held != m_held.end() && sameFile(held->second, slot))
            {
                found = kept.emplace(key, std::move(held->second)).first;
                m_held.erase(held);
            }
            else if (kept.size() < kMostPatches)
            {
                Held fresh;
                fresh.image = std::make_unique<PatchImage>();
                if (slot.file)
                {
                    fresh.file = slot.file->lastFile();
                    statFile(fresh.file, fresh.size, fresh.modified);
                }
                // A failed load leaves the slot unheld, and fresh is dropped without ever being
                // published.
                if (!load(slot, *fresh.image))
                    continue;
                found = kept.emplace(key, std::move(fresh)).first;
            }
            else
            {
                continue;
            }
        }
        images[static_cast<std::size_t>(slot.bank * kPrograms + slot.program)] = found->second.image.get();
    }
    // Given but not held (beyond the bound, or unreadable): read when asked.
    for (const Slot& slot : slots)
        if (slot.bank >= 0 && slot.bank < kBanks && slot.program >= 0 && slot.program < kPrograms &&
            images[static_cast<std::size_t>(slot.bank * kPrograms + slot.program)] == nothing())
            images[static_cast<std::size_t>(slot.bank * kPrograms + slot.program)] = nullptr;
    // Slots are published one at a time, so a reader may briefly see old and new images mixed;
    // each is still alive.
    for (int bank = 0; bank < kBanks; ++bank)
        for (int program = 0; program < kPrograms; ++program)
            table->slots[bank][program].store(images[static_cast<std::size_t>(bank * kPrograms + program)],
                                              std::memory_order_release);
    // Whatever is left in m_held was not reused. It is retired rather than freed, since an audio
    // thread may still be copying it.
    for (auto& [key, held] : m_held)
        retire(std::move(held.image));
    m_held = std::move(kept);
}

void SharedPrograms::forEachImage(const std::function<void(const PatchImage& image)>& visit) const
{
    std::lock_guard<ForkSafeMutex> lock(m_mutex);
    for (const auto& [key, held] : m_held)
        visit(*held.image);
}

void SharedPrograms::retire(std::unique_ptr<PatchImage> image)
{
    const std::int64_t now = nowMilliseconds();
    // Compacts in place, keeping entries younger than kRetiredMilliseconds; for example, at now
    // 25000 an entry retired at 14000 is 11000 old and is freed by the resize, while one from
    // 16000 stays.
    std::size_t kept = 0;
    for (auto& entry : m_retired)
        if (now - entry.first < kRetiredMilliseconds)
            m_retired[kept++] = std::move(entry);
    m_retired.resize(kept);
    // Called with null, this only sweeps.
    if (image)
        m_retired.emplace_back(now, std::move(image));
}
