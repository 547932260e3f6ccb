/*
 * Plays the device side of a SysEx parameter protocol over a map of byte vectors keyed by group,
 * parameter and index. An incoming message is sorted into request, write or display text and
 * logged; requests are answered from the map through the peer, and other messages are ignored. One
 * lock guards the map and the logs, so messages and test queries may come from different threads.
 */
#include "SimulatedRK4.h"
#include "HardwareSimulator.h"

#include "base/KVClock.h"

namespace
{
    // The size test comes first, so the leading bytes and the closing F7 are read only from a
    // message long enough to hold them.
    bool hasHeader (const juce::uint8* b, int size, int model)
    {
        return size >= 7 && b[0] == 0xf0 && b[1] == 0x00 && b[2] == 0x01 && b[3] == 0x6e && b[4] == model
            && b[size - 1] == 0xf7;
    }
}

SimulatedRK4::SimulatedRK4 (SimulatedPeer& p) : peer (p)
{
    // A controller fresh from the factory: switches on controllers 67, 68, 66, pedal on 7.
    const int numbers[] = { 67, 68, 66, 7 };
    const int controls[] = { 0, 1, 2, 7 };

    for (int i = 0; i < 4; ++i)
    {
        Bytes record (43, 0);
        record[0] = 1; record[1] = 1; record[2] = 0; record[3] = 1; record[4] = 3; record[9] = 0x7f;
        record[10] = (juce::uint8) numbers[i];
        record[11] = 'S'; record[12] = (juce::uint8) ('0' + controls[i]);
        setControlRecord (controls[i], record);
    }

    // Only stored here; nothing goes out through the peer during construction.
    for (int index = 0; index < 3; ++index)
        setParameter (0, 126, index, { 1 });
}

void SimulatedRK4::receive (const juce::MidiMessage& message)
{
    // A silent peer drops the message before it is logged, so the request, write and display lists
    // don't show it.
    if (peer.isSilent())
        return;

    const auto* b = message.getRawData();
    const int size = message.getRawDataSize();

    // Parameter request: F0 00 01 6E 03 30 count-high count-low group parameter index F7.
    if (hasHeader (b, size, 3) && b[5] == 0x30 && size == 12)
    {
        const int group = b[8], parameter = b[9], index = b[10];

        {
            // Logged even when there is no value to answer with. The lock is released before the
            // reply is sent.
            const juce::ScopedLock sl (lock);
            requests.push_back ({ group, parameter, index });
        }

        // The count arrives as two seven-bit halves: 00 2B asks for 43 bytes, 01 00 for 128.
        answerRequest (group, parameter, index, b[6] * 128 + b[7]);
        return;
    }

    // Parameter write: F0 00 01 6E 03 10|20 group parameter index data... checksum F7.
    if (hasHeader (b, size, 3) && (b[5] == 0x10 || b[5] == 0x20) && size >= 10)
    {
        // The data ends before the checksum and F7: in a 12-byte message it is the single byte
        // b[9].
        Write write { b[5], b[6], b[7], b[8], Bytes (b + 9, b + size - 2), false, KVClock::counter() };
        int sum = 0;

        for (int i = 6; i < size - 1; ++i)
            sum += b[i];

        // The sum runs from the group through the checksum, without the command byte. Group 1,
        // parameter 2, index 0 and data 5 add up to 8, so the checksum must be 120.
        write.checksumOk = sum % 128 == 0;

        const juce::ScopedLock sl (lock);

        // A write with a bad checksum leaves the stored value alone but is still logged below.
        if (write.checksumOk)
            parameters[{ write.group, write.parameter, write.index }] = write.data;

        writes.push_back (write);
        return;
    }

    // Display text: F0 00 01 6E model 43 count characters 00 00 poly F7.
    if (size >= 11 && b[0] == 0xf0 && b[1] == 0x00 && b[2] == 0x01 && b[3] == 0x6e && b[5] == 0x43)
    {
        DisplayText shown { b[4], b[6], {}, b[size - 2], Bytes (b, b + size) };

        // Stops at the first 0, or before the four closing bytes. The count byte is kept as
        // received and doesn't limit the text.
        for (int i = 7; i < size - 4 && b[i] != 0; ++i)
            shown.text << juce::String::charToString ((juce::juce_wchar) b[i]);

        const juce::ScopedLock sl (lock);
        displayTexts.push_back (shown);
    }
}

void SimulatedRK4::answerRequest (int group, int parameter, int index, int count)
{
    Bytes data;

    {
        const juce::ScopedLock sl (lock);
        auto found = parameters.find ({ group, parameter, index });

        // An unknown parameter gets no reply at all, not an empty one.
        if (found == parameters.end())
            return;

        data = found->second;
    }

    // The reply has exactly the length asked for: a longer value is cut, a shorter one padded with
    // zeros.
    data.resize ((size_t) count, 0);
    sendParameterData (group, parameter, index, data);
}

void SimulatedRK4::sendParameterData (int group, int parameter, int index, const Bytes& data)
{
    Bytes bytes { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x10, (juce::uint8) group, (juce::uint8) parameter, (juce::uint8) index };
    bytes.insert (bytes.end(), data.begin(), data.end());
    bytes.push_back (0xf7);
    peer.send (juce::MidiMessage (bytes.data(), (int) bytes.size()));
}

void SimulatedRK4::setParameter (int group, int parameter, int index, Bytes data)
{
    const juce::ScopedLock sl (lock);
    parameters[{ group, parameter, index }] = std::move (data);
}

SimulatedRK4::Bytes SimulatedRK4::getParameter (int group, int parameter, int index) const
{
    const juce::ScopedLock sl (lock);
    auto found = parameters.find ({ group, parameter, index });
    // An empty result means either an unknown parameter or a stored empty value.
    return found != parameters.end() ? found->second : Bytes();
}

void SimulatedRK4::setControlRecord (int control, const Bytes& record)
{
    setParameter (1, control, 0, record);
}

void SimulatedRK4::reportConnection (int index, int value)
{
    // Stored before sending, so a request prompted by the report already reads the new value.
    setParameter (0, 126, index, { (juce::uint8) value });
    sendParameterData (0, 126, index, { (juce::uint8) value });
}

void SimulatedRK4::sendController (int midiChannel, int controller, int value)
{
    peer.send (juce::MidiMessage::controllerEvent (midiChannel, controller, value));
}

std::vector<std::array<int, 3>> SimulatedRK4::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

std::vector<SimulatedRK4::Write> SimulatedRK4::getWrites() const
{
    const juce::ScopedLock sl (lock);
    return writes;
}

std::vector<SimulatedRK4::DisplayText> SimulatedRK4::getDisplayTexts() const
{
    const juce::ScopedLock sl (lock);
    return displayTexts;
}

// Empties the logs only; the parameter values stay.
void SimulatedRK4::clear()
{
    const juce::ScopedLock sl (lock);
    requests.clear();
    writes.clear();
    displayTexts.clear();
}
