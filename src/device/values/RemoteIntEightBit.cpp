/*
 * Splits a device form over two parameter numbers, so that each number sent stays within seven
 * bits as long as the form is 0..255.
 */
#include "RemoteIntEightBit.h"

#include "device/channels/ChannelCalls.h"

RemoteIntEightBit::RemoteIntEightBit (int v, int o, int parameter, int secondParameter)
    : RemoteIntEightBit ({}, nullptr, {}, v, o, parameter, secondParameter)
{
}

RemoteIntEightBit::RemoteIntEightBit (const juce::String& n, IZDataOwner* owner, const juce::String& slot,
                                      int v, int o, int parameter, int secondParameter)
    : RemoteInt (n, owner, slot, v, o, parameter),
      secondParameterNumber (secondParameter)
{
}

int RemoteIntEightBit::getDeviceValue()
{
    return (value.load() + offset) & 0xff;
}

void RemoteIntEightBit::sendToDevice (int newValue)
{
    // With offset 0, 100 goes to the first number as 100 and 200 to the second as 72.
    const int deviceForm = newValue + offset;

    if (deviceForm < 128)
        ChannelCalls::writeParameter (commandChannel, parameterNumber, deviceForm);
    else
        ChannelCalls::writeParameter (commandChannel, secondParameterNumber, deviceForm - 128);
}
