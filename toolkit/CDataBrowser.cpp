/*
 * A scrolling table whose rows, columns, sizes and cell contents come from a data source through
 * IDataBrowser, asked afresh on each use. One view holds the cells inside the scroll area. An
 * optional header view, in its own container above it, follows horizontal scrolling. Cell
 * positions are computed from the source's row height, column widths and line width, each clamped:
 * a cell's bounds are its column's start plus its row times the row step. The source is retained
 * for the browser's life when it is a CBaseObject. One row may be selected. A cell is edited in a
 * text edit tagged with its row and column, and when that edit loses focus it is removed and its
 * text goes to the source.
 */
#include "toolkit/CDataBrowser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "toolkit/CDataBrowserHeader.h"
#include "toolkit/CDataBrowserView.h"
#include "toolkit/CFrame.h"
#include "toolkit/CScrollContainer.h"
#include "toolkit/CScrollbar.h"
#include "toolkit/CTextEdit.h"
#include "toolkit/IDataBrowser.h"
#include "toolkit/SharedPointer.h"

namespace
{
// Tags stored on a cell's text edit and read back when it loses focus, to tell which cell it
// edits.
constexpr std::uint32_t kRowAttribute = attributeId("row ");
constexpr std::uint32_t kColumnAttribute = attributeId("col ");

// Sizes from the data source are kept small enough that rows times row
// steps, and the sum of all columns, stay far inside the coordinate range.
constexpr CCoord kSizeLimit = CCoord(1) << 24;

// Negative sizes become 0, and larger ones become 2^24 (16777216).
CCoord boundedSize(CCoord size)
{
    return std::clamp<CCoord>(size, 0, kSizeLimit);
}

// Null for a source that is not a CBaseObject, which is then neither retained nor released.
CBaseObject* objectOf(IDataBrowser* db)
{
    return dynamic_cast<CBaseObject*>(db);
}
} // namespace

CDataBrowser::CDataBrowser(const CRect& size, CFrame* frame, IDataBrowser* db, std::int64_t style,
                           CCoord scrollbarWidth, CBitmap* background)
    : CScrollView(size, CRect(), frame, style, scrollbarWidth, background), m_db(db), m_scrollbarWidth(scrollbarWidth)
{
    // Retained here to match the release in the destructor.
    if (CBaseObject* object = objectOf(m_db))
        object->retain();
    setTransparency(true);
    m_dbView = new CDataBrowserView(CRect(), m_db, this);
    addView(m_dbView);
}

CDataBrowser::~CDataBrowser()
{
    // The cells and the header use the data source up to their removal.
    CViewContainer::removeAll(true);
    if (CBaseObject* object = objectOf(m_db))
        object->release();
}

// --- Geometry -------------------------------------------------------------------

std::int32_t CDataBrowser::getNumRows()
{
    // A negative count from the source counts as none.
    return m_db ? std::max(0, m_db->getNumRows(this)) : 0;
}

std::int32_t CDataBrowser::getNumColumns()
{
    return m_db ? std::max(0, m_db->getNumColumns(this)) : 0;
}

CCoord CDataBrowser::getLineWidth(CColor* color)
{
    // Lines have width only when row or column lines are drawn and the source gives a width.
    if (!m_db || !(m_style & (kDrawRowLines | kDrawColumnLines)))
        return 0;
    CCoord width = 0;
    CColor lineColor;
    if (!m_db->getLineWidthAndColor(width, lineColor, this))
        return 0;
    if (color)
        *color = lineColor;
    return boundedSize(width);
}

CCoord CDataBrowser::getRowStep()
{
    if (!m_db)
        return 0;
    CCoord step = boundedSize(m_db->getRowHeight(this));
    // Example: row height 20 with row lines of width 1 gives a step of 21 per row.
    if (m_style & kDrawRowLines)
        step += getLineWidth();
    return step;
}

CCoord CDataBrowser::getColumnWidth(std::int32_t column)
{
    return m_db ? boundedSize(m_db->getCurrentColumnWidth(column, this)) : 0;
}

CCoord CDataBrowser::getColumnStart(std::int32_t column)
{
    // Example: widths 50 and 80 with line width 2 put column 2 at 50 + 2 + 80 + 2 = 134, which is
    // also the total width of two columns.
    CCoord gap = (m_style & kDrawColumnLines) ? getLineWidth() : 0;
    CCoord start = 0;
    for (std::int32_t i = 0; i < column; ++i)
        start += getColumnWidth(i) + gap;
    return start;
}

CRect CDataBrowser::getCellBounds(std::int32_t row, std::int32_t column)
{
    CCoord start = getColumnStart(column);
    CCoord step = getRowStep();
    CRect bounds(start, step * row, start + getColumnWidth(column), step * (row + CCoord(1)));
    // Offset by the cell view's top left, which moves with scrolling, so the bounds are in the
    // same coordinates as the cell view's size.
    bounds.offset(m_dbView->getViewSize().getTopLeft());
    return bounds;
}

CRect CDataBrowser::rowBounds(std::int32_t row)
{
    CRect bounds = getCellBounds(row, 0);
    // Widened to the whole cell view, so every column and line of the row is covered.
    bounds.left = m_dbView->getViewSize().left;
    bounds.right = m_dbView->getViewSize().right;
    return bounds;
}

bool CDataBrowser::getCellAt(const CPoint& where, std::int32_t& row, std::int32_t& column)
{
    CCoord step = getRowStep();
    const CRect& origin = m_dbView->getViewSize();
    CCoord y = where.v - origin.top;
    CCoord x = where.h - origin.left;
    // A point in the line gap after a column belongs to that column. A point past the last column,
    // or a step of zero, finds no cell.
    if (step <= 0 || y < 0 || x < 0 || y / step >= getNumRows())
        return false;
    CCoord gap = (m_style & kDrawColumnLines) ? getLineWidth() : 0;
    CCoord next = 0;
    std::int32_t columns = getNumColumns();
    for (std::int32_t c = 0; c < columns; ++c)
    {
        next += getColumnWidth(c) + gap;
        if (x < next)
        {
            row = static_cast<std::int32_t>(y / step);
            column = c;
            return true;
        }
    }
    return false;
}

// --- Layout -----------------------------------------------------------------------

void CDataBrowser::recalculateLayout(bool rememberSelection)
{
    std::int32_t rows = getNumRows();
    std::int32_t columns = getNumColumns();
    // The start of the column after the last one is the total width, trailing line included.
    CCoord width = getColumnStart(columns);
    CCoord height = getRowStep() * rows;
    if (m_style & kDrawHeader)
        placeHeader(width, (m_db ? boundedSize(m_db->getRowHeight(this)) : 0) + getLineWidth());

    setContainerSize(CRect(0, 0, width, height), true);
    const CPoint& offset = getScrollOffset();
    CRect cells(0, 0, width, height);
    cells.offset(offset.h, -offset.v);
    m_dbView->setViewSize(cells);
    m_dbView->setMouseableArea(cells);
    if (m_dbHeader)
    {
        CRect header = m_dbHeader->getViewSize();
        header.setWidth(width);
        header.moveTo(offset.h, 0);
        m_dbHeader->setViewSize(header);
        m_dbHeader->setMouseableArea(header);
    }
    if (isDirty())
        invalid();

    // The selection is cleared directly, without telling the source, when it is not to be
    // remembered or the rows shrank below it.
    if (!rememberSelection || m_selectedRow >= rows)
        m_selectedRow = -1;
}

void CDataBrowser::placeHeader(CCoord width, CCoord height)
{
    // Made on the first layout with a header. It spans the scroll area plus the vertical bar's
    // width and starts with no height.
    if (!m_dbHeaderContainer)
    {
        const CRect& area = m_sc->getViewSize();
        CCoord barWidth = m_vsb ? m_vsb->getWidth() : 0;
        CRect place(area.left, area.top, area.right + barWidth, area.top);
        m_dbHeaderContainer = new CViewContainer(place, m_frame);
        m_dbHeaderContainer->setTransparency(true);
        m_dbHeader = new CDataBrowserHeader(CRect(0, 0, width, height), m_db, this);
        m_dbHeaderContainer->addView(m_dbHeader);
        CViewContainer::addView(m_dbHeaderContainer);
    }
    CRect place = m_dbHeaderContainer->getViewSize();
    place.setHeight(height);
    // The scrolled area and the vertical bar start below the header.
    auto pushDown = [](CView* view, CCoord top) {
        if (!view)
            return;
        CRect size = view->getViewSize();
        // Never below the view's bottom, so a tall header leaves a view zero high rather than
        // inverted.
        top = std::min(top, size.bottom);
        if (size.top == top)
            return;
        size.top = top;
        view->setViewSize(size);
        view->setMouseableArea(size);
    };
    pushDown(m_sc, place.bottom);
    // With a header of no height, the bar's top goes back to 0.
    pushDown(m_vsb, height > 0 ? place.bottom : 0);
    m_dbHeaderContainer->setViewSize(place);
    m_dbHeaderContainer->setMouseableArea(place);
    CRect header = m_dbHeader->getViewSize();
    header.setHeight(height);
    m_dbHeader->setViewSize(header);
    m_dbHeader->setMouseableArea(header);
}

bool CDataBrowser::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                           const CButtonState& buttons)
{
    // A horizontal wheel, a missing vertical bar or a disabled mouse leaves the wheel to the
    // scroll view.
    if (axis != kWheelAxisY || !m_vsb || !m_mouseEnabled)
        return CScrollView::onWheel(where, axis, distance, buttons);
    if (distance != 0.0f)
    {
        // At least one notch, however small the distance. Example: distance 2.4 rounds to 2
        // notches and gives -2 times kWheelRows rows.
        const auto notches = static_cast<CCoord>(std::max(1.0f, std::round(std::fabs(distance))));
        scrollRows((distance > 0.0f ? -notches : notches) * kWheelRows, getRowStep());
    }
    // The event is taken as used even when the distance is zero.
    return true;
}

void CDataBrowser::valueChanged(CControl* control)
{
    // Only a horizontal change moves the header, keeping it in line with the columns under it.
    CCoord before = getScrollOffset().h;
    CScrollView::valueChanged(control);
    CCoord after = getScrollOffset().h;
    if (!m_dbHeader || after == before)
        return;
    CRect header = m_dbHeader->getViewSize();
    header.moveTo(after, header.top);
    m_dbHeader->setViewSize(header);
    m_dbHeader->setMouseableArea(header);
    m_dbHeaderContainer->invalid();
}

bool CDataBrowser::attached(CView* parent)
{
    // Laid out before attaching so the container size is set, keeping the current selection.
    recalculateLayout(true);
    return CScrollView::attached(parent);
}

// --- Selection ----------------------------------------------------------------

void CDataBrowser::invalidateRow(std::int32_t row)
{
    if (row < 0 || row >= getNumRows())
        return;
    m_dbView->invalidRect(rowBounds(row));
}

void CDataBrowser::makeRowVisible(std::int32_t row)
{
    if (row < 0 || row >= getNumRows())
        return;
    // Only up or down: the columns in view stay.
    CRect bounds = rowBounds(row);
    bounds.left = bounds.right = 0;
    makeRectVisible(bounds);
}

void CDataBrowser::setSelectedRow(std::int32_t row)
{
    // -1 means none, and a row past the end becomes the last one. With no rows, every value
    // becomes -1.
    row = std::max(-1, std::min(row, getNumRows() - 1));
    if (row == m_selectedRow)
        return;
    // Both the old and the new row are repainted. The source is told only when the selection
    // really changes.
    invalidateRow(m_selectedRow);
    m_selectedRow = row;
    invalidateRow(row);
    if (m_db)
        m_db->selectionChanged(this);
}

// --- Cell editing -------------------------------------------------------------------

void CDataBrowser::beginTextEdit(std::int32_t row, std::int32_t column, const char* initialText)
{
    if (!m_db || row < 0 || row >= getNumRows() || column < 0 || column >= getNumColumns())
        return;
    // Scrolled first, because the edit is placed at the cell's bounds as they are after scrolling.
    makeRectVisible(getCellBounds(row, column));
    auto* edit = new CTextEdit(getCellBounds(row, column), nullptr, -1, initialText, nullptr, 0);
    // Keeps a reference for this scope, across the source's setup and the adding to the view.
    SharedPointer<CTextEdit> keep(edit);
    m_db->cellSetupTextEdit(row, column, edit, this);
    // Stored as 64-bit values; notify accepts them only at exactly that size.
    std::int64_t rowValue = row;
    std::int64_t columnValue = column;
    edit->setAttribute(kRowAttribute, sizeof(rowValue), &rowValue);
    edit->setAttribute(kColumnAttribute, sizeof(columnValue), &columnValue);
    addView(edit);
    if (m_frame)
        m_frame->setFocusView(edit);
    edit->takeFocus();
}

std::int32_t CDataBrowser::notify(CBaseObject* sender, const char* message)
{
    // Only a focus loss from one of this browser's own tagged text edits is handled here; anything
    // else goes to the scroll view.
    if (message != kMsgLooseFocus)
        return CScrollView::notify(sender, message);
    auto* edit = dynamic_cast<CTextEdit*>(sender);
    std::int64_t row = 0;
    std::int64_t column = 0;
    std::int64_t rowSize = 0;
    std::int64_t columnSize = 0;
    if (!edit || !isChild(edit) || !edit->getAttribute(kRowAttribute, sizeof(row), &row, rowSize) ||
        !edit->getAttribute(kColumnAttribute, sizeof(column), &column, columnSize) || rowSize != sizeof(row) ||
        columnSize != sizeof(column))
        return CScrollView::notify(sender, message);
    // The edit is inside its own looseFocus, which keeps it alive.
    SharedPointer<CTextEdit> keep(edit);
    // The text is copied before the edit is removed.
    std::string text = edit->getTextPointer();
    // Focus leaves the edit before the edit leaves the view.
    if (m_frame && m_frame->getFocusView() == edit)
        m_frame->setFocusView(nullptr);
    removeView(edit, true);
    if (m_db)
        m_db->cellTextChanged(static_cast<std::int32_t>(row), static_cast<std::int32_t>(column), text.c_str(), this);
    return 1;
}

bool CDataBrowser::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CDataBrowser") == 0 || CScrollView::isTypeOf(className);
}

CView* CDataBrowser::newCopy() const
{
    // The copy shares the same data source, which its constructor retains in turn.
    return new CDataBrowser(m_size, m_frame, m_db, m_style, m_scrollbarWidth, m_background);
}
