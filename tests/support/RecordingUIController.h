#pragma once

#include "base/KVUIController.h"

/** A stand-in for the performance view: records the alerts, status texts
    and command words the program hands it and answers nothing itself.
*/
struct RecordingUIController : KVUIController
{
    void showInfoAlert (const juce::String& title, const juce::String& message, const juce::String&) override
    {
        alerts.add (title + ": " + message);
    }

    void showWarningAlert (const juce::String& title, const juce::String& message, const juce::String&) override
    {
        alerts.add (title + ": " + message);
    }

    void showAlert (const juce::String& message, const juce::String& title, const juce::String&,
                    const juce::String&, juce::Colour) override
    {
        alerts.add (title + ": " + message);
    }

    void setStatusText (const juce::String& text) override      { statusTexts.add (text); }
    void postMessage (const juce::String& commandWord) override { posted.add (commandWord); }

    juce::StringArray alerts, statusTexts, posted;
};
