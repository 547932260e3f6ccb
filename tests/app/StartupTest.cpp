/*
 * Runs the application object inside the test process and checks its start-up, its main window and
 * the ways it ends. Calling initialise() only puts up the splash; a later timer tick deletes it
 * and builds the audio model and the main window, so tests that need a window pump messages until
 * one exists. Quit requests are counted instead of carried out, which lets one application object
 * go through several cases. Questions to the user go to a presenter installed for the length of a
 * test or of one loop pass, so no box waits for a click.
 */
#include "support/KVTestFixture.h"
#include "support/ScriptedPresenter.h"

#include "base/AppSettings.h"
#include "app/MainAppWindow.h"
#include "app/Splash.h"
#include "app/StandaloneApplication.h"
#include "engine/AudioModel.h"
#include "base/KVContext.h"
#include "ui/main/MainComponent.h"

namespace
{
    // The real application object; only ending the message loop is caught,
    // since that would end every later test in this process.
    class TestApplication final : public standaloneApplication
    {
    public:
        int quitRequests = 0;
        void quitApplication() override         { ++quitRequests; }
        using standaloneApplication::askUnsavedPatchQuestion;
    };

    // Answers the unsaved-patch question and sets its box first, as a user would.
    class TickingPresenter final : public UserPresenter
    {
    public:
        // Constructor and destructor install and remove the presenter, so one declared in a loop
        // body serves that pass alone and no pointer to it stays behind.
        TickingPresenter (juce::String answerText, bool tickBox) : answer (answerText), tick (tickBox) { install (this); }
        ~TickingPresenter() override   { install (nullptr); }

        int ask (const Question& q) override
        {
            asked.push_back (q);

            // For a question without a toggle button the cast gives null and nothing is ticked.
            // The box changes without notifying its button listeners, so the application has to
            // read its state after the answer.
            if (auto* box = dynamic_cast<juce::ToggleButton*> (q.extraComponent))
                box->setToggleState (tick, juce::dontSendNotification);

            // The result is the button's position: with "Yes" and "Cancel", "Cancel" gives 1. An
            // answer that is not among the buttons gives -1.
            return q.buttons.indexOf (answer);
        }

        juce::File chooseFile (const FileQuestion&) override  { return {}; }
        bool openInBrowser (const juce::URL&) override        { return false; }

        juce::String answer;
        bool tick;
        // Copies, so that they can be checked once ask() has returned; the extraComponent in a
        // copy still points at the application's own box.
        std::vector<Question> asked;
    };

    // Searches direct children only and returns the first match, or null.
    juce::Component* childNamed (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                return child;

        return nullptr;
    }

    // Reads the user's settings file through a fresh PropertiesFile, so the result shows what has
    // reached the disk and not what AppSettings merely holds in memory. The fallback text tells an
    // absent key from an empty value.
    juce::String storedWarningSetting()
    {
        auto* settings = AppSettings::getInstance();
        juce::PropertiesFile onDisk (settings->getUserSettingsFile(), AppSettings::getPropertiesOptions());
        return onDisk.getValue ("hideUnsavedOnPatchChangeWarning", "<missing>");
    }
}

class StartupTest : public KVTestFixture
{
protected:
    void startUp()
    {
        app.initialise ({});
        ASSERT_TRUE (pumpUntil ([this] { return app.getMainWindow() != nullptr; }));
    }

    // Googletest builds a new fixture for each test, so each starts with an application that has
    // not been initialised.
    TestApplication app;
};

TEST_F (StartupTest, SplashShowsTheVersionThenTheFirstTickBuildsTheModelAndTheWindowOnce)
{
    app.initialise ({});

    auto* splash = app.getSplash();
    ASSERT_NE (splash, nullptr);
    EXPECT_TRUE (splash->isCurrentlyModal());
    EXPECT_TRUE (splash->isVisible());
    EXPECT_EQ (splash->getWidth(), 440);
    EXPECT_EQ (splash->getHeight(), 800);

    auto* background = childNamed (*splash, "btnDrawableBackground");
    ASSERT_NE (background, nullptr);
    EXPECT_EQ (background->getBounds(), juce::Rectangle<int> (0, 0, 440, 800));

    // The version line is right-aligned at half height and not hidden by the picture.
    auto snapshot = splash->createComponentSnapshot (splash->getLocalBounds());
    // The strip covers x 300 to 429 and y 385 to 401, around the half height of 400 at the right
    // edge: 130 by 17, or 2210 pixels. Counting light pixels instead of comparing pictures leaves
    // room for differences in font rendering.
    int versionPixels = 0;
    for (int y = 385; y < 402; ++y)
        for (int x = 300; x < 430; ++x)
            if (snapshot.getPixelAt (x, y).getPixelARGB().getRed() > 180)
                ++versionPixels;
    EXPECT_GT (versionPixels, 40);

    // This wait has to stay shorter than the delay before the start-up tick.
    pumpMessages (500);
    EXPECT_EQ (app.getAudioModel(), nullptr) << "nothing is built before the first tick";
    EXPECT_EQ (app.getSplash(), splash);

    ASSERT_TRUE (pumpUntil ([this] { return app.getMainWindow() != nullptr; }));
    EXPECT_EQ (app.getSplash(), nullptr);

    auto* model = app.getAudioModel();
    auto* window = app.getMainWindow();
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (window->getName(), "Korvelline Utility");
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    // The notice belongs to a copy that finds the lock taken; a first copy gets the live interface
    // as its content instead.
    EXPECT_EQ (window->getNotice(), nullptr);
    EXPECT_NE (dynamic_cast<MainComponent*> (window->getContentComponent()), nullptr);
    // The cast selects the processor's KVContext base, so that both sides compare the same kind of
    // address.
    EXPECT_EQ (window->getContext(), static_cast<KVContext*> (model->getProcessor()));
    EXPECT_TRUE (model->getProcessor()->mayUseHardware());

    pumpMessages (1300);
    EXPECT_EQ (app.getAudioModel(), model) << "the timer fires once";
    EXPECT_EQ (app.getMainWindow(), window);
}

TEST_F (StartupTest, EscapeOnTheSplashEndsItsModalStateButTheTickStillDeletesIt)
{
    app.initialise ({});
    // A SafePointer turns null when the component is deleted, which the last check relies on; a
    // raw pointer could not show it.
    juce::Component::SafePointer<Splash> splash (app.getSplash());
    ASSERT_NE (splash.getComponent(), nullptr);

    static_cast<juce::Component*> (splash.getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (50);

    EXPECT_FALSE (splash->isCurrentlyModal());
    EXPECT_EQ (app.getSplash(), splash.getComponent()) << "leaving the modal state does not delete it";

    ASSERT_TRUE (pumpUntil ([this] { return app.getMainWindow() != nullptr; }));
    EXPECT_EQ (splash.getComponent(), nullptr);
}

TEST_F (StartupTest, MainWindowKeepsItsContentsAspectRatioWithinItsSizeLimits)
{
    startUp();
    auto* window = app.getMainWindow();
    auto* constrainer = window->getConstrainer();

    EXPECT_TRUE (window->isResizable());
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 440.0 / 822.0);

    struct Case { int w, h; };
    for (auto c : { Case { 100, 100 }, Case { 5000, 5000 }, Case { 880, 1644 }, Case { 300, 2000 } })
    {
        // 880 by 1644 is exactly twice 440 by 822 and fits as it is; the other cases break a limit
        // or the ratio. At the least width, 220, the ratio asks for a height of 411, so the height
        // limit of 400 is not what stops the shrinking. The tolerance below covers rounding to
        // whole pixels.
        window->setBoundsConstrained ({ 10, 10, c.w, c.h });
        auto w = window->getWidth(), h = window->getHeight();

        EXPECT_GE (w, 220);   EXPECT_LE (w, 1760);
        EXPECT_GE (h, 400);   EXPECT_LE (h, 3288);
        EXPECT_NEAR ((double) w / h, 440.0 / 822.0, 0.01) << c.w << "x" << c.h;
    }
}

TEST_F (StartupTest, CloseButtonStopsSendingAndQuitsWithoutAQuestionWhateverTheWarningSetting)
{
    startUp();
    ScriptedPresenter presenter;
    auto* window = app.getMainWindow();
    auto* settings = AppSettings::getInstance()->getUserSettings();

    EXPECT_FALSE (window->getContext()->isQuitting.load());
    EXPECT_FALSE (window->hasUnsavedChanges());

    for (auto value : { juce::String(), juce::String ("0"), juce::String ("1") })
    {
        // The empty value stands for a setting that was never stored: the key is removed, not set
        // to an empty text.
        if (value.isEmpty())  settings->removeValue ("hideUnsavedOnPatchChangeWarning");
        else                  settings->setValue ("hideUnsavedOnPatchChangeWarning", value);

        // The count grows over the passes, because the same window is closed three times and stays
        // alive in between.
        auto before = app.quitRequests;
        window->closeButtonPressed();

        EXPECT_EQ (app.quitRequests, before + 1) << "setting '" << value << "'";
        EXPECT_TRUE (window->getContext()->isQuitting.load());
    }

    EXPECT_TRUE (presenter.questions.empty());
}

TEST_F (StartupTest, UnhandledExceptionIsReportedAndOkayQuits)
{
    const std::runtime_error error ("disk on fire");

    struct Case { const std::exception* exception; const char* message; };
    // JUCE passes a null exception when the thrown object does not derive from std::exception,
    // hence the second wording.
    const Case cases[] = {
        { &error,  "The app encountered an unhandled exception: disk on fire" },
        { nullptr, "The app encountered an unhandled exception: an exception of unknown type" },
    };

    for (auto& c : cases)
    {
        ScriptedPresenter presenter;
        presenter.answerWith ("Okay");
        auto before = app.quitRequests;

        // Works without initialise(), so before any window exists. The file name and line given
        // here are not part of the expected message.
        app.unhandledException (c.exception, "file.cpp", 12);

        ASSERT_EQ (presenter.questions.size(), 1u);
        auto& q = presenter.questions.front();
        EXPECT_EQ (q.title, "Unhandled exception");
        EXPECT_EQ (q.message, c.message);
        EXPECT_EQ (q.buttons, juce::StringArray ("Okay"));
        EXPECT_EQ (q.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (q.associatedComponent, nullptr);
        EXPECT_EQ (q.outlineColour, juce::Colour (0xffff0000));
        EXPECT_EQ (q.backgroundColour, juce::Colour (0xff000000));
        EXPECT_EQ (q.textColour, juce::Colour (0xffffffff));
        EXPECT_EQ (app.quitRequests, before + 1);
    }
}

TEST_F (StartupTest, UnsavedPatchQuestionQuitsOnYesAndRemembersTheTickedBoxEitherWay)
{
    // The answer alone decides about quitting and the box alone about the stored setting: "Cancel"
    // with a tick does not quit, yet "1" is on the disk afterwards.
    struct Case { const char* answer; bool tick, quits; const char* stored; };
    const Case cases[] = {
        { "Yes",    false, true,  "<missing>" },
        { "Yes",    true,  true,  "1" },
        { "Cancel", true,  false, "1" },
        { "Cancel", false, false, "<missing>" },
    };

    auto* settings = AppSettings::getInstance();

    for (auto& c : cases)
    {
        // The removal has to be saved too, since the check reads the file: otherwise the "1" of
        // the third case could still be there in the fourth, which expects no entry.
        settings->getUserSettings()->removeValue ("hideUnsavedOnPatchChangeWarning");
        settings->saveNow();

        TickingPresenter presenter (c.answer, c.tick);
        auto before = app.quitRequests;

        app.askUnsavedPatchQuestion();

        ASSERT_EQ (presenter.asked.size(), 1u);
        auto& q = presenter.asked.front();
        EXPECT_EQ (q.title, "Unsaved Patch");
        EXPECT_EQ (q.message, "Are you sure you want to quit?");
        EXPECT_EQ (q.buttons, juce::StringArray ("Yes", "Cancel"));
        EXPECT_EQ (q.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (q.outlineColour, juce::Colour (0xffff0000));
        EXPECT_EQ (q.textColour, juce::Colour (0xffd3d3d3));

        auto* box = app.getDontShowAgainBox();
        ASSERT_EQ (q.extraComponent, box);
        EXPECT_EQ (box->getButtonText(), "Don't show this warning again.");
        EXPECT_EQ (box->getBounds().getWidth(), 200);
        EXPECT_EQ (box->getBounds().getHeight(), 24);
        EXPECT_EQ (box->findColour (juce::ToggleButton::textColourId), juce::Colour (0xffd3d3d3));

        EXPECT_EQ (app.quitRequests, before + (c.quits ? 1 : 0)) << c.answer << " tick " << c.tick;
        EXPECT_EQ (storedWarningSetting(), c.stored) << c.answer << " tick " << c.tick;
    }
}

TEST_F (StartupTest, AskingAgainReplacesTheEarlierBox)
{
    TickingPresenter presenter ("Cancel", false);

    app.askUnsavedPatchQuestion();
    // Watches the first box itself, since a new box might be allocated at the address of the
    // deleted one and comparing addresses would then mislead.
    juce::Component::SafePointer<juce::ToggleButton> first (app.getDontShowAgainBox());
    app.askUnsavedPatchQuestion();

    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_NE (app.getDontShowAgainBox(), nullptr);
    EXPECT_EQ (presenter.asked.size(), 2u);
}
