/*
 * Shows part of a larger area through an inner scroll container, with optional scrollbars whose
 * values from 0 to 1 set the scroll offset. The view listens to its own bars: valueChanged turns a
 * bar value into an offset, and makeRectVisible, scrollVerticallyTo and setContainerSize set bar
 * values and then call valueChanged. Views added from outside are forwarded to the scroll
 * container, while the bars and the container are added to the view itself.
 */
#include "toolkit/CScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/CDrawContext.h"
#include "toolkit/CScrollContainer.h"
#include "toolkit/CScrollbar.h"

namespace
{
// An offset from a scrollbar's value, which may lie anywhere.
CCoord offsetOf(double position)
{
    // NaN becomes 0 and huge values are clamped, because converting an out-of-range double to an
    // integer is undefined.
    return std::isnan(position) ? 0 : static_cast<CCoord>(std::clamp(position, -1e15, 1e15));
}
} // namespace

CScrollView::CScrollView(const CRect& size, const CRect& containerSize, CFrame* frame, std::int64_t style,
                         CCoord scrollbarWidth, CBitmap* background)
    : CViewContainer(size, frame, background), m_containerSize(containerSize), m_style(style)
{
    CCoord width = size.width();
    CCoord height = size.height();
    CRect scrollArea(0, 0, width, height);
    // Unless kDontDrawFrame is set, the scroll area leaves a one-pixel border for the frame drawn
    // in drawBackgroundRect.
    if (!(style & kDontDrawFrame))
        scrollArea.inset(1, 1);
    if (style & kHorizontalScrollbar)
    {
        CRect bar(0, height - scrollbarWidth, width, height);
        if (style & kVerticalScrollbar)
            bar.right -= scrollbarWidth - 1;
        m_hsb = new CScrollbar(bar, this, kHSBTag, CScrollbar::kHorizontal, containerSize);
        m_hsb->setAutosizeFlags(kAutosizeLeft | kAutosizeRight | kAutosizeBottom);
        // Goes straight to the base class, because this class's addView would send the bar into
        // the scroll container.
        CViewContainer::addView(m_hsb);
        scrollArea.bottom = bar.top;
    }
    if (style & kVerticalScrollbar)
    {
        CRect bar(width - scrollbarWidth, 0, width, height);
        if (style & kHorizontalScrollbar)
            bar.bottom -= scrollbarWidth - 1;
        m_vsb = new CScrollbar(bar, this, kVSBTag, CScrollbar::kVertical, containerSize);
        m_vsb->setAutosizeFlags(kAutosizeTop | kAutosizeRight | kAutosizeBottom);
        CViewContainer::addView(m_vsb);
        scrollArea.right = bar.left;
    }
    // Created after both bars so that the scroll area has already been trimmed to leave room for
    // them.
    m_sc = new CScrollContainer(scrollArea, containerSize, frame);
    m_sc->setAutosizeFlags(kAutosizeAll);
    CViewContainer::addView(m_sc);
}

CScrollView::CScrollView(const CScrollView& view)
    : CViewContainer(view), CControlListener(), m_containerSize(view.m_containerSize), m_style(view.m_style)
{
    // The copied children: the bars report to this view now.
    for (CView* child : m_children)
    {
        if (child->isTypeOf("CScrollContainer"))
            m_sc = static_cast<CScrollContainer*>(child);
        else if (child->isTypeOf("CScrollbar"))
        {
            auto* bar = static_cast<CScrollbar*>(child);
            // Rebinding the listener makes the copied bars drive this copy rather than the view
            // they were copied from.
            bar->setListener(this);
            (bar->getDirection() == CScrollbar::kVertical ? m_vsb : m_hsb) = bar;
        }
    }
}

bool CScrollView::addView(CView* view)
{
    return m_sc->addView(view);
}

bool CScrollView::addView(CView* view, const CRect& mouseableArea, bool mouseEnabled)
{
    return m_sc->addView(view, mouseableArea, mouseEnabled);
}

bool CScrollView::addView(CView* view, CView* before)
{
    return m_sc->addView(view, before);
}

bool CScrollView::removeView(CView* view, bool withRelease)
{
    return m_sc->removeView(view, withRelease);
}

bool CScrollView::removeAll(bool)
{
    // The flag is ignored and children are always released.
    return m_sc->removeAll(true);
}

bool CScrollView::isChild(CView* view) const
{
    return m_sc->isChild(view);
}

std::int64_t CScrollView::getNbViews() const
{
    return m_sc->getNbViews();
}

CView* CScrollView::getView(std::int64_t index) const
{
    return m_sc->getView(index);
}

const CPoint& CScrollView::getScrollOffset() const
{
    return m_sc->getScrollOffset();
}

CCoord CScrollView::getVerticalScroll() const
{
    // Pixels scrolled down from the top of the content.
    return m_sc->getScrollOffset().v - m_sc->getContainerSize().top;
}

void CScrollView::scrollVerticallyTo(CCoord pixels)
{
    if (!m_vsb)
        return;
    const CRect& cs = m_sc->getContainerSize();
    const CCoord extent = std::max<CCoord>(cs.height() - m_sc->getViewSize().height(), 0);
    pixels = std::clamp<CCoord>(pixels, 0, extent);
    // Example: content 1000 high and visible 200 give an extent of 800, so 300 pixels become a
    // value of 0.375. Without a vertical bar the call does nothing.
    m_vsb->setValue(extent > 0 ? static_cast<float>(static_cast<double>(pixels) / static_cast<double>(extent)) : 0.0f);
    m_vsb->setDirty(true);
    valueChanged(m_vsb);
    // The value's rounding must not cost a pixel.
    CPoint offset = m_sc->getScrollOffset();
    if (offset.v != cs.top + pixels)
    {
        offset.v = cs.top + pixels;
        m_sc->setScrollOffset(offset);
    }
}

void CScrollView::scrollRows(CCoord rows, CCoord rowHeight)
{
    if (rowHeight <= 0 || rows == 0)
        return;
    const CCoord scrolled = getVerticalScroll();
    // edge is the index of the row at the top, rounded down. When scrolling up with that row
    // partly hidden, counting starts from the next edge. With rowHeight 20 and 50 pixels scrolled,
    // -1 row goes to 40 and +3 rows go to 100.
    CCoord edge = scrolled / rowHeight;
    if (rows < 0 && scrolled % rowHeight != 0)
        ++edge;
    scrollVerticallyTo((edge + rows) * rowHeight);
}

bool CScrollView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                          const CButtonState& buttons)
{
    // Children get the wheel first, and only an unhandled notch moves the bar of its axis.
    if (CViewContainer::onWheel(where, axis, distance, buttons))
        return true;
    CScrollbar* bar = axis == kWheelAxisY ? m_vsb : m_hsb;
    if (!bar)
        return false;
    CPoint local(where.h - m_size.left, where.v - m_size.top);
    return bar->onWheel(local, axis, distance, buttons);
}

void CScrollView::setViewSize(const CRect& rect, bool invalidate)
{
    CViewContainer::setViewSize(rect, invalidate);
    // Applies the container size again with keepVisibleArea, so the bars' ranges follow the new
    // visible size.
    setContainerSize(m_containerSize, true);
}

void CScrollView::setTransparency(bool state)
{
    CViewContainer::setTransparency(state);
    m_sc->setTransparency(state);
}

void CScrollView::setBackgroundColor(const CColor& color)
{
    CViewContainer::setBackgroundColor(color);
    m_sc->setBackgroundColor(color);
}

void CScrollView::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    CViewContainer::drawBackgroundRect(context, rect);
    if (m_style & kDontDrawFrame)
        return;
    context->setLineWidth(1);
    context->setFrameColor(kColorBlack);
    context->drawRect(CRect(0, 0, m_size.width(), m_size.height()), kDrawStroked);
}

void CScrollView::setContainerSize(const CRect& containerSize, bool keepVisibleArea)
{
    m_containerSize = containerSize;
    m_sc->setContainerSize(containerSize);
    const CRect& visible = m_sc->getViewSize();
    // The bar keeps showing the same part when asked to and it can.
    auto follow = [&](CScrollbar* bar, CCoord CRect::*near, CCoord CRect::*far) {
        if (!bar)
            return;
        auto length = [near, far](const CRect& r) { return r.*far - r.*near; };
        CCoord oldLength = length(bar->getScrollSize());
        float oldValue = bar->getValue();
        bar->setScrollSize(containerSize);
        CCoord newLength = length(containerSize);
        CCoord extent = newLength - length(visible);
        // If the content is shorter than the whole view, the bar goes back to the start.
        if (newLength < length(m_size))
            bar->setValue(0.0f);
        else if (keepVisibleArea && newLength != oldLength)
        {
            // Keeps the scrolled pixels: a length of 1000 with 200 visible at value 0.5 is 400
            // pixels, and a new length of 1200 gives 400/1000 = 0.4.
            float value = extent > 0 ? static_cast<float>(oldLength - length(visible)) / extent * oldValue : 0.0f;
            bar->setValue(std::clamp(value, 0.0f, 1.0f));
        }
        // Called on every path so the offset always matches the bar.
        valueChanged(bar);
    };
    follow(m_vsb, &CRect::top, &CRect::bottom);
    follow(m_hsb, &CRect::left, &CRect::right);
}

void CScrollView::valueChanged(CControl* control)
{
    float value = control->getValue();
    const CRect& vs = m_sc->getViewSize();
    const CRect& cs = m_sc->getContainerSize();
    CPoint offset = m_sc->getScrollOffset();
    switch (control->getTag())
    {
    case kHSBTag:
        // Horizontal offsets run negative as the view scrolls right: with
        // nothing to scroll, any offset goes back to 0.
        if (cs.width() <= vs.width())
        {
            if (offset.h == 0)
                return;
            offset.h = 0;
        }
        else
            offset.h = offsetOf(cs.left - (cs.width() - vs.width()) * static_cast<double>(value));
        break;
    case kVSBTag:
        if (cs.height() <= vs.height())
        {
            // An offset below 1 is left as it is, and nothing is applied.
            if (offset.v < 1)
                return;
            offset.v = 0;
        }
        else
            offset.v = offsetOf(cs.top + (cs.height() - vs.height()) * static_cast<double>(value));
        break;
    default:
        return;
    }
    m_sc->setScrollOffset(offset);
}

void CScrollView::makeRectVisible(const CRect& rect)
{
    CRect vs = m_sc->getViewSize();
    if (!(m_style & kDontDrawFrame))
    {
        // When a frame is drawn, a column on each side counts as visible horizontally.
        --vs.left;
        ++vs.right;
    }
    CRect box(0, 0, vs.width(), vs.height());
    if (rect.left >= box.left && rect.right <= box.right && rect.top >= box.top && rect.bottom <= box.bottom)
        return;
    // How far each axis is scrolled, the inverse of valueChanged.
    const CRect& cs = m_sc->getContainerSize();
    const CRect& visible = m_sc->getViewSize();
    const CPoint& offset = m_sc->getScrollOffset();
    CCoord scrolledV = offset.v - cs.top;
    CCoord scrolledH = cs.left - offset.h;
    CCoord newV = scrolledV;
    CCoord newH = scrolledH;
    // Top and left are tested first, so a rect larger than the view is aligned by its top and
    // left. Example: view height 200, 100 pixels scrolled, rect from 180 to 230 gives 130.
    if (rect.top < box.top)
        newV -= box.top - rect.top;
    else if (rect.bottom > box.bottom)
        newV += rect.bottom - box.bottom;
    if (rect.left < box.left)
        newH -= box.left - rect.left;
    else if (rect.right > box.right)
        newH += rect.right - box.right;
    // A container exactly as long as the view has nothing to scroll.
    auto scrollTo = [this](CScrollbar* bar, CCoord scrolled, CCoord extent) {
        bar->setValue(extent > 0 ? std::clamp(static_cast<float>(scrolled) / extent, 0.0f, 1.0f) : 0.0f);
        valueChanged(bar);
    };
    // Only bars that exist and whose position actually changes are touched.
    if (m_vsb && newV != scrolledV)
        scrollTo(m_vsb, newV, cs.height() - visible.height());
    if (m_hsb && newH != scrolledH)
        scrollTo(m_hsb, newH, cs.width() - visible.width());
}

bool CScrollView::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CScrollView") == 0 || CViewContainer::isTypeOf(className);
}

CView* CScrollView::newCopy() const
{
    return new CScrollView(*this);
}
