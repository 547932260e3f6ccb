#pragma once

#include "KVListBox.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

/** Every stored patch, for diagnosis: with details on, the rows mark the
    current entry and name the patch cache that holds a patch.
*/
class MasterPatchListBox : public KVListBox,
                           public juce::ListBoxModel,
                           public PlayModel::Controller
{
public:
    MasterPatchListBox (KVContext* context, const juce::String& name, bool showDetails);
    ~MasterPatchListBox() override;

    int getListType() const override                    { return masterListType; }

    void setShowDetails (bool shouldShow)               { showDetails = shouldShow; repaint(); }
    bool isShowingDetails() const noexcept              { return showDetails; }

    /** The text of a row: the entry name, with details the current mark and the cache slot. */
    juce::String getRowText (int row);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

private:
    bool isCurrentRow (int row);

    bool showDetails = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPatchListBox)
};
