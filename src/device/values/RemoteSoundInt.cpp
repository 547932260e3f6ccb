/*
 * Selects the sound slot on the channel ahead of the parameter write, since that write carries
 * only a parameter number and a value.
 */
#include "RemoteSoundInt.h"

#include "device/channels/ChannelCalls.h"

RemoteSoundInt::RemoteSoundInt (const juce::String& n, IZDataOwner* owner, const juce::String& slot,
                                int v, int o, int parameter, int sound)
    : RemoteInt (n, owner, slot, v, o, parameter),
      soundSlot (sound)
{
}

void RemoteSoundInt::sendToDevice (int newValue)
{
    ChannelCalls::selectEditSound (commandChannel, soundSlot);
    RemoteInt::sendToDevice (newValue);
}
