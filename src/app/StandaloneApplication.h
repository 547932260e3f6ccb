#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object. */
class standaloneApplication : public juce::JUCEApplication
{
public:
    standaloneApplication() = default;

    const juce::String getApplicationName() override    { return KV_APP_NAME; }
    const juce::String getApplicationVersion() override { return KV_APP_VERSION; }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

private:
    std::unique_ptr<juce::DocumentWindow> mainWindow;
};
