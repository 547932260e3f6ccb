#pragma once

#include "KVMessage.h"

/** A parameter write as two controller messages: the high command selects the
    parameter, the low command carries its value. The device acknowledges it
    by reporting the same pair back.
*/
class KVHiLowMessage : public KVMessage
{
public:
    /** The success texts fill the command; a failed write raises no named notification. */
    KVHiLowMessage (const juce::MidiMessage& highCommand, const juce::MidiMessage& lowCommand,
                    IKVAckClient* ackClient = nullptr,
                    const juce::String& successName = {}, const juce::String& successArgument = {});

    int send (MidiOutputDevice* output) override;
    juce::String toString() const override;
    bool isSameRequest (const KVMessage* other) const override;
    const juce::MidiMessage& getFirstMidiMessage() const override   { return highCommand; }

    const juce::MidiMessage& getHighCommand() const noexcept         { return highCommand; }
    const juce::MidiMessage& getLowCommand() const noexcept          { return lowCommand; }

protected:
    bool matchesOwnReplyRule (const juce::MidiMessage& incoming, int rememberedValue) const override;

private:
    juce::MidiMessage highCommand, lowCommand;
};
