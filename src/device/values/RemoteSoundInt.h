#pragma once

#include "RemoteInt.h"

/** A parameter of one sound slot: the device is told which slot to edit
    before every write.
*/
class RemoteSoundInt : public RemoteInt
{
public:
    RemoteSoundInt (const juce::String& name, IZDataOwner* ownerPatch, const juce::String& slotName,
                    int value, int offset, int parameterNumber, int soundSlot);

    void sendToDevice (int newValue) override;

    int getSoundSlot() const noexcept   { return soundSlot; }

protected:
    int soundSlot;
};
