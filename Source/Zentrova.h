#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Source/Flavour.h"
#include "Source/HeldEvents.h"
#include "Source/HostEvents.h"
#include "Source/MidiProgramEntry.h"
#include "Source/ProgramChangeWorker.h"
#include "Source/ProgramChoice.h"
#include "Source/ProgramList.h"
#include "Source/RoutingTable.h"
#include "Source/SharedPrograms.h"
#include "Source/Voices/KeyboardHandler.h"
#include "Source/Voices/VoiceEvent.h"
#include "Source/editorport/EditorPort.h"
#include "Source/effects/EffectsSection.h"
#include "Source/parameters/ParameterIndices.h"
#include "Source/queues/ControlCue.h"
#include "Source/queues/QueueLanes.h"
#include "Source/state/ZentrovaStateHandler.h"
#include "Source/state/ZentrovaStateOwner.h"
#include "Source/tempo/TempoAndSyncOwner.h"
#include "Source/tempo/VstTempoAndSync.h"
#include "Source/vst/VstInterface.h"
#include "dsp/EngineDimensions.h"
#include "patches/ChunkBuffer.h"
#include "patches/ConfigurationClient.h"
#include "simd/SystemInfo.h"

class Configuration;
class PatchTree;
class Voice;

// The main plug-in object: owns every part of one instance and answers the
// host. It reaches its editor only through the editor's port. Its source
// is cut along its seams: Zentrova.cpp builds the instance and renders the
// audio, ZentrovaMidi.cpp takes MIDI and routes values to the engine,
// ZentrovaPrograms.cpp keeps the programs and the patch library, and
// ZentrovaHostAnswers.cpp answers the host's other questions.
class Zentrova : public VstInterface,
                 public ZentrovaStateOwner,
                 public TempoAndSyncOwner,
                 public ConfigurationClient,
                 public ProgramChangeWorker::Client
{
public:
    static constexpr VstInt32 kNumPrograms = 128;
    static constexpr VstInt32 kNumParameters = kParameterCount;
    static constexpr VstInt32 kEditBufferProgram = 127;
    // The edit buffer's source while it holds a patch that no program of the
    // current bank gives (a chunk's patch the library does not hold).
    static constexpr int kNoProgramSource = -1;
    static constexpr int kNumControlCues = ControlQueue::kCount;
    static constexpr int kNumGroupMasks = Engine::kGroupMasks;
    static constexpr int kNumGroups = Engine::kGroups;
    static constexpr VstInt32 kMaxInputs = 2;
    static constexpr VstInt32 kNumOutputs = 2;
    // Above this host rate the echo's memory would grow without a bound: the
    // engine runs as at this rate and the outputs stay silent.
    static constexpr float kHighestSampleRate = 768000.0f;
    // A program change fades the voices still sounding out over this long.
    static constexpr double kProgramFadeSeconds = 0.005;

    // The control queues, by what they feed.
    enum ControlCueIndex
    {
        kAmpCue = ControlQueue::kAmp,
        kVoiceParameterCue = ControlQueue::kVoiceParameters,
        kKeyboardCue = ControlQueue::kKeyboard,
        kNoteControlCue = ControlQueue::kNoteControl,
        kEffectsCue = ControlQueue::kEffects,
    };

    Zentrova(audioMasterCallback audioMaster, const Flavour& flavour);
    ~Zentrova() override;

    void suspend() override;
    void resume() override;
    void setSampleRate(float sampleRate) override;
    void setBlockSize(VstInt32 blockSize) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    // Renders through the single-precision path.
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstInt32 processEvents(VstEvents* events) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    VstPlugCategory getPlugCategory() override;
    VstInt32 canDo(char* text) override;
    bool updateDisplay() override;

    // The same as processReplacing, adding to the outputs.
    virtual void processAccumulating(float** inputs, float** outputs, VstInt32 sampleFrames);
    // Audio thread: plays the patch the MIDI bank table gives the program
    // of the current MIDI bank from the change's sample on. A patch the
    // process holds (see SharedPrograms) is switched to at once; offline any
    // other is read at once too. In real time the program change worker
    // reads it, and the MIDI after the change waits for it (see HeldEvents).
    virtual void onMidiProgramChange(int program, VstInt32 time);
    // Host threads: the process holds the patches that MIDI program changes
    // reach, as the MIDI bank table and the library are now.
    void refreshSharedPrograms();
    // Lets the program change worker serve this instance, which it calls
    // into whole: whoever builds the instance calls this once it is complete.
    void startMidiProgramChanges();
    // Host threads: waits until the worker has served what this instance
    // asked of it: the MIDI program change asked for last, the echo's memory,
    // the voices' buffers. An instance processed offline is served at its
    // block starts instead: this returns at once.
    void waitForWorker();
    // Moves through the current bank's programs, wrapping at its ends.
    virtual void stepProgram(int delta);
    virtual void getParameterDisplayName(VstInt32 index, char* text);
    // A sample of the parameter's widest value text, for laying out its control.
    void getParameterAltLabel(VstInt32 index, char* text);
    virtual void reinitialise(VstInt32 blockSize, float sampleRate);
    // Converts the library's patches at the address to the configured formats.
    virtual void convertPatchesAt(const std::string& address);
    // Selects a patch of the current bank by its list index: 0-126 as that
    // program, later ones as the edit buffer (program 127). With load it is
    // loaded. A program that gives no patch (an empty slot, a file missing
    // or damaged) keeps its number and plays the default patch under the
    // name its slot lists.
    virtual void selectProgram(int index, bool keepEditBuffer, bool load);
    // The edit buffer's source while program 127 is current: kNoProgramSource
    // while it holds a patch no program gives.
    virtual int getCurrentProgramIndex();
    // Loads the library patch at the tree address as the program's patch;
    // false when there is none or its file is unusable.
    bool loadPatch(const std::string& address, int program);
    // The list index of the first listed patch at the tree address; 0 when
    // the address is empty or names none.
    int findProgramByAddress(const std::string& address) const;

    // Banks: makes the bank at address current (an address that names no
    // bank changes nothing) and answers its patches.
    ProgramList::Patches selectBank(const std::string& address, bool loadFirst);
    void selectBank(const std::string& address) override;
    BankInfo getCurrentBank() const;
    ProgramList::Patches getCurrentBankPatches() const;
    std::vector<BankInfo> getBankList() const;
    PatchInfo getCurrentPatchInfo();
    // The first folder of the bank at address; empty when there is none.
    std::string getBankFolderPath(const std::string& address);
    // The formats and issues of the library node at address, as "(+AU)(-VST)"
    // and the like; empty when there is no such node.
    std::string getNodeFlagsText(const std::string& address);
    std::vector<PatchInfoPointer> collectPatches(const std::string& address);

    // Patch memories 0-7: a bank, or a bank and one of its patches.
    // recallPatchMemory answers the memory's bank address; with select it
    // selects that bank and loads the patch (program 0 when it is gone).
    std::string recallPatchMemory(int memory, bool select);
    void storePatchMemory(int memory, bool bankOnly);
    bool setPatchMemory(int memory, const std::string& text);

    // The MIDI bank table's program of the current MIDI bank.
    MidiProgramEntry getMidiProgramEntry(int program);
    // What a MIDI program change of a MIDI bank selects: the program of the
    // host's lists the table names, with what it plays, as the host's
    // selection of it plays it; not found when the table gives it nothing.
    // Banks' lists read by an earlier call with the same cache are taken
    // from it.
    using BankLists = std::map<std::string, ProgramList::Patches>;
    ProgramChoice midiProgramChoice(int bank, int program, BankLists* cache = nullptr);
    void setMidiProgramPath(int program, const std::string& path);

    // Saves the edit state's patch as name in formats into that disk
    // folder alone; with formats 0, into every folder of the bank that the
    // folder backs in their formats, or the configured formats when no bank
    // does. replace removes
    // the patch's previous files; refresh brings the lists up to date. Once
    // every file is written, the edit state is the saved patch, unedited,
    // and shown as its program.
    void savePatchAs(const std::string& folderPath, const std::string& name, std::uint32_t formats, bool refresh,
                     bool replace);
    // Saves the patch into the snapshot bank under the present date and time.
    void saveSnapshot();
    // "2012-03-03@09-05-08": a snapshot's name; seconds with their fraction.
    static std::string snapshotName(const std::tm& localTime, double seconds);

    // The engine's side of the patch states and the clock.
    void setPseudoParameter(int lane, long index, EngineValue value, std::int64_t time) override;
    void setEditorParameter(long tag, float value) override;
    bool engineReads(const ZentrovaState& state) const override;
    void patchLoaded(ZentrovaState& state) override;
    // Host threads: the tables of the user waves the state plays get their
    // memory before the engine switches to it.
    void prefaultUserWaves(const ZentrovaState& state) const;
    // Host threads and the worker: the tables of the state's user waves are
    // made, so that the block that switches to them only points at them.
    void prepareUserWaves(const ZentrovaState& state);
    // Audio thread: the same, left to the worker.
    void askToPrepareUserWaves();
    // The worker: the same for the patches the process holds, for every
    // instance at this one's rate.
    void prepareSharedUserWaves();
    // The editor's wheels, 0..1.
    void setModWheelFromGui(float value);
    void setPitchBendFromGui(float value);
    // Sends the engine state's patch to the engine on a control-queue lane,
    // at a sample of the block.
    void applyPendingProgram(int lane, std::int64_t time = 0);
    ZentrovaStateHandler& getStateHandler() { return m_stateHandler; }

    // Fetches the patch library's lists again, rescanning its folders first
    // with rescan.
    void refreshPatchLists(const std::string& address, bool rescan);
    void refreshEditorParameters();
    void refreshEditorHarmonics();
    // Copies the configuration's controller map; tells the editor.
    void updateMidiControllerMap();
    // Applies the configuration's changed settings to this instance.
    void configurationChanged(unsigned mask) override;
    // Bank select reaches banks 0-127; other numbers are ignored.
    void setMidiBank(int bank);
    int getMidiBank() const { return m_midiBank.load(std::memory_order_relaxed); }
    // Audio thread: the value of a controller mapped to parameter, at time
    // in the block.
    void setLearnedParameter(int parameter, int controllerValue, VstInt32 time);
    // Sends the controller mapped to a changed parameter 0-106 to the host.
    void parameterChanged(VstInt32 index);
    // The parameter whose controller MIDI learn waits for, or -1.
    int getMidiLearnTarget() const { return m_midiLearnTarget.load(std::memory_order_relaxed); }
    Configuration* getConfiguration() { return m_pConfiguration; }

    // The patch library as a patch state needs it.
    std::string getCurrentBankAddress() const override;
    bool findLibraryPatch(const Uuid& uuid, PatchInfo& info) override;
    int showLibraryPatch(const PatchInfo& info) override;
    bool findListedPatch(const ZentrovaState& state, PatchInfo& info) override;
    // A listed patch read into state as selecting it reads it; false where
    // its file cannot be read.
    bool readListedPatch(const PatchInfo& info, ZentrovaState& state);
    PatchFileSettings getPatchFileSettings() const override;

    // Null while the instance has no editor.
    EditorPort* getEditorPort() const { return m_pEditorPort; }
    KeyboardHandler& getKeyboardHandler() { return m_keyboardHandler; }
    Voice* getVoiceEngine() { return m_pVoice.get(); }
    const EffectsSection& getEffectsSection() const { return m_effectsSection; }
    ControlCue<VoiceEvent>* getControlCues() { return m_controlCues; }
    VstTempoAndSync* getTempo() { return m_pTempo.get(); }
    // Samples of the current control tick that lay before this block.
    std::int64_t getControlTickPhase() const { return m_controlTickPhase.load(std::memory_order_relaxed); }
    const Flavour& getFlavour() const { return m_flavour; }
    // Once nothing sounds, is held or moves, the engine rests: a block with
    // no events then costs next to nothing and is exact zero, and the first
    // event wakes it as if it had played on. Off keeps every block worked
    // through, for comparisons.
    void setRestAllowed(bool allowed);
    bool isResting() const { return m_engineResting; }

protected:
    // The editor the instance was given; also the keyboard handler's.
    void setEditorPort(EditorPort* editor);
    void createVoiceEngine();
    // The amplifiers' report as a new engine gives it.
    void resetGroupMasks();
    // The configuration tells this instance of changes only while it is
    // complete: switched on by the finished instance, off before it is
    // taken apart.
    void setConfigurationClientActive(bool active);
    // Waits for a MIDI program change being made for this instance; none is
    // made after it.
    void stopMidiProgramChanges();

private:
    PatchTree& patchTree() const;
    // False when no bank has the address.
    bool switchToBank(const std::string& address);
    // The factory library: its default bank made current without a load
    // (a fresh instance's programs), the MIDI bank table's defaults, and the
    // user's own folder for what would be written into it.
    void showFactoryPrograms();
    // The table's patch for a program of a MIDI bank; while the table names
    // none at all, bank 0 gives the factory's default bank.
    std::string midiProgramPath(int bank, int program);
    // Writes the defaults bank 0 shows into the table before its first change.
    void keepMidiDefaults();
    // The folder itself, or for a folder of the factory library the user's
    // folder where new patches are saved; empty when there is none.
    std::string writableFolder(const std::string& folderPath);
    // The worker's side of a MIDI program change.
    bool hasProgramChangeRequest() const override;
    void serveProgramChangeRequest() override;
    // The worker's side of the echo's memory and the voices' buffers.
    bool hasMemoryRequest() const override;
    void serveMemoryRequest() override;
    void changeMidiProgram(int bank, int program);
    // Audio thread: switches to the patch the process holds for the
    // program; false when it holds none or the states are busy.
    bool switchToSharedProgram(int bank, int program, VstInt32 time);
    // The host's and the editor's view of a program switched to on the
    // audio thread: its record, its bank and its program number.
    void showSwitchedProgram();
    // Audio thread: an event waits, at its place on the time line (delta
    // samples into this block), for a later part of the block or for a
    // program change before it.
    void holdEvent(const VstMidiEvent& event, VstInt32 delta);
    // Audio thread: the engine plays the current state's patch from a
    // sample of the block on. Voices still sounding fade out first
    // (kProgramFadeSeconds), and the program and the MIDI after it wait
    // for the fade.
    void playCurrentProgram(std::int64_t time);
    bool voicesSound() const;
    // Audio thread, before a part of frames is rendered: the events waiting
    // whose place lies in it are translated there. Those after a program
    // change wait until its patch has arrived (or waiting has lasted too
    // long) and its fade has ended, and then play later by the wait. force
    // plays everything now, within the block; endOfHostBlock plays what
    // does not wait for a program change, within the part.
    void playHeldEvents(VstInt32 frames, bool force, bool endOfHostBlock);
    // Whether the wait is over; it then plays the program.
    bool stopHolding(VstInt32 frames, bool force);
    bool heldPatchArrived() const;
    void translateAt(const VstMidiEvent& event, VstInt32 time);
    // A program change or bank select, which comes before the other events
    // of its sample.
    static bool leadsItsSample(const VstMidiEvent& event);
    // A bank's list, from the cache where one is given (read into it once),
    // else read into own.
    const ProgramList::Patches& bankList(const std::string& address, BankLists* cache, ProgramList::Patches& own);
    static bool isProgramChange(const VstMidiEvent& event);
    // The index of the last program change in [first, last), or -1.
    static VstInt32 lastProgramChangeIn(const VstEvents& events, VstInt32 first, VstInt32 last);
    // Any thread: the parameter was changed in the edit state; a patch a
    // program change loaded meanwhile takes the change too.
    void noteLaterChange(int index, float value, ZentrovaState& written, int lane);
    // The worker, loading a MIDI program change: what the host changed since
    // it was asked for goes into the patch.
    void takeLaterChanges(ZentrovaState& state);
    // selectProgram but for telling the editor and the host; true when the
    // edit state took a patch.
    bool chooseProgram(int index, bool keepEditBuffer, bool load);
    void refreshEditorDisplay();
    // Audio thread: the keyboard queue's block-start lane holds a block's
    // MIDI. Releases (note-offs, all-notes-off, pedals let go, the program
    // frame) keep room that nothing else may take; a release that still
    // finds no room sends all notes off and every pedal up instead.
    void pushKeyboardEvent(int lane, const VoiceEvent& event);
    void releaseEverything(std::int64_t time);
    // The edit state's patch is one that no program gives: it stays in the
    // edit buffer, and the program list stays the bank's.
    void holdInEditBuffer();
    // savePatchAs but for taking the saved patch: true when every file was
    // written, savedAddress then its address in the library (empty when the
    // library does not hold it).
    bool writePatch(const std::string& givenFolder, const std::string& name, std::uint32_t formats, bool refresh,
                    bool replace, std::string& savedAddress);
    // lastPiece: the part that ends the host's block.
    void processBlock(float** inputs, float** outputs, VstInt32 sampleFrames, int replace, bool lastPiece = true);
    // endsHostBlock: the frames end the host's block.
    void processInPieces(float** inputs, float** outputs, VstInt32 sampleFrames, int replace,
                         bool endsHostBlock = true);
    // Resting: whether this block leaves the engine at rest, the block
    // rested through, and the wake that catches up on the blocks rested.
    bool restContinues(float** inputs, VstInt32 sampleFrames) const;
    bool mayRest(float** inputs, VstInt32 sampleFrames, bool sounding) const;
    void restBlock(float** outputs, VstInt32 sampleFrames, int replace);
    void wakeUp();
    void catchUpTempo();
    static bool inputsSilent(float** inputs, VstInt32 sampleFrames);
    void beginBlock();
    void translateMidiEvent(const VstMidiEvent& event, VstInt32 time);
    // Controllers whose last value within one control tick is all that
    // counts, so that a flood of them cannot crowd notes out of a block:
    // polyphonic pressure per channel and note; channel pressure, pitch
    // bend, mod wheel and expression per channel; the controllers the map
    // sends to parameters, which know no channel.
    static constexpr int kCoalescingSlots = 16 * 128 + 4 * 16 + 128;
    // The event's slot, or -1 for an event that is never coalesced. While
    // MIDI learn waits, the first controller must reach it as sent.
    static int coalescingSlot(const VstMidiEvent& event, bool learning);
    static const VstMidiEvent* midiEventAt(const VstEvents& events, VstInt32 index);
    // Takes the events first..end of a list, which lie in one tick; its
    // controllers' last events there (m_lastControllerEvent) alone.
    void takeEventsOfTick(const VstEvents& events, VstInt32 first, VstInt32 end, bool learning);
    void pushMidiCode(std::int64_t code, std::int64_t value, VstInt32 time);
    void applyPitchBend(int channel, int data1, int data2, VstInt32 time);
    // Tempo, gate time and clock source reach the tempo object's clock.
    void routeToClock(bool deferred, long index, EngineValue value);
    // A controller the engine does not take itself: MIDI learn, then the
    // parameter the controller map gives it.
    void applyController(int controller, int value, VstInt32 time);
    static bool isParameter(VstInt32 index) { return index >= 0 && index < kNumParameters; }
    // The edit state's object of a host parameter index; null for any other index.
    ZentrovaParameter* editParameter(VstInt32 index);
    void copyParameterText(VstInt32 index, char* text, void (ZentrovaParameter::*get)(char*) const);

    const Flavour& m_flavour;
    // Set before the state handler, which shows its first values.
    EditorPort* m_pEditorPort = nullptr;
    EffectsSection m_effectsSection;
    ZentrovaStateHandler m_stateHandler;
    KeyboardHandler m_keyboardHandler;
    std::unique_ptr<Voice> m_pVoice;
    ControlCue<VoiceEvent> m_controlCues[kNumControlCues];
    std::unique_ptr<VstTempoAndSync> m_pTempo;
    SystemInfo m_systemInfo;
    ChunkBuffer m_chunk;
    std::atomic<int> m_editBufferSource{kEditBufferProgram};
    std::atomic<int> m_midiBank{0};
    ProgramList m_programs;
    // A MIDI program change the worker is to make, as its count among the
    // changes asked for << 16 | MIDI bank << 8 | program; -1 when none.
    std::atomic<std::int64_t> m_midiProgramRequest{-1};
    // MIDI program changes asked for so far.
    std::atomic<std::uint32_t> m_programChangesAsked{0};
    // The last change of a parameter by the host or a learned controller,
    // and how many MIDI program changes had been asked for when it came:
    // the patch a program change asked for before it loads takes it, as if
    // the patch had been there at once.
    struct LaterChange
    {
        std::atomic<std::uint32_t> programChanges{0};
        std::atomic<float> value{0.0f};
        // Moves with every change, so that one made while it is read shows.
        std::atomic<std::uint64_t> stamp{0};
    };
    LaterChange m_laterChanges[kParameterCount];
    std::atomic<std::uint64_t> m_laterChangeStamps{0};
    // The last program switched to on the audio thread, for showSwitchedProgram:
    // MIDI bank << 8 | program, or -1 once shown; the image and the state
    // handler's generation, written under a sequence count (odd while they
    // are being written).
    std::atomic<int> m_switchedProgram{-1};
    std::atomic<const PatchImage*> m_switchedImage{nullptr};
    std::atomic<std::uint64_t> m_switchedGeneration{0};
    std::atomic<std::uint32_t> m_switchedSequence{0};
    SharedPrograms& m_sharedPrograms;
    // Real time: the MIDI after a program change the worker reads, until it
    // has been switched to (the worker has served as many changes as were
    // asked for when it began) or has been waited for too long.
    HeldEvents m_heldEvents;
    bool holding() const { return m_waitingForPatch || m_programDue; }
    bool m_waitingForPatch = false;
    // A fade before a program: the program plays at this place on the time
    // line.
    bool m_programDue = false;
    std::int64_t m_programDueAt = 0;
    // Whether voices may sound: the last block's voices, or notes begun in
    // this block before a program change.
    bool m_lastBlockSounded = false;
    bool m_notesBegunInBlock = false;
    std::uint32_t m_awaitedProgramChange = 0;
    // Where the wait began, on the time line below.
    std::int64_t m_holdingSince = 0;
    std::atomic<std::uint32_t> m_programChangesServed{0};
    // Samples processed since resuming: the held events' time line.
    std::int64_t m_processedFrames = 0;
    // While the worker loads a MIDI program change: the thread it loads on,
    // and the number of program changes asked for when it took the request.
    std::atomic<std::thread::id> m_programChangeLoader{};
    std::uint32_t m_programChangeLoading = 0;
    // The worker made a program change the host has not yet been told of.
    std::atomic<bool> m_hostDisplayPending{false};
    HostEvents m_hostEvents;
    float* m_mixBuffer = nullptr;
    // Four channels of a block: the double-precision path's inputs and
    // outputs, and the outputs rendered at an unsupported rate.
    float* m_scratch = nullptr;
    std::atomic<bool> m_rateSupported{true};
    // Per tick of a list of MIDI events: the place of each controller's last
    // event; see coalescingSlot. A tick sets the slot of each of its
    // controllers before it reads one, so the slots are never cleared, and
    // their pages take memory only once MIDI controllers come.
    std::int32_t m_lastControllerEvent[kCoalescingSlots];
    // The constructor's default rate builds no wave tables: the host's
    // own rate would replace them at once.
    bool m_opening = true;
    // The worker is to give the voices' buffers their memory, once this
    // many samples have been processed since resuming (0: not asked).
    static constexpr int kSamplesBeforeVoicePages = 2048;
    std::atomic<int> m_samplesBeforeVoicePages{0};
    // The worker is to make the tables of the edit state's user waves (see
    // prepareUserWaves): asked when it is asked for the voices' pages, so
    // that opening makes none. Not at a host's wave parameter: a host that
    // restores a patch by parameters sets the levels after the waves, and a
    // set of the old levels would be made while the blocks rebuild the new.
    std::atomic<bool> m_userWavesToPrepare{false};
    // The worker is to make the tables of the user waves that the patches
    // the process holds play, among the process's sets.
    std::atomic<bool> m_sharedWavesToPrepare{false};
    // Parts of the voices' buffers the worker is still to give memory to,
    // one part per turn, so that the echo's memory does not wait behind
    // them all.
    static constexpr int kVoicePageParts = 8;
    std::atomic<int> m_voicePagePartsLeft{0};
    // Audio thread: the block's releases did not all fit and everything was
    // released; a program frame on the keyboard lane is open.
    bool m_keyboardOverflow = false;
    bool m_programFrameOpen = false;
    const RoutingTable m_routingTable;
    // Read by parameter changes on any thread.
    std::atomic<std::int64_t> m_controlTickPhase{0};
    bool m_eventsProcessed = false;
    bool m_engineResting = false;
    std::atomic<bool> m_restAllowed{true};
    // Host samples rested through that the tempo object has not caught up on.
    std::int64_t m_restFrames = 0;
    bool m_transportRunning = false;
    std::int64_t m_groupMasks[kNumGroupMasks];
    float m_groupLevels[kNumGroups];
    std::atomic<std::int32_t> m_midiControllerMap[128];
    std::atomic<int> m_midiLearnTarget{-1};
    Configuration* m_pConfiguration = nullptr;
    std::uint64_t m_configurationClientId = 0;
};
