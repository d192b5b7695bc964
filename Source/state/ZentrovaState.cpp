/*
 * Keeps one patch for a plug-in instance: the stored normalised values, the name and chord lists,
 * and one parameter object per index that turns values into engine values and texts. Edits arrive
 * as host values, MIDI values or value texts; each one updates the stored value and the object.
 * checkSwitches then works out again the modes and ranges that some parameters take from others,
 * and passes changes to the owner only when the state is current. Patches come in and go out as
 * compressed XML chunks, which a read can match against the owner's library, as files through the
 * patch file handler, and as PatchImage copies that the audio thread can take without allocating.
 * Scratch states have no owner and are used to parse texts and print values without touching a
 * live state.
 */
#include "Source/state/ZentrovaState.h"

#include "Source/editorport/EditorTags.h"
#include "Source/parameters/FloatIntParameter.h"
#include "Source/parameters/FloatParameter.h"
#include "Source/parameters/ModalFloatParameter.h"
#include "Source/parameters/ParameterText.h"
#include "Source/patchtree/PatchTree.h"
#include "Source/queues/QueueLanes.h"
#include "Source/shared/Alerts.h"
#include "Source/shared/FileAccess.h"
#include "Source/state/PatchVersion.h"
#include "Source/state/Version1Conversion.h"
#include "Source/ticpp/ticpp.h"
#include "dsp/FilterConstants.h"
#include "patches/PatchFileHandler.h"
#include "patches/PatchFileIo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace
{
// Controller destinations below "Aux Amount" have a display mode each; with
// "Aux Amount" the mode follows the aux destination, from this mode on.
constexpr int kAuxAmountDestination = 6;
constexpr int kFirstAuxControllerMode = 5;

// Chunks of either flavour say so; the documents are shared across machines.
constexpr char kChunkPlatform[] = "mac_x86";

// The attribute as an integer; false when it is missing or not a number.
bool integerAttribute(const ticpp::Element& element, const char* name, int& value)
{
    // GetAttribute throws when the attribute is missing or its text does not convert, and the
    // catch turns both cases into false.
    try
    {
        element.GetAttribute(name, &value);
        return true;
    }
    catch (const ticpp::Exception&)
    {
        return false;
    }
}

// Accepts 0 to 127, the range of a MIDI data byte.
bool isMidiByte(int value)
{
    return value >= 0 && value < 128;
}

// The default patch with the audio input as its sound: the track as it
// comes while a key is held, one voice whatever the chord, through a filter
// that stays open whatever the key.
struct InputDefault
{
    int index;
    const char* text;
};
// These are applied over the defaults as texts through applyValueText, in this order, so each
// passes through the same parsing and switch rules as a value from a patch file.
const InputDefault kInputDefaults[] = {
    {Param::Osc1Waveform, "Audio Input"}, {Param::OscMix, "100"},           {Param::Function, "Mono"},
    {Param::KbdPitchToFilter, "0"},       {Param::FilterType, "HP 2 Pole"}, {Param::FilterFreq, "16"},
};

constexpr char kEmptyPatchName[] = "Empty";
// Far more same-named patches than any bank holds.
constexpr int kMaxNameSuffix = 10000;

// Reports this file's name with the caller's line, so each failing case in loadPatchFile can be
// told apart.
[[noreturn]] void throwNotAPatch(int line)
{
    throw FileAccess::Exception(FileAccess::Exception::kNotAPatch,
                                ticpp::Base::FormatMessage("Patch file is not valid", __FILE__, line, std::string()));
}

// Scratch states have no owner. An operation that needs one ends the process here instead of
// dereferencing null.
[[noreturn]] void ownerMissing(const char* operation, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: m_pZentrova (%s), file %s, line %d\n", operation, file, line);
    std::abort();
}
}

// Operations that reach the engine or the editor need the owning plug-in.
#define REQUIRE_OWNER(operation)                                                                                \
    do                                                                                                          \
    {                                                                                                           \
        if (!m_pZentrova)                                                                                       \
            ownerMissing(operation, __FILE__, __LINE__);                                                        \
    } while (0)

// Stored values and objects both start from the process-wide default record, and each object's
// default value comes from it too, so a host reset returns to that record.
ZentrovaState::ZentrovaState(ZentrovaStateOwner* owner)
    : m_patchData(DefaultPatchRecord::instance()), m_pZentrova(owner)
{
    // Room that takeImage fills without allocating.
    m_patchData.name.reserve(kNameRoom);
    createParameters(true);
    // Modes and ranges follow the default values from the start, so a new
    // state's texts already mean what its values mean.
    checkSwitches(-1, -1, true);
}

// An owner-less state used only for parsing and printing. Its objects are created but take no
// defaults, and nothing it runs may call the owner. Skipping the defaults also lets
// DefaultPatchRecord::instance build its record with one of these without calling itself.
ZentrovaState::ZentrovaState(Scratch) : m_pZentrova(nullptr)
{
    createParameters(false);
}

ZentrovaState::~ZentrovaState()
{
    for (std::unique_ptr<ZentrovaParameter>& parameter : m_parameters)
        parameter.reset();
}

void ZentrovaState::createParameters(bool withDefaults)
{
    for (int index = 0; index < kParameterCount; ++index)
        m_parameters[index] = createParameterObject(index);
    if (!withDefaults)
        return;
    const DefaultPatchRecord& record = DefaultPatchRecord::instance();
    for (int index = 0; index < kParameterCount; ++index)
    {
        m_parameters[index]->setDefaultValue(record.values[index]);
        m_parameters[index]->setValue(record.values[index]);
    }
}

// Returns null for an index outside 0..kParameterCount-1, so callers must check.
ZentrovaParameter* ZentrovaState::getParameter(int index) const
{
    if (index < 0 || index >= kParameterCount)
        return nullptr;
    return m_parameters[index].get();
}

void ZentrovaState::setParameterValue(int index, float value, int lane)
{
    if (index < 0 || index >= kParameterCount)
        return;
    // A host may send values beyond the range (or infinite ones): the patch
    // and the parameter objects only ever hold normalised values.
    value = std::clamp(value, 0.0f, 1.0f);
    // A host that repeats the value it just sent changes nothing and sends nothing, because the
    // difference is 0.
    float difference = std::fabs(m_patchData.values[index] - value);
    // A NaN difference fails this test too, so NaN is never stored.
    if (!(difference > 1e-7f))
        return;
    m_patchData.values[index] = value;
    EngineValue engineValue = m_parameters[index]->setValue(value);
    // Only the current state reaches the engine and the editor. Any other state just records the
    // edit and becomes modified.
    if (m_isCurrent)
    {
        REQUIRE_OWNER("setParameterValue");
        m_pZentrova->setPseudoParameter(lane, index, engineValue, 0);
        checkSwitches(index, lane, false);
        // The editor hears of the modified mark only on the first edit after the mark was cleared,
        // not on every value.
        if (!m_modified)
            m_pZentrova->setEditorParameter(EditorTag::kPatchModified, 1.0f);
    }
    m_modified = true;
}

// Unlike host values, there is no unchanged test here. setFromMidi gives the engine value and
// rewrites normalised in place from the stored value, and every call marks the state modified.
// deltaFrames is passed to the engine message and to checkSwitches.
void ZentrovaState::setParameterViaMidi(int index, int midiValue, std::int32_t deltaFrames)
{
    if (index < 0 || index >= kParameterCount)
        return;
    float normalised = m_patchData.values[index];
    EngineValue engineValue = m_parameters[index]->setFromMidi(midiValue, normalised);
    m_patchData.values[index] = normalised;
    m_modified = true;
    if (m_isCurrent)
    {
        REQUIRE_OWNER("setParameterViaMidi");
        m_pZentrova->setPseudoParameter(ControlLane::kBlockStart, index, engineValue, deltaFrames);
        checkSwitches(index, ControlLane::kBlockStart, false, deltaFrames);
    }
}

int ZentrovaState::getMidiValue(int index) const
{
    if (index < 0 || index >= kParameterCount)
        return 0;
    return m_parameters[index]->getMidiValue();
}

// Edits made before this call reach neither the engine nor the editor. The editor's modified mark
// is set from this state's own flag.
void ZentrovaState::setCurrent()
{
    REQUIRE_OWNER("setCurrent");
    m_isCurrent = true;
    m_pZentrova->setEditorParameter(EditorTag::kPatchModified, m_modified ? 1.0f : 0.0f);
}

// A null text gives an empty name. The library record takes the same name, and the name counts as
// given until a default patch or a chunk read clears that mark.
void ZentrovaState::setPatchName(const char* text)
{
    m_patchData.name = text ? text : "";
    m_patchInfo.name = m_patchData.name;
    m_nameGiven = true;
}

void ZentrovaState::setDefaultPatch(bool playsInput)
{
    // The objects too: the host's parameters, the engine and the next chunk
    // must all hold the patch the user hears.
    resetToDefaults();
    if (playsInput)
    {
        // Each override passes through parsing and the switch rules, so the new filter type resets
        // the separation's minimum just as a loaded patch would.
        for (const InputDefault& value : kInputDefaults)
            applyValueText(value.index, value.text);
    }
    // The patch is no longer a library patch: the record, program index and marks all start over,
    // and the record takes the default data's name.
    m_patchInfo = PatchInfo();
    m_patchInfo.name = m_patchData.name;
    m_nameGiven = false;
    m_modified = false;
    m_programIndex = 0;
    m_notInLibrary = false;
    m_empty = false;
}

// The object's engine value cut to an int, which the switch rules compare as a choice number.
int ZentrovaState::choiceOf(int index) const
{
    return static_cast<int>(m_parameters[index]->getEngineValue());
}

// Example: a sync value of 0.4 gives 0.4*10+0.5 = 4.5, cut to 4, which is above 3, so the rate
// goes into integer mode; 0.3 gives 3 and stays out of it. With lane -1 only the object changes;
// otherwise the rate's new engine value goes to the engine at time.
void ZentrovaState::syncLfoRate(int syncIndex, int rateIndex, int lane, std::int64_t time)
{
    // Integer mode (cycles per bar) from "Clock" on.
    int sync = static_cast<int>(m_parameters[syncIndex]->getValue() * 10.0f + 0.5f);
    auto* rate = static_cast<FloatIntParameter*>(m_parameters[rateIndex].get());
    rate->setIntMode(sync > 3);
    if (lane != -1)
    {
        REQUIRE_OWNER("checkSwitches");
        m_pZentrova->setPseudoParameter(lane, rateIndex, rate->getEngineValue(), time);
    }
}

// Destinations 0..5 are their own mode. With destination 6 the mode is the aux destination's
// choice plus 5, so an aux choice of 2 gives mode 7. Only the amount object's mode changes; its
// stored value stays.
void ZentrovaState::setModeFromDestination(int amountIndex, int destinationIndex)
{
    int destination = choiceOf(destinationIndex);
    int mode = destination < kAuxAmountDestination ? destination
                                                   : choiceOf(Param::AuxModDestination) + kFirstAuxControllerMode;
    static_cast<ModalFloatParameter*>(m_parameters[amountIndex].get())->setMode(mode);
}

// Index -1 runs every rule, as after a load; any other index runs only the rules that index
// drives. Lane -1 keeps every change inside the objects, and loading skips the chord memory rule
// so a patch that is read keeps both settings. The rules read object values, not stored ones, so
// callers must set the object first.
void ZentrovaState::checkSwitches(long index, int lane, bool loading, std::int64_t time)
{
    using namespace Param;
    auto triggers = [index](int trigger) { return index == trigger || index == -1; };

    if (triggers(TempoExternal))
        static_cast<FloatIntParameter*>(m_parameters[Tempo].get())
            ->setIntMode(m_parameters[TempoExternal]->getValue() >= 0.5f);
    if (triggers(LFO1Sync))
        syncLfoRate(LFO1Sync, LFO1Rate, lane, time);
    if (triggers(LFO2Sync))
        syncLfoRate(LFO2Sync, LFO2Rate, lane, time);
    if (triggers(FilterType))
    {
        // Separation below zero only means something for the dual modes.
        const float v = m_parameters[FilterType]->getValue();
        const bool dual = isDualMode(choiceOf(FilterType)) || std::isnan(v);
        static_cast<FloatParameter*>(m_parameters[FilterSep].get())->setMinimum(dual ? -24.0f : 0.0f);
    }
    // A controller aimed at aux amount takes its mode from the aux destination, so it has to
    // follow when that destination changes.
    if (triggers(AuxModDestination))
    {
        int destination = choiceOf(AuxModDestination);
        static_cast<ModalFloatParameter*>(m_parameters[AuxModAmount].get())->setMode(destination);
        static_cast<ModalFloatParameter*>(m_parameters[AuxModEnvelope].get())->setMode(destination);
        if (choiceOf(Controller1Dest) == kAuxAmountDestination)
            static_cast<ModalFloatParameter*>(m_parameters[Controller1Amount].get())
                ->setMode(destination + kFirstAuxControllerMode);
        if (choiceOf(Controller2Dest) == kAuxAmountDestination)
            static_cast<ModalFloatParameter*>(m_parameters[Controller2Amount].get())
                ->setMode(destination + kFirstAuxControllerMode);
    }
    if (triggers(Controller2Dest))
        setModeFromDestination(Controller2Amount, Controller2Dest);
    if (triggers(Controller1Dest))
        setModeFromDestination(Controller1Amount, Controller1Dest);
    if (triggers(ChordMemory) && !loading && m_parameters[ChordMemory]->getValue() > 0.5f)
    {
        // Chord memory and keyboard hold exclude each other; the stored
        // value of hold stays, so the patch still records it.
        m_parameters[KeyboardHold]->setValue(0.0f);
        // With a lane, the editor and the engine learn at once that hold is off; without one, only
        // the object changes.
        if (lane != -1)
        {
            REQUIRE_OWNER("checkSwitches");
            m_pZentrova->setEditorParameter(KeyboardHold, 0.0f);
            m_pZentrova->setPseudoParameter(lane, KeyboardHold, engineValueFromFloat(0.0f), time);
        }
    }
}

// The object gets the parsed value before checkSwitches runs, so the rules see it. No engine
// message is sent, because the lane is -1. Returns the parsed normalised value.
float ZentrovaState::applyValueText(int index, const std::string& text)
{
    ZentrovaParameter& parameter = *m_parameters[index];
    float value = parameter.valueFromText(text);
    parameter.setValue(value);
    checkSwitches(index, -1, false);
    m_patchData.values[index] = value;
    return value;
}

// Entry i of the built-in table is parsed as parameter i, in index order, so a switch rule driven
// by a lower index already applies when a later text is parsed.
void ZentrovaState::readBuiltInPatch()
{
    m_patchData = PatchData();
    for (int index = 0; index < kParameterCount; ++index)
        applyValueText(index, builtInDefaultText(index));
    setChordOrders();
}

// Also makes each parsed value that object's default, and names the data after the library
// record's name.
void ZentrovaState::loadDefaultPatch()
{
    readBuiltInPatch();
    m_patchData.name = m_patchInfo.name;
    for (int index = 0; index < kParameterCount; ++index)
        m_parameters[index]->setDefaultValue(m_patchData.values[index]);
}

// Parses in an owner-less scratch state, so it can run before any plug-in exists. The record is
// named Default.
DefaultPatchRecord ZentrovaState::readBuiltInDefaults()
{
    ZentrovaState scratch{Scratch{}};
    scratch.readBuiltInPatch();
    DefaultPatchRecord record{};
    for (int index = 0; index < kParameterCount; ++index)
        record.values[index] = scratch.m_patchData.values[index];
    copyText(record.name, "Default", sizeof record.name);
    return record;
}

void ZentrovaState::captureImage(PatchImage& image) const
{
    // Chords as they are, key pressures too: a copy of the patch would drop
    // those.
    image.data.name = m_patchData.name;
    {
        std::lock_guard<SpinLock> guard(m_patchData.chordsLock);
        std::copy(std::begin(m_patchData.chords), std::end(m_patchData.chords), std::begin(image.data.chords));
    }
    // Both the stored value and the object's value are kept, because a switch rule may hold an
    // object at another value, as with keyboard hold under chord memory.
    for (int index = 0; index < kParameterCount; ++index)
    {
        image.data.values[index] = static_cast<float>(m_patchData.values[index]);
        image.objectValues[index] = m_parameters[index]->getValue();
    }
    image.info = m_patchInfo;
    image.oscillatorWaves[0] = m_parameters[Param::Osc1Waveform]->getEngineValue();
    image.oscillatorWaves[1] = m_parameters[Param::Osc2Waveform]->getEngineValue();
    for (int index = 0; index < 2 * kHarmonicCount; ++index)
        image.harmonicLevels[index] = m_parameters[Param::W1Fund + index]->getEngineValue();
}

// Fills only storage that already exists. The objects take their captured values instead of values
// worked out again from the stored ones, and the library record is left to takeRecord. The marks
// clear as they would for a patch just read.
void ZentrovaState::takeImage(const PatchImage& image)
{
    for (int index = 0; index < kParameterCount; ++index)
    {
        m_parameters[index]->setValue(image.objectValues[index]);
        m_patchData.values[index] = static_cast<float>(image.data.values[index]);
    }
    // Modes and ranges follow the values, as a read leaves them.
    checkSwitches(-1, -1, true);
    {
        std::lock_guard<SpinLock> guard(m_patchData.chordsLock);
        std::copy(std::begin(image.data.chords), std::end(image.data.chords), std::begin(m_patchData.chords));
    }
    // The name too where it fits its room, so that the host never sees the
    // sound under another patch's name; a longer one follows with the record.
    if (image.data.name.size() <= m_patchData.name.capacity())
        m_patchData.name.assign(image.data.name);
    m_modified = false;
    m_notInLibrary = false;
    m_empty = false;
}

// The part of an image that may allocate: the library record and the full name, including a name
// too long for takeImage.
void ZentrovaState::takeRecord(const PatchImage& image)
{
    m_patchInfo = image.info;
    m_patchData.name = image.data.name;
}

// Prints from a scratch state set to the stored values, with its modes worked out again from them
// and loading set. The texts therefore describe the patch as stored, even where a live object is
// held elsewhere, and the live objects are left untouched.
std::vector<std::string> ZentrovaState::storedValueTexts() const
{
    ZentrovaState scratch{Scratch{}};
    for (int index = 0; index < kParameterCount; ++index)
        scratch.m_parameters[index]->setValue(m_patchData.values[index]);
    scratch.checkSwitches(-1, -1, true);
    std::vector<std::string> texts;
    texts.reserve(kParameterCount);
    for (int index = 0; index < kParameterCount; ++index)
        texts.push_back(scratch.m_parameters[index]->getValueText());
    return texts;
}

// Compares the patch XML without uuids: the same name, the same value texts, and the same chords
// when chord memory is on count as the same patch.
bool ZentrovaState::holdsSamePatch(const ZentrovaState& other) const
{
    return patchText() == other.patchText();
}

std::string ZentrovaState::patchText() const
{
    ticpp::Element root("zentrova");
    writePatchXml(root, false);
    TiXmlPrinter printer;
    root.Accept(&printer);
    return printer.Str();
}

bool ZentrovaState::writeChunkXml(ChunkBuffer& out, bool patchOnly) const
{
    return writeChunkXml(out, patchOnly, m_patchData.name);
}

// Each write stamps the root with a new uuid, so two chunks of one patch differ there. The patch
// element's library uuid is written only together with the status. Returns true when compression
// reports 0.
bool ZentrovaState::writeChunkXml(ChunkBuffer& out, bool patchOnly, const std::string& name) const
{
    REQUIRE_OWNER("writeChunkXml");
    ticpp::Document document;
    ticpp::Element root("zentrova");
    root.SetAttribute("version", kPatchVersion);
    root.SetAttribute("platform", std::string(kChunkPlatform));
    root.SetAttribute("uuid", uuidToString(generateUuid()));
    if (!patchOnly)
    {
        ticpp::Element status("status");
        status.SetAttribute("selected_bank", m_pZentrova->getCurrentBankAddress());
        status.SetAttribute("selected_patch", m_patchInfo.address);
        root.LinkEndChild(&status);
    }
    writePatchXml(root, !patchOnly, name);
    document.LinkEndChild(&root);

    TiXmlPrinter printer;
    document.Accept(&printer);
    return out.assignCompressed(printer.Str()) == 0;
}

void ZentrovaState::writePatchXml(ticpp::Element& parent, bool withUuid) const
{
    writePatchXml(parent, withUuid, m_patchData.name);
}

// Parameters are written by key in index order with their stored texts. Chords are written only
// when the stored chord memory value is above 0.5, so chords learnt while it is off are not saved.
void ZentrovaState::writePatchXml(ticpp::Element& parent, bool withUuid, const std::string& name) const
{
    ticpp::Element patch("patch");
    patch.SetAttribute("name", name);
    if (withUuid)
        patch.SetAttribute("uuid", uuidToString(m_patchInfo.uuid));

    const std::vector<std::string> texts = storedValueTexts();
    for (int index = 0; index < kParameterCount; ++index)
    {
        ticpp::Element parameter("parameter");
        parameter.SetAttribute("name", std::string(m_parameters[index]->getKey()));
        parameter.SetAttribute("value", texts[index]);
        patch.LinkEndChild(&parameter);
    }

    if (m_patchData.values[Param::ChordMemory] > 0.5f)
    {
        // Copies, taken at once while the engine may be learning a chord
        // into the lists, and walked in play order.
        KeyboardDescriptor lists[kMidiChannelCount];
        {
            std::lock_guard<SpinLock> guard(m_patchData.chordsLock);
            std::copy(std::begin(m_patchData.chords), std::end(m_patchData.chords), std::begin(lists));
        }
        ticpp::Element chords("chords");
        for (int channel = 0; channel < kMidiChannelCount; ++channel)
        {
            KeyboardDescriptor& list = lists[channel];
            if (list.isEmpty())
                continue;
            // Play order is set on the copy only; the live lists keep the order setChordOrders
            // gave them.
            list.setOrder(KeyboardDescriptor::kPlayOrder);
            ticpp::Element chord("chord");
            chord.SetAttribute("channel", channel);
            KeyboardDescriptor::Note note;
            bool more = list.getFirst(note);
            // Writes at most kNoteCount keys per chord, however long getNext keeps reporting more.
            for (int step = 0; more && step < KeyboardDescriptor::kNoteCount; ++step)
            {
                ticpp::Element key("key");
                key.SetAttribute("note", note.note);
                key.SetAttribute("velocity", note.velocity);
                key.SetAttribute("aftertouch", note.pressure);
                chord.LinkEndChild(&key);
                more = list.getNext(note.note, note);
            }
            chords.LinkEndChild(&chord);
        }
        patch.LinkEndChild(&chords);
    }
    parent.LinkEndChild(&patch);
}

// A chunk that does not parse, or holds no patch, leaves the state as it was except for the empty
// mark, and the call returns false. patchOnly skips the status element, resolve matches the patch
// against the library, and keepBank keeps the owner's current bank.
bool ZentrovaState::readChunkXml(const ChunkBuffer& chunk, bool patchOnly, bool resolve, bool keepBank)
{
    REQUIRE_OWNER("readChunkXml");
    ticpp::Document document;
    const ticpp::Element* root = nullptr;
    const ticpp::Element* patch = nullptr;
    try
    {
        document.Parse(inflateToString(chunk));
        root = document.FirstChildElement("zentrova", false);
        if (root)
            patch = root->FirstChildElement("patch", false);
    }
    catch (const ticpp::Exception&)
    {
        m_empty = true;
        return false;
    }
    // Nothing to read: the state stays exactly as it was, but for the mark.
    m_empty = patch == nullptr;
    if (!patch)
        return false;

    // The version chooses the legacy conversions that readPatchXml applies to old texts and aux
    // amounts.
    const int version = patchVersionNumber(root->GetAttribute("version"));
    if (!patchOnly)
    {
        if (const ticpp::Element* status = root->FirstChildElement("status", false))
            readStatusXml(*status, keepBank);
    }
    m_notInLibrary = false;
    m_nameGiven = false;
    // The patch as the chunk holds it, which a host loads as a preset.
    m_modified = false;
    readPatchXml(*patch, version);
    // Without resolving, the chunk's name attribute is never read: the data takes the name of the
    // record the state already holds.
    if (resolve)
        resolveLibraryPatch(*root, *patch);
    else
        m_patchData.name = m_patchInfo.name;
    return true;
}

// Missing attributes leave the bank and address as they were. The address is only stored in the
// record and is not looked up here.
void ZentrovaState::readStatusXml(const ticpp::Element& status, bool keepBank)
{
    std::string text;
    if (!keepBank && status.GetAttributeImp("selected_bank", &text))
        m_pZentrova->selectBank(text);
    if (status.GetAttributeImp("selected_patch", &text))
        m_patchInfo.address = text;
}

// Tries the root uuid, then the patch element's uuid, then the owner's match by content, and stops
// at the first hit. On a hit the whole record is replaced by the library's while the data keeps
// the chunk's name. On a miss the record keeps the last uuid tried, loses its address and is
// marked as not in the library.
void ZentrovaState::resolveLibraryPatch(const ticpp::Element& root, const ticpp::Element& patch)
{
    m_patchData.name = patch.GetAttribute("name");
    m_patchInfo.name = m_patchData.name;
    m_patchInfo.uuid = uuidFromString(root.GetAttribute("uuid"));
    PatchInfo found;
    bool inLibrary = m_pZentrova->findLibraryPatch(m_patchInfo.uuid, found);
    std::string patchUuid;
    if (!inLibrary && patch.GetAttributeImp("uuid", &patchUuid))
    {
        m_patchInfo.uuid = uuidFromString(patchUuid);
        inLibrary = m_pZentrova->findLibraryPatch(m_patchInfo.uuid, found);
    }
    // A program chunk names no library patch, yet may hold one unedited.
    if (!inLibrary)
        inLibrary = m_pZentrova->findListedPatch(*this, found);
    if (!inLibrary)
    {
        m_patchInfo.address.clear();
        m_programIndex = 0;
        m_notInLibrary = true;
        return;
    }
    m_patchInfo = found;
    m_programIndex = m_pZentrova->showLibraryPatch(found);
}

// Stored data and objects both return to the default record, and the switch rules run with loading
// set, so chord memory does not clear keyboard hold here.
void ZentrovaState::resetToDefaults()
{
    const DefaultPatchRecord& record = DefaultPatchRecord::instance();
    m_patchData = PatchData(record);
    for (int index = 0; index < kParameterCount; ++index)
        m_parameters[index]->setValue(record.values[index]);
    checkSwitches(-1, -1, true);
}

void ZentrovaState::readPatchXml(const ticpp::Element& patch, int version)
{
    // Objects and stored values start alike, so parameters the document
    // leaves out mean the same to the engine and to the next chunk.
    resetToDefaults();
    // If two objects shared a key, emplace would keep the lower index.
    std::unordered_map<std::string, int> indexOfKey;
    for (int index = 0; index < kParameterCount; ++index)
        indexOfKey.emplace(m_parameters[index]->getKey(), index);

    // Elements without a name or value, and unknown keys, are skipped. A key given twice ends with
    // the later value.
    for (const ticpp::Element* parameter = patch.FirstChildElement("parameter", false); parameter;
         parameter = parameter->NextSiblingElement("parameter", false))
    {
        std::string key, text;
        if (!parameter->GetAttributeImp("name", &key) || !parameter->GetAttributeImp("value", &text))
            continue;
        auto found = indexOfKey.find(key);
        if (found == indexOfKey.end())
            continue;
        const int index = found->second;
        applyValueText(index, convertLegacyValueText(key, text, version));
        // Older patches stored these three as plain numbers. The attribute is read again as a
        // float and converted, overriding the text just applied; a value that is not a number
        // keeps the result of that text.
        if (version < kNormalisedAuxAmountVersion &&
            (index == Param::AuxModAmount || index == Param::AuxModEnvelope || index == Param::AuxModWheel))
        {
            float stored = 0.0f;
            try
            {
                parameter->GetAttribute("value", &stored);
            }
            catch (const ticpp::Exception&)
            {
                continue;
            }
            const float value = legacyAuxAmountValue(stored);
            m_parameters[index]->setValue(value);
            m_patchData.values[index] = value;
        }
    }

    // Channels with no chord element keep the lists the defaults left. Chord orders are then set
    // from the stored arpeggio order.
    if (const ticpp::Element* chords = patch.FirstChildElement("chords", false))
        readChordsXml(*chords);
    setChordOrders();
}

// Each valid chord element clears its channel's list before adding keys, so a channel given twice
// keeps only the later one. Channels outside 0..kMidiChannelCount-1 are skipped.
void ZentrovaState::readChordsXml(const ticpp::Element& chords)
{
    for (const ticpp::Element* chord = chords.FirstChildElement("chord", false); chord;
         chord = chord->NextSiblingElement("chord", false))
    {
        int channel = -1;
        if (!integerAttribute(*chord, "channel", channel) || channel < 0 || channel >= kMidiChannelCount)
            continue;
        KeyboardDescriptor& list = m_patchData.chords[channel];
        list.clear();
        for (const ticpp::Element* key = chord->FirstChildElement("key", false); key;
             key = key->NextSiblingElement("key", false))
        {
            // Note and velocity must be 0..127. Aftertouch is optional and is 0 when absent, but
            // if it is present it must also be a valid byte, or the whole key is dropped.
            int note = -1, velocity = -1, aftertouch = 0;
            if (!integerAttribute(*key, "note", note) || !integerAttribute(*key, "velocity", velocity) ||
                !isMidiByte(note) || !isMidiByte(velocity))
                continue;
            std::string pressureText;
            if (key->GetAttributeImp("aftertouch", &pressureText) &&
                (!integerAttribute(*key, "aftertouch", aftertouch) || !isMidiByte(aftertouch)))
                continue;
            list.addNote(note, velocity, aftertouch);
        }
    }
}

// A stored arpeggio order below 0.5 orders the chords by pitch; any other value orders them by
// play order.
void ZentrovaState::setChordOrders()
{
    int order = m_patchData.values[Param::ArpeggioOrder] < 0.5f ? KeyboardDescriptor::kPitchOrder
                                                                : KeyboardDescriptor::kPlayOrder;
    for (KeyboardDescriptor& chord : m_patchData.chords)
        chord.setOrder(order);
}

// Old-format files are converted into this state. A chunk file is read as patch only, without a
// library lookup or a bank change. Any case that yields no patch throws kNotAPatch, and a loaded
// patch starts out unmodified.
void ZentrovaState::loadPatchFile(const std::string& path, int programInFile)
{
    ChunkBuffer buffer;
    Version1Patch program;
    switch (PatchFileHandler().loadPatch(path, buffer))
    {
    // A bank file uses programInFile; a single-program file is read from slot 0.
    case kLoadVersion1Bank:
        if (!Version1Patch::getProgram(buffer, programInFile, &program))
            throwNotAPatch(__LINE__);
        convertVersion1Patch(*this, program);
        break;
    case kLoadVersion1Program:
        if (!Version1Patch::getProgram(buffer, 0, &program))
            throwNotAPatch(__LINE__);
        convertVersion1Patch(*this, program);
        break;
    case kLoadBankChunk:
    case kLoadProgramChunk:
        // A file whose chunk holds no patch is as unusable as one that
        // cannot be read: it must not pass for the patch it names.
        if (!readChunkXml(buffer, true, false, false))
            throwNotAPatch(__LINE__);
        break;
    default:
        throwNotAPatch(__LINE__);
    }
    m_modified = false;
}

// Takes the format flags from the owner's patch file settings.
int ZentrovaState::savePatch(const std::vector<BankFolder>& folders, const std::string& name)
{
    REQUIRE_OWNER("savePatch");
    return savePatch(folders, name, m_pZentrova->getPatchFileSettings().formatFlags);
}

int ZentrovaState::savePatch(const std::vector<BankFolder>& folders, const std::string& name,
                             std::uint32_t formatFlags)
{
    REQUIRE_OWNER("savePatch");
    const ZentrovaStateOwner::PatchFileSettings settings = m_pZentrova->getPatchFileSettings();
    ChunkBuffer chunk;
    if (!writeChunkXml(chunk, true, name))
    {
        // Returns 1 here, counted as one file not written.
        showAlert("Patch Save Error", ("The patch " + name + " could not be compressed for saving\n").c_str());
        return 1;
    }
    // The count of files not written: callers must not retire or delete the
    // patch's other copies when it is not zero.
    return PatchFileHandler().savePatch(folders, name, chunk, formatFlags, settings.isEffect, settings.deleteOriginal);
}

// Converts each slot into this state and saves it under a name unique within the bank. The first
// slot that fails to read or save stops the loop and returns false, which leaves the earlier files
// written and this state holding the last program converted.
bool ZentrovaState::convertBank(const ChunkBuffer& bank, const std::vector<BankFolder>& folders,
                                std::uint32_t formatFlags)
{
    if (!Version1Patch::isBank(bank))
        return false;
    // Programs of one name would overwrite each other's files.
    const std::vector<std::string> names = Version1Patch::uniqueProgramFileNames(bank);
    for (int slot = 0; slot < Version1Patch::kBankPrograms; ++slot)
    {
        Version1Patch program;
        if (!Version1Patch::getProgram(bank, slot, &program))
            return false;
        convertVersion1Patch(*this, program);
        if (savePatch(folders, names[static_cast<std::size_t>(slot)], formatFlags) != 0)
            return false;
    }
    return true;
}

// Saves under the program's name, or Empty when it has none, and adds a suffix while the bank
// already holds that name: the first free of Name, Name(02), Name(03) and so on, where %02d gives
// Name(100) at n = 100. Returns false after kMaxNameSuffix tries or when any file is not written.
bool ZentrovaState::convertSinglePatch(const ChunkBuffer& data, const PatchTreeBranch& bank,
                                       std::uint32_t formatFlags)
{
    Version1Patch program;
    if (!Version1Patch::getProgram(data, 0, &program))
        return false;
    convertVersion1Patch(*this, program);
    const std::string base = m_patchData.name.empty() ? std::string(kEmptyPatchName) : m_patchData.name;
    std::string candidate = base;
    for (int n = 2; PatchTree::patchNameExists(bank, candidate); ++n)
    {
        if (n > kMaxNameSuffix)
            return false;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "(%02d)", n);
        candidate = base + suffix;
    }
    return savePatch(bank.getBankInfo().folders, candidate, formatFlags) == 0;
}
