/*
 * Turns the keys typed into a row's rename editor into calls on the owning list, which receives
 * the text or the cancellation.
 */
#include "ListBoxItemTextEditor.h"
#include "KVDragCopyListBox.h"

ListBoxItemTextEditor::ListBoxItemTextEditor (KVDragCopyListBox& o, int r)
    : juce::TextEditor ("listItemEditor_"),
      owner (o),
      row (r)
{
}

bool ListBoxItemTextEditor::keyPressed (const juce::KeyPress& key)
{
    // Both end the editing, which deletes this editor: return at once.
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        owner.renameReturned (row, getText());
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        owner.cancelRename();
        return true;
    }

    // The base class handles the key first, so getText() below already includes the typed change.
    const bool used = juce::TextEditor::keyPressed (key);
    owner.editTextTyped (getText());
    return used;
}
