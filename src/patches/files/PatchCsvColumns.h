#pragma once

#include "PatchCsvColumn.h"

/** The fixed column layout of the hardware patch CSV, in file order: patch
    number, name and the patch's own values, a block of nine values for each
    of sound 1 to 4 and the hold sound, mono/poly, the five slot enables and
    the bend range.
*/
class PatchCsvColumns
{
public:
    /** Column indices the row reader and writer treat specially. */
    enum
    {
        patchNumberColumn = 0,
        nameColumn = 1,
        pickSensitivityColumn = 8,
        firstSoundColumn = 9,
        soundBlockSize = 9,
        numSoundBlocks = 5,
        polyColumn = 54,
        firstEnableColumn = 55,
        bendRangeColumn = 60,
        numColumns = 61
    };

    /** Offsets of the values inside a sound block. */
    enum SoundOffset { programOffset, bankLsbOffset, bankMsbOffset, quantizeOffset, transposeOffset,
                       volumeOffset, dynamicSensitivityOffset, dynamicOffsetOffset, reverbOffset };

    /** Appends the 61 columns. */
    void build();

    /** The 61 columns, built once. */
    static const PatchCsvColumns& standard();

    /** A copy of column i; three empty texts outside the table. */
    PatchCsvColumn getColumn (int index) const;

    int size() const noexcept               { return columns.size(); }
    bool isEmpty() const noexcept           { return columns.isEmpty(); }
    void clear()                            { columns.clear(); }

    /** The patch's slot type of a sound block, in file order. */
    static int blockSlotType (int block) noexcept;

private:
    void add (const juce::String& key, const juce::String& label, const juce::String& section = {});

    juce::Array<PatchCsvColumn> columns;
};
