#pragma once

#include "play/PlayModel.h"
#include "ui/look/KVTextButton.h"
#include "ui/look/PanelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;
class SongsItem;

/** The songs of the patch store as a tree, each song expandable to its
    patch names, with the buttons that create, rename and delete songs below
    it. A click on a song makes it the current list; patches dropped on a song
    go into it. The tree rebuilds its items whenever the play model
    broadcasts a change of its lists or of the current patch.
*/
class SongsTreeView : public juce::TreeView,
                      public juce::Button::Listener,
                      public juce::ChangeListener,
                      public PlayModel::Controller,
                      public juce::TextEditor::Listener
{
public:
    SongsTreeView (KVContext* context, const juce::String& name);
    ~SongsTreeView() override;

    /** Adds the frame to the parent, the tree 4 pixels inside it, then the buttons. */
    void addToParent (juce::Component& parent);

    /** Adds the three buttons to the tree's parent, below the tree. */
    void placeButtons();

    void updateButtons();
    void rebuild();

    /** Removes the song behind the progress alert. */
    void deleteSong (int songIndex);

    /** The client's current song, or -1 when its list index names none. */
    int getCurrentSongIndex() const;

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleCommandMessage (int commandId) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    juce::Button& getCreateButton() noexcept            { return createButton; }
    juce::Button& getDeleteButton() noexcept            { return deleteButton; }
    juce::Button& getRenameButton() noexcept            { return renameButton; }
    juce::TextEditor* getRenameEditor() const noexcept  { return renameEditor.get(); }
    juce::Component* getSongDialog() const noexcept     { return songDialog.getComponent(); }
    PanelComponent& getFrame() noexcept                 { return frame; }

private:
    void hideRenameEditor();

    PanelComponent frame;
    KVTextButton createButton { "Create Song", 0 };
    KVTextButton deleteButton { "Delete Song", 0 };
    KVTextButton renameButton { "Rename Song", 0 };
    KVContext* context = nullptr;
    std::unique_ptr<SongsItem> rootItem;
    // The window deletes itself when its modal state ends, so only a safe pointer is kept.
    juce::Component::SafePointer<juce::Component> songDialog;
    std::unique_ptr<juce::TextEditor> renameEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongsTreeView)
};
