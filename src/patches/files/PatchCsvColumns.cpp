/*
 * Builds the table that ties each CSV column to a property key, a section and a header text. The
 * order of the add calls in build() is the file's order and has to agree with the index constants
 * in the header. standard() builds the table once and shares it.
 */
#include "PatchCsvColumns.h"

namespace
{
    // Runs parallel to soundLabels and in the order of SoundOffset; the three must change
    // together.
    const char* const soundKeys[] = { "programNumber", "midiLSB", "midiMSB", "quantMode", "transpose",
                                      "volume", "dynamicSensitivity", "dynamicOffset", "reverb" };

    const char* const soundLabels[] = { "Program:", "Bank LSB:", "Bank MSB:", "Quantize Mode:", "Transpose:",
                                        "Volume:", "Dynamics Sens:", "Dynamics Offs:", "Reverb:" };

    // The sections and the prefixes below share one index, with the hold sound last.
    const char* const blockSections[] = { "sound1", "sound2", "sound3", "sound4", "holdSound" };
    const char* const blockPrefixes[] = { "Sound1", "Sound2", "Sound3", "Sound4", "Hold" };
}

void PatchCsvColumns::add (const juce::String& key, const juce::String& label, const juce::String& section)
{
    columns.add ({ key, label, section });
}

// Appends without clearing, so it expects an empty table.
void PatchCsvColumns::build()
{
    add ("patchNumber",     "Patch No:");
    add ("displayedName",   "Patch Name:");
    add ("holdMode",        "Patch Hold Mode:");
    add ("splitLow",        "Patch Split Low:");
    add ("splitHigh",       "Patch Split High:");
    add ("arpeggioMode",    "Patch Arp. Mode:");
    add ("arpeggioSpeed",   "Patch Arp. Speed:");
    add ("arpeggioLength",  "Patch Arp. Length:");
    add ("pickSensitivity", "Patch Pick Sens.:");

    // Value i of block b lands at 9 + b * 9 + i; the hold sound's reverb is 9 + 36 + 8 = 53, just
    // before polyColumn.
    for (int block = 0; block < numSoundBlocks; ++block)
        for (int i = 0; i < soundBlockSize; ++i)
            add (soundKeys[i], juce::String (blockPrefixes[block]) + " " + soundLabels[i], blockSections[block]);

    add ("polyForPatch", "Mono/Poly:");

    for (int block = 0; block < numSoundBlocks; ++block)
        add ("enable", juce::String (blockPrefixes[block]) + " Enable:", blockSections[block]);

    add ("bendRangeForPatch", "Bend Range:");
}

const PatchCsvColumns& PatchCsvColumns::standard()
{
    // Initialised on the first call, and by one thread only, even when several call at once.
    static const PatchCsvColumns columns = []
    {
        PatchCsvColumns c;
        c.build();
        return c;
    }();

    return columns;
}

PatchCsvColumn PatchCsvColumns::getColumn (int index) const
{
    return juce::isPositiveAndBelow (index, columns.size()) ? columns.getReference (index) : PatchCsvColumn();
}

int PatchCsvColumns::blockSlotType (int block) noexcept
{
    // File order is sound1 .. sound4, hold; the patch numbers the hold slot 0.
    return block == numSoundBlocks - 1 ? 0 : block + 1;
}
