#pragma once

#include <juce_graphics/juce_graphics.h>

/** A view that attaches itself to the processor's context to show what the
    models report: status text, alerts, progress and the unsaved-changes
    question. The running program attaches none; the host's performance view
    does, and detaches when it is destroyed.
*/
class KVUIController
{
public:
    virtual ~KVUIController() = default;

    virtual void setStatusText (const juce::String& text) = 0;

    virtual void showAlert (const juce::String& message, const juce::String& title,
                            const juce::String& buttonText, const juce::String& commandName,
                            juce::Colour outlineColour) = 0;

    virtual void showProgress (const juce::String& message, const juce::String& title,
                               const juce::String& buttonText, const juce::String& cancelCommandName,
                               juce::Colour outlineColour, int maximum) = 0;

    virtual void closeProgress() = 0;
    virtual void setProgress (int position) = 0;
    virtual void setProgressText (const juce::String& text) = 0;

    /** Asks about unsaved patch changes; the answer goes to the play model. */
    virtual void askAboutUnsavedChanges() = 0;

    /** A command for the view ("closePatchManager"). */
    virtual void handleViewCommand (const juce::String& name) = 0;
};
