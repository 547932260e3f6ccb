#pragma once

#include "KVListBox.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

/** The factory patches; clicking a row plays it and its rows can be dragged
    (by name) into the user patches.
*/
class FactoryPatchListBox : public KVListBox,
                            public juce::ListBoxModel,
                            public PlayModel::Controller
{
public:
    FactoryPatchListBox (KVContext* context, const juce::String& name);
    ~FactoryPatchListBox() override;

    int getListType() const override                    { return listType; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    void syncSelection() override;

    /** Runs the close button of the dialog window that shows the component;
        nothing when it is not in a dialog window.
    */
    static void closeEnclosingDialogWindow (juce::Component& component);

protected:
    FactoryPatchListBox (KVContext* context, const juce::String& name, int listTypeToShow);

    int listType = factoryListType;
    int lastSelectedRow = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactoryPatchListBox)
};
