/*
 * Starts the program in two steps: initialise settles who may write settings and shows the splash,
 * then a timer callback builds the audio model and the main window that refers to it. A quit
 * request either ends the message loop or first asks about an unsaved patch. That question and the
 * exception alert both run modally through the presenter and pass their answer to one static
 * handler, which decides whether to quit. Until the timer has fired there is neither model nor
 * window, so the quit and shutdown paths check for null.
 */
#include "StandaloneApplication.h"

#include "base/AppSettings.h"
#include "MainAppWindow.h"
#include "Splash.h"
#include "base/KVContext.h"
#include "base/UserPresenter.h"
#include "engine/AudioModel.h"
#include "play/PlayModel.h"
#include "ui/host/strips/PluginWindow.h"

standaloneApplication::standaloneApplication() = default;

standaloneApplication::~standaloneApplication()
{
    // The window goes before the audio model, since it was built on a reference to it.
    mainWindow = nullptr;
    splash = nullptr;
    audioModel = nullptr;
    dontShowAgain = nullptr;
    stopTimer();
}

void standaloneApplication::initialise (const juce::String&)
{
    // A copy started beside a running one reads the settings but writes no
    // file: the running copy keeps saving into them. The processor and the
    // window enter this same lock again.
    AppSettings::setReadOnly (! instanceLock.enter (0));

    // Before the processor exists: it opens plug-in windows through this.
    KVContext::setPluginWindowOpener (&PluginWindow::open);

    splash = std::make_unique<Splash>();

    // The application stays the splash's only owner: leaving the modal state
    // (Escape) does not delete it.
    splash->enterModalState (true, nullptr, false);

    // The delay hands control back to the message loop, so the splash can be painted before the
    // build blocks that loop.
    startTimer (1000);
}

void standaloneApplication::timerCallback()
{
    // Stopped first so that the build happens once: another tick would replace the audio model
    // while the window still refers to the old one.
    stopTimer();

    // Built synchronously while the splash is still on screen.
    audioModel = std::make_unique<AudioModel>();

    splash = nullptr;

    // Clearing the pointer first destroys an earlier window before the next is constructed; plain
    // assignment would let both exist for a moment.
    mainWindow = nullptr;
    mainWindow = std::make_unique<MainAppWindow> (*audioModel);
}

void standaloneApplication::systemRequestedQuit()
{
    auto* settings = AppSettings::getInstance();

    // With no window yet there is nothing to lose, and a missing setting counts as false, so the
    // question is asked by default.
    if (mainWindow != nullptr
         && mainWindow->hasUnsavedChanges()
         && ! settings->getUserSettings()->getBoolValue ("hideUnsavedOnPatchChangeWarning", false))
    {
        askUnsavedPatchQuestion();
        return;
    }

    quitApplication();
}

void standaloneApplication::askUnsavedPatchQuestion()
{
    // A member rather than a local, because handleAlertResult reads the tick after the question
    // has closed.
    dontShowAgain = std::make_unique<juce::ToggleButton> ("Don't show this warning again.");
    dontShowAgain->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffd3d3d3));
    dontShowAgain->setSize (200, 24);

    UserPresenter::Question question;
    question.title = "Unsaved Patch";
    question.message = "Are you sure you want to quit?";
    question.buttons = { "Yes", "Cancel" };
    question.icon = juce::MessageBoxIconType::WarningIcon;
    question.associatedComponent = mainWindow.get();
    question.outlineColour = juce::Colour (0xffff0000);
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = juce::Colour (0xffd3d3d3);
    question.extraComponent = dontShowAgain.get();

    // The question may run a message loop in which this object is deleted, so the pointer is
    // tested before any member is touched again.
    juce::Component::SafePointer<juce::Component> anchor (this);
    auto answer = UserPresenter::get().ask (question);

    // The presenter counts buttons from 0 and the handler from 1: "Yes" is 0 and arrives as 1,
    // "Cancel" arrives as 2, and a dismissed question is -1 and arrives as 0.
    if (anchor != nullptr)
        handleAlertResult (answer + 1, this);
}

void standaloneApplication::handleAlertResult (int result, standaloneApplication* app)
{
    if (app == nullptr)
        return;

    // The tick is stored whichever button was pressed, so cancelling with the box ticked also
    // silences later questions. The box is null if no unsaved-patch question has been asked.
    if (app->dontShowAgain != nullptr && app->dontShowAgain->getToggleState())
    {
        auto* settings = AppSettings::getInstance();
        settings->getUserSettings()->setValue ("hideUnsavedOnPatchChangeWarning", juce::var (true));
        settings->saveNow();
    }

    if (result == 1)
        app->quitApplication();
}

juce::String standaloneApplication::describeException (const std::exception* e)
{
    // A null pointer means that the thrown object did not derive from std::exception.
    auto description = e != nullptr ? juce::String (e->what())
                                    : juce::String ("an exception of unknown type");
    return "The app encountered an unhandled exception: " + description;
}

void standaloneApplication::unhandledException (const std::exception* e, const juce::String&, int)
{
    UserPresenter::Question question;
    question.title = "Unhandled exception";
    question.message = describeException (e);
    question.buttons = { "Okay" };
    question.icon = juce::MessageBoxIconType::WarningIcon;
    question.outlineColour = juce::Colour (0xffff0000);
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = juce::Colour (0xffffffff);

    juce::Component::SafePointer<juce::Component> anchor (this);
    auto answer = UserPresenter::get().ask (question);

    // "Okay" is button 0 and arrives as 1, so confirming the alert quits the program; a dismissed
    // alert arrives as 0 and leaves it running.
    if (anchor != nullptr)
        handleAlertResult (answer + 1, this);
}

void standaloneApplication::shutdown()
{
    // The close button ran the clean-up already; the hardware takes it twice.
    if (audioModel != nullptr)
        if (auto* processor = audioModel->getProcessor())
            if (auto* playModel = processor->getPlayModel())
                playModel->cleanupBeforeQuit();
}
