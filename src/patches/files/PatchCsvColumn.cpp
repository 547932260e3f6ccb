/*
 * Copies key, label and section, in that argument order, into the column.
 */
#include "PatchCsvColumn.h"

PatchCsvColumn::PatchCsvColumn (const juce::String& keyToUse, const juce::String& labelToUse,
                                const juce::String& sectionToUse)
    : key (keyToUse), section (sectionToUse), label (labelToUse)
{
}
