#pragma once

#include "ui/library/lists/KVListBox.h"
#include "play/PlayModel.h"

/** A list box of one store list with the standard patch rows, built on
    KVListBox alone: it tracks the current entry of its list type, reports
    clicks at release and refreshes on the broadcaster it is given. Tests and
    the view harness use it to show what the base class does by itself.
*/
class PatchRowListBox : public KVListBox,
                        public juce::ListBoxModel,
                        public PlayModel::Controller
{
public:
    PatchRowListBox (KVContext* context, int listType, juce::ChangeBroadcaster& refreshedBy,
                     int frameHeight = 524, int frameExtraHeight = 0);
    ~PatchRowListBox() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void syncSelection() override;

    /** The row that syncSelection selected last, -1 before the first. */
    int getLastSyncedRow() const noexcept           { return lastSyncedRow; }

    /** Clicks reported so far, in order. */
    juce::Array<int> clickedRows;

private:
    bool isCurrentList();

    const int listType;
    juce::ChangeBroadcaster& broadcaster;
    int lastSyncedRow = -1;
};
