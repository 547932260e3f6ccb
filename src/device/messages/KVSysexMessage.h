#pragma once

#include "KVMessage.h"

/** A complete system-exclusive message (F0 ... F7), answered by a message that
    carries the expected command byte, or by a universal identity reply.
*/
class KVSysexMessage : public KVMessage
{
public:
    /** replyCommand 127 expects a universal identity reply; 126 is used for
        blocks that expect no reply (the channel clears expectsReply).
    */
    enum
    {
        identityReply = 127,
        noReply = 126
    };

    /** Frames the block as F0 block F7. Every byte of the block is masked to
        7 bits, so nothing inside the frame can be taken for a status byte.
    */
    KVSysexMessage (const void* block, int blockSize, IKVAckClient* ackClient, int replyCommand,
                    const juce::String& successName = {}, const juce::String& successArgument = {},
                    const juce::String& failureName = {}, const juce::String& failureArgument = {});

    /** Wraps an already framed system-exclusive message. */
    KVSysexMessage (const juce::MidiMessage& sysex, IKVAckClient* ackClient, int replyCommand,
                    const juce::String& successName = {}, const juce::String& successArgument = {},
                    const juce::String& failureName = {}, const juce::String& failureArgument = {});

    int send (MidiOutputDevice* output) override;
    juce::String toString() const override;
    bool matchesPatchReply (const juce::MidiMessage& incoming) const override;
    const juce::MidiMessage& getFirstMidiMessage() const override   { return message; }

    int getReplyCommand() const noexcept                            { return replyCommand; }

protected:
    bool matchesOwnReplyRule (const juce::MidiMessage& incoming, int rememberedValue) const override;

private:
    juce::MidiMessage message;
    int replyCommand;
};
