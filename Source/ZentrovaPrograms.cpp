#include "Source/Zentrova.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <time.h>

#include "Source/ProgramChoice.h"
#include "Source/Voices/EventCodes.h"
#include "Source/Voices/Voice.h"
#include "Source/editorport/EditorTags.h"
#include "Source/patchtree/PatchTree.h"
#include "Source/shared/Alerts.h"
#include "Source/shared/FileAccess.h"
#include "Source/shared/Utf8.h"
#include "Source/state/StatePatchConverter.h"
#include "patches/Configuration.h"
#include "patches/PatchTypeBits.h"

namespace
{
// Where a patch memory's bank address ends and its patch name begins.
constexpr char kMemorySeparator = '#';
} // namespace

void Zentrova::applyPendingProgram(int lane, std::int64_t time)
{
    // The handler takes the engine state's chord lists when the switch marker arrives.
    m_keyboardHandler.setChordLists(&m_stateHandler.getCurrentState().m_patchData);
    m_stateHandler.sendCurrentState(lane, time);
    for (VstInt32 index = 0; index < Configuration::kNumControllableParameters; ++index)
        parameterChanged(index);
    for (std::int64_t tag : {EditorTag::kResetParameterMonitor, EditorTag::kRefreshBankViews})
        setEditorParameter(tag, 0.0f);
}

void Zentrova::playCurrentProgram(std::int64_t time)
{
    if (!voicesSound())
    {
        applyPendingProgram(ControlLane::kBlockStart, time);
        return;
    }
    // With the patch they began in: the voices end before the program
    // starts, so that neither jumps.
    const auto fade = static_cast<std::int64_t>(kProgramFadeSeconds * getSampleRate() + 0.5);
    setPseudoParameter(ControlLane::kBlockStart, EventCode::FadeVoices, 2 * fade, time);
    m_notesBegunInBlock = false;
    m_lastBlockSounded = false;
    if (!holding())
        m_holdingSince = m_processedFrames + time;
    m_programDue = true;
    m_programDueAt = m_processedFrames + time + fade;
}

bool Zentrova::voicesSound() const
{
    return m_lastBlockSounded || m_notesBegunInBlock;
}

void Zentrova::setProgram(VstInt32 program)
{
    // The current program stays as it is, edits and all: a host sends its
    // program again after restoring the chunk that holds them.
    if (program < 0 || program >= kNumPrograms || program == m_curProgram)
        return;
    // Reached from another program, the edit buffer gives what the host
    // lists for it: the bank's 128th patch.
    m_editBufferSource = kEditBufferProgram;
    // The host chose it and knows: told of a changed display, a host may
    // take the program for one the user edited since.
    if (chooseProgram(program, false, true))
        refreshEditorDisplay();
}

void Zentrova::selectProgram(int index, bool keepEditBuffer, bool load)
{
    if (chooseProgram(index, keepEditBuffer, load))
        updateDisplay();
}

bool Zentrova::chooseProgram(int index, bool keepEditBuffer, bool load)
{
    if (index < 0)
        return false;
    int toLoad = index;
    if (!keepEditBuffer)
    {
        if (index > kEditBufferProgram)
            return false;
        m_curProgram = index;
        if (index == kEditBufferProgram)
            toLoad = m_editBufferSource;
        else
            m_editBufferSource = kEditBufferProgram;
    }
    else if (index >= kEditBufferProgram)
    {
        m_curProgram = kEditBufferProgram;
        m_editBufferSource = index;
    }
    else
    {
        m_curProgram = index;
        m_editBufferSource = kEditBufferProgram;
    }
    // The patch menu follows at once, whether or not the host ever
    // processes the block that applies the patch.
    if (!load)
    {
        setEditorParameter(EditorTag::kRefreshBankViews, 0.0f);
        return false;
    }
    const std::shared_ptr<const ProgramList::Bank> bank = m_programs.currentBank();
    const ProgramChoice choice = ProgramChoice::of(bank->info.address, bank->patches, toLoad);
    // A program that gives no patch keeps its number and its name: what the
    // host saved as this program must not land on another.
    // The effect's voices play its input rather than a saw in its place.
    const bool playsInput = m_flavour.numInputs > 0;
    if (!choice.file)
        m_stateHandler.setDefaultPatch(choice.name, playsInput);
    else if (!loadPatch(choice.file->address, toLoad))
        m_stateHandler.setDefaultPatch(choice.unusableFileName(), playsInput);
    setEditorParameter(EditorTag::kRefreshBankViews, 0.0f);
    return true;
}

bool Zentrova::loadPatch(const std::string& address, int program)
{
    const PatchInfoPointer patch = patchTree().getPatchInfo(address);
    return patch && m_stateHandler.loadPatchFile(*patch, program);
}

int Zentrova::getCurrentProgramIndex()
{
    return m_curProgram == kEditBufferProgram ? m_editBufferSource.load() : m_curProgram.load();
}

void Zentrova::stepProgram(int delta)
{
    const auto size = static_cast<std::int64_t>(m_programs.currentBank()->patches.size());
    std::int64_t from = getCurrentProgramIndex();
    // From a patch no program gives, the first step either way reaches an end.
    if (from < 0)
        from = delta < 0 ? 0 : -1;
    std::int64_t next = from + delta;
    // Wrapped into the list whatever the step and wherever the edit buffer
    // pointed before the list changed.
    next = size > 0 ? ((next % size) + size) % size : 0;
    selectProgram(static_cast<int>(next), true, true);
}

int Zentrova::findProgramByAddress(const std::string& address) const
{
    if (address.empty())
        return 0;
    const std::shared_ptr<const ProgramList::Bank> bank = m_programs.currentBank();
    for (std::size_t index = 0; index < bank->patches.size(); ++index)
        if (bank->patches[index]->address == address)
            return static_cast<int>(index);
    return 0;
}

void Zentrova::holdInEditBuffer()
{
    m_curProgram = kEditBufferProgram;
    m_editBufferSource = kNoProgramSource;
    setEditorParameter(EditorTag::kRefreshBankViews, 0.0f);
}

bool Zentrova::switchToBank(const std::string& address)
{
    const std::shared_ptr<const std::vector<BankInfo>> banks = m_programs.banks();
    const auto found = std::find_if(banks->begin(), banks->end(),
                                    [&address](const BankInfo& bank) { return bank.address == address; });
    if (found == banks->end())
        return false;
    ProgramList::Patches patches;
    patchTree().collectPatches(patches, address);
    m_stateHandler.getEditState().m_notInLibrary = false;
    m_programs.setCurrentBank(*found, std::move(patches));
    return true;
}

ProgramList::Patches Zentrova::selectBank(const std::string& address, bool loadFirst)
{
    if (switchToBank(address))
    {
        if (loadFirst)
            selectProgram(0, true, true);
        setEditorParameter(EditorTag::kListsChanged, 0.0f);
    }
    return m_programs.currentBank()->patches;
}

void Zentrova::selectBank(const std::string& address)
{
    selectBank(address, false);
}

BankInfo Zentrova::getCurrentBank() const
{
    return m_programs.currentBank()->info;
}

ProgramList::Patches Zentrova::getCurrentBankPatches() const
{
    return m_programs.currentBank()->patches;
}

std::vector<BankInfo> Zentrova::getBankList() const
{
    return *m_programs.banks();
}

PatchInfo Zentrova::getCurrentPatchInfo()
{
    return m_stateHandler.getEditState().m_patchInfo;
}

std::string Zentrova::getBankFolderPath(const std::string& address)
{
    const PatchTreeNode::Pointer node = patchTree().findNode(address);
    if (!node || !node->isBranch())
        return std::string();
    return static_cast<const PatchTreeBranch&>(*node).firstFolderPath();
}

std::string Zentrova::getNodeFlagsText(const std::string& address)
{
    const PatchTreeNode::Pointer node = patchTree().findNode(address);
    if (!node)
        return std::string();
    struct Flag
    {
        bool ofIssues;
        std::uint32_t bit;
        const char* text;
    };
    static const Flag kFlags[] = {
        {false, kFileTypeAupreset, "(+AU)"},     {true, kIssueAupresetMissing, "(-AU)"},
        {false, kFileTypeFxp, "(+VST)"},         {true, kIssueFxpMissing, "(-VST)"},
        {false, kFileTypeTfx, "(+RTAS)"},        {true, kIssueTfxMissing, "(-RTAS)"},
        {false, kFileTypeVersion1, "(v1)"},      {false, kFileTypeInstrument, "(I)"},
        {false, kFileTypeEffect, "(FX)"},        {true, kIssueUuid, "(uuid)"},
    };
    const std::uint32_t type = node->getPatchType();
    const std::uint32_t issues = node->getPatchTypeError();
    std::string text;
    for (const Flag& flag : kFlags)
        if (((flag.ofIssues ? issues : type) & flag.bit) != 0)
            text += flag.text;
    return text;
}

std::vector<PatchInfoPointer> Zentrova::collectPatches(const std::string& address)
{
    std::vector<PatchInfoPointer> patches;
    patchTree().collectPatches(patches, address);
    return patches;
}

void Zentrova::convertPatchesAt(const std::string& address)
{
    StatePatchConverter converter(this);
    try
    {
        patchTree().convertAt(address, static_cast<std::uint32_t>(m_pConfiguration->getPatchFormatFlags()),
                              &converter);
    }
    catch (const std::exception& error)
    {
        showAlert("Patch Conversion Error", error.what());
    }
    // The listed records name the files as they were before.
    refreshPatchLists(std::string(), false);
}

std::string Zentrova::recallPatchMemory(int memory, bool select)
{
    const std::string text = m_pConfiguration->getPatchMemory(memory);
    const std::size_t separator = text.find(kMemorySeparator);
    std::string bankAddress = text;
    std::string patchAddress;
    if (separator == 0)
    {
        bankAddress.clear();
        patchAddress = text.substr(1);
    }
    else if (separator != std::string::npos)
    {
        bankAddress = text.substr(0, separator) + "/";
        patchAddress = text;
        patchAddress[separator] = '/';
    }
    if (select)
    {
        selectBank(bankAddress, false);
        const int program = findProgramByAddress(patchAddress);
        // A new instance whose bank holds no patch starts from the built-in
        // default patch, as a host that restores parameters alone expects.
        if (m_opening && program >= static_cast<int>(m_programs.currentBank()->patches.size()))
            m_stateHandler.setDefaultPatch();
        else
            selectProgram(program, true, true);
    }
    return bankAddress;
}

void Zentrova::storePatchMemory(int memory, bool bankOnly)
{
    const std::string bankAddress = m_programs.currentBank()->info.address;
    std::string text = m_stateHandler.getEditState().m_patchInfo.address;
    if (bankOnly || text.empty())
    {
        text = bankAddress;
    }
    else if (bankAddress.empty())
    {
        text.insert(text.begin(), kMemorySeparator);
    }
    else if (text.size() > bankAddress.size() && text.compare(0, bankAddress.size(), bankAddress) == 0)
    {
        text[bankAddress.size() - 1] = kMemorySeparator;
    }
    else
    {
        // A patch from another bank is remembered with its own bank.
        const std::size_t slash = text.rfind('/');
        if (slash == std::string::npos)
            text.insert(text.begin(), kMemorySeparator);
        else
            text[slash] = kMemorySeparator;
    }
    m_pConfiguration->setPatchMemory(memory, text);
}

bool Zentrova::setPatchMemory(int memory, const std::string& text)
{
    return m_pConfiguration->setPatchMemory(memory, text);
}

MidiProgramEntry Zentrova::getMidiProgramEntry(int program)
{
    MidiProgramEntry entry;
    entry.path = midiProgramPath(getMidiBank(), program);
    const std::size_t slash = entry.path.rfind('/');
    if (const PatchInfoPointer patch = patchTree().getPatchInfo(entry.path))
    {
        entry.name = patch->name;
        entry.present = true;
    }
    else if (slash != std::string::npos)
    {
        entry.name = entry.path.substr(slash + 1);
    }
    else
    {
        entry.present = true;
    }
    return entry;
}

void Zentrova::setMidiProgramPath(int program, const std::string& path)
{
    keepMidiDefaults();
    m_pConfiguration->setMidiBankPath(getMidiBank(), program, path);
    refreshSharedPrograms();
}

void Zentrova::onMidiProgramChange(int program, VstInt32 time)
{
    if (program < 0 || program >= Configuration::kNumMidiPrograms)
        return;
    const int bank = getMidiBank();
    if (switchToSharedProgram(bank, program, time))
        return;
    m_awaitedProgramChange = m_programChangesAsked.fetch_add(1, std::memory_order_acq_rel) + 1;
    m_midiProgramRequest.store(static_cast<std::int64_t>(m_awaitedProgramChange) << 16 | bank << 8 | program,
                               std::memory_order_release);
    if (isServedInPlace())
    {
        // Offline the block may wait: the patch is read now and plays from
        // this sample.
        m_keyboardHandler.letGoOfChords();
        serveProgramChangeRequest();
        if (m_stateHandler.isSwitchPending() && m_stateHandler.toggleState())
            playCurrentProgram(time);
        return;
    }
    // What follows the change waits for its patch, unless the program played
    // nothing when the process last looked: the worker looks again, and
    // nothing waits for what is most likely nothing.
    if (!m_sharedPrograms.playsNothing(bank, program))
    {
        m_waitingForPatch = true;
        m_holdingSince = m_processedFrames + time;
    }
    // A host that processes without ever resuming the instance gets the
    // worker started here, once.
    if (!ProgramChangeWorker::wake())
        ProgramChangeWorker::start();
}

bool Zentrova::switchToSharedProgram(int bank, int program, VstInt32 time)
{
    const PatchImage* image = m_sharedPrograms.find(bank, program);
    if (!image)
        return false;
    // The state the handler may still hold chords of is written now.
    m_keyboardHandler.letGoOfChords();
    std::uint64_t generation = 0;
    if (!m_stateHandler.switchToImage(*image, 0, generation))
        return false;
    playCurrentProgram(time);
    m_programChangesAsked.fetch_add(1, std::memory_order_acq_rel);
    m_switchedSequence.fetch_add(1, std::memory_order_acq_rel);
    m_switchedImage.store(image, std::memory_order_relaxed);
    m_switchedGeneration.store(generation, std::memory_order_relaxed);
    m_switchedSequence.fetch_add(1, std::memory_order_release);
    m_switchedProgram.store(bank << 8 | program, std::memory_order_release);
    if (isServedInPlace())
        showSwitchedProgram();
    else if (!ProgramChangeWorker::wake())
        ProgramChangeWorker::start();
    return true;
}

void Zentrova::showSwitchedProgram()
{
    const int switched = m_switchedProgram.exchange(-1, std::memory_order_acq_rel);
    if (switched < 0)
        return;
    const PatchImage* image = nullptr;
    std::uint64_t generation = 0;
    for (;;)
    {
        const std::uint32_t before = m_switchedSequence.load(std::memory_order_acquire);
        image = m_switchedImage.load(std::memory_order_relaxed);
        generation = m_switchedGeneration.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) == 0 && m_switchedSequence.load(std::memory_order_relaxed) == before)
            break;
        std::this_thread::yield();
    }
    if (!image || m_stateHandler.switchGeneration() != generation)
        return;
    // The bank and program the host and the editor show follow the patch.
    const ProgramChoice choice = midiProgramChoice(switched >> 8, switched & 0xFF);
    if (!choice.found())
        return;
    selectBank(choice.bankAddress, false);
    const int index = choice.index;
    if (!m_stateHandler.takeImageRecord(*image, generation))
        return;
    m_stateHandler.getEditState().m_programIndex = index;
    chooseProgram(index, true, false);
    refreshEditorDisplay();
    m_hostDisplayPending.store(true, std::memory_order_release);
}

void Zentrova::refreshSharedPrograms()
{
    std::vector<SharedPrograms::Slot> slots;
    BankLists lists;
    const int banks = std::max(1, m_pConfiguration->getNumMidiBanks());
    for (int bank = 0; bank < banks && bank < SharedPrograms::kBanks; ++bank)
        for (int program = 0; program < SharedPrograms::kPrograms; ++program)
        {
            const ProgramChoice choice = midiProgramChoice(bank, program, &lists);
            if (choice.found())
                slots.push_back(SharedPrograms::Slot{bank, program, choice.file, choice.name});
        }
    if (!m_sharedPrograms.isCurrent(slots))
        m_sharedPrograms.update(slots, [this](const SharedPrograms::Slot& slot, PatchImage& image) {
            // Read as selecting the program reads it.
            ZentrovaState state(this);
            if (slot.file)
            {
                if (!readListedPatch(*slot.file, state))
                    return false;
            }
            else
            {
                state.setDefaultPatch(m_flavour.numInputs > 0);
                state.setPatchName(slot.name.c_str());
            }
            state.captureImage(image);
            return true;
        });
    // Made by the worker, once, for the rate this instance plays at.
    m_sharedWavesToPrepare.store(true, std::memory_order_release);
    ProgramChangeWorker::wake();
}

void Zentrova::startMidiProgramChanges()
{
    ProgramChangeWorker::attach(this);
}

void Zentrova::stopMidiProgramChanges()
{
    ProgramChangeWorker::detach(this);
}

void Zentrova::waitForWorker()
{
    ProgramChangeWorker::waitUntilServed(this);
}

bool Zentrova::hasProgramChangeRequest() const
{
    return m_midiProgramRequest.load(std::memory_order_acquire) >= 0 ||
           m_switchedProgram.load(std::memory_order_acquire) >= 0;
}

void Zentrova::serveProgramChangeRequest()
{
    showSwitchedProgram();
    const std::int64_t request = m_midiProgramRequest.exchange(-1, std::memory_order_acq_rel);
    if (request < 0)
        return;
    const auto asked = static_cast<std::uint32_t>(request >> 16);
    // A change since (switched to on the audio thread) replaces this one.
    if (m_programChangesAsked.load(std::memory_order_acquire) != asked)
    {
        m_programChangesServed.store(asked, std::memory_order_release);
        return;
    }
    // Changes made since this request reach the patch it loads.
    m_programChangeLoading = asked;
    m_programChangeLoader.store(std::this_thread::get_id(), std::memory_order_release);
    try
    {
        changeMidiProgram(static_cast<int>((request >> 8) & 0xFF), static_cast<int>(request & 0xFF));
    }
    catch (...)
    {
        // Nothing may end the worker: the program stays as it was.
    }
    m_programChangeLoader.store(std::thread::id(), std::memory_order_release);
    // Marked after the switch it made is pending: what waits for it plays
    // once the switch is made.
    m_programChangesServed.store(asked, std::memory_order_release);
}

void Zentrova::noteLaterChange(int index, float value, ZentrovaState& written, int lane)
{
    LaterChange& change = m_laterChanges[index];
    change.value.store(value, std::memory_order_relaxed);
    change.programChanges.store(m_programChangesAsked.load(std::memory_order_acquire), std::memory_order_relaxed);
    change.stamp.store(m_laterChangeStamps.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_release);
    // Either a patch loaded meanwhile finds this change, or this finds the
    // patch: the load makes it the edit state before it looks.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    ZentrovaState& now = m_stateHandler.getEditState();
    if (&now != &written)
        now.setParameterValue(index, value, lane);
}

void Zentrova::prefaultUserWaves(const ZentrovaState& state) const
{
    if (!m_pVoice)
        return;
    const std::int64_t waves[2] = {state.getParameter(Param::Osc1Waveform)->getEngineValue(),
                                   state.getParameter(Param::Osc2Waveform)->getEngineValue()};
    m_pVoice->prefaultUserWaves(waves);
}

void Zentrova::prepareUserWaves(const ZentrovaState& state)
{
    if (!m_pVoice)
        return;
    std::int64_t levels[2 * kHarmonicCount];
    for (int index = 0; index < 2 * kHarmonicCount; ++index)
        levels[index] = state.getParameter(Param::W1Fund + index)->getEngineValue();
    m_pVoice->prepareUserWaves(levels);
}

void Zentrova::patchLoaded(ZentrovaState& state)
{
    // Still claimed by the loading thread: no block has switched to it.
    prefaultUserWaves(state);
    if (m_programChangeLoader.load(std::memory_order_acquire) == std::this_thread::get_id())
        takeLaterChanges(state);
    // Both waves, whichever the oscillators play: a later wave change finds
    // them too.
    prepareUserWaves(state);
}

void Zentrova::takeLaterChanges(ZentrovaState& state)
{
    // A MIDI program change is played from the moment it was asked for: what
    // the host (or a learned controller) changed since then is kept, as it
    // would have been had the patch been there at once.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (int index = 0; index < kParameterCount; ++index)
    {
        LaterChange& change = m_laterChanges[index];
        for (;;)
        {
            const std::uint64_t stamp = change.stamp.load(std::memory_order_acquire);
            // Made after the request being loaded (or a later one).
            const std::uint32_t madeAfter = change.programChanges.load(std::memory_order_relaxed);
            if (static_cast<std::int32_t>(madeAfter - m_programChangeLoading) < 0)
                break;
            state.setParameterValue(index, change.value.load(std::memory_order_relaxed),
                                    ControlLane::kHostParameter);
            if (change.stamp.load(std::memory_order_acquire) == stamp)
                break;
        }
    }
}

const ProgramList::Patches& Zentrova::bankList(const std::string& address, BankLists* cache,
                                                ProgramList::Patches& own)
{
    ProgramList::Patches& patches = cache ? (*cache)[address] : own;
    if (!cache || patches.empty())
        patchTree().collectPatches(patches, address);
    return patches;
}

ProgramChoice Zentrova::midiProgramChoice(int bank, int program, BankLists* cache)
{
    const std::string path = midiProgramPath(bank, program);
    ProgramList::Patches own;
    if (path.empty())
    {
        // While the table names no patch at all, bank 0's programs are the
        // factory default bank's, its empty slots too, as the host lists them.
        const std::string programs = patchTree().factoryProgramsAddress();
        if (bank != 0 || m_pConfiguration->hasMidiBankPaths() || programs.empty() || program < 0)
            return ProgramChoice();
        return ProgramChoice::of(programs, bankList(programs, cache, own), program);
    }
    // A patch's address is its bank's followed by its name; the bank's list
    // also holds the stand-in of a patch whose file is missing or damaged.
    const std::size_t slash = path.rfind('/');
    const std::string bankAddress = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const ProgramList::Patches& patches = bankList(bankAddress, cache, own);
    const auto listed = std::find_if(patches.begin(), patches.end(),
                                     [&path](const PatchInfoPointer& patch) { return patch->address == path; });
    if (listed == patches.end())
        return ProgramChoice();
    return ProgramChoice::of(bankAddress, patches, static_cast<int>(listed - patches.begin()));
}

void Zentrova::changeMidiProgram(int bank, int program)
{
    const ProgramChoice choice = midiProgramChoice(bank, program);
    if (!choice.found())
        return;
    selectBank(choice.bankAddress, false);
    if (getCurrentBankAddress() != choice.bankAddress || !chooseProgram(choice.index, true, true))
        return;
    // The host hears of it from the audio thread: this thread never calls
    // the host, so that an instance closing (which waits for it) cannot wait
    // on a host that waits for the close.
    refreshEditorDisplay();
    m_hostDisplayPending.store(true, std::memory_order_release);
}

void Zentrova::savePatchAs(const std::string& givenFolder, const std::string& name, std::uint32_t formats, bool refresh,
                           bool replace)
{
    std::string address;
    if (!writePatch(givenFolder, name, formats, refresh, replace, address))
        return;
    // What was saved is the patch now: its name, unedited, at its place in
    // the library, or in the edit buffer when the library does not hold it.
    PatchInfo saved;
    const PatchInfoPointer listed = address.empty() ? nullptr : patchTree().getPatchInfo(address);
    if (listed)
        saved = *listed;
    else
        saved.name = name;
    m_stateHandler.takeSavedPatch(saved);
    if (listed)
        showLibraryPatch(saved);
    else
        holdInEditBuffer();
    setEditorParameter(EditorTag::kListsChanged, 0.0f);
    updateDisplay();
}

bool Zentrova::writePatch(const std::string& givenFolder, const std::string& name, std::uint32_t formats, bool refresh,
                          bool replace, std::string& savedAddress)
{
    savedAddress.clear();
    const std::string folderPath = writableFolder(givenFolder);
    if (folderPath.empty())
        return false;
    PatchTree& tree = patchTree();
    ZentrovaState& state = m_stateHandler.getEditState();
    std::string oldAddress = state.m_patchInfo.address;
    int unwritten = 0;
    const PatchTreeNode::Pointer node = tree.findNodeByFilePath(folderPath);
    if (node && formats == 0)
    {
        unwritten = state.savePatch(tree.folderForNode(node, true), name);
    }
    else
    {
        // Formats asked for are the user's choice, written where chosen, in
        // the library or outside it; outside, none asked for means the
        // configured ones.
        if (formats == 0)
            formats = static_cast<std::uint32_t>(m_pConfiguration->getPatchFormatFlags());
        unwritten = state.savePatch({BankFolder{folderPath, formats}}, name, formats);
    }
    if (node)
    {
        // Saved under its old name into its own bank, the patch's files are
        // the ones just written.
        const std::shared_ptr<PatchTreeBranch> bank =
            node->isBranch() ? std::static_pointer_cast<PatchTreeBranch>(node) : node->getParent();
        if (bank)
            savedAddress = bank->getAddress() + name;
        if (savedAddress == oldAddress)
            oldAddress.clear();
    }
    try
    {
        // The old patch goes only once its replacement is safely on disk.
        if (replace && unwritten == 0 && !oldAddress.empty())
            tree.deletePatchLocked(oldAddress);
    }
    catch (const std::exception& error)
    {
        showAlert("Patch Delete Error", error.what());
    }
    // Only a rescan finds the new files (and loses the replaced ones).
    if (refresh)
        refreshPatchLists(std::string(), true);
    else
        savedAddress.clear();
    return unwritten == 0;
}

void Zentrova::saveSnapshot()
{
    PatchTree& tree = patchTree();
    if (!tree.hasTree())
        return;
    std::string address = m_pConfiguration->getSnapshotFolder(m_pConfiguration->isEffect());
    std::string folder;
    if (const PatchTreeNode::Pointer node = tree.findNode(address))
    {
        if (!node->isBranch())
            return;
        folder = writableFolder(static_cast<const PatchTreeBranch&>(*node).firstFolderPath());
    }
    else
    {
        // The nearest bank above that exists, and the missing rest of the
        // address as folders below it.
        std::string missing;
        PatchTreeNode::Pointer found;
        while (!found)
        {
            const std::size_t slash = address.rfind('/');
            if (slash == std::string::npos)
                return;
            missing = address.substr(slash) + missing;
            address.erase(slash);
            found = tree.findNode(address);
        }
        if (!found->isBranch())
            return;
        folder = static_cast<const PatchTreeBranch&>(*found).firstFolderPath();
        if (folder.empty())
            return;
        folder += missing;
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        folder = writableFolder(folder);
        if (folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    if (folder.empty())
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // A snapshot keeps a copy: the patch played stays the one it was.
    std::string saved;
    writePatch(folder, snapshotName(local, local.tm_sec + static_cast<double>(now.tv_nsec) * 1e-9), 0, true, false,
               saved);
}

std::string Zentrova::snapshotName(const std::tm& localTime, double seconds)
{
    char name[64];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d@%02d-%02d-%02.0f", localTime.tm_year + 1900, localTime.tm_mon + 1,
                  localTime.tm_mday, localTime.tm_hour, localTime.tm_min, seconds);
    return name;
}

std::string Zentrova::getCurrentBankAddress() const
{
    return m_programs.currentBank()->info.address;
}

bool Zentrova::findLibraryPatch(const Uuid& uuid, PatchInfo& info)
{
    const std::shared_ptr<PatchTreeLeaf> leaf = patchTree().findLeafByUuid(uuid);
    if (!leaf)
        return false;
    info = *leaf->getPatchInfo();
    return true;
}

int Zentrova::showLibraryPatch(const PatchInfo& info)
{
    const PatchTreeNode::Pointer node = patchTree().findNode(info.address);
    const std::shared_ptr<PatchTreeBranch> bank = node ? node->getParent() : nullptr;
    selectBank(bank ? bank->getAddress() : std::string(), false);
    const int index = findProgramByAddress(info.address);
    selectProgram(index, true, false);
    return index;
}

bool Zentrova::readListedPatch(const PatchInfo& info, ZentrovaState& state)
{
    state.m_patchInfo = info;
    try
    {
        state.loadPatchFile(info.lastFile(), info.programInFile());
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool Zentrova::findListedPatch(const ZentrovaState& state, PatchInfo& info)
{
    const std::shared_ptr<const ProgramList::Bank> bank = m_programs.currentBank();
    for (const PatchInfoPointer& listed : bank->patches)
    {
        if (listed->name != state.m_patchData.name || (listed->patchType & kFileTypeInvalid) != 0)
            continue;
        // Read as a program selection reads it, so that both hold the
        // patch as a chunk of it would.
        ZentrovaState file(this);
        if (!readListedPatch(*listed, file))
            continue;
        if (file.holdsSamePatch(state))
        {
            info = *listed;
            return true;
        }
    }
    return false;
}

ZentrovaStateOwner::PatchFileSettings Zentrova::getPatchFileSettings() const
{
    return PatchFileSettings{static_cast<std::uint32_t>(m_pConfiguration->getPatchFormatFlags()),
                             m_pConfiguration->isEffect(), m_pConfiguration->getDeleteOriginal()};
}

void Zentrova::setProgramName(char* name)
{
    // The host's buffer holds kVstMaxProgNameLen bytes, so the one past the
    // room can be read to tell whether the cut falls inside a character.
    const std::size_t given = strnlen(name, kVstMaxProgNameLen);
    const std::size_t kept = Utf8::cutLength(name, given, kVstMaxProgNameLen - 1);
    m_stateHandler.setEditPatchName(std::string(name, kept).c_str());
    if (EditorPort* editor = m_pEditorPort)
        editor->setParameter(static_cast<VstInt32>(EditorTag::kProgramName),
                             static_cast<float>(getCurrentProgramIndex()));
}

void Zentrova::getProgramName(char* name)
{
    copyHostName(name, m_stateHandler.editPatchName(), kVstMaxProgNameLen);
}

bool Zentrova::getProgramNameIndexed(VstInt32, VstInt32 index, char* text)
{
    if (index < 0 || index >= kNumPrograms)
        return false;
    const std::shared_ptr<const ProgramList::Bank> bank = m_programs.currentBank();
    const auto count = static_cast<VstInt32>(bank->patches.size());
    const int patch = index == kEditBufferProgram ? m_editBufferSource.load() : index;
    const bool listed = index < count && patch >= 0 && patch < count;
    // The current program goes by the name of the patch it plays (renamed,
    // or with no bank behind it), so that a host's menu agrees with
    // effGetProgramName; after a bank change without a load its slot is
    // the new bank's.
    if (index == m_curProgram &&
        (!listed || bank->patches[static_cast<std::size_t>(patch)]->address == m_stateHandler.editPatchAddress()))
    {
        getProgramName(text);
        return true;
    }
    if (!listed)
    {
        copyHostString(text, ProgramChoice::kEmptyName, kVstMaxProgNameLen);
        return true;
    }
    copyHostName(text, bank->patches[static_cast<std::size_t>(patch)]->shownName(), kVstMaxProgNameLen);
    return true;
}
