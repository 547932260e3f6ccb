#pragma once

#include "DiffMessageGroupBackgroundLookAndFeel.h"

/** The look of the sync view's instruction panel: the same drawing as the difference view's. */
class InformationGroupBackgroundLookAndFeel : public DiffMessageGroupBackgroundLookAndFeel
{
public:
    InformationGroupBackgroundLookAndFeel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InformationGroupBackgroundLookAndFeel)
};
