/*
 * Tests the plug-in editor base against a fake platform, a fake clock and a host effect that
 * records its callbacks. OpenEditor builds and opens an editor on the fake parent window and keeps
 * the fake window behind its frame, so tests can count event pumps, hook into them, read painted
 * pixels and count host calls by opcode. The tests cover how often idle work runs and in which
 * order, how the host's draw and key calls reach the frame, edit brackets and the shared knob
 * mode, the bundle path cut from the library path, and editors made on another thread while one is
 * idling.
 */
#include "toolkit/AEffGUIEditor.h"
#include "Source/shared/BundleLocation.h"
#include "toolkit/CFrame.h"
#include "toolkit/CVSTGUITimer.h"

#include "support/FakeClock.h"
#include "support/FakePlatform.h"
#include "support/SpyView.h"
#include "support/TestCanvas.h"
#include "support/ToolkitHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The effect is built before the editor that takes its address, and it is declared after the
// platform, so it and the editor it owns are destroyed before the platform.
struct OpenEditor
{
    OpenEditor() : editor(new ToolkitTestEditor(&effect))
    {
        editor->open(platform.parentWindow());
        // The fake window behind the opened frame, where tests read pumps and pixels and hook
        // onPump.
        window = FakePlatform::windowOf(editor->getFrame());
    }

    std::size_t hostCalls(VstInt32 opcode) const
    {
        // Counts only the recorded host callbacks with that opcode, wherever they fall in the
        // record.
        return static_cast<std::size_t>(std::count_if(effect.calls.begin(), effect.calls.end(),
                                                      [opcode](const ToolkitHostCall& c) { return c.opcode == opcode; }));
    }

    FakePlatform platform;
    ToolkitHostEffect effect; // owns the editor
    ToolkitTestEditor* editor;
    FakePlatformWindow* window = nullptr;
};

class DrawnAreaView : public CView
{
public:
    explicit DrawnAreaView(const CRect& size) : CView(size) {}
    // Keeps every update rectangle in call order, so a test can check how the host's rectangle was
    // turned into one.
    void drawRect(CDrawContext*, const CRect& updateRect) override { drawn.push_back(updateRect); }
    std::vector<CRect> drawn;
};

struct TickCounter : CBaseObject
{
    std::int32_t notify(CBaseObject*, const char* message) override
    {
        // The message is compared as a pointer with kMsgTimer; any other message is not counted
        // but still answered with 1.
        ticks += message == CVSTGUITimer::kMsgTimer ? 1 : 0;
        return 1;
    }
    int ticks = 0;
};
} // namespace

TEST(AEffGUIEditor, TheIdleThrottleHoldsAcrossTheOld32BitWrap)
{
    // 40 clock units below 2^32, so from start + 40 on the clock is past the point where a 32-bit
    // count would wrap to 0.
    const std::uint64_t start = (std::uint64_t(1) << 32) - 40;
    FakeClock clock(start);
    OpenEditor open;
    auto idles = [&] { return open.window->pumps; };

    // The first idle pumps and calls the host's idle once.
    open.editor->processIdle();
    EXPECT_EQ(idles(), 1);
    EXPECT_EQ(open.hostCalls(audioMasterIdle), 1u);

    // Gaps since the last pump: 30 gives no pump, 60 does (already past 2^32), 40 from start + 60
    // does not, 150 does; each pump comes with one audioMasterIdle call.
    clock.set(start + 30);
    open.editor->processIdle();
    EXPECT_EQ(idles(), 1);
    clock.set(start + 60);
    open.editor->processIdle();
    EXPECT_EQ(idles(), 2);
    clock.set(start + 100);
    open.editor->processIdle();
    EXPECT_EQ(idles(), 2);
    clock.set(start + 250);
    open.editor->processIdle();
    EXPECT_EQ(idles(), 3);
    EXPECT_EQ(open.hostCalls(audioMasterIdle), 3u);
}

TEST(AEffGUIEditor, IdleRunsEventsTimersDirtyViewsAndPaintingInThatOrder)
{
    FakeClock clock(0);
    OpenEditor open;
    CFrame* frame = open.editor->getFrame();
    auto* panel = new CViewContainer(CRect(10, 10, 30, 30), frame);
    panel->setBackgroundColor(kColorRed);
    frame->addView(panel);
    std::vector<std::string> order;
    TickCounter listener;
    auto* timer = new CVSTGUITimer(&listener, 10);
    timer->start();
    // Records at each pump whether the timer has fired yet, so the order of pumping and timers
    // shows in the log.
    open.window->onPump = [&] { order.push_back(listener.ticks ? "events after timer" : "events"); };
    open.editor->idle(); // paints what adding the panel invalidated
    EXPECT_EQ(open.window->pixel(15, 15), argb(kColorRed));

    // The timer's interval of 10 is now due; onPump still sees no tick, so events are pumped
    // before the timer fires in the same idle, and then the green background set here is painted.
    clock.set(10);
    panel->setBackgroundColor(kColorGreen);
    open.editor->idle();
    EXPECT_EQ(order, (std::vector<std::string>{"events", "events"}));
    EXPECT_EQ(listener.ticks, 1);
    EXPECT_EQ(open.window->pixel(15, 15), argb(kColorGreen));
    // Only what was invalidated is painted.
    EXPECT_EQ(open.window->pixel(30, 30), 0u);
    // Releases the timer made with new above.
    timer->forget();
}

TEST(AEffGUIEditor, DrawPutsTheHostsCornersInOrder)
{
    OpenEditor open;
    auto* view = new DrawnAreaView(CRect(0, 0, 200, 100));
    open.editor->getFrame()->addView(view);
    // The host gives top 10, left 20, bottom 5, right 0; the drawn rectangle comes out as left 0,
    // top 5, right 20, bottom 10, and a null rectangle redraws the whole 200 by 100 view.
    ERect rect{10, 20, 5, 0}; // top, left, bottom, right
    open.editor->draw(&rect);
    open.editor->draw(nullptr);
    EXPECT_EQ(view->drawn, (std::vector<CRect>{CRect(0, 5, 20, 10), CRect(0, 0, 200, 100)}));

    ERect* answered = nullptr;
    // getRect reports success and hands back a non-null rectangle.
    EXPECT_TRUE(open.editor->getRect(&answered));
    EXPECT_NE(answered, nullptr);
}

TEST(AEffGUIEditor, AKeyCountsAsUsedUnlessTheFrameAnswersNotHandled)
{
    ToolkitHostEffect effect;
    auto* editor = new ToolkitTestEditor(&effect);
    // Before open the key is not used.
    VstKeyCode key{'+', 0, 0};
    EXPECT_FALSE(editor->onKeyDown(key));

    FakePlatform platform;
    editor->open(platform.parentWindow());
    // Opened, but with no focus view, the key is still not used.
    EXPECT_FALSE(editor->onKeyDown(key));
    std::vector<std::string> log;
    auto* focus = new SpyView(CRect(0, 0, 10, 10), log, "focus");
    editor->getFrame()->addView(focus);
    editor->getFrame()->setFocusView(focus);
    // An answer of 0 from the focus view counts as used, just as kKeyHandled does.
    focus->keyAnswer = 0;
    EXPECT_TRUE(editor->onKeyDown(key));
    focus->keyAnswer = kKeyHandled;
    EXPECT_TRUE(editor->onKeyDown(key));
}

TEST(AEffGUIEditor, EditBracketsReachTheHostAndTheKnobModeIsShared)
{
    OpenEditor open;
    // These two brackets are the only host calls recorded since opening: begin, then end with the
    // tag 12 as index.
    open.editor->getFrame()->beginEdit(12);
    open.editor->getFrame()->endEdit(12);
    ASSERT_EQ(open.effect.calls.size(), 2u);
    EXPECT_EQ(open.effect.calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(open.effect.calls[1].opcode, audioMasterEndEdit);
    EXPECT_EQ(open.effect.calls[1].index, 12);

    ToolkitHostEffect otherEffect;
    // A second editor, never opened, on another effect; setting its knob mode changes what the
    // first editor's frame reads and the reverse, so the mode is shared between editors.
    auto* other = new ToolkitTestEditor(&otherEffect);
    EXPECT_TRUE(other->setKnobMode(2));
    EXPECT_EQ(open.editor->getFrame()->getKnobMode(), 2);
    open.editor->setKnobMode(0);
    EXPECT_EQ(other->getKnobMode(), 0);
}

TEST(AEffGUIEditor, TheBundleIsTheLibraryPathCutThreeTimes)
{
    // Three components (file, platform folder, Contents) are cut; a path with fewer levels above
    // the file gives an empty bundle.
    EXPECT_EQ(BundleLocation::fromLibraryPath("/usr/lib/vst/Zentrova2.vst/Contents/x86_64-linux/Zentrova2.so"),
              "/usr/lib/vst/Zentrova2.vst");
    EXPECT_EQ(BundleLocation::fromLibraryPath("Contents/x86_64-linux/Zentrova2.so"), "");
    EXPECT_EQ(BundleLocation::fromLibraryPath("Zentrova2.so"), "");
}

// A host makes and destroys instances on threads of its own while the UI
// thread runs an editor of another one.
TEST(EditorThreads, AnEditorOpensAndIdlesWhileAnotherThreadMakesAndDestroysEditors)
{
    OpenEditor open;
    std::atomic<bool> done{false};
    std::thread host([&] {
        // Read once before the loop, then set again in each round while the UI thread uses it.
        const Platform::WindowFactory factory = Platform::getWindowFactory();
        for (int i = 0; i < 200; ++i)
        {
            // As every instance's entry does.
            Platform::setWindowFactory(factory);
            ToolkitHostEffect effect;
            new ToolkitTestEditor(&effect); // owned by the effect
        }
        done = true;
    });
    // Idles, closes and reopens the editor for as long as the host thread works, so both sides run
    // at once.
    while (!done)
    {
        open.editor->idle();
        open.editor->close();
        open.editor->open(open.platform.parentWindow());
    }
    host.join();
    // The editor still has a window, and the timer registry current here is still the open
    // editor's, not one of those made on the host thread.
    EXPECT_NE(FakePlatform::windowOf(open.editor->getFrame()), nullptr);
    EXPECT_EQ(CTimerRegistry::current(), &open.editor->getTimers());
}
