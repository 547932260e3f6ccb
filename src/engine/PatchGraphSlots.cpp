/*
 * Holds plain pointers to a patch graph's processors and forwards mixer state, parameters and
 * levels to the mixer. The table deletes nothing, so it must be cleared before the objects it
 * points to go. While no mixer is set, values read as 0 and writes do nothing.
 */
#include "PatchGraphSlots.h"

#include "PatchMixer.h"

PatchGraphSlots::PatchGraphSlots() = default;
PatchGraphSlots::~PatchGraphSlots() = default;

PluginSlotInterface* PatchGraphSlots::getSlot (int entry) const noexcept
{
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

    // The mixer has a pointer of its own, which emptying the array does not reach.
    mixer = nullptr;
}

void PatchGraphSlots::getMixerState (juce::MemoryBlock& destination) const
{
    // Without a mixer the destination keeps whatever it held before the call.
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
    const int index = PatchMixer::parameterIndexFor (mixerChannel, kind, true);

    if (mixer != nullptr && index >= 0)
        mixer->setParameterValue (index, value);
}

float PatchGraphSlots::getMixerParameter (int mixerChannel, int kind) const
{
    // A negative index means there is no such parameter, which reads as 0.
    const int index = PatchMixer::parameterIndexFor (mixerChannel, kind, false);
    return mixer != nullptr && index >= 0 ? mixer->getParameterValue (index) : 0.0f;
}

float PatchGraphSlots::getMixerLevel (int mixerChannel, int side) const
{
    return mixer != nullptr ? mixer->getLevel (mixerChannel, side) : 0.0f;
}
