/*
 * Holds the offset tables for both layouts and decodes received bytes through whichever one the
 * call is made on; each table fills the members by position, so its order must follow their
 * declaration.
 */
#include "PatchBodyLayout.h"

const PatchBodyLayout PatchBodyLayout::current
{
    0, 1, 2, 3, 4,
    5, 6, 7, 8,
    9,
    10,
    55, 56,
    120,
    129, 130
};

const PatchBodyLayout PatchBodyLayout::older
{
    0, 1, 2, 3, 4,
    5, 6, 7, 8,
    -1,
    9,
    54, 55,
    -1,
    119, 120
};

int PatchBodyLayout::readArpeggioSpeed (const juce::uint8* body) const noexcept
{
    return (body[arpeggioSpeed] & 0x7f) | ((body[flagA] & arpeggioSpeedFlag) != 0 ? 0x80 : 0);
}

void PatchBodyLayout::readSoundBlock (const juce::uint8* body, int block, int (&out)[soundBlockSize]) const noexcept
{
    const auto* bytes = body + soundBlockOffset (block);

    for (int i = 0; i < soundBlockSize; ++i)
        out[i] = bytes[i];

    const int bit = soundFlagBit (block);

    // For block 1 the bit is 0x08: with it set in flag A, a volume byte of 0 becomes 128.
    if ((body[flagA] & bit) != 0)  out[volume] |= 0x80;
    if ((body[flagB] & bit) != 0)  out[reverb] |= 0x80;
}
