/*
 * Asks for a song name and hands it to the play model. Each edit compares the text with the list
 * names of the model's songs, and "Save" is enabled while the text is neither empty nor taken.
 * Both buttons end by closing the dialog window.
 */
#include "SongSaveComponent.h"

#include "TypedNameField.h"

#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "play/PlayModel.h"

using namespace juce;

SongSaveComponent::SongSaveComponent (PlayModel* playModelToUse, const String& initialName)
    : playModel (playModelToUse)
{
    setSize (300, 100);

    label.setColour (Label::textColourId, Colour (0xffd3d3d3));
    label.setBounds (10, 10, 60, 20);

    TypedNameField::configure (nameField, this);
    const int fieldX = label.getRight() + 4;
    nameField.setBounds (fieldX, label.getY(), getWidth() - fieldX - 20, 20);
    // The listener is attached by now, so a suggested name that is already taken disables "Save"
    // as soon as the change is reported.
    nameField.setText (initialName, true);

    saveButton.setBounds (getWidth() / 2 - 65, getHeight() - 34, 60, 24);
    // A disabled button ignores its shortcut, so Return cannot get past the name check.
    saveButton.addShortcut (KeyPress (KeyPress::returnKey));
    cancelButton.setBounds (getWidth() / 2 + 5, getHeight() - 34, 60, 24);

    addAndMakeVisible (label);
    addAndMakeVisible (nameField);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);

    saveButton.addListener (this);
    cancelButton.addListener (this);
}

SongSaveComponent::~SongSaveComponent()
{
    nameField.removeListener (this);
}

void SongSaveComponent::paint (Graphics&)
{
    TypedNameField::keepFocus (nameField);
}

// With a song "Intro" in the list, "INTRO" counts as taken. Without a model or a song list there
// is nothing to clash with, and the name counts as new.
bool SongSaveComponent::isNewSongName (const String& name) const
{
    if (playModel == nullptr)
        return true;

    if (auto* songs = playModel->getSongs())
        for (auto* song : *songs)
            if (song->getListName().equalsIgnoreCase (name))
                return false;

    return true;
}

void SongSaveComponent::textEditorTextChanged (TextEditor& editor)
{
    const auto text = editor.getText();
    saveButton.setEnabled (text.isNotEmpty() && isNewSongName (text));
}

void SongSaveComponent::buttonClicked (Button* button)
{
    // The store writes the songs in either case and creates the song only
    // for a name that is neither one of its own lists' nor taken.
    if (button == &saveButton && playModel != nullptr)
        playModel->createSong (nameField.getText());

    if (auto* window = findParentComponentOfClass<DialogWindow>())
        window->closeButtonPressed();
}
