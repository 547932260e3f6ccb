#pragma once

#include "PatchDiffLookAndFeel.h"

/** The look of the properties view's table: the same drawing as the difference view's. */
class PatchPropertiesLookAndFeel : public PatchDiffLookAndFeel
{
public:
    PatchPropertiesLookAndFeel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchPropertiesLookAndFeel)
};
