/*
 * Copies the current patch under a typed name and gives the copy a slot in one list. The picker
 * reports the chosen slot through handleCommand, and canSave decides from name, slot and free room
 * whether Save is enabled. A save runs from buttonClicked through duplicate to uploadFinished,
 * which the play model may also call while patches load. saveState tells those calls apart: at 1
 * the slot is still to be assigned, at 0 the next call closes the dialog. Since loading can delete
 * the dialog, the steps after it check a SafePointer or use local pointers.
 */
#include "PatchSaveAsComponent.h"

#include "TypedNameField.h"

#include "base/KVLog.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"

using namespace juce;

PatchSaveAsComponent::PatchSaveAsComponent (KVContext* context, const String& initialName, int type)
    : picker (context, this, type, "listItemSelected"),
      listType (type)
{
    playModel = context != nullptr ? context->getPlayModel() : nullptr;

    // The cast gives null when the list is missing or of another kind; no slot is then preselected
    // and saving needs one picked by hand.
    if (playModel != nullptr)
        if (auto* store = playModel->getPatchStore())
            targetList = dynamic_cast<SlottedRefPatchList*> (store->getList (listType, playModel->getStoreClient()));

    auto name = initialName;

    if (name.isEmpty() && playModel != nullptr)
        if (auto* current = playModel->getCurrentPatch())
            name = current->getDisplayedName();

    setSize (320, 360);

    nameLabel.setColour (Label::textColourId, Colour (0xffd3d3d3));
    nameLabel.setJustificationType (Justification::centredRight);
    nameLabel.setBounds (10, 10, 50, 20);
    addAndMakeVisible (nameLabel);

    TypedNameField::configure (nameField, this);
    nameField.setBounds (70, 10, 240, 20);
    nameField.setText (name, true);
    addAndMakeVisible (nameField);

    saveToLabel.setColour (Label::textColourId, Colour (0xffd3d3d3));
    saveToLabel.setBounds (10, 40, 300, 20);
    addAndMakeVisible (saveToLabel);

    picker.setBounds (10, 70, 300, 246);
    addAndMakeVisible (picker);

    // The first free slot is offered: selecting it tells this view.
    picker.handleAsyncUpdate();

    if (targetList != nullptr)
        if (const int freeSlot = targetList->firstFreeSlot(); freeSlot >= 0)
            picker.selectRow (freeSlot, false, true);

    saveButton.setBounds (100, 326, 60, 24);
    saveButton.addListener (this);
    saveButton.addShortcut (KeyPress (KeyPress::returnKey));
    addAndMakeVisible (saveButton);

    cancelButton.setBounds (165, 326, 60, 24);
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);

    // A list without a free slot takes a copy only into a chosen slot.
    hasRoom = targetList != nullptr && targetList->firstFreeSlot() >= 0;
    // canSave reads hasRoom, so the button is set again now that it is known.
    updateSaveButton();
}

PatchSaveAsComponent::~PatchSaveAsComponent()
{
    // Unregisters only itself, so that the play model keeps no pointer to a deleted dialog and
    // another controller stays in place.
    if (playModel != nullptr && playModel->getUploadController() == this)
        playModel->setUploadController (nullptr);

    nameField.removeListener (this);
}

//==============================================================================
bool PatchSaveAsComponent::canSave() const
{
    // A slot of -1 means none chosen. With a full list a name alone is not enough, but a name and
    // slot 3 are.
    return nameField.getText().isNotEmpty() && (selectedSlot != -1 || hasRoom);
}

void PatchSaveAsComponent::updateSaveButton()
{
    saveButton.setEnabled (canSave());
}

void PatchSaveAsComponent::paint (Graphics&)
{
    TypedNameField::keepFocus (nameField);
    updateSaveButton();
}

void PatchSaveAsComponent::textEditorTextChanged (TextEditor&)
{
    updateSaveButton();
    // Triggered rather than called, so quick keystrokes can share one later update.
    picker.triggerAsyncUpdate();
}

void PatchSaveAsComponent::handleCommand (String command, String argument)
{
    if (command == "listItemSelected")
    {
        selectedSlot = argument.getIntValue();
        updateSaveButton();
    }
}

//==============================================================================
void PatchSaveAsComponent::buttonClicked (Button* button)
{
    dialogWindow = findParentComponentOfClass<DialogWindow>();

    if (button != &saveButton)
    {
        closeWindow();
        return;
    }

    if (playModel == nullptr)
        return;

    // The name is fixed here because the later steps find the copy by it, even if the field
    // changes meanwhile.
    saveName = nameField.getText();
    saveState = 1;

    auto* current = playModel->getCurrentPatch();

    // Copying may load a patch, whose end the play model reports here; the
    // dialog may be gone after it.
    SafePointer<Component> self (this);
    duplicate (current != nullptr ? current->getName() : String());

    if (self == nullptr)
        return;

    // Finds nothing when no copy was made; assignSlot then logs that and leaves the slots alone.
    if (auto* copy = playModel->findPatchByName (saveName))
        copy->setDisplayedName (nameField.getText());

    uploadFinished();
}

void PatchSaveAsComponent::duplicate (const String& sourceName)
{
    // Held in locals because reloadPatchSounds may end with this dialog deleted; what follows it
    // reads no member.
    auto* context = playModel->getContext();
    auto* store = playModel->getPatchStore();

    // Registered before any step that may load a patch, so that the report of its end reaches
    // uploadFinished.
    playModel->setUploadController (this);

    if (context != nullptr)
        context->showProgressAlert ("Please wait..", "Duplicating patch", "Close", "closeAlert", Colour (0xff008000), 1);

    // Editors let go of the patch before it is copied.
    playModel->preSwitchBroadcaster.sendSynchronousChangeMessage();

    auto* source = sourceName.isNotEmpty() ? playModel->findPatchByName (sourceName) : nullptr;

    // The current patch object takes precedence over the one found by name, and the comparison
    // ignores case.
    if (auto* current = playModel->getCurrentPatch(); current != nullptr && current->getName().equalsIgnoreCase (sourceName))
        source = current;

    if (store != nullptr)
    {
        store->duplicatePatch (source, saveName, playModel->getStoreClient());

        if (source != nullptr)
        {
            if (! source->allSoundsLoaded())
                playModel->reloadPatchSounds (source);

            store->saveMasterList (false);
        }
        else if (store->hasAtMostOneClient())
        {
            store->saveMasterList (false);
        }
    }

    if (context != nullptr)
        context->closeAlert();
}

void PatchSaveAsComponent::uploadFinished()
{
    if (saveState == 1)
    {
        if (! canSave())
            return;

        // Cleared before assignSlot, whose patch selection can call back into this method: that
        // nested call must close the dialog, not assign a slot a second time.
        saveState = 0;
        assignSlot();
        return;
    }

    if (saveState == 0)
    {
        if (playModel != nullptr)
        {
            if (auto* context = playModel->getContext())
                context->closeAlert();

            if (playModel->getUploadController() == this)
                playModel->setUploadController (nullptr);
        }

        closeWindow();
    }
}

void PatchSaveAsComponent::assignSlot()
{
    // Without a copy there is nothing to give a slot: a slot named after no
    // stored patch would look empty without being free.
    if (playModel->findPatchByName (saveName) == nullptr)
    {
        logWithTimestamp ("Save As New Patch: no patch was copied for \"" + saveName + "\"; no slot assigned");
        return;
    }

    // With no slot chosen the store places the name itself, which canSave allows only if the list
    // had a free slot when the dialog opened.
    if (selectedSlot == -1)
    {
        if (auto* store = playModel->getPatchStore())
            store->assignSlots (listType, StringArray (saveName));
    }
    else
    {
        playModel->assignPatchToSlot (listType, saveName, selectedSlot);
    }

    // Selecting a patch may load it, and the play model then reports to this
    // dialog, which closes.
    SafePointer<Component> self (this);
    playModel->selectLastHardwarePatch();

    if (self == nullptr)
        return;

    if (playModel->findPatchByName (saveName) != nullptr)
        playModel->sendCurrentPatchToDevice();
}

void PatchSaveAsComponent::closeWindow()
{
    // uploadFinished can arrive without a button click having stored the window, so it is looked
    // up here too.
    if (dialogWindow == nullptr)
        dialogWindow = findParentComponentOfClass<DialogWindow>();

    // The window deletes itself and this view with it.
    if (auto* window = dialogWindow)
        window->closeButtonPressed();
}
