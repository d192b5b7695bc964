// The instrument's patch browser in its first window size, with the built
// bundle's images and factory library, as a new user meets it: a large
// bank's list goes where the wheel, its arrows and its scroll bar put it
// and stays there, the program display stays in view beside the browser,
// and the save dialog offers the current patch's name.

#include "tests/toolkit/x11/EditorHostRun.h"

#include "tests/resources/ArtworkTestSupport.h"

#include "tests/support/ScreenShot.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
constexpr const char* kWindow = "Small";

struct Area
{
    int x;
    int y;
    int width;
    int height;
};

int differences(const Shot& a, const Shot& b, const Area& area)
{
    return shotDifferences(a, b, area.x, area.y, area.width, area.height);
}

// The panel's warm text; with bright, the selected row's.
bool isWarmText(std::uint32_t pixel, bool bright)
{
    const int red = (pixel >> 16) & 0xFF;
    const int green = (pixel >> 8) & 0xFF;
    const int blue = pixel & 0xFF;
    return red > 0x50 && red >= green && green * 4 > red * 3 && blue + 0x20 < red && (!bright || red > 0xF0);
}

int warmPixels(const Shot& shot, const Area& area, bool bright)
{
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            count += isWarmText(shot.pixel(x, y), bright) ? 1 : 0;
    return count;
}

std::string at(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

std::string centre(const LayoutItem& item)
{
    return at(item.windowX + item.width / 2, item.windowY + item.height / 2);
}

class PatchBrowserWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(expanded.model);
        home = freshHomeEnvironment(root);
        std::ofstream(root / ".config/com.vorlixworks.Zentrova2.sup")
            << "Zentrova Configuration File\n{Layout}{" << kWindow << "}\n{Edit Mode}{Keyboard}\n";
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A fresh user's home: the factory library comes from the bundle.
    const std::string& environment() const { return home; }
    HostRun run(const std::string& script) const
    {
        return runEditorHostWith(ZENTROVA_INSTRUMENT_PLUGIN_PATH, script, "", environment());
    }
    const LayoutItem& item(const std::string& key) const
    {
        const LayoutItem* found = expanded.model->find(key);
        if (!found)
            throw std::runtime_error("no " + key + " in the layout");
        return *found;
    }
    std::string shot(const std::string& state) const
    {
        const std::string path = screenshotPath(std::string("browser-") + kWindow + "-" + state + ".png");
        fs::remove(path);
        return path;
    }

    ExpandedLayout expanded{kWindow};
    fs::path root = fs::path(testing::TempDir()) / ("browser-window-" + std::to_string(getpid()));
    std::string home;
};

// The scroll bar's column of a list and where its thumb lies in a shot.
struct ScrollBar
{
    int x = 0;
    int width = 0;
    int thumbTop = -1;
    int thumbBottom = -1;
};

// Where the text of after differs from that of before moved up by shift
// pixels, within area.
int shiftedTextDifferences(const Shot& before, const Shot& after, const Area& area, int shift)
{
    int count = 0;
    for (int y = area.y; y + shift < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            count += isWarmText(after.pixel(x, y), false) != isWarmText(before.pixel(x, y + shift), false) ? 1 : 0;
    return count;
}

ScrollBar findScrollBar(ExpandedLayout& expanded, const LayoutItem& list, const Shot& shot)
{
    ScrollBar bar;
    int height = 0;
    const auto up = list.bitmaps.find("upbitmap");
    if (up == list.bitmaps.end() || !expanded.images.size(up->second, bar.width, height))
        return bar;
    bar.x = list.windowX + list.width - bar.width;
    unsigned red = 0, green = 0, blue = 0, alpha = 0;
    ticpp::Element* colours = list.element->FirstChildElement("scrollbarcolors", false);
    if (!colours ||
        std::sscanf(colours->GetAttribute("scroller").c_str(), "%u:%u:%u:%u", &red, &green, &blue, &alpha) < 3)
        return bar;
    const std::uint32_t scroller = (red << 16) | (green << 8) | blue;
    for (int y = list.windowY; y < list.windowY + list.height; ++y)
        if (shot.pixel(bar.x + bar.width / 2, y) == scroller)
        {
            if (bar.thumbTop < 0)
                bar.thumbTop = y;
            bar.thumbBottom = y;
        }
    return bar;
}
} // namespace

TEST_F(PatchBrowserWindow, ALargeBanksListMovesWithTheThumbTheWheelAndTheArrowsAndStaysWhereItWasMoved)
{
    REQUIRE_DISPLAY();
    const LayoutItem& banks = item("BankList");
    const LayoutItem& patches = item("PatchList");
    const int rowHeight = std::stoi(patches.element->GetAttribute("rowheight"));
    // The factory's bank holds every factory patch, the playing one among
    // them: the banks read "All Patches", "Inst", "Factory", ...
    const std::string openFactory = "settle\nclick 1 " + centre(item("BrowserOpen")) + "\nsettle\nclick 1 " +
                                    at(banks.windowX + banks.width / 3, banks.windowY + 2 * rowHeight + rowHeight / 2) +
                                    "\nsettle\n";
    const std::string opened = shot("factory-opened");
    const HostRun first = run(openFactory + "screenshot " + opened + "\n");
    ASSERT_EQ(first.status, 0) << first.text();
    const Shot openedShot(opened);
    ASSERT_TRUE(openedShot.loaded());
    const ScrollBar bar = findScrollBar(expanded, patches, openedShot);
    ASSERT_GT(bar.thumbTop, 0) << "the bank overflows its list";
    const Area rows{patches.windowX, patches.windowY, patches.width - bar.width, patches.height};
    EXPECT_GT(warmPixels(openedShot, rows, true), 0) << "the bank opens where its current patch shows";

    // Each move from the same opening: the thumb dragged down, then the
    // wheel up, a click on the up arrow; then time passes.
    const std::string dragged = shot("factory-dragged");
    const std::string wheeled = shot("factory-wheeled");
    const std::string clicked = shot("factory-arrow");
    const std::string later = shot("factory-later");
    const int thumbX = bar.x + bar.width / 2;
    const HostRun second = run(
        openFactory + "move " + at(thumbX, (bar.thumbTop + bar.thumbBottom) / 2) +
        "\npress 1\nmoveby 0 20\nmoveby 0 20\nrelease 1\nsettle\nscreenshot " + dragged + "\nmove " +
        at(rows.x + rows.width / 2, rows.y + rows.height / 2) + "\nrepeat 6\nclick 4\nend\nsettle\nscreenshot " +
        wheeled + "\nclick 1 " + at(thumbX, patches.windowY + 3) + "\nsettle\nscreenshot " + clicked +
        // The glide that pulled the list back ran on the editor's clock.
        "\nwait 2500\nsettle\nscreenshot " + later + "\n");
    ASSERT_EQ(second.status, 0) << second.text();
    const Shot draggedShot(dragged);
    const Shot wheeledShot(wheeled);
    const Shot clickedShot(clicked);
    const Shot laterShot(later);
    ASSERT_TRUE(draggedShot.loaded() && wheeledShot.loaded() && clickedShot.loaded() && laterShot.loaded());
    EXPECT_GT(differences(openedShot, draggedShot, rows), 0) << "the thumb moved the rows";
    EXPECT_GT(differences(draggedShot, wheeledShot, rows), 0) << "the wheel moved them";
    EXPECT_GT(differences(wheeledShot, clickedShot, rows), 0) << "a click on an arrow moved them";
    const Area whole{patches.windowX, patches.windowY, patches.width, patches.height};
    EXPECT_EQ(differences(clickedShot, laterShot, whole), 0) << "and the list stayed where it was moved";
}

TEST_F(PatchBrowserWindow, TheProgramDisplayStaysInViewBesideTheOpenBrowser)
{
    REQUIRE_DISPLAY();
    const std::string closed = shot("program-closed");
    const std::string open = shot("program-open");
    const HostRun host = run("settle\nscreenshot " + closed + "\nclick 1 " + centre(item("BrowserOpen")) +
                             "\nsettle\nscreenshot " + open + "\n");
    ASSERT_EQ(host.status, 0) << host.text();
    const Shot closedShot(closed);
    const Shot openShot(open);
    ASSERT_TRUE(closedShot.loaded() && openShot.loaded());
    const LayoutItem& selector = item("PatchSelector");
    const Area display{selector.windowX, selector.windowY, selector.width, selector.height};
    EXPECT_GT(warmPixels(openShot, display, false), 20) << "the program's name shows";
    EXPECT_EQ(differences(closedShot, openShot, display), 0) << "as it did before the browser opened";
}

TEST_F(PatchBrowserWindow, TheSaveDialogOffersTheCurrentPatchsName)
{
    REQUIRE_DISPLAY();
    // Return at once saves under the name the field starts with; the
    // factory's patch goes to the user's own folder. The keys go where the
    // pointer is: over the dialog, which stands in the middle of the editor;
    // a dialog left open is closed at the end.
    const std::string overTheDialog = "move " + at(expanded.model->configuration().width / 2,
                                                   expanded.model->configuration().height / 2) + "\n";
    const HostRun host = run("settle\nprogram 0\nclick 1 " + centre(item("PatchSave")) + "\n" + overTheDialog +
                             "settle\ndialogs\nkey Return\nsettle\ndialogs\n" + overTheDialog +
                             "key Escape\nsettle\n");
    ASSERT_EQ(host.status, 0) << host.text();
    const std::vector<std::string> names = host.after("host 1 program 0 ");
    ASSERT_EQ(names.size(), 1u) << host.text();
    EXPECT_EQ(host.after("host 1 dialog none").size(), 1u) << "the dialog closed\n" << host.text();
    EXPECT_TRUE(fs::exists(root / ".local/share/Vorlix/Zentrova2/Patches/Instrument" / (names.front() + ".fxp")))
        << names.front();
}

namespace
{
// The factory's bank of every patch is the third row of the bank list, its
// bank of basses (20 patches) the fifth.
constexpr int kFactoryBankRow = 2;
constexpr int kBassesBankRow = 4;
} // namespace

class PatchBrowserLists : public PatchBrowserWindow
{
protected:
    void SetUp() override
    {
        PatchBrowserWindow::SetUp();
        rowHeight = std::stoi(patches().element->GetAttribute("rowheight"));
        const auto up = patches().bitmaps.find("upbitmap");
        ASSERT_NE(up, patches().bitmaps.end());
        ASSERT_TRUE(expanded.images.size(up->second, arrowWidth, arrowHeight));
        arrowHeight /= 2;
    }
    const LayoutItem& patches() const { return item("PatchList"); }
    std::string bank(int row) const
    {
        const LayoutItem& banks = item("BankList");
        return "click 1 " + at(banks.windowX + banks.width / 3, banks.windowY + row * rowHeight + rowHeight / 2) +
               "\nsettle\n";
    }
    std::string openBrowser() const { return "settle\nclick 1 " + centre(item("BrowserOpen")) + "\nsettle\n"; }
    // The rows, left of the scroll bar's column.
    Area rows() const
    {
        return Area{patches().windowX, patches().windowY, patches().width - arrowWidth, patches().height};
    }
    std::string overRows() const
    {
        return "move " + at(rows().x + rows().width / 2, rows().y + rows().height / 2) + "\n";
    }
    std::string wheel(int button, int notches) const
    {
        return "repeat " + std::to_string(notches) + "\nclick " + std::to_string(button) + "\nend\nsettle\n";
    }
    int thumbX() const { return patches().windowX + patches().width - arrowWidth / 2; }

    int rowHeight = 0;
    int arrowWidth = 0;
    int arrowHeight = 0;
};

TEST_F(PatchBrowserLists, AWheelNotchMovesThreeWholeRowsInALongBankAsInAShortOne)
{
    REQUIRE_DISPLAY();
    const std::string longBefore = shot("wheel-long-before");
    const std::string longAfter = shot("wheel-long-after");
    const std::string shortBefore = shot("wheel-short-before");
    const std::string shortAfter = shot("wheel-short-after");
    // From a notch's place, whole rows from the top row, to the next.
    const HostRun host = run(openBrowser() + bank(kFactoryBankRow) + overRows() + wheel(5, 1) + "screenshot " +
                             longBefore + "\n" + wheel(5, 1) + "screenshot " + longAfter + "\n" +
                             bank(kBassesBankRow) + overRows() + "settle\nscreenshot " + shortBefore + "\n" +
                             wheel(5, 1) + "screenshot " + shortAfter + "\n");
    ASSERT_EQ(host.status, 0) << host.text();
    for (const auto& [before, after] : {std::pair(longBefore, longAfter), std::pair(shortBefore, shortAfter)})
    {
        const Shot a(before);
        const Shot b(after);
        ASSERT_TRUE(a.loaded() && b.loaded());
        ASSERT_GT(warmPixels(a, rows(), false), 100) << before;
        EXPECT_GT(differences(a, b, rows()), 0) << after << ": the rows moved";
        EXPECT_LT(shiftedTextDifferences(a, b, rows(), 3 * rowHeight), 20) << after << ": by three rows";
    }
}

TEST_F(PatchBrowserLists, TheThumbShowsAtBothEndsAndDraggedToTheTrackTopShowsTheFirstRow)
{
    REQUIRE_DISPLAY();
    const std::string top = shot("thumb-top");
    const std::string bottom = shot("thumb-bottom");
    const HostRun ends = run(openBrowser() + bank(kFactoryBankRow) + overRows() + wheel(4, 100) + "screenshot " +
                             top + "\n" + wheel(5, 100) + "screenshot " + bottom + "\n");
    ASSERT_EQ(ends.status, 0) << ends.text();
    const int trackTop = patches().windowY + arrowHeight;
    const int trackBottom = patches().windowY + patches().height - arrowHeight;
    for (const std::string& end : {top, bottom})
    {
        const Shot endShot(end);
        ASSERT_TRUE(endShot.loaded());
        const ScrollBar bar = findScrollBar(expanded, patches(), endShot);
        EXPECT_GE(bar.thumbTop, trackTop) << end << ": the thumb shows below the up arrow";
        EXPECT_LE(bar.thumbBottom, trackBottom) << end << ": and above the down arrow";
        EXPECT_GE(bar.thumbBottom - bar.thumbTop + 1, arrowWidth) << end << ": as long as the bar is wide";
    }

    // The thumb taken from where the bank opens to the track's top, then to
    // its bottom, a little beyond each.
    const std::string opened = shot("thumb-opened");
    const HostRun first = run(openBrowser() + bank(kFactoryBankRow) + "screenshot " + opened + "\n");
    ASSERT_EQ(first.status, 0) << first.text();
    const Shot openedShot(opened);
    ASSERT_TRUE(openedShot.loaded());
    const ScrollBar bar = findScrollBar(expanded, patches(), openedShot);
    ASSERT_GT(bar.thumbTop, 0);
    const std::string draggedUp = shot("thumb-dragged-up");
    const std::string draggedDown = shot("thumb-dragged-down");
    const HostRun dragged =
        run(openBrowser() + bank(kFactoryBankRow) + "move " + at(thumbX(), (bar.thumbTop + bar.thumbBottom) / 2) +
            "\npress 1\nmove " + at(thumbX(), trackTop - 20) + "\nrelease 1\nsettle\nscreenshot " + draggedUp +
            "\nmove " + at(thumbX(), trackTop + 2) + "\npress 1\nmove " + at(thumbX(), trackBottom + 20) +
            "\nrelease 1\nsettle\nscreenshot " + draggedDown + "\n");
    ASSERT_EQ(dragged.status, 0) << dragged.text();
    const Shot topShot(top);
    const Shot bottomShot(bottom);
    const Shot upShot(draggedUp);
    const Shot downShot(draggedDown);
    ASSERT_TRUE(topShot.loaded() && bottomShot.loaded() && upShot.loaded() && downShot.loaded());
    EXPECT_EQ(differences(topShot, upShot, rows()), 0) << "the track's top is the list's first row";
    EXPECT_EQ(differences(bottomShot, downShot, rows()), 0) << "its bottom the list's last";
}

// How fast a held arrow goes is the list's own test, on a clock of its own;
// here the real window's arrow reaches the bank's end and stops on a row.
TEST_F(PatchBrowserLists, AHeldArrowCrossesTheFactoryBankAndStopsOnARow)
{
    REQUIRE_DISPLAY();
    const std::string end = shot("held-end");
    const std::string held = shot("held-stopped");
    const std::string wheeled = shot("held-wheeled");
    const std::string downArrow =
        "move " + at(thumbX(), patches().windowY + patches().height - arrowHeight / 2) + "\n";
    const Area whole{rows().x, rows().y, rows().width, rows().height};
    const HostRun host = run(
        openBrowser() + bank(kFactoryBankRow) + overRows() + wheel(5, 100) + "screenshot " + end + "\n" +
        wheel(4, 100) + downArrow + "press 1\nwaitshows " + at(whole.x, whole.y) + " " +
        at(whole.width, whole.height) + " " + end + "\nrelease 1\nsettle\n" + overRows() + wheel(4, 100) +
        downArrow + "press 1\nwait 1200\nrelease 1\nsettle\nscreenshot " + held + "\n" + overRows() +
        // From a row's edge a notch up and one down come back to it.
        wheel(4, 1) + wheel(5, 1) + "screenshot " + wheeled + "\n");
    ASSERT_EQ(host.status, 0) << host.text();
    const Shot heldShot(held);
    const Shot wheeledShot(wheeled);
    ASSERT_TRUE(heldShot.loaded() && wheeledShot.loaded());
    EXPECT_EQ(differences(heldShot, wheeledShot, rows()), 0) << "the hold stopped on a row";
}

TEST_F(PatchBrowserLists, TheBrowserComesBackAsItWasLeftWhenTheEditorIsClosedAndOpened)
{
    REQUIRE_DISPLAY();
    const LayoutItem& programs = item("ProgramList");
    const std::string left = shot("reopen-left");
    const std::string back = shot("reopen-back");
    const HostRun host =
        run(openBrowser() + bank(kFactoryBankRow) + overRows() + wheel(5, 4) + "move " + centre(programs) + "\n" +
            wheel(5, 2) + "screenshot " + left + "\nclose\nopen\nsettle\nscreenshot " + back + "\n");
    ASSERT_EQ(host.status, 0) << host.text();
    const Shot leftShot(left);
    const Shot backShot(back);
    ASSERT_TRUE(leftShot.loaded() && backShot.loaded());
    const LayoutItem& browser = item("Browser");
    EXPECT_EQ(differences(leftShot, backShot, Area{browser.windowX, browser.windowY, browser.width, browser.height}),
              0);
}

namespace
{
// The rightmost column of area that holds the panel's text, or -1.
int textEnd(const Shot& shot, const Area& area)
{
    int end = -1;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (isWarmText(shot.pixel(x, y), false))
                end = std::max(end, x);
    return end;
}
} // namespace

TEST_F(PatchBrowserLists, AFactoryPatchUnderThePointerSaysWhatItIsInThePathLineAndTheInfoPanel)
{
    REQUIRE_DISPLAY();
    const std::string described = shot("description");
    const std::string placed = shot("description-bank");
    const LayoutItem& banks = item("BankList");
    const HostRun host =
        run(openBrowser() + bank(kBassesBankRow) + "click 1 " + centre(item("PatchInfoActive")) + "\nsettle\n" +
            "move " + at(rows().x + rows().width / 3, rows().y + rowHeight / 2) + "\nsettle\nscreenshot " +
            described + "\nmove " +
            at(banks.windowX + banks.width / 3, banks.windowY + kBassesBankRow * rowHeight + rowHeight / 2) +
            "\nsettle\nscreenshot " + placed + "\n");
    ASSERT_EQ(host.status, 0) << host.text();
    const Shot describedShot(described);
    const Shot placedShot(placed);
    ASSERT_TRUE(describedShot.loaded() && placedShot.loaded());
    const LayoutItem& line = item("PatchPathDisplay");
    const Area lineArea{line.windowX, line.windowY, line.width, line.height};
    // The bank's path, "Inst/Factory/Basses - read-only", takes a third of
    // the line; a patch's description most of it.
    EXPECT_GT(textEnd(placedShot, lineArea), line.windowX);
    EXPECT_GT(textEnd(describedShot, lineArea), textEnd(placedShot, lineArea) + line.width / 4);
    const LayoutItem& info = item("PatchInfoText");
    const Area infoArea{info.windowX, info.windowY, info.width, info.height};
    EXPECT_GT(warmPixels(describedShot, infoArea, false), warmPixels(placedShot, infoArea, false) * 3 / 2)
        << "the panel tells it at length";
}
