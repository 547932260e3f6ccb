/*
 * Edits the current patch's displayed name in one field and reports the user's choice. The field
 * starts with the name now shown, and each edit decides anew whether "Save" is enabled, from the
 * text and the type of the list the play model is in. "Save" renames first and sends afterwards,
 * and the save-as-new button just sets a flag. All buttons then run the same closing step.
 */
#include "PatchSaveComponent.h"

#include "TypedNameField.h"

#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

using namespace juce;

namespace
{
    /** The lists whose entries the user saves in place: the user patches, the
        current song and the hardware patches.
    */
    bool canSaveInPlace (int listType)
    {
        return listType == favoritesListType || listType == songListType || listType == rk4ListType;
    }
}

PatchSaveComponent::PatchSaveComponent (PlayModel* playModelToUse)
    : playModel (playModelToUse)
{
    // With no model or no current patch the field starts empty.
    if (auto* current = playModel != nullptr ? playModel->getCurrentPatch() : nullptr)
        initialName = current->getDisplayedName();

    setSize (320, 100);

    label.setColour (Label::textColourId, Colour (0xffd3d3d3));
    label.setJustificationType (Justification::centredRight);
    label.setBounds (10, 10, 50, 20);

    TypedNameField::configure (nameField, this);
    nameField.setBounds (label.getRight(), label.getY(), getWidth() - label.getRight() - 20, 20);
    nameField.setWantsKeyboardFocus (true);
    // The listener is already attached, so setting a name that is not empty also runs
    // textEditorTextChanged and gives "Save" its first state.
    nameField.setText (initialName, true);

    const bool hardwareListCurrent = playModel != nullptr && playModel->getClientListType() == rk4ListType;
    // The buttons and their gaps take 60 + 10 + 160 + 10 + 60 = 300, which leaves 10 at each side
    // of the 320 wide dialog.
    const int left = (getWidth() - 300) / 2;

    saveButton.setBounds (left, getHeight() - 34, 60, 24);
    saveAsNewButton.setButtonText (hardwareListCurrent ? "Save as new HW patch" : "Save as new user patch");
    saveAsNewButton.setBounds (left + 70, getHeight() - 34, 160, 24);
    // Return stands for save-as-new, not for "Save"; the name field lets the key through.
    saveAsNewButton.addShortcut (KeyPress (KeyPress::returnKey));
    cancelButton.setBounds (left + 240, getHeight() - 34, 60, 24);

    addAndMakeVisible (label);
    addAndMakeVisible (nameField);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (saveAsNewButton);
    addAndMakeVisible (cancelButton);

    saveButton.addListener (this);
    saveAsNewButton.addListener (this);
    cancelButton.addListener (this);
}

PatchSaveComponent::~PatchSaveComponent()
{
    nameField.removeListener (this);
}

void PatchSaveComponent::paint (Graphics&)
{
    TypedNameField::keepFocus (nameField);
}

void PatchSaveComponent::textEditorTextChanged (TextEditor& editor)
{
    // A typed name is not enough: while the factory list is current, for example, "Save" stays
    // disabled.
    saveButton.setEnabled (editor.getText().isNotEmpty()
                           && playModel != nullptr && canSaveInPlace (playModel->getClientListType()));
}

// Uses playModel unchecked, so the caller must have tested it, as buttonClicked does. The text is
// compared with the patch's name, not its displayed name, and letter case is ignored.
void PatchSaveComponent::renameCurrentPatch (const String& text)
{
    auto* current = playModel->getCurrentPatch();

    // A patch no list names is not the user's to rename here.
    if (current != nullptr && ! text.equalsIgnoreCase (current->getName()) && current->getNumReferenceNames() > 0)
        playModel->setCurrentPatchDisplayedName (text);
}

void PatchSaveComponent::buttonClicked (Button* button)
{
    if (button == &saveAsNewButton)
        saveAsNew = true;

    if (button == &saveButton && playModel != nullptr)
    {
        // The name is set before sending, so the patch that goes out already carries it.
        renameCurrentPatch (nameField.getText());
        playModel->sendCurrentPatchToDevice();
    }

    if (auto* window = findParentComponentOfClass<DialogWindow>())
        window->closeButtonPressed();
}
