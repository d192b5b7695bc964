/*
 * Tests the data browser against a table that records every callback as a string, so tests can
 * compare the log with the calls they expect. Browser builds a framed browser with both scroll
 * bars and a header in an editor harness, and sends clicks to the frame or keys to the browser's
 * view. The tests trace numbers through the layout: where cells show, which row and column a point
 * hits, how the selection is clamped and scrolled into view, how column widths are dragged within
 * their limits, how the header follows sideways scrolling, how cell text edits start and end, and
 * how far a wheel notch scrolls.
 */
#include "toolkit/CDataBrowser.h"
#include "toolkit/CDataBrowserHeader.h"
#include "toolkit/CDataBrowserView.h"
#include "toolkit/CScrollContainer.h"
#include "toolkit/CScrollbar.h"
#include "toolkit/CTextEdit.h"
#include "toolkit/IDataBrowser.h"

#include "support/EditorHarness.h"
#include "support/TestCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Four rows of 20 pixels; column 0 is 40 wide and fixed, column 1 may be
// 20 to 100 wide.
class Table : public CBaseObject, public IDataBrowser
{
public:
    // Tests change rows and then call recalculateLayout for the browser to see it.
    std::int32_t getNumRows(CDataBrowser*) override { return rows; }
    std::int32_t getNumColumns(CDataBrowser*) override { return 2; }
    // Column 0 has equal minimum and maximum, so it cannot be resized; column 1 may go from 20 to
    // 100.
    bool getColumnDescription(std::int32_t column, CCoord& minWidth, CCoord& maxWidth, CDataBrowser*) override
    {
        minWidth = column == 0 ? 40 : 20;
        maxWidth = column == 0 ? 40 : 100;
        return true;
    }
    CCoord getCurrentColumnWidth(std::int32_t column, CDataBrowser*) override { return widths[column]; }
    // Stores the width the browser sets while a column is dragged, so tests read it from widths.
    void setCurrentColumnWidth(std::int32_t column, const CCoord& width, CDataBrowser*) override
    {
        widths[column] = width;
    }
    CCoord getRowHeight(CDataBrowser*) override { return rowHeight; }
    void drawCell(CDrawContext*, const CRect&, std::int32_t row, std::int32_t column, std::int32_t flags,
                  CDataBrowser*) override
    {
        // Flags are logged as a number so a test can tell the selected row's cells from others.
        record("cell " + std::to_string(row) + " " + std::to_string(column) + " " + std::to_string(flags));
    }
    CMouseEventResult onMouseDown(const CPoint&, const CButtonState&, std::int32_t row, std::int32_t column,
                                  CDataBrowser*) override
    {
        record("down " + std::to_string(row) + " " + std::to_string(column));
        // Always handled, logged as "down row column".
        return kMouseResultHandled;
    }
    void selectionChanged(CDataBrowser* browser) override
    {
        // Logs the browser's selected row at the moment of the change.
        record("selected " + std::to_string(browser->getSelectedRow()));
    }
    void cellTextChanged(std::int32_t row, std::int32_t column, const char* text, CDataBrowser*) override
    {
        record("text " + std::to_string(row) + " " + std::to_string(column) + " " + text);
    }
    void cellSetupTextEdit(std::int32_t, std::int32_t, CTextEdit* edit, CDataBrowser*) override
    {
        // Logs "setup" when the edit is prepared, so it comes before the committed text in the
        // log.
        edit->setBackColor(kColorWhite);
        record("setup");
    }

    void record(const std::string& entry) { log.push_back(entry); }
    // True if the entry appears anywhere in the log.
    bool logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    std::int32_t rows = 4;
    CCoord rowHeight = 20;
    // The total width starts at 70, that is 40 plus 30.
    CCoord widths[2] = {40, 30};
    std::vector<std::string> log;
};

// A framed browser with both bars and a header at (10, 10): its cells show
// from (11, 31) of the frame, 83 by 43 pixels.
struct Browser
{
    Browser()
    {
        table = new Table;
        // 100 by 80 at (10, 10) of the frame; the table is made here and forgotten in the
        // destructor.
        browser = new CDataBrowser(CRect(10, 10, 110, 90), open.frame(), table,
                                   CScrollView::kHorizontalScrollbar | CScrollView::kVerticalScrollbar |
                                       CDataBrowser::kDrawHeader);
        open.frame()->addView(browser);
    }
    ~Browser() { table->forget(); }
    // Goes through the frame, so the point is in frame coordinates and reaches the browser's
    // children as a real click would.
    CMouseEventResult clickFrame(CCoord h, CCoord v, CButtonState buttons = kButtonLeft)
    {
        CPoint where(h, v);
        return open.frame()->onMouseDown(where, buttons);
    }
    CKeyResult key(unsigned char virt)
    {
        // Only the virtual key is set; character and modifier are 0.
        VstKeyCode code{0, virt, 0};
        return browser->getDataBrowserView()->onKeyDown(code);
    }

    EditorHarness open;
    Table* table;
    CDataBrowser* browser;
};
} // namespace

TEST(CDataBrowser, TheSelectionStaysOnExistingRowsAndFollowsTheArrowKeys)
{
    Browser b;
    // Cell area of the browser: 1 to 84 by 21 to 64, which is 83 by 43 pixels.
    EXPECT_EQ(b.browser->getScrollContainer()->getViewSize(), CRect(1, 21, 84, 64));
    // Row 10 is past the last of 4 rows, so it is clamped to 3 and the table hears the change
    // once; choosing 3 again sends nothing.
    b.browser->setSelectedRow(10);
    EXPECT_EQ(b.browser->getSelectedRow(), 3);
    EXPECT_EQ(b.table->log, (std::vector<std::string>{"selected 3"}));
    b.browser->setSelectedRow(3);
    EXPECT_EQ(b.table->log.size(), 1u);

    b.browser->setSelectedRow(0);
    // Up on row 0 is used but keeps row 0; left is not handled.
    EXPECT_EQ(b.key(VKEY_UP), kKeyHandled);
    EXPECT_EQ(b.browser->getSelectedRow(), 0);
    EXPECT_EQ(b.key(VKEY_LEFT), kKeyNotHandled);
    b.key(VKEY_DOWN);
    b.key(VKEY_DOWN);
    EXPECT_EQ(b.browser->getSelectedRow(), 2);
    // Row 2 ends at 60; 43 pixels show (the scroll view's float value may
    // lose the last pixel).
    EXPECT_NEAR(b.browser->getScrollOffset().v, 17, 1);

    // Recalculation keeps a selection whose row still exists; with only 2 rows, row 2 is gone and
    // the selection becomes -1.
    b.browser->recalculateLayout(true);
    EXPECT_EQ(b.browser->getSelectedRow(), 2);
    b.table->rows = 2;
    b.browser->recalculateLayout(true);
    EXPECT_EQ(b.browser->getSelectedRow(), -1);
}

TEST(CDataBrowser, AClickSelectsTheRowAndTheCellsDrawTheSelection)
{
    Browser b;
    // Frame point (66, 56) is (55, 25) in the cells: row 25 / 20 = 1, and column 1 since x 55 lies
    // in 40 to 70. The selection is reported before the table's mouse-down.
    EXPECT_EQ(b.clickFrame(11 + 55, 31 + 25), kMouseResultHandled);
    EXPECT_EQ(b.table->log, (std::vector<std::string>{"selected 1", "down 1 1"}));
    // On the cells' right edge: no cell.
    EXPECT_EQ(b.clickFrame(11 + 70, 31 + 5), kMouseResultHandled);
    // x 70 is where column 1 ends (40 + 30), so nothing is logged, though the click is still
    // handled.
    EXPECT_EQ(b.table->log.size(), 2u);

    b.table->log.clear();
    TestCanvas canvas(200, 100, b.open.frame());
    b.open.frame()->drawRect(canvas.context(), CRect(0, 0, 200, 100));
    // Row 1 is selected, so its cells get flag 2 while row 2's get 0; row 3 starts at 60, past the
    // 43 visible pixels, and is not drawn.
    EXPECT_TRUE(b.table->logged("cell 1 1 2"));
    EXPECT_TRUE(b.table->logged("cell 2 0 0"));
    EXPECT_FALSE(b.table->logged("cell 3 0 0"));
}

TEST(CDataBrowser, RowsWithoutHeightHitNothing)
{
    Browser b;
    // With a height of 0 no point hits a row and no cell is drawn.
    b.table->rowHeight = 0;
    b.browser->recalculateLayout();
    CPoint top(5, 0);
    EXPECT_EQ(b.browser->getDataBrowserView()->onMouseDown(top, kButtonLeft), kMouseResultHandled);
    b.key(VKEY_DOWN);
    EXPECT_EQ(b.browser->getSelectedRow(), 0);
    b.table->log.clear();
    TestCanvas canvas(200, 100, b.open.frame());
    b.open.frame()->drawRect(canvas.context(), CRect(0, 0, 200, 100));
    EXPECT_TRUE(b.table->log.empty());
}

TEST(CDataBrowser, OnlyResizableColumnsCanBeGrabbedNearTheirRightEdge)
{
    Browser b;
    CDataBrowserHeader* header = b.browser->getDataBrowserHeader();
    ASSERT_NE(header, nullptr);
    // The header is as wide as both columns: 40 + 30 = 70.
    EXPECT_EQ(header->getViewSize(), CRect(0, 0, 70, 20));
    std::vector<CCursorType>& cursors = b.open.window->cursors;
    // x 37 is near the end of column 0, which is fixed, so no drag starts.
    CPoint fixedEdge(37, 5);
    EXPECT_EQ(header->onMouseDown(fixedEdge, kButtonLeft), kMouseResultNotHandled);
    CPoint inside(60, 5);
    header->onMouseMoved(inside, 0);
    EXPECT_TRUE(cursors.empty());
    // x 67 is within reach of column 1's right edge at 70, so the cursor turns to horizontal
    // sizing, while x 60 changed nothing.
    CPoint edge(67, 5);
    header->onMouseMoved(edge, 0);
    EXPECT_EQ(cursors, (std::vector<CCursorType>{kCursorHSize}));

    // The same point through the frame: the header starts at (11, 11), so (78, 16) is (67, 5) in
    // it; dragging 20 pixels right makes column 1 50 wide and the cell view 90.
    EXPECT_EQ(b.clickFrame(11 + 67, 11 + 5), kMouseResultHandled);
    CPoint wider(11 + 87, 11 + 5);
    b.open.frame()->onMouseMoved(wider, kButtonLeft);
    EXPECT_EQ(b.table->widths[1], 50);
    EXPECT_EQ(b.browser->getDataBrowserView()->getViewSize().width(), 90);
    // Far past the edge, the width stops at column 1's maximum of 100; release restores the
    // default cursor.
    CPoint far(11 + 400, 11 + 5);
    b.open.frame()->onMouseMoved(far, kButtonLeft);
    EXPECT_EQ(b.table->widths[1], 100);
    b.open.frame()->onMouseUp(far, kButtonLeft);
    EXPECT_EQ(cursors.back(), kCursorDefault);
}

TEST(CDataBrowser, TheHeaderScrollsSidewaysWithTheCellsOnly)
{
    Browser b;
    // A total width of 140 with 83 visible leaves 57 to scroll sideways.
    b.table->widths[1] = 100;
    b.browser->recalculateLayout(true);
    CScrollbar* vertical = b.browser->getVerticalScrollbar();
    // Scrolling down to the end leaves the header where it is.
    vertical->setValue(1.0f);
    b.browser->valueChanged(vertical);
    EXPECT_EQ(b.browser->getDataBrowserHeader()->getViewSize(), CRect(0, 0, 140, 20));
    CScrollbar* horizontal = b.browser->getHorizontalScrollbar();
    // Scrolling sideways to the end moves header and cell view left by 140 - 83 = 57.
    horizontal->setValue(1.0f);
    b.browser->valueChanged(horizontal);
    EXPECT_EQ(b.browser->getDataBrowserHeader()->getViewSize(), CRect(-57, 0, 83, 20));
    EXPECT_EQ(b.browser->getDataBrowserView()->getViewSize().left, -57);
}

TEST(CDataBrowser, ACellEditRemovesItselfAndHandsItsTextToTheTable)
{
    Browser b;
    // The field sits over row 1, column 1: x 40 to 70 and y 20 to 40 of the cells, offset by (11,
    // 31); it is added as a second child of the browser.
    b.browser->beginTextEdit(1, 1, "Cell");
    ASSERT_EQ(b.open.window->textFields.size(), 1u);
    FakeTextField* field = b.open.window->textFields.back();
    EXPECT_EQ(field->text, "Cell");
    EXPECT_EQ(field->rect, CRect(11 + 40, 31 + 20, 11 + 70, 31 + 40));
    EXPECT_EQ(b.browser->getNbViews(), 2);

    field->text = "Typed";
    // Return commits: field and view are removed, focus is cleared, and the table gets the typed
    // text after the setup entry.
    field->listener->onTextFieldCommand(PlatformTextFieldListener::kReturn);
    EXPECT_TRUE(b.open.window->textFields.empty());
    EXPECT_EQ(b.browser->getNbViews(), 1);
    EXPECT_EQ(b.open.frame()->getFocusView(), nullptr);
    EXPECT_EQ(b.table->log, (std::vector<std::string>{"setup", "text 1 1 Typed"}));

    // A second edit ends the first; closing the editor ends the second.
    b.browser->beginTextEdit(0, 0, "A");
    b.browser->beginTextEdit(2, 1, "B");
    // Starting the edit of B commits A's text to the table and leaves a single field.
    EXPECT_EQ(b.table->log.back(), "text 0 0 A");
    EXPECT_EQ(b.open.window->textFields.size(), 1u);
    // Closing ends the edit of B without reporting its text.
    b.open.editor->close();
    EXPECT_FALSE(b.table->logged("text 2 1 B"));
}

TEST(CDataBrowser, AWheelNotchMovesThreeWholeRows)
{
    Browser b;
    // 40 rows of 20 make 800 pixels against 43 visible.
    b.table->rows = 40;
    b.browser->recalculateLayout(true);
    // A negative distance scrolls down; one notch moves 3 rows, 60 pixels.
    b.browser->onWheel(CPoint(40, 50), kWheelAxisY, -1.0f, 0);
    EXPECT_EQ(b.browser->getVerticalScroll(), 3 * 20);
    // 0.3 leaves the scroll between row boundaries, as the assertion checks.
    b.browser->getVerticalScrollbar()->setValue(0.3f);
    b.browser->valueChanged(b.browser->getVerticalScrollbar());
    const CCoord between = b.browser->getVerticalScroll();
    ASSERT_NE(between % 20, 0);
    b.browser->onWheel(CPoint(40, 50), kWheelAxisY, 1.0f, 0);
    // For example a scroll of 227 cuts row 11 at the top, and a notch up gives (11 + 1 - 3) × 20 =
    // 180, counted from the row after the cut one.
    EXPECT_EQ(b.browser->getVerticalScroll(), (between / 20 + 1 - 3) * 20) << "from the row cut at the top";
}
