#pragma once

#include "KVListBox.h"
#include "play/PlayModel.h"

class CommandClient;

/** The user patches, one row per slot: a click plays the slot's patch, a
    press-and-move drags its name (into a song), a double click tells the
    owner "close". The patches and songs windows show it until the
    drag-and-copy user patches list takes its place (see UserPatchesList.h);
    it copies, renames and deletes nothing.
*/
class UserPatchesListBox : public KVListBox,
                           public juce::ListBoxModel,
                           public PlayModel::Controller
{
public:
    /** A list 300 x height, without a frame; the owner may be null. */
    UserPatchesListBox (CommandClient* owner, KVContext* context, int height, const juce::String& name);
    ~UserPatchesListBox() override;

    int getListType() const override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    void listPlaced() override                          { syncSelection(); }
    void syncSelection() override;

private:
    juce::String getSlotName (int row) const;

    CommandClient* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserPatchesListBox)
};
