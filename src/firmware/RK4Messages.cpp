/*
 * Builds and reads the raw system-exclusive byte layouts exchanged with the foot controller,
 * keeping no state between calls. The builders append a shared header and then their fields to a
 * memory stream, masking numeric arguments so that none can be taken for a MIDI status byte. The
 * readers reach the message through bodyOf, which insists on a leading F0, and test the length
 * before they touch an index. Builders leave out both F0 and F7, whereas the sizes the readers
 * work with still count the closing F7.
 */
#include "RK4Messages.h"
#include "patches/record/Patch.h"

namespace RK4Messages
{
namespace
{
    constexpr juce::uint8 manufacturer[] = { 0x00, 0x01, 0x6e };

    juce::uint8 sevenBits (int n) noexcept   { return (juce::uint8) (n & 0x7f); }

    void appendHeader (juce::MemoryOutputStream& out, int model, int command)
    {
        out.write (manufacturer, sizeof (manufacturer));
        out.writeByte ((char) sevenBits (model));
        out.writeByte ((char) sevenBits (command));
    }

    /** The bytes after F0, or none when the message is not system-exclusive. */
    const juce::uint8* bodyOf (const juce::MidiMessage& message, int& size)
    {
        size = 0;

        if (message.getRawDataSize() < 2 || message.getRawData()[0] != 0xf0)
            return nullptr;

        size = message.getRawDataSize() - 1;
        return message.getRawData() + 1;
    }
}

//==============================================================================
juce::MemoryBlock makeParameterRequest (int group, int parameter, int index, int count)
{
    juce::MemoryOutputStream out;
    appendHeader (out, footControllerModel, parameterRequest);
    // A data byte holds seven bits, so bit 7 of the count travels in a byte of its own: 200 goes
    // out as 1 and 72, a control record's 43 as 0 and 43. Counts above 255 do not fit, as higher
    // bits are masked away.
    out.writeByte ((char) ((count >> 7) & 1));
    out.writeByte ((char) sevenBits (count));
    out.writeByte ((char) sevenBits (group));
    out.writeByte ((char) sevenBits (parameter));
    out.writeByte ((char) sevenBits (index));
    return out.getMemoryBlock();
}

std::vector<juce::uint8> writableData (const std::vector<juce::uint8>& data)
{
    std::vector<juce::uint8> result;

    // 0xFF cannot travel in a 7-bit frame, so it marks the end of the caller's data.
    for (auto byte : data)
    {
        // The test looks at the unmasked byte, because 0xFF masked to seven bits would be 0x7F, an
        // ordinary value.
        if (byte == 0xff || (int) result.size() == maxWriteDataBytes)
            break;

        result.push_back (sevenBits (byte));
    }

    return result;
}

juce::uint8 writeChecksum (int group, int parameter, int index, const std::vector<juce::uint8>& data)
{
    int sum = sevenBits (group) + sevenBits (parameter) + sevenBits (index);

    for (auto byte : data)
        sum += sevenBits (byte);

    // With group 0, parameter 2, index 8 and the single byte 0x18 the sum is 34, so the result is
    // 94 and both together make 128. A sum that is already a multiple of 128 gives 0.
    return sevenBits (-sum);
}

juce::MemoryBlock makeParameterWrite (int command, int group, int parameter, int index,
                                      const std::vector<juce::uint8>& data)
{
    // The bytes sent and the checksum both use this trimmed copy; a checksum over the caller's
    // data would count bytes that never go out.
    const auto written = writableData (data);

    juce::MemoryOutputStream out;
    appendHeader (out, footControllerModel, command);
    out.writeByte ((char) sevenBits (group));
    out.writeByte ((char) sevenBits (parameter));
    out.writeByte ((char) sevenBits (index));

    for (auto byte : written)
        out.writeByte ((char) byte);

    out.writeByte ((char) writeChecksum (group, parameter, index, written));
    return out.getMemoryBlock();
}

juce::MemoryBlock makeDisplayText (int model, const juce::String& text, int poly)
{
    const int length = text.length();
    const bool cut = length > displayCharacters;
    // A text of 40 characters sends 31 of them and a 0 under the count 32, while one of exactly 32
    // goes out whole without that extra 0.
    const int characters = cut ? displayCharacters - 1 : length;

    juce::MemoryOutputStream out;
    appendHeader (out, model, displayText);
    out.writeByte ((char) (cut ? displayCharacters : length));

    auto p = text.getCharPointer();

    for (int i = 0; i < characters; ++i)
        out.writeByte ((char) Patch::deviceTextByte (p.getAndAdvance()));

    if (cut)
        out.writeByte (0);

    out.writeByte (0);
    out.writeByte (0);
    out.writeByte ((char) sevenBits (poly));
    return out.getMemoryBlock();
}

//==============================================================================
ControlRecord defaultControlRecord()
{
    ControlRecord record {};
    const juce::uint8 start[] = { 0x02, 0x01, notYetRead, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x7f };
    std::copy (std::begin (start), std::end (start), record.begin());
    return record;
}

bool isPatchSelectName (const juce::String& name)
{
    return name == "patch -" || name == "patch +" || name == "hold";
}

ControlRecord makeSwitchAssignment (int mode, int channel, int controllerNumber, const juce::String& name)
{
    ControlRecord record {};
    // The name wins over the caller's mode, so the two cannot contradict each other in the record.
    record[0] = isPatchSelectName (name) ? 0 : sevenBits (mode);
    record[1] = 1;
    // Masking keeps this byte below 0x80, so a record built here can never look like one marked
    // notYetRead.
    record[2] = sevenBits (channel);
    record[3] = 1;
    record[4] = 3;
    record[9] = 0x7f;
    record[10] = sevenBits (controllerNumber);

    const auto shown = name.isEmpty() ? "CC" + juce::String (controllerNumber) : name;
    auto p = shown.getCharPointer();

    // At most 31 characters, so the name always ends with a 0 inside the record.
    for (int i = 0; i < controlRecordSize - 12 && ! p.isEmpty(); ++i)
        record[(size_t) (11 + i)] = Patch::deviceTextByte (p.getAndAdvance());

    return record;
}

//==============================================================================
bool hasFootControllerHeader (const juce::MidiMessage& message)
{
    int size = 0;
    const auto* body = bodyOf (message, size);
    // Four bytes are compared but five are required, so that callers may read the command at
    // body[4] without a length test of their own.
    return body != nullptr && size >= 5
        && body[0] == manufacturer[0] && body[1] == manufacturer[1] && body[2] == manufacturer[2]
        && body[3] == footControllerModel;
}

bool readParameterData (const juce::MidiMessage& message, ParameterData& out)
{
    int size = 0;
    const auto* body = bodyOf (message, size);

    // Header, command, group, parameter, index and the closing F7.
    if (! hasFootControllerHeader (message) || size < 9 || body[4] != parameterData)
        return false;

    out.group = body[5];
    out.parameter = body[6];
    out.index = body[7];
    // No copy is made: the pointer is good only while the message lives. A 43-byte control record
    // arrives as 53 raw bytes, so the body is 52 long and 52 - 9 gives back 43.
    out.data = body + 8;
    out.size = size - 9;
    return true;
}

bool isFirmwareTransferReply (const juce::MidiMessage& message)
{
    if (! hasFootControllerHeader (message))
        return false;

    const int total = message.getRawDataSize();
    // Index 5 counts the leading F0 and is the same byte as body[4] in the other readers.
    const int command = message.getRawData()[5];

    if (total == 8)
        return command == 0x55 || command == 0x57 || command == 0x59;

    if (total == 7)
        return command == 0x57 || command == 0x5a || command == 0x5b;

    return false;
}
}
