/*
 * A vertical switch that tells its parameter monitor of each press and release, places its MIDI
 * edit rectangle above itself, and answers to its own class name as well as its base's.
 */
#include "editor/controls/CZentrovaVertSwitch.h"

#include <cstring>

CZentrovaVertSwitch::CZentrovaVertSwitch(const CRect& size, CControlListener* listener, std::int64_t tag,
                                         std::int64_t subPixmaps, CCoord heightOfOneImage, std::int64_t maxPositions,
                                         CBitmap* background, const CPoint& offset)
    : CVerticalSwitch(size, listener, tag, subPixmaps, heightOfOneImage, maxPositions, background, offset)
{
}

void CZentrovaVertSwitch::getMidiEditRect(CRect& rect) const
{
    midiEditRectAbove(m_size, rect);
}

CMouseEventResult CZentrovaVertSwitch::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    tellMonitor();
    return CVerticalSwitch::onMouseDown(where, buttons);
}

CMouseEventResult CZentrovaVertSwitch::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    // The monitor hears of the release only after the base class has handled it, while a press
    // reaches the monitor first.
    CMouseEventResult result = CVerticalSwitch::onMouseUp(where, buttons);
    tellMonitorOfRelease();
    return result;
}

bool CZentrovaVertSwitch::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CZentrovaVertSwitch") == 0 || CVerticalSwitch::isTypeOf(className);
}
