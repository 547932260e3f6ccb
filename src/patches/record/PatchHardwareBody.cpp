/*
 * Builds the fixed-size record the hardware takes for a patch, and stores and checks the records
 * it sends back. writeHardwareBody lays the patch out in the current layout, and
 * makeHardwarePatchRecord puts a header before the body and a checksum after it. Speed, volume and
 * reverb can need an eighth bit, which travels in one of two flag bytes. storeBodyReply and
 * storeNameReply copy replies into the buffers that collectDeviceChanges reads.
 */
#include "Patch.h"
#include "PatchBodyLayout.h"

namespace
{
    juce::uint8 sevenBits (int n) noexcept        { return (juce::uint8) (n & 0x7f); }
}

// The hardware shows plain ASCII only; anything else would also break the 7-bit framing.
juce::uint8 Patch::deviceTextByte (juce::juce_wchar c) noexcept
{
    return (c >= 32 && c <= 126) ? (juce::uint8) c : (juce::uint8) '?';
}

bool Patch::writeHardwareBody (juce::MemoryBlock& out)
{
    const auto& layout = PatchBodyLayout::current;
    juce::uint8 body[hardwareBodySize] {};

    body[layout.holdMode] = sevenBits (holdMode.getDeviceValue());

    // A split is one number, string * 32 + fret: 69 gives fret 5 and string 2.
    const int low = splitLow.getDeviceValue();
    const int high = splitHigh.getDeviceValue();
    body[layout.splitLowFret]    = sevenBits (low & 31);
    body[layout.splitHighFret]   = sevenBits (high & 31);
    body[layout.splitLowString]  = sevenBits (low >> 5);
    body[layout.splitHighString] = sevenBits (high >> 5);

    body[layout.arpeggioMode] = sevenBits (arpeggioMode.getDeviceValue());

    const int speed = arpeggioSpeed.getDeviceValue();
    body[layout.arpeggioSpeed] = sevenBits (speed);

    body[layout.arpeggioLength]  = sevenBits (juce::jmin (arpeggioLength.getDeviceValue(), 32));
    body[layout.pickSensitivity] = sevenBits (pickSensitivity.getDeviceValue());
    body[layout.polyForPatch]    = sevenBits (polyForPatch.getDeviceValue());

    // The speed byte keeps only seven bits, so 0x85 goes out as 0x05 with this flag set. flagA
    // also collects the high volume bits, flagB the high reverb bits.
    int flagA = (speed & 0x80) != 0 ? PatchBodyLayout::arpeggioSpeedFlag : 0;
    int flagB = 0;

    Sound* blocks[] = { &holdSound, &sound1, &sound2, &sound3, &sound4 };

    for (int block = 0; block < PatchBodyLayout::numSoundBlocks; ++block)
    {
        juce::MemoryOutputStream soundBytes;
        bool volumeHigh = false, reverbHigh = false;
        blocks[block]->writeHardwareRecord (soundBytes, volumeHigh, reverbHigh);

        jassert (soundBytes.getDataSize() == (size_t) PatchBodyLayout::soundBlockSize);
        // The assertion does nothing in release builds; the size limit here keeps a longer sound
        // record from running into the bytes behind its block, and a shorter one leaves zeros.
        memcpy (body + layout.soundBlockOffset (block), soundBytes.getData(),
                juce::jmin ((size_t) PatchBodyLayout::soundBlockSize, soundBytes.getDataSize()));

        if (volumeHigh)  flagA |= PatchBodyLayout::soundFlagBit (block);
        if (reverbHigh)  flagB |= PatchBodyLayout::soundFlagBit (block);
    }

    // The device has 64 melody slots; an unused slot holds its own index.
    const int melodyLength = juce::jmin (melody.size(), PatchBodyLayout::melodySlots);
    body[layout.melodyLength] = (juce::uint8) melodyLength;

    for (int i = 0; i < PatchBodyLayout::melodySlots; ++i)
        body[layout.firstMelodySlot + i] = sevenBits (i < melodyLength ? melody.getUnchecked (i) : i);

    const int nameLength = name.length();

    // A name that fits exactly is sent whole and a shorter one is padded with spaces. A longer one
    // gives up the last position to a zero byte, so nameSize - 1 characters remain.
    for (int i = 0; i < PatchBodyLayout::nameSize; ++i)
    {
        juce::uint8 b = ' ';

        if (nameLength > PatchBodyLayout::nameSize)
            b = i < PatchBodyLayout::nameSize - 1 ? deviceTextByte (name[i]) : (juce::uint8) 0;
        else if (i < nameLength)
            b = deviceTextByte (name[i]);

        body[layout.name + i] = b;
    }

    body[layout.flagA] = (juce::uint8) flagA;
    body[layout.flagB] = (juce::uint8) flagB;

    out.replaceAll (body, sizeof (body));
    return true;
}

//==============================================================================
juce::MemoryBlock Patch::makeHardwarePatchRecord (int model, int command, int patchNumber,
                                                  const juce::MemoryBlock& body)
{
    juce::uint8 record[deviceRecordSize] {};
    const juce::uint8 header[recordHeaderSize] { 0x00, 0x01, 0x6e, sevenBits (model), sevenBits (command),
                                                 sevenBits (patchNumber >> 7), sevenBits (patchNumber) };

    memcpy (record, header, sizeof (header));
    // An empty block has no data pointer at all; a short body leaves zeros.
    if (! body.isEmpty())
        memcpy (record + recordHeaderSize, body.getData(), juce::jmin (body.getSize(), (size_t) hardwareBodySize));

    // Header and body must be in place before this, since both are summed. A sum of 300 is stored
    // as 2 and 44, as 2 * 128 + 44 = 300.
    const int sum = recordChecksum (record);
    record[deviceRecordSize - 2] = sevenBits (sum >> 7);
    record[deviceRecordSize - 1] = sevenBits (sum);

    return { record, sizeof (record) };
}

int Patch::recordChecksum (const juce::uint8* record) noexcept
{
    int sum = 0;

    for (int i = 0; i < recordHeaderSize + hardwareBodySize; ++i)
        sum += record[i];

    // Keeps 14 bits, which is what two 7-bit bytes can hold.
    return sum & 0x3fff;
}

bool Patch::hasValidChecksum (const juce::uint8* record) noexcept
{
    const int sum = recordChecksum (record);
    return record[deviceRecordSize - 2] == sevenBits (sum >> 7)
        && record[deviceRecordSize - 1] == sevenBits (sum);
}

int Patch::recordPatchNumber (const juce::uint8* record) noexcept
{
    // Joins the number that the header splits: bytes 2 and 3 give 2 * 128 + 3 = 259, the name
    // record of slot 3.
    return (record[5] << 7) | record[6];
}

bool Patch::copyHardwarePatchRecord (juce::uint8* destination, const void* source, size_t sourceSize)
{
    // Only the exact size is accepted, and a refusal leaves the destination untouched.
    if (source == nullptr || sourceSize != (size_t) deviceRecordSize)
        return false;

    memcpy (destination, source, (size_t) deviceRecordSize);
    return true;
}

void Patch::copyHardwarePatchRecordTo (juce::MemoryBlock& record, const juce::uint8* source)
{
    record.replaceAll (source, (size_t) deviceRecordSize);
}

bool Patch::storeBodyReply (const void* record, size_t size, int reportedVersion, bool layoutForced)
{
    if (record == nullptr || size != (size_t) deviceRecordSize)
        return false;

    // Both are set before usesCurrentLayout picks the buffer, so the choice is made on this
    // reply's state and not the previous one's. A record of the wrong size has already returned
    // and changes neither.
    deviceVersion = reportedVersion;
    currentLayoutForced = layoutForced;

    return copyHardwarePatchRecord (usesCurrentLayout() ? currentLayoutReply : olderLayoutReply, record, size);
}

bool Patch::storeNameReply (const void* record, size_t size)
{
    return copyHardwarePatchRecord (nameReply, record, size);
}

void Patch::clearFetchState()
{
    juce::zeromem (olderLayoutReply, sizeof (olderLayoutReply));
    juce::zeromem (nameReply, sizeof (nameReply));
}
