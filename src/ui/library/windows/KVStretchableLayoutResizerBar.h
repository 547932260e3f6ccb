#pragma once

#include "ui/library/CommandClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A resizer bar that, after laying its parent out again, tells its owner
    window "splitterMoved" so the window can place what the layout does not.
*/
class KVStretchableLayoutResizerBar : public juce::StretchableLayoutResizerBar
{
public:
    KVStretchableLayoutResizerBar (juce::StretchableLayoutManager* layout, int itemIndex, bool isBarVertical);

    /** The window told of every move; set right after construction, never null. */
    void setOwner (CommandClient& ownerToTell) noexcept     { owner = &ownerToTell; }

    void hasBeenMoved() override;

private:
    CommandClient* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVStretchableLayoutResizerBar)
};
