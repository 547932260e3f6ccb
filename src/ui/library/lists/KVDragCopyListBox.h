#pragma once

#include "play/PlayModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVCommandClient;
class KVContext;
class Patch;

/** A slotted list of the patch store (the user patches or the hardware patch
    list), one row per slot, in which the user works with patches by hand.

    A click released over a row makes the slot's patch the current patch; a
    second release within 2000 ms and 8 pixels of an activation does nothing.
    The row menu renames a patch in place (the typed name is previewed on the
    foot controller's display) or deletes it from the user patches. Patches
    are dragged out by name and dropped in: a drop copies the patch into the
    slot under the pointer through the play model, and a refused copy is
    explained with an alert. Files dropped on the hardware list go to the
    owner for import.

    The rows are components (ListBoxItemField, or ListBoxItemTextEditor while
    a name is edited) that take the mouse themselves; the list's own selection
    is not drawn. The hardware list is greyed and ignores the mouse while the
    controller and the receiver are not both connected. Message thread only.
*/
class KVDragCopyListBox : public juce::ListBox,
                          public juce::ChangeListener,
                          public juce::DragAndDropTarget,
                          public juce::FileDragAndDropTarget,
                          public juce::ListBoxModel,
                          public PlayModel::Controller,
                          public juce::MultiTimer
{
public:
    /** The owner, which may be null, receives "close" and "importCsvFile"
        and supplies the undo manager of renames and copies.
    */
    KVDragCopyListBox (KVCommandClient* commandClient, KVContext* context, int height,
                       const juce::String& name, int listType);
    ~KVDragCopyListBox() override;

    /** Run by the owner once the list is in its window: as syncSelection. */
    virtual void listPlaced()                           { syncSelection(); }

    /** Follows the connection (hardware list) and selects the current entry
        when the list is the current one and the entry changed since the list
        selected a row last.
    */
    virtual void syncSelection();

    int getListType() const noexcept                    { return listType; }
    bool isListEnabled() const noexcept                 { return listEnabled; }
    int getDropRow() const noexcept                     { return dropRow; }
    int getPressedRow() const noexcept                  { return pressedRow; }
    int getClickedRow() const noexcept                  { return clickedRow; }
    int getLastSelectedRow() const noexcept             { return selectedRow; }
    bool isRenaming() const noexcept                    { return renaming; }
    int getRenameRow() const noexcept                   { return renameRow; }
    const juce::String& getEditText() const noexcept    { return editText; }

    /** The owner's undo manager; null without an owner. */
    juce::UndoManager* getUndoManager() const;

    /** The patch in the slot of that row, or null. */
    Patch* getRowPatch (int row) const;

    /** What the row shows as its name: the patch's displayed name, or "empty". */
    juce::String getRowName (int row) const;

    /** Whether the component is a library tree's patch row: a drag container
        of its own inside a tree view. Its drops count as from the current
        library (list type 7).
    */
    static bool isLibraryPatchRow (const juce::Component* component);

    //==============================================================================
    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    //==============================================================================
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Delete (user patches only) deletes the current entry; the arrows step
        the current patch. Every key also goes on to the parent.
    */
    bool keyPressed (const juce::KeyPress&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override {}
    juce::ScaledImage createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The end of a play-model operation this list controlled. */
    void uploadFinished() override;

    /** Timer 0: the typed name goes to the foot controller's display. */
    void timerCallback (int timerId) override;

    //==============================================================================
    /** Makes the row's patch the current patch (unless a sound is being
        imported) and ends a rename without storing it.
    */
    void activateRow (int row);

    /** Turns a row holding a patch into an editor of its displayed name. */
    void beginRename (int row, int listTypeOfRow);

    /** Stores the edited text as the patch's displayed name (undoably) and
        sends the patch to its hardware slot for the hardware list.
    */
    void commitRename();
    void cancelRename();

    /** Asks, then empties the slot; an empty slot is only logged. */
    void deleteRow (int row, int listTypeOfRow);

    /** "Rename Patch", and "Delete Patch" in the user patches, for the clicked row. */
    void showRowMenu();

    //==============================================================================
    // What the rows hand over.
    void rowPressed (int row, const juce::MouseEvent&);
    void rowMouseUp (int row, const juce::MouseEvent&);
    void paintRow (juce::Graphics&, int row, int width, int height);

    /** The editor's text after a typed key: kept, and previewed after 500 ms of quiet. */
    void editTextTyped (const juce::String& text);

    /** Return in the editor of that row. */
    void renameReturned (int row, const juce::String& text);

    //==============================================================================
    // juce::DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override {}
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray&) override     { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The characters a typed name may hold; at most this many of them. */
    static const char* const typedNameCharacters;
    static constexpr int maxTypedNameLength = 32;

    enum TimerIds { displayPreviewTimer = 0 };

private:
    int currentEntry() const;
    bool isControllerConnected() const;
    int sourceListTypeOf (const SourceDetails&);
    void setClickedRow (int row);
    void endRenameEditing();

    KVContext* context = nullptr;
    KVCommandClient* commandClient = nullptr;
    int dropRow = -1;
    int pressedRow = -1;
    const int listType;
    bool renaming = false;
    int renameRow = -1;
    int renameListType;
    KVDragCopyListBox* renameOwner = nullptr;
    juce::int64 lastActivationTime = 0;
    juce::Point<int> lastActivationPosition;
    bool listEnabled = true;
    int selectedRow = -1;
    int clickedRow = -1;
    bool dragging = false;
    juce::String editText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVDragCopyListBox)
};
