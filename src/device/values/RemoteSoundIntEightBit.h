#pragma once

#include "RemoteIntEightBit.h"

/** An eight-bit parameter of one sound slot; only a changed value is written. */
class RemoteSoundIntEightBit : public RemoteIntEightBit
{
public:
    RemoteSoundIntEightBit (const juce::String& name, IZDataOwner* ownerPatch, const juce::String& slotName,
                            int value, int offset, int parameterNumber, int secondParameterNumber,
                            int soundSlot);

    int getMin() override;
    int getMax() override;
    void sendToDevice (int newValue) override;

    int getSoundSlot() const noexcept   { return soundSlot; }

protected:
    int soundSlot;
};
