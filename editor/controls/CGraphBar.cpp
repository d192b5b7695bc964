/*
 * Draws a column of segments cut from a two-state bitmap, lit from the bottom up according to the
 * value passed through Harmonics::gainToLevel. Three inputs edit the value: a vertical drag with
 * the pointer hidden, the wheel, and an Option drag that paints levels and hands points over other
 * bars to those bars. onMouseDown picks drag or paint mode and sets the drag speed through
 * startRange. onMouseMoved works from the press point and m_step. onMouseUp and onMouseCancel both
 * go through endDrag to give the pointer back.
 */
#include "editor/controls/CGraphBar.h"

#include "toolkit/CBitmap.h"
#include "toolkit/CDrawContext.h"
#include "toolkit/CFrame.h"
#include "toolkit/CViewContainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The top pixel row of a bar would read level 16, one past the table.
const float kHighestLevel = std::nextafter(16.0f, 0.0f);
} // namespace

// Each segment is half the bitmap's height, and the count is the bar height over that, truncated
// to a whole number. For example, a 64-pixel image gives 32-pixel segments, so a 200-pixel bar
// holds 6. Without a bitmap all three fields are zero, and draw and paintAt then do nothing.
CGraphBar::CGraphBar(const CRect& size, CControlListener* listener, std::int64_t tag, CBitmap* segments)
    : CControl(size, listener, tag, segments),
      m_segmentHeight(segments ? segments->getHeight() / 2 : 0),
      m_segmentCount(m_segmentHeight > 0 ? size.height() / m_segmentHeight : 0),
      m_reciprocalSegmentHeight(m_segmentHeight > 0 ? 1.0f / static_cast<float>(m_segmentHeight) : 0.0f)
{
    m_monitorNumber = 0;
}

CGraphBar::CGraphBar(const CGraphBar& bar) = default;

std::int64_t CGraphBar::litSegments() const
{
    // The value is scaled to a byte and rounded to nearest before the level lookup. For example,
    // 0.5 gives floor(127.5 + 0.5) = 128.
    const long byte = std::lround(std::floor(255.0f * m_value + 0.5f));
    const int lit = Harmonics::gainToLevel(static_cast<unsigned char>(byte & 0xFF));
    // The bar never reports more lit segments than it has.
    return std::min<std::int64_t>(lit, m_segmentCount);
}

void CGraphBar::draw(CDrawContext* context)
{
    if (m_background && m_segmentHeight > 0)
    {
        // Segments are drawn from the top, so the unlit ones come first. For example, with 6
        // segments and 4 lit, rows 0 and 1 take the top half of the image and rows 2 to 5 take the
        // lower half.
        const std::int64_t unlit = m_segmentCount - litSegments();
        CRect segment(m_size.left, m_size.top, m_size.right, m_size.top + m_segmentHeight);
        for (std::int64_t i = 0; i < m_segmentCount; ++i)
        {
            const CPoint source(0, i < unlit ? 0 : m_segmentHeight);
            if (m_transparency)
                m_background->drawTransparent(context, segment, source);
            else
                m_background->draw(context, segment, source);
            segment.offset(0, m_segmentHeight);
        }
    }
    setDirty(false);
}

void CGraphBar::startRange(CButtonState buttons)
{
    // The range is the bar's pixel height, so a full-height drag spans vmin to vmax. For example,
    // 6 segments of 32 pixels give 192 pixels, and a 0..1 value moves 1/192 per pixel. Fine drag
    // gives 1/1920 per pixel.
    m_range = static_cast<float>(m_segmentHeight * m_segmentCount);
    if (buttons & kFineDrag)
        m_range *= 10.0f;
    m_step = m_range > 0.0f ? (m_vmax - m_vmin) / m_range : 0.0f;
    m_lastButtons = buttons;
}

CMouseEventResult CGraphBar::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (checkDefaultValue(buttons))
        return kMouseResultHandledNoTracking;
    beginEdit();
    // This resets the last point so the first onMouseMoved is not skipped as a repeat of an
    // earlier position.
    m_lastPoint = CPoint(-1, -1);
    if (buttons & kModOption)
    {
        m_paintMode = true;
        m_cursorPushed = m_frame && m_frame->pushCrosshairCursor();
    }
    else
    {
        m_paintMode = false;
        m_restorePoint = where;
        // This records whether endDrag must unhide the pointer. The point returned by hideCursor
        // becomes the drag origin.
        m_pointerHidden = m_frame != nullptr;
        if (m_frame)
            where = m_frame->hideCursor(this, where);
        m_clickPoint = where;
        m_startValue = m_value;
        // The drag starts at normal speed with no buttons recorded. The first onMouseMoved then
        // sees the held buttons differ and sets their speed. Because its delta is still zero, the
        // start value does not shift.
        startRange(0);
        // The first step takes the speed of the buttons held.
        m_lastButtons = 0;
    }
    // The press itself is handled as a first move, so a paint click sets the pressed bar at once.
    return onMouseMoved(where, buttons);
}

CMouseEventResult CGraphBar::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (m_paintMode)
    {
        paintAt(where, buttons);
        return kMouseResultHandled;
    }
    if (!(buttons & kButtonLeft) || where == m_lastPoint)
        return kMouseResultHandled;
    m_lastPoint = where;
    // Moving the pointer up (smaller v) gives a positive delta and raises the value.
    const float delta = static_cast<float>(m_clickPoint.v - where.v);
    if (buttons != m_lastButtons)
    {
        // The value stays where it is when the speed changes mid-drag.
        const float oldStep = m_step;
        startRange(buttons);
        // Here is a worked case with a step of 0.01 and delta 20, which gives start + 0.2.
        // Switching to a step of 0.001 adds 0.009 × 20 = 0.18 to the start, and 0.18 + 20 × 0.001
        // still gives 0.2.
        m_startValue += (oldStep - m_step) * delta;
    }
    m_value = m_startValue + delta * m_step;
    bounceValue();
    if (isDirty())
    {
        if (m_listener)
            m_listener->valueChanged(this);
        invalid();
    }
    return kMouseResultHandled;
}

void CGraphBar::paintAt(const CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kButtonLeft))
        return;
    CViewContainer* parent = getParentContainer();
    if (!parent)
        return;
    CPoint inParent(where);
    // getViewAt is given the point shifted by the parent's own origin.
    inParent.offset(parent->getViewSize().left, parent->getViewSize().top);
    CView* under = parent->getViewAt(inParent, false);
    if (!under)
        return;
    if (under != this)
    {
        // Only other bars take the point, and they take it unchanged because it is in the shared
        // container's coordinates. Any other view under the pointer is ignored.
        if (under->isTypeOf("CGraphBar"))
            static_cast<CGraphBar*>(under)->paintAt(where, buttons);
        return;
    }
    if (where == m_lastPoint || m_segmentHeight <= 0)
        return;
    m_lastPoint = where;
    // The level counts segment heights up from below the mouseable area. For example, with height
    // 192 and 32-pixel segments the bottom is 224, and v = 160 gives (224 − 160) / 32 = 2.0.
    const CCoord bottom = getMouseableArea().height() + m_segmentHeight;
    const float level = std::clamp(static_cast<float>(bottom - where.v) * m_reciprocalSegmentHeight, 0.0f,
                                   kHighestLevel);
    const float value = Harmonics::levelToGain(level);
    // With the fine buttons held, painting only lowers a bar; otherwise it replaces the value.
    if (m_value > value || !(buttons & kFineDrag))
        m_value = value;
    bounceValue();
    if (isDirty())
    {
        if (m_listener)
            m_listener->valueChanged(this);
        invalid();
    }
}

CMouseEventResult CGraphBar::onMouseUp(CPoint&, const CButtonState&)
{
    endDrag();
    tellMonitorOfRelease();
    // This closes the edit opened by beginEdit in onMouseDown.
    endEdit();
    return kMouseResultHandled;
}

void CGraphBar::onMouseCancel()
{
    // A drag cut off (the host closed the editor) leaves the pointer as a
    // release would, not hidden in the middle of the screen.
    endDrag();
    CControl::onMouseCancel();
}

void CGraphBar::endDrag()
{
    // Both flags are cleared at the end, so a second call, such as a cancel after a release, does
    // nothing more.
    if (m_paintMode)
    {
        if (m_frame)
            m_frame->popCursor(m_cursorPushed);
        m_cursorPushed = false;
    }
    else if (m_frame && m_pointerHidden)
        m_frame->unhideCursorAt(this, m_restorePoint);
    m_paintMode = false;
    m_pointerHidden = false;
}

bool CGraphBar::onWheel(const CPoint&, const float& distance, const CButtonState& buttons)
{
    if (!getMouseEnabled())
        return false;
    // Fine wheeling moves a tenth as far per notch.
    const float steps = (buttons & kFineWheel) ? distance * 0.1f : distance;
    m_value += steps * m_wheelInc;
    bounceValue();
    if (isDirty())
    {
        if (m_listener)
            m_listener->valueChanged(this);
        invalid();
    }
    return true;
}

bool CGraphBar::isTypeOf(const char* className) const
{
    // paintAt relies on this name to recognise neighbouring bars before casting.
    return std::strcmp(className, "CGraphBar") == 0 || CControl::isTypeOf(className);
}

CView* CGraphBar::newCopy() const
{
    return new CGraphBar(*this);
}
