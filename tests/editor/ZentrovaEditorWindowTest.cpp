// The plug-ins' own editor in a real X11 window, through the test host: a
// copy of each bundle with plain images for every bitmap of the layout, in
// a temporary home whose configuration names the window to open.

#include "tests/support/OwnXServer.h"
#include "tests/toolkit/x11/EditorHostRun.h"

#include "Source/ticpp/ticpp.h"
#include "editor/layout/Bitmaps.h"
#include "editor/layout/GuiLayout.h"
#include "patches/ChunkBuffer.h"
#include "patches/PatchFileHandler.h"
#include "tools/LayoutModel.h"

#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// One built plug-in to test: SetUp copies its library into a bundle named after it, and plugin()
// gives the copy's path.
struct Deliverable
{
    // Used both as the bundle folder (name.vst) and as the library's file name (name.so). Two
    // tests also compare it with the effect's name to choose the Effect patch folder.
    const char* name;
    // Path of the built library, supplied by the build. SetUp copies it, and two tests load it
    // directly or through a link.
    const char* library;
};

// Index 0 is the effect and index 1 the instrument, so tests that take kDeliverables[1] run the
// instrument alone.
const Deliverable kDeliverables[] = {{"Zentrova2FX", ZENTROVA_EFFECT_PLUGIN_PATH},
                                     {"Zentrova2", ZENTROVA_INSTRUMENT_PLUGIN_PATH}};

// A layout configuration and the window size the host must report for it. home() writes the name
// into the configuration file before the host starts.
struct Window
{
    // Written as the {Layout} record; also names the screenshots of the size test.
    const char* configuration;
    // Expected exactly in the host's "host 1 rect W H" line; together with height it gives the
    // string "836 490" for Small.
    int width;
    int height;
};

// The Small size also appears as literal numbers in the link and out-of-bundle tests, which
// compare or count over a whole 836x490 window.
const Window kWindows[] = {{"Small", 836, 490}, {"Regular", 1024, 386}, {"Large", 1600, 602}};

// A bitmap that needs a size of its own: width, frame height, frames.
struct Shape
{
    // Image width in pixels; for upbitmap it also places the scroll thumb at the list's right
    // edge.
    int width;
    // Height of one frame. The written image is frameHeight * frames tall, and the long-list test
    // steps past the up button by this much.
    int frameHeight;
    // Number of frames stacked from top to bottom; frame i gets red 4 * i, so two frames mean red
    // 0 or 4.
    int frames;
};

// Two states of a white key 24x100 and of a black key 14x60; bars of the
// bar graph of 8x6 segments; 12x12 scroll buttons of the lists.
constexpr int kWhiteKeyWidth = 24;
// The key tests aim at 100 * 4 / 5 = 80 pixels below the keyboard's top. That lies past the
// 60-pixel black keys, so the click can only land on a white key.
constexpr int kWhiteKeyHeight = 100;
// SetUp puts this name into the bitmap set with two frames and not as a panel, whether or not the
// layout scan found it, so its image is always written.
const char* const kLearnButton = "1024_Learn_btn";
// Keys are attribute names, not bitmap names. collectBitmaps looks up each of these attributes on
// every element and maps the bitmap named in the attribute's value to the shape.
const std::map<std::string, Shape> kShapes = {
    {"whitebitmap", {kWhiteKeyWidth, kWhiteKeyHeight, 2}}, {"blackbitmap", {14, 60, 2}}, {"barbitmap", {8, 6, 2}},
    {"upbitmap", {12, 12, 2}}, {"downbitmap", {12, 12, 2}}};

// The frames each bitmap is cut into, and whether it is a panel; the
// images that need a size of their own apart.
void collectBitmaps(ticpp::Element* element, std::map<std::string, std::pair<int, bool>>& bitmaps,
                    std::map<std::string, Shape>& sized)
{
    // Visits every descendant depth first: each child is recorded and then recursed into, so
    // bitmaps of nested containers are found as well.
    ticpp::Iterator<ticpp::Element> child;
    for (child = child.begin(element); child != child.end(); ++child)
    {
        // An element without a bitmap attribute gives an empty string and adds nothing to bitmaps,
        // though its shape attributes are still read below.
        const std::string bitmap = child->GetAttribute("bitmap");
        if (!bitmap.empty())
        {
            // Templates keep their references unexpanded.
            const int frames = std::atoi(child->GetAttribute("frames").c_str());
            // operator[] inserts {0, false} the first time a name is seen; later elements with the
            // same bitmap merge into that entry.
            auto& entry = bitmaps[bitmap];
            // The largest frame count wins, and the floor is 1. For example, "3" then "5" gives 5,
            // and a missing or non-numeric frames attribute makes atoi return 0, which becomes 1.
            entry.first = std::max({entry.first, frames, 1});
            // Sticky: once any element that uses the bitmap is a ViewContainer, the bitmap is
            // written as a panel image.
            entry.second = entry.second || child->GetAttribute("type") == "ViewContainer";
        }
        // emplace leaves an existing entry alone, so a bitmap named under two shape attributes
        // keeps the first shape met.
        for (const auto& [attribute, shape] : kShapes)
            if (!child->GetAttribute(attribute).empty())
                sized.emplace(child->GetAttribute(attribute), shape);
        // Recurses on the child just recorded; the loop then moves to the next sibling.
        collectBitmaps(child.Get(), bitmaps, sized);
    }
}

// Frame i of every image has red 4 * i: a screenshot tells the frame shown.
void writeImage(const fs::path& file, int width, int frameHeight, int frames, std::uint32_t base)
{
    // The frames are stacked vertically, so the surface is frameHeight * frames tall. Three
    // 32-pixel frames, for example, give 32x96.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, frameHeight * frames);
    // Cairo needs a flush before its pixel memory is written directly.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // A row can be wider than width * 4 bytes, so each row is addressed through the stride, never
    // through the width.
    const int stride = cairo_image_surface_get_stride(surface);
    // A pixel is base ORed with red = min(255, 4 * frame). With frameHeight 32, row 70 is frame 2,
    // so red is 8. Frames from 64 up clamp to 255. Every base has alpha 0xFF, so premultiplied
    // ARGB32 keeps the colours as written.
    for (int y = 0; y < frameHeight * frames; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                base | (static_cast<std::uint32_t>(std::min(255, 4 * (y / frameHeight))) << 16);
    // Tells cairo the memory changed behind its back before it encodes the PNG.
    cairo_surface_mark_dirty(surface);
    // The write's status is not checked. A failed image shows up later only as a widget that looks
    // wrong.
    cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
}

// Each test gets a fresh temporary tree. SetUp fills bitmaps and sized; itemOf and centreOf then
// size widgets from those same maps, so coordinates match the images the plug-in loads. Both must
// run after SetUp.
class EditorWindow : public testing::Test
{
protected:
    // Order matters: folders first, then the layout scan that fills the maps, then one bundle per
    // deliverable whose images come from the maps.
    void SetUp() override
    {
        // One root per process id under the test framework's temporary directory; remove_all
        // clears anything left from an earlier run with the same id.
        root = fs::path(testing::TempDir()) / ("editor-window-" + std::to_string(getpid()));
        fs::remove_all(root);
        // Targets for the HOME and XDG variables that home() sets, so the plug-in's configuration,
        // library and data lookups stay inside root.
        for (const char* folder : {"home/.config", "home/.local/share", "share", "etc"})
            fs::create_directories(root / folder);
        GuiLayout layout;
        // load() returning 1 is taken as success here and in itemOf.
        ASSERT_EQ(layout.load(), 1);
        // Scanning the frame of every configuration gives images to the bitmaps of all three
        // window sizes, not just one.
        for (const LayoutConfiguration& configuration : layout.getConfigurations())
            collectBitmaps(layout.frameElement(configuration.name), bitmaps, sized);
        bitmaps[kLearnButton] = {2, false};
        // Builds name.vst/Contents with the library under x86_64-linux and the images under
        // Resources.
        for (const Deliverable& deliverable : kDeliverables)
        {
            const fs::path bundle = root / (std::string(deliverable.name) + ".vst") / "Contents";
            fs::create_directories(bundle / "x86_64-linux");
            fs::create_directories(bundle / "Resources");
            // A copy: a link would lead the plug-in to the built bundle's images.
            fs::copy_file(deliverable.library, bundle / "x86_64-linux" / (std::string(deliverable.name) + ".so"));
            // File names are "bmp" plus the resource number padded to five digits, so 42 becomes
            // bmp00042.png. Panels get one dark 200x100 frame; other bitmaps get 32x32 green
            // frames, as many as were counted.
            for (const auto& [name, shape] : bitmaps)
            {
                // A negative resource number means the name has no file to write, so it is
                // skipped.
                if (Bitmaps().resourceNumber(name) < 0)
                    continue;
                // 32 bytes fit "bmp", five or more digits, ".png" and the terminator.
                char file[32];
                std::snprintf(file, sizeof file, "bmp%05d.png", Bitmaps().resourceNumber(name));
                if (shape.second)
                    writeImage(bundle / "Resources" / file, 200, 100, 1, 0xFF203040u);
                else
                    writeImage(bundle / "Resources" / file, 32, 32, shape.first, 0xFF008040u);
            }
            // Runs after the plain images, so a name found in both maps has its plain file
            // overwritten by the sized one. The name is formatted before the check, but nothing is
            // written for a negative number.
            for (const auto& [name, shape] : sized)
            {
                char file[32];
                std::snprintf(file, sizeof file, "bmp%05d.png", Bitmaps().resourceNumber(name));
                if (Bitmaps().resourceNumber(name) >= 0)
                    writeImage(bundle / "Resources" / file, shape.width, shape.frameHeight, shape.frames,
                               0xFF00C0C0u);
            }
        }
    }
    // Uses the error_code overload so a failed cleanup neither throws nor fails the test.
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A click on the save button of the Regular window, a script line.
    std::string clickSave()
    {
        // These are EXPECTs because gtest's ASSERT macros cannot be used in a function that
        // returns a value. On failure x and y stay 0, and the click goes to the window's corner.
        int x = 0;
        int y = 0;
        EXPECT_TRUE(centreOf("Regular", "PatchSave", x, y));
        return "click 1 " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }

    // The path of the copied library inside its bundle, not the built one, so the images the
    // plug-in reads are the plain ones SetUp wrote.
    std::string plugin(const Deliverable& deliverable) const
    {
        return (root / (std::string(deliverable.name) + ".vst") / "Contents" / "x86_64-linux" /
                (std::string(deliverable.name) + ".so"))
            .string();
    }

    // The host's environment: the temporary home with a configuration file
    // that names the window.
    std::string home(const std::string& layout, const std::string& editMode = "Keyboard",
                     const std::string& records = "") const
    {
        // Overwrites the configuration file on every call, so each run sees only the latest
        // layout, edit mode and records. records is appended verbatim, one "{Key}{Value}" line per
        // record.
        std::ofstream(root / "home/.config/com.vorlixworks.Zentrova2.sup")
            << "Zentrova Configuration File\n{Layout}{" << layout << "}\n{Edit Mode}{" << editMode << "}\n"
            << records;
        // Returns the variables as one space-separated "NAME=value" string. All five point inside
        // root.
        const std::string h = (root / "home").string();
        return "HOME=" + h + " XDG_CONFIG_HOME=" + h + "/.config XDG_DATA_HOME=" + h +
               "/.local/share XDG_DATA_DIRS=" + (root / "share").string() +
               " XDG_CONFIG_DIRS=" + (root / "etc").string();
    }

    // The centre of a widget in the window of a configuration, sized from
    // the plain images written above.
    bool centreOf(const std::string& configuration, const std::string& key, int& x, int& y)
    {
        // Integer halves: a widget at windowX 100 with width 41 gives x = 120.
        LayoutItem item;
        if (!itemOf(configuration, key, item))
            return false;
        x = item.windowX + item.width / 2;
        y = item.windowY + item.height / 2;
        return true;
    }

    // Reloads the layout on every call. Returns false when the configuration or the key is absent,
    // and found is then left untouched.
    bool itemOf(const std::string& configuration, const std::string& key, LayoutItem& found)
    {
        GuiLayout layout;
        if (layout.load() != 1)
            return false;
        for (const LayoutConfiguration& candidate : layout.getConfigurations())
        {
            if (candidate.name != configuration)
                continue;
            // The sizing callback repeats what SetUp wrote: a shape from sized first, otherwise
            // 200x100 for a panel or 32 wide and 32 per frame. A three-frame bitmap is therefore
            // 32x96, and unknown names return false.
            const LayoutModel model(layout, candidate, [this](const std::string& bitmap, int& width, int& height) {
                const auto shape = sized.find(bitmap);
                if (shape != sized.end())
                {
                    width = shape->second.width;
                    height = shape->second.frameHeight * shape->second.frames;
                    return true;
                }
                const auto found = bitmaps.find(bitmap);
                if (found == bitmaps.end())
                    return false;
                width = found->second.second ? 200 : 32;
                height = found->second.second ? 100 : 32 * found->second.first;
                return true;
            });
            // A null result means the key is not in this configuration, and the caller gets false.
            const LayoutItem* item = model.find(key);
            if (!item)
                return false;
            found = *item;
            return true;
        }
        return false;
    }

    // Per-test temporary tree; every path the tests build starts here.
    fs::path root;
    // Bitmap name to (frame count, is panel), as collectBitmaps and SetUp left it.
    std::map<std::string, std::pair<int, bool>> bitmaps;
    // Bitmap name to its own shape, for bitmaps named through a kShapes attribute.
    std::map<std::string, Shape> sized;
};

// Returns the pixel's RGB without alpha, or 0 when the PNG cannot be read or the point lies past
// its right or bottom edge. Shifting right by 16 then gives the red that encodes the frame.
std::uint32_t pixelAt(const std::string& png, int x, int y)
{
    cairo_surface_t* screen = cairo_image_surface_create_from_png(png.c_str());
    std::uint32_t pixel = 0;
    if (cairo_surface_status(screen) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(screen) &&
        y < cairo_image_surface_get_height(screen))
    {
        // Flush before reading cairo's memory directly.
        cairo_surface_flush(screen);
        pixel = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(screen) +
                                                       y * cairo_image_surface_get_stride(screen))[x];
    }
    cairo_surface_destroy(screen);
    // Masking off alpha leaves red in bits 16 to 23, which is why the callers shift right by 16.
    return pixel & 0xFFFFFF;
}

// The pixels of a rectangle that differ between two screenshots.
int pixelsChanged(const std::string& first, const std::string& second, int x, int y, int width, int height)
{
    cairo_surface_t* a = cairo_image_surface_create_from_png(first.c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png(second.c_str());
    // Stays -1 when either file fails to load or the rectangle does not fit in both images. A
    // missing screenshot therefore fails both EXPECT_EQ(..., 0) and EXPECT_GT(..., 0).
    int changed = -1;
    if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS && cairo_surface_status(b) == CAIRO_STATUS_SUCCESS &&
        x + width <= std::min(cairo_image_surface_get_width(a), cairo_image_surface_get_width(b)) &&
        y + height <= std::min(cairo_image_surface_get_height(a), cairo_image_surface_get_height(b)))
    {
        changed = 0;
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
            {
                // Compares all 32 bits, alpha included, row by row through each image's own
                // stride.
                auto at = [&](cairo_surface_t* s) {
                    return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                                  row * cairo_image_surface_get_stride(s))[column];
                };
                changed += at(a) != at(b) ? 1 : 0;
            }
    }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    return changed;
}

} // namespace

// Six runs in all, two deliverables by three windows. Each run settles, takes a screenshot and
// exits, and the test checks the reported size, a successful open, a zero exit status and the
// screenshot file.
TEST_F(EditorWindow, EachDeliverableOpensEachConfigurationAtItsSize)
{
    REQUIRE_DISPLAY();
    for (const Deliverable& deliverable : kDeliverables)
        for (const Window& window : kWindows)
        {
            const std::string shot =
                screenshotPath(std::string("editor-") + deliverable.name + "-" + window.configuration + ".png");
            const HostRun run =
                runEditorHostWith(plugin(deliverable), "settle\nscreenshot " + shot + "\n", "", home(window.configuration));
            const std::string size = std::to_string(window.width) + " " + std::to_string(window.height);
            // The host must report the rect as exactly "W H", e.g. "host 1 rect 1024 386" for
            // Regular.
            EXPECT_TRUE(run.has("host 1 rect " + size)) << deliverable.name << "\n" << run.text();
            EXPECT_TRUE(run.has("host 1 open 1")) << run.text();
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(fs::exists(shot));
        }
}

// One drag, left 20 then up 20, and then two host settings of the same parameter. The drag's
// automations must all lie inside one beginEdit/endEdit pair, and each setting must be drawn after
// the next settle.
TEST_F(EditorWindow, AKnobDragIsBracketedByTheSameIndexAndHostValuesShowAtTheNextIdle)
{
    REQUIRE_DISPLAY();
    // The filter frequency, parameter 2.
    int knobX = 0;
    int knobY = 0;
    ASSERT_TRUE(centreOf("Regular", "FilterFreq", knobX, knobY));
    for (const Deliverable& deliverable : kDeliverables)
    {
        const std::string low = screenshotPath("editor-knob-low.png");
        const std::string high = screenshotPath("editor-knob-high.png");
        // The screenshots are taken only after the host has set parameter 2 to 0 and then to 1, so
        // they show what the editor drew for the host's values, not for the drag.
        const HostRun run = runEditorHostWith(
            plugin(deliverable),
            "settle\nmove " + std::to_string(knobX) + " " + std::to_string(knobY) +
                "\npress 1\nsettle\nmoveby -20 0\nsettle\nmoveby 0 -20\nsettle\nrelease 1\nsettle\n"
                "param 2 0\nsettle\nscreenshot " + low + "\nparam 2 1\nsettle\nscreenshot " + high + "\n",
            "", home("Regular"));
        // Each element is the text after the prefix, such as "2 0.53"; the index is its first
        // token.
        const std::vector<std::string> automated = run.after("host 1 automate ");
        ASSERT_FALSE(automated.empty()) << run.text();
        const std::string index = automated.front().substr(0, automated.front().find(' '));
        EXPECT_EQ(index, "2") << "the filter frequency";
        const int begin = run.find("host 1 beginEdit " + index);
        const int end = run.find("host 1 endEdit " + index);
        ASSERT_GE(begin, 0) << run.text();
        ASSERT_GT(end, begin);
        // The count of this index's automations between begin and end must equal the count of all
        // automations. So no other parameter was automated, and none of this one's fell outside
        // the pair.
        EXPECT_EQ(run.countBetween("host 1 automate " + index + " ", begin, end), static_cast<int>(automated.size()))
            << "every automation of the drag lies between its begin and end";
        // Red 0 is frame 0; at value 1 the expected red is 252 = 4 * 63, i.e. frame 63.
        EXPECT_EQ(pixelAt(low, knobX, knobY) >> 16, 0u) << "frame 0 at value 0\n" << run.text();
        EXPECT_EQ(pixelAt(high, knobX, knobY) >> 16, 4u * 63u) << "the last frame at value 1";
    }
}

// The host cuts the drag off while the button is still down, once by destroying the window and
// once by closing the editor. The edit's end must be reported before the later release.
TEST_F(EditorWindow, AKnobDragCutOffByTheHostStillEndsItsEdit)
{
    REQUIRE_DISPLAY();
    int knobX = 0;
    int knobY = 0;
    ASSERT_TRUE(centreOf("Regular", "FilterFreq", knobX, knobY));
    // Each cut is a separate host run against the instrument.
    for (const char* cut : {"destroy", "close"})
    {
        const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                              "settle\nmove " + std::to_string(knobX) + " " + std::to_string(knobY) +
                                                  "\npress 1\nsettle\nmoveby -20 0\nsettle\n" + cut +
                                                  "\nsettle\nrelease 1\nsettle\nmark released\nclose\nopen\nsettle\n",
                                              "", home("Regular"));
        const int begin = run.find("host 1 beginEdit 2");
        ASSERT_GE(begin, 0) << run.text();
        // Searched from begin, so an end found is one that follows this edit's begin.
        const int end = run.find("host 1 endEdit 2", begin);
        EXPECT_GT(end, begin) << cut << "\n" << run.text();
        // The mark is printed only after the release, so an end before it proves the cut itself
        // closed the edit. If the mark is missing, find's result fails the comparison.
        EXPECT_LT(end, run.find("mark released")) << cut << ": when the drag is cut off\n" << run.text();
    }
}

// Random chords of two or three buttons on varied widgets, with releases in a shuffled order, must
// never leave a parameter with more begins than ends, nor send an end without a begin.
TEST_F(EditorWindow, OtherButtonsPressedDuringADragLeaveEveryBeginEditWithOneEnd)
{
    REQUIRE_DISPLAY();
    // Knobs, stepped knobs, both kinds of switch and a wheel.
    std::vector<std::pair<int, int>> centres;
    for (const char* key :
         {"PulseWidth1", "PulseWidth2", "Osc2Octave", "FilterType", "RingModulation", "MasterOctave", "ModWheel"})
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(centreOf("Regular", key, x, y)) << key;
        centres.emplace_back(x, y);
    }
    // A fixed seed gives the same script on every run, so a failure can be reproduced.
    std::mt19937 random(400);
    // below(n) is in 0..n-1; step() then gives a move of -10 to 10 pixels.
    auto below = [&](std::size_t n) { return static_cast<int>(random() % n); };
    auto step = [&] { return std::to_string(below(21) - 10); };
    std::string script = "settle\n";
    for (int gesture = 0; gesture < 100; ++gesture)
    {
        // A widget centre is picked at random for each gesture; the 20 ms wait follows the move
        // before any button goes down.
        const auto [x, y] = centres[static_cast<std::size_t>(below(centres.size()))];
        script += "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 20\n";
        // Two or three buttons, released in another order than pressed.
        std::vector<int> buttons = {1, 2, 3};
        // Shuffling and then keeping the first two or three picks a random subset in random order,
        // such as presses 3, 1.
        std::shuffle(buttons.begin(), buttons.end(), random);
        buttons.resize(static_cast<std::size_t>(2 + below(2)));
        std::vector<int> releases = buttons;
        // Releases are shuffled independently, so presses 3, 1 may be released as 1, 3; a small
        // move follows every press and every release.
        std::shuffle(releases.begin(), releases.end(), random);
        for (int button : buttons)
            script += "press " + std::to_string(button) + "\nmoveby " + step() + " " + step() + "\n";
        for (int button : releases)
            script += "release " + std::to_string(button) + "\nmoveby " + step() + " " + step() + "\n";
    }
    // A last drag on the filter frequency (parameter 2), which no gesture
    // touched: once its edit shows, every gesture before it was handled.
    int knobX = 0;
    int knobY = 0;
    ASSERT_TRUE(centreOf("Regular", "FilterFreq", knobX, knobY));
    // A single drag of 10 pixels up on the filter frequency, released like any other.
    script += "settle\nmove " + std::to_string(knobX) + " " + std::to_string(knobY) +
              "\npress 1\nsettle\nmoveby 0 -10\nsettle\nrelease 1\nsettle\n";
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]), script, "", home("Regular"));

    // The last beginEdit 2 marks where the closing drag starts; only lines before it are checked
    // for balance.
    int last = -1;
    for (int i = 0; i < static_cast<int>(run.lines.size()); ++i)
        if (run.lines[static_cast<std::size_t>(i)] == "host 1 beginEdit 2")
            last = i;
    ASSERT_GE(last, 0) << run.text();
    EXPECT_GT(run.find("host 1 endEdit 2", last), last) << run.text();
    // Running count per index; operator[] starts each new index at 0.
    std::map<std::string, int> open;
    int begins = 0;
    for (int i = 0; i < last; ++i)
    {
        const std::string& line = run.lines[static_cast<std::size_t>(i)];
        // rfind with position 0 is a prefix test. substr(17) and substr(15) drop "host 1 beginEdit
        // " and "host 1 endEdit ", leaving the index.
        if (line.rfind("host 1 beginEdit ", 0) == 0)
        {
            ++open[line.substr(17)];
            ++begins;
        }
        else if (line.rfind("host 1 endEdit ", 0) == 0)
        {
            // A count below zero means an end came before its begin.
            EXPECT_GE(--open[line.substr(15)], 0) << "an end without its begin at line " << i << "\n" << run.text();
        }
    }
    // More than 50 begins across 100 gestures shows the gestures really reached the widgets and
    // were not lost.
    EXPECT_GT(begins, 50) << run.text();
    // Every index must come back to zero: each begin got exactly one end.
    for (const auto& [index, count] : open)
        EXPECT_EQ(count, 0) << "parameter " << index << " left open\n" << run.text();
}

TEST_F(EditorWindow, SystemDefaultDragsAKnobLinearlyUntilAHostSetsAKnobMode)
{
    REQUIRE_DISPLAY();
    // The filter frequency at 0.2, pressed at its centre and dragged up 20
    // pixels, then pressed there again and dragged down 10.
    int knobX = 0;
    int knobY = 0;
    ASSERT_TRUE(centreOf("Regular", "FilterFreq", knobX, knobY));
    // Press at the centre and settle, reused for both drags.
    const std::string press = "move " + std::to_string(knobX) + " " + std::to_string(knobY) + "\npress 1\nsettle\n";
    // The value is set to 0.2, then up 10 and 10 pixels, release, press again and down 10. In
    // linear mode 200 pixels span the range, so it ends at 0.2 + 0.1 = 0.3, then 0.3 - 0.05 =
    // 0.25.
    const std::string drags = "param 2 0.2\nsettle\n" + press + "moveby 0 -10\nsettle\nmoveby 0 -10\nsettle\n" +
                              "release 1\nsettle\n" + press + "moveby 0 10\nsettle\nrelease 1\nsettle\n";
    // One knob-mode setup: from the host's script, from a configuration record, or neither.
    struct Case
    {
        const char* name;
        std::string before;
        std::string records;
        // What each drag leaves the value at.
        float up;
        // Value of the last automation in the second drag.
        float down;
    };
    const Case cases[] = {
        // 200 pixels cover the range, and nothing jumps at the press.
        {"no host knob mode", "", "", 0.3f, 0.25f},
        // Up from the centre is twelve o'clock, down the end of the dead zone.
        {"the host's circular mode", "knobmode 0\n", "", 0.5f, 1.0f},
        {"a configured circular mode", "", "{Knob Mode}{Circular}\n", 0.5f, 1.0f},
    };
    for (const Case& c : cases)
    {
        const HostRun run = runEditorHostWith(plugin(kDeliverables[1]), "settle\n" + c.before + drags, "",
                                              home("Regular", "Keyboard", c.records));
        // Each search starts at the previous hit, so the four lines must come in order, and
        // ASSERT_TRUE checks that.
        const int firstBegin = run.find("host 1 beginEdit 2");
        const int firstEnd = run.find("host 1 endEdit 2", firstBegin);
        const int secondBegin = run.find("host 1 beginEdit 2", firstEnd);
        const int secondEnd = run.find("host 1 endEdit 2", secondBegin);
        ASSERT_TRUE(firstBegin >= 0 && firstEnd > firstBegin && secondBegin > firstEnd && secondEnd > secondBegin)
            << c.name << "\n" << run.text();
        // Collects the values of parameter 2's automations strictly between two line indices;
        // substr(18) drops "host 1 automate 2 ".
        auto values = [&](int from, int to) {
            std::vector<float> found;
            for (int i = from + 1; i < to; ++i)
            {
                const std::string& line = run.lines[static_cast<std::size_t>(i)];
                if (line.rfind("host 1 automate 2 ", 0) == 0)
                    found.push_back(std::stof(line.substr(18)));
            }
            return found;
        };
        const std::vector<float> up = values(firstBegin, firstEnd);
        const std::vector<float> down = values(secondBegin, secondEnd);
        ASSERT_FALSE(up.empty() || down.empty()) << c.name << "\n" << run.text();
        EXPECT_NEAR(up.back(), c.up, 0.01f) << c.name << "\n" << run.text();
        EXPECT_NEAR(down.back(), c.down, 0.01f) << c.name << "\n" << run.text();
        // Only the linear case, whose expected up value is below 0.4, checks the first step: after
        // 10 pixels 0.2 + 0.05 = 0.25, with no jump at the press.
        if (c.up < 0.4f)
        {
            EXPECT_NEAR(up.front(), 0.25f, 0.01f) << "the first 10 pixels raise it by 0.05\n" << run.text();
        }
    }
}

// In knob mode 2, a drag must count every pixel moved since the press, whatever period the host
// polls the editor at: a burst of 10 moves of 5 pixels, then 20 moves of 2 pixels 10 ms apart.
TEST_F(EditorWindow, ALinearKnobDragCountsEveryPixelFromThePressWhateverTheHostsIdlePeriod)
{
    REQUIRE_DISPLAY();
    // The filter frequency at 0.2, pressed at its centre and at once moved
    // 50 pixels up in a burst, then 40 more at an ordinary 200 pixels a
    // second: 0.65, however long after the press the editor first looks.
    int knobX = 0;
    int knobY = 0;
    ASSERT_TRUE(centreOf("Regular", "FilterFreq", knobX, knobY));
    const std::string at = std::to_string(knobX) + " " + std::to_string(knobY);
    // 50 + 40 = 90 pixels at 200 per range add 0.45, so 0.2 ends at 0.65. waitfor holds the script
    // until the end line, and pointer then asks where the pointer is.
    const std::string script = "param 2 0.2\nknobmode 2\nmove " + at +
                               "\npress 1\nrepeat 10\nmoveby 0 -5\nend\nrepeat 20\nmoveby 0 -2\nwait 10\nend\n"
                               "release 1\nwaitfor host 1 endEdit 2\npointer\n";
    // Each idle period is handed to the host as --idle, so the editor's first look at the drag
    // comes at different times after the press.
    for (const int idle : {15, 50, 100})
    {
        const HostRun run =
            runEditorHostWith(plugin(kDeliverables[1]), script, "--idle " + std::to_string(idle), home("Regular"));
        const int begin = run.find("host 1 beginEdit 2");
        const int end = run.find("host 1 endEdit 2", begin);
        ASSERT_TRUE(begin >= 0 && end > begin) << "idle " << idle << "\n" << run.text();
        // Up all the way, and never by more than one move at a time: no
        // jump at the press, nothing lost before it.
        float value = 0.2f;
        for (int i = begin + 1; i < end; ++i)
        {
            const std::string& line = run.lines[static_cast<std::size_t>(i)];
            if (line.rfind("host 1 automate 2 ", 0) != 0)
                continue;
            const float next = std::stof(line.substr(18));
            // No step may exceed 0.026. The largest single move, 5 pixels, is 0.025, so a jump of
            // two moves or more fails.
            EXPECT_TRUE(next > value && next < value + 0.026f)
                << "idle " << idle << ": " << value << " to " << next << "\n"
                << run.text();
            value = next;
        }
        EXPECT_NEAR(value, 0.65f, 0.001f) << "idle " << idle << "\n" << run.text();
        // After the edit ends, the host must report the pointer back at the press point.
        EXPECT_GT(run.find("host 1 pointer " + at, end), end) << "idle " << idle << "\n" << run.text();
        EXPECT_EQ(run.status, 0) << run.text();
    }
}

// The editor is closed in the middle of a linear drag. The drag had hidden the pointer, and the
// pointer must be put back at the press point once the editor has closed.
TEST_F(EditorWindow, ALinearKnobDragThatTheHostCutsOffByClosingTheEditorGivesThePointerBackAtThePress)
{
    REQUIRE_DISPLAY();
    int knobX = 0;
    int knobY = 0;
    ASSERT_TRUE(centreOf("Regular", "FilterFreq", knobX, knobY));
    const std::string at = std::to_string(knobX) + " " + std::to_string(knobY);
    // cursor asks for the pointer's state before the close, and pointer asks for its place after
    // it; the release comes last.
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "knobmode 2\nmove " + at +
                                              "\npress 1\nsettle\nmoveby 0 -20\nsettle\ncursor\nclose\n"
                                              "pointer\nrelease 1\n",
                                          "", home("Regular"));
    EXPECT_EQ(run.status, 0) << run.text();
    const int closed = run.find("host 1 close");
    // The hidden report must come before the close line.
    ASSERT_GT(closed, run.find("host 1 cursor hidden")) << "the drag had hidden the pointer\n" << run.text();
    EXPECT_GT(run.find("host 1 pointer " + at, closed), closed) << run.text();
}

// Fifty close/open cycles, then a window destroyed by the host and a close. No shared-memory
// segment may remain, and no AddressSanitizer report may appear.
TEST_F(EditorWindow, FiftyOpenAndCloseCyclesAndAHostDestroyedWindowLeaveNothingBehind)
{
    REQUIRE_DISPLAY();
    const HostRun run = runEditorHostWith(plugin(kDeliverables[0]),
                                          "settle\nrepeat 50\nclose\nopen\nwait 10\nend\ndestroy\nsettle\nclose\nshm\n",
                                          "", home("Large"));
    EXPECT_EQ(run.status, 0) << run.text();
    int opened = 0;
    for (const std::string& line : run.lines)
        opened += line == "host 1 open 1" ? 1 : 0;
    // The first open plus one for each of the 50 cycles gives 51.
    EXPECT_EQ(opened, 51) << run.text();
    // shm asks the host about shared memory after the last close; "none" is the only answer
    // accepted.
    EXPECT_TRUE(run.has("host 1 shm none")) << run.text();
    for (const std::string& line : run.lines)
        EXPECT_EQ(line.find("ERROR: AddressSanitizer"), std::string::npos) << line;
}

// A pressed key must sound at the next processed block and be drawn lit only after that block
// played it. A release must take the light off once the engine got the note-off.
TEST_F(EditorWindow, AnOnScreenKeySoundsAndLightsOnlyOnceTheEnginePlayedIt)
{
    REQUIRE_DISPLAY();
    // The lower half of the first white key, below the black ones.
    LayoutItem keyboard;
    ASSERT_TRUE(itemOf("Regular", "Keyboard", keyboard));
    // Half a white key in from the keyboard's left (12 pixels) and 80 pixels down, past the black
    // keys.
    const int x = keyboard.windowX + kWhiteKeyWidth / 2;
    const int y = keyboard.windowY + kWhiteKeyHeight * 4 / 5;
    for (const Deliverable& deliverable : kDeliverables)
    {
        const std::string held = screenshotPath("editor-key-held.png");
        const std::string played = screenshotPath("editor-key-played.png");
        const std::string released = screenshotPath("editor-key-released.png");
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        // One block before the press gives the silent first peak; a screenshot right after the
        // press shows the key before any block ran; 20 blocks then play it, and 20 more after the
        // release.
        const HostRun run = runEditorHostWith(plugin(deliverable),
                                              "settle\nprocess 1\nmove " + at + "\npress 1\nsettle\nscreenshot " +
                                                  held + "\nprocess 20\nsettle\nscreenshot " + played +
                                                  "\nrelease 1\nsettle\nprocess 20\nsettle\nscreenshot " +
                                                  released + "\n",
                                              "", home("Regular"));
        // One peak line for each process command: three here.
        const std::vector<std::string> peaks = run.after("host 1 peak ");
        ASSERT_EQ(peaks.size(), 3u) << run.text();
        EXPECT_LT(std::stod(peaks[0]), 1e-6) << "silent before the key";
        EXPECT_GT(std::stod(peaks[1]), 1e-3) << deliverable.name << ": the held key sounds";
        EXPECT_EQ(pixelAt(held, x, y) >> 16, 0u) << "unlit until the engine plays the note";
        // Red 4 is frame 1 of the two-frame key image, the lit one; red 0 is frame 0.
        EXPECT_EQ(pixelAt(played, x, y) >> 16, 4u) << "lit once played";
        EXPECT_EQ(pixelAt(released, x, y) >> 16, 0u) << "unlit once the note-off reached the engine";
    }
}

// The host destroys the window while a key is held on screen. The later release must still reach
// the engine, so the sound dies before the editor closes.
TEST_F(EditorWindow, AnOnScreenKeyHeldWhenTheHostDestroysTheWindowFallsSilentAtTheRelease)
{
    REQUIRE_DISPLAY();
    LayoutItem keyboard;
    ASSERT_TRUE(itemOf("Regular", "Keyboard", keyboard));
    const std::string at = std::to_string(keyboard.windowX + kWhiteKeyWidth / 2) + " " +
                           std::to_string(keyboard.windowY + kWhiteKeyHeight * 4 / 5);
    // The blocks after the release run before close, so the last peak shows whether the note
    // stopped without the editor closing.
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\nprocess 1\nmove " + at +
                                              "\npress 1\nsettle\nprocess 20\ndestroy\nsettle\nrelease 1\n"
                                              "settle\nprocess 400\nprocess 20\nclose\n",
                                          "", home("Regular"));
    const std::vector<std::string> peaks = run.after("host 1 peak ");
    // Four process commands give four peaks: before the press, held, and the two after the
    // release.
    ASSERT_EQ(peaks.size(), 4u) << run.text();
    EXPECT_GT(std::stod(peaks[1]), 1e-3) << "the held key sounds";
    EXPECT_LT(std::stod(peaks[3]), 1e-4) << "silent once released, before the editor closes\n" << run.text();
}

// In CC Setup mode, with no controller bound to the filter frequency, clicking the learn button
// and sending controller 74 binds it. The teaching message itself must not move the parameter.
TEST_F(EditorWindow, CcSetupLearnBindsController74ToTheFilterFrequency)
{
    REQUIRE_DISPLAY();
    // Controller 74 starts unbound; the learn button hangs below the knob's
    // MIDI anchor.
    LayoutItem knob;
    ASSERT_TRUE(itemOf("Regular", "FilterFreq", knob));
    // The learn button's click point is the knob's MIDI anchor in window coordinates, 16 pixels
    // lower.
    const std::string learn =
        std::to_string(knob.windowX + knob.midiX) + " " + std::to_string(knob.windowY + knob.midiY + 16);
    for (const Deliverable& deliverable : kDeliverables)
    {
        // getparam 2 is queried four times: before, after the teaching message, and after
        // controller values 0 and 127.
        const HostRun run = runEditorHostWith(plugin(deliverable),
                                              "settle\ngetparam 2\nclick 1 " + learn +
                                                  "\nsettle\nmidi 0xB0 74 127\nsettle\ngetparam 2\n"
                                                  "midi 0xB0 74 0\ngetparam 2\nmidi 0xB0 74 127\ngetparam 2\n",
                                              "", home("Regular", "CC Setup", "{Flt Frq}{-1}\n"));
        const std::vector<std::string> values = run.after("host 1 param 2 ");
        ASSERT_EQ(values.size(), 4u) << run.text();
        // The value after the teaching message must equal the one before it.
        EXPECT_EQ(values[1], values[0]) << deliverable.name << ": the controller that taught is not applied\n"
                                        << run.text();
        // After learning, controller value 0 gives 0.0 and 127 gives 1.0.
        EXPECT_EQ(std::stod(values[2]), 0.0) << "controller 74 now moves the filter frequency";
        EXPECT_EQ(std::stod(values[3]), 1.0);
    }
}

// In the Wave 2 edit mode, a drag on a bar must automate parameter 132 alone, and every automation
// must lie inside its beginEdit/endEdit pair.
TEST_F(EditorWindow, ABarDragInTheSecondWavesEditModeAutomatesItsHarmonicBracketedByTheSameIndex)
{
    REQUIRE_DISPLAY();
    // The second bar, half way up.
    LayoutItem graph;
    ASSERT_TRUE(itemOf("Regular", "HarmonicEditor", graph));
    // 12 pixels in from the graph's left edge, at half its height.
    const std::string bar = std::to_string(graph.windowX + 12) + " " + std::to_string(graph.windowY + graph.height / 2);
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\nmove " + bar +
                                              "\npress 1\nsettle\nmoveby 0 -20\nsettle\nrelease 1\nsettle\n",
                                          "", home("Regular", "Wave 2"));
    const int begin = run.find("host 1 beginEdit 132");
    const int end = run.find("host 1 endEdit 132");
    ASSERT_GE(begin, 0) << run.text();
    ASSERT_GT(end, begin) << run.text();
    const int automated = static_cast<int>(run.after("host 1 automate ").size());
    EXPECT_GT(automated, 0);
    // As in the knob test, equal counts mean every automation was 132 and lay between begin and
    // end.
    EXPECT_EQ(run.countBetween("host 1 automate 132 ", begin, end), automated) << run.text();
}

// One bank with Plain and Bright. The test opens the browser, picks the bank, clicks the patch
// rows, and reads parameter 0 after each load.
TEST_F(EditorWindow, ThePatchBrowserListsALibraryAndLoadsAPatch)
{
    REQUIRE_DISPLAY();
    // One bank of two patches, one of them band-passing; the library's
    // first patch is the one playing at load.
    const fs::path bank = root / "home/.local/share/Vorlix/Zentrova2/Patches/Instrument/Bank";
    fs::create_directories(bank);
    for (const char* name : {"Plain", "Bright"})
    {
        ChunkBuffer chunk;
        // assignCompressed returning 0 is success. Only the name starting with 'B', Bright, gets
        // the FilterType band-pass parameter.
        ASSERT_EQ(chunk.assignCompressed(std::string("<zentrova version=\"609\">\n<patch name=\"") + name + "\">\n" +
                                         (name[0] == 'B' ? "<parameter name=\"FilterType\" value=\"Bnd Pass\" />\n" : "") +
                                         "</patch>\n</zentrova>\n"),
                  0);
        // false writes an instrument patch, as writeNamedPatches does when its effect flag is
        // false.
        ASSERT_EQ(PatchFileHandler::writeFxp((bank / (std::string(name) + ".fxp")).string(), name, chunk, false), 0);
    }
    int openX = 0;
    int openY = 0;
    ASSERT_TRUE(centreOf("Regular", "BrowserOpen", openX, openY));
    LayoutItem banks;
    LayoutItem patches;
    ASSERT_TRUE(itemOf("Regular", "BankList", banks));
    ASSERT_TRUE(itemOf("Regular", "PatchList", patches));
    // Rows are 14 high: the library, "Inst", its "Bank"; patches are sorted
    // by name.
    auto row = [](const LayoutItem& list, int index) {
        return std::to_string(list.windowX + list.width / 3) + " " + std::to_string(list.windowY + 14 * index + 7);
    };
    const std::string shot = screenshotPath("editor-browser.png");
    // Sorted by name, Bright is row 0 and Plain row 1, so Plain loads first and then Bright.
    // Parameter 0 is read before, between and after.
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\ngetparam 0\nclick 1 " + std::to_string(openX) + " " +
                                              std::to_string(openY) + "\nsettle\nclick 1 " + row(banks, 2) +
                                              "\nsettle\nclick 1 " + row(patches, 1) + "\nsettle\ngetparam 0\n" +
                                              "click 1 " + row(patches, 0) + "\nsettle\nscreenshot " + shot +
                                              "\ngetparam 0\n",
                                          "", home("Regular"));
    const std::vector<std::string> filterType = run.after("host 1 param 0 ");
    ASSERT_EQ(filterType.size(), 3u) << run.text();
    // The expected value for the band-pass patch must be absent after Plain loads and present
    // after Bright loads.
    EXPECT_NE(filterType[1], "0.125") << "the plain patch is loaded\n" << run.text();
    EXPECT_EQ(filterType[2], "0.125") << "then the band-pass one";
}

// Six clicks on one spot: browse, close, browse, browse (that spot now shows CLOSE), browse,
// close. After each click the browser's area must match the shut or the open screenshot.
TEST_F(EditorWindow, EveryClickOfBrowseOpensTheBrowserAndEveryClickOfEitherCloseShutsIt)
{
    REQUIRE_DISPLAY();
    // BROWSE, the panel's CLOSE, BROWSE, the CLOSE that stands in BROWSE's
    // place while the browser is open, BROWSE, the panel's CLOSE again.
    const std::pair<const Deliverable*, const char*> cases[] = {{&kDeliverables[1], "Regular"},
                                                                {&kDeliverables[0], "Small"}};
    for (const auto& [deliverable, size] : cases)
    {
        SCOPED_TRACE(std::string(deliverable->name) + " " + size);
        int browseX = 0, browseY = 0, closeX = 0, closeY = 0;
        LayoutItem browser;
        ASSERT_TRUE(centreOf(size, "BrowserOpen", browseX, browseY));
        ASSERT_TRUE(centreOf(size, "BrowserClose", closeX, closeY));
        ASSERT_TRUE(itemOf(size, "Browser", browser));
        auto click = [](int x, int y) { return "click 1 " + std::to_string(x) + " " + std::to_string(y) + "\n"; };
        auto shot = [](int i) { return screenshotPath("editor-browse-" + std::to_string(i) + ".png"); };
        const std::string browse = click(browseX, browseY);
        const std::string close = click(closeX, closeY);
        const std::string clicks[] = {browse, close, browse, browse, browse, close};
        std::string script = "settle\nscreenshot " + shot(0) + "\n";
        for (int i = 0; i < 6; ++i)
            script += clicks[i] + "settle\nscreenshot " + shot(i + 1) + "\n";
        const HostRun run = runEditorHostWith(plugin(*deliverable), script, "", home(size));
        // Count of pixels inside the browser's rectangle that differ between screenshot i and the
        // reference; 0 means they look alike there.
        auto browserLike = [&](int i, int reference) {
            return pixelsChanged(shot(i), shot(reference), browser.windowX, browser.windowY, browser.width,
                                 browser.height);
        };
        // The first BROWSE must change the browser's area; shot 1 is then the open look.
        ASSERT_GT(browserLike(1, 0), 0) << "the first BROWSE opens it\n" << run.text();
        // Odd shots are compared with shot 1 and even ones with shot 0. Shot 2 is shut, 3 open, 4
        // shut, 5 open, 6 shut.
        for (int i = 2; i <= 6; ++i)
            EXPECT_EQ(browserLike(i, i % 2 == 1 ? 1 : 0), 0)
                << "after click " << i << " the browser is " << (i % 2 == 1 ? "open" : "shut");
        // BROWSE is seen only while the browser is shut, and then unlit; the
        // CLOSE in its place waits unlit for its click.
        for (int i = 0; i <= 6; ++i)
            EXPECT_EQ(pixelAt(shot(i), browseX, browseY) >> 16, 0u) << "unlit after click " << i;
    }
}

// A panel's button must be lit while its panel shows. Clicking the effects button puts its panel
// away, and clicking the about button while its box is open leaves it open and lit.
TEST_F(EditorWindow, TheEffectsAndAboutButtonsAreLitWhileTheirPanelShows)
{
    REQUIRE_DISPLAY();
    int effectsX = 0, effectsY = 0, aboutX = 0, aboutY = 0;
    LayoutItem effects;
    LayoutItem about;
    ASSERT_TRUE(centreOf("Regular", "EffectsOpen", effectsX, effectsY));
    ASSERT_TRUE(centreOf("Regular", "SplashOpen", aboutX, aboutY));
    ASSERT_TRUE(itemOf("Regular", "EffectsPanel", effects));
    ASSERT_TRUE(itemOf("Regular", "SplashScreen", about));
    auto shot = [](int i) { return screenshotPath("editor-panel-button-" + std::to_string(i) + ".png"); };
    auto click = [](int x, int y) { return "click 1 " + std::to_string(x) + " " + std::to_string(y) + "\nsettle\n"; };
    // The configuration has the effects panel out at open.
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\nscreenshot " + shot(0) + "\n" + click(effectsX, effectsY) +
                                              "screenshot " + shot(1) + "\n" + click(aboutX, aboutY) + "screenshot " +
                                              shot(2) + "\n" + click(aboutX, aboutY) + "screenshot " + shot(3) + "\n",
                                          "", home("Regular", "Keyboard", "{Effects Panel}{open}\n"));
    // Red 4 is the lit frame of a two-frame button; red 0 the unlit one.
    EXPECT_EQ(pixelAt(shot(0), effectsX, effectsY) >> 16, 4u) << "lit with the panel out\n" << run.text();
    EXPECT_GT(pixelsChanged(shot(0), shot(1), effects.windowX, effects.windowY, effects.width, effects.height), 0)
        << "the first click puts the panel away";
    EXPECT_EQ(pixelAt(shot(1), effectsX, effectsY) >> 16, 0u);
    EXPECT_EQ(pixelAt(shot(2), aboutX, aboutY) >> 16, 4u) << "the about box is open";
    EXPECT_EQ(pixelAt(shot(3), aboutX, aboutY) >> 16, 4u) << "a click while it is open keeps it lit";
    // The about box's area must not change between the two clicks.
    EXPECT_EQ(pixelsChanged(shot(2), shot(3), about.windowX, about.windowY, about.width, about.height), 0)
        << "and open";
}

// Save is clicked, "Saved" is typed and Return pressed. Exactly one file named Saved.fxp must
// appear, starting with the four expected bytes.
TEST_F(EditorWindow, TheSaveDialogWritesAnFxp)
{
    REQUIRE_DISPLAY();
    // The bank folder must exist, so the library the dialog saves into is there.
    fs::create_directories(root / "home/.local/share/Vorlix/Zentrova2/Patches/Instrument/Bank");
    // The name field has the keyboard; the first type is the VST patch.
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\n" + clickSave() +
                                              "settle\ndialogs\ntype Saved\nsettle\nkey Return\nsettle\ndialogs\n",
                                          "", home("Regular"));
    // One dialog line per dialogs command: the save dialog while open, then "none".
    const std::vector<std::string> dialogs = run.after("host 1 dialog ");
    ASSERT_EQ(dialogs.size(), 2u) << run.text();
    EXPECT_NE(dialogs[0].find("Save Patch File"), std::string::npos);
    EXPECT_EQ(dialogs[1], "none");
    int written = 0;
    // Searches all of root, so the test does not depend on which folder the dialog chose.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == "Saved.fxp")
        {
            // Four bytes are read into a zeroed five-byte buffer, so EXPECT_STREQ compares exactly
            // the four read.
            char magic[5] = {};
            std::ifstream(entry.path(), std::ios::binary).read(magic, 4);
            EXPECT_STREQ(magic, "CcnK");
            ++written;
        }
    EXPECT_EQ(written, 1) << run.text();
}

// In a library set to keep presets only, a folder stands where Saved.aupreset would go. Saving
// must show an alert, Return must answer it, and no file starting with "Saved" may appear.
TEST_F(EditorWindow, ASaveThatCannotBeWrittenShowsAnAlert)
{
    REQUIRE_DISPLAY();
    // The library keeps presets alone, and a folder stands where the bare
    // name's preset should go: the replace fails, for the superuser too.
    const fs::path folder = root / "home/.local/share/Vorlix/Zentrova2/Patches/Instrument";
    fs::create_directories(folder / "Bank");
    fs::create_directories(folder / "Saved.aupreset");
    // The first dialogs call comes after Return, when the alert should show; the second comes
    // after Return answers it.
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\n" + clickSave() +
                                              "settle\ntype Saved\nsettle\nkey Return\nsettle\ndialogs\n"
                                              "key Return\nsettle\ndialogs\n",
                                          "", home("Regular", "Keyboard", "{Patch Format}{AU}\n"));
    const std::vector<std::string> dialogs = run.after("host 1 dialog ");
    ASSERT_EQ(dialogs.size(), 2u) << run.text();
    // The title searched for must be in the first report, which tells the alert apart from the
    // save dialog.
    EXPECT_NE(dialogs[0].find("Zentrova2"), std::string::npos) << "the alert, not the save dialog: " << run.text();
    EXPECT_EQ(dialogs[1], "none") << "the alert answered";
    // Checks every regular file under root, so no partial or temporary "Saved" file passes either.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_FALSE(entry.is_regular_file() && entry.path().filename().string().rfind("Saved", 0) == 0)
            << entry.path();
}

// The pointer rests away from the dialog, so that keys reach only the window
// holding the focus; at the end an Escape with the pointer over the dialog
// ends a dialog that lost the keys, which would hold the host forever.
const std::string kEscapeOverTheDialog = "move 512 193\nkey Escape\nsettle\n";

// A name of ".." is refused. The save dialog must then still hold the keyboard, so Escape closes
// it and the host's focus query finds the focus elsewhere.
TEST_F(EditorWindow, TheSaveDialogKeepsTheKeysAfterARefusedName)
{
    REQUIRE_DISPLAY();
    // The pointer moves to 5,5 after opening the dialog, so keys reach only the focused window.
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\n" + clickSave() +
                                              "move 5 5\nsettle\ntype ..\nkey Return\nsettle\nfocus\n"
                                              "key Escape\nsettle\ndialogs\n" + kEscapeOverTheDialog,
                                          "", home("Regular"));
    // The one focus line must read "other".
    EXPECT_EQ(run.after("host 1 focus "), std::vector<std::string>{"other"}) << run.text();
    EXPECT_EQ(run.after("host 1 dialog "), std::vector<std::string>{"none"}) << run.text();
}

// Saving the same name twice brings up the replace alert. After Escape cancels it, the save dialog
// must keep the keys, so a second Escape closes it.
TEST_F(EditorWindow, TheSaveDialogKeepsTheKeysAfterTheReplaceAlert)
{
    REQUIRE_DISPLAY();
    fs::create_directories(root / "home/.local/share/Vorlix/Zentrova2/Patches/Instrument/Bank");
    // Clicks save, then moves the pointer off the dialog before anything is typed.
    const std::string openSave = clickSave() + "move 5 5\nsettle\n";
    // The second save of the same name asks; Escape answers Cancel.
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\n" + openSave + "type Saved\nkey Return\nsettle\n" + openSave +
                                              "type Saved\nkey Return\nsettle\ndialogs\nkey Escape\nsettle\n"
                                              "focus\nkey Escape\nsettle\ndialogs\n" + kEscapeOverTheDialog,
                                          "", home("Regular"));
    const std::vector<std::string> dialogs = run.after("host 1 dialog ");
    // The last of the three dialog lines comes after the second Escape and must be "none".
    ASSERT_EQ(dialogs.size(), 3u) << run.text();
    EXPECT_EQ(dialogs[2], "none") << run.text();
    EXPECT_EQ(run.after("host 1 focus "), std::vector<std::string>{"other"}) << run.text();
}

// The host destroys the window while the save dialog is open and then closes the editor. The run
// must end with status 0 and print neither sanitizer reports nor X errors.
TEST_F(EditorWindow, DestroyingTheWindowUnderTheSaveDialogThenClosingLeavesNothingBehind)
{
    REQUIRE_DISPLAY();
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\n" + clickSave() +
                                              "settle\ndialogs\ndestroy\nsettle\nclose\n",
                                          "", home("Regular"));
    const std::vector<std::string> dialogs = run.after("host 1 dialog ");
    ASSERT_EQ(dialogs.size(), 1u) << run.text();
    EXPECT_NE(dialogs[0].find("Save Patch File"), std::string::npos);
    EXPECT_TRUE(run.has("host 1 close")) << run.text();
    // Under the sanitizers a lost graphics context is a leak report.
    EXPECT_TRUE(std::none_of(run.lines.begin(), run.lines.end(), [](const std::string& line) {
        return line.find("Sanitizer") != std::string::npos || line.find("X error") != std::string::npos;
    })) << run.text();
    EXPECT_EQ(run.status, 0) << run.text();
}

// An instance whose X server dies under its open editor must report the lost display, still play a
// note, close and exit with status 0. The test uses its own X server so killing it spares the
// shared display.
TEST_F(EditorWindow, AnInstanceOutlivesTheXServerOfItsOpenEditor)
{
    OwnXServer server;
    // Without a server name no Xvfb could be started, and the test is skipped, not failed.
    if (server.name().empty())
        GTEST_SKIP() << "no Xvfb to start";
    // The callback sees each host output line; on "mark kill" it kills the server, and waitlost
    // then waits for the host to notice.
    const HostRun run = runEditorHostWith(
        plugin(kDeliverables[1]), "settle\nmark kill\nwaitlost 20000\nmidi 0x90 60 100\nprocess 8\nclose\n", "",
        home("Regular") + " DISPLAY=" + server.name(), [&](const std::string& line) {
            if (line == "mark kill")
                server.kill();
        });
    const int killed = run.find("mark kill");
    ASSERT_GE(killed, 0) << run.text();
    EXPECT_TRUE(run.has("host 1 open 1")) << run.text();
    // The lost-display line must come after the kill mark.
    EXPECT_GT(run.find("host display lost"), killed) << run.text();
    const std::vector<std::string> peaks = run.after("host 1 peak ");
    ASSERT_EQ(peaks.size(), 2u) << run.text();
    // The note-on before the processing must make the second peak non-zero.
    EXPECT_GT(std::stof(peaks[1]), 0.0f) << "the instance still plays";
    EXPECT_GT(run.find("host 1 close"), killed) << run.text();
    EXPECT_TRUE(run.has("host done")) << run.text();
    EXPECT_EQ(run.status, 0) << run.text();
}

// Two stored waves whose first harmonics differ. Choosing Beta by clicking the menu open and then
// clicking its entry must set parameter 107, and must leave no pop-up open.
TEST_F(EditorWindow, AWaveMenuEntryIsChosenByTwoClicks)
{
    REQUIRE_DISPLAY();
    // Two stored waves whose first harmonics differ; the menu lists
    // "--Unnamed--", then the waves by name.
    const fs::path content = root / "home/.local/share/Vorlix/Zentrova2/Content";
    fs::create_directories(content);
    // Stored in the user's content folder under root, where the plug-in reads saved waves.
    std::ofstream waves(content / "Zentrova2.hrm");
    waves << "{Alpha}{51 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0}\n"
             "{Beta}{204 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0}\n";
    waves.close();
    // The menu pulls down under its view, 20 pixels an entry below a
    // 5-pixel edge: "Beta" is the third.
    LayoutItem menu;
    ASSERT_TRUE(itemOf("Regular", "HarmonicWaveSelect0", menu));
    // The first click goes to the menu's centre and pulls the menu down.
    const std::string open =
        std::to_string(menu.windowX + menu.width / 2) + " " + std::to_string(menu.windowY + menu.height / 2);
    // Entry 2 spans 45 to 65 pixels below the view's bottom (a 5-pixel edge plus two 20-pixel
    // entries), so 5 + 50 = 55 hits its middle.
    const std::string beta =
        std::to_string(menu.windowX + menu.width / 2) + " " + std::to_string(menu.windowY + menu.height + 5 + 50);
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\ngetparam 107\nclick 1 " + open + "\nsettle\nclick 1 " + beta +
                                              "\nsettle\npopups\ngetparam 107\n",
                                          "", home("Regular"));
    EXPECT_TRUE(run.has("host 1 popup none")) << run.text();
    const std::vector<std::string> level = run.after("host 1 param 107 ");
    ASSERT_EQ(level.size(), 2u) << run.text();
    // The value must differ from 0.8 before the choice, so the check after it can only pass
    // through the choice.
    EXPECT_NE(std::stof(level[0]), 0.8f);
    EXPECT_FLOAT_EQ(std::stof(level[1]), 0.8f) << "the first harmonic of the first wave is Beta's";
}

// Thirty patches overfill the patch list. Holding the button at its bottom-right corner for 1.5 s
// must change the rows, shown by the area left of the buttons.
TEST_F(EditorWindow, HoldingAListsDownButtonScrollsIt)
{
    REQUIRE_DISPLAY();
    // More patches than the list shows.
    const fs::path bank = root / "home/.local/share/Vorlix/Zentrova2/Patches/Instrument/Bank";
    fs::create_directories(bank);
    // Names P10 to P39 all have two digits, so sorting by name keeps numeric order.
    for (int i = 0; i < 30; ++i)
    {
        const std::string name = "P" + std::to_string(10 + i);
        ChunkBuffer chunk;
        ASSERT_EQ(chunk.assignCompressed("<zentrova version=\"609\">\n<patch name=\"" + name + "\" />\n</zentrova>\n"), 0);
        ASSERT_EQ(PatchFileHandler::writeFxp((bank / (name + ".fxp")).string(), name, chunk, false), 0);
    }
    int openX = 0;
    int openY = 0;
    ASSERT_TRUE(centreOf("Regular", "BrowserOpen", openX, openY));
    LayoutItem banks;
    LayoutItem patches;
    ASSERT_TRUE(itemOf("Regular", "BankList", banks));
    ASSERT_TRUE(itemOf("Regular", "PatchList", patches));
    const std::string before = screenshotPath("editor-list-before.png");
    const std::string after = screenshotPath("editor-list-after.png");
    // The press lands 6 pixels inside the list's bottom-right corner, the centre of a 12x12 down
    // button.
    const HostRun run = runEditorHostWith(
        plugin(kDeliverables[1]),
        "settle\nclick 1 " + std::to_string(openX) + " " + std::to_string(openY) + "\nsettle\nclick 1 " +
            std::to_string(banks.windowX + banks.width / 3) + " " + std::to_string(banks.windowY + 2 * 14 + 7) +
            "\nsettle\nscreenshot " + before + "\nmove " + std::to_string(patches.windowX + patches.width - 6) +
            " " + std::to_string(patches.windowY + patches.height - 6) + "\npress 1\nwait 1500\nrelease 1\nsettle\n" +
            "screenshot " + after + "\n",
        "", home("Regular"));
    // The rows, left of the buttons.
    EXPECT_GT(pixelsChanged(before, after, patches.windowX, patches.windowY, patches.width - 12, patches.height), 0)
        << run.text();
}

namespace
{
// Counts the pixels of the item's rectangle for which counted(pixel, top-left pixel) holds, both
// without alpha. Returns -1 when the PNG cannot be read or the rectangle runs past the image.
template <typename Counted> int countPixels(const std::string& png, const LayoutItem& item, Counted counted)
{
    cairo_surface_t* screen = cairo_image_surface_create_from_png(png.c_str());
    int count = -1;
    if (cairo_surface_status(screen) == CAIRO_STATUS_SUCCESS &&
        item.windowX + item.width <= cairo_image_surface_get_width(screen) &&
        item.windowY + item.height <= cairo_image_surface_get_height(screen))
    {
        cairo_surface_flush(screen);
        // Reads one pixel through the stride and masks off alpha, so the comparisons see RGB only.
        auto at = [&](int x, int y) {
            return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(screen) +
                                                          y * cairo_image_surface_get_stride(screen))[x] &
                   0xFFFFFFu;
        };
        count = 0;
        for (int y = item.windowY; y < item.windowY + item.height; ++y)
            for (int x = item.windowX; x < item.windowX + item.width; ++x)
                count += counted(at(x, y), at(item.windowX, item.windowY)) ? 1 : 0;
    }
    cairo_surface_destroy(screen);
    return count;
}

// Pixels of a rectangle unlike its top-left corner: text drawn on a plain
// image.
int pixelsUnlikeCorner(const std::string& png, const LayoutItem& item)
{
    // Any pixel that differs from the corner counts, so on a plain image the count measures what
    // is drawn over it.
    return countPixels(png, item, [](std::uint32_t pixel, std::uint32_t corner) { return pixel != corner; });
}

// The panel's warm text, its green near its red and its blue well below:
// none of the plain images has that colour.
bool isPanelText(std::uint32_t pixel)
{
    // Example: 0xE0C070 has red 224, green 192 and blue 112; 224 >= 192, 192 * 4 > 224 * 3 and 112
    // + 32 < 224, so it counts. Frame 63 of a green image, 0xFC8040, fails on green * 4 > red * 3.
    const int red = (pixel >> 16) & 0xFF;
    const int green = (pixel >> 8) & 0xFF;
    return red > 0x50 && red >= green && green * 4 > red * 3 && static_cast<int>(pixel & 0xFF) + 0x20 < red;
}

int warmPixels(const std::string& png, const LayoutItem& item)
{
    // Counts only panel-text pixels; the corner is ignored.
    return countPixels(png, item, [](std::uint32_t pixel, std::uint32_t) { return isPanelText(pixel); });
}

// Patches that differ only in their names, as fxp files in folder.
void writeNamedPatches(const fs::path& folder, std::initializer_list<const char*> names, bool effect = false)
{
    fs::create_directories(folder);
    for (const char* name : names)
    {
        ChunkBuffer chunk;
        ASSERT_EQ(chunk.assignCompressed(std::string("<zentrova version=\"609\">\n<patch name=\"") + name +
                                         "\" />\n</zentrova>\n"),
                  0);
        // effect picks an effect patch over an instrument one; the name is both the file's name
        // and the patch's name.
        ASSERT_EQ(PatchFileHandler::writeFxp((folder / (std::string(name) + ".fxp")).string(), name, chunk, effect),
                  0);
    }
}

// The entry of a pop-up menu ("X Y W H" in the window) whose tick is drawn:
// entries are 20 high below a 5-pixel edge, the tick in their first 20
// pixels. -1 when none is ticked.
int tickedEntry(const std::string& png, const std::string& popup)
{
    int x = 0, y = 0, width = 0, height = 0;
    // -2 when the pop-up line does not hold four integers; -1 means none is ticked and -3 that
    // more than one is.
    if (std::sscanf(popup.c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4)
        return -2;
    int ticked = -1;
    // Counts whole entries only: a height of 65 gives entries 0, 1 and 2, since 5 + 3 * 20 = 65.
    for (int entry = 0; 5 + 20 * (entry + 1) <= height; ++entry)
    {
        // Tick area of the entry: 14x20, starting 4 pixels in from the pop-up's left edge.
        LayoutItem tick;
        tick.windowX = x + 4;
        tick.windowY = y + 5 + 20 * entry;
        tick.width = 14;
        tick.height = 20;
        // More than four pixels unlike the area's corner count as a tick. A second ticked entry
        // makes the result -3, and it stays -3.
        if (pixelsUnlikeCorner(png, tick) > 4)
            ticked = ticked == -1 ? entry : -3;
    }
    return ticked;
}
} // namespace

// In every window, for both deliverables, the program display must name a patch with and without a
// library, follow program changes from the host and the arrow buttons, wrap at both ends, name an
// empty slot, and tick the shown patch in its menu.
TEST_F(EditorWindow, TheProgramDisplayNamesThePlayingPatchAndItsMenuTicksIt)
{
    REQUIRE_DISPLAY();
    for (const Deliverable& deliverable : kDeliverables)
        for (const Window& window : kWindows)
        {
            SCOPED_TRACE(std::string(deliverable.name) + " " + window.configuration);
            const std::string size = window.configuration;
            LayoutItem selector;
            int previousX = 0, previousY = 0, nextX = 0, nextY = 0;
            ASSERT_TRUE(itemOf(size, "PatchSelector", selector));
            // These two are used as the previous and the next button below.
            ASSERT_TRUE(centreOf(size, "PatchInc", previousX, previousY));
            ASSERT_TRUE(centreOf(size, "PatchDec", nextX, nextY));
            const std::string menu = std::to_string(selector.windowX + selector.width / 2) + " " +
                                     std::to_string(selector.windowY + selector.height / 2);
            auto shot = [&](const char* name) { return screenshotPath(std::string("editor-program-") + name + ".png"); };

            // No library: the default patch is named, and a click opens nothing.
            fs::remove_all(root / "home/.local/share/Vorlix");
            const HostRun alone = runEditorHostWith(plugin(deliverable),
                                                    "settle\nscreenshot " + shot("alone") + "\nclick 1 " + menu +
                                                        "\nsettle\npopups\n",
                                                    "", home(size));
            EXPECT_TRUE(alone.has("host 1 popup none")) << alone.text();

            // A bank of two patches that differ only in their names, the
            // second named as the default patch.
            const bool effect = std::string(deliverable.name) == "Zentrova2FX";
            const fs::path bank = root / "home/.local/share/Vorlix/Zentrova2/Patches" /
                                  (effect ? "Effect" : "Instrument") / "Bank";
            // Two patches told apart only by name; the second is named like the default patch.
            writeNamedPatches(bank, {"Alpha", "Default"}, effect);
            auto click = [](int x, int y) { return "click 1 " + std::to_string(x) + " " + std::to_string(y) + "\n"; };
            // program 1 shows Default. Next from there wraps to Alpha and previous wraps back to
            // Default. The menu screenshot comes after popups, Escape closes the menu, and program
            // 5 lies past the bank's end.
            const HostRun run = runEditorHostWith(
                plugin(deliverable),
                "settle\nscreenshot " + shot("first") + "\nprogram 1\nsettle\nscreenshot " + shot("second") + "\n" +
                    click(nextX, nextY) + "settle\nscreenshot " + shot("next") + "\n" + click(previousX, previousY) +
                    "settle\nscreenshot " + shot("previous") + "\nclick 1 " + menu + "\nsettle\npopups\nscreenshot " +
                    shot("menu") + "\nkey Escape\nsettle\nprogram 5\nsettle\nscreenshot " + shot("empty") + "\n",
                "", home(size));
            ASSERT_TRUE(run.has("host 1 program 1 Default")) << run.text();
            ASSERT_TRUE(run.has("host 1 program 5 empty")) << run.text();

            // More than 20 warm pixels in the selector means a name is drawn.
            EXPECT_GT(warmPixels(shot("first"), selector), 20) << "a name is shown at open\n" << run.text();
            EXPECT_GT(warmPixels(shot("alone"), selector), 20) << "and without a library\n" << alone.text();
            EXPECT_GT(pixelsChanged(shot("first"), shot("second"), selector.windowX, selector.windowY, selector.width,
                                    selector.height),
                      0)
                << "the host's program change is shown";
            // Default from the bank must look the same as the default patch shown without a
            // library.
            EXPECT_EQ(pixelsChanged(shot("second"), shot("alone"), selector.windowX, selector.windowY, selector.width,
                                    selector.height),
                      0)
                << "without a library the default patch is named";
            EXPECT_EQ(pixelsChanged(shot("first"), shot("next"), selector.windowX, selector.windowY, selector.width,
                                    selector.height),
                      0)
                << "the next patch, past the last, is the first";
            EXPECT_EQ(pixelsChanged(shot("second"), shot("previous"), selector.windowX, selector.windowY,
                                    selector.width, selector.height),
                      0)
                << "the previous patch, before the first, is the last";
            EXPECT_GT(pixelsChanged(shot("previous"), shot("empty"), selector.windowX, selector.windowY, selector.width,
                                    selector.height),
                      0)
                << "an empty slot past the bank's end is named, not the patch before it";
            EXPECT_GT(warmPixels(shot("empty"), selector), 20);
            const std::vector<std::string> popups = run.after("host 1 popup ");
            ASSERT_FALSE(popups.empty()) << run.text();
            // The menu opens while Default, entry 1, is shown, so entry 1 alone must be ticked.
            EXPECT_EQ(tickedEntry(shot("menu"), popups.front()), 1) << "the pop-up ticks the shown patch";
        }
}

// With both formats configured, a name typed with an extension is saved in that format alone, and
// a bare name in every format the library keeps. Both land in the folder the dialog started in.
TEST_F(EditorWindow, TheSaveDialogWritesTheTypedFormatInALibraryFolderAndABareNameTheFolders)
{
    REQUIRE_DISPLAY();
    // The library keeps two formats; the dialog starts in the current bank's
    // folder.
    const fs::path bank = root / "home/.local/share/Vorlix/Zentrova2/Patches/Instrument/Bank";
    writeNamedPatches(bank, {"Alpha"});
    // Clicks save and settles; used once for each of the two saves.
    const std::string save = clickSave() + "settle\n";
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\n" + save + "type X.aupreset\nsettle\nkey Return\nsettle\n" +
                                              save + "type Y\nsettle\nkey Return\nsettle\ndialogs\n",
                                          "", home("Regular", "Keyboard", "{Patch Format}{AU+VST}\n"));
    EXPECT_TRUE(run.has("host 1 dialog none")) << run.text();
    // The current bank is the library's top, its folder the patch folder.
    const fs::path folder = bank.parent_path();
    EXPECT_TRUE(fs::exists(folder / "X.aupreset")) << run.text();
    EXPECT_FALSE(fs::exists(folder / "X.fxp")) << "the typed format alone";
    EXPECT_TRUE(fs::exists(folder / "Y.fxp"));
    EXPECT_TRUE(fs::exists(folder / "Y.aupreset")) << "a bare name takes the library's formats";
}

// For all three windows, the current row of each browser list must be found by its bright text,
// and that text must span at least six pixel lines.
TEST_F(EditorWindow, TheBrowsersCurrentRowsAreDrawnInLegibleLetters)
{
    REQUIRE_DISPLAY();
    const fs::path bank = root / "home/.local/share/Vorlix/Zentrova2/Patches/Instrument/Bank";
    writeNamedPatches(bank, {"Alpha", "Bravo", "Charlie"});
    for (const Window& window : kWindows)
    {
        SCOPED_TRACE(window.configuration);
        int openX = 0;
        int openY = 0;
        ASSERT_TRUE(centreOf(window.configuration, "BrowserOpen", openX, openY));
        const std::string shot = screenshotPath(std::string("editor-browser-") + window.configuration + ".png");
        const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                              "settle\nclick 1 " + std::to_string(openX) + " " +
                                                  std::to_string(openY) + "\nsettle\nscreenshot " + shot + "\n",
                                              "", home(window.configuration));
        // The screenshot is read directly, not through the helpers, since the scan looks at many
        // single pixels.
        cairo_surface_t* screen = cairo_image_surface_create_from_png(shot.c_str());
        ASSERT_EQ(cairo_surface_status(screen), CAIRO_STATUS_SUCCESS) << run.text();
        cairo_surface_flush(screen);
        auto pixel = [&](int x, int y) {
            return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(screen) +
                                                          y * cairo_image_surface_get_stride(screen))[x];
        };
        for (const char* name : {"BankList", "PatchList", "ProgramList"})
        {
            SCOPED_TRACE(name);
            LayoutItem list;
            ASSERT_TRUE(itemOf(window.configuration, name, list));
            // The current row is the first with text in the bright colour;
            // its text runs over the pixel lines around with any text.
            auto lineHas = [&](int y, int brighterThan) {
                for (int x = list.windowX; x < list.windowX + list.width - 16; ++x)
                    if (isPanelText(pixel(x, y)) && static_cast<int>((pixel(x, y) >> 16) & 0xFF) > brighterThan)
                        return true;
                return false;
            };
            const int bottom = list.windowY + list.height;
            int first = list.windowY;
            // Finds the first line with text redder than 0xF0, taken as the current row's.
            while (first < bottom && !lineHas(first, 0xF0))
                ++first;
            ASSERT_LT(first, bottom) << "a current row";
            int last = first;
            // Widens the band up and down while lines hold any panel text, so the band covers the
            // whole of that row's letters.
            while (first > list.windowY && lineHas(first - 1, 0))
                --first;
            while (last + 1 < bottom && lineHas(last + 1, 0))
                ++last;
            EXPECT_GE(last - first + 1, 6) << "its text as tall as letters";
        }
        cairo_surface_destroy(screen);
    }
}

// 5000 patches. After a thumb drag to the list's end, clicking a row half way up and then the row
// below must load those patches, while the rows around and the scroll bar do not move.
TEST_F(EditorWindow, AClickInAPatchListScrolledToItsEndLoadsThatRowAndTheListStaysWhereItWas)
{
    REQUIRE_DISPLAY();
    // 5000 patches P0000... whose gate times tell them apart: 1 + the
    // number's last two digits. A patch is named after its file: copies of
    // a hundred written ones spare 5000 flushes to the disk.
    constexpr int kPatches = 5000;
    constexpr int kRow = 14;
    const fs::path bank = root / "home/.local/share/Vorlix/Zentrova2/Patches/Instrument/Bank";
    const fs::path gates = root / "gates";
    fs::create_directories(bank);
    fs::create_directories(gates);
    // One hundred patches with gate times 1 to 100, written once and then copied.
    for (int gate = 1; gate <= 100; ++gate)
    {
        const std::string name = "Gate " + std::to_string(gate);
        ChunkBuffer chunk;
        ASSERT_EQ(chunk.assignCompressed("<zentrova version=\"609\">\n<patch name=\"" + name +
                                         "\">\n<parameter name=\"GateTime\" value=\"" + std::to_string(gate) +
                                         "\" />\n</patch>\n</zentrova>\n"),
                  0);
        ASSERT_EQ(PatchFileHandler::writeFxp((gates / (name + ".fxp")).string(), name, chunk, false), 0);
    }
    for (int i = 0; i < kPatches; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "P%04d.fxp", i);
        // Patch i copies Gate 1 + i % 100, e.g. P4987 gets Gate 88. The names P0000 to P4999 sort
        // by number.
        fs::copy_file(gates / ("Gate " + std::to_string(1 + i % 100) + ".fxp"), bank / name);
    }
    int openX = 0;
    int openY = 0;
    ASSERT_TRUE(centreOf("Regular", "BrowserOpen", openX, openY));
    LayoutItem banks;
    LayoutItem patches;
    ASSERT_TRUE(itemOf("Regular", "BankList", banks));
    ASSERT_TRUE(itemOf("Regular", "PatchList", patches));
    // Scrolled to the end, three rows a notch, the last row touches the
    // list's bottom; the row clicked lies half way up.
    const int scrolled = kPatches * kRow - patches.height;
    // Half the visible rows above the end: for 140 high, 10 rows, so row 4995.
    const int clicked = kPatches - patches.height / kRow / 2;
    // A row's rectangle in the window once scrolled, 16 pixels narrower so the scroll bar is left
    // out.
    auto band = [&](int row) {
        LayoutItem item = patches;
        item.windowY = patches.windowY + row * kRow - scrolled;
        item.height = kRow;
        item.width -= 16;
        return item;
    };
    // Clicks at a third of the row's width and at half its height, then reads parameter 19.
    auto clickRow = [&](int row) {
        const LayoutItem item = band(row);
        return "click 1 " + std::to_string(item.windowX + item.width / 3) + " " +
               std::to_string(item.windowY + kRow / 2) + "\nsettle\ngetparam 19\n";
    };
    auto shot = [](const char* name) { return screenshotPath(std::string("editor-long-list-") + name + ".png"); };
    // To the end by the thumb, from the top of the track to beyond its
    // bottom: the 1662 wheel notches it would take over 5000 rows outlast
    // the host's wait under the address sanitizer.
    const Shape& arrow = kShapes.at("upbitmap");
    const std::string thumbX = std::to_string(patches.windowX + patches.width - arrow.width / 2);
    const HostRun run = runEditorHostWith(
        plugin(kDeliverables[1]),
        "settle\nclick 1 " + std::to_string(openX) + " " + std::to_string(openY) + "\nsettle\nclick 1 " +
            std::to_string(banks.windowX + banks.width / 3) + " " + std::to_string(banks.windowY + 2 * kRow + 7) +
            "\nsettle\nmove " + thumbX + " " + std::to_string(patches.windowY + arrow.frameHeight + arrow.width / 2) +
            "\npress 1\nmove " + thumbX + " " +
            std::to_string(patches.windowY + patches.height - arrow.frameHeight + 20) +
            "\nrelease 1\nsettle\nscreenshot " + shot("end") + "\n" + clickRow(clicked) + "screenshot " +
            shot("loaded") + "\n" + clickRow(clicked + 1) + "screenshot " + shot("next") + "\n",
        "", home("Regular"));
    ASSERT_EQ(run.status, 0) << run.text();
    const std::vector<std::string> gate = run.after("host 1 param 19 ");
    ASSERT_EQ(gate.size(), 2u) << run.text();
    // The copy of Gate g gives a value of (g - 1) / 99. Row 4995 copies Gate 96, so 95 / 99 is
    // expected.
    EXPECT_NEAR(std::stod(gate[0]), (clicked % 100) / 99.0, 1e-4) << "the row clicked is loaded\n" << run.text();
    EXPECT_NEAR(std::stod(gate[1]), ((clicked + 1) % 100) / 99.0, 1e-4) << "and then the row below it";

    // The selected row's text is the brightest.
    const auto selectedText = [](std::uint32_t pixel, std::uint32_t) {
        return isPanelText(pixel) && ((pixel >> 16) & 0xFF) > 0xF0;
    };
    auto brightRow = [&](const std::string& png, int row) { return countPixels(png, band(row), selectedText) > 0; };
    // The rows above the two clicked and below them, the scroll bar with them.
    auto unmoved = [&](const std::string& png) {
        const int top = band(clicked).windowY;
        const int bottom = top + 2 * kRow;
        return pixelsChanged(shot("end"), png, patches.windowX, patches.windowY, patches.width,
                             top - patches.windowY) == 0 &&
               pixelsChanged(shot("end"), png, patches.windowX, bottom, patches.width,
                             patches.windowY + patches.height - bottom) == 0;
    };
    // Text in row 4999 means the drag reached the end.
    EXPECT_GT(pixelsUnlikeCorner(shot("end"), band(kPatches - 1)), 0) << "scrolled to the last row";
    EXPECT_FALSE(brightRow(shot("end"), clicked));
    EXPECT_TRUE(unmoved(shot("loaded"))) << "the list kept its place after the load";
    EXPECT_TRUE(brightRow(shot("loaded"), clicked)) << "and shows the loaded patch selected";
    EXPECT_TRUE(unmoved(shot("next"))) << "and after the next";
    EXPECT_TRUE(brightRow(shot("next"), clicked + 1));
    EXPECT_FALSE(brightRow(shot("next"), clicked));
}

// Pointing at a knob must make the parameter monitor show it once its fade-in is done, and moving
// to another knob must change the monitor again.
TEST_F(EditorWindow, TheMonitorNamesTheKnobUnderThePointerAsItEntersAndMoves)
{
    REQUIRE_DISPLAY();
    LayoutItem monitor;
    int freqX = 0, freqY = 0, resoX = 0, resoY = 0;
    ASSERT_TRUE(itemOf("Regular", "ParamMonitor", monitor));
    ASSERT_TRUE(centreOf("Regular", "FilterFreq", freqX, freqY));
    ASSERT_TRUE(centreOf("Regular", "FilterQ", resoX, resoY));
    const std::string rest = screenshotPath("editor-hover-rest.png");
    const std::string freq = screenshotPath("editor-hover-freq.png");
    const std::string reso = screenshotPath("editor-hover-reso.png");
    // The pointer starts outside the window: it comes in, then moves on.
    // The monitor fades in over 300 ms from the move's handling on.
    const HostRun run = runEditorHostWith(plugin(kDeliverables[1]),
                                          "settle\nscreenshot " + rest + "\nmove " + std::to_string(freqX) + " " +
                                              std::to_string(freqY) + "\nsettle\nwait 400\nsettle\nscreenshot " +
                                              freq + "\nmove " + std::to_string(resoX) + " " + std::to_string(resoY) +
                                              "\nsettle\nscreenshot " + reso + "\n",
                                          "", home("Regular"));
    ASSERT_EQ(run.status, 0) << run.text();
    auto changed = [&](const std::string& a, const std::string& b) {
        return pixelsChanged(a, b, monitor.windowX, monitor.windowY, monitor.width, monitor.height);
    };
    EXPECT_GT(changed(rest, freq), 20) << "the monitor shows the hovered knob\n" << run.text();
    EXPECT_GT(changed(freq, reso), 20) << "and follows the pointer to the next";
}

// A library loaded through a symbolic link must draw the same panel as the built bundle loaded
// directly, over the whole 836x490 Small window.
TEST_F(EditorWindow, APluginLoadedThroughASymbolicLinkDrawsThePanelOfTheBundleItLeadsTo)
{
    REQUIRE_DISPLAY();
    // How plug-ins are often put on a host's path: a link to the built
    // bundle's library, whose own images make the panel.
    const fs::path link = root / "home/.vst/Zentrova2.so";
    fs::create_directories(link.parent_path());
    fs::create_symlink(ZENTROVA_INSTRUMENT_PLUGIN_PATH, link);
    const std::string direct = screenshotPath("editor-in-its-bundle.png");
    const std::string linked = screenshotPath("editor-through-link.png");
    // Old screenshots are removed first, so a run that writes none leaves pixelsChanged at -1 and
    // the test fails.
    fs::remove(direct);
    fs::remove(linked);
    const HostRun first =
        runEditorHostWith(ZENTROVA_INSTRUMENT_PLUGIN_PATH, "settle\nscreenshot " + direct + "\n", "", home("Small"));
    const HostRun second = runEditorHostWith(link.string(), "settle\nscreenshot " + linked + "\n", "", home("Small"));
    ASSERT_EQ(first.status, 0) << first.text();
    ASSERT_EQ(second.status, 0) << second.text();
    EXPECT_EQ(pixelsChanged(direct, linked, 0, 0, 836, 490), 0);
}

// A library copied out of its bundle, run as two editors, must print one line on standard error
// that names the Resources folder it looked in, and draw a plain ground with a message on it.
TEST_F(EditorWindow, ALibraryCopiedOutOfItsBundleSaysWhereItLookedForItsImagesAndShowsAPlainMessage)
{
    REQUIRE_DISPLAY();
    const fs::path copy = root / "home/.vst/Zentrova2.so";
    fs::create_directories(copy.parent_path());
    fs::copy_file(ZENTROVA_INSTRUMENT_PLUGIN_PATH, copy);
    const std::string shot = screenshotPath("editor-out-of-its-bundle.png");
    fs::remove(shot);
    const fs::path script = root / "script.txt";
    const fs::path errors = root / "errors.txt";
    std::ofstream(script) << "settle\nscreenshot " << shot << "\n";
    // Standard error alone, as a host's log has it, of two instances.
    const int status = std::system(("env " + home("Small") + " " ZENTROVA_EDITOR_HOST_PATH " " + copy.string() +
                                    " --editors 2 --script " + script.string() + " >/dev/null 2>" + errors.string())
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The library's path cut three times: .vst, home, the test's folder.
    const std::string folder = (fs::canonical(root) / "Contents/Resources").string();
    std::ifstream log(errors);
    int said = 0;
    for (std::string line; std::getline(log, line);)
        said += line.find(folder) != std::string::npos ? 1 : 0;
    // One line for two instances: the message must not repeat per instance.
    EXPECT_EQ(said, 1) << "one line naming " << folder;

    LayoutItem window;
    window.width = 836;
    window.height = 490;
    const int text = pixelsUnlikeCorner(shot, window);
    EXPECT_NE(pixelAt(shot, 0, 0), 0u) << "not a black panel";
    // At least 500 text pixels, and under a twentieth of 836 * 490, i.e. 20482, so most of the
    // window stays ground.
    EXPECT_GT(text, 500) << "a message";
    EXPECT_LT(text, window.width * window.height / 20) << "on a plain ground";
}

// The edited light must go on after a parameter change, off after the host's program change, on
// again after a further change, and off once the edit is saved under a new name. That name then
// becomes the bank's third program.
TEST_F(EditorWindow, TheEditedLightGoesDarkWhenTheHostChangesTheProgramAndWhenTheEditIsSavedUnderANewName)
{
    REQUIRE_DISPLAY();
    for (const Deliverable& deliverable : kDeliverables)
    {
        SCOPED_TRACE(deliverable.name);
        const bool effect = std::string(deliverable.name) == "Zentrova2FX";
        // Each deliverable gets its own bank, Alpha and Beta, in its own folder.
        writeNamedPatches(root / "home/.local/share/Vorlix/Zentrova2/Patches" / (effect ? "Effect" : "Instrument") /
                              "Bank",
                          {"Alpha", "Beta"}, effect);
        int lightX = 0, lightY = 0;
        LayoutItem selector;
        // The light's centre is read by red: 4 lit, 0 dark.
        ASSERT_TRUE(centreOf("Regular", "PatchModified", lightX, lightY));
        ASSERT_TRUE(itemOf("Regular", "PatchSelector", selector));
        auto shot = [&](const char* name)
        { return screenshotPath(std::string("editor-edited-") + deliverable.name + "-" + name + ".png"); };
        auto screenshot = [&](const char* name) { return "settle\nscreenshot " + shot(name) + "\n"; };
        // No block is processed: the engine never switches to the new patch,
        // as in a host that is not playing.
        const HostRun run = runEditorHostWith(plugin(deliverable),
                                              "settle\nparam 2 0.3\n" + screenshot("edited") + "program 1\n" +
                                                  screenshot("changed") + "param 2 0.6\n" + screenshot("edited-again") +
                                                  clickSave() + "settle\ntype Zulu\nsettle\nkey Return\n" +
                                                  screenshot("saved") + "program 0\nprogram 2\n" + screenshot("chosen"),
                                              "", home("Regular"));
        // After Alpha and Beta, the save must put Zulu in slot 2.
        ASSERT_TRUE(run.has("host 1 program 2 Zulu")) << "saved into the bank\n" << run.text();
        auto lit = [&](const char* name) { return pixelAt(shot(name), lightX, lightY) >> 16; };
        EXPECT_EQ(lit("edited"), 4u) << run.text();
        EXPECT_EQ(lit("changed"), 0u) << "dark after the host's program change";
        EXPECT_EQ(lit("edited-again"), 4u);
        EXPECT_EQ(lit("saved"), 0u) << "dark once saved";
        // Choosing program 2 after program 0 must show the same name the save left in the
        // selector.
        EXPECT_EQ(pixelsChanged(shot("saved"), shot("chosen"), selector.windowX, selector.windowY, selector.width,
                                selector.height),
                  0)
            << "the saved patch is named";
        EXPECT_GT(pixelsChanged(shot("edited-again"), shot("saved"), selector.windowX, selector.windowY, selector.width,
                                selector.height),
                  0);
    }
}
