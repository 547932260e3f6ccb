#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dialog window of the host views: a framework-drawn title bar with a
    close button only, the program's background picture behind the content,
    and no alert sound when the user clicks outside it while it is modal.

    It deletes itself from its close button, and from the Escape key when it
    is not modal (a hidden non-modal window would never be shown again, since
    its openers only bring a kept window to front). When it is destroyed it
    posts its dialog number to its owner's handleCommandMessage, which so
    arrives after the window and any content it owned are gone.

    Show one with launchDialogWindow.
*/
class DefaultDialogWindow : public juce::DialogWindow
{
public:
    DefaultDialogWindow (const juce::String& title, juce::Colour backgroundColour,
                         juce::Component* owner, int dialogNumber);
    ~DefaultDialogWindow() override;

    void paint (juce::Graphics&) override;
    void inputAttemptWhenModal() override;
    void closeButtonPressed() override;

    int getDialogNumber() const noexcept                { return dialogNumber; }
    juce::Component* getOwner() const noexcept          { return owner.getComponent(); }

    /** The background picture shared by every dialog window (1080 x 675). */
    static juce::Image getBackgroundPicture();

    /** Where paint places copies of a picture of the given size in a window of
        the given size: from the left edge and from 24 pixels down, one copy per
        picture size, each stretched to the window's full size.
    */
    static juce::Array<juce::Rectangle<int>> pictureCopies (juce::Rectangle<int> window, int pictureWidth, int pictureHeight);

protected:
    bool escapeKeyPressed() override;

private:
    juce::Image backgroundPicture;
    const int dialogNumber;
    juce::Component::SafePointer<juce::Component> owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultDialogWindow)
};

/** Shows the content as a dialog in a DefaultDialogWindow, centred on the
    owner (on the screen when the owner is null) and sized to the content.
    Modal: the window enters the modal state without a callback and deletes
    itself when the state ends. Not modal: it is shown and takes the keyboard
    focus. The owner later hears the dialog number through
    handleCommandMessage. Never returns null.
*/
DefaultDialogWindow* launchDialogWindow (const juce::String& title, const juce::Colour& backgroundColour,
                                         juce::Component* owner, juce::Component* content,
                                         bool ownsContent, int dialogNumber, bool modal);
