// What an offline render promises: the same calls give the same samples,
// at each block size and whenever the program change worker answers,
// even while other instances keep it busy.

#include "Source/Flavour.h"
#include "Source/ProgramChangeWorker.h"
#include "Source/Zentrova.h"
#include "Source/entry/PluginEntry.h"
#include "Source/parameters/ParameterIndices.h"
#include "tests/TestSignals.h"
#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/PatchDocuments.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/UserMidiBank.h"
#include "tools/HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kRate = 48000;
// The default controller map's controllers of the echo's lengths and tempo.
constexpr int kLengthLeftController = 90;
constexpr int kLengthRightController = 81;
constexpr int kTempoController = 82;

float normalised(int value, int low, int high)
{
    return float(value - low) / float(high - low);
}

// The answers of the command-line host, offline, its transport stopped.
VstIntPtr offlineHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    static VstTimeInfo time = []
    {
        VstTimeInfo info{};
        info.sampleRate = kRate;
        info.tempo = 120.0;
        info.timeSigNumerator = 4;
        info.timeSigDenominator = 4;
        info.flags = kVstTempoValid | kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid;
        return info;
    }();
    switch (opcode)
    {
    case audioMasterVersion:
        return HostedPlugin::kHostVersion;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(&time);
    case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelOffline;
    case audioMasterGetSampleRate:
        return kRate;
    default:
        return 0;
    }
}

// An instance of the instrument built in this process, opened as the
// command-line host opens one.
class InProcessInstrument
{
public:
    explicit InProcessInstrument(int block) : m_effect(createPluginInstance(&offlineHost, instrumentFlavour()))
    {
        m_effect->dispatcher(m_effect, effOpen, 0, 0, nullptr, 0.0f);
        m_effect->dispatcher(m_effect, effSetSampleRate, 0, 0, nullptr, float(kRate));
        m_effect->dispatcher(m_effect, effSetBlockSize, 0, block, nullptr, 0.0f);
    }
    ~InProcessInstrument() { m_effect->dispatcher(m_effect, effClose, 0, 0, nullptr, 0.0f); }
    InProcessInstrument(const InProcessInstrument&) = delete;
    InProcessInstrument& operator=(const InProcessInstrument&) = delete;

    AEffect* effect() const { return m_effect; }
    ProgramChangeWorker::Client* client() const
    {
        return static_cast<Zentrova*>(static_cast<AudioEffect*>(m_effect->object));
    }

private:
    AEffect* m_effect;
};

class OfflineRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A bank of patches whose echoes differ, two of them on MIDI
        // programs.
        std::vector<UserPatch> patches;
        for (int i = 0; i < 10; ++i)
            patches.push_back({"P" + std::to_string(i),
                               {{"DelayLevel", std::to_string(40 + 5 * i)},
                                {"DelayTempo", std::to_string(60 + 12 * i)},
                                {"DelayLengthLeft", std::to_string(3 + 3 * i)},
                                {"DelayLengthRight", std::to_string(31 - 2 * i)},
                                {"DelayFeedbackLeft", "40"}},
                               i == 3   ? 5
                               : i == 8 ? 7
                                        : -1});
        writeUserMidiBank(home.path(), deliverable, patches);
    }

    // The calls of a host exporting a project, shortened: a chord into a
    // 15-second echo, MIDI program changes, a host program with the echo set
    // again, a program chunk, and then the echo's lengths and tempo moved at
    // random every few blocks, from the host and by MIDI controllers inside
    // the block.
    static std::vector<float> render(AEffect* effect, int block, double seconds)
    {
        const auto dispatch = [effect](VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr)
        { return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f); };
        const auto setChunk = [&](const ParameterTexts& patch)
        {
            std::vector<unsigned char> chunk = plainChunk(patchDocument("609", patch));
            dispatch(effSetChunk, 1, VstIntPtr(chunk.size()), chunk.data());
        };
        setChunk({{"DelayLevel", "70"},
                  {"DelayTempo", "32"},
                  {"DelayLengthLeft", "32"},
                  {"DelayLengthRight", "32"},
                  {"DelayUnits", "4"},
                  {"DelayFeedbackLeft", "50"}});
        dispatch(effMainsChanged, 0, 1, nullptr);
        std::minstd_rand random(5);
        const int total = int(seconds * kRate);
        const int moveEvery = std::max(2, 48 / block);
        std::vector<float> out(2 * std::size_t(total));
        std::vector<float> left(block), right(block);
        int count = 0;
        for (int done = 0; done < total; done += block, ++count)
        {
            const int n = std::min(block, total - done);
            const auto at = [&](double seconds)
            {
                const int frame = int(seconds * kRate);
                return frame >= done && frame < done + n ? frame - done : -1;
            };
            std::vector<VstMidiEvent> events;
            if (const int d = at(0.012); d >= 0)
                for (int note : {60, 64, 67})
                    events.push_back(midiEvent(d, 0x90, note, 100));
            if (const int d = at(0.12); d >= 0)
            {
                for (int note : {60, 64, 67})
                    events.push_back(midiEvent(d, 0x80, note));
                events.push_back(midiEvent(d, 0xC0, 5));
                events.push_back(midiEvent(d, 0x90, 62, 100));
            }
            if (at(0.21) >= 0)
            {
                dispatch(effSetProgram, 0, 9, nullptr);
                effect->setParameter(effect, Param::DelayTempo, normalised(32, 31, 192));
                effect->setParameter(effect, Param::DelayLengthLeft, 1.0f);
                effect->setParameter(effect, Param::DelayLengthRight, 1.0f);
                effect->setParameter(effect, Param::DelayUnits, 1.0f);
            }
            if (at(0.3) >= 0)
                setChunk({{"Osc1Waveform", "Sawtooth"}, {"DelayTempo", "120"}, {"DelayLengthLeft", "5"}});
            if (const int d = at(0.36); d >= 0)
            {
                events.push_back(midiEvent(d, 0xC0, 7));
                events.push_back(midiEvent(d, 0x90, 69, 100));
            }
            if (done >= int(0.42 * kRate) && count % moveEvery == 0)
            {
                effect->setParameter(effect, Param::DelayLengthLeft, float(random() % 32) / 31.0f);
                effect->setParameter(effect, Param::DelayLengthRight, float(random() % 32) / 31.0f);
                effect->setParameter(effect, Param::DelayTempo, normalised(100 + int(random() % 41), 31, 192));
            }
            else if (done >= int(0.42 * kRate) && count % moveEvery == 1)
            {
                for (const int controller : {kLengthLeftController, kLengthRightController})
                    events.push_back(midiEvent(int(random() % unsigned(n)), 0xB0, controller, int(random() % 128)));
                events.push_back(
                    midiEvent(int(random() % unsigned(n)), 0xB0, kTempoController, 55 + int(random() % 35)));
            }
            std::vector<unsigned char> storage;
            if (!events.empty())
                dispatch(effProcessEvents, 0, 0, eventList(events, storage));
            float* outputs[] = {left.data(), right.data()};
            effect->processReplacing(effect, nullptr, outputs, n);
            std::copy_n(left.data(), n, out.begin() + done);
            std::copy_n(right.data(), n, out.begin() + total + done);
        }
        return out;
    }

    TemporaryHome home;
    const Deliverable& deliverable = instrumentDeliverable();
};

// Another instance of the built library playing in real time, which keeps
// the worker busy with its echo's memory and its program changes.
class BusyNeighbour
{
public:
    explicit BusyNeighbour(const Deliverable& deliverable)
    {
        HostSettings settings;
        settings.sampleRate = kRate;
        settings.blockSize = 64;
        settings.recordCalls = false;
        m_plugin = std::make_unique<HostedPlugin>(deliverable.libraryPath, settings);
        m_plugin->resume();
        m_thread = std::thread([this] { play(); });
        while (m_blocks.load() < 4)
            std::this_thread::yield();
    }

    ~BusyNeighbour()
    {
        m_stop = true;
        m_thread.join();
    }

    BusyNeighbour(const BusyNeighbour&) = delete;
    BusyNeighbour& operator=(const BusyNeighbour&) = delete;

private:
    void play()
    {
        std::minstd_rand random(3);
        std::vector<float> left(64), right(64);
        for (int count = 0; !m_stop; ++count)
        {
            std::vector<VstMidiEvent> events;
            if (count % 16 == 0)
            {
                events.push_back(midiEvent(0, 0xC0, count % 32 == 0 ? 5 : 7));
                events.push_back(midiEvent(1, 0x90, 48 + int(random() % 24), 100));
            }
            float* outputs[] = {left.data(), right.data()};
            m_plugin->processBlock(events, nullptr, outputs, 64);
            ++m_blocks;
        }
    }

    std::unique_ptr<HostedPlugin> m_plugin;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_blocks{0};
    std::thread m_thread;
};

// While it lives, the worker answers every request the moment it is made,
// on the thread that makes it: as a thread that always runs at once would.
class AnsweringAtOnce
{
public:
    explicit AnsweringAtOnce(ProgramChangeWorker::Client* client) : m_client(client)
    {
        ProgramChangeWorker::serveByHand(&AnsweringAtOnce::answer, this);
    }
    ~AnsweringAtOnce() { ProgramChangeWorker::serveByThread(); }
    AnsweringAtOnce(const AnsweringAtOnce&) = delete;
    AnsweringAtOnce& operator=(const AnsweringAtOnce&) = delete;

private:
    static void answer(void* self) { ProgramChangeWorker::serveNow(static_cast<AnsweringAtOnce*>(self)->m_client); }

    ProgramChangeWorker::Client* m_client;
};

} // namespace

TEST_F(OfflineRender, TheSameCallsGiveTheSameSamplesAtEveryBlockSizeWheneverTheWorkerAnswers)
{
#if defined(__SANITIZE_THREAD__)
    // What the thread sanitizer looks at, the threads, is the same at every
    // block size; each of its blocks takes long.
    const int blocks[] = {64, 4096};
#else
    const int blocks[] = {1, 7, 64, 511, 4096};
#endif
    for (const int block : blocks)
    {
        // One-sample blocks take long: a shorter stretch of the random moves.
        const double seconds = block == 1 ? 0.8 : 1.6;
        // With the worker's thread, alone in this process.
        std::vector<float> threaded;
        {
            InProcessInstrument instrument(block);
            threaded = render(instrument.effect(), block, seconds);
        }
        EXPECT_GT(*std::max_element(threaded.begin(), threaded.end()), 0.02f) << block;
        // With every answer given the moment it is asked for, in the middle
        // of the block.
        std::vector<float> atOnce;
        {
            InProcessInstrument instrument(block);
            AnsweringAtOnce answering(instrument.client());
            atOnce = render(instrument.effect(), block, seconds);
        }
        EXPECT_EQ(partingSecond(threaded, atOnce, kRate), -1.0) << "blocks of " << block;
        // The built library, beside an instance that keeps its worker busy
        // (at one-sample blocks the two above suffice).
        if (block == 1)
            continue;
        std::vector<float> beside;
        {
            BusyNeighbour neighbour(deliverable);
            HostSettings settings;
            settings.sampleRate = kRate;
            settings.blockSize = block;
            settings.processLevel = kVstProcessLevelOffline;
            settings.recordCalls = false;
            HostedPlugin plugin(deliverable.libraryPath, settings);
            beside = render(plugin.effect(), block, seconds);
        }
        EXPECT_EQ(partingSecond(threaded, beside, kRate), -1.0) << "blocks of " << block;
    }
}
