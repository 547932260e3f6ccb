#pragma once

#include "base/UserPresenter.h"

#include <deque>
#include <functional>
#include <memory>

/** Answers questions from a script and records what was asked; installs
    itself for its lifetime. With nothing scripted, a question is answered by
    its last button (the cancelling one) and a file question with no file.

    A question left open (open) takes the next scripted answer only when that
    answer names one of its buttons, and gives it after the asker has
    returned; otherwise it stays open until press answers it or the asker
    dismisses it.
*/
class ScriptedPresenter final : public UserPresenter
{
public:
    ScriptedPresenter()             { UserPresenter::install (this); }
    ~ScriptedPresenter() override   { UserPresenter::install (nullptr); }

    int ask (const Question& question) override
    {
        questions.push_back (question);
        extraTexts.push_back (textsOf (question.extraComponent));

        if (onAsk != nullptr)
            onAsk (question);

        if (! buttonAnswers.empty())
        {
            auto answer = buttonAnswers.front();
            buttonAnswers.pop_front();
            return question.buttons.indexOf (answer);
        }

        return question.buttons.size() - 1;
    }

    std::unique_ptr<OpenQuestion> open (const Question& question, AnswerCallback onAnswer) override
    {
        questions.push_back (question);
        extraTexts.push_back (textsOf (question.extraComponent));

        auto entry = std::make_shared<OpenEntry>();
        entry->question = question;
        entry->callback = std::move (onAnswer);
        openEntries.push_back (entry);

        if (! buttonAnswers.empty() && question.buttons.contains (buttonAnswers.front()))
        {
            const int index = question.buttons.indexOf (buttonAnswers.front());
            buttonAnswers.pop_front();
            juce::MessageManager::callAsync ([entry, index] { answer (*entry, index); });
        }

        return std::make_unique<Handle> (entry);
    }

    /** Presses a button of the newest open question that has it; false when none has. */
    bool press (const juce::String& buttonText)
    {
        for (auto it = openEntries.rbegin(); it != openEntries.rend(); ++it)
        {
            auto entry = *it;

            if (entry->isOpen && entry->question.buttons.contains (buttonText))
            {
                answer (*entry, entry->question.buttons.indexOf (buttonText));
                return true;
            }
        }

        return false;
    }

    /** The questions still open, oldest first. */
    std::vector<Question> getOpenQuestions() const
    {
        std::vector<Question> result;

        for (auto& entry : openEntries)
            if (entry->isOpen)
                result.push_back (entry->question);

        return result;
    }

    juce::File chooseFile (const FileQuestion& question) override
    {
        fileQuestions.push_back (question);

        if (fileAnswers.empty())
            return {};

        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }

    bool openInBrowser (const juce::URL& url) override
    {
        openedUrls.add (url.toString (true));
        return true;
    }

    int chooseFromMenu (const juce::PopupMenu& menu, juce::Component*) override
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (! it.getItem().isSeparator)
                items.add (it.getItem().text);

        menus.push_back (items);

        if (menuAnswers.empty())
            return 0;

        auto answer = menuAnswers.front();
        menuAnswers.pop_front();
        return answer;
    }

    bool isCtrlKeyDown() override                       { return ctrlHeld; }

    /** Queues the item id that the next menu is answered with (0: dismissed). */
    void answerMenuWith (int itemId)                    { menuAnswers.push_back (itemId); }

    /** Queues the text of the button that the next question is answered with. */
    void answerWith (const juce::String& buttonText)    { buttonAnswers.push_back (buttonText); }
    void answerFileWith (const juce::File& file)        { fileAnswers.push_back (file); }

    std::vector<Question> questions;

    /** For each question, the texts of the text editors in its extra
        component (which the asker deletes), in child order.
    */
    std::vector<juce::StringArray> extraTexts;
    std::vector<FileQuestion> fileQuestions;
    juce::StringArray openedUrls;

    /** The item texts of each menu shown, sub-menus' items included, in order. */
    std::vector<juce::StringArray> menus;

    /** Called with each modal question before it is answered, while its
        extra component still exists: a test can read or change it there as
        the user would.
    */
    std::function<void (const Question&)> onAsk;

    /** What the Ctrl-key query answers. */
    bool ctrlHeld = false;

private:
    struct OpenEntry
    {
        Question question;
        AnswerCallback callback;
        bool isOpen = true;
    };

    class Handle final : public OpenQuestion
    {
    public:
        explicit Handle (std::shared_ptr<OpenEntry> e) : entry (std::move (e)) {}
        ~Handle() override      { dismiss(); }
        void dismiss() override { entry->isOpen = false; entry->callback = nullptr; }
        void setMessage (const juce::String& text) override   { entry->question.message = text; }

    private:
        std::shared_ptr<OpenEntry> entry;
    };

    static void answer (OpenEntry& entry, int index)
    {
        if (! entry.isOpen)
            return;

        entry.isOpen = false;

        if (auto callback = std::exchange (entry.callback, nullptr))
            callback (index);
    }

    std::vector<std::shared_ptr<OpenEntry>> openEntries;

    static juce::StringArray textsOf (juce::Component* component)
    {
        juce::StringArray texts;

        if (component != nullptr)
            for (auto* child : component->getChildren())
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                    texts.add (editor->getText());

        return texts;
    }

    std::deque<juce::String> buttonAnswers;
    std::deque<juce::File> fileAnswers;
    std::deque<int> menuAnswers;
};
