/*
 * Draws a scrollbar and turns drags, presses beside the scroller and wheel turns into a value from
 * 0 to 1, which it reports to its listener. calculateScrollerLength sets the scroller's length
 * from the ratio of the bar to the scrolled size. getScrollerRect places the scroller inside the
 * inset scroller area according to the value, and both draw and the mouse handlers work from that
 * rect. A press on the scroller starts a drag that onMouseMoved follows. A press beside it pages
 * once, then starts a timer whose ticks reach notify and page again. stopPaging ends that timer on
 * mouse up, on removal from the parent and on destruction.
 */
#include "toolkit/CScrollbar.h"

#include <algorithm>
#include <cstring>

#include "toolkit/CDrawContext.h"
#include "toolkit/CVSTGUITimer.h"
#include "toolkit/IScrollbarDrawer.h"
#include "toolkit/SharedPointer.h"

namespace
{
// Both values are in milliseconds: the delay before the first repeated page, then the gap between
// later pages.
constexpr std::uint32_t kFirstPageDelay = 250;
constexpr std::uint32_t kPageInterval = 80;
} // namespace

CScrollbar::CScrollbar(const CRect& size, CControlListener* listener, std::int64_t tag, std::int32_t direction,
                       const CRect& scrollSize)
    : CControl(size, listener, tag, nullptr),
      m_direction(direction),
      m_scrollSize(scrollSize),
      m_scrollerArea(CRect(size).inset(2, 2))
{
    // One wheel notch moves the value by 0.05, so 20 notches take it from one end to the other.
    m_wheelInc = 0.05f;
    calculateScrollerLength();
}

// m_timer, m_startPoint, m_scrollerRect and m_scrolling keep their defaults, so the copy starts
// with no drag and no timer.
CScrollbar::CScrollbar(const CScrollbar& scrollbar)
    : CControl(scrollbar),
      m_direction(scrollbar.m_direction),
      m_scrollSize(scrollbar.m_scrollSize),
      m_scrollerArea(scrollbar.m_scrollerArea),
      m_stepValue(scrollbar.m_stepValue),
      m_scrollerLength(scrollbar.m_scrollerLength),
      m_minScrollerLength(scrollbar.m_minScrollerLength),
      m_frameColor(scrollbar.m_frameColor),
      m_scrollerColor(scrollbar.m_scrollerColor),
      m_backgroundColor(scrollbar.m_backgroundColor),
      m_drawer(scrollbar.m_drawer)
{
}

CScrollbar::~CScrollbar()
{
    // A timer left running would tick into a freed scrollbar.
    stopPaging();
}

void CScrollbar::stopPaging()
{
    // With no timer this does nothing, so every exit path may call it.
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer->release();
    // Clearing the pointer is how notify and doStepping learn that paging has ended, and it lets
    // the next press make a fresh timer.
    m_timer = nullptr;
}

void CScrollbar::calculateScrollerLength()
{
    bool horizontal = m_direction == kHorizontal;
    CCoord own = horizontal ? m_size.width() : m_size.height();
    CCoord scrolled = horizontal ? m_scrollSize.width() : m_scrollSize.height();
    // Nothing to scroll (size 0 or less) gives a ratio of 1, which hides the scroller. For
    // example, a bar 100 high showing 400 gives a ratio of 0.25 and a scroller 25 long.
    double ratio = scrolled > 0 ? static_cast<double>(own) / scrolled : 1.0;
    // A list so long that its part in view rounds to no pixel keeps a
    // scroller, at least the minimum long, to see and to take.
    m_scrollerLength = ratio >= 1.0 ? 0 : std::max<CCoord>(toCoord(ratio * own), 1);
    const CCoord area = horizontal ? m_scrollerArea.width() : m_scrollerArea.height();
    // The minimum is capped at the area's length so the scroller never outgrows its track, and a
    // hidden scroller (0) stays hidden. With a minimum of 40 and an area of 96, a scroller of 25
    // becomes 40.
    if (m_scrollerLength > 0 && m_scrollerLength < m_minScrollerLength)
        m_scrollerLength = std::min(m_minScrollerLength, area);
}

void CScrollbar::setMinScrollerLength(CCoord length)
{
    m_minScrollerLength = length;
    calculateScrollerLength();
    setDirty();
}

CRect CScrollbar::getScrollerRect() const
{
    CRect scroller(m_scrollerArea);
    if (m_direction == kHorizontal)
    {
        // The free travel (area minus scroller) times the value gives the offset. With an area of
        // 96, a scroller of 24 and a value of 0.5, the left edge moves by 36.
        scroller.left += toCoord((m_scrollerArea.width() - m_scrollerLength) * static_cast<double>(m_value));
        scroller.right = scroller.left + m_scrollerLength;
    }
    else
    {
        scroller.top += toCoord((m_scrollerArea.height() - m_scrollerLength) * static_cast<double>(m_value));
        scroller.bottom = scroller.top + m_scrollerLength;
    }
    return scroller;
}

void CScrollbar::setScrollSize(const CRect& scrollSize)
{
    m_scrollSize = scrollSize;
    calculateScrollerLength();
    setDirty();
}

void CScrollbar::setViewSize(const CRect& rect, bool invalidate)
{
    CControl::setViewSize(rect, invalidate);
    // The scroller moves inside the bar inset by 2 on each side, so a bar 100 wide gives an area
    // 96 wide.
    m_scrollerArea = CRect(rect).inset(2, 2);
    calculateScrollerLength();
}

void CScrollbar::draw(CDrawContext* context)
{
    if (m_drawer)
        m_drawer->drawBackground(context, m_size, m_direction, this);
    else
    {
        context->setLineWidth(1);
        context->setFillColor(m_backgroundColor);
        context->setFrameColor(m_frameColor);
        context->drawRect(m_size, kDrawFilledAndStroked);
    }
    if (m_scrollerLength > 0)
    {
        CRect scroller = getScrollerRect();
        if (m_drawer)
            m_drawer->drawScroller(context, scroller, m_direction, this);
        else
        {
            context->setFillColor(m_scrollerColor);
            context->setFrameColor(m_frameColor);
            context->drawRect(scroller, kDrawFilledAndStroked);
        }
    }
    setDirty(false);
}

CMouseEventResult CScrollbar::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Only the left button acts, and with no scroller there is nothing to drag or page.
    if (buttons != kButtonLeft || m_scrollerLength == 0)
        return kMouseResultHandledNoTracking;
    m_startPoint = where;
    // The rect at the moment of the press is kept, so that onMouseMoved can measure the drag from
    // where the scroller started.
    m_scrollerRect = getScrollerRect();
    if (m_scrollerRect.pointInside(where))
    {
        m_scrolling = true;
        return kMouseResultHandled;
    }
    m_scrolling = false;
    // A press on the 2-pixel margin outside the area neither drags nor pages.
    if (!m_scrollerArea.pointInside(where))
        return kMouseResultHandledNoTracking;
    // The first page happens at once. stopPaging before the new timer drops any timer that a
    // missed mouse-up left running.
    doStepping();
    stopPaging();
    m_timer = new CVSTGUITimer(this, kFirstPageDelay);
    m_timer->start();
    return kMouseResultHandled;
}

void CScrollbar::doStepping()
{
    // While a timer runs, paging also stops once the held point has left the bar. The call from
    // onMouseDown comes before the timer exists, so it always tries one page.
    CRect scroller = getScrollerRect();
    // Paging stops once the scroller has reached the mouse.
    if (m_timer && (!m_size.pointInside(m_startPoint) || scroller.pointInside(m_startPoint)))
        return;
    bool horizontal = m_direction == kHorizontal;
    CCoord areaLength = horizontal ? m_scrollerArea.width() : m_scrollerArea.height();
    // A page is the scroller's share of the area: a scroller of 24 in an area of 96 moves the
    // value by 0.25.
    float page = areaLength > 0 ? static_cast<float>(m_scrollerLength) / static_cast<float>(areaLength) : 0.0f;
    // The side is judged against the scroller's leading edge; a point past it pages forward.
    bool before = horizontal ? m_startPoint.h < scroller.left : m_startPoint.v < scroller.top;
    float newValue = std::clamp(before ? m_value - page : m_value + page, 0.0f, 1.0f);
    // At either end the clamp leaves the value unchanged, so the listener is not called and
    // nothing is redrawn.
    if (newValue == m_value)
        return;
    m_value = newValue;
    if (m_listener)
        m_listener->valueChanged(this);
    invalid();
}

std::int32_t CScrollbar::notify(CBaseObject* sender, const char* message)
{
    // Only ticks that arrive while paging is on are taken here. A tick after stopPaging, and any
    // other message, goes to CControl. The first tick comes after kFirstPageDelay, and setFireTime
    // then shortens the period to kPageInterval.
    if (message == CVSTGUITimer::kMsgTimer && m_timer)
    {
        // The listener may let go of the scrollbar while it pages.
        SharedPointer<CScrollbar> guard(this);
        doStepping();
        // The listener may have ended the paging.
        if (m_timer)
            m_timer->setFireTime(kPageInterval);
        return 1;
    }
    return CControl::notify(sender, message);
}

CMouseEventResult CScrollbar::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Moves with the left button up are accepted but change nothing.
    if (!(buttons & kButtonLeft))
        return kMouseResultHandled;
    if (!m_scrolling)
    {
        // Paging goes on towards wherever the mouse is held now.
        m_startPoint = where;
        return kMouseResultHandled;
    }
    bool horizontal = m_direction == kHorizontal;
    // pos is where the scroller's leading edge would lie, relative to the area, keeping the offset
    // at which it was grabbed. If it was grabbed 5 pixels in and the mouse is now 45 past the
    // area's start, pos is 40.
    CCoord pos = horizontal ? where.h - (m_startPoint.h - m_scrollerRect.left) - m_scrollerArea.left
                            : where.v - (m_startPoint.v - m_scrollerRect.top) - m_scrollerArea.top;
    CCoord travel = horizontal ? m_scrollerArea.width() - m_scrollerRect.width()
                               : m_scrollerArea.height() - m_scrollerRect.height();
    // A travel of 72 and a pos of 36 give 0.5. A scroller that fills the area leaves no travel and
    // gives the value 0.
    float newValue = travel > 0 ? std::clamp(static_cast<float>(pos) / travel, 0.0f, 1.0f) : 0.0f;
    if (newValue != m_value)
    {
        m_value = newValue;
        if (m_listener)
            m_listener->valueChanged(this);
        invalid();
    }
    return kMouseResultHandled;
}

CMouseEventResult CScrollbar::onMouseUp(CPoint&, const CButtonState&)
{
    stopPaging();
    m_scrolling = false;
    return kMouseResultHandled;
}

bool CScrollbar::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    // A wheel event with no axis counts as a vertical wheel.
    return onWheel(where, kWheelAxisY, distance, buttons);
}

bool CScrollbar::onWheel(const CPoint&, const CMouseWheelAxis& axis, const float& distance, const CButtonState& buttons)
{
    if (!m_mouseEnabled)
        return false;
    float notches = distance;
    // A vertical wheel over a horizontal bar scrolls it to the right.
    if (axis == kWheelAxisY && m_direction == kHorizontal)
        notches = -notches;
    // With the zoom modifier held, the step is a tenth of the usual one in the same direction: one
    // notch moves the value by 0.005 instead of 0.05.
    if (buttons & getZoomModifier())
        m_value += notches * -0.1f * m_wheelInc;
    else
        m_value -= notches * m_wheelInc;
    bounceValue();
    // The listener and the redraw follow only when isDirty reports a change.
    if (isDirty() && m_listener)
    {
        m_listener->valueChanged(this);
        invalid();
    }
    return true;
}

bool CScrollbar::removed(CView* parent)
{
    // Removal ends both paging and dragging, as a mouse-up may not arrive once the bar has left
    // its parent.
    stopPaging();
    m_scrolling = false;
    return CControl::removed(parent);
}

bool CScrollbar::isTypeOf(const char* className) const
{
    // Matches its own class name first, then asks the base classes.
    return std::strcmp(className, "CScrollbar") == 0 || CControl::isTypeOf(className);
}

CView* CScrollbar::newCopy() const
{
    return new CScrollbar(*this);
}
