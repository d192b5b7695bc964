// The harmonic editor's bar graph: its layout of bars and gaps, its run of
// tags, the level scale of each bar and painting across bars.

#include "dsp/Harmonics.h"
#include "editor/controls/CBarGraph.h"
#include "editor/controls/CGraphBar.h"
#include "editor/widgets/BarGraphWidget.h"

#include "support/EditorHarness.h"
#include "support/TestCanvas.h"
#include "support/WidgetFixtures.h"

#include <gtest/gtest.h>

namespace
{
// Builds the harmonic editor's BarGraph from a one-widget layout with a segment image, unlit in
// its upper half and lit in its lower half. The tests check the bars' positions, tags, lit
// segments and Option-drag painting. BarGraphWidget makes a CBarGraph with one CGraphBar per bar,
// and each bar holds one tag of a consecutive run that starts at the widget's tag and moves with
// setTag. A value set on the widget reaches a bar only when its tag lies in the run. The last test
// puts a lone CGraphBar in an editor harness to follow the pointer through a press that the
// editor's close cancels.
constexpr std::uint32_t kUnlit = 0xFF000000u;
constexpr std::uint32_t kLit = 0xFFFFFFFFu;

// An 8x12 segment image: unlit above, lit below.
void addSegments(ImageBundle& bundle)
{
    bundle.add("1024_UserWave_LED", 8, 12, 1, false, [](int, int y) { return y < 6 ? kUnlit : kLit; });
}

const char* const kHarmonicEditor = R"(<frame>
    <widget type="BarGraph" name="h" parameter="Wave1Fundamental" numbars="24" barheight="15" xgrouping="4"
            xgroupspacing="3" barbitmap="1024_UserWave_LED"/>
</frame>)";
} // namespace

TEST(BarGraphWidget, LaysOutGroupsOfBarsThatShareTheGapsBetweenThem)
{
    ImageBundle bundle;
    addSegments(bundle);
    WidgetBench bench(kHarmonicEditor);
    BarGraphWidget widget(bench.named("h"), bench.frame, bench.frame, &bench.editor, bench.guiInfo);
    CBarGraph* graph = widget.getBarGraph();
    ASSERT_NE(graph, nullptr);
    // 24 bars of 8 pixels plus five 3-pixel gaps between six groups of four give 192 + 15 = 207
    // wide; 15 segments of 6 pixels give 90 high.
    EXPECT_EQ(graph->getViewSize(), CRect(0, 0, 207, 90));
    const std::vector<CGraphBar*> bars = graph->getBars();
    ASSERT_EQ(bars.size(), 24u);
    // The first four bars sit at 0 to 24, and the gap moves the fifth to 24 + 8 + 3 = 35.
    const CCoord lefts[] = {0, 8, 16, 24, 35, 43, 51, 59, 70};
    for (std::size_t i = 0; i < std::size(lefts); ++i)
        EXPECT_EQ(bars[i]->getViewSize(), CRect(lefts[i], 0, lefts[i] + 8, 90)) << i;
    // The 3-pixel gap from 32 to 35 is split: the bar before it takes 2 pixels and the bar after
    // takes 1, so a press in the gap still hits a bar.
    EXPECT_EQ(bars[3]->getMouseableArea(), CRect(24, 0, 34, 90));
    EXPECT_EQ(bars[4]->getMouseableArea(), CRect(34, 0, 43, 90));
    EXPECT_EQ(bars[0]->getSegmentCount(), 15);
    // Tags run one per bar from 107, so bar 11 has 118 and the last bar has 130.
    EXPECT_EQ(bars[11]->getTag(), 118);
}

TEST(BarGraphWidget, AnItemReachesTheBarOfItsTagOnlyWithinTheRun)
{
    ImageBundle bundle;
    addSegments(bundle);
    WidgetBench bench(kHarmonicEditor);
    BarGraphWidget widget(bench.named("h"), bench.frame, bench.frame, &bench.editor, bench.guiInfo);
    const std::vector<CGraphBar*> bars = widget.getBarGraph()->getBars();
    widget.setValue(ParameterIndexAndValue(118, 0.5f));
    EXPECT_EQ(bars[11]->getValue(), 0.5f);
    // 131 and 106 lie just outside the run 107 to 130, so neither changes a bar.
    widget.setValue(ParameterIndexAndValue(131, 0.25f));
    widget.setValue(ParameterIndexAndValue(106, 0.25f));
    for (CGraphBar* bar : bars)
        EXPECT_NE(bar->getValue(), 0.25f);

    // Moving the tag to 108 shifts the whole run by one, so the last bar takes 131 and 107 leaves
    // the tag map.
    widget.setTag(108);
    widget.setValue(ParameterIndexAndValue(131, 0.25f));
    EXPECT_EQ(bars[23]->getValue(), 0.25f);
    EXPECT_EQ(bars[23]->getTag(), 131);
    EXPECT_EQ(bench.guiInfo.widgetsByTag().count(107), 0u);
    EXPECT_EQ(bench.guiInfo.widgetsByTag().count(131), 1u);
}

TEST(CGraphBar, LightsTheSegmentsOfTheEnginesLevelFromTheBottom)
{
    ImageBundle bundle;
    addSegments(bundle);
    WidgetBench bench(kHarmonicEditor);
    BarGraphWidget widget(bench.named("h"), bench.frame, bench.frame, &bench.editor, bench.guiInfo);
    CGraphBar* bar = widget.getBarGraph()->getBars()[0];
    TestCanvas canvas(8, 90);
    // Byte levels against lit segments: 0 and 2 light none, 3 lights one, 100 lights twelve and
    // 255 lights all fifteen.
    for (auto [byte, lit] : {std::pair{0, 0}, {2, 0}, {3, 1}, {100, 12}, {255, 15}})
    {
        bar->setValue(byte / 255.0f);
        bar->draw(canvas.context());
        // Segments light 6 pixels each from the bottom up; twelve lit segments start at y 18, so y
        // 17 must be unlit.
        const int litTop = 90 - 6 * lit;
        if (lit < 15)
        {
            EXPECT_EQ(canvas.pixel(4, litTop - 1), kUnlit) << byte;
        }
        if (lit > 0)
        {
            EXPECT_EQ(canvas.pixel(4, litTop), kLit) << byte;
        }
        EXPECT_EQ(bar->litSegments(), lit) << byte;
    }
}

TEST(CGraphBar, AnOptionDragPaintsEveryBarItCrossesAndNeverReadsPastTheTable)
{
    ImageBundle bundle;
    addSegments(bundle);
    WidgetBench bench(kHarmonicEditor);
    BarGraphWidget widget(bench.named("h"), bench.frame, bench.frame, &bench.editor, bench.guiInfo);
    const std::vector<CGraphBar*> bars = widget.getBarGraph()->getBars();
    const CButtonState paint = kButtonLeft | kModOption;
    CPoint where(4, 45);
    // With Option held, the press and each move at y 45 set every bar under the pointer from x 4
    // to x 36 to the same level. The final move to the top at x 36 raises the bar there.
    bench.frame->onMouseDown(where, paint);
    for (CCoord x = 4; x <= 36; x += 4)
    {
        where = CPoint(x, 45);
        bench.frame->onMouseMoved(where, paint);
    }
    where = CPoint(36, 0);
    bench.frame->onMouseMoved(where, paint);
    bench.frame->onMouseUp(where, 0);

    // The level for y 45 is (96 - 45) / 6 = 8.5 on the harmonic scale, turned into a gain.
    const float middle = Harmonics::levelToGain((96 - 45) / 6.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(bars[i]->getValue(), middle) << i;
    // Bar 4 starts at x 34 and took the last move to the top, which still stays at or below a gain
    // of 1; bar 5 was never crossed and keeps 0.
    EXPECT_LE(bars[4]->getValue(), 1.0f);
    EXPECT_GT(bars[4]->getValue(), middle);
    EXPECT_EQ(bars[5]->getValue(), 0.0f);
    // The painting was reported to the editor.
    EXPECT_FALSE(bench.editor.log.empty());
}

TEST(CGraphBar, ADragCutOffByTheEditorsCloseShowsThePointerWhereItWasPressed)
{
    EditorHarness open(CRect(0, 0, 200, 200));
    // A lone bar with tag 107 and no listener, placed in the frame the harness opens.
    auto* bar = new CGraphBar(CRect(20, 20, 28, 110), nullptr, 107, nullptr);
    open.frame()->addView(bar);
    CPoint down(24, 50);
    open.frame()->onMouseDown(down, kButtonLeft);
    // Pressing on the bar hides the pointer for the drag.
    ASSERT_TRUE(open.window->pointerHidden);
    CPoint moved(960, 530);
    open.frame()->onMouseMoved(moved, kButtonLeft);
    // What the editor's close does to a press still held.
    open.frame()->onMouseCancel();
    EXPECT_FALSE(open.window->pointerHidden);
    // Cancelling shows the pointer again and warps it back to the press point, although it was
    // last moved to (960, 530).
    EXPECT_EQ(open.window->warps.back(), CPoint(24, 50));
}
