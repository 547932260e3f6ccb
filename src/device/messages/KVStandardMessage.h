/*
 * Wraps a single MIDI message so that it can wait in a channel's queue with the send count, retry
 * limit and client of KVMessage.
 */
#pragma once

#include "KVMessage.h"

/** One short MIDI message, answered by its own echo. */
class KVStandardMessage : public KVMessage
{
public:
    explicit KVStandardMessage (const juce::MidiMessage& message);

    int send (MidiOutputDevice* output) override;
    juce::String toString() const override;
    const juce::MidiMessage& getFirstMidiMessage() const override   { return message; }

protected:
    bool matchesOwnReplyRule (const juce::MidiMessage& incoming, int rememberedValue) const override;

private:
    /* A copy, so the caller's message may be gone by the time this one is sent or repeated. */
    juce::MidiMessage message;
};
