#pragma once

#include "ui/look/KVTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PlayModel;

/** The "Save User Patch" / "Save Hardware Patch" dialog's content. "Save"
    gives the current patch the typed name and stores it (sending it to its
    hardware slot while the hardware list is current); the save-as-new button
    only marks that the opener should go on with saving a new patch, which
    the opener reads with wantsSaveAsNew and getEnteredName once the dialog
    has closed. Every button closes the dialog window.
*/
class PatchSaveComponent : public juce::Component,
                           public juce::Button::Listener,
                           public juce::TextEditor::Listener
{
public:
    explicit PatchSaveComponent (PlayModel* playModel);
    ~PatchSaveComponent() override;

    bool wantsSaveAsNew() const noexcept                { return saveAsNew; }
    juce::String getEnteredName() const                 { return nameField.getText(); }

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    juce::TextEditor& getNameField() noexcept           { return nameField; }
    juce::Button& getSaveButton() noexcept              { return saveButton; }
    juce::Button& getSaveAsNewButton() noexcept         { return saveAsNewButton; }
    juce::Button& getCancelButton() noexcept            { return cancelButton; }

private:
    void renameCurrentPatch (const juce::String& text);

    KVTextButton cancelButton { "Cancel", 2 };
    juce::TextEditor nameField;
    juce::String initialName;
    PlayModel* playModel = nullptr;
    juce::Label label { {}, "Name:" };
    KVTextButton saveAsNewButton { {}, 2 };
    KVTextButton saveButton { "Save", 2 };
    bool saveAsNew = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSaveComponent)
};
