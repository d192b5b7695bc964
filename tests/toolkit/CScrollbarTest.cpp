/*
 * Checks CScrollbar's geometry, drawing, dragging, paging and wheel handling through its public
 * calls. Some tests use a bare bar and others a bar inside an EditorHarness frame, whose clock and
 * idle call drive the paging timer. Every bar is 16 by 100 with a 100-pixel view, so the scroll
 * size alone sets how much of the content is in view.
 */
#include "toolkit/CScrollbar.h"

#include "support/EditorHarness.h"
#include "support/RecordingListener.h"
#include "support/TestCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Log = std::vector<std::string>;

TEST(CScrollbar, TheScrollerShowsThePartInViewAndIsAbsentWhenAllIs)
{
    // A 100-pixel view of 400 pixels of content shows a quarter of it, and the scroller is
    // expected to be 25 pixels long, starting 2 pixels below the top.
    CScrollbar bar(CRect(0, 0, 16, 100), nullptr, 0, CScrollbar::kVertical, CRect(0, 0, 100, 400));
    EXPECT_EQ(bar.getScrollerLength(), 25);
    EXPECT_EQ(bar.getScrollerRect(), CRect(2, 2, 14, 27));
    bar.setValue(1.0f);
    // At value 1 the scroller's 25 pixels end at 98, 2 pixels short of the bottom, which leaves 73
    // - 2 = 71 pixels of free travel.
    EXPECT_EQ(bar.getScrollerRect(), CRect(2, 73, 14, 98));
    TestCanvas canvas(16, 100);
    bar.draw(canvas.context());
    // The point (8, 80) lies inside the scroller's span from 73 to 98, so the scroller's colour
    // shows there.
    EXPECT_EQ(canvas.pixel(8, 80), argb(kColorBlue));

    bar.setScrollSize(CRect(0, 0, 100, 100));
    EXPECT_EQ(bar.getScrollerLength(), 0);
    bar.draw(canvas.context());
    EXPECT_NE(canvas.pixel(8, 80), argb(kColorBlue));
    CPoint where(8, 10);
    // With all the content in view there is no scroller to grab or page, so the click is taken
    // without tracking and the value stays where it was.
    EXPECT_EQ(bar.onMouseDown(where, kButtonLeft), kMouseResultHandledNoTracking);
    EXPECT_EQ(bar.getValue(), 1.0f);
}

TEST(CScrollbar, AListTooLongForAPixelPerPartKeepsAScrollerOfTheMinimumLengthThatDragsToTheEnd)
{
    EditorHarness open;
    auto* bar = new CScrollbar(CRect(0, 0, 16, 100), nullptr, 1, CScrollbar::kVertical, CRect(0, 0, 100, 70000));
    bar->setMinScrollerLength(12);
    open.frame()->addView(bar);
    // 100 of 70000 pixels would give a scroller well under one pixel long, so the minimum length
    // of 12 set above is expected instead.
    EXPECT_EQ(bar->getScrollerLength(), 12);
    CPoint onScroller(8, 8);
    open.frame()->onMouseDown(onScroller, kButtonLeft);
    // y 150 is past the bar's bottom, so the drag has to clamp at the end instead of stopping
    // short of it.
    CPoint beyond(8, 150);
    open.frame()->onMouseMoved(beyond, kButtonLeft);
    open.frame()->onMouseUp(beyond, 0);
    EXPECT_EQ(bar->getValue(), 1.0f);
}

TEST(CScrollbar, HoldingTheMouseBesideTheScrollerPagesAtOnceThenAfter250AndEvery80Milliseconds)
{
    EditorHarness open;
    RecordingListener listener;
    auto* bar = new CScrollbar(CRect(0, 0, 16, 100), &listener, 1, CScrollbar::kVertical, CRect(0, 0, 100, 400));
    open.frame()->addView(bar);
    CPoint below(8, 90);
    // A click below the scroller pages once straight away, before any timer fires.
    EXPECT_EQ(open.frame()->onMouseDown(below, kButtonLeft), kMouseResultHandled);
    auto tick = [&](std::uint64_t ms) {
        open.clock.advance(ms);
        open.editor->idle();
    };
    // The ticks land at 249, 250, 329, 330, 410 and 490 ms, so pages come at 250, 330 and 410 ms.
    tick(249);
    EXPECT_EQ(listener.log.size(), 1u);
    tick(1);
    tick(79);
    EXPECT_EQ(listener.log.size(), 2u);
    tick(1);
    tick(80);
    tick(80);
    // Each page adds 0.260417, so the fourth page would pass 1 and is clamped there, and the tick
    // at 490 ms adds no fifth entry.
    EXPECT_EQ(listener.log, (Log{"changed 1 0.260417", "changed 1 0.520833", "changed 1 0.78125", "changed 1 1"}));
    open.frame()->onMouseUp(below, 0);
    EXPECT_EQ(open.editor->getTimers().getNbRunning(), 0u);
}

TEST(CScrollbar, ADraggedScrollerFollowsTheMouseAndADestroyedBarStopsPaging)
{
    EditorHarness open;
    auto* bar = new CScrollbar(CRect(0, 0, 16, 100), nullptr, 1, CScrollbar::kVertical, CRect(0, 0, 100, 400));
    open.frame()->addView(bar);
    CPoint onScroller(8, 10);
    open.frame()->onMouseDown(onScroller, kButtonLeft);
    // Dragging by 35 of the 71 pixels of free travel (the 96-pixel track less the 25-pixel
    // scroller) moves the value by 35/71.
    CPoint lower(8, 10 + 71 / 2);
    open.frame()->onMouseMoved(lower, kButtonLeft);
    EXPECT_NEAR(bar->getValue(), 35.0f / 71.0f, 1e-6);
    open.frame()->onMouseUp(lower, 0);

    CPoint below(8, 90);
    open.frame()->onMouseDown(below, kButtonLeft);
    EXPECT_EQ(open.editor->getTimers().getNbRunning(), 1u);
    // Removing the bar must stop its paging timer, so the idle call after 1000 ms has no timer
    // left that could reach the destroyed bar.
    open.frame()->removeView(bar);
    EXPECT_EQ(open.editor->getTimers().getNbRunning(), 0u);
    open.clock.advance(1000);
    open.editor->idle();
}

TEST(CScrollbar, TheWheelStepsByItsIncrementAndAVerticalWheelScrollsAHorizontalBarRight)
{
    CScrollbar vertical(CRect(0, 0, 16, 100), nullptr, 1, CScrollbar::kVertical, CRect(0, 0, 100, 400));
    vertical.setValue(0.5f);
    vertical.onWheel(CPoint(), kWheelAxisY, 1.0f, 0);
    // A positive vertical wheel step moves the value down by 0.05, here from 0.5 to 0.45.
    EXPECT_FLOAT_EQ(vertical.getValue(), 0.45f);
    vertical.onWheel(CPoint(), kWheelAxisY, -1.0f, kModShift);
    // With shift held the step is a tenth, 0.005, and a negative step moves the value up.
    EXPECT_FLOAT_EQ(vertical.getValue(), 0.455f);

    CScrollbar horizontal(CRect(0, 0, 100, 16), nullptr, 0, CScrollbar::kHorizontal, CRect(0, 0, 400, 100));
    horizontal.onWheel(CPoint(), kWheelAxisY, 1.0f, 0);
    // On a horizontal bar a positive vertical wheel step moves right, from 0 to 0.05, while a
    // positive horizontal step moves back left to 0.
    EXPECT_FLOAT_EQ(horizontal.getValue(), 0.05f);
    horizontal.onWheel(CPoint(), kWheelAxisX, 1.0f, 0);
    EXPECT_FLOAT_EQ(horizontal.getValue(), 0.0f);
}
