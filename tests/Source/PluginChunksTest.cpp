// The plug-in's state as host chunks, through the entry point: the document
// it writes for programs and banks, what it reads back (compressed or plain
// text), the conversions of older documents, and damaged or hostile input.

#include "Source/state/DefaultPatchRecord.h"
#include "Source/ticpp/ticpp.h"
#include "tests/support/PatchDocuments.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <locale>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Maps choice number index of count evenly spaced choices onto 0..1. For example, choice(7, 9) is
// 7 / 8 = 0.875. Count must be at least 2, since a count of 1 divides by zero.
float choice(int index, int count)
{
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

// The document a fresh instance writes for its patch: the built-in texts,
// with "0" where the built-in patch leaves a text empty.
std::string defaultPatchElement(const std::string& patchAttributes)
{
    // Builds the text with the writer's own indents and self-closing parameter lines, so that
    // whole documents can be compared as strings.
    std::string text = "    <patch " + patchAttributes + ">\n";
    // There are 155 keys in all. The first 107 come from the built-in record, and the other 48 are
    // harmonic levels: two waves of 24 each.
    for (int index = 0; index < 155; ++index)
    {
        std::string key, value = "0";
        // Named parameters take their built-in text. Harmonic levels keep "0".
        if (index < 107)
        {
            key = builtInDefaultPatch[index].key;
            if (*builtInDefaultPatch[index].text)
                value = builtInDefaultPatch[index].text;
        }
        else
        {
            // Index 131 gives wave 24 / 24 + 1 = 2 and harmonic 24 % 24 + 1 = 1, so the key is
            // "W2Fund". Index 108 gives "W1Hr02". The last index, 154, gives "W2Hr24".
            const int wave = (index - 107) / 24 + 1, harmonic = (index - 107) % 24 + 1;
            // The longest key, "W2Hr24", needs seven bytes with its terminator, so eight is
            // enough.
            char name[8];
            std::snprintf(name, sizeof name, harmonic == 1 ? "W%dFund" : "W%dHr%02d", wave, harmonic);
            key = name;
        }
        text += "        <parameter name=\"" + key + "\" value=\"" + value + "\" />\n";
    }
    return text + "    </patch>\n";
}

// Each test gets its own temporary home and a bare plug-in loaded from the deliverable it is run
// for.
class PluginChunks : public ::testing::TestWithParam<Deliverable>
{
protected:
    // Snapshot of all 155 normalized values in index order. Reads use it to show what changed and
    // what did not.
    std::vector<float> values()
    {
        std::vector<float> result;
        for (int index = 0; index < 155; ++index)
            result.push_back(plugin->getParameter(index));
        return result;
    }

    // Returns the program form (getChunk(true)) as document text, decoded by chunkText.
    std::string programText() { return chunkText(plugin->getChunk(true)); }

    // Reads a document given as plain text; answers the plug-in's result.
    VstIntPtr setDocument(const std::string& text, bool program = true)
    {
        // Passes the text as a plain, uncompressed chunk. The answer is 1 when the document was
        // read and 0 when it was refused.
        return plugin->setChunk(plainChunk(text), program);
    }

    // The value text the plug-in writes for a parameter key.
    std::string writtenValue(const std::string& key)
    {
        // Parses the plug-in's own program output and scans the patch's parameter elements for the
        // key. The root and patch lookups throw if those elements are absent. The parameter
        // lookups pass false, so they give null instead, and the loop ends cleanly.
        ticpp::Document document;
        document.Parse(programText());
        ticpp::Element* patch = document.FirstChildElement("zentrova")->FirstChildElement("patch");
        for (ticpp::Element* parameter = patch->FirstChildElement("parameter", false); parameter;
             parameter = parameter->NextSiblingElement("parameter", false))
            if (parameter->GetAttribute("name") == key)
                return parameter->GetAttribute("value");
        // Answering a fixed word rather than throwing makes a missing key show up as a plain
        // failed comparison.
        return "missing";
    }

    // Members are built in declaration order, so the temporary home is in place before the plug-in
    // loads.
    TemporaryHome home;
    std::unique_ptr<HostedPlugin> plugin = loadBarePlugin(GetParam());
};
} // namespace

// Every test below runs once for each deliverable.
INSTANTIATE_FOR_BOTH_DELIVERABLES(PluginChunks);

// A fresh instance with an empty library falls back to the default patch,
// named "Default".
TEST_P(PluginChunks, ProgramChunkOfAFreshInstanceIsTheDefaultPatch)
{
    const std::vector<unsigned char> chunk = plugin->getChunk(true);
    // This is an ASSERT rather than an EXPECT because the next line indexes the first byte.
    ASSERT_FALSE(chunk.empty());
    EXPECT_EQ(chunk[0], 0x78) << "a zlib stream";
    const std::string text = chunkText(chunk);
    // The regex is anchored at the start. It fixes the root tag's version and platform texts and
    // checks that the uuid has the 8-4-4-4-12 shape in uppercase hex.
    EXPECT_TRUE(std::regex_search(
        text, std::regex("^<zentrova version=\"609\" platform=\"mac_x86\" uuid=\"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                         "[0-9A-F]{4}-[0-9A-F]{12}\">\n")))
        << text.substr(0, 120);
    // Once withoutUuids has replaced each uuid with "U", the whole document must match. The
    // program form has no status element and no uuid on the patch.
    EXPECT_EQ(withoutUuids(text), "<zentrova version=\"609\" platform=\"mac_x86\" uuid=\"U\">\n" +
                                      defaultPatchElement("name=\"Default\"") + "</zentrova>\n");
}

TEST_P(PluginChunks, BankChunkAddsTheSelectionAndThePatchUuid)
{
    // Compared with the program form, the bank form adds a status element with empty selections
    // and gives the patch a uuid.
    const std::string text = chunkText(plugin->getChunk(false));
    EXPECT_EQ(withoutUuids(text), "<zentrova version=\"609\" platform=\"mac_x86\" uuid=\"U\">\n"
                                  "    <status selected_bank=\"\" selected_patch=\"\" />\n" +
                                      defaultPatchElement("name=\"Default\" uuid=\"U\"") + "</zentrova>\n");
}

TEST_P(PluginChunks, EveryChunkHasANewUuidButThePatchKeepsItsOwn)
{
    // Two bank chunks of the same unchanged instance. The root uuid differs between them, while
    // the patch uuid repeats.
    ticpp::Document first, second;
    first.Parse(chunkText(plugin->getChunk(false)));
    second.Parse(chunkText(plugin->getChunk(false)));
    EXPECT_NE(first.FirstChildElement()->GetAttribute("uuid"), second.FirstChildElement()->GetAttribute("uuid"));
    EXPECT_EQ(first.FirstChildElement()->FirstChildElement("patch")->GetAttribute("uuid"),
              second.FirstChildElement()->FirstChildElement("patch")->GetAttribute("uuid"));
}

TEST_P(PluginChunks, ChordsAreWrittenInPlayOrderOnlyWithChordMemory)
{
    // The input lists channel 3 before channel 0, includes a key without aftertouch, and has a
    // channel 9 chord with no keys.
    const std::string chords = "<chords>\n<chord channel=\"3\">\n"
                               "<key note=\"64\" velocity=\"100\" aftertouch=\"5\" />\n"
                               "<key note=\"60\" velocity=\"90\" />\n"
                               "<key note=\"67\" velocity=\"80\" aftertouch=\"127\" />\n</chord>\n"
                               "<chord channel=\"0\">\n<key note=\"1\" velocity=\"2\" aftertouch=\"3\" />\n</chord>\n"
                               "<chord channel=\"9\" />\n</chords>\n";
    // Pitch order for the lists, so the writer must walk them in play order.
    ASSERT_EQ(setDocument(patchDocument("609", {{"ChordMemory", "On"}, {"ArpeggioOrder", "Pitch"}}, chords)), 1);
    const std::string text = programText();
    // The output sorts chords by channel, drops the keyless chord, writes aftertouch "0" where it
    // was missing, and keeps keys 64, 60, 67 in play order even though ArpeggioOrder is Pitch.
    const std::string expected = "        <chords>\n"
                                 "            <chord channel=\"0\">\n"
                                 "                <key note=\"1\" velocity=\"2\" aftertouch=\"3\" />\n"
                                 "            </chord>\n"
                                 "            <chord channel=\"3\">\n"
                                 "                <key note=\"64\" velocity=\"100\" aftertouch=\"5\" />\n"
                                 "                <key note=\"60\" velocity=\"90\" aftertouch=\"0\" />\n"
                                 "                <key note=\"67\" velocity=\"80\" aftertouch=\"127\" />\n"
                                 "            </chord>\n"
                                 "        </chords>\n"
                                 "    </patch>\n";
    // On failure, the last 700 characters are printed, which is where the chords element sits.
    ASSERT_NE(text.find(expected), std::string::npos) << text.substr(text.size() - 700);
    // W2Hr24 is the last parameter, so the chords element must come after every parameter element.
    EXPECT_LT(text.find("name=\"W2Hr24\""), text.find("<chords>")) << "after the parameters";

    // Chord memory off: no chords element, although the lists hold notes.
    plugin->setParameter(41, 0.0f);
    EXPECT_EQ(programText().find("chords"), std::string::npos);
    // Switching it back on writes the same chords again, so the lists survived while they were
    // hidden.
    plugin->setParameter(41, 1.0f);
    EXPECT_NE(programText().find(expected), std::string::npos);
}

TEST_P(PluginChunks, ChordMemoryWithEmptyListsStillWritesItsElement)
{
    // With no chords ever read, chord memory alone makes the writer close the patch with an empty
    // self-closing element.
    plugin->setParameter(41, 1.0f);
    EXPECT_NE(programText().find("        <chords />\n    </patch>"), std::string::npos);
}

TEST_P(PluginChunks, ChunksRoundTripCompressedAndAsPlainText)
{
    // (index * 53) % 97 / 96 spreads the values over 0..1. For example, index 2 gives 106 % 97 =
    // 9, so 9 / 96 = 0.09375.
    for (int index = 0; index < 155; ++index)
        plugin->setParameter(index, static_cast<float>((index * 53) % 97) / 96.0f);
    // Reading the plug-in's own text snaps each value to what its written text reads as. After
    // that, exact equality holds across instances.
    ASSERT_EQ(setDocument(programText()), 1) << "settles every value on a text";
    const std::vector<float> settled = values();
    // Both the program form and the bank form are round-tripped.
    for (bool program : {true, false})
    {
        const std::vector<unsigned char> chunk = plugin->getChunk(program);
        const std::string text = chunkText(chunk);

        // A second temporary home is in place while the two receiving instances load.
        TemporaryHome otherHome;
        std::unique_ptr<HostedPlugin> compressed = loadBarePlugin(GetParam());
        // The chunk exactly as written, with its compressed bytes.
        ASSERT_EQ(compressed->setChunk(chunk, program), 1);
        std::unique_ptr<HostedPlugin> plain = loadBarePlugin(GetParam());
        // The same document handed over as plain text.
        ASSERT_EQ(plain->setChunk(plainChunk(text), program), 1);
        for (HostedPlugin* other : {compressed.get(), plain.get()})
        {
            // Both receivers must write the same document (uuids aside) and hold bit-equal values
            // and identical display texts.
            EXPECT_EQ(withoutUuids(chunkText(other->getChunk(program))), withoutUuids(text));
            for (int index = 0; index < 155; ++index)
            {
                EXPECT_EQ(other->getParameter(index), settled[index]) << index;
                EXPECT_EQ(other->parameterDisplay(index), plugin->parameterDisplay(index)) << index;
            }
        }
    }
}

TEST_P(PluginChunks, ParametersShowTheChunkBeforeAnyBlock)
{
    // The instance is resumed, but no block is processed, so every check below sees the read
    // before any rendering.
    plugin->resume();
    TemporaryHome otherHome;
    std::unique_ptr<HostedPlugin> source = loadBarePlugin(GetParam());
    // 0.875 on filter type is a dual filter, shown as "LP // HP".
    source->setParameter(0, choice(7, 9));
    source->setParameter(8, 0.5f);
    // Clock source 0 is Internal, so the tempo of 1.0 shows as "768" with the label "bpm".
    source->setParameter(42, 0.0f);
    source->setParameter(18, 1.0f);
    // Clearing the record first lets the count cover only the calls made during this read, which
    // must be exactly one display update.
    plugin->clearHostCalls();
    ASSERT_EQ(plugin->setChunk(source->getChunk(true), true), 1);
    EXPECT_EQ(plugin->countHostCalls(audioMasterUpdateDisplay), 1);
    EXPECT_EQ(plugin->getParameter(0), choice(7, 9));
    EXPECT_EQ(plugin->parameterDisplay(0), "LP // HP");
    EXPECT_EQ(plugin->parameterDisplay(8), "-27.0");
    EXPECT_EQ(plugin->parameterDisplay(18), "768");
    EXPECT_EQ(plugin->parameterLabel(18), "bpm");
    // Separation was left at its default on the source. Under the dual filter it reads in a
    // different range than the "19.4" it shows under Low Pass, while its raw value stays equal to
    // the source's.
    EXPECT_EQ(plugin->parameterDisplay(3), "14.8") << "separation read in the dual filter's range";
    EXPECT_EQ(plugin->getParameter(3), source->getParameter(3));
}

TEST_P(PluginChunks, TheLastOfTwoChunksWins)
{
    // Two reads in a row. The second filter type must show at once.
    ASSERT_EQ(setDocument(patchDocument("609", {{"FilterType", "Hi Pass"}})), 1);
    ASSERT_EQ(setDocument(patchDocument("609", {{"FilterType", "LP 2 Pole"}})), 1);
    EXPECT_EQ(plugin->parameterDisplay(0), "LP 2 Pole");
    // A rendered block after the reads must not bring back the first read's value.
    plugin->resume();
    // An empty MIDI list and silent 256-frame stereo buffers are enough to run one block.
    std::vector<VstMidiEvent> none;
    std::vector<float> left(256), right(256), inLeft(256), inRight(256);
    float* outputs[] = {left.data(), right.data()};
    float* inputs[] = {inLeft.data(), inRight.data()};
    plugin->processBlock(none, inputs, outputs, 256);
    EXPECT_EQ(plugin->parameterDisplay(0), "LP 2 Pole");
}

TEST_P(PluginChunks, ParametersTheDocumentLeavesOutTakeTheirDefaults)
{
    // Both values are moved away from their defaults first, so the checks show that the read reset
    // them.
    plugin->setParameter(2, 0.1f);
    plugin->setParameter(107, 1.0f);
    ASSERT_EQ(setDocument(patchDocument("609", {{"FilterType", "Hi Pass"}})), 1);
    // Filter frequency goes back to the default record's value, shown as "1593". The first
    // harmonic level goes back to 0.
    EXPECT_EQ(plugin->getParameter(2), DefaultPatchRecord::instance().values[2]);
    EXPECT_EQ(plugin->parameterDisplay(2), "1593");
    EXPECT_EQ(plugin->getParameter(107), 0.0f);
    // The writer gives frequency two decimals, while its display has none.
    EXPECT_EQ(writtenValue("FilterFreq"), "1593.00");
    EXPECT_EQ(writtenValue("FilterType"), "Hi Pass");
}

TEST_P(PluginChunks, PatchNameComesFromTheDocument)
{
    // The name arrives with an XML entity. The program name is the decoded text, and the writer
    // escapes it again.
    ASSERT_EQ(setDocument(patchDocument("609", {}, "", "Warm &amp; Wide")), 1);
    // A zeroed 32-byte buffer, so the name is terminated even if the plug-in writes fewer bytes.
    char name[32] = {};
    plugin->dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Warm & Wide");
    EXPECT_NE(programText().find("<patch name=\"Warm &amp; Wide\">"), std::string::npos);
}

TEST_P(PluginChunks, WritingShowsStoredValuesAndLeavesLiveOnesAlone)
{
    plugin->setParameter(40, 1.0f);
    plugin->setParameter(41, 1.0f); // chord memory switches the live hold off
    // Parameter 40 is keyboard hold. Turning chord memory on has already switched its live value
    // off.
    ASSERT_EQ(plugin->getParameter(40), 0.0f);
    // The document still carries the stored "On", and writing it leaves the live value at 0.
    EXPECT_EQ(writtenValue("KeyboardHold"), "On");
    EXPECT_EQ(plugin->getParameter(40), 0.0f);
    EXPECT_EQ(plugin->parameterDisplay(40), "Off");
}

TEST_P(PluginChunks, UnreadableChunksChangeNothingAndAnswerZero)
{
    // Moves two parameters off their defaults and records values and text. Each refused chunk must
    // then leave all of them as they were.
    plugin->setParameter(0, choice(5, 9));
    plugin->setParameter(130, 0.5f);
    const std::vector<float> before = values();
    const std::string written = withoutUuids(programText());
    // In order: empty; a single zero byte; bytes that are neither a compressed stream nor XML;
    // text that is not XML; unclosed elements; a foreign root; a root without a patch; a status
    // element without a patch; and a compressed root with nothing inside.
    const std::vector<std::vector<unsigned char>> unreadable = {
        {},
        {0},
        {'x', 'y', 'z'},
        plainChunk("not xml at all"),
        plainChunk("<zentrova version=\"609\"><patch name=\"a\">"),
        plainChunk("<other><patch name=\"a\" /></other>"),
        plainChunk("<zentrova version=\"609\" />"),
        plainChunk("<zentrova version=\"609\"><status selected_bank=\"B/\" /></zentrova>"),
        compressedChunk("<zentrova version=\"609\"></zentrova>"),
    };
    plugin->clearHostCalls();
    // Every case is tried in both program and bank form.
    for (const std::vector<unsigned char>& chunk : unreadable)
        for (bool program : {true, false})
            EXPECT_EQ(plugin->setChunk(chunk, program), 0);
    // A set-chunk call with a size of 100 but a null pointer is also refused with 0.
    EXPECT_EQ(plugin->dispatch(effSetChunk, 1, 100, nullptr), 0);
    // No refused chunk may ask the host to redraw.
    EXPECT_EQ(plugin->countHostCalls(audioMasterUpdateDisplay), 0);
    EXPECT_EQ(values(), before);
    EXPECT_EQ(withoutUuids(programText()), written);
}

TEST_P(PluginChunks, ATruncatedCompressedChunkIsUnreadable)
{
    const std::vector<unsigned char> chunk = plugin->getChunk(true);
    // Keeps only the first half of the compressed bytes. The stream ends early, so the read must
    // be refused instead of taking a partial document.
    const std::vector<unsigned char> cut(chunk.begin(), chunk.begin() + static_cast<long>(chunk.size() / 2));
    EXPECT_EQ(plugin->setChunk(cut, true), 0);
}

TEST_P(PluginChunks, DamagedPartsOfAReadableChunkAreSkipped)
{
    // Every chord except channel 2 has a bad channel: 16, -1, a non-number, a missing channel, or
    // one too large for any integer. Within channel 2, only the last key survives. The others
    // carry a note outside 0..127, a velocity of 128 or -5, a missing note or velocity, or an
    // aftertouch of 300 or a non-number.
    const std::string chords = "<chords>\n"
                               "<chord channel=\"16\"><key note=\"60\" velocity=\"1\" /></chord>\n"
                               "<chord channel=\"-1\"><key note=\"61\" velocity=\"1\" /></chord>\n"
                               "<chord channel=\"x\"><key note=\"62\" velocity=\"1\" /></chord>\n"
                               "<chord><key note=\"63\" velocity=\"1\" /></chord>\n"
                               "<chord channel=\"99999999999999\"><key note=\"64\" velocity=\"1\" /></chord>\n"
                               "<chord channel=\"2\">\n"
                               "<key note=\"128\" velocity=\"1\" />\n"
                               "<key note=\"-1\" velocity=\"1\" />\n"
                               "<key note=\"70\" velocity=\"128\" />\n"
                               "<key note=\"71\" velocity=\"-5\" />\n"
                               "<key note=\"72\" />\n"
                               "<key velocity=\"3\" />\n"
                               "<key note=\"73\" velocity=\"4\" aftertouch=\"300\" />\n"
                               "<key note=\"74\" velocity=\"5\" aftertouch=\"x\" />\n"
                               "<key note=\"75\" velocity=\"6\" aftertouch=\"7\" />\n"
                               "</chord>\n</chords>\n";
    // Damaged parameters are mixed with good ones: an unknown name, an empty name and value, a
    // parameter without a value, and one without a name. They are followed by a valid OscMix of
    // 20.
    const std::string document = patchDocument("609",
                                               {{"ChordMemory", "On"},
                                                {"NoSuchParameter", "1"},
                                                {"FilterType", "Bnd Pass"},
                                                {"", ""}},
                                               "<parameter name=\"Volume\" />\n<parameter value=\"1\" />\n"
                                               "<parameter name=\"OscMix\" value=\"20\" />\n" +
                                                   chords);
    ASSERT_EQ(setDocument(document), 1);
    // The good values on either side of the damaged ones are read.
    EXPECT_EQ(plugin->parameterDisplay(0), "Bnd Pass");
    EXPECT_EQ(plugin->parameterDisplay(48), " 20/ 80") << "reading goes on after a damaged parameter";
    // Volume had no value, so it keeps its default text.
    EXPECT_EQ(plugin->parameterDisplay(8), "-1.6");
    const std::string text = programText();
    const std::size_t chordsAt = text.find("<chords>");
    ASSERT_NE(chordsAt, std::string::npos);
    // Compares the whole tail from the chords element to the end of the document, so no dropped
    // chord or key may reappear.
    EXPECT_EQ(text.substr(chordsAt), "<chords>\n"
                                     "            <chord channel=\"2\">\n"
                                     "                <key note=\"75\" velocity=\"6\" aftertouch=\"7\" />\n"
                                     "            </chord>\n"
                                     "        </chords>\n"
                                     "    </patch>\n"
                                     "</zentrova>\n");
}

TEST_P(PluginChunks, AChannelGivenTwiceKeepsTheLaterChord)
{
    // Two chords on channel 5. The later one replaces the earlier one entirely rather than adding
    // to it.
    const std::string chords = "<chords><chord channel=\"5\"><key note=\"40\" velocity=\"1\" /></chord>"
                               "<chord channel=\"5\"><key note=\"41\" velocity=\"2\" /></chord></chords>";
    ASSERT_EQ(setDocument(patchDocument("609", {{"ChordMemory", "On"}}, chords)), 1);
    const std::string text = programText();
    EXPECT_EQ(text.find("note=\"40\""), std::string::npos);
    // The later key is written with the default aftertouch of 0.
    EXPECT_NE(text.find("<key note=\"41\" velocity=\"2\" aftertouch=\"0\" />"), std::string::npos);
}

TEST_P(PluginChunks, ReadingGivesEveryChordTheArpeggioOrder)
{
    // Keys in play order 64, 60, 67 come back in that order whatever the
    // order of the list, and a second read starts from empty lists.
    const std::string chords = "<chords><chord channel=\"0\"><key note=\"64\" velocity=\"1\" />"
                               "<key note=\"60\" velocity=\"1\" /><key note=\"67\" velocity=\"1\" /></chord></chords>";
    // Under both arpeggio orders, the keys must come back in play order: 64, 60, 67.
    for (const char* order : {"Play", "Pitch"})
    {
        ASSERT_EQ(setDocument(patchDocument("609", {{"ChordMemory", "On"}, {"ArpeggioOrder", order}}, chords)), 1);
        const std::string text = programText();
        EXPECT_LT(text.find("note=\"64\""), text.find("note=\"60\"")) << order;
        EXPECT_LT(text.find("note=\"60\""), text.find("note=\"67\"")) << order;
    }
    // A document without a chords element clears the lists left by the previous read.
    ASSERT_EQ(setDocument(patchDocument("609", {{"ChordMemory", "On"}})), 1);
    EXPECT_EQ(programText().find("<key"), std::string::npos);
}

TEST_P(PluginChunks, ControllerAmountWasAPercentageBefore392)
{
    // Before version 392, "50" is a percentage. It becomes 0.75, which shows as "50".
    ASSERT_EQ(setDocument(patchDocument("391", {{"Controller1Amount", "50"}, {"Controller2Amount", "50"}})), 1);
    EXPECT_EQ(plugin->getParameter(97), 0.75f);
    EXPECT_EQ(plugin->parameterDisplay(97), "50");
    EXPECT_EQ(plugin->getParameter(100), 0.75f);
    EXPECT_EQ(plugin->parameterDisplay(100), "50");
    // From version 392 the text is the amount itself. "0.5" would give 0.75, and "50" lies past
    // the top, so it ends at 1.0.
    ASSERT_EQ(setDocument(patchDocument("392", {{"Controller1Amount", "50"}})), 1);
    EXPECT_EQ(plugin->getParameter(97), 1.0f);
}

TEST_P(PluginChunks, GlideSpreadWasANumberBefore374)
{
    // Each boundary is probed from both sides. Below 0.9 is Off, 0.9 up to below 4.15 is Mild, and
    // 4.15 and above is Wild.
    const std::pair<const char*, const char*> spreads[] = {
        {"0.0", "Off"}, {"0.89", "Off"}, {"0.9", "Mild"}, {"4.14", "Mild"}, {"4.15", "Wild"}, {"6.5", "Wild"}};
    for (const auto& [spread, shown] : spreads)
    {
        ASSERT_EQ(setDocument(patchDocument("373", {{"GlideSpread", spread}})), 1);
        EXPECT_EQ(plugin->parameterDisplay(104), shown) << spread;
    }
    // From version 374 the text must name a choice. A number matches none and falls back to Off.
    ASSERT_EQ(setDocument(patchDocument("374", {{"GlideSpread", "2.0"}})), 1);
    EXPECT_EQ(plugin->parameterDisplay(104), "Off") << "no choice reads 2.0";
    ASSERT_EQ(setDocument(patchDocument("374", {{"GlideSpread", "Mild"}})), 1);
    EXPECT_EQ(plugin->parameterDisplay(104), "Mild");
}

TEST_P(PluginChunks, LfoSourcesWereNamedBefore290)
{
    // Before version 290 the sources were named. "1" means all LFO 1, "2" means all LFO 2, and
    // "1+2" is an even split.
    ASSERT_EQ(setDocument(patchDocument("289", {{"LFOtoPitchSource", "1"}, {"LFOtoFilterSource", "1+2"}})), 1);
    EXPECT_EQ(plugin->parameterDisplay(67), "100/  0");
    EXPECT_EQ(plugin->parameterDisplay(70), " 50/ 50");
    ASSERT_EQ(setDocument(patchDocument("289", {{"LFOtoPitchSource", "2"}})), 1);
    EXPECT_EQ(plugin->parameterDisplay(67), "  0/100");
    // From version 290 the same text is parsed as a number.
    ASSERT_EQ(setDocument(patchDocument("290", {{"LFOtoPitchSource", "1+2"}})), 1);
    EXPECT_EQ(plugin->getParameter(67), 0.01f) << "read as the number 1";
}

TEST_P(PluginChunks, UnisonModesGotVoiceCountsIn609)
{
    ASSERT_EQ(setDocument(patchDocument("608", {{"UnisonMode", "Poly A"}})), 1);
    EXPECT_EQ(plugin->parameterDisplay(94), "Poly 4Vc");
    ASSERT_EQ(setDocument(patchDocument("2.0.0.608M", {{"UnisonMode", "Poly B 6Vc"}})), 1);
    EXPECT_EQ(plugin->parameterDisplay(94), "Poly 6Vc");
    ASSERT_EQ(setDocument(patchDocument("609", {{"UnisonMode", "Poly A"}})), 1);
    EXPECT_EQ(plugin->parameterDisplay(94), "Off") << "no choice reads Poly A";
}

TEST_P(PluginChunks, AuxAmountsSpannedSevenUnitsBefore285)
{
    // Before version 285, the amounts spanned -7..7 and map linearly to 0..1. So -7 gives 0, 0
    // gives 0.5, 3.5 gives 10.5 / 14 = 0.75, and 7 gives 1.
    const std::pair<const char*, float> amounts[] = {{"-7", 0.0f}, {"7", 1.0f}, {"0", 0.5f}, {"3.5", 0.75f}};
    for (const auto& [amount, value] : amounts)
    {
        ASSERT_EQ(setDocument(patchDocument(
                      "284", {{"AuxModAmount", amount}, {"AuxModEnvelope", amount}, {"AuxModWheel", amount}})),
                  1);
        EXPECT_FLOAT_EQ(plugin->getParameter(72), value) << amount;
        EXPECT_FLOAT_EQ(plugin->getParameter(73), value) << amount;
        EXPECT_FLOAT_EQ(plugin->getParameter(76), value) << amount;
    }
    // From version 285 the text is already on today's scale, where 0.5 gives the same 0.75.
    ASSERT_EQ(setDocument(patchDocument("285", {{"AuxModAmount", "0.5"}})), 1);
    EXPECT_FLOAT_EQ(plugin->getParameter(72), 0.75f);
    // Reading goes on after the bad amount, so the filter type that follows is still read.
    ASSERT_EQ(setDocument(patchDocument("284", {{"AuxModAmount", "abc"}, {"FilterType", "Hi Pass"}})), 1);
    EXPECT_FLOAT_EQ(plugin->getParameter(72), 0.5f) << "not a number: the text as today reads it";
    EXPECT_EQ(plugin->parameterDisplay(0), "Hi Pass");
}

TEST_P(PluginChunks, DocumentsWithoutAVersionAreTheOldest)
{
    // An empty version takes every conversion, here both the glide spread number and the "Poly A"
    // name.
    ASSERT_EQ(setDocument(patchDocument("", {{"GlideSpread", "5"}, {"UnisonMode", "Poly A"}})), 1);
    EXPECT_EQ(plugin->parameterDisplay(104), "Wild");
    EXPECT_EQ(plugin->parameterDisplay(94), "Poly 4Vc");
}

TEST_P(PluginChunks, OwnDocumentsAreNeverConverted)
{
    // Old-form texts in a version 609 document are read as they are today. "0.5" gives 0.75, and
    // "1" gives 0.01, not an LFO split.
    ASSERT_EQ(setDocument(patchDocument("609", {{"Controller1Amount", "0.5"}, {"LFOtoPitchSource", "1"}})), 1);
    EXPECT_EQ(plugin->getParameter(97), 0.75f);
    EXPECT_EQ(plugin->getParameter(67), 0.01f);
    // Controller amounts are written with six decimals.
    EXPECT_EQ(writtenValue("Controller1Amount"), "0.500000");
}

TEST_P(PluginChunks, NumberTextsIgnoreTheProcessLocale)
{
    // A numpunct facet with a comma as the decimal point and a dot grouping every three digits.
    struct CommaPoint : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // Installed as the global locale for the whole process. The previous locale is restored before
    // the expectations below run.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    // Chorus rate at its top must be written as "2.0000", with a point.
    plugin->setParameter(81, 1.0f);
    const std::string text = programText();
    // "1.2.391" is older than 392, so "1234" is a percentage and ends at the top. "1.50" must
    // parse with its point.
    ASSERT_EQ(setDocument(patchDocument("1.2.391", {{"Controller1Amount", "1234"}, {"ChorusRate", "1.50"}})), 1);
    const std::string read = writtenValue("Controller1Amount");
    const std::string rate = plugin->parameterDisplay(81);
    std::locale::global(previous);
    EXPECT_NE(text.find("name=\"ChorusRate\" value=\"2.0000\""), std::string::npos);
    EXPECT_NE(text.find("version=\"609\""), std::string::npos);
    EXPECT_EQ(read, "1.000000");
    EXPECT_EQ(rate, "1.50");
}

// The host sets and gets chunks on its own thread while its audio thread
// renders; every switch happens at a block start.
TEST_P(PluginChunks, ChunksSetWhileTheAudioThreadRenders)
{
    // One chunk is compressed and one plain, so the loop alternates between both reading paths.
    const std::vector<unsigned char> hiPass = compressedChunk(patchDocument("609", {{"FilterType", "Hi Pass"}}));
    const std::vector<unsigned char> bandPass = plainChunk(patchDocument("609", {{"FilterType", "Bnd Pass"}}));
    plugin->resume();
    std::atomic<bool> running{true};
    // The audio thread renders blocks without pause until running is cleared.
    std::thread audio([&] {
        std::vector<VstMidiEvent> none;
        std::vector<float> left(256), right(256), inLeft(256), inRight(256);
        float* outputs[] = {left.data(), right.data()};
        float* inputs[] = {inLeft.data(), inRight.data()};
        while (running.load())
            plugin->processBlock(none, inputs, outputs, 256);
    });
    for (int i = 0; i < 100; ++i)
    {
        // Odd passes read band pass (1/8) and even passes read hi pass (2/8). Each read must show
        // at once on this thread, while every third pass fetches the program form and the others
        // the bank form.
        ASSERT_EQ(plugin->setChunk(i % 2 ? bandPass : hiPass, true), 1);
        EXPECT_EQ(plugin->getParameter(0), i % 2 ? 0.125f : 0.25f);
        EXPECT_FALSE(plugin->getChunk(i % 3 == 0).empty());
    }
    // Stops and joins the audio thread before the final check. The last pass, i = 99, read band
    // pass.
    running = false;
    audio.join();
    EXPECT_EQ(plugin->parameterDisplay(0), "Bnd Pass");
}

TEST_P(PluginChunks, OversizedChunksAreRefusedOrReadWithinBounds)
{
    // Inflates far beyond any patch: refused without reading it all.
    EXPECT_EQ(plugin->setChunk(compressedChunk(std::string(80u << 20, ' ')), true), 0);

    // A long but well-formed document: every parameter element is read.
    std::string many = "<zentrova version=\"609\"><patch name=\"long\">";
    // 20,000 elements. The 10,000 filter type elements are interleaved with unknown ones that are
    // skipped.
    for (int i = 0; i < 20000; ++i)
        many += i % 2 ? "<parameter name=\"FilterType\" value=\"Hi Pass\" />" : "<junk a=\"1\" />";
    many += "</patch></zentrova>";
    ASSERT_EQ(setDocument(many), 1);
    EXPECT_EQ(plugin->parameterDisplay(0), "Hi Pass");
}
