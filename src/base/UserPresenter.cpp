/*
 * Shows questions, file choosers, menus and web pages through JUCE, and hands out the presenter in
 * use. A question can be put in two ways: ask waits for the answer, while open returns a handle
 * and sends the answer to a callback later. The handle and the pending answer share that callback
 * through one shared pointer; whichever empties it first, by delivering or by dismissing, decides
 * whether the asker hears anything. Window results run one above button indexes, so 1 is
 * subtracted before an answer is passed on.
 */
#include "UserPresenter.h"

#include <atomic>
#include <utility>

namespace
{
    /** Buttons return their index + 1, so 0 means closed another way. */
    void setUpWindow (juce::AlertWindow& window, const UserPresenter::Question& question)
    {
        if (question.lookAndFeel != nullptr)
            window.setLookAndFeel (question.lookAndFeel.get());

        for (int i = 0; i < question.buttons.size(); ++i)
        {
            // When both indexes name the same button, Return wins. A button named by neither gets
            // a default KeyPress, which matches no key.
            auto key = i == question.returnButton ? juce::KeyPress (juce::KeyPress::returnKey)
                                                  : (i == question.escapeButton ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());
            window.addButton (question.buttons[i], i + 1, key);
        }

        auto setIfGiven = [&window] (int id, juce::Colour colour)
        {
            if (! colour.isTransparent())
                window.setColour (id, colour);
        };

        setIfGiven (juce::AlertWindow::outlineColourId, question.outlineColour);
        setIfGiven (juce::AlertWindow::backgroundColourId, question.backgroundColour);
        setIfGiven (juce::AlertWindow::textColourId, question.textColour);

        if (question.progress != nullptr)
            window.addProgressBarComponent (*question.progress);

        if (question.extraComponent != nullptr)
            window.addCustomComponent (question.extraComponent);
    }

    /** The modal manager deletes a closed window later, but the asker may
        delete its extra component as soon as it has its answer or has
        dismissed the question: the window must not paint or lay it out after.
    */
    void releaseExtraComponents (juce::AlertWindow& window)
    {
        // Runs backwards because a removal shifts the components after it. Removing only detaches
        // a component; the asker still owns it.
        for (int i = window.getNumCustomComponents(); --i >= 0;)
            window.removeCustomComponent (i);
    }

    /** Shared between a handle and the answer it may still receive. */
    using SharedCallback = std::shared_ptr<UserPresenter::AnswerCallback>;

    // The function is moved out before it is called, so an answer arrives at most once, and the
    // function may dismiss or destroy its own handle without being destroyed while it runs.
    void deliver (const SharedCallback& callback, int answer)
    {
        if (auto f = std::exchange (*callback, nullptr))
            f (answer);
    }

    class JuceOpenQuestion final : public UserPresenter::OpenQuestion
    {
    public:
        JuceOpenQuestion (juce::AlertWindow* w, SharedCallback c) : window (w), callback (std::move (c)) {}
        ~JuceOpenQuestion() override    { dismiss(); }

        // The callback is emptied first: leaving the modal state still runs the modal callback,
        // which then finds nothing to call. If the window is already gone, the safe pointer gives
        // null and there is nothing to close.
        void dismiss() override
        {
            *callback = nullptr;

            if (auto* w = window.getComponent())
            {
                releaseExtraComponents (*w);
                w->exitModalState (0);
            }
        }

        void setMessage (const juce::String& text) override
        {
            if (auto* w = window.getComponent())
                w->setMessage (text);
        }

    private:
        juce::Component::SafePointer<juce::AlertWindow> window;
        SharedCallback callback;
    };

    class PostedOpenQuestion final : public UserPresenter::OpenQuestion
    {
    public:
        explicit PostedOpenQuestion (SharedCallback c) : callback (std::move (c)) {}
        ~PostedOpenQuestion() override  { dismiss(); }
        // Emptied before the posted message runs, this keeps the question from being asked;
        // emptied while it is being asked, it drops the answer.
        void dismiss() override         { *callback = nullptr; }

    private:
        SharedCallback callback;
    };

    class JucePresenter final : public UserPresenter
    {
    public:
        int ask (const Question& question) override
        {
           #if JUCE_MODAL_LOOPS_PERMITTED
            juce::AlertWindow window (question.title, question.message, question.icon, question.associatedComponent);
            setUpWindow (window, question);

            // Gives a question without buttons a way to be answered; the id 1 comes out as index
            // 0.
            if (question.buttons.isEmpty())
                window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

            return window.runModalLoop() - 1;
           #else
            juce::ignoreUnused (question);
            return -1;
           #endif
        }

        std::unique_ptr<OpenQuestion> open (const Question& question, AnswerCallback onAnswer) override
        {
            auto callback = std::make_shared<AnswerCallback> (std::move (onAnswer));
            auto* window = new juce::AlertWindow (question.title, question.message, question.icon, question.associatedComponent);
            setUpWindow (*window, question);

            // The callback holds the look until the window that uses it is deleted.
            juce::Component::SafePointer<juce::AlertWindow> shown (window);
            // The last argument has the modal manager delete the window after it closes, which is
            // why nothing here owns it and the handle keeps only a safe pointer.
            window->enterModalState (true, juce::ModalCallbackFunction::create ([callback, shown, look = question.lookAndFeel] (int result)
            {
                juce::ignoreUnused (look);

                if (auto* w = shown.getComponent())
                    releaseExtraComponents (*w);

                deliver (callback, result - 1);
            }), true);

            return std::make_unique<JuceOpenQuestion> (window, callback);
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
            return {};
        }

        bool openInBrowser (const juce::URL& url) override
        {
            return url.launchInDefaultBrowser();
        }
    };

    // Not owned: whoever installs a presenter has to install another, or nullptr, before
    // destroying it.
    std::atomic<UserPresenter*> installedPresenter { nullptr };
}

int UserPresenter::chooseFromMenu (const juce::PopupMenu& menu, juce::Component* target)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    auto options = juce::PopupMenu::Options();

    if (target != nullptr)
        options = options.withTargetComponent (target);

    // showMenu is not const, so it is called on a copy of the caller's menu.
    auto shown = menu;
    return shown.showMenu (options);
   #else
    juce::ignoreUnused (menu, target);
    return 0;
   #endif
}

bool UserPresenter::isCtrlKeyDown()
{
    return juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown();
}

std::unique_ptr<UserPresenter::OpenQuestion> UserPresenter::open (const Question& question, AnswerCallback onAnswer)
{
    auto callback = std::make_shared<AnswerCallback> (std::move (onAnswer));

    // The question is copied into the message, but the component and progress value it points to
    // are not, so they have to outlive the asking. The presenter is looked up when the message
    // runs, so one installed in the meantime does the asking. An empty callback, whether passed in
    // that way or cleared by the handle, means the question is skipped.
    juce::MessageManager::callAsync ([question, callback]
    {
        if (*callback)
        {
            const int answer = UserPresenter::get().ask (question);
            deliver (callback, answer);
        }
    });

    return std::make_unique<PostedOpenQuestion> (callback);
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
    installedPresenter.store (replacement);
}
