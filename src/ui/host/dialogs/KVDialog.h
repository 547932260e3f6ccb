#pragma once

#include "AlertLogListBox.h"
#include "ui/look/KVDialogLookAndFeel.h"

#include <atomic>
#include <functional>
#include <memory>

class KVContext;

/** The program's own message box: a title, a message, a log of messages that
    shows once it holds two lines, an optional progress bar and up to three
    buttons. Each button hands a command word of the opener's choice to the
    user-interface controller registered with the context; the box never
    closes itself, the receiver of the words decides. When it is destroyed
    it hands over "kvDialogClosed" the same way.

    Its height follows what it shows: 145 pixels for the title and message
    alone, 50 more for the progress bar, 100 more for the log.

    The setters may be called from any thread. The values are kept under a
    lock and reach the components on the message thread: the title and the
    progress through the asynchronous update, the others (which change the
    log and the buttons) as calls posted there when they come from another
    thread.
*/
class KVDialog : public juce::Component,
                 private juce::Button::Listener,
                 private juce::AsyncUpdater
{
public:
    KVDialog (KVContext* context, const juce::String& title, const juce::String& message);
    ~KVDialog() override;

    void setTitle (const juce::String& text);

    /** The message; the log is cleared and keeps it as its only line. */
    void setMessage (const juce::String& text);

    /** The message; the text is also appended to the log. */
    void addMessage (const juce::String& text);

    /** An empty text hides the button (keeping its old text); the word is
        what a click hands to the controller.
    */
    void setLeftButton (const juce::String& text, const juce::String& commandWord);
    void setMiddleButton (const juce::String& text, const juce::String& commandWord);
    void setRightButton (const juce::String& text, const juce::String& commandWord);

    /** A maximum of 0 or 1 hides the progress bar. */
    void setProgressMaximum (int maximum);
    void setProgress (int value);

    /** The colour of the window border its look-and-feel draws. */
    void setBorderColour (juce::Colour colour);

    /** Applies the values to the components on the message thread. */
    void refresh();

    /** What the progress bar shows (0 to 1). */
    double getProgressFraction() const noexcept            { return progressFraction; }

    AlertLogListBox& getLogList() noexcept                 { return *logList; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void handleAsyncUpdate() override;

    void setButton (juce::TextButton& button, juce::String& word,
                    const juce::String& text, const juce::String& commandWord);

    /** Runs the change at once on the message thread; from any other thread
        it is posted there, and dropped when the dialog has gone by then.
    */
    void onMessageThread (std::function<void()> change);

    /** The dialog's background drags the window it sits in. */
    void passToParent (const juce::MouseEvent&, void (juce::Component::*) (const juce::MouseEvent&));

    void post (const juce::String& commandWord);

    KVContext* const context;

    juce::CriticalSection lock;
    juce::String message, title;
    juce::String leftWord, middleWord, rightWord;
    int progressValue = 0;
    int progressMaximum = 100;
    int appliedMaximum = 100;
    double progressFraction = 0.0;   // the progress bar reads this

    KVDialogLookAndFeel ownLookAndFeel;

    std::unique_ptr<juce::TextButton> leftButton;
    std::unique_ptr<AlertLogListBox> logList;
    std::unique_ptr<juce::Label> messageLabel;
    std::unique_ptr<juce::TextButton> middleButton;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::TextButton> rightButton;
    std::unique_ptr<juce::Label> titleLabel;

    // Calls posted from other threads find it false once the dialog is gone.
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVDialog)
};
