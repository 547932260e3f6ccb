#include <gtest/gtest.h>

#include "base/UserPresenter.h"

namespace
{
    void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    /** A question left open in JUCE's own alert window, with an extra
        component the test owns.
    */
    struct OpenAlert
    {
        OpenAlert()
        {
            UserPresenter::install (nullptr);

            extra->setSize (200, 40);
            UserPresenter::Question question;
            question.title = "Question";
            question.buttons = { "Yes", "No" };
            question.extraComponent = extra.get();
            shown = UserPresenter::get().open (question, [this] (int button)
            {
                answer = button;
                extraShownAtAnswer = extra->getParentComponent() != nullptr;
            });

            window = dynamic_cast<juce::AlertWindow*> (extra->getParentComponent());
        }

        std::unique_ptr<juce::Component> extra = std::make_unique<juce::Component>();
        std::unique_ptr<UserPresenter::OpenQuestion> shown;
        juce::Component::SafePointer<juce::AlertWindow> window;
        int answer = -2;
        bool extraShownAtAnswer = true;
    };
}

// The modal manager deletes a closed alert window only later; until then it
// would paint and lay out an extra component its asker has already deleted.
TEST (UserPresenter, AnExtraComponentMayBeDeletedOnceItsQuestionIsDismissed)
{
    OpenAlert alert;
    ASSERT_NE (alert.window, nullptr);
    alert.window->setVisible (true);
    pump (50);

    alert.shown = nullptr;
    EXPECT_EQ (alert.extra->getParentComponent(), nullptr);

    if (alert.window != nullptr)
    {
        EXPECT_EQ (alert.window->getNumCustomComponents(), 0);
        alert.window->repaint();
    }

    alert.extra = nullptr;
    pump (100);
    EXPECT_EQ (alert.window, nullptr);
    EXPECT_EQ (alert.answer, -2);
}

TEST (UserPresenter, AnExtraComponentMayBeDeletedAsSoonAsItsQuestionIsAnswered)
{
    OpenAlert alert;
    ASSERT_NE (alert.window, nullptr);

    alert.window->exitModalState (1);   // as the first button does
    pump (100);

    EXPECT_EQ (alert.answer, 0);
    EXPECT_FALSE (alert.extraShownAtAnswer);
    EXPECT_EQ (alert.window, nullptr);
}
