#pragma once

#include "KVListBox.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/look/KVTextButton.h"

/** The current song. Rows are numbered by the entry's slot in the user
    patches; a last, empty row takes drops that append. User patches dropped
    on the list are inserted (with no song yet, a "New Song" dialog comes
    first), and the song's own rows are reordered by dragging them. A
    "Remove Patch" button sits below the list.
*/
class PatchListBox : public KVListBox,
                     public juce::Button::Listener,
                     public juce::DragAndDropTarget,
                     public juce::ListBoxModel,
                     public PlayModel::Controller
{
public:
    PatchListBox (KVContext* context, const juce::String& name);
    ~PatchListBox() override;

    int getListType() const override                    { return listType; }

    /** The slot text of an entry: "(n) " for its 1-based slot in the user
        patches, "(-) " when no slot holds it.
    */
    juce::String getSlotText (const juce::String& entryName);

    juce::Button& getRemoveButton() noexcept            { return removeButton; }
    int getDropRow() const noexcept                     { return dropRow; }
    int getDragOriginRow() const noexcept               { return dragOriginRow; }
    DefaultDialogWindow* getNewSongWindow() const noexcept { return newSongWindow.getComponent(); }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    void listPlaced() override;
    void syncSelection() override;
    void buttonClicked (juce::Button*) override;
    void handleCommandMessage (int dialogNumber) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    RefPatchList* getSong();
    int rowUnder (juce::Point<int> position) const;
    void repaintDropRow (int row);
    bool isFromUserPatches (const SourceDetails&) const;

    KVTextButton removeButton;
    int dropRow = -1;
    int dragOriginRow = -1;
    int listType = songListType;
    juce::String pendingPatchName;
    // The window deletes itself when it closes.
    juce::Component::SafePointer<DefaultDialogWindow> newSongWindow;
    bool showCache = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchListBox)
};
