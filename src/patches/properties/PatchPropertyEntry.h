#pragma once

#include "KVPropertyType.h"

/** A patch's current text for one row of the property table, with the row's type. */
class PatchPropertyEntry
{
public:
    PatchPropertyEntry (const KVPropertyType& type, const juce::String& valueText = {});

    /** Takes an input text (a display word or a number) as the type reads it. */
    void setText (const juce::String& input);

    void getDisplayText (juce::String& displayText) const;

    const juce::String& getValueText() const noexcept  { return valueText; }
    const KVPropertyType& getType() const noexcept     { return type; }

private:
    const KVPropertyType& type;
    juce::String valueText;
};
