/*
 * Adds the slot selection to the two-number eight-bit write and leaves out writes that would not
 * change the value.
 */
#include "RemoteSoundIntEightBit.h"

#include "device/channels/ChannelCalls.h"

RemoteSoundIntEightBit::RemoteSoundIntEightBit (const juce::String& n, IZDataOwner* owner, const juce::String& slot,
                                                int v, int o, int parameter, int secondParameter, int sound)
    : RemoteIntEightBit (n, owner, slot, v, o, parameter, secondParameter),
      soundSlot (sound)
{
}

int RemoteSoundIntEightBit::getMin()    { return minimum.load(); }
int RemoteSoundIntEightBit::getMax()    { return maximum.load(); }

void RemoteSoundIntEightBit::sendToDevice (int newValue)
{
    // The test is against the value held now, so repeating it causes neither a slot selection nor
    // a write.
    if (newValue == value.load())
        return;

    ChannelCalls::selectEditSound (commandChannel, soundSlot);
    RemoteIntEightBit::sendToDevice (newValue);
}
