// What the main object does with MIDI controllers: the echo of changed
// parameters to the host, controllers that drive parameters, and MIDI learn.

#include "Source/Zentrova.h"
#include "editor/ZentrovaEditor.h"
#include "patches/Configuration.h"
#include "tests/patches/ConfigurationTestSupport.h"
#include "tests/support/Deliverables.h"
#include "tests/support/EditorQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Each MIDI event the plugin sends to the host lands here as its three bytes. SetUp clears it
// after the first block, so each test sees only its own echoes.
std::vector<std::array<unsigned char, 3>> sentToHost;

// Answers the version query with 2400 and records every event of audioMasterProcessEvents,
// returning 1 for those; any other opcode gets 0.
VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterProcessEvents && ptr)
    {
        const auto* events = static_cast<const VstEvents*>(ptr);
        VstEvent* const* list = events->events;
        for (VstInt32 i = 0; i < events->numEvents; ++i)
        {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(list[i]);
            sentToHost.push_back({static_cast<unsigned char>(midi->midiData[0]),
                                  static_cast<unsigned char>(midi->midiData[1]),
                                  static_cast<unsigned char>(midi->midiData[2])});
        }
        return 1;
    }
    return 0;
}

// Runs once for each deliverable. SetUp sets a block size of 64, resumes and renders one block, so
// the echoes of start-up are gone before the test body runs.
class MidiControllers : public ::testing::TestWithParam<Deliverable>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(plugin.get(), nullptr);
        plugin->setBlockSize(64);
        plugin->resume();
        render();
        sentToHost.clear();
    }

    // Counts only control changes on the first channel (status 0xB0). For example, {0xB0, 71, 64}
    // counts for controller 71, but a message with status 0xB1 does not.
    int sentOnController(int controller)
    {
        int count = 0;
        for (const auto& message : sentToHost)
            count += message[0] == 0xB0 && message[1] == controller ? 1 : 0;
        return count;
    }

    // Renders one block with no inputs. Echoes are sent during a block, so tests call this to
    // flush the changes that are waiting.
    void render()
    {
        float left[64], right[64];
        float* outputs[] = {left, right};
        plugin->processReplacing(nullptr, outputs, 64);
    }

    std::vector<ParameterIndexAndValue> editorQueue() { return editorQueueItems(*plugin.get()); }

    ConfigurationFiles files;
    // Declared after files, so files is built before the instance and destroyed after it.
    PluginInstance plugin{recordingHost, *GetParam().flavour};
};
} // namespace

INSTANTIATE_FOR_BOTH_DELIVERABLES(MidiControllers);

TEST_P(MidiControllers, AChangedParameterIsEchoedOnItsControllerAtTheNextBlock)
{
    plugin->setParameter(1, 0.5f);
    // setParameter sends nothing itself; the echo waits for the next block.
    EXPECT_TRUE(sentToHost.empty());
    render();
    ASSERT_EQ(sentToHost.size(), 1u);
    EXPECT_EQ(sentToHost[0], (std::array<unsigned char, 3>{0xB0, 71, 64}));
}

TEST_P(MidiControllers, AnAppliedProgramEchoesEveryMappedParameter)
{
    // Resuming again leads the next block to echo every mapped parameter: 101 messages, one on
    // controller 71 and none on 7.
    plugin->resume();
    render();
    EXPECT_EQ(sentToHost.size(), 101u);
    EXPECT_EQ(sentOnController(71), 1);
    EXPECT_EQ(sentOnController(7), 0);
}

TEST_P(MidiControllers, NothingIsEchoedWhileAReadChunkWaitsForItsBlock)
{
    std::string text = "<zentrova version=\"609\"><patch name=\"x\"></patch></zentrova>";
    std::vector<char> bytes(text.begin(), text.end());
    // Ends the text with a terminating zero before it is passed as a program chunk.
    bytes.push_back(0);
    ASSERT_EQ(plugin->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), true), 1);
    plugin->setParameter(1, 0.5f);
    render();
    // Even with the setParameter made after the chunk, only one message on 71 is expected, and it
    // must carry 64.
    EXPECT_EQ(sentOnController(71), 1) << "only the echo of the switch at the block start";
    for (const auto& message : sentToHost)
    {
        if (message[1] == 71)
        {
            EXPECT_EQ(message[2], 64);
        }
    }
}

TEST_P(MidiControllers, ParametersWithoutAControllerAreNotEchoed)
{
    // A controller of -1 unmaps parameter 1. Parameter 120 is not echoed either.
    plugin->getConfiguration()->setMidiController(1, -1, kMidiControllerMapChanged);
    plugin->setParameter(1, 0.5f);
    plugin->setParameter(120, 0.5f);
    render();
    EXPECT_TRUE(sentToHost.empty());
}

TEST_P(MidiControllers, AMappedControllerSetsItsParameter)
{
    plugin.controlChange(71, 127);
    EXPECT_EQ(plugin->getParameter(1), 1.0f);
    // The third argument puts the change on channel 5; the mapping still applies.
    plugin.controlChange(71, 0, 5);
    EXPECT_EQ(plugin->getParameter(1), 0.0f) << "any channel";
    std::vector<float> before;
    for (int parameter = 0; parameter < 155; ++parameter)
        before.push_back(plugin->getParameter(parameter));
    plugin.controlChange(7, 100);
    for (int parameter = 0; parameter < 155; ++parameter)
        EXPECT_EQ(plugin->getParameter(parameter), before[parameter]) << "controller 7 drives nothing";
}

TEST_P(MidiControllers, LearnIsArmedByTagAndEndsAtTheNextController)
{
    // Setting 381 + i arms learn for parameter i: 381 gives 0, 570 gives 189 and 391 gives 10.
    // Setting 572 or 200 leaves the target alone, while 571 disarms it to -1.
    plugin->setParameter(381, 1.0f);
    EXPECT_EQ(plugin->getMidiLearnTarget(), 0);
    plugin->setParameter(570, 1.0f);
    EXPECT_EQ(plugin->getMidiLearnTarget(), 189);
    plugin->setParameter(572, 1.0f);
    plugin->setParameter(200, 1.0f);
    EXPECT_EQ(plugin->getMidiLearnTarget(), 189);
    plugin->setParameter(571, 1.0f);
    EXPECT_EQ(plugin->getMidiLearnTarget(), -1);

    plugin->setParameter(381 + 10, 1.0f);
    // None of these controllers ends learn. Controller 7 then does, and the target goes back to
    // -1.
    for (int controller : {0, 1, 11, 32, 64, 69, 120, 123, 127})
        plugin.controlChange(controller, 1);
    EXPECT_EQ(plugin->getMidiLearnTarget(), 10) << "controllers the engine takes itself teach nothing";
    plugin.controlChange(7, 1);
    EXPECT_EQ(plugin->getMidiLearnTarget(), -1);
}

TEST_P(MidiControllers, LearnedValuesReachTheOpenEditorFlaggedAtTheBlockStart)
{
    plugin->getEditor()->open(nullptr);
    editorQueue();
    // Two changes on controller 71: 127 at frame 0 and 0 at frame 5.
    VstMidiEvent events[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        events[i].type = kVstMidiType;
        events[i].byteSize = sizeof(VstMidiEvent);
        events[i].deltaFrames = i * 5;
        events[i].midiData[0] = static_cast<char>(0xB0);
        events[i].midiData[1] = 71;
        events[i].midiData[2] = static_cast<char>(i == 0 ? 127 : 0);
    }
    // Two lists of one block: within one list only a controller's last
    // value would count.
    for (VstMidiEvent& event : events)
    {
        VstEvents list{1, 0, {reinterpret_cast<VstEvent*>(&event), nullptr}};
        plugin->processEvents(&list);
    }
    // The EDITED light's item that the first change brings aside.
    std::vector<ParameterIndexAndValue> items;
    // The flag bit 0x8000 is masked off to keep only parameter items. The first item carries the
    // flag and 1.0; the second has no flag and carries 0.0.
    for (const ParameterIndexAndValue& item : editorQueue())
        if ((item.index & ~0x8000) < 155)
            items.push_back(item);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].index, 1 | 0x8000);
    EXPECT_EQ(items[0].value, 1.0f);
    EXPECT_EQ(items[1].index, 1);
    EXPECT_EQ(items[1].value, 0.0f);
}

TEST_P(MidiControllers, BankSelectTakesOnlyBanksTheTableCanHold)
{
    // Bank 5 is taken. 0x85 (133) is refused, and so are 128 and -1 through setMidiBank, while 127
    // is taken.
    plugin.controlChange(0, 5);
    EXPECT_EQ(plugin->getMidiBank(), 5);
    plugin.controlChange(0, 0x85);
    EXPECT_EQ(plugin->getMidiBank(), 5);
    plugin->setMidiBank(128);
    plugin->setMidiBank(-1);
    EXPECT_EQ(plugin->getMidiBank(), 5);
    plugin->setMidiBank(127);
    EXPECT_EQ(plugin->getMidiBank(), 127);
}

TEST_P(MidiControllers, EchoesFromTwoThreadsReachTheHostWhileItRenders)
{
    // Two threads set parameters 1 and 2 three hundred times each, switching between two values,
    // while this thread renders. After both join, one more block flushes the rest. Exactly 300
    // echoes on 71 and on 74 show that none were lost or merged.
    constexpr int kChanges = 300;
    std::atomic<int> running{2};
    auto automate = [&](int parameter) {
        for (int i = 0; i < kChanges; ++i)
            plugin->setParameter(parameter, i % 2 ? 0.75f : 0.25f);
        --running;
    };
    std::thread host(automate, 1);
    std::thread editor(automate, 2);
    // Keeps rendering until both threads have counted down running.
    while (running > 0)
        render();
    host.join();
    editor.join();
    render();
    EXPECT_EQ(sentOnController(71), kChanges);
    EXPECT_EQ(sentOnController(74), kChanges);
}
