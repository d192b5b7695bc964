// A program slot with no patch behind it, selected through the entry point
// after the user edited the sound: the host, the engine and the saved state
// all take the default patch, whose voices play the effect's input, under
// the slot's own number and name.

#include "tests/support/PatchDocuments.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kFilterQ = 1;

class EmptyProgramSlot : public ::testing::TestWithParam<Deliverable>
{
protected:
    // Without factory patches, a fresh home's bank holds none: slot 5 is
    // empty.
    std::unique_ptr<HostedPlugin> open()
    {
        std::unique_ptr<HostedPlugin> plugin = loadBarePlugin(GetParam());
        plugin->resume();
        return plugin;
    }

    // inputLevel: the effect's input carries a sine of that peak, whose
    // period divides the block.
    static void render(HostedPlugin& plugin, std::vector<VstMidiEvent> events, std::vector<float>* heard,
                       float inputLevel = 0.0f)
    {
        constexpr int kBlock = 256;
        std::vector<float> left(kBlock), right(kBlock), input(kBlock);
        for (int i = 0; i < kBlock; ++i)
            input[static_cast<std::size_t>(i)] = inputLevel * static_cast<float>(std::sin(2.0 * M_PI * i / 64.0));
        float* outputs[] = {left.data(), right.data()};
        float* inputs[] = {input.data(), input.data()};
        plugin.processBlock(events, plugin.effect()->numInputs > 0 ? inputs : nullptr, outputs, kBlock);
        if (heard)
        {
            heard->insert(heard->end(), left.begin(), left.end());
            heard->insert(heard->end(), right.begin(), right.end());
        }
    }

    // Half a second of a C4 played after a second of silence, long enough
    // for the filter to sweep to the patch's values from anywhere.
    static std::vector<float> note(HostedPlugin& plugin, float inputLevel = 0.0f)
    {
        for (int played = 0; played < 48000; played += 256)
            render(plugin, {}, nullptr, inputLevel);
        VstMidiEvent on{};
        on.type = kVstMidiType;
        on.byteSize = sizeof(VstMidiEvent);
        on.midiData[0] = static_cast<char>(0x90);
        on.midiData[1] = 60;
        on.midiData[2] = 100;
        std::vector<float> heard;
        render(plugin, {on}, &heard, inputLevel);
        while (heard.size() < 48000)
            render(plugin, {}, &heard, inputLevel);
        return heard;
    }

    static double rms(const std::vector<float>& samples)
    {
        double sum = 0.0;
        for (float sample : samples)
            sum += static_cast<double>(sample) * sample;
        return std::sqrt(sum / static_cast<double>(samples.size()));
    }

    static std::vector<float> parameters(HostedPlugin& plugin)
    {
        std::vector<float> values;
        for (int index = 0; index < plugin.effect()->numParams; ++index)
            values.push_back(plugin.getParameter(index));
        return values;
    }

    static std::string programText(HostedPlugin& plugin) { return withoutUuids(chunkText(plugin.getChunk(true))); }

    static std::string programName(HostedPlugin& plugin, int index)
    {
        char name[kVstMaxProgNameLen + 1] = {};
        plugin.dispatch(effGetProgramNameIndexed, index, 0, name);
        return name;
    }

    TemporaryHome home;
};
} // namespace

INSTANTIATE_FOR_BOTH_DELIVERABLES(EmptyProgramSlot);

TEST_P(EmptyProgramSlot, TheHostTheEngineAndTheChunkAllTakeTheDefaultPatch)
{
    // The slot as a fresh instance gives it, unedited.
    std::unique_ptr<HostedPlugin> reference = open();
    reference->dispatch(effSetProgram, 0, 5);
    std::unique_ptr<HostedPlugin> plugin = open();
    plugin->setParameter(kFilterQ, 0.81f);
    render(*plugin, {}, nullptr);
    ASSERT_NE(plugin->getParameter(kFilterQ), reference->getParameter(kFilterQ));
    ASSERT_EQ(programName(*plugin, 5), "empty");

    plugin->clearHostCalls();
    plugin->dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(plugin->countHostCalls(audioMasterUpdateDisplay), 0) << "the host chose it: a notice marks it edited";
    EXPECT_EQ(parameters(*plugin), parameters(*reference));
    EXPECT_EQ(plugin->parameterDisplay(kFilterQ), reference->parameterDisplay(kFilterQ));
    EXPECT_EQ(programText(*plugin), programText(*reference));

    const double defaultLevel = rms(note(*reference));
    const std::vector<float> heard = note(*plugin);
    EXPECT_NEAR(rms(heard), defaultLevel, defaultLevel * 1e-3);

    // A host that saved its project now plays the same when it loads it.
    std::unique_ptr<HostedPlugin> restored = open();
    ASSERT_EQ(restored->setChunk(plugin->getChunk(false), false), 1);
    EXPECT_EQ(parameters(*restored), parameters(*reference));
    EXPECT_NEAR(rms(note(*restored)), rms(heard), defaultLevel * 1e-3);
}

TEST_P(EmptyProgramSlot, ItKeepsItsNumberAndNameAndTheEffectsVoicesPlayTheInput)
{
    std::unique_ptr<HostedPlugin> plugin = open();
    plugin->dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 5);
    EXPECT_EQ(plugin->programName(), "empty");
    EXPECT_EQ(programName(*plugin, 5), "empty");
    EXPECT_NE(programText(*plugin).find("<patch name=\"empty\">"), std::string::npos);

    const double unfed = rms(note(*plugin));
    if (!GetParam().isEffect)
    {
        EXPECT_EQ(parameters(*plugin), parameters(*open())) << "the default patch a new instance plays";
        EXPECT_GT(unfed, 0.01) << "the instrument's default patch sounds of its own";
        return;
    }
    EXPECT_LT(unfed, 1e-5) << "no sound of its own to replace the track";
    EXPECT_GT(rms(note(*plugin, 0.5f)), 0.05) << "the input, played by the held key";
}
