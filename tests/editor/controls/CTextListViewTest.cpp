// The browser's scrolling text lists: scroll buttons only while the rows
// overflow, held buttons that speed up, wheel notches of whole rows, and
// selection that scrolls into view.

#include "editor/controls/CTextListView.h"
#include "toolkit/CKickButton.h"

#include "support/FakeClock.h"
#include "support/RecordingListener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// A 100x100 list of 20-pixel rows with 16x10 scroll buttons.
struct List
{
    // Builds one 100 by 100 list with both scroll buttons cut from a two-frame 16 by 10 strip. It
    // drives the list with rows, presses, wheel notches and ticks from a fake clock. fill keys
    // each row by its index and sets range to the pixels that can be scrolled; scrolled then turns
    // the list's 0 to 1 position into pixels. For example, 30 rows of 20 pixels are 600, minus the
    // 100 shown, which leaves a range of 500. Glides and held buttons advance only inside tick,
    // which idle calls as a timer would.
    List()
    {
        CTextListView::Appearance appearance;
        CBitmap* arrows = makeStrip(16, 10, 2);
        appearance.upBitmap = arrows;
        appearance.downBitmap = arrows;
        list = new CTextListView(CRect(0, 0, 100, 100), nullptr, nullptr, nullptr, appearance);
        arrows->forget();
    }
    ~List() { list->forget(); }

    void fill(int count, bool keepScroll = false)
    {
        std::vector<CTextListView::Row> rows(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            rows[static_cast<std::size_t>(i)].key = std::to_string(i);
        list->setRows(rows, keepScroll);
        // Five rows or fewer give a range of zero or less; scrolled is read only for longer lists.
        range = count * 20.0 - 100.0;
    }
    // The pixels scrolled out at the top.
    double scrolled() const { return list->getScrollPosition() * range; }
    // Idle steps every 50 ms for that long.
    void idle(std::uint64_t milliseconds)
    {
        // 1000 milliseconds is twenty ticks, each after the clock moves 50.
        for (std::uint64_t t = 0; t < milliseconds; t += 50)
        {
            clock.advance(50);
            list->tick(FakeClock::now());
        }
    }

    FakeClock clock;
    CTextListView* list;
    double range = 0;
};
} // namespace

TEST(CTextListView, ShowsScrollButtonsOnlyWhileTheRowsOverflow)
{
    List l;
    l.fill(5);
    // Five rows of 20 exactly fill the 100 pixels, so the buttons appear only from the sixth row.
    EXPECT_FALSE(l.list->hasScrollButtons());
    l.fill(6);
    EXPECT_TRUE(l.list->hasScrollButtons());
    l.fill(0);
    EXPECT_FALSE(l.list->hasScrollButtons());
}

TEST(CTextListView, AHeldButtonCrossesALongListInAFewSecondsAndStopsOnARow)
{
    List l;
    l.fill(300);
    // A press at (90, 95) lands on the down button, which scrolls toward the end.
    CPoint down(90, 95);
    l.list->onMouseDown(down, kButtonLeft);
    l.idle(1000);
    const double afterOne = l.scrolled();
    // Between 40 and 800 pixels after one second: more than two rows and fewer than forty.
    EXPECT_GT(afterOne, 2 * 20) << "a few rows in the first second";
    EXPECT_LT(afterOne, 40 * 20);
    l.list->onMouseUp(down, 0);
    // Releasing settles on a row boundary, no earlier than where the hold had reached.
    EXPECT_EQ(static_cast<long>(l.scrolled() + 0.5) % 20, 0) << "stopped on a row";
    EXPECT_GE(l.scrolled(), afterOne);

    l.list->setScrollPosition(0.0f);
    l.list->onMouseDown(down, kButtonLeft);
    l.idle(5000);
    // 300 rows leave 5900 pixels, all covered within 100 ticks.
    EXPECT_EQ(l.list->getScrollPosition(), 1.0f) << "the whole list in five seconds";
    l.list->onMouseUp(down, 0);
}

TEST(CTextListView, AWheelNotchMovesThreeWholeRowsInAShortListAsInALongOne)
{
    for (int rows : {12, 300})
    {
        List l;
        l.fill(rows);
        // A negative delta scrolls down by three 20-pixel rows, 60 pixels, whether the range is
        // 140 or 5900.
        l.list->onWheel(CPoint(20, 50), kWheelAxisY, -1.0f, 0);
        EXPECT_NEAR(l.scrolled(), 3 * 20, 0.5) << rows;
        l.list->onWheel(CPoint(20, 50), kWheelAxisY, 1.0f, 0);
        EXPECT_NEAR(l.scrolled(), 0, 0.5) << rows;
    }
}

TEST(CTextListView, SelectingScrollsTheRowClearOfTheButtonsAndNoneScrollsToTheTop)
{
    List l;
    l.fill(30);
    l.list->setSelected(20);
    l.idle(5000);
    EXPECT_FALSE(l.list->isAnimating());
    // Row 20 spans pixels 400 to 420. It must end at least a row above the down button (100 - 10 -
    // 20 = 70 from the top) and start at least a row below the up button (10 + 20 = 30), so the
    // scroll lands between 350 and 370.
    EXPECT_GE(l.scrolled(), 20 * 20 + 20 - (100 - 10 - 20) - 0.5);
    EXPECT_LE(l.scrolled(), 20 * 20 - (10 + 20) + 0.5);
    EXPECT_EQ(l.list->getSelectedKey(), "20");

    l.list->setSelected(-1);
    // Clearing the selection jumps to the top at once, with no idle steps.
    EXPECT_EQ(l.list->getScrollPosition(), 0.0f);
    EXPECT_EQ(l.list->getSelectedKey(), "");

    l.fill(3);
    l.list->setSelected(2);
    l.idle(100);
    // Three rows fit in the view, so selecting the last one scrolls nowhere.
    EXPECT_EQ(l.list->getScrollPosition(), 0.0f);
}

TEST(CTextListView, RowsSetAgainLieWhereTheScrollPositionShowsThem)
{
    List l;
    l.fill(30);
    l.list->setScrollPosition(1.0f);
    // Set again with keepScroll, the list stays scrolled by 500. Rows 25 to 29 fill the view, so a
    // press at y 90 hits row 29.
    l.fill(30, true);
    CPoint bottom(20, 90);
    l.list->onMouseDown(bottom, kButtonLeft);
    EXPECT_EQ(l.list->getSelectedKey(), "29") << "kept at the end, the last row is at the bottom";

    // Set again without keepScroll, the view returns to the top.
    l.fill(30);
    CPoint top(20, 10);
    l.list->onMouseDown(top, kButtonLeft);
    EXPECT_EQ(l.list->getSelectedKey(), "0") << "back at the top, the first row is there";
}

TEST(CTextListView, AClickOnAButtonScrollsOneRow)
{
    List l;
    l.fill(30);
    CPoint down(90, 95);
    l.list->onMouseDown(down, kButtonLeft);
    l.list->onMouseUp(down, 0);
    // One press and release moves the list by a single 20-pixel row; the up button at (90, 5)
    // moves it back.
    EXPECT_NEAR(l.scrolled(), 20, 0.5);
    CPoint up(90, 5);
    l.list->onMouseDown(up, kButtonLeft);
    l.list->onMouseUp(up, 0);
    EXPECT_NEAR(l.scrolled(), 0, 0.5);
}

TEST(CTextListView, TheWheelStopsAGlideAndTheListStaysWhereItWasScrolled)
{
    List l;
    l.fill(30);
    // Two rows short of showing row 20 above the down button: a glide.
    l.list->setScrollPosition(static_cast<float>((20 * 20 + 20 - 70 - 40) / l.range));
    l.list->setSelected(20);
    ASSERT_TRUE(l.list->isAnimating());
    // A wheel notch during the glide ends it, and later ticks leave the list where the wheel put
    // it.
    l.list->onWheel(CPoint(20, 50), kWheelAxisY, 1.0f, 0);
    const double scrolled = l.scrolled();
    l.idle(3000);
    EXPECT_FALSE(l.list->isAnimating());
    EXPECT_EQ(l.scrolled(), scrolled);
}
