#pragma once

#include "ui/library/lists/MasterPatchListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;
class PlayModel;

/** A diagnostic view of every stored patch, with the current entry marked
    and the patch cache slots named, under a framed title. Nothing in the
    program opens it.
*/
class PatchesDebugComponent : public juce::Component,
                              public juce::ChangeListener,
                              public juce::DragAndDropContainer
{
public:
    explicit PatchesDebugComponent (KVContext* context);
    ~PatchesDebugComponent() override;

    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    MasterPatchListBox& getMasterList() noexcept        { return masterList; }

private:
    MasterPatchListBox masterList;
    PlayModel* playModel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchesDebugComponent)
};
