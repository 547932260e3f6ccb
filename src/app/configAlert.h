#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The notice that the main window shows instead of the live interface when
    another running copy of the program holds the single-instance lock.
*/
class configAlert : public juce::Component
{
public:
    configAlert (const juce::String& title, const juce::String& message);

    void paint (juce::Graphics&) override;

    const juce::String& getTitle() const noexcept    { return title; }
    const juce::String& getMessage() const noexcept  { return message; }
    const juce::Path& getWarningSign() const noexcept { return warningSign; }

private:
    juce::String message, title;
    juce::Path warningSign;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (configAlert)
};
