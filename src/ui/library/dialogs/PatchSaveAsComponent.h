#pragma once

#include "play/PlayModel.h"
#include "ui/look/KVTextButton.h"
#include "ui/library/CommandClient.h"
#include "ui/library/lists/PatchPickerListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;
class SlottedRefPatchList;

/** The "Save As New Patch" dialog's content: stores a copy of the current
    patch under a fresh copy name made from the typed name, shows the typed
    name as the copy's displayed name and puts the copy into a slot of the
    user patches or of the hardware patch list: the slot chosen in the
    picker, or else the list's first free slot.

    While the copy is made the dialog is the play model's operation
    controller. The slot is given at the first uploadFinished after "Save"
    (the play model's, when copying loads a patch, or the dialog's own call
    right after copying); the next one closes the dialog.
*/
class PatchSaveAsComponent : public juce::Component,
                             public juce::Button::Listener,
                             public PlayModel::Controller,
                             public juce::TextEditor::Listener,
                             public CommandClient
{
public:
    /** listType is 2 (user patches) or 6 (hardware patch list). */
    PatchSaveAsComponent (KVContext* context, const juce::String& initialName, int listType);
    ~PatchSaveAsComponent() override;

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    /** The play model's operation ended (also called by the dialog itself). */
    void uploadFinished() override;

    void textEditorTextChanged (juce::TextEditor&) override;

    /** "listItemSelected" from the picker, with the slot number. */
    void handleCommand (juce::String command, juce::String argument) override;

    juce::TextEditor& getNameField() noexcept           { return nameField; }
    juce::Button& getSaveButton() noexcept              { return saveButton; }
    juce::Button& getCancelButton() noexcept            { return cancelButton; }
    PatchPickerListBox& getPicker() noexcept            { return picker; }
    int getSelectedSlot() const noexcept                { return selectedSlot; }
    const juce::String& getSaveName() const noexcept    { return saveName; }
    int getListType() const noexcept                    { return listType; }

private:
    bool canSave() const;
    void updateSaveButton();
    void duplicate (const juce::String& sourceName);
    void assignSlot();
    void closeWindow();

    int saveState = 0;   // 1 from "Save" until the slot is given
    KVTextButton cancelButton { "Cancel", 2 };
    PatchPickerListBox picker;
    int selectedSlot = -1;
    juce::TextEditor nameField;
    juce::String saveName;
    juce::DialogWindow* dialogWindow = nullptr;
    juce::Label nameLabel { {}, "Name:" };
    KVTextButton saveButton { "Save", 2 };
    juce::Label saveToLabel { {}, "Save to:" };
    bool hasRoom = true;
    int listType = 2;
    SlottedRefPatchList* targetList = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSaveAsComponent)
};
