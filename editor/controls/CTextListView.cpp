/*
 * Shows a scrolling list of text rows inside a CScrollView, with optional arrow kick buttons that
 * are added only while the rows overflow. setRows builds one row view per Row description and a
 * key-to-row map. setSelected highlights a row and either jumps to it or starts a glide toward it.
 * tick, given milliseconds from outside, drives held-arrow scrolling and glides through scrollAt,
 * which turns elapsed time into whole pixels. Row clicks arrive in valueChanged, are recorded, and
 * are passed to the Listener.
 */
#include "editor/controls/CTextListView.h"

#include "editor/controls/CClickableDisplay.h"
#include "editor/controls/CTextListRowText.h"
#include "editor/layout/GuiInfo.h"
#include "toolkit/CBitmap.h"
#include "toolkit/CFontDesc.h"
#include "toolkit/CKickButton.h"
#include "toolkit/CScrollContainer.h"
#include "toolkit/CScrollView.h"
#include "toolkit/CScrollbar.h"
#include "toolkit/Clock.h"
#include "toolkit/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The farthest a selected row glides into view; farther it jumps.
constexpr float kGlideRows = 3.0f;
// A held arrow waits this long, so that a click moves one row, then scrolls
// from a few rows a second, faster the longer it is held: a long list is
// crossed in a few seconds.
constexpr std::uint64_t kHoldDelay = 250;
// Rates are in rows per second, since scrollAt moves rate rows for each row height of pixels a
// second. After the delay a hold scrolls 8 rows a second, gains 40 each second, and reaches 100
// after 2.3 seconds.
constexpr float kHoldStartRate = 8.0f;
constexpr float kHoldAcceleration = 40.0f;
constexpr float kHoldMaxRate = 100.0f;

// A list without text styles: grey text, white when selected.
CTextListView::StylePair defaultStyle()
{
    CTextListView::StylePair pair;
    pair.normal.font = kFontHelvetica12;
    pair.selected.font = kFontHelvetica12;
    pair.selected.fontColour = kColorWhite;
    return pair;
}

// The image holds two button states stacked, so half its height is the button height and the state
// offset. The button sits at the list's right edge, at the top or the bottom. Without a usable
// image there is no button.
CKickButton* scrollButton(CBitmap* image, const CRect& listSize, bool top, CControlListener* listener,
                          std::int64_t tag)
{
    if (!image || image->getWidth() <= 0 || image->getHeight() < 2)
        return nullptr;
    const CCoord height = image->getHeight() / 2;
    const CCoord width = image->getWidth();
    const CCoord left = listSize.width() - width;
    const CRect rect = top ? CRect(left, 0, left + width, height)
                           : CRect(left, listSize.height() - height, left + width, listSize.height());
    return new CKickButton(rect, listener, tag, height, image);
}
} // namespace

// The row height is at least 1, which keeps the divisions in rowEdge, scrollAt and setRows
// defined.
CTextListView::CTextListView(const CRect& size, CFrame* frame, Listener* listener, GuiInfo* guiInfo,
                             const Appearance& appearance, CBitmap* background)
    : CViewContainer(size, frame, background), m_listener(listener), m_guiInfo(guiInfo), m_appearance(appearance),
      m_rowHeight(std::max<CCoord>(appearance.rowHeight, 1))
{
    if (m_appearance.styles.empty())
        m_appearance.styles.push_back(defaultStyle());
    for (StylePair& pair : m_appearance.styles)
        for (CTextListRow::Style* style : {&pair.normal, &pair.selected})
        {
            if (!style->font)
                style->font = kFontHelvetica12;
            // Each style font is retained once here, matched by the forget calls in the
            // destructor.
            style->font->retain();
        }
    // There is always at least one status frame.
    m_appearance.statusFrames = std::max<std::int64_t>(m_appearance.statusFrames, 1);
    if (m_appearance.statusBitmap)
        m_appearance.statusBitmap->retain();

    m_upButton = scrollButton(m_appearance.upBitmap, size, true, this, kScrollUpTag);
    m_downButton = scrollButton(m_appearance.downBitmap, size, false, this, kScrollDownTag);
    // The scroll bar takes the arrow width, or zero when there are no arrows.
    if (m_upButton)
        m_scrollbarWidth = m_upButton->getWidth();
    else if (m_downButton)
        m_scrollbarWidth = m_downButton->getWidth();

    // The scroll view is one bar width wider than the list, which leaves the bar past its right
    // edge until setRows finds the rows overflow.
    m_scrollView = new CScrollView(CRect(0, 0, size.width() + m_scrollbarWidth, size.height()),
                                   CRect(0, 0, size.width(), 0), frame,
                                   CScrollView::kVerticalScrollbar | CScrollView::kDontDrawFrame, m_scrollbarWidth);
    m_scrollView->setTransparency(true);
    if (CScrollbar* bar = m_scrollView->getVerticalScrollbar())
    {
        bar->setFrameColor(m_appearance.scrollbarFrame);
        bar->setScrollerColor(m_appearance.scrollbarScroller);
        bar->setBackgroundColor(m_appearance.scrollbarBackground);
        // The scroller is never shorter than one and a half bar widths, for example 18 pixels for
        // a 12-pixel bar.
        bar->setMinScrollerLength(m_scrollbarWidth * 3 / 2);
    }
    addView(m_scrollView);
}

CTextListView::~CTextListView()
{
    // A shown button holds the reference retained in setRows, which removeView drops. forget then
    // drops the one from its creation.
    for (CKickButton* button : {m_upButton, m_downButton})
        if (button)
        {
            if (isChild(button))
                removeView(button, true);
            button->forget();
        }
    for (StylePair& pair : m_appearance.styles)
    {
        pair.normal.font->forget();
        pair.selected.font->forget();
    }
    if (m_appearance.statusBitmap)
        m_appearance.statusBitmap->forget();
}

std::uint64_t CTextListView::now() const
{
    return m_guiInfo ? m_guiInfo->getTicks() : Clock::now();
}

// The result is zero or negative when every row fits.
CCoord CTextListView::scrollRange() const
{
    return m_contentHeight - m_size.height();
}

void CTextListView::setRows(const std::vector<Row>& rows, bool keepScroll)
{
    // The position is read before the rows are cleared, so keepScroll can restore it.
    const float position = keepScroll ? getScrollPosition() : 0.0f;
    m_animating = false;
    m_scrollView->removeAll();
    m_rows.clear();
    m_keys.clear();
    // Replacing the rows always drops the selection.
    m_selected = -1;
    m_descriptions = rows;

    const CCoord width = m_size.width();
    const CCoord height = m_size.height();
    m_contentHeight = static_cast<CCoord>(rows.size()) * m_rowHeight;
    const bool overflow = m_contentHeight > height;
    // The scroll bar lies outside the list while the rows fit; else between
    // the arrows, so that its scroller shows at both ends.
    m_scrollView->setViewSize(CRect(0, 0, overflow ? width : width + m_scrollbarWidth, height));
    if (CScrollbar* bar = m_scrollView->getVerticalScrollbar(); bar && overflow)
    {
        // The track runs between the arrows' heights at the list's right edge.
        const CRect track(width - m_scrollbarWidth, m_upButton ? m_upButton->getHeight() : 0, width,
                          height - (m_downButton ? m_downButton->getHeight() : 0));
        bar->setViewSize(track);
        bar->setMouseableArea(track);
    }
    for (CKickButton* button : {m_upButton, m_downButton})
    {
        if (!button)
            continue;
        // A button is retained as it is added, so removing it later leaves the list's own
        // reference.
        if (overflow && !isChild(button))
        {
            button->retain();
            addView(button);
        }
        else if (!overflow && isChild(button))
            removeView(button, true);
    }

    CScrollContainer* container = m_scrollView->getScrollContainer();
    const CCoord rowWidth = container->getWidth();
    m_scrollView->setContainerSize(CRect(0, 0, rowWidth, m_contentHeight));
    // The rows are laid out unscrolled, so the empty container goes back to
    // the top first; the position set below moves them into place. An offset
    // left from the old rows would put the new ones out of step with the bar.
    container->setScrollOffset(CPoint(0, 0));
    const auto lastStyle = static_cast<std::int32_t>(m_appearance.styles.size()) - 1;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const Row& row = rows[i];
        // An out-of-range style takes the nearest one: with 2 styles, style 5 uses style 1 and a
        // negative style uses style 0.
        const StylePair& style = m_appearance.styles[static_cast<std::size_t>(std::clamp(row.style, 0, lastStyle))];
        const auto index = static_cast<std::int64_t>(i);
        auto* view = new CTextListRow(CRect(0, index * m_rowHeight, rowWidth, (index + 1) * m_rowHeight), m_frame,
                                      index, row.text, row.key, this, style.normal, style.selected,
                                      m_appearance.statusBitmap, m_appearance.statusFrames, row.status);
        m_scrollView->addView(view);
        m_rows.push_back(view);
        // For a duplicate key, emplace keeps the first row's index.
        m_keys.emplace(row.key, index);
    }
    const CCoord range = scrollRange();
    // This is the share of the scroll range one row takes. For example, 20-pixel rows over a
    // 200-pixel range give 0.1. It is zero when nothing scrolls.
    m_rowShare = range > 0 ? static_cast<float>(m_rowHeight) / static_cast<float>(range) : 0.0f;
    setScrollPosition(position);
    invalid();
    setDirty(true);
}

CTextListRow* CTextListView::getRowView(std::int64_t row) const
{
    return row >= 0 && row < static_cast<std::int64_t>(m_rows.size()) ? m_rows[static_cast<std::size_t>(row)]
                                                                       : nullptr;
}

void CTextListView::setSelected(std::int64_t row, bool reveal)
{
    if (CTextListRow* old = getRowView(m_selected))
        old->setSelected(false);
    m_animating = false;
    CTextListRow* chosen = getRowView(row);
    if (!chosen)
    {
        m_selected = -1;
        if (reveal)
            setScrollPosition(0.0f);
        return;
    }
    chosen->setSelected(true);
    m_selected = row;

    const CCoord range = scrollRange();
    if (!reveal || range <= 0)
        return;
    const CCoord upHeight = m_upButton ? m_upButton->getHeight() : 0;
    const CCoord downHeight = m_downButton ? m_downButton->getHeight() : 0;
    const CCoord topMargin = upHeight + m_rowHeight;
    const CCoord bottomLimit = m_size.height() - downHeight - m_rowHeight;
    const CCoord rowTop = row * m_rowHeight;
    const auto share = [range](CCoord pixels) {
        return std::clamp(static_cast<float>(pixels) / static_cast<float>(range), 0.0f, 1.0f);
    };
    // The low target is the least position that keeps the row's bottom a row clear of the down
    // arrow. The high target is the most that keeps its top a row clear of the up arrow. For
    // example, with 20-pixel rows, a height of 200, 10-pixel arrows and a range of 400, row 15
    // gives low (320 − 170) / 400 = 0.375 and high (300 − 30) / 400 = 0.675.
    m_targetLow = share(rowTop + m_rowHeight - bottomLimit);
    m_targetHigh = std::max(share(rowTop - topMargin), m_targetLow);
    const float position = getScrollPosition();
    if (position >= m_targetLow && position <= m_targetHigh)
        return;
    // A glide over more than a few rows is only a blur: a far row is shown
    // at once, in the middle, with its neighbours around it.
    const float nearer = position < m_targetLow ? m_targetLow : m_targetHigh;
    // In the same example, three rows are 0.15. From position 0 the row is farther than that, so
    // the list jumps. centred is 300 − 90 = 210, cut to 200, which gives 0.5 inside the targets.
    if (std::fabs(nearer - position) > kGlideRows * m_rowShare)
    {
        const CCoord centred = std::max<CCoord>(rowTop - (m_size.height() - m_rowHeight) / 2, 0);
        // On a row's edge, so that no row shows cut at the top.
        setScrollPosition(std::clamp(share(centred - centred % m_rowHeight), m_targetLow, m_targetHigh));
        return;
    }
    // A near row glides: tick moves toward the targets from this time on.
    m_lastStep = static_cast<double>(now());
    m_animating = true;
}

std::string CTextListView::getSelectedKey() const
{
    return m_selected >= 0 ? m_descriptions[static_cast<std::size_t>(m_selected)].key : std::string();
}

std::int64_t CTextListView::findRowIndex(const std::string& key) const
{
    // An unknown key gives -1.
    const auto found = m_keys.find(key);
    return found != m_keys.end() ? found->second : -1;
}

bool CTextListView::findRow(const std::string& key, std::string& text) const
{
    const std::int64_t row = findRowIndex(key);
    if (row < 0)
        return false;
    text = m_descriptions[static_cast<std::size_t>(row)].text;
    return true;
}

bool CTextListView::findRowOfView(const CView* view, std::string& key) const
{
    if (!view)
        return false;
    // A click can come from the row, its text cell or its status cell, and any of them names the
    // row.
    for (const CTextListRow* row : m_rows)
        if (view == row || view == row->getTextCell() || (row->getStatusCell() && view == row->getStatusCell()))
        {
            key = row->getKey();
            return true;
        }
    return false;
}

void CTextListView::setRowText(std::int64_t row, const std::string& text, const std::string& key)
{
    CTextListRow* view = getRowView(row);
    if (!view)
        return;
    Row& description = m_descriptions[static_cast<std::size_t>(row)];
    if (description.key != key)
    {
        const auto old = m_keys.find(description.key);
        // The old key is erased only if it maps to this row, because a duplicate key may belong to
        // another row. emplace also leaves a new key already held by another row pointing there.
        if (old != m_keys.end() && old->second == row)
            m_keys.erase(old);
        m_keys.emplace(key, row);
    }
    description.text = text;
    description.key = key;
    view->setText(text, key);
}

void CTextListView::setRowStatus(std::int64_t row, float status)
{
    if (CTextListRow* view = getRowView(row))
    {
        m_descriptions[static_cast<std::size_t>(row)].status = status;
        view->setStatus(status);
    }
}

CTextListView::Row CTextListView::getRow(std::int64_t row) const
{
    return getRowView(row) ? m_descriptions[static_cast<std::size_t>(row)] : Row();
}

std::vector<std::string> CTextListView::wrapText(const std::string& text, const std::string& indent) const
{
    const TextMeasure measure(m_appearance.styles.front().normal.font);
    const CCoord status = m_appearance.statusBitmap ? m_appearance.statusBitmap->getWidth() : 0;
    const CCoord width = m_size.width() - m_scrollbarWidth - status - measure.width(indent);
    return measure.wrap(text, std::max<CCoord>(width, 1));
}

CCoord CTextListView::rowEdge(CCoord pixels, int direction) const
{
    const CCoord rows = pixels / m_rowHeight;
    // Rounds to a row edge in the given direction. For example, with 20-pixel rows, 45 pixels go
    // to 60 downward and to 40 upward.
    return (direction > 0 && pixels % m_rowHeight != 0 ? rows + 1 : rows) * m_rowHeight;
}

CCoord CTextListView::getScrollPixels() const
{
    return m_scrollView->getVerticalScroll();
}

void CTextListView::setScrollPixels(CCoord pixels)
{
    // Setting pixels directly ends any glide.
    m_animating = false;
    m_scrollView->scrollVerticallyTo(pixels);
}

float CTextListView::getScrollPosition() const
{
    const CScrollbar* bar = m_scrollView->getVerticalScrollbar();
    return bar ? bar->getValue() : 0.0f;
}

void CTextListView::setScrollPosition(float position)
{
    CScrollbar* bar = m_scrollView->getVerticalScrollbar();
    if (!bar)
        return;
    // With nothing out of view there is only the top.
    if (scrollRange() <= 0 || !(position > 0.0f))
        position = 0.0f;
    // The negated test also sends NaN to the top, and positions are capped at 1.
    bar->setValue(std::min(position, 1.0f));
    bar->setDirty(true);
    // Passing the bar to the scroll view moves the content to the bar's new value.
    m_scrollView->valueChanged(bar);
}

bool CTextListView::hasScrollButtons() const
{
    return (m_upButton && isChild(m_upButton)) || (m_downButton && isChild(m_downButton));
}

void CTextListView::setHeld(std::int64_t direction, bool held)
{
    if (held)
    {
        m_animating = false;
        // Holding the same arrow again does nothing, so a press reported by both controlBeginEdit
        // and valueChanged starts one hold.
        if (m_heldDirection == direction)
            return;
        m_heldDirection = static_cast<int>(direction);
        m_pressTick = now();
        m_lastStep = static_cast<double>(m_pressTick);
        m_pressPixels = m_scrollView->getVerticalScroll();
        return;
    }
    // Only releasing the held arrow ends the hold.
    if (m_heldDirection != direction)
        return;
    m_heldDirection = 0;
    // A click, over before the hold moved a row, moves one row; a hold
    // stops on the next row's edge, no row cut at the top.
    const CCoord scrolled = m_scrollView->getVerticalScroll();
    const int way = direction > 0 ? 1 : -1;
    // For example, with 20-pixel rows, a release 12 pixels from the press scrolls one row. A hold
    // that scrolled down to 57 settles on 60.
    if (std::abs(scrolled - m_pressPixels) < m_rowHeight)
        m_scrollView->scrollRows(way, m_rowHeight);
    else
        m_scrollView->scrollVerticallyTo(rowEdge(scrolled, way));
}

void CTextListView::controlBeginEdit(CControl* control)
{
    if (control == m_upButton)
        setHeld(-1, true);
    else if (control == m_downButton)
        setHeld(1, true);
}

CMouseEventResult CTextListView::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The user takes the list: a glide must not pull it back.
    m_animating = false;
    return CViewContainer::onMouseDown(where, buttons);
}

bool CTextListView::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    return onWheel(where, kWheelAxisY, distance, buttons);
}

bool CTextListView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                            const CButtonState& buttons)
{
    m_animating = false;
    if (axis != kWheelAxisY)
        return CViewContainer::onWheel(where, axis, distance, buttons);
    // A zero distance, or a list with nothing to scroll, is still taken as handled.
    if (!(distance != 0.0f) || scrollRange() <= 0)
        return true;
    // Whole rows from the row at the top, however long the list.
    const auto notches = static_cast<CCoord>(std::max(1.0f, std::round(std::fabs(distance))));
    m_scrollView->scrollRows((distance > 0.0f ? -notches : notches) * CScrollView::kWheelRows, m_rowHeight);
    return true;
}

void CTextListView::valueChanged(CControl* control)
{
    if (!control)
        return;
    if (control == m_upButton || control == m_downButton)
    {
        // The kick button's value above one half means it is pressed.
        setHeld(control == m_upButton ? -1 : 1, control->getValue() > 0.5f);
        return;
    }
    const std::int64_t tag = control->getTag();
    // Tags at or above kStatusTagOffset come from status cells, and the row is the tag less that
    // offset.
    const bool status = tag >= CTextListRow::kStatusTagOffset;
    const std::int64_t row = status ? tag - CTextListRow::kStatusTagOffset : tag;
    if (!getRowView(row))
        return;
    m_clickedRow = row;
    m_statusClicked = status;
    if (status && control->isTypeOf("CClickableDisplay"))
        m_clickButtons = static_cast<CClickableDisplay*>(control)->getClickButtons();
    else if (control->isTypeOf("CTextListRowText"))
        m_clickButtons = static_cast<CTextListRowText*>(control)->getClickButtons();
    // Only a text click selects its row; a status click leaves the selection as it is.
    if (!status)
        setSelected(row);
    // The listener may replace the rows, this control's among them.
    if (m_listener)
        m_listener->textListClicked(this, control);
}

void CTextListView::scrollAt(float rate, int direction, std::uint64_t milliseconds)
{
    const CCoord range = scrollRange();
    if (range <= 0)
    {
        m_animating = false;
        return;
    }
    const double elapsed = static_cast<double>(milliseconds) - m_lastStep;
    // Pixels are counted at one row per second. For example, 20-pixel rows and 130 ms give
    // floor(2.6) = 2 pixels.
    const double pixels = std::floor(elapsed * static_cast<double>(m_rowHeight) / 1000.0);
    if (pixels < 1.0)
        return;
    // m_lastStep moves on only by the time the counted pixels took, which is 100 ms in that
    // example, so the rest carries into the next tick.
    m_lastStep += pixels * 1000.0 / static_cast<double>(m_rowHeight);
    // The position moves rate times the pixels counted, as a share of the range, so rate is in
    // rows per second.
    float position = getScrollPosition() +
                     static_cast<float>(direction * rate * pixels / static_cast<double>(range));
    // At either end the position is clamped and a glide stops.
    if (position <= 0.0f || position >= 1.0f)
    {
        position = std::clamp(position, 0.0f, 1.0f);
        m_animating = false;
    }
    setScrollPosition(position);
}

void CTextListView::tick(std::uint64_t milliseconds)
{
    if (m_heldDirection != 0)
    {
        // A clock earlier than the press counts as no time held.
        const std::uint64_t held = milliseconds > m_pressTick ? milliseconds - m_pressTick : 0;
        if (held < kHoldDelay)
        {
            // While the delay runs, m_lastStep follows the clock, so scrolling starts from nothing
            // once it ends.
            m_lastStep = static_cast<double>(milliseconds);
            return;
        }
        const float seconds = static_cast<float>(held - kHoldDelay) / 1000.0f;
        scrollAt(std::min(kHoldStartRate + kHoldAcceleration * seconds, kHoldMaxRate), m_heldDirection,
                 milliseconds);
        return;
    }
    if (!m_animating)
        return;
    const float position = getScrollPosition();
    if (position >= m_targetLow && position <= m_targetHigh)
    {
        m_animating = false;
        return;
    }
    const float nearer = position < m_targetLow ? m_targetLow : m_targetHigh;
    const float rowsAway = m_rowShare > 0.0f ? std::fabs(nearer - position) / m_rowShare : 0.0f;
    // A glide runs one row a second faster than its distance in rows, so it slows near its target
    // but never stops short of it.
    scrollAt(rowsAway + 1.0f, position < m_targetLow ? 1 : -1, milliseconds);
}

bool CTextListView::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CTextListView") == 0 || CViewContainer::isTypeOf(className);
}
