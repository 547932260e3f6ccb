#pragma once

#include "RemoteInt.h"

/** A parameter whose device form needs eight bits: forms below 128 travel on
    the first parameter number, the rest (minus 128) on the second.
*/
class RemoteIntEightBit : public RemoteInt
{
public:
    RemoteIntEightBit (int value, int offset, int parameterNumber, int secondParameterNumber);

    RemoteIntEightBit (const juce::String& name, IZDataOwner* ownerPatch, const juce::String& slotName,
                       int value, int offset, int parameterNumber, int secondParameterNumber);

    int getDeviceValue() override;
    void sendToDevice (int newValue) override;

    int getSecondParameterNumber() const noexcept   { return secondParameterNumber; }

protected:
    int secondParameterNumber;
};
