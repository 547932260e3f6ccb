#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class KVMessage;

/** Takes over the reply decision for queued device messages and hears of
    messages that failed after their last retry.
*/
class IKVAckClient
{
public:
    virtual ~IKVAckClient() = default;

    /** True when the incoming message answers the queued message. rememberedValue
        is the value byte of the last controller 31 or 28 the channel received.
    */
    virtual bool ackMsg (const juce::MidiMessage& incoming, int rememberedValue, KVMessage* message) = 0;

    /** The message failed after its last retry. Channels ignore the result. */
    virtual bool nackMsg (KVMessage* message) = 0;
};
