#pragma once

#include "DiffMessageGroupBackgroundLookAndFeel.h"

/** The look of the properties view's instruction panel: the same drawing as the difference view's. */
class PropertiesMessageGroupBackgroundLookAndFeel : public DiffMessageGroupBackgroundLookAndFeel
{
public:
    PropertiesMessageGroupBackgroundLookAndFeel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertiesMessageGroupBackgroundLookAndFeel)
};
