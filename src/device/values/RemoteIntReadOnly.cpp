/*
 * Starts hardware values as invalid and clamps reports before removing the offset.
 */
#include "RemoteIntReadOnly.h"

RemoteIntReadOnly::RemoteIntReadOnly (const juce::String& n, IZDataOwner* owner, const juce::String& slot,
                                      int v, int o)
    : ZIntWithValid (n, owner, slot, v, o, false)
{
}

bool RemoteIntReadOnly::setClamped (int deviceValue)
{
    // With range 0..127 and offset 1, 200 is stored as 126.
    return setIfChanged (clampToRange (deviceValue, minimum.load(), maximum.load()) - offset);
}

int RemoteIntReadOnly::getOffset()
{
    return offset;
}
