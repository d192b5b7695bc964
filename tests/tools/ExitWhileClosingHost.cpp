// A host that quits while its plug-in thread tears down: it opens instances
// of a plug-in, closes all but one, then closes the last on a second thread
// while the main thread calls exit(). The two start together, the close a
// little before or after the exit as the run number says, so that runs
// cover both orders and the overlap. Any end but status 0 (a crash, a
// sanitizer's report, a hang that the caller's timeout ends) is a failure;
// the caller checks the configuration file.
//
//   zentrova_exit_close_host PLUGIN.so INSTANCES RUN

#include "tools/HostedPlugin.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
void play(HostedPlugin& plugin)
{
    std::vector<float> left(256), right(256), inLeft(256), inRight(256);
    float* outputs[] = {left.data(), right.data()};
    float* inputs[] = {inLeft.data(), inRight.data()};
    for (int block = 0; block < 8; ++block)
    {
        std::vector<VstMidiEvent> events(1);
        events[0].type = kVstMidiType;
        events[0].byteSize = sizeof(VstMidiEvent);
        events[0].midiData[0] = static_cast<char>(block == 0 ? 0x90 : 0x80);
        events[0].midiData[1] = 60;
        events[0].midiData[2] = 100;
        plugin.processBlock(events, plugin.effect()->numInputs > 0 ? inputs : nullptr, outputs, 256);
    }
}

// A busy wait: a sleep would put both threads at the scheduler's mercy.
void spin(int microseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    while (std::chrono::steady_clock::now() < end)
    {
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fputs("usage: zentrova_exit_close_host PLUGIN.so INSTANCES RUN\n", stderr);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const int run = std::atoi(argv[3]);
    if (count < 1)
        return 2;
    // Left to the process's end, as a host that quits leaves them: the
    // library stays loaded and the last instance is closed only by the thread.
    auto* plugins = new std::vector<std::unique_ptr<HostedPlugin>>;
    for (int i = 0; i < count; ++i)
    {
        plugins->push_back(std::make_unique<HostedPlugin>(argv[1], HostSettings()));
        plugins->back()->resume();
        play(*plugins->back());
    }
    while (plugins->size() > 1)
        plugins->pop_back();
    HostedPlugin& last = *plugins->front();
    last.suspend();

    // From the close well ahead of the exit, through both at once, to the
    // exit well ahead of the close.
    const int offset = (run % 9 - 4) * 500;
    std::atomic<bool> go{false};
    std::thread closing(
        [&last, &go, offset]
        {
            while (!go.load())
            {
            }
            if (offset > 0)
                spin(offset);
            last.dispatch(effClose);
        });
    closing.detach();
    go = true;
    if (offset < 0)
        spin(-offset);
    std::exit(0);
}
