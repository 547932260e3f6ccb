/*
 * Puts questions, file choosers, menus and browser links to the user through JUCE. Callers reach
 * the presenter through get, which returns the installed replacement or else a built-in one made
 * on first use. The modal calls block until the user answers; where modal loops are compiled out
 * they return at once with the value that stands for no choice.
 */
#include "UserPresenter.h"

#include <atomic>

namespace
{
    class JucePresenter final : public UserPresenter
    {
    public:
        int ask (const Question& question) override
        {
           #if JUCE_MODAL_LOOPS_PERMITTED
            juce::AlertWindow window (question.title, question.message, question.icon, question.associatedComponent);

            for (int i = 0; i < question.buttons.size(); ++i)
            {
                // Return belongs to the first button, even if escapeButton is 0. For "Yes" and
                // "Cancel" with escapeButton 1, "Yes" gets id 1 and Return, "Cancel" id 2 and
                // Escape.
                auto key1 = i == 0 ? juce::KeyPress (juce::KeyPress::returnKey)
                                   : (i == question.escapeButton ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());
                window.addButton (question.buttons[i], i + 1, key1);
            }

            // Without this, a question with no buttons would offer nothing to click.
            if (question.buttons.isEmpty())
                window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

            auto setIfGiven = [&window] (int id, juce::Colour colour)
            {
                // A fully transparent colour means that none was given, and the look-and-feel's
                // own colour stays.
                if (! colour.isTransparent())
                    window.setColour (id, colour);
            };

            setIfGiven (juce::AlertWindow::outlineColourId, question.outlineColour);
            setIfGiven (juce::AlertWindow::backgroundColourId, question.backgroundColour);
            setIfGiven (juce::AlertWindow::textColourId, question.textColour);

            // The window does not own this component, so the caller must keep it alive until the
            // call returns.
            if (question.extraComponent != nullptr)
                window.addCustomComponent (question.extraComponent);

            // JUCE returns 0 when the window is dismissed without a button, which is why ids start
            // at 1; the caller gets -1 for that and 0 for the first button.
            return window.runModalLoop() - 1;
           #else
            juce::ignoreUnused (question);
            return -1;
           #endif
        }

        juce::File chooseFile (const FileQuestion& question) override
        {
           #if JUCE_MODAL_LOOPS_PERMITTED
            juce::FileChooser chooser (question.title, question.initialFileOrDirectory, question.patterns);

            if (question.forSaving ? chooser.browseForFileToSave (question.warnAboutOverwriting)
                                   : chooser.browseForFileToOpen())
                return chooser.getResult();
           #else
            juce::ignoreUnused (question);
           #endif
            // An empty file tells the caller that the user cancelled.
            return {};
        }

        bool openInBrowser (const juce::URL& url) override
        {
            return url.launchInDefaultBrowser();
        }
    };

    std::atomic<UserPresenter*> installedPresenter { nullptr };
}

int UserPresenter::chooseFromMenu (const juce::PopupMenu& menu, juce::Component* target)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    auto options = juce::PopupMenu::Options();

    if (target != nullptr)
        options = options.withTargetComponent (target);

    // showMenu is not const, so a copy is shown. It returns 0 when nothing is picked.
    auto shown = menu;
    return shown.showMenu (options);
   #else
    juce::ignoreUnused (menu, target);
    return 0;
   #endif
}

bool UserPresenter::isCtrlKeyDown()
{
    // Asks for the keys as they are now, not as they were at the last input event.
    return juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown();
}

UserPresenter& UserPresenter::get()
{
    if (auto* presenter = installedPresenter.load())
        return *presenter;

    static JucePresenter jucePresenter;
    return jucePresenter;
}

void UserPresenter::install (UserPresenter* replacement)
{
    // Not owned: the replacement must outlive its installation. A null pointer brings the built-in
    // presenter back.
    installedPresenter.store (replacement);
}
