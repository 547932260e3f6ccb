/*
 * Forwards calls by entry number to slot and mixer pointers that it does not own. Sound slot calls
 * go through getSlot, which turns a bad or unfilled entry into null, so callers need no check of
 * their own; mixer calls test the mixer pointer. The mixer parameter calls first translate channel
 * and kind into a parameter index.
 */
#include "PatchGraphSlots.h"

#include "PatchMixer.h"
#include "audio/hosting/PluginSlotInterface.h"

PatchGraphSlots::PatchGraphSlots() = default;
PatchGraphSlots::~PatchGraphSlots() = default;

PluginSlotInterface* PatchGraphSlots::getSlot (int entry) const noexcept
{
    // Entry 6, the mixer, is outside this range and gives null here; it is reached through
    // getMixer.
    return juce::isPositiveAndBelow (entry, (int) numSlots) ? slots[entry] : nullptr;
}

void PatchGraphSlots::setSlot (int entry, PluginSlotInterface* slot) noexcept
{
    if (juce::isPositiveAndBelow (entry, (int) numSlots))
        slots[entry] = slot;
}

void PatchGraphSlots::clear() noexcept
{
    for (auto& slot : slots)
        slot = nullptr;

    mixer = nullptr;
}

void PatchGraphSlots::loadPlugin (int entry, const juce::PluginDescription* description)
{
    if (auto* slot = getSlot (entry))
        slot->loadPlugin (description);
}

void PatchGraphSlots::getPluginState (int entry, juce::MemoryBlock& destination) const
{
    if (auto* slot = getSlot (entry))
    {
        // Emptied only once a slot is found, so with a null slot the block keeps its old content.
        destination.reset();
        slot->getPluginState (destination);
    }
}

void PatchGraphSlots::setPluginState (int entry, const void* data, int sizeInBytes)
{
    if (auto* slot = getSlot (entry))
        slot->setPluginState (data, sizeInBytes);
}

void PatchGraphSlots::setChannelRange (int entry, int first, int last)
{
    if (auto* slot = getSlot (entry))
        slot->setChannelRange (first, last);
}

void PatchGraphSlots::startDuplicateSync (int entry)
{
    if (auto* slot = getSlot (entry))
        slot->startDuplicateSync();
}

juce::AudioProcessor* PatchGraphSlots::getPluginInstance (int entry) const
{
    auto* slot = getSlot (entry);
    return slot != nullptr ? slot->getPluginInstance() : nullptr;
}

void PatchGraphSlots::getMixerState (juce::MemoryBlock& destination) const
{
    if (mixer != nullptr)
    {
        destination.reset();
        mixer->getStateInformation (destination);
    }
}

void PatchGraphSlots::setMixerState (const void* data, int sizeInBytes)
{
    if (mixer != nullptr)
        mixer->setStateInformation (data, sizeInBytes);
}

void PatchGraphSlots::setMixerParameter (int mixerChannel, int kind, float value)
{
    // With the master scale allowed, channel 5 takes kind 4 too. Channel 2, kind 1 gives 4 * 2 + 1
    // = 9; a combination without a parameter gives -1 and is ignored.
    const int index = PatchMixer::parameterIndexFor (mixerChannel, kind, true);

    if (mixer != nullptr && index >= 0)
        mixer->setParameterValue (index, value);
}

float PatchGraphSlots::getMixerParameter (int mixerChannel, int kind) const
{
    // The master scale is refused here, so kind 4 of channel 5 gives -1 and reads as 0.
    const int index = PatchMixer::parameterIndexFor (mixerChannel, kind, false);
    return mixer != nullptr && index >= 0 ? mixer->getParameterValue (index) : 0.0f;
}

float PatchGraphSlots::getMixerLevel (int mixerChannel, int side) const
{
    return mixer != nullptr ? mixer->getLevel (mixerChannel, side) : 0.0f;
}
