/*
 * Sends a parameter write as two controller messages and decides whether the device's report
 * answers it. The report also comes in two parts: the value byte of its selecting controller
 * reaches the reply rule as rememberedValue, and the rule then judges the low message that
 * follows. How strictly the value is compared depends on the high controller and the parameter.
 */
#include "KVHiLowMessage.h"
#include "device/midi/MidiDeviceSystem.h"
#include "device/models/HardwareParameters.h"

namespace
{
    bool isControlChange (const juce::MidiMessage& m)
    {
        // The mask drops the channel nibble, so status bytes 0xB0 to 0xBF all pass and a report on
        // any channel counts.
        return m.getRawDataSize() >= 3 && (KVMessage::byteAt (m, 0) & 0xf0) == 0xb0;
    }

    /** Parameters whose reported value may differ from the one written. */
    bool reportMayDiffer (int parameter)
    {
        static constexpr int parameters[] = { 0, 1, 2, 5, 7, 8, 66, 84, 86, 87, 88,
                                              92, 93, 94, 95, 96, 97, 98, 99,
                                              101, 102, 106, 107 };

        return std::find (std::begin (parameters), std::end (parameters), parameter) != std::end (parameters);
    }

    /** Parameters that carry one guitar string per write, the string in the
        high nibble. The device's answer for that string is what it holds,
        even when it differs from the value written.
    */
    bool isPerStringParameter (int parameter)
    {
        return parameter == HardwareParameter::EDG_SENS || parameter == HardwareParameter::EDG_STRINGTUNE;
    }

    /** Decimal bytes, then the bytes as uppercase hex in brackets: "183 31 82(B7  1F  52 )". */
    juce::String describe (const juce::MidiMessage& m)
    {
        const auto numBytes = juce::jmin (3, m.getRawDataSize());
        juce::String text;

        for (int i = 0; i < numBytes; ++i)
            text << KVMessage::byteAt (m, i) << (i < 2 ? " " : "");

        text << "(";

        for (int i = 0; i < numBytes; ++i)
            text << (i > 0 ? " " : "")
                 << juce::String::toHexString (KVMessage::byteAt (m, i)).paddedLeft ('0', 2).toUpperCase() << " ";

        return text + ")";
    }
}

KVHiLowMessage::KVHiLowMessage (const juce::MidiMessage& high, const juce::MidiMessage& low,
                                IKVAckClient* client,
                                const juce::String& successName, const juce::String& successArgument)
    : highCommand (high), lowCommand (low)
{
    ackClient = client;
    command = KVCommand (successName, successArgument);
}

int KVHiLowMessage::send (MidiOutputDevice* output)
{
    // Counted even without an output, because isAnsweredBy accepts no reply while the count is 0.
    ++sendCount;

    if (output != nullptr)
    {
        // The order matters: the high command selects the parameter that the low command's value
        // is written to.
        output->sendMessageNow (highCommand);
        output->sendMessageNow (lowCommand);
    }

    return 2;
}

juce::String KVHiLowMessage::toString() const
{
    return "\n\tHigh command " + describe (highCommand) + "\n\t Low command " + describe (lowCommand);
}

bool KVHiLowMessage::matchesOwnReplyRule (const juce::MidiMessage& incoming, int rememberedValue) const
{
    const auto parameter = KVMessage::byteAt (highCommand, 2);
    const auto highController = KVMessage::byteAt (highCommand, 1);
    const auto lowController = KVMessage::byteAt (lowCommand, 1);
    const auto value = KVMessage::byteAt (lowCommand, 2);

    // A high command that is too short gives parameter -1, which would equal a rememberedValue
    // still at its initial -1, so it is refused first.
    if (parameter < 0 || ! isControlChange (incoming) || rememberedValue != parameter
        || KVMessage::byteAt (incoming, 1) != lowController)
        return false;

    const auto reported = KVMessage::byteAt (incoming, 2);

    // For a per-string parameter, a write of 0x23 is answered by a report of 0x27, since both give
    // string nibble 2 after the division by 16; a report of 0x33 gives 3 and fails that test.
    if (highController == 31)
        return reported == value || reportMayDiffer (parameter)
            || (isPerStringParameter (parameter) && reported / 16 == value / 16);

    // Under controller 28, parameters 44 and 45 accept any reported value; the others must come
    // back exactly as written.
    if (highController == 28)
        return reported == value || parameter == 44 || parameter == 45;

    // With any other high controller the value is not compared; the matching parameter and low
    // controller are enough.
    return true;
}

bool KVHiLowMessage::isSameRequest (const KVMessage* other) const
{
    if (other == nullptr)
        return false;

    const auto& first = other->getFirstMidiMessage();

    // The value is left out on purpose of the comparison, so writes of 10 and 20 to one parameter
    // under the same high controller count as the same request.
    return isControlChange (first)
        && KVMessage::byteAt (first, 1) == KVMessage::byteAt (highCommand, 1)
        && KVMessage::byteAt (first, 2) == KVMessage::byteAt (highCommand, 2);
}
