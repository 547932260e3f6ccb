#pragma once

#include "ui/look/KVTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PlayModel;

/** The "New Song" dialog's content: a name for a new, empty song. "Save" is
    offered only for a name no song has yet (in any letter case); the names of
    the store's own lists are refused quietly. Either button closes the
    dialog window that shows it.
*/
class SongSaveComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener
{
public:
    SongSaveComponent (PlayModel* playModel, const juce::String& initialName);
    ~SongSaveComponent() override;

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    juce::TextEditor& getNameField() noexcept           { return nameField; }
    juce::Button& getSaveButton() noexcept              { return saveButton; }
    juce::Button& getCancelButton() noexcept            { return cancelButton; }

private:
    bool isNewSongName (const juce::String& name) const;

    KVTextButton cancelButton { "Cancel", 2 };
    juce::TextEditor nameField;
    PlayModel* playModel = nullptr;
    juce::Label label { {}, "Save as:" };
    KVTextButton saveButton { "Save", 2 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongSaveComponent)
};
