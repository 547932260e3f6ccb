/*
 * Passes a row's painting and mouse events on to the list that owns it, so the component covering
 * the row holds little more than its row number.
 */
#include "ListBoxItemField.h"
#include "KVDragCopyListBox.h"

ListBoxItemField::ListBoxItemField (KVDragCopyListBox& o, int r)
    : owner (o), row (r)
{
}

void ListBoxItemField::mouseDown (const juce::MouseEvent& e)     { owner.rowPressed (row, e); }
// The list works in its own coordinates, so the event is converted from this component's space
// first.
void ListBoxItemField::mouseDrag (const juce::MouseEvent& e)     { owner.mouseDrag (e.getEventRelativeTo (&owner)); }
void ListBoxItemField::mouseUp (const juce::MouseEvent& e)       { owner.rowMouseUp (row, e); }

void ListBoxItemField::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (owner.isListEnabled())
        owner.mouseDoubleClick (e.getEventRelativeTo (&owner));
}

void ListBoxItemField::paint (juce::Graphics& g)
{
    owner.paintRow (g, row, getWidth(), getHeight());
}

bool ListBoxItemField::keyPressed (const juce::KeyPress& key)
{
    return key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::escapeKey);
}
