#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CommandClient;

/** Asks for one name pattern for every patch of the hardware patch list:
    "[n]" in it stands for each patch's slot number. "Ok" hands the pattern
    to the owner as "renamePatchesInSet"; both buttons then tell it
    "renamePatchesInSetComponentClosed", and the owner, which does the
    renaming, deletes this view.
*/
class RenamePatchesInSetComponent : public juce::Component,
                                    public juce::Button::Listener,
                                    public juce::TextEditor::Listener
{
public:
    explicit RenamePatchesInSetComponent (CommandClient* owner);
    ~RenamePatchesInSetComponent() override;

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    juce::TextEditor& getPatternEditor() noexcept   { return *patternEditor; }
    juce::Button& getOkButton() noexcept            { return *okButton; }
    juce::Button& getCancelButton() noexcept        { return *cancelButton; }
    juce::Label& getInstruction() noexcept          { return *instruction; }

private:
    CommandClient* owner = nullptr;
    std::unique_ptr<juce::Label> instruction;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextEditor> patternEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenamePatchesInSetComponent)
};
