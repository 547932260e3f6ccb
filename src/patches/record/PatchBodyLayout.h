#pragma once

#include <juce_core/juce_core.h>

/** Where each field sits in the 131-byte patch body the hardware exchanges,
    in the layout of current firmware and in the older one that earlier
    firmware sends. The writer uses the current layout; received bodies are
    read in the layout they came in.

    Value bytes carry 7 bits. The eighth bit of the arpeggio speed and of each
    sound's volume and reverb travels in the two flag bytes.
*/
struct PatchBodyLayout
{
    static constexpr int bodySize = 131;
    static constexpr int soundBlockSize = 9;
    static constexpr int numSoundBlocks = 5;
    static constexpr int melodySlots = 64;
    static constexpr int nameSize = 9;

    /** Offsets inside a sound block. */
    enum SoundByte { programNumber, midiLSB, midiMSB, quantMode, transpose, volume,
                     dynamicSensitivity, dynamicOffset, reverb };

    /** Bits of flag byte A; the sound bits are shifted by the block (hold 4, sound1 3 .. sound4 0). */
    static constexpr int arpeggioSpeedFlag = 0x20;

    int holdMode, splitLowFret, splitHighFret, splitLowString, splitHighString;
    int arpeggioMode, arpeggioSpeed, arpeggioLength, pickSensitivity;
    int polyForPatch;       // -1: the layout has no mono/poly byte
    int firstSoundBlock;    // blocks in the order hold, sound1 .. sound4
    int melodyLength, firstMelodySlot;
    int name;               // -1: the layout has no name
    int flagA, flagB;

    static const PatchBodyLayout current;
    static const PatchBodyLayout older;

    /** The flag bit of a sound block (0 hold, 1..4 sound1..sound4). */
    static int soundFlagBit (int block) noexcept            { return 0x10 >> block; }

    int soundBlockOffset (int block) const noexcept         { return firstSoundBlock + block * soundBlockSize; }

    /** The arpeggio speed's device form, with its eighth bit from flag byte A. */
    int readArpeggioSpeed (const juce::uint8* body) const noexcept;

    /** The nine bytes of a sound block, volume and reverb completed with
        their eighth bit from the flag bytes.
    */
    void readSoundBlock (const juce::uint8* body, int block, int (&out)[soundBlockSize]) const noexcept;
};
