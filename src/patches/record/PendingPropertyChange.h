#pragma once

#include <juce_core/juce_core.h>

/** One difference between a stored patch and the record the device last sent
    for it, as texts. Selected changes are the ones the user wants to take over.
*/
class PendingPropertyChange
{
public:
    PendingPropertyChange (const juce::String& keyToUse, const juce::String& labelToUse,
                           const juce::String& fieldTypeToUse, const juce::String& patchValueText,
                           const juce::String& deviceValueText, const juce::String& sectionName)
        : key (keyToUse), label (labelToUse), fieldType (fieldTypeToUse),
          patchValue (patchValueText), deviceValue (deviceValueText), section (sectionName)
    {
    }

    juce::String key;
    juce::String label;
    juce::String fieldType;
    juce::String patchValue;    // the stored patch's property text
    juce::String deviceValue;   // the device's property text
    juce::String section;       // the sound slot name, empty for the patch's own fields
    bool selected = true;

private:
    JUCE_LEAK_DETECTOR (PendingPropertyChange)
};
