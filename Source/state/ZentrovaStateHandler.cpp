#include "Source/state/ZentrovaStateHandler.h"

#include "Source/Voices/EventCodes.h"
#include "Source/editorport/EditorTags.h"
#include "Source/shared/FileAccess.h"
#include "Source/state/ZentrovaStateOwner.h"
#include "dsp/ForkGate.h"

#include <chrono>
#include <thread>

namespace
{
// Right after a switch the engine reads the state it played until the end
// of that block; a host thread waits for it at most this long (a host that
// stops processing mid-switch must not hang its other threads).
constexpr auto kEngineWait = std::chrono::milliseconds(250);
}

ZentrovaStateHandler::ZentrovaStateHandler(ZentrovaStateOwner* owner) : m_pOwner(owner)
{
    m_states[0].reset(new ZentrovaState(owner));
    m_states[0]->loadDefaultPatch();
    // The second state waits for the first patch read into it.
    // Without this an instance that never loads a patch would have no state
    // whose changes reach the engine.
    m_states[0]->setCurrent();
}

ZentrovaStateHandler::~ZentrovaStateHandler()
{
    m_states[0].reset();
    m_states[1].reset();
}

bool ZentrovaStateHandler::readChunkXml(const ChunkBuffer& chunk, bool patchOnly)
{
    std::lock_guard<ForkSafeMutex> reading(m_chunkMutex);
    makeSecondState();
    const int target = beginWrite();
    waitForEngine(*m_states[target]);
    const bool read = m_states[target]->readChunkXml(chunk, patchOnly, true, false);
    if (read)
    {
        m_editIndex.store(target, std::memory_order_release);
        m_generation.fetch_add(1, std::memory_order_acq_rel);
    }
    endWrite(read);
    if (read)
        showEditedMark();
    return read;
}

bool ZentrovaStateHandler::loadPatchFile(const PatchInfo& info, int programIndex)
{
    std::lock_guard<ForkSafeMutex> loading(m_chunkMutex);
    return loadLocked(info, programIndex);
}

void ZentrovaStateHandler::setDefaultPatch(const std::string& name, bool playsInput)
{
    std::lock_guard<ForkSafeMutex> writing(m_chunkMutex);
    // As a patch is loaded: into the state the engine does not play, which
    // it switches to at its next block.
    makeSecondState();
    const int target = beginWrite();
    waitForEngine(*m_states[target]);
    ZentrovaState& state = *m_states[target];
    state.m_isCurrent = false;
    state.setDefaultPatch(playsInput);
    if (!name.empty())
        state.setPatchName(name.c_str());
    m_editIndex.store(target, std::memory_order_release);
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    endWrite(true);
    showEditedMark();
}

void ZentrovaStateHandler::takeSavedPatch(const PatchInfo& info)
{
    std::lock_guard<ForkSafeMutex> writing(m_chunkMutex);
    beginWrite();
    ZentrovaState& state = getEditState();
    state.m_patchInfo = info;
    state.m_patchData.name = info.name;
    state.m_nameGiven = false;
    state.m_notInLibrary = info.address.empty();
    state.m_modified = false;
    endWrite(false);
    showEditedMark();
}

void ZentrovaStateHandler::showEditedMark()
{
    m_pOwner->setEditorParameter(EditorTag::kPatchModified, getEditState().m_modified ? 1.0f : 0.0f);
}

std::string ZentrovaStateHandler::editPatchName()
{
    std::lock_guard<ForkSafeMutex> locked(m_chunkMutex);
    Reading reading(m_readers);
    const ZentrovaState& state = getEditState();
    return state.m_patchData.name.empty() && !state.m_nameGiven ? state.m_patchInfo.shownName()
                                                                : state.m_patchData.name;
}

std::string ZentrovaStateHandler::editPatchAddress()
{
    std::lock_guard<ForkSafeMutex> locked(m_chunkMutex);
    Reading reading(m_readers);
    return getEditState().m_patchInfo.address;
}

PatchInfo ZentrovaStateHandler::editPatchInfo()
{
    std::lock_guard<ForkSafeMutex> locked(m_chunkMutex);
    Reading reading(m_readers);
    return getEditState().m_patchInfo;
}

void ZentrovaStateHandler::setEditPatchName(const char* name)
{
    std::lock_guard<ForkSafeMutex> writing(m_chunkMutex);
    beginWrite();
    getEditState().setPatchName(name);
    endWrite(false);
}

void ZentrovaStateHandler::makeSecondState()
{
    if (!m_states[1])
        m_states[1].reset(new ZentrovaState(m_pOwner));
}

int ZentrovaStateHandler::beginWrite()
{
    int word = m_switch.load(std::memory_order_acquire);
    for (;;)
    {
        // The audio thread's claim lasts a copy of one patch.
        if (word & kAudioClaim)
        {
            if (m_claimForks.load(std::memory_order_relaxed) != ForkGate::forks())
            {
                m_switch.compare_exchange_weak(word, word & ~kAudioClaim, std::memory_order_acq_rel);
                continue;
            }
            std::this_thread::yield();
            word = m_switch.load(std::memory_order_acquire);
            continue;
        }
        if (m_switch.compare_exchange_weak(word, word | kWriting, std::memory_order_acq_rel))
            break;
    }
    return 1 - (word & kCurrentIndex);
}

void ZentrovaStateHandler::endWrite(bool pending)
{
    // Only this thread changes the word while it holds the claim.
    const int word = m_switch.load(std::memory_order_relaxed) & ~kWriting;
    m_switch.store(pending ? word | kPending : word, std::memory_order_release);
}

bool ZentrovaStateHandler::loadLocked(const PatchInfo& info, int programIndex)
{
    makeSecondState();
    const int target = beginWrite();
    waitForEngine(*m_states[target]);
    ZentrovaState& state = *m_states[target];
    state.m_isCurrent = false;
    state.m_patchInfo = info;
    state.m_nameGiven = false;
    state.m_programIndex = programIndex;
    try
    {
        state.loadPatchFile(info.lastFile(), info.programInFile());
    }
    catch (const FileAccess::Exception&)
    {
        endWrite(false);
        return false;
    }
    catch (...)
    {
        endWrite(false);
        throw;
    }
    m_editIndex.store(target, std::memory_order_release);
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    // Still claimed: no block can switch to it before the owner is done.
    m_pOwner->patchLoaded(state);
    endWrite(true);
    showEditedMark();
    return true;
}

void ZentrovaStateHandler::waitForEngine(const ZentrovaState& state) const
{
    const auto start = std::chrono::steady_clock::now();
    while (m_pOwner->engineReads(state) && std::chrono::steady_clock::now() - start < kEngineWait)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

bool ZentrovaStateHandler::writeChunkXml(ChunkBuffer& out, bool patchOnly)
{
    std::lock_guard<ForkSafeMutex> locked(m_chunkMutex);
    Reading reading(m_readers);
    return getEditState().writeChunkXml(out, patchOnly);
}

void ZentrovaStateHandler::makeSecondStateNow()
{
    std::lock_guard<ForkSafeMutex> locked(m_chunkMutex);
    makeSecondState();
}

bool ZentrovaStateHandler::switchToImage(const PatchImage& image, int programIndex, std::uint64_t& generation)
{
    int word = m_switch.load(std::memory_order_acquire);
    if ((word & (kPending | kWriting | kAudioClaim)) != 0 || !m_states[1])
        return false;
    m_claimForks.store(ForkGate::forks(), std::memory_order_relaxed);
    if (!m_switch.compare_exchange_strong(word, word | kAudioClaim, std::memory_order_seq_cst))
        return false;
    // A reader that comes after this looks at the state the engine plays,
    // which is not the one written here.
    if (m_readers.load(std::memory_order_seq_cst) != 0)
    {
        m_switch.store(word, std::memory_order_release);
        return false;
    }
    const int target = 1 - (word & kCurrentIndex);
    ZentrovaState& state = *m_states[target];
    state.m_isCurrent = false;
    state.takeImage(image);
    state.m_programIndex = programIndex;
    // Current before host threads can see it, so that none of their changes
    // stops short of the engine.
    state.setCurrent();
    m_editIndex.store(target, std::memory_order_release);
    generation = m_generation.fetch_add(1, std::memory_order_acq_rel) + 1;
    m_switch.store(target, std::memory_order_release);
    return true;
}

bool ZentrovaStateHandler::takeImageRecord(const PatchImage& image, std::uint64_t generation)
{
    std::lock_guard<ForkSafeMutex> writing(m_chunkMutex);
    if (m_generation.load(std::memory_order_acquire) != generation)
        return false;
    beginWrite();
    getEditState().takeRecord(image);
    endWrite(false);
    return true;
}

bool ZentrovaStateHandler::toggleState()
{
    int word = m_switch.load(std::memory_order_acquire);
    if ((word & (kPending | kWriting)) != kPending)
        return false;
    // One attempt: a writer that claimed the state meanwhile wins, and the
    // switch waits for a later block.
    const int next = 1 - (word & kCurrentIndex);
    if (!m_switch.compare_exchange_strong(word, next, std::memory_order_acq_rel))
        return false;
    m_states[next]->setCurrent();
    return true;
}

void ZentrovaStateHandler::sendCurrentState(int lane, std::int64_t time)
{
    ZentrovaState& state = getCurrentState();
    m_pOwner->setPseudoParameter(lane, EventCode::ProgramLoad, engineValueFromInt(1), time);
    m_pOwner->setPseudoParameter(lane, EventCode::ProgramSwitched, engineValueFromInt(0), time);
    for (int index = 0; index < kParameterCount; ++index)
        m_pOwner->setPseudoParameter(lane, index, state.getParameter(index)->getEngineValue(), time);
    state.checkSwitches(-1, lane, true, time);
    m_pOwner->setPseudoParameter(lane, EventCode::ProgramLoad, engineValueFromInt(0), time);
}
