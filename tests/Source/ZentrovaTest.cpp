// The plug-in as a host sees it, each deliverable's built library loaded
// through its exported entry point. What tells the two apart is checked
// with the instrument flavour.

#include "Source/shared/Utf8.h"
#include "patches/PatchFileHandler.h"
#include "patches/Uuid.h"
#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/PatchDocuments.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TimeBudget.h"
#include "tools/HostedPlugin.h"
#include "tools/MidiSequence.h"
#include "tools/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace
{
// Each test here runs once for each deliverable given by the instantiation below. `load()` builds
// a hosted instance from the parameter's library with no factory patches. The fixture's home
// exists before any load, so files a test writes under `home.path()` are in place when the
// instance reads its configuration and patch folders.
class ZentrovaPlugin : public ::testing::TestWithParam<Deliverable>
{
protected:
    // Without factory patches: a fresh instance lists no program but its
    // default patch.
    std::unique_ptr<HostedPlugin> load(int blockSize = 256) { return loadBarePlugin(GetParam(), blockSize); }

    TemporaryHome home;
};

// What the process writes to standard error while the object lives.
class StandardErrorCapture
{
public:
    // `std::tmpfile` may fail; `m_file` is then null, standard error is never redirected, and
    // `text()` answers an empty string.
    StandardErrorCapture() : m_file(std::tmpfile())
    {
        // Flushing first makes anything buffered before the capture go to the real standard error,
        // not into the file.
        std::fflush(stderr);
        // The duplicate keeps the original descriptor open so the destructor can put it back.
        m_saved = ::dup(STDERR_FILENO);
        if (m_file)
            ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        // Pending output is flushed into the file before the original descriptor is restored and
        // the file is closed.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        if (m_file)
            std::fclose(m_file);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    std::string text() const
    {
        // After `dup2`, standard error and the temporary file share one open file description and
        // so one offset. Flushing lands pending writes, and rewinding reads from the start.
        // Reading to the end leaves the shared offset at the end, so later writes append and
        // `text()` can be called again and again.
        std::fflush(stderr);
        std::string text;
        if (!m_file)
            return text;
        std::rewind(m_file);
        for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file))
            text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* m_file;
    int m_saved = -1;
};

// Counts occurrences that do not overlap: each search resumes after the whole match, so "aa" is
// found twice in "aaaa", not three times.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Well-formed UTF-8 with no C0 or C1 control character and no DEL.
bool isCleanText(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();)
    {
        // The lead byte alone fixes the sequence length. 0xC0 and 0xC1 are left out because they
        // could only start an overlong two-byte form, and leads from 0xF5 up could only reach past
        // 0x10FFFF. Continuation bytes (0x80 to 0xBF) as leads also give length 0 and fail.
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead < 0xE0)
            length = 2;
        else if (lead >= 0xE0 && lead < 0xF0)
            length = 3;
        else if (lead >= 0xF0 && lead < 0xF5)
            length = 4;
        if (length == 0 || at + length > text.size())
            return false;
        // A lead keeps `0x7F >> length` of its bits as payload: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. Each continuation byte then adds six bits.
        std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t i = 1; i < length; ++i)
        {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Indexed by length, this is the smallest value each form may carry. A three-byte sequence
        // decoding below 0x800 is overlong and fails. Surrogates are rejected, and so are C0
        // controls, DEL and C1 controls.
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000) || code < 0x20 ||
            (code >= 0x7F && code < 0xA0))
            return false;
        at += length;
    }
    return true;
}
} // namespace

// Every `TEST_P` below runs against both deliverables.
INSTANTIATE_FOR_BOTH_DELIVERABLES(ZentrovaPlugin);

TEST_P(ZentrovaPlugin, RecordAnnouncesThePlugin)
{
    auto plugin = load();
    const AEffect* record = plugin->effect();
    EXPECT_EQ(plugin->library().entryName(), "VSTPluginMain");
    EXPECT_EQ(record->magic, kEffectMagic);
    EXPECT_EQ(record->numPrograms, 128);
    EXPECT_EQ(record->numParams, 155);
    EXPECT_EQ(record->numOutputs, 2);
    const VstInt32 shared = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor;
    // The synth flag is masked out because it is what differs between the two deliverables; all
    // other flags must match exactly.
    EXPECT_EQ(record->flags & ~effFlagsIsSynth, shared);
    EXPECT_EQ(record->version, 1);
    EXPECT_EQ(record->ioRatio, 1.0f);
}

TEST_P(ZentrovaPlugin, AnswersItsVendorAndVersions)
{
    auto plugin = load();
    EXPECT_EQ(plugin->vendorString(), "Vorlix");
    EXPECT_EQ(plugin->dispatch(effGetVendorVersion), 2);
    EXPECT_EQ(plugin->dispatch(effGetVstVersion), 2400);
}

TEST_P(ZentrovaPlugin, CanDoAnswersForMidiInAndOutOnly)
{
    auto plugin = load();
    // Any query not granted answers -1, the empty string included.
    for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "vVstEvents", "sendVstMidiEvent"})
        EXPECT_EQ(plugin->canDo(yes), 1) << yes;
    for (const char* no : {"receiveVstTimeInfo", "bypass", ""})
        EXPECT_EQ(plugin->canDo(no), -1) << no;
}

TEST_P(ZentrovaPlugin, OutputPinsAreLabelledStereoPairs)
{
    auto plugin = load();
    VstPinProperties pin;
    // Only output pins 0 and 1 exist, each an active stereo pair. Index 2, one past the end, and
    // -1 both answer false.
    ASSERT_TRUE(plugin->pinProperties(false, 0, pin));
    EXPECT_STREQ(pin.label, "Zentrova 1 Out");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    ASSERT_TRUE(plugin->pinProperties(false, 1, pin));
    EXPECT_STREQ(pin.label, "Zentrova 2 Out");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_FALSE(plugin->pinProperties(false, 2, pin));
    EXPECT_FALSE(plugin->pinProperties(false, -1, pin));
}

TEST_P(ZentrovaPlugin, VendorSpecificAnswersTheMakerQueries)
{
    auto plugin = load();
    // Only the query code "gCtl" under this first maker code answers -1. Any other query, no query
    // at all, another maker code or no maker code answers 0.
    EXPECT_EQ(plugin->dispatch(effVendorSpecific, fourCharCode("Vrlx"), fourCharCode("gCtl")), -1);
    EXPECT_EQ(plugin->dispatch(effVendorSpecific, fourCharCode("Vrlx"), fourCharCode("Draw")), 0);
    EXPECT_EQ(plugin->dispatch(effVendorSpecific, fourCharCode("Vrlx"), 0), 0);
    EXPECT_EQ(plugin->dispatch(effVendorSpecific, fourCharCode("stCA"), fourCharCode("Whee"), nullptr, 1.0f), 0);
    EXPECT_EQ(plugin->dispatch(effVendorSpecific, 0, fourCharCode("gCtl")), 0);
}

TEST_P(ZentrovaPlugin, MakesNoHostCallBeforeTheEntryPointReturns)
{
    auto plugin = load();
    // Loading asks for the host's version; opening and setting the rate and
    // block size call nothing back.
    EXPECT_EQ(plugin->hostCalls(), (std::vector<VstInt32>{audioMasterVersion}));
}

// A resume is enough to ask the host for MIDI exactly once; the host calls logged by the load are
// cleared first so only the resume's calls count.
TEST_P(ZentrovaPlugin, AsksForMidiWhenResumed)
{
    auto plugin = load();
    plugin->clearHostCalls();
    plugin->resume();
    EXPECT_EQ(plugin->countHostCalls(audioMasterWantMidi), 1);
}

TEST_P(ZentrovaPlugin, SendsOneEventListPerBlockAndPlaysThePhrase)
{
    auto plugin = load(256);
    plugin->resume();
    plugin->clearHostCalls();
    const OfflineRenderer::Result result = OfflineRenderer::render(*plugin, MidiSequence::builtInPhrase(), 1.0);
    // One second at 48000 frames in blocks of 256 is 187.5 blocks, so 188 blocks are rendered. One
    // event list is sent to the host per block, hence the equal count.
    EXPECT_EQ(result.statistics.blocks(), 188);
    EXPECT_EQ(plugin->countHostCalls(audioMasterProcessEvents), result.statistics.blocks());
    // Only the patch re-sent by resume, echoed once on each mapped controller.
    EXPECT_EQ(plugin->midiEventsReceived(), 101);
    // One second of output at the renderer's rate; every sample must be finite, and the peak must
    // show the phrase was heard.
    ASSERT_EQ(result.left.size(), 48000u);
    float peak = 0.0f;
    for (std::size_t i = 0; i < result.left.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(result.left[i])) << i;
        ASSERT_TRUE(std::isfinite(result.right[i])) << i;
        peak = std::max({peak, std::fabs(result.left[i]), std::fabs(result.right[i])});
    }
    EXPECT_GT(peak, 0.01f);
}

TEST_P(ZentrovaPlugin, LargerBlocksThanAnnouncedAreRenderedWithinItsBuffers)
{
    // The instance is told 64-frame blocks and then handed 1000 frames in one call.
    auto plugin = load(64);
    plugin->resume();
    const int frames = 1000;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Outputs start as NaN, so any sample the instance leaves unwritten fails the checks below,
    // since every comparison with NaN is false. The constant 0.5 inputs must not make the output
    // loud.
    std::vector<float> left(frames, nan), right(frames, nan), inLeft(frames, 0.5f), inRight(frames, 0.5f);
    float* outputs[] = {left.data(), right.data()};
    float* inputs[] = {inLeft.data(), inRight.data()};
    plugin->clearHostCalls();
    plugin->effect()->processReplacing(plugin->effect(), inputs, outputs, frames);
    // Silence, but for what the effects' denormal guard leaves of it.
    for (int i = 0; i < frames; ++i)
    {
        ASSERT_LT(std::fabs(left[i]), 1e-12f) << i;
        ASSERT_LT(std::fabs(right[i]), 1e-12f) << i;
    }
    // 1000 frames in pieces of the announced 64 take 15 full pieces plus one of 40, 16 in all,
    // each sending one event list.
    EXPECT_EQ(plugin->countHostCalls(audioMasterProcessEvents), 16) << "1000 frames in blocks of 64";
}

TEST_P(ZentrovaPlugin, ProcessesBeforeAnyBlockSizeIsSet)
{
    TemporaryHome otherHome;
    // Build the instance by hand so that nothing is set before processing.
    PluginLibrary library(GetParam().libraryPath);
    // The lambda captures nothing, so it converts to the plain function pointer the entry point
    // takes. It answers only the version query.
    static auto host = [](AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
        return opcode == audioMasterVersion ? 2400 : 0;
    };
    AEffect* effect = library.entryPoint()(host);
    ASSERT_NE(effect, nullptr);
    // Outputs are prefilled with 1.0 so the zero checks prove the instance wrote both channels,
    // first and last sample, without any open, rate or block size.
    std::vector<float> left(3000, 1.0f), right(3000, 1.0f);
    float* outputs[] = {left.data(), right.data()};
    effect->processReplacing(effect, nullptr, outputs, 3000);
    EXPECT_EQ(left[2999], 0.0f);
    EXPECT_EQ(right[0], 0.0f);
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
}

// The wave tables wait for the host's rate; a host that only resumes, or only
// sets the block size, still hears its notes at the default rate.
TEST_P(ZentrovaPlugin, AHostThatSetsNoRateHearsItsNotes)
{
    PluginLibrary library(GetParam().bareLibraryPath);
    static auto host = [](AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
        return opcode == audioMasterVersion ? 2400 : 0;
    };
    // Once with only a resume and once with only a block size, each on a fresh instance from the
    // same library.
    for (const bool resume : {true, false})
    {
        AEffect* effect = library.entryPoint()(host);
        ASSERT_NE(effect, nullptr);
        if (resume)
            effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        else
            effect->dispatcher(effect, effSetBlockSize, 0, 64, nullptr, 0.0f);
        std::vector<VstMidiEvent> note = {midiEvent(0, 0x90, 69, 100)};
        std::vector<unsigned char> storage;
        effect->dispatcher(effect, effProcessEvents, 0, 0, eventList(note, storage), 0.0f);
        std::vector<float> left(64), right(64), silence(64, 0.0f);
        float* outputs[] = {left.data(), right.data()};
        float* inputs[] = {silence.data(), silence.data()};
        float peak = 0.0f;
        // 200 blocks of 64 frames, 12800 in all, give the note time to sound; only the left
        // channel's peak is checked.
        for (int block = 0; block < 200; ++block)
        {
            effect->processReplacing(effect, inputs, outputs, 64);
            for (float sample : left)
                peak = std::max(peak, std::fabs(sample));
        }
        EXPECT_GT(peak, 0.01f) << resume;
        EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    }
}

TEST_P(ZentrovaPlugin, HostIndicesOutsideTheRangesAnswerNothing)
{
    auto plugin = load();
    // -1 is below the range, 155 is one past the last of the 155 parameters, and 100000 is far
    // past it. Writes there change nothing, and reads answer zero or empty text.
    for (int index : {-1, 155, 100000})
    {
        EXPECT_EQ(plugin->getParameter(index), 0.0f);
        plugin->setParameter(index, 0.7f);
        EXPECT_EQ(plugin->getParameter(index), 0.0f);
        EXPECT_EQ(plugin->parameterName(index), "");
        EXPECT_EQ(plugin->parameterDisplay(index), "");
        EXPECT_EQ(plugin->parameterLabel(index), "");
    }
    char name[64] = "unchanged";
    EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, 128, 0, name), 0);
    EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, -1, 0, name), 0);
    // The buffer keeps its text: out-of-range program indices answer 0 and write nothing.
    EXPECT_STREQ(name, "unchanged");
    // Out-of-range program numbers are ignored, leaving the current program at 0.
    plugin->dispatch(effSetProgram, 0, 128);
    plugin->dispatch(effSetProgram, 0, -5);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 0);
}

TEST_P(ZentrovaPlugin, KeepsParameterValuesAndNamesUnusedPrograms)
{
    auto plugin = load();
    // Indices 0 and 154 are the first and last parameters; both keep the exact value set.
    plugin->setParameter(0, 0.25f);
    plugin->setParameter(154, 0.75f);
    EXPECT_EQ(plugin->getParameter(0), 0.25f);
    EXPECT_EQ(plugin->getParameter(154), 0.75f);
    char name[64];
    for (int program : {64, 127})
    {
        ASSERT_EQ(plugin->dispatch(effGetProgramNameIndexed, program, 0, name), 1);
        EXPECT_STREQ(name, "empty");
    }
    // The current program goes by the name of the patch that plays, as
    // hosts' menus expect.
    char current[64];
    ASSERT_EQ(plugin->dispatch(effGetProgramNameIndexed, 0, 0, name), 1);
    plugin->dispatch(effGetProgramName, 0, 0, current);
    EXPECT_STREQ(name, current);
    EXPECT_STREQ(name, "Default");
    // With no patch in the bank every program is an empty slot of its own.
    plugin->dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 5);
}

TEST_P(ZentrovaPlugin, LifecycleCallsInAnyOrderAreHarmless)
{
    {
        // The inner scope ends at once, so this instance is opened and closed with nothing in
        // between.
        auto plugin = load(); // opened, closed at once
    }
    auto plugin = load();
    plugin->dispatch(effOpen);
    plugin->dispatch(effOpen);
    plugin->dispatch(effMainsChanged, 0, 0);
    plugin->dispatch(effMainsChanged, 0, 0);
    plugin->resume();
    plugin->resume();
    plugin->suspend();
    plugin->dispatch(effSetBlockSize, 0, 128);
    plugin->dispatch(effSetBlockSize, 0, 512);
    plugin->dispatch(effSetBlockSize, 0, 0);
    // A zero block size and a zero rate are given last, yet rendering still yields 4800 frames, a
    // tenth of the 48000 frames per second the renderer gives.
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, 0.0f);
    plugin->dispatch(effEditClose);
    plugin->dispatch(effEditIdle);
    const OfflineRenderer::Result result = OfflineRenderer::render(*plugin, MidiSequence::builtInPhrase(), 0.1);
    EXPECT_EQ(result.left.size(), 4800u);
}

TEST_P(ZentrovaPlugin, EditorOpenWithoutAWindowAnswersZero)
{
    auto plugin = load();
    // The rectangle pointer starts as a non-null dummy, so the check after the call shows the
    // instance replaced it with its own rectangle.
    ERect* rect = reinterpret_cast<ERect*>(1);
    ASSERT_EQ(plugin->dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_GT(rect->right, 0) << "the layout's window size, known before any window";
    EXPECT_GT(rect->bottom, 0);
    // With no parent window the editor does not open and answers 0. Parameter changes, idle calls
    // and two closes afterwards must still be harmless.
    EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, nullptr), 0);
    plugin->setParameter(3, 0.5f);
    plugin->dispatch(effEditIdle);
    EXPECT_EQ(plugin->dispatch(effSetEditKnobMode, 0, 2), 1);
    plugin->dispatch(effEditClose);
    plugin->dispatch(effEditClose);
}

TEST_P(ZentrovaPlugin, ProgramNamesReachTheHostAsCleanText)
{
    // Whatever the patch files are called, on disk names may hold any byte.
    const std::string folder = home.path() + "/.local/share/Vorlix/Zentrova2/" + GetParam().patchFolder;
    std::filesystem::create_directories(folder);
    std::string accents;
    for (int i = 0; i < 12; ++i)
        accents += "\xC3\xA9";
    // Names with line feeds, tabs, bytes that are not UTF-8, escape and DEL, a control character
    // written as two bytes, an empty name (a file called only ".fxp"), and a name longer than the
    // 23-byte room.
    const std::vector<std::string> names = {"Line\nFeed", "Tab\tStop", "Latin\xE9\xFF", "Esc\x1B[1m\x7F",
                                            "\xC2\x85Next", "", "Long" + accents};
    for (const std::string& name : names)
    {
        ChunkBuffer chunk;
        // Each file gets a fresh UUID in the same one-patch document, so the files differ only in
        // their names.
        ASSERT_EQ(chunk.assignCompressed("<zentrova version=\"2.0\" platform=\"linux\" uuid=\"" +
                                         uuidToString(generateUuid()) +
                                         "\">\n<patch name=\"x\">\n<parameter name=\"FilterType\" "
                                         "value=\"Hi Pass\" />\n</patch>\n</zentrova>\n"),
                  0);
        ASSERT_EQ(PatchFileHandler::writeFxp(folder + "/" + name + ".fxp", "x", chunk, GetParam().isEffect), 0);
    }

    auto plugin = load();
    char text[64];
    int listed = 0, nameless = -1;
    for (int program = 0; program < 128; ++program)
    {
        ASSERT_EQ(plugin->dispatch(effGetProgramNameIndexed, program, 0, text), 1);
        EXPECT_TRUE(isCleanText(text)) << program << ": " << text;
        EXPECT_NE(text[0], 0) << program;
        // Under 24 bytes, so each name fits the program-name buffer with its terminator.
        EXPECT_LT(std::strlen(text), 24u);
        // Slots not named "empty" are counted; the count must equal the number of files, one
        // program for each.
        listed += std::string(text) != "empty" ? 1 : 0;
        if (std::string(text) == ".fxp")
            nameless = program;
    }
    EXPECT_EQ(listed, static_cast<int>(names.size()));

    // The file without a name is a patch of its own, not the default one.
    ASSERT_GE(nameless, 0) << "a file named only by its extension shows its file name";
    plugin->dispatch(effSetProgram, 0, nameless);
    plugin->dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, ".fxp");
    // The value parameter 0 takes from the file's patch shows the file's own patch is playing, not
    // the default.
    EXPECT_EQ(plugin->getParameter(0), 0.25f);
    // Named nothing by the host, it no longer goes by its file's name.
    char none[] = "";
    plugin->dispatch(effSetProgramName, 0, 0, none);
    plugin->dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "");

    char given[] = "Set\tBy\nHost";
    plugin->dispatch(effSetProgramName, 0, 0, given);
    plugin->dispatch(effGetProgramName, 0, 0, text);
    // Tab and line feed from the host each become a space.
    EXPECT_STREQ(text, "Set By Host");
}

TEST_P(ZentrovaPlugin, ALongProgramNameFromTheHostIsCutBetweenCharacters)
{
    // The room is 23 bytes; the 24th is the second byte of an accent.
    std::string accents;
    for (int i = 0; i < 12; ++i)
        accents += "\xC3\xA9";
    std::string given = "Long" + accents;
    auto plugin = load();
    plugin->dispatch(effSetProgramName, 0, 0, given.data());
    char text[64] = {};
    plugin->dispatch(effGetProgramName, 0, 0, text);
    // "Long" and 19 accent bytes fill the 23-byte room, but byte 23 would be the first byte of the
    // tenth accent. The cut falls back to 18 accent bytes, nine whole accents, 22 bytes in all.
    const std::string kept = "Long" + accents.substr(0, 18);
    EXPECT_EQ(std::string(text), kept);
    // The saved document must be valid UTF-8 and carry the cut name, not the one the host gave.
    const std::string document = chunkText(plugin->getChunk(true));
    EXPECT_TRUE(Utf8::isValid(document.data(), document.size()));
    EXPECT_NE(document.find("name=\"" + kept + "\""), std::string::npos);
}

TEST_P(ZentrovaPlugin, AConfigurationWithAByteOrderMarkKeepsItsSettings)
{
    const std::string file = home.path() + "/.config/com.vorlixworks.Zentrova2.sup";
    {
        std::ofstream out(file, std::ios::binary);
        // The file starts with a byte order mark and a blank line before its header.
        out << "\xEF\xBB\xBF\nZentrova Configuration File\n{Knob Mode}{Linear}\n{Flt Q}{71}\n"
               "{Midi Banks}{<bank><program midi=\"3\" path=\"FX/Pads/Warm\"/></bank>}\n";
    }
    // Builds and closes an instance at once. The file read afterwards must still hold all three
    // settings, so the mark did not make the configuration be taken as unreadable.
    load().reset();
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("{Knob Mode}{Linear}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("{Flt Q}{71}\n"), std::string::npos);
    EXPECT_NE(text.find("path=\"FX/Pads/Warm\""), std::string::npos);
}

TEST_P(ZentrovaPlugin, AConfigurationThatCannotBeReadIsToldOnceAndLeftAsItIs)
{
    // A folder where the file should be: read by no one, the superuser
    // included, like a file its user has no permission to read.
    const std::string preferences = home.path() + "/.config";
    const std::string file = preferences + "/com.vorlixworks.Zentrova2.sup";
    std::filesystem::create_directory(file);
    std::ofstream(file + "/inside") << "kept";
    // Kept loaded meanwhile, as a host keeps a library it has used.
    void* library = dlopen(GetParam().libraryPath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // Captures from here until the library is closed, covering all three instances.
    StandardErrorCapture errors;
    {
        auto first = load();
        EXPECT_NE(errors.text().find("Configuration Not Read\n" + file + " cannot be read"), std::string::npos)
            << "told as the first instance reads it: " << errors.text();
        auto second = load();
    }
    // A configuration made again finds the file as it was.
    load().reset();
    const std::string told = errors.text();
    dlclose(library);
    // Three instances read the unreadable file, yet its path appears in standard error only once.
    EXPECT_EQ(occurrences(told, file), 1u) << told;
    std::ifstream inside(file + "/inside");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(inside)), std::istreambuf_iterator<char>()), "kept");
    std::vector<std::string> beside;
    // The configuration folder must hold only the unreadable folder itself.
    for (const auto& entry : std::filesystem::directory_iterator(preferences))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"com.vorlixworks.Zentrova2.sup"}) << "no backup, no new file";
}

TEST_P(ZentrovaPlugin, APatchFolderOfTheWholeFileSystemDoesNotHoldCreation)
{
    // This deliverable's patch folder is "/": without bounds its scan,
    // made while the host creates the instance, never ends.
    const std::string key = GetParam().isEffect ? "FX Patch Folders" : "Inst Patch Folders";
    {
        std::ofstream configuration(home.path() + "/.config/com.vorlixworks.Zentrova2.sup", std::ios::trunc);
        // The file is truncated and holds only the header and a patch-folder entry for "/", under
        // the key for this deliverable's kind.
        configuration << "Zentrova Configuration File\n{" << key << "}{<folder name=\"Everything\" path=\"/\"/>}\n";
    }
    // Once without the cache, once with what the first close wrote.
    for (int round = 0; round < 2; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        auto plugin = load();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A guard against a scan without end only; the scan's bounds are
        // shown by what it visits (PatchFolderScanner's tests).
        EXPECT_LT(seconds, 60.0 * kTimeBudgetScale) << "round " << round;
        char name[64] = {};
        EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, 0, 0, name), 1);
        const OfflineRenderer::Result result = OfflineRenderer::render(*plugin, MidiSequence::builtInPhrase(), 0.1);
        EXPECT_EQ(result.left.size(), 4800u);
        // Closing the instance writes the folder cache the second round reads.
        plugin.reset();
        // The close cached the folders found: thousands of them.
        std::ifstream cache(home.path() + "/.local/share/Vorlix/Zentrova2/patchtree.bin", std::ios::ate);
        // The cache file is opened at its end, so `tellg` gives its size in bytes.
        EXPECT_GT(static_cast<long>(cache.tellg()), 10000L);
    }
}

namespace
{
VstIntPtr minimalHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The process's address space, in kB.
long addressSpaceKb()
{
    // Reads the Linux per-process status file and answers 0 if no "VmSize:" line is found.
    // `substr(7)` skips the label, and `std::stol` skips the spaces and stops before the unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    return 0;
}
} // namespace

TEST_P(ZentrovaPlugin, ALibraryLoadedAndUnloadedAgainAndAgainReturnsWhatItTook)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer runtime keeps a library loaded after dlclose";
#endif
    // The test host's loader keeps what it opened: in a process that ran
    // other tests of the library first, it can no longer be unloaded.
    if (void* loaded = dlopen(GetParam().libraryPath, RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose(loaded);
        GTEST_SKIP() << "the library was loaded for good by an earlier test of this process";
    }
    // As an in-process scanner does: open, play, close, unload.
    auto cycle = [&] {
        void* library = dlopen(GetParam().libraryPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
        AEffect* effect = entry(&minimalHost);
        ASSERT_NE(effect, nullptr);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        std::vector<float> left(256), right(256);
        float* buffers[] = {left.data(), right.data()};
        // One buffer pair serves as both input and output for eight blocks.
        for (int block = 0; block < 8; ++block)
            effect->processReplacing(effect, buffers, buffers, 256);
        effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        dlclose(library);
        // After `dlclose`, a `RTLD_NOLOAD` open must find nothing: the cycle really unloaded the
        // library.
        ASSERT_EQ(dlopen(GetParam().libraryPath, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stays loaded";
    };
    // Three cycles before measuring keep one-time growth of the process out of the comparison.
    for (int i = 0; i < 3; ++i)
        cycle();
    const long before = addressSpaceKb();
    for (int i = 0; i < 20; ++i)
        cycle();
    // Each cycle once kept a 2 MiB mapping.
    EXPECT_LT(addressSpaceKb() - before, 4096) << "kB more after 20 cycles";
}
