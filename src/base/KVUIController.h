#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class UnsavedAlertWindow;

/** The one user-interface object that shows the program's alerts, progress
    dialogs and status line and takes command words. The performance view
    implements it and registers itself with the processor's context while it
    exists; models and views reach it through the context, so they never
    depend on the performance view itself.

    Every body here is empty: a controller overrides what it shows.
*/
class KVUIController
{
public:
    virtual ~KVUIController() = default;

    /** The controller as a component (for centring dialogs and for its
        command manager); null when it has none.
    */
    virtual juce::Component* getComponent()                              { return nullptr; }

    /** The command manager of the controller's commands, through which other
        views invoke them; null when it has none.
    */
    virtual juce::ApplicationCommandManager* getCommandManager()         { return nullptr; }

    /** A modal informational alert; returns when it is dismissed. */
    virtual void showInfoAlert (const juce::String& title, const juce::String& message,
                                const juce::String& buttonText)           { juce::ignoreUnused (title, message, buttonText); }

    /** A modal warning alert; returns when it is dismissed. */
    virtual void showWarningAlert (const juce::String& title, const juce::String& message,
                                   const juce::String& buttonText)        { juce::ignoreUnused (title, message, buttonText); }

    /** A new unsaved-patch question; the caller owns it. */
    virtual UnsavedAlertWindow* createUnsavedAlertWindow()               { return nullptr; }

    /** The status line's text. */
    virtual void setStatusText (const juce::String& text)                { juce::ignoreUnused (text); }

    /** The program's alert dialog; its button sends the command word back
        through postMessage.
    */
    virtual void showAlert (const juce::String& message, const juce::String& title,
                            const juce::String& buttonText, const juce::String& commandWord,
                            juce::Colour borderColour)
    {
        juce::ignoreUnused (message, title, buttonText, commandWord, borderColour);
    }

    /** The alert dialog with a progress bar of the given maximum. */
    virtual void showProgressAlert (const juce::String& message, const juce::String& title,
                                    const juce::String& buttonText, const juce::String& commandWord,
                                    juce::Colour borderColour, int progressMaximum)
    {
        juce::ignoreUnused (message, title, buttonText, commandWord, borderColour, progressMaximum);
    }

    virtual void closeAlert()                                            {}

    /** Moves the progress bar of the open alert dialog. */
    virtual void setAlertProgress (int value)                            { juce::ignoreUnused (value); }

    /** Adds a line to the open alert dialog. */
    virtual void addAlertMessage (const juce::String& text)              { juce::ignoreUnused (text); }

    /** Hands over a command word, which the controller handles later on the
        message thread.
    */
    virtual void postMessage (const juce::String& commandWord)           { juce::ignoreUnused (commandWord); }
};
