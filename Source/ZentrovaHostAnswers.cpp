/*
 * Answers the host's VST queries and calls for the plugin and keeps the editor in step with them.
 * Parameter reads and writes go through editParameter to the edit state held by m_stateHandler, so
 * an index isParameter rejects reads as 0 with empty texts. setParameter first updates the
 * MIDI-learn target, then the state, then the editor port. Chunks pass as XML through
 * m_stateHandler: saving fills the member m_chunk, while loading only wraps the host's bytes for
 * the read. The refresh methods push current values to the editor port whenever one is attached.
 */
#include "Source/Zentrova.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Source/editorport/EditorTags.h"
#include "Source/vst/AEffEditor.h"

namespace
{
constexpr char kVendor[] = "Vorlix";
constexpr VstInt32 kVendorVersion = 2;

// "vVstEvents" is a misspelling some hosts may have learnt to ask for.
const char* const kReceivedOrSent[] = {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "vVstEvents",
                                       "sendVstMidiEvent"};
} // namespace

ZentrovaParameter* Zentrova::editParameter(VstInt32 index)
{
    return isParameter(index) ? m_stateHandler.getEditState().getParameter(index) : nullptr;
}

// Texts of an index that is no parameter are empty.
void Zentrova::copyParameterText(VstInt32 index, char* text, void (ZentrovaParameter::*get)(char*) const)
{
    *text = 0;
    if (ZentrovaParameter* parameter = editParameter(index))
        (parameter->*get)(text);
}

void Zentrova::setParameter(VstInt32 index, float value)
{
    // Tags in the MIDI-learn range pick the learn target as their offset from kFirstMidiLearn, so
    // kFirstMidiLearn + 3 stores 3, and kMidiLearnOff stores -1. Release ordering lets a thread
    // that loads with acquire see the new target.
    if (index >= EditorTag::kFirstMidiLearn && index <= EditorTag::kLastMidiLearn)
        m_midiLearnTarget.store(index - EditorTag::kFirstMidiLearn, std::memory_order_release);
    else if (index == EditorTag::kMidiLearnOff)
        m_midiLearnTarget.store(-1, std::memory_order_release);
    // Any index isParameter rejects stops here, after the learn target has been updated.
    if (!isParameter(index))
        return;
    ZentrovaState& state = m_stateHandler.getEditState();
    // The flag is read before the change so that kPatchModified is sent only when this change
    // turns an unmodified state into a modified one.
    const bool wasModified = state.m_modified;
    state.setParameterValue(index, value, ControlLane::kHostParameter);
    // A state the engine does not play yet tells the editor nothing itself.
    if (!wasModified && state.m_modified && !state.m_isCurrent)
        setEditorParameter(EditorTag::kPatchModified, 1.0f);
    noteLaterChange(index, value, state, ControlLane::kHostParameter);
    if (index == Param::Osc1Waveform || index == Param::Osc2Waveform)
        prefaultUserWaves(state);
    parameterChanged(index);
    // The member pointer is read once into a local, so the null check and the call use the same
    // editor.
    if (EditorPort* editor = m_pEditorPort)
        editor->setParameter(index, value);
}

float Zentrova::getParameter(VstInt32 index)
{
    ZentrovaParameter* parameter = editParameter(index);
    return parameter ? parameter->getValue() : 0.0f;
}

void Zentrova::getParameterLabel(VstInt32 index, char* label)
{
    copyParameterText(index, label, &ZentrovaParameter::getLabel);
}

void Zentrova::getParameterDisplay(VstInt32 index, char* text)
{
    copyParameterText(index, text, &ZentrovaParameter::getDisplay);
}

void Zentrova::getParameterName(VstInt32 index, char* text)
{
    copyParameterText(index, text, &ZentrovaParameter::getName);
}

void Zentrova::getParameterDisplayName(VstInt32 index, char* text)
{
    copyParameterText(index, text, &ZentrovaParameter::getDisplayName);
}

void Zentrova::getParameterAltLabel(VstInt32 index, char* text)
{
    copyParameterText(index, text, &ZentrovaParameter::getAltLabel);
}

VstInt32 Zentrova::getChunk(void** data, bool isPreset)
{
    *data = nullptr;
    // The size is returned as a VstInt32, so a chunk above its maximum is refused just like a
    // failed write: the host then gets 0 and a null pointer.
    constexpr auto kLargestAnswer = static_cast<std::uint64_t>(std::numeric_limits<VstInt32>::max());
    if (!m_stateHandler.writeChunkXml(m_chunk, isPreset) || m_chunk.size > kLargestAnswer)
        return 0;
    *data = m_chunk.data;
    return static_cast<VstInt32>(m_chunk.size);
}

VstInt32 Zentrova::setChunk(void* data, VstInt32 byteSize, bool isPreset)
{
    if (!data || byteSize <= 0)
        return 0;
    ChunkBuffer chunk;
    chunk.attach(data, static_cast<std::uint64_t>(byteSize));
    bool read = false;
    try
    {
        read = m_stateHandler.readChunkXml(chunk, isPreset);
    }
    catch (const std::exception&)
    {
        // Out of memory on a huge chunk: the edit state stays as it was.
    }
    // The bytes stay the host's.
    chunk.detach();
    if (!read)
        return 0;
    // A loaded state flagged as not in the library is kept in the edit buffer before the display
    // is refreshed.
    if (m_stateHandler.getEditState().m_notInLibrary)
        holdInEditBuffer();
    updateDisplay();
    return 1;
}

bool Zentrova::getInputProperties(VstInt32 index, VstPinProperties* properties)
{
    // The pin count is the flavour's input count capped at kMaxInputs; with a count of 2, index 0
    // is the left pin flagged stereo and index 1 is the right pin.
    if (index < 0 || index >= std::min(m_flavour.numInputs, kMaxInputs))
        return false;
    if (index == 0)
    {
        copyHostString(properties->label, "Input Left", kVstMaxLabelLen);
        properties->flags = kVstPinIsActive | kVstPinIsStereo;
    }
    else
    {
        copyHostString(properties->label, "Input Right", kVstMaxLabelLen);
        properties->flags = kVstPinIsActive;
    }
    return true;
}

bool Zentrova::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    if (index < 0 || index >= kNumOutputs)
        return false;
    // Output labels count from 1, so index 0 becomes "Zentrova 1 Out".
    std::snprintf(properties->label, kVstMaxLabelLen, "Zentrova %1d Out", static_cast<int>(index + 1));
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool Zentrova::getEffectName(char* name)
{
    copyHostString(name, m_flavour.effectName, kVstMaxEffectNameLen);
    return true;
}

bool Zentrova::getVendorString(char* text)
{
    copyHostString(text, kVendor, kVstMaxVendorStrLen);
    return true;
}

bool Zentrova::getProductString(char* text)
{
    copyHostString(text, m_flavour.productString, kVstMaxProductStrLen);
    return true;
}

VstInt32 Zentrova::getVendorVersion()
{
    return kVendorVersion;
}

VstIntPtr Zentrova::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (index == fourCharCode("stCA") && value == fourCharCode("Whee"))
        return m_editor && m_editor->onWheel(opt) ? 1 : 0;
    if (index == fourCharCode("Vrlx"))
    {
        // The "gCtl" query is answered with -1, while "Draw" hands ptr to the editor port as the
        // area to draw and returns 0.
        if (value == fourCharCode("gCtl"))
            return -1;
        if (value == fourCharCode("Draw") && m_pEditorPort)
            m_pEditorPort->draw(static_cast<ERect*>(ptr));
    }
    return 0;
}

VstPlugCategory Zentrova::getPlugCategory()
{
    return m_flavour.isSynth ? kPlugCategSynth : kPlugCategEffect;
}

VstInt32 Zentrova::canDo(char* text)
{
    // A capability is claimed only on an exact, case-sensitive match with the list, and every
    // other request gets -1.
    for (const char* capability : kReceivedOrSent)
        if (std::strcmp(text, capability) == 0)
            return 1;
    return -1;
}

bool Zentrova::updateDisplay()
{
    refreshEditorDisplay();
    return AudioEffectX::updateDisplay();
}

void Zentrova::refreshEditorDisplay()
{
    if (EditorPort* editor = m_pEditorPort)
        for (VstInt32 i = 0; i < kNumParameters; ++i)
            editor->setParameter(i, getParameter(i));
}

void Zentrova::refreshEditorParameters()
{
    if (EditorPort* editor = m_pEditorPort)
        for (VstInt32 i = 0; i < Param::W1Fund; ++i)
            editor->setParameter(i, getParameter(i));
}

void Zentrova::refreshEditorHarmonics()
{
    if (EditorPort* editor = m_pEditorPort)
        for (VstInt32 i = Param::W1Fund; i <= kLastHarmonicLevel; ++i)
            editor->setParameter(i, getParameter(i));
}
