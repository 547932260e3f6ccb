#pragma once

#include "play/PlayModel.h"
#include "ui/look/PanelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;
class LibrariesItem;

/** The installed patch libraries as a tree, each expandable to its patch
    names. A click on a library makes it the current list, a click on a
    patch row selects that patch, and patch rows are dragged out onto the
    user and hardware lists. A right or Ctrl click on a library offers to
    uninstall it. The tree rebuilds its items whenever the play model
    broadcasts a change of its lists or of the current patch.
*/
class LibraryTreeView : public juce::TreeView,
                        public juce::Button::Listener,
                        public juce::ChangeListener,
                        public PlayModel::Controller
{
public:
    LibraryTreeView (KVContext* context, const juce::String& name);
    ~LibraryTreeView() override;

    void rebuild();

    /** Scrolls the current patch's row of the current library into view,
        with the rows before and after it. The rows must have been laid out
        (the tree does that asynchronously after a rebuild).
    */
    void revealCurrentPatch();

    /** Queues the switch to that library as the current list. */
    void selectLibrary (int libraryIndex);

    /** Up and Down step the current patch; true when the key was one of them. */
    static bool stepPatchForKey (PlayModel& playModel, const juce::KeyPress& key);

    void setRowHeight (int height) noexcept             { rowHeight = height; }
    void setRowWidth (int width) noexcept               { rowWidth = width; }
    int getRowHeight() const noexcept                   { return rowHeight; }
    int getRowWidth() const noexcept                    { return rowWidth; }

    KVContext* getContext() const noexcept              { return context; }
    PanelComponent& getFrame() noexcept                 { return frame; }

    void buttonClicked (juce::Button*) override         {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    PanelComponent frame;
    KVContext* context = nullptr;
    std::unique_ptr<LibrariesItem> rootItem;
    int rowHeight = 24;
    int rowWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTreeView)
};
