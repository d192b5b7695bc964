/*
 * Holds one KeyboardDescriptor per channel, built in place in raw storage only when make is called
 * and recorded in the m_made bits. forEachMade visits only lists that were built, so the
 * destructor, clear and setOrder never touch unbuilt storage. list does not check m_made.
 */
#include "Source/Voices/ChannelLists.h"

#include "dsp/Lasting.h"

#include <new>

ChannelLists::~ChannelLists()
{
    forEachMade([](KeyboardDescriptor& list) { list.~KeyboardDescriptor(); });
}

void ChannelLists::clear()
{
    forEachMade([](KeyboardDescriptor& list) { list.clear(); });
}

void ChannelLists::setOrder(int order)
{
    m_order = order;
    forEachMade([order](KeyboardDescriptor& list) { list.setOrder(order); });
}

void ChannelLists::make(int channel)
{
    KeyboardDescriptor* created = ::new (static_cast<void*>(m_storage[channel])) KeyboardDescriptor;
    // Each new list takes the order last given, so a setOrder call before make still applies.
    created->setOrder(m_order);
    m_made |= 1u << channel;
}

KeyboardDescriptor* ChannelLists::list(int channel) const
{
    // launder is needed to reach an object created by placement new in byte storage.
    return std::launder(reinterpret_cast<KeyboardDescriptor*>(const_cast<unsigned char*>(m_storage[channel])));
}

namespace
{
// Made as the library loads: the audio thread may be the first to ask.
const Lasting<KeyboardDescriptor> none;
} // namespace

const KeyboardDescriptor& ChannelLists::empty()
{
    return *none;
}
