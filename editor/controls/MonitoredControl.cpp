/*
 * Keeps the GuiInfo and monitor number a control reports to, and on a press or release looks the
 * number up among the GuiInfo's monitors and notifies the one found.
 */
#include "editor/controls/MonitoredControl.h"

#include "editor/controls/CParamMonitorBase.h"
#include "editor/layout/GuiInfo.h"

void MonitoredControl::setMonitor(GuiInfo* monitor, std::int64_t monitorNumber)
{
    m_monitor = monitor;
    m_monitorNumber = monitorNumber;
}

namespace
{
CParamMonitorBase* monitorOf(GuiInfo* guiInfo, std::int64_t number)
{
    // With no GuiInfo, a negative number or a number with no registered monitor, nothing is told.
    if (!guiInfo || number < 0)
        return nullptr;
    const auto& monitors = guiInfo->monitors();
    const auto found = monitors.find(number);
    return found != monitors.end() ? found->second : nullptr;
}
} // namespace

void MonitoredControl::tellMonitor() const
{
    if (CParamMonitorBase* monitor = monitorOf(m_monitor, m_monitorNumber))
        monitor->touched();
}

void MonitoredControl::tellMonitorOfRelease() const
{
    if (CParamMonitorBase* monitor = monitorOf(m_monitor, m_monitorNumber))
        monitor->released();
}
