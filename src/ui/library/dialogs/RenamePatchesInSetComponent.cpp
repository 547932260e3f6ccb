/*
 * Builds a fixed-size view by hand and turns its button clicks into commands for the owner. "Ok"
 * sends the pattern first and the closing command second; "Cancel" sends just the closing command.
 * The child components are created in the constructor and used later without null checks, so they
 * have to exist for the view's whole life.
 */
#include "RenamePatchesInSetComponent.h"

#include "TypedNameField.h"

#include "ui/library/CommandClient.h"

using namespace juce;

RenamePatchesInSetComponent::RenamePatchesInSetComponent (CommandClient* ownerToTell)
    : owner (ownerToTell)
{
    setSize (450, 115);

    instruction = std::make_unique<Label> ("new label",
                                           "Enter a name with '[n]' for the location of the patch number in the name.  ");
    addAndMakeVisible (*instruction);
    instruction->setFont (Font (15.0f, Font::plain));
    instruction->setJustificationType (Justification::centred);
    instruction->setEditable (false, false, false);
    instruction->setColour (Label::textColourId, Colour (0xffffffff));
    instruction->setColour (TextEditor::textColourId, Colour (0xffffffff));
    instruction->setColour (TextEditor::backgroundColourId, Colour (0x00000000));
    instruction->setBounds (10, 10, 430, 24);

    // "[" and "]" cannot be typed: the pre-filled "[n]" is set past the
    // field's rules, to be kept or deleted.
    patternEditor = std::make_unique<TextEditor> ("new editor");
    TypedNameField::configure (*patternEditor, this);
    // configure has just cleared the field's name, so it is given again.
    patternEditor->setName ("new editor");
    patternEditor->setBounds (10, 44, 430, 24);
    patternEditor->setText ("[n]", true);
    addAndMakeVisible (*patternEditor);

    okButton = std::make_unique<TextButton> ("new button");
    okButton->setButtonText ("Ok");
    addAndMakeVisible (*okButton);
    okButton->addListener (this);
    okButton->setBounds (62, 78, 100, 24);

    cancelButton = std::make_unique<TextButton> ("new button");
    cancelButton->setButtonText ("Cancel");
    addAndMakeVisible (*cancelButton);
    cancelButton->addListener (this);
    cancelButton->setBounds (286, 78, 100, 24);
}

RenamePatchesInSetComponent::~RenamePatchesInSetComponent()
{
    // The listener must come off while the editor still exists; the pointers are cleared right
    // after.
    patternEditor->removeListener (this);

    instruction = nullptr;
    okButton = nullptr;
    cancelButton = nullptr;
    patternEditor = nullptr;

    setLookAndFeel (nullptr);
}

void RenamePatchesInSetComponent::paint (Graphics& g)
{
    g.fillAll (Colour (0xff000000));
}

void RenamePatchesInSetComponent::buttonClicked (Button* button)
{
    // Without an owner a click does nothing at all, since closing the view is the owner's work
    // too.
    if (owner == nullptr || (button != okButton.get() && button != cancelButton.get()))
        return;

    if (button == okButton.get())
        owner->handleCommand ("renamePatchesInSet", patternEditor->getText());

    // This has to stay the last statement: the owner deletes the view in response, so no member
    // may be touched after it.
    owner->handleCommand ("renamePatchesInSetComponentClosed", {});
}
