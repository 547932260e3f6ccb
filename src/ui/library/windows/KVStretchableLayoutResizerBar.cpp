/*
 * Adds a command to the owner to the stock bar's move hook.
 */
#include "KVStretchableLayoutResizerBar.h"

KVStretchableLayoutResizerBar::KVStretchableLayoutResizerBar (juce::StretchableLayoutManager* layout,
                                                              int itemIndex, bool isBarVertical)
    : juce::StretchableLayoutResizerBar (layout, itemIndex, isBarVertical)
{
}

void KVStretchableLayoutResizerBar::hasBeenMoved()
{
    // This comes first because it applies the new layout, which the owner's handler builds on.
    juce::StretchableLayoutResizerBar::hasBeenMoved();

    if (owner != nullptr)
        owner->handleCommand ("splitterMoved", {});
}
