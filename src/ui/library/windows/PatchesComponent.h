#pragma once

#include "ui/library/lists/FactoryPatchListBox.h"
#include "ui/library/lists/FavoritesListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;
class PlayModel;

/** The patches window: the factory patches and, beside them, the user
    patches, each under its title. Factory rows are dragged into the user
    patches. The factory list is marked as the active one while a factory
    patch plays.
*/
class PatchesComponent : public juce::Component,
                         public juce::ChangeListener,
                         public juce::DragAndDropContainer
{
public:
    explicit PatchesComponent (KVContext* context);
    ~PatchesComponent() override;

    /** Marks the factory list when it is the current list; the user patches'
        selection follows the current patch only while they are current.
    */
    void updateHighlights();

    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    FactoryPatchListBox& getFactoryList() noexcept      { return factoryList; }
    FavoritesListBox& getUserPatchesList() noexcept      { return userPatches; }

private:
    FactoryPatchListBox factoryList;
    FavoritesListBox userPatches;
    PlayModel* playModel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchesComponent)
};
