#pragma once

#include <juce_core/juce_core.h>

/** One column of the hardware patch CSV: the property it carries (key and
    sound slot, the slot empty for the patch's own properties) and its header
    text.
*/
class PatchCsvColumn
{
public:
    PatchCsvColumn() = default;
    PatchCsvColumn (const juce::String& keyToUse, const juce::String& labelToUse, const juce::String& sectionToUse);

    juce::String key;
    juce::String section;
    juce::String label;
};
