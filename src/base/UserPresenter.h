#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Everything that asks the user something or hands something to the desktop
    (modal alerts, file choosers, opening a web page) goes through the one
    installed presenter. The program uses JUCE's windows; tests install a
    presenter that answers from a script and records what was asked, so no
    headless test ever blocks in a modal loop.
*/
class UserPresenter
{
public:
    struct Question
    {
        juce::String title;
        juce::String message;
        juce::StringArray buttons;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        juce::Component* associatedComponent = nullptr;

        // Optional look of the window: a transparent colour keeps the default.
        juce::Colour outlineColour {}, backgroundColour {}, textColour {};

        // Optional look-and-feel of the window, kept alive while it is shown.
        std::shared_ptr<juce::LookAndFeel> lookAndFeel = nullptr;

        // Optional component shown below the buttons; the asker owns it and
        // keeps it alive until the question is answered or its handle dismissed.
        juce::Component* extraComponent = nullptr;

        // Indexes of the buttons that Return and Escape press, -1 for none.
        int returnButton = 0;
        int escapeButton = 1;

        // Optional progress bar (0 to 1) for a question that stays open while
        // the work goes on; the asker keeps the value alive while it is open.
        double* progress = nullptr;
    };

    /** A question left open while the program goes on (see open). Destroying
        it, or dismiss, closes the window without an answer.
    */
    class OpenQuestion
    {
    public:
        virtual ~OpenQuestion() = default;

        /** Closes the window; its answer callback is not called any more. */
        virtual void dismiss() = 0;

        /** Replaces the text shown while the question stays open. */
        virtual void setMessage (const juce::String&) {}
    };

    /** Receives the index of the button chosen, or -1 when the window was
        closed another way.
    */
    using AnswerCallback = std::function<void (int buttonIndex)>;

    struct FileQuestion
    {
        juce::String title;
        juce::File initialFileOrDirectory;
        juce::String patterns;              // e.g. "*.patches;*.kvlib"; empty means any file
        bool forSaving = false;
        bool warnAboutOverwriting = true;
    };

    virtual ~UserPresenter() = default;

    /** Shows a modal question and returns the index of the button chosen
        (0 for the first), or -1 when it was dismissed another way.
    */
    virtual int ask (const Question& question) = 0;

    /** Shows a modal question without waiting for it: the answer arrives later
        on the message thread, unless the returned handle is dismissed or
        destroyed first. The base asks through ask, after the caller has returned.
    */
    virtual std::unique_ptr<OpenQuestion> open (const Question& question, AnswerCallback onAnswer);

    /** Returns the chosen file, or juce::File() when the user cancelled. */
    virtual juce::File chooseFile (const FileQuestion& question) = 0;

    /** Opens a web page in the default browser. */
    virtual bool openInBrowser (const juce::URL& url) = 0;

    /** Shows a popup menu (at the target component when one is given, else at
        the mouse) and returns the id of the item chosen, 0 when none was.
    */
    virtual int chooseFromMenu (const juce::PopupMenu& menu, juce::Component* target);

    /** Whether the Ctrl key is held down now (developer menus appear only
        then).
    */
    virtual bool isCtrlKeyDown();

    /** Convenience: a message with a single button. */
    void tell (const juce::String& title, const juce::String& message,
               const juce::String& buttonText = "OK",
               juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon)
    {
        ask ({ title, message, { buttonText }, icon, nullptr });
    }

    /** The presenter in use: JUCE's windows unless a replacement is installed. */
    static UserPresenter& get();

    /** Installs a replacement (the caller keeps ownership); nullptr restores JUCE's. */
    static void install (UserPresenter* replacement);
};
