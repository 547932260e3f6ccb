#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class Patch;

/** Keeps the cells of a hardware-patch CSV line inside the ranges of the
    values they set. A file is edited by hand; a cell whose value lies outside
    its value's range would be stored as it is (a sensitivity of 245, which
    the next start reads as something else again), so it is brought to the
    nearest end of the range before the row is read. Words stand for values
    as the property types read them ("SUSTAIN", "OFF", "off").
*/
class PatchCsvRanges
{
public:
    /** One cell changed: its column, its text before and after. */
    struct Change
    {
        int column;
        juce::String before, after;
    };

    /** Clamps the cells of one line, in place, to the ranges of the patch
        that will read them, except a value the patch holds already; the cells
        it changed, in column order.
    */
    static std::vector<Change> clampCells (Patch& patch, juce::StringArray& cells);
};
