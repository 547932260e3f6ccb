#pragma once

#include "device/channels/IKVAckClient.h"
#include "base/KVCommand.h"

class MidiOutputDevice;

/** A queued message to the hardware. It sends itself, describes itself for the
    communication log and recognises the MIDI message that answers it, unless
    its acknowledgement client takes that decision.

    A channel owns a queued message and deletes it when it is acknowledged,
    sent without expecting a reply, fails or the queue is cleared.
*/
class KVMessage
{
public:
    KVMessage() = default;
    virtual ~KVMessage() = default;

    /** Counts the send and, when an output is given, sends at once.
        Returns how many MIDI messages this message stands for, with or without
        an output.
    */
    virtual int send (MidiOutputDevice* output) = 0;

    /** The text form for the communication log. */
    virtual juce::String toString() const { return {}; }

    /** True when the incoming message answers this one. rememberedValue is the
        value byte of the last controller 31 or 28 the channel received.
        With an acknowledgement client set, the client alone decides.
    */
    virtual bool isReplyTo (const juce::MidiMessage& incoming, int rememberedValue);

    /** A reply to this message once it has gone out. A message still waiting
        in a queue is answered by nothing: a late second answer to the message
        before it (one sent again after its reply window passed) would
        otherwise take it off the queue unsent.
    */
    bool isAnsweredBy (const juce::MidiMessage& incoming, int rememberedValue)
    {
        return sendCount > 0 && isReplyTo (incoming, rememberedValue);
    }

    /** For patch requests: whether incoming patch data is for the same patch. */
    virtual bool matchesPatchReply (const juce::MidiMessage& incoming) const;

    virtual bool expectsReply() const noexcept   { return replyExpected; }
    virtual void clearExpectsReply() noexcept    { replyExpected = false; }

    /** True when the other message writes the same parameter. */
    virtual bool isSameRequest (const KVMessage* other) const;

    /** Bounds-checked access to a message's bytes: -1 past its end, so a
        received message shorter than expected is never read beyond it.
    */
    static int byteAt (const juce::MidiMessage& message, int index) noexcept
    {
        return juce::isPositiveAndBelow (index, message.getRawDataSize())
                   ? (int) message.getRawData()[index]
                   : -1;
    }

    /** A complete controller 31 or 28 (any channel): the parameter the
        device is about to report. A short message is not read past its end.
    */
    static bool isParameterSelection (const juce::MidiMessage& m) noexcept
    {
        const int status = byteAt (m, 0), controller = byteAt (m, 1);
        return m.getRawDataSize() >= 3 && (status & 0xf0) == 0xb0 && (controller == 31 || controller == 28);
    }

    /** The first MIDI message sent (the only one, or the parameter selection). */
    virtual const juce::MidiMessage& getFirstMidiMessage() const = 0;

    int sendCount = 0;
    int retryLimit = 6;
    IKVAckClient* ackClient = nullptr;
    KVCommand command;
    int postDelayMs = 0;

    /** The message's own reply rule, applied when no acknowledgement client is set.
        A client that judges by the message's rule calls this, not isReplyTo,
        which would hand the question straight back to it.
    */
    virtual bool matchesOwnReplyRule (const juce::MidiMessage& incoming, int rememberedValue) const = 0;

private:
    bool replyExpected = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVMessage)
};
