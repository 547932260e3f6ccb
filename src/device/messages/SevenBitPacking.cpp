/*
 * Shifts the source through a small bit accumulator and writes a group whenever seven bits are
 * ready, so FF 01 becomes 7F 40 20.
 */
#include "SevenBitPacking.h"

void pack8BitTo7Bit (juce::Array<juce::uint8>& source, juce::Array<juce::uint8>& destination)
{
    int groupIndex = 0;

    auto writeGroup = [&] (juce::uint32 group)
    {
        const auto value = (juce::uint8) (group & 0x7f);

        if (groupIndex < destination.size())
            destination.set (groupIndex, value);
        else
            destination.add (value);

        ++groupIndex;
    };

    // Bits not yet written, right-aligned in 'pending'; never more than 14.
    juce::uint32 pending = 0;
    int pendingBits = 0;

    for (auto byte : source)
    {
        pending = (pending << 8) | byte;
        pendingBits += 8;

        // Runs twice when six bits were left over, since 6 + 8 = 14 makes two groups.
        while (pendingBits >= 7)
        {
            pendingBits -= 7;
            writeGroup (pending >> pendingBits);
            pending &= (1u << pendingBits) - 1u;
        }
    }

    // One to six bits remain here; seven source bytes make exactly eight groups and leave none.
    if (pendingBits > 0)
        writeGroup (pending << (7 - pendingBits));

    source.clear();
}
