#pragma once

#include <juce_core/juce_core.h>

class CommandChannel;

/** Every call that the remote values and the global settings make on the
    command channel. A null channel is never connected.
*/
namespace ChannelCalls
{
    bool isConnected (CommandChannel* channel);

    /** Queues a parameter write (controller 31 with the parameter, then 63 with
        the value, on MIDI channel 8) without an acknowledgement client, when
        the channel is connected. Returns whether it was queued.
    */
    bool writeParameter (CommandChannel* channel, int parameter, int value,
                         const juce::String& successName = {}, const juce::String& successArgument = {});

    /** The channel's own parameter write, without an acknowledgement client or post-delay. */
    bool sendParameter (CommandChannel* channel, int parameter, int value,
                        const juce::String& successName, const juce::String& successArgument);

    /** Queues a device-parameter write (controller 28, then 60, on MIDI channel 1). */
    bool writeDeviceParameter (CommandChannel* channel, int parameter, int value, bool noReply);

    /** Selects the sound slot that the following sound-parameter writes edit. */
    void selectEditSound (CommandChannel* channel, int soundSlot);

    /** Whether the receiver is of the Halcyon, Bramble or Sparrow kind. */
    bool isHalcyonBrambleOrSparrowReceiver (CommandChannel* channel);
}
