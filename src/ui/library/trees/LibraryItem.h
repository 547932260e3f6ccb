#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlayModel;
class RefPatchList;
class LibraryTreeView;

/** A library of the library tree: a click makes it the current list; a right
    or Ctrl click offers to uninstall it (never the factory library). Its
    open state is kept in the library's own open flag.
*/
class LibraryItem : public juce::TreeViewItem
{
public:
    LibraryItem (int libraryIndex, PlayModel* playModel, juce::OwnedArray<RefPatchList>& libraries, LibraryTreeView* tree);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    bool canBeSelected() const override                 { return true; }
    void itemOpennessChanged (bool isNowOpen) override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int) override   {}

    int getLibraryIndex() const noexcept                { return libraryIndex; }

    /** The file an uninstall deletes: in the folder, the library's name with
        ".kvlib", else with ".patches"; each tried as it is and then made a
        legal file name, and only where it lies directly in the folder. An
        empty File when there is none.
    */
    static juce::File findLibraryFile (const juce::File& folder, const juce::String& libraryName);

private:
    RefPatchList* getLibrary() const;

    /** Asks first; then closes the patch manager and removes the library and its file. */
    void offerUninstall (const juce::String& libraryName);
    void uninstall (const juce::String& libraryName);

    int libraryIndex;
    PlayModel* playModel;
    juce::OwnedArray<RefPatchList>& libraries;
    LibraryTreeView* tree;
};
