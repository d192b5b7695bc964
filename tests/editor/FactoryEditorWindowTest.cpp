// The instrument's editor as a new user meets it, in the first window size:
// the built bundle with its images and factory library, a fresh home, real
// pointer and wheel events through the test host.

#include "tests/toolkit/x11/EditorHostRun.h"

#include "tests/resources/ArtworkTestSupport.h"

#include "tests/support/ScreenShot.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
// The pixels of item's rectangle that differ between two screenshots.
int differences(const std::string& first, const std::string& second, const LayoutItem& item)
{
    const Shot a(first);
    const Shot b(second);
    if (!a.loaded() || !b.loaded())
        return -1;
    return shotDifferences(a, b, item.windowX, item.windowY, item.width, item.height);
}

// The summed brightness of item's rectangle.
long brightness(const std::string& file, const LayoutItem& item)
{
    const Shot shot(file);
    long sum = 0;
    for (int y = item.windowY; shot.loaded() && y < item.windowY + item.height; ++y)
        for (int x = item.windowX; x < item.windowX + item.width; ++x)
        {
            const std::uint32_t pixel = shot.pixel(x, y);
            sum += static_cast<long>((pixel >> 16) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
        }
    return sum;
}

std::string point(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

std::string centre(const LayoutItem& item)
{
    return point(item.windowX + item.width / 2, item.windowY + item.height / 2);
}

std::string rectangle(const LayoutItem& item)
{
    return point(item.windowX, item.windowY) + " " + point(item.width, item.height);
}

class FactoryEditorWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(layout.model);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    const LayoutItem& item(const char* name) const
    {
        const LayoutItem* found = layout.model->find(name);
        if (!found)
            throw std::runtime_error(std::string("no ") + name + " in the layout");
        return *found;
    }
    // The fresh home, whose configuration opens the first window size in
    // an edit mode.
    std::string home(const std::string& editMode, const std::string& size = "Small") const
    {
        const std::string environment = freshHomeEnvironment(root);
        std::ofstream(root / ".config/com.vorlixworks.Zentrova2.sup")
            << "Zentrova Configuration File\n{Layout}{" << size << "}\n{Edit Mode}{" << editMode << "}\n";
        return environment;
    }
    // No shot of an earlier run may stand in for a missing one.
    static std::string shot(const std::string& name)
    {
        const std::string path = screenshotPath("factory-editor-" + name + ".png");
        fs::remove(path);
        return path;
    }

    ExpandedLayout layout{"Small"};
    fs::path root = fs::path(testing::TempDir()) / ("factory-editor-" + std::to_string(getpid()));
};
} // namespace

TEST_F(FactoryEditorWindow, TheDisplayNamesTheProgramAgainOnceAKnobDragsHoldIsOver)
{
    REQUIRE_DISPLAY();
    const LayoutItem& display = item("PatchAndParameter");
    const std::string rest = shot("monitor-rest");
    const std::string held = shot("monitor-held");
    const std::string back = shot("monitor-back");
    // The pointer leaves the knob for a corner of the panel that shows
    // nothing in the monitor.
    const HostRun run = runEditorHostWith(ZENTROVA_INSTRUMENT_PLUGIN_PATH,
                                          "settle\nscreenshot " + rest + "\nmove " + centre(item("FilterFreq")) +
                                              "\nsettle\npress 1\nsettle\nmoveby 0 -10\nsettle\nrelease 1\nsettle\n"
                                              "move 2 2\nsettle\nscreenshot " + held + "\nwaitshows " +
                                              rectangle(display) + " " + rest + "\nscreenshot " + back + "\n",
                                          "", home("Keyboard"));
    ASSERT_EQ(run.status, 0) << run.text();
    EXPECT_FALSE(run.after("host 1 automate 2 ").empty()) << "the drag moved the filter frequency\n" << run.text();
    EXPECT_GT(differences(rest, held, display), display.width * display.height / 20)
        << "the parameter holds a while after the drag";
    EXPECT_TRUE(run.has("host 1 shows " + rest)) << "then the program's name comes back\n" << run.text();
}

TEST_F(FactoryEditorWindow, ALearnedControllersChangeLightsTheEditedLight)
{
    REQUIRE_DISPLAY();
    const LayoutItem& knob = item("FilterFreq");
    const LayoutItem& light = item("PatchModified");
    // The controller box sits on the knob's MIDI anchor, its LEARN button
    // just below.
    const std::string learn = point(knob.windowX + knob.midiX, knob.windowY + knob.midiY + 5);
    const std::string clean = shot("learned-clean");
    const std::string learned = shot("learned-moved");
    // The program is played once, so that the engine has it and its light is
    // dark; the first controller after LEARN only binds.
    const HostRun run = runEditorHostWith(ZENTROVA_INSTRUMENT_PLUGIN_PATH,
                                          "settle\nprogram 48\nprocess 1\nsettle\nscreenshot " + clean + "\nclick 1 " +
                                              learn + "\nsettle\nmidi 0xB0 20 100\nsettle\ngetparam 2\n"
                                              "midi 0xB0 20 20\ngetparam 2\nprocess 1\nsettle\nscreenshot " +
                                              learned + "\n",
                                          "", home("CC Setup"));
    ASSERT_EQ(run.status, 0) << run.text();
    const std::vector<std::string> values = run.after("host 1 param 2 ");
    ASSERT_EQ(values.size(), 2u) << run.text();
    ASSERT_NE(values[0], values[1]) << "controller 20 moves the filter frequency\n" << run.text();
    EXPECT_GT(differences(clean, learned, light), 0) << "the light changed";
    EXPECT_GT(brightness(learned, light), brightness(clean, light)) << "and is lit";
}

TEST_F(FactoryEditorWindow, EachEditorComesBackInTheEditModeItsUserLeftItIn)
{
    REQUIRE_DISPLAY();
    const LayoutItem& mode = item("GuiMode");
    const LayoutItem& wheels = item("BendAndMod");
    const LayoutItem& harmonics = item("HarmonicEditPanel");
    const std::string waves = shot("mode-wave1");
    const std::string keys = shot("mode-keys");
    const std::string reopened = shot("mode-reopened");
    // The first editor goes from WAVE 1 back to KEYS, the second on to
    // WAVE 2; then the first is closed and opened again.
    const HostRun run = runEditorHostWith(ZENTROVA_INSTRUMENT_PLUGIN_PATH,
                                          "settle\nscreenshot " + waves + "\nmove " + centre(mode) +
                                              "\nclick 5\nsettle\nscreenshot " + keys + "\nuse 2\nmove " +
                                              centre(mode) + "\nclick 4\nsettle\nuse 1\nclose\nopen\nsettle\n"
                                              "screenshot " + reopened + "\n",
                                          "--editors 2", home("Wave 1"));
    ASSERT_EQ(run.status, 0) << run.text();
    EXPECT_GT(differences(waves, keys, wheels), wheels.width * wheels.height / 10) << "the wheel turned to KEYS";
    EXPECT_EQ(differences(keys, reopened, wheels), 0) << "KEYS again after the reopen";
    EXPECT_EQ(differences(keys, reopened, harmonics), 0);
}

TEST_F(FactoryEditorWindow, AHostsProgramChangeWithTheEditorOpenTellsTheHostOfNoEdit)
{
    REQUIRE_DISPLAY();
    // A host that chose the program knows of it: a notice back, automation
    // or a changed display, marks the program as edited (Ardour's "*").
    const HostRun run = runEditorHostWith(ZENTROVA_INSTRUMENT_PLUGIN_PATH,
                                          "settle\nmark program\nprogram 108\nprocess 2\nsettle\nprogram 127\n"
                                          "process 2\nsettle\n",
                                          "", home("Keyboard"));
    ASSERT_EQ(run.status, 0) << run.text();
    const int from = run.find("mark program");
    EXPECT_TRUE(run.after("host 1 automate ", from).empty()) << run.text();
    EXPECT_TRUE(run.after("host 1 updateDisplay", from).empty()) << run.text();
}
TEST_F(FactoryEditorWindow, TheDisplayNamesTheProgramAgainAfterADragLetGoOffItsKnobWithThePointerLeftThere)
{
    REQUIRE_DISPLAY();
    const LayoutItem& display = item("PatchAndParameter");
    const std::string rest = shot("letgo-rest");
    const HostRun run = runEditorHostWith(ZENTROVA_INSTRUMENT_PLUGIN_PATH,
                                          "settle\nscreenshot " + rest + "\nmove " + centre(item("FilterFreq")) +
                                              "\nsettle\npress 1\nsettle\nmoveby 0 -30\nsettle\nrelease 1\nsettle\n"
                                              "pointer\nwaitshows " + rectangle(display) + " " + rest + "\n",
                                          "", home("Keyboard"));
    ASSERT_EQ(run.status, 0) << run.text();
    EXPECT_TRUE(run.has("host 1 shows " + rest)) << run.text();
}

TEST_F(FactoryEditorWindow, APressJustAfterADragEditsTheKnobThePointerWentTo)
{
    REQUIRE_DISPLAY();
    // The pointer goes to the second knob the moment the first is let go.
    const HostRun run = runEditorHostWith(ZENTROVA_INSTRUMENT_PLUGIN_PATH,
                                          "settle\nmove " + centre(item("FilterFreq")) +
                                              "\nsettle\npress 1\nsettle\nmoveby 0 -30\nsettle\nrelease 1\nmove " +
                                              centre(item("FilterQ")) +
                                              "\nsettle\npress 1\nmoveby 0 -10\nrelease 1\nsettle\npointer\n",
                                          "", home("Keyboard"));
    ASSERT_EQ(run.status, 0) << run.text();
    const std::vector<std::string> edits = run.after("host 1 beginEdit ");
    ASSERT_EQ(edits.size(), 2u) << run.text();
    EXPECT_EQ(edits[0], "2") << "the filter frequency";
    EXPECT_EQ(edits[1], "1") << "then the resonance\n" << run.text();
}

TEST_F(FactoryEditorWindow, AWindowSizeChosenAppliesToTheOpenEditorInAHostThatResizes)
{
    REQUIRE_DISPLAY();
    const std::string opened = shot("size-large-opened");
    const HostRun fresh = runEditorHostWith(ZENTROVA_INSTRUMENT_PLUGIN_PATH, "settle\nscreenshot " + opened + "\n", "",
                                            home("CC Setup", "Large"));
    ASSERT_EQ(fresh.status, 0) << fresh.text();
    // The WINDOW menu lists Small, Regular and Large: up from the first
    // (or from none) is the last.
    const std::string chosen = shot("size-large-chosen");
    const HostRun run = runEditorHostWith(ZENTROVA_INSTRUMENT_PLUGIN_PATH,
                                          "settle\nclick 1 " + centre(item("LayoutSelector")) +
                                              "\nwaitpopup\nkey Up\nkey Return\nwaitnopopup\nsettle\ngeometry\n"
                                              "screenshot " + chosen + "\n",
                                          "", home("CC Setup"));
    ASSERT_EQ(run.status, 0) << run.text();
    EXPECT_TRUE(run.has("host 1 sizeWindow 1600 602")) << run.text();
    EXPECT_TRUE(run.has("host 1 child 0 0 1600 602 viewable")) << run.text();
    const Shot freshShot(opened);
    const Shot chosenShot(chosen);
    ASSERT_TRUE(freshShot.loaded() && chosenShot.loaded());
    ASSERT_EQ(chosenShot.width(), 1600);
    EXPECT_EQ(shotDifferences(freshShot, chosenShot, 0, 0, 1600, 602), 0) << "as a Large editor opens";
}
