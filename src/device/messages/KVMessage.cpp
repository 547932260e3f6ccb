/*
 * Supplies a queued message's defaults: a client, if set, judges replies in place of the message's
 * own rule, and no patch reply or repeated request is recognised.
 */
#include "KVMessage.h"

bool KVMessage::isReplyTo (const juce::MidiMessage& incoming, int rememberedValue)
{
    if (ackClient != nullptr)
        return ackClient->ackMsg (incoming, rememberedValue, this);

    return matchesOwnReplyRule (incoming, rememberedValue);
}

bool KVMessage::matchesPatchReply (const juce::MidiMessage&) const
{
    return false;
}

bool KVMessage::isSameRequest (const KVMessage*) const
{
    return false;
}
