#pragma once

#include "PatchDiffLookAndFeel.h"

/** The look of the sync view's table: the same drawing as the difference view's. */
class PatchSyncLookAndFeel : public PatchDiffLookAndFeel
{
public:
    PatchSyncLookAndFeel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSyncLookAndFeel)
};
