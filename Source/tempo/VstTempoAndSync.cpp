/*
 * Fetches tempo, time signature, transport and position from the VST host through getTimeInfo and
 * hands them to setHostTempo and setBarPosition. Without a host or an answer, the defaults hold.
 */
#include "Source/tempo/VstTempoAndSync.h"

#include "Source/vst/AudioEffectX.h"

VstTempoAndSync::VstTempoAndSync(TempoAndSyncOwner* owner, AudioEffectX* host) : TempoAndSync(owner), m_pHost(host) {}

VstTempoAndSync::~VstTempoAndSync() = default;

void VstTempoAndSync::reset()
{
    TempoAndSync::reset();
    // The host's first position after this is taken, wherever it stands.
    m_lastPosition = -1.0;
    m_pTimeInfo = nullptr;
}

const VstTimeInfo* VstTempoAndSync::fetchTimeInfo(VstInt32 filter)
{
    return m_pHost ? m_pHost->getTimeInfo(filter) : nullptr;
}

void VstTempoAndSync::readHostTime()
{
    const bool full = needsHost();
    m_pTimeInfo = fetchTimeInfo(full ? kFullRequest : kTempoRequest);
    const VstTimeInfo* info = m_pTimeInfo;
    // A null answer gives flags 0: transport stopped, default tempo, and no position read below,
    // so info is dereferenced only when present.
    const VstInt32 flags = info ? info->flags : 0;
    m_transportPlaying = (flags & kVstTransportPlaying) != 0;
    if (info)
        setHostTempo(flags & kVstTempoValid, info->tempo, flags & kVstTimeSigValid, info->timeSigNumerator,
                     info->timeSigDenominator);
    else
        setHostTempo(false, 0.0, false, 0, 0);
    m_hostInfoRead = true;
    // When bars are not needed, the phase is left as is and not marked read, so advance reads
    // again if needsHost turns on later.
    if (!full)
        return;
    const VstInt32 positionFlags = kVstPpqPosValid | kVstBarsValid;
    // The position resets the phase only while playing and only when it has moved; otherwise
    // processBlock's own count carries the phase on.
    if (m_transportPlaying && (flags & positionFlags) == positionFlags && info->ppqPos != m_lastPosition)
    {
        setBarPosition(info->ppqPos, info->barStartPos);
        m_lastPosition = info->ppqPos;
    }
    wrapBarPhase();
    m_positionRead = true;
}

void VstTempoAndSync::clearHostTime()
{
    m_hostInfoRead = false;
    m_positionRead = false;
}
