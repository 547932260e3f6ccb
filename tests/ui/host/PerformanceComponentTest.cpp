// The performance view over the real audio model and processor, on the test
// audio device type, with the simulated receiver plugged in.
#include "PerformanceComponentTestFixture.h"
#include "support/HardwareSimulator.h"
#include "support/KVTestFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/ManualClock.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "support/ScriptedPresenter.h"
#include "support/TestAudioDeviceType.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "update/SoftwareUpdateCheck.h"
#include "device/models/FaderLaw.h"
#include "device/models/GuitarNavigation.h"
#include "audio/graphs/AudioDeviceTypeSource.h"
#include "engine/AudioModel.h"
#include "engine/KVAudioProcessor.h"
#include "audio/graphs/MainGraph.h"
#include "firmware/FirmwareComm.h"
#include "firmware/FirmwareUpdater.h"
#include "firmware/RK4Processor.h"
#include "firmware/updater/UpdaterState.h"
#include "audio/graphs/SynthGuitarMixer.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/host/dialogs/KVDialog.h"
#include "ui/host/dialogs/UnsavedAlertWindow.h"
#include "ui/host/performance/PerformanceComponent.h"
#include "ui/look/SpriteSheet.h"
#include "ui/host/strips/FaderStripComponent.h"

namespace
{
    // The update test serves this document from a loopback server and later expects the same link
    // as both the download link and the opened address. Change the link here and both expectations
    // must change with it.
    const std::string newerDocument =
        R"(<update><win><installer version="9.9.99" link="https://downloads.example.com/setup-9.9.99.exe"/></win></update>)";

    // Searches direct children only, in child order, and skips hidden buttons. A null result
    // therefore means either missing or not shown, which is how the alert test proves that "Left"
    // and "Right" stay out of sight.
    juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* c : parent.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->isVisible() && b->getButtonText() == text)
                return b;

        return nullptr;
    }

    // Calls the component's own paint() and nothing else, so child components never appear in the
    // picture. The image starts out cleared to black, so two pictures differ only where the
    // component itself drew something different.
    juce::Image paintOf (juce::Component& c)
    {
        juce::Image image (juce::Image::RGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paint (g);
        return image;
    }

    // The right and bottom edges are exclusive: an area 10 wide and 2 high compares 20 pixels. A
    // position outside both images reads as the same empty colour and counts as equal, so an area
    // must lie inside them for a result of 0 to mean anything.
    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return count;
    }
}

//==============================================================================
TEST_F (PerformanceComponentTest, IsTheContextsControllerForItsWholeLife)
{
    EXPECT_EQ (processor().getListener(), view.get());
    EXPECT_EQ (view->getComponent(), view.get());

    // The processor's status texts reach the status line through the view,
    // and go again after five seconds.
    // (The play model writes its own texts meanwhile; the update shows the last.)
    processor().setStatusText ("Patch loaded");
    // Runs the update in place instead of through the message loop, so no other status text can be
    // written between setting this one and reading it back.
    view->handleAsyncUpdate();
    EXPECT_EQ (view->getStatusLabel().getText(), "Patch loaded");
    EXPECT_TRUE (view->isTimerRunning (PerformanceComponent::statusClearTimer));
    EXPECT_EQ (view->getTimerInterval (PerformanceComponent::statusClearTimer), 5000);

    // Calling the timer callback by hand stands in for the five seconds passing. The other tests
    // use the same shortcut, which keeps them quick and fixes the order in which timers fire.
    view->timerCallback (PerformanceComponent::statusClearTimer);
    EXPECT_TRUE (view->getStatusLabel().getText().isEmpty());

    // Gone with an alert still open: the context forgets the view, and a later
    // alert goes to the presenter instead.
    processor().showAlert ("message", "title", "Okay", "closeAlert", juce::Colour (0xff008000));
    // Waits until the window really exists. Otherwise the view could be destroyed with the alert
    // merely queued, and closing down with an open window would go untested.
    ASSERT_TRUE (pumpUntil ([&] { return view->getAlertWindow() != nullptr; }));

    // Destroys the view. From here on only the processor and the presenter may be used.
    view = nullptr;
    EXPECT_EQ (processor().getListener(), nullptr);

    processor().showAlert ("After the view", "Alone", "Okay", "closeAlert", juce::Colour (0xff008000));
    EXPECT_TRUE (pumpUntil ([&] { return hasQuestion ("Alone", false); }));
}

TEST_F (PerformanceComponentTest, AlertIsShownAtTheFirstTickAndClosedAtTheNext)
{
    view->showProgressAlert ("Getting patches from the Korvelline Controller", "Please wait..", "Cancel",
                             "cancelPatchDownload", juce::Colour (0xffff0000), 240);
    // Asked for while the alert itself is still pending. The close request must not cancel the
    // show request, or the first tick below would build no dialog.
    view->closeAlert();

    // Both wait for their 10 ms tick; nothing is built before it.
    EXPECT_EQ (view->getAlertDialog(), nullptr);
    EXPECT_EQ (view->getTimerInterval (PerformanceComponent::showAlertTimer), 10);
    EXPECT_EQ (view->getTimerInterval (PerformanceComponent::closeAlertTimer), 10);

    view->timerCallback (PerformanceComponent::showAlertTimer);
    ASSERT_NE (view->getAlertDialog(), nullptr);
    ASSERT_NE (view->getAlertWindow(), nullptr);
    EXPECT_EQ (view->getAlertWindow()->getName(), "alertWindow");
    EXPECT_TRUE (view->getAlertWindow()->isVisible());
    EXPECT_TRUE (view->getAlertWindow()->isCurrentlyModal());
    EXPECT_EQ (view->getAlertProgressMaximum(), 240);
    // The show timer fires once per request. If it kept running, it would come round again every
    // 10 ms with nothing new to show.
    EXPECT_FALSE (view->isTimerRunning (PerformanceComponent::showAlertTimer));

    view->timerCallback (PerformanceComponent::closeAlertTimer);
    EXPECT_EQ (view->getAlertDialog(), nullptr);
    EXPECT_EQ (view->getAlertWindow(), nullptr);
    // The maximum falls back from 240 to 100 with the dialog, so the next alert does not inherit
    // the range of this one.
    EXPECT_EQ (view->getAlertProgressMaximum(), 100);
}

TEST_F (PerformanceComponentTest, QueuedAlertFillsTheDialogAndItsButtonReachesThePlayModel)
{
    view->showProgressAlert ("Getting patches from the Korvelline Controller", "Please wait..", "Cancel",
                             "cancelPatchDownload", juce::Colour (0xff008000), 240);
    ASSERT_TRUE (pumpUntil ([&] { return view->getAlertDialog() != nullptr; }));

    auto* dialog = view->getAlertDialog();
    EXPECT_EQ (dialog->getLogList().getLines(), juce::StringArray ("Getting patches from the Korvelline Controller"));

    // Centred on the view.
    EXPECT_LE (std::abs (view->getAlertWindow()->getScreenBounds().getCentreX() - view->getScreenBounds().getCentreX()), 1);

    // 120 of the 240 given above is exactly 0.5, which a double holds without error, so the plain
    // == below is sound. It also proves that 240 reached the dialog, as 120 against the default of
    // 100 would not give one half.
    view->setAlertProgress (120);
    EXPECT_TRUE (pumpUntil ([&] { return dialog->getProgressFraction() == 0.5; }));

    // Only the middle button is shown; a click closes the alert through the
    // queued word, which also goes to the play model.
    auto* cancel = findButton (*dialog, "Cancel");
    ASSERT_NE (cancel, nullptr);
    EXPECT_EQ (findButton (*dialog, "Left"), nullptr);
    EXPECT_EQ (findButton (*dialog, "Right"), nullptr);

    // triggerClick() only posts the click, so the dialog is still there when it returns and the
    // message loop has to run before the alert can go.
    cancel->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return view->getAlertDialog() == nullptr; }));
}

TEST_F (PerformanceComponentTest, AlertWithoutTitleOrMessageIsDropped)
{
    struct Case { const char* message; const char* title; };

    // One empty text is enough to drop the alert, so each case leaves out just one of the two. The
    // tick is called by hand, which shows that nothing is built even if the timer callback does
    // run.
    for (auto c : { Case { "", "Title" }, Case { "Message", "" } })
    {
        view->showAlert (c.message, c.title, "Okay", "closeAlert", juce::Colour (0xff008000));
        view->timerCallback (PerformanceComponent::showAlertTimer);
        EXPECT_EQ (view->getAlertDialog(), nullptr) << c.message << "/" << c.title;
    }

    // Without a dialog, progress and lines change nothing and start no refresh.
    view->setAlertProgress (50);
    view->addAlertMessage ("line");
    EXPECT_FALSE (view->isTimerRunning (PerformanceComponent::refreshAlertTimer));
}

TEST_F (PerformanceComponentTest, WordsCloseTheAlertOthersAreIgnored)
{
    view->showAlert ("Message", "Title", "Close", "closeAlert", juce::Colour (0xff008000));
    ASSERT_TRUE (pumpUntil ([&] { return view->getAlertDialog() != nullptr; }));

    view->postMessage ("kvDialogClosed");
    view->postMessage ("no such word");
    // Nothing visible marks the moment when an ignored word has been handled, so the loop is given
    // time to run first. Without this the check below would pass before either word had been
    // looked at.
    settle();
    EXPECT_NE (view->getAlertDialog(), nullptr);

    // Two words queued before the update are both handled in it.
    view->postMessage ("openControllerDebugger");
    view->postMessage ("closeAlert");
    EXPECT_TRUE (pumpUntil ([&] { return view->getAlertDialog() == nullptr; }));
    // The debugger word was queued first and the closing word second. If the view kept only the
    // latest word, the alert would close but no debugger would be open here.
    ASSERT_NE (view->getDebuggerWindow(), nullptr);

    // A second request finds the debugger open; its window coming back is forgotten.
    auto* debugger = view->getDebuggerWindow();
    view->postMessage ("openControllerDebugger");
    settle();
    EXPECT_EQ (view->getDebuggerWindow(), debugger);

    // Deleting the window plays the part of the user closing it. The view learns of it through the
    // message loop, hence the wait, and the local pointer must not be used again.
    delete debugger;
    EXPECT_TRUE (pumpUntil ([&] { return view->getDebuggerWindow() == nullptr; }));
}

TEST_F (PerformanceComponentTest, AlertDialogNumberDeletesTheAlert)
{
    view->showAlert ("Message", "Title", "Close", "closeAlert", juce::Colour (0xff008000));
    ASSERT_TRUE (pumpUntil ([&] { return view->getAlertWindow() != nullptr; }));

    // The number is handed over directly, so the alert has to be gone by the time the call returns
    // and no pumping is needed.
    view->handleCommandMessage (PerformanceComponent::alertDialogNumber);
    EXPECT_EQ (view->getAlertWindow(), nullptr);
    EXPECT_EQ (view->getAlertDialog(), nullptr);

    // A new alert builds a new dialog.
    view->showAlert ("Again", "Title", "Close", "closeAlert", juce::Colour (0xff008000));
    EXPECT_TRUE (pumpUntil ([&] { return view->getAlertDialog() != nullptr; }));
}

TEST_F (PerformanceComponentTest, InfoAndWarningAlertsGoThroughThePresenter)
{
    view->showInfoAlert ("Software Update", "Your software is up to date", "Okay");
    view->showWarningAlert ("Sample Rate Change Detected", "The sample rate for the audio output device has changed.", "Okay");

    // Both questions must already be recorded here without the message loop having run, unlike
    // showAlert(), which waits for its timer and builds the view's own dialog.
    ASSERT_EQ (presenter.questions.size(), 2u);
    const auto& info = presenter.questions[0];
    EXPECT_EQ (info.buttons, juce::StringArray ("Okay"));
    EXPECT_EQ (info.icon, juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (info.outlineColour, juce::Colour (0xff008000));
    EXPECT_EQ (info.backgroundColour, juce::Colour (0xff000000));
    EXPECT_EQ (info.textColour, juce::Colour (0xffd3d3d3));
    EXPECT_EQ (info.associatedComponent, view.get());
    EXPECT_NE (info.lookAndFeel, nullptr);

    const auto& warning = presenter.questions[1];
    EXPECT_EQ (warning.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (warning.outlineColour, juce::Colour (0xffff0000));

    // The audio model's sample-rate broadcast asks the same question.
    model->setupAdjustedBroadcaster.sendSynchronousChangeMessage();
    ASSERT_EQ (presenter.questions.size(), 3u);
    EXPECT_EQ (presenter.questions[2].title, "Sample Rate Change Detected");
}

TEST_F (PerformanceComponentTest, LogoFlagOneDrawsNoLogo)
{
    // Shares the sheet the view holds and draws from.
    juce::SharedResourcePointer<PerformanceSprites> sprites;
    const auto logo = sprites->getSheet().findSprite ("quillonlogo");
    const auto groove = sprites->getSheet().findSprite ("recessedgroove");
    // Pins the place of the logo, so a changed sprite sheet fails here with a clear reason and not
    // in the pixel counts below.
    ASSERT_EQ (juce::Point<int> (logo.oX, logo.oY), juce::Point<int> (891, 50));

    const auto withLogo = paintOf (*view);
    view->setLogoFlag (1);
    const auto without = paintOf (*view);

    const juce::Rectangle<int> logoArea (logo.oX, logo.oY, logo.w, logo.h);
    const juce::Rectangle<int> grooveArea (groove.oX, groove.oY, groove.w, groove.h);
    // The logo area must change by more pixels than one of its rows holds, so a few stray edge
    // pixels are not enough. For the groove a single changed pixel will do.
    EXPECT_GT (differingPixels (withLogo, without, logoArea), logoArea.getWidth());
    EXPECT_GT (differingPixels (withLogo, without, grooveArea), 0);

    // Nothing else changes.
    EXPECT_EQ (differingPixels (withLogo, without, { 0, 110, 1080, 560 }), 0);
}

TEST_F (PerformanceComponentTest, DeviceCheckRightAfterWakingStartsNothing)
{
    // First the normal case: while the model has not just woken, the broadcasts do start their
    // timers. Without this half, the checks after waking could pass because nothing was connected.
    model->setupChangedBroadcaster.sendSynchronousChangeMessage();
    EXPECT_TRUE (view->isTimerRunning (PerformanceComponent::deviceCheckTimer));
    EXPECT_EQ (view->getTimerInterval (PerformanceComponent::deviceCheckTimer), 1000);

    model->restartedWhileRunningBroadcaster.sendSynchronousChangeMessage();
    EXPECT_TRUE (view->isTimerRunning (PerformanceComponent::deviceRestartTimer1));

    // The clock jumps as after sleep.
    ManualClock clock (juce::Time::currentTimeMillis());
    // The first look records the time before the jump and the second sees that 10 seconds have
    // gone by at once. Both are needed, since a jump can only be seen against an earlier reading.
    model->getHibernateCheck().lookAtClock();
    clock.advance (10000);
    model->getHibernateCheck().lookAtClock();
    ASSERT_TRUE (model->hasResumedFromSleep());

    // This timer is still running from the first broadcast and would hide whether the next one
    // starts it again, so it is stopped by hand.
    view->stopTimer (PerformanceComponent::deviceCheckTimer);
    model->setupChangedBroadcaster.sendSynchronousChangeMessage();
    EXPECT_FALSE (view->isTimerRunning (PerformanceComponent::deviceCheckTimer));
    // Started above and not stopped by the test, so this also shows that a restart already waiting
    // is called off after waking.
    EXPECT_FALSE (view->isTimerRunning (PerformanceComponent::deviceRestartTimer1));

    model->restartedWhileIdleBroadcaster.sendSynchronousChangeMessage();
    EXPECT_FALSE (view->isTimerRunning (PerformanceComponent::deviceRestartTimer2));
}

TEST_F (PerformanceComponentTest, MissingDeviceAlertComesAndGoesWithTheDevice)
{
    auto shown = [this] { return hasQuestion ("Audio Output Device Missing", true); };

    // The device the model plays on is pulled out.
    const auto playing = model->getDeviceManager().getAudioDeviceSetup().outputDeviceName;
    ASSERT_FALSE (playing.isEmpty());
    type->removeDevice (playing);
    // The model notices the loss while messages are being pumped. A check made before that would
    // find the device in order and show nothing.
    ASSERT_TRUE (pumpUntil ([this] { return model->isOutputDeviceFailed(); }));

    view->timerCallback (PerformanceComponent::deviceCheckTimer);
    ASSERT_TRUE (shown());
    EXPECT_TRUE (view->isDeviceAlertShown());

    const auto question = presenter.getOpenQuestions().back();
    EXPECT_EQ (question.message, "Use Preferences to select a new device.");
    EXPECT_EQ (question.buttons, juce::StringArray ("Okay"));
    EXPECT_EQ (question.icon, juce::MessageBoxIconType::InfoIcon);

    // The next check replaces it: one alert at a time.
    view->timerCallback (PerformanceComponent::deviceCheckTimer);
    EXPECT_EQ (presenter.getOpenQuestions().size(), 1u);

    // A device restart takes it down from its timer.
    view->timerCallback (PerformanceComponent::deviceRestartTimer1);
    EXPECT_FALSE (shown());

    // Shown again, then taken down when the device comes back (more output
    // names than at the last check).
    view->timerCallback (PerformanceComponent::deviceCheckTimer);
    ASSERT_TRUE (shown());
    type->restoreDevice (playing);
    view->timerCallback (PerformanceComponent::deviceCheckTimer);
    EXPECT_FALSE (shown());

    // Dismissed by the user: the view lets go of it.
    type->removeDevice (playing);
    ASSERT_TRUE (pumpUntil ([this] { return model->isOutputDeviceFailed(); }));
    view->timerCallback (PerformanceComponent::deviceCheckTimer);
    ASSERT_TRUE (presenter.press ("Okay"));
    // Pressing the button answers the question, but the view hears of it later, so its own flag is
    // waited for.
    EXPECT_TRUE (pumpUntil ([this] { return ! view->isDeviceAlertShown(); }));
}

TEST_F (PerformanceComponentTest, DueUpdateCheckRunsOnItsThreadAndOffersTheDownload)
{
    LoopbackHttpServer server;
    server.setReply ({ 200, newerDocument });
    // Has to be set before the tick, or the check would not ask the loopback server.
    AppSettings::getInstance()->setValue (SoftwareUpdateCheck::serverSettingKey, server.getOrigin());
    // A precondition: if the check were not due, the tick below would start nothing.
    ASSERT_TRUE (AppSettings::getInstance()->isUpdateCheckDue());

    view->timerCallback (PerformanceComponent::updateCheckTimer);
    EXPECT_FALSE (view->isTimerRunning (PerformanceComponent::updateCheckTimer));
    ASSERT_TRUE (view->isUpdateCheckRunning());

    // The request runs on another thread, and its end reaches the view only while messages are
    // pumped. The link and the question are looked at after that.
    ASSERT_TRUE (pumpUntil ([this] { return ! view->isUpdateCheckRunning(); }));
    EXPECT_EQ (view->getDownloadLink(), "https://downloads.example.com/setup-9.9.99.exe");
    EXPECT_FALSE (AppSettings::getInstance()->isUpdateCheckDue());
    EXPECT_EQ (server.getRequestLines().size(), 1);

    ASSERT_TRUE (hasQuestion ("Software Update", true));
    ASSERT_TRUE (presenter.press ("Download"));
    EXPECT_EQ (presenter.openedUrls, juce::StringArray ("https://downloads.example.com/setup-9.9.99.exe"));

    // Not due any more: the next tick asks nobody.
    view->timerCallback (PerformanceComponent::updateCheckTimer);
    EXPECT_FALSE (view->isUpdateCheckRunning());
    // The count is still the 1 from the first check, so the second tick sent no request.
    EXPECT_EQ (server.getRequestLines().size(), 1);
}

TEST_F (PerformanceComponentTest, MenuTreeFollowsTheControllersMenuMode)
{
    auto& navigation = *processor().getGuitarNavigation();

    navigation.enterMenuMode();
    // Entering the mode and announcing it are separate steps here. The view acts on the broadcast
    // and then looks at the mode: on opens the window, on again keeps the same one, off closes it.
    navigation.menuBroadcaster.sendSynchronousChangeMessage();
    ASSERT_NE (view->getMenuTreeWindow(), nullptr);
    EXPECT_EQ (view->getMenuTreeWindow()->getName(), "Menu Tree");

    auto* window = view->getMenuTreeWindow();
    navigation.menuBroadcaster.sendSynchronousChangeMessage();
    EXPECT_EQ (view->getMenuTreeWindow(), window);

    navigation.leaveMenuMode();
    navigation.menuBroadcaster.sendSynchronousChangeMessage();
    EXPECT_EQ (view->getMenuTreeWindow(), nullptr);
    // Lets whatever the closed window left in the queue run out before the mode is entered again.
    // A late closing notice could otherwise be taken for the next window's.
    settle();

    // Closed by the user: the menu mode ends with the window.
    navigation.enterMenuMode();
    navigation.menuBroadcaster.sendSynchronousChangeMessage();
    ASSERT_NE (view->getMenuTreeWindow(), nullptr);
    delete view->getMenuTreeWindow();
    EXPECT_TRUE (pumpUntil ([&] { return ! navigation.isMenuMode(); }));
    EXPECT_EQ (view->getMenuTreeWindow(), nullptr);
}

TEST_F (PerformanceComponentTest, UnsavedChangesAreAskedAboutThroughTheViewsQuestion)
{
    // No patch has been loaded yet, so the question about unsaved changes must cope with a null
    // patch and answer no.
    EXPECT_EQ (playModel().getCurrentPatch(), nullptr);
    EXPECT_FALSE (view->hasUnsavedChanges());

    ASSERT_TRUE (pumpUntil ([this] { return playModel().getCurrentPatch() != nullptr; }));
    auto* patch = playModel().getCurrentPatch();
    EXPECT_FALSE (view->hasUnsavedChanges());

    patch->markModified();
    EXPECT_TRUE (view->hasUnsavedChanges());

    // Stepping away asks first; "Cancel" keeps the patch and its changes.
    playModel().selectNextPatch();
    UnsavedAlertWindow* question = nullptr;
    ASSERT_TRUE (pumpUntil ([&question]
    {
        // This question is a modal component and does not go through the presenter, so it is
        // looked for as the current modal one. The cast passes over any other modal component, and
        // the wait goes on until the right one is up.
        question = dynamic_cast<UnsavedAlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return question != nullptr;
    }));

    // Ends the question with the same kind of result a button would give. The result is delivered
    // through the message loop, so the patch is looked at only after settling, and the question
    // must not be touched again.
    question->exitModalState (UnsavedAlertWindow::cancel);
    settle();
    EXPECT_EQ (playModel().getCurrentPatch(), patch);
    EXPECT_TRUE (view->hasUnsavedChanges());
}

TEST_F (PerformanceComponentTest, LargePatchNameIsRedWhileASoundIsLoading)
{
    ASSERT_TRUE (pumpUntil ([this] { return playModel().getCurrentPatch() != nullptr; }));
    auto* patch = playModel().getCurrentPatch();
    const auto area = PerformanceComponent::Layout::largePatchName();

    // Counts exact matches only. Smoothed letter edges blend with the background and drop out,
    // which is why these limits are lower than the 200 changed pixels asked for below.
    auto countOf = [area] (const juce::Image& image, juce::Colour colour)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y) == colour ? 1 : 0;
        return count;
    };

    for (int slot = 0; slot < 6; ++slot)
        patch->setSoundSlotFlag (slot, true);

    ASSERT_TRUE (patch->allSoundsLoaded());
    const auto off = paintOf (*view);

    // The first picture was taken before this switch, so the difference between the two is the
    // name itself. Only the setting changes; the next paint has to pick it up.
    AppSettings::getInstance()->getUserSettings()->setValue ("showLargePatchName", true);
    const auto loaded = paintOf (*view);
    EXPECT_GT (differingPixels (off, loaded, area), 200);
    EXPECT_GT (countOf (loaded, juce::Colour (0xffd3d3d3)), 100);
    EXPECT_EQ (countOf (loaded, juce::Colour (0xffff0000)), 0);

    // One slot of the six without its sound is enough to turn the whole name red, with no pixel of
    // the normal colour left.
    patch->setSoundSlotFlag (2, false);
    const auto loading = paintOf (*view);
    EXPECT_GT (countOf (loading, juce::Colour (0xffff0000)), 100);
    EXPECT_EQ (countOf (loading, juce::Colour (0xffd3d3d3)), 0);
}

TEST_F (PerformanceComponentTest, MasterMeterShowsTheProcessorsOutputOnTheFaderScale)
{
    ASSERT_TRUE (pumpUntil ([this] { return playModel().getCurrentPatchGraph() != nullptr; }));
    auto& meter = view->getStrips().getLast()->getMeter();
    ASSERT_EQ (view->getStrips().getLast()->getChannel(), 5);

    view->timerCallback (PerformanceComponent::meterTimer);
    // Silence has no finite decibel value, as the logarithm of 0 is minus infinity, yet the meter
    // must rest at exactly 0.0.
    EXPECT_EQ (meter.getLevel(), 0.0);

    // Half-scale synth signal through the last stage of the main graph.
    auto* finalMixer = processor().getMainGraph()->getGuitarSynthMixer();
    juce::AudioBuffer<float> buffer (4, 256);
    juce::MidiBuffer midi;

    // Twenty blocks of 256 samples, 5120 in all, let the measured level settle. The mixer works in
    // place on the buffer, so the input is written afresh for each block: 0.5 in channels 0 and 1,
    // silence in 2 and 3.
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, buffer.getNumSamples());

        finalMixer->processBlock (buffer, midi);
    }

    const float level = juce::jmax (processor().getOutputLevel (0), processor().getOutputLevel (1));
    ASSERT_NEAR (level, 0.5f, 0.05f);

    view->timerCallback (PerformanceComponent::meterTimer);
    // The meter follows the louder of the two outputs. A level of 0.5 is 20 * log10 (0.5), about
    // -6.02 dB, and the expected position is worked out from the measured level, so the tolerance
    // can be tiny.
    EXPECT_NEAR (meter.getLevel(), decibelsToFaderPosition (20.0f * std::log10 (level), 6.0f), 1.0e-6);
    // A second check against a fixed -6 dB, so an error in the measured level cannot cancel itself
    // out. It is looser because the level may be slightly off 0.5.
    EXPECT_NEAR (meter.getLevel(), decibelsToFaderPosition (-6.0f, 6.0f), 0.02);
}

TEST_F (PerformanceComponentTest, FootControllerButtonFollowsTheRk4Connection)
{
    auto& button = view->getFootControllerButton();
    EXPECT_FALSE (button.isVisible());

    // The foot controller's replies are read by the blocks the device plays.
    simulator.plugInRK4();
    auto* rk4 = processor().getRK4Processor();
    // Each round of the wait plays one block. Without it the replies would stay unread and the
    // wait would run into its time limit.
    ASSERT_TRUE (pumpUntil ([&] { type->render (1); return rk4->isConnectedAndRunning() && button.isVisible(); }));
    EXPECT_EQ (button.getTooltip(), "Click to configure your RK-4");
    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);

    // A click opens the configuration, which the foot-controller processor
    // knows; a second click finds it open.
    button.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return view->getConfigurationWindow() != nullptr; }));
    auto* window = view->getConfigurationWindow();
    EXPECT_EQ (rk4->getConfigurationWindow(), window);
    button.triggerClick();
    settle();
    EXPECT_EQ (view->getConfigurationWindow(), window);

    // Closed: the processor lets go of it when the number comes back.
    delete window;
    EXPECT_TRUE (pumpUntil ([&] { return view->getConfigurationWindow() == nullptr && rk4->getConfigurationWindow() == nullptr; }));

    simulator.unplugRK4();
    EXPECT_TRUE (pumpUntil ([&] { type->render (1); return ! button.isVisible(); }));
}

TEST_F (PerformanceComponentTest, AnRk4InItsBootloaderWaitsForUpdateCheckingAndItsButtonRestartsTheUpdater)
{
    auto& playModel = *processor().getPlayModel();
    // This is a switch, not a setter: checking is on at the start, goes off here and comes back on
    // further down. It is turned off before the device is plugged in, so no update can start in
    // between.
    playModel.toggleFirmwareUpdateChecking();

    // Set before plugging in, so that the very first identity reply already reports the
    // bootloader.
    simulator.rk4.setIdentities ({ { 3, 0x43, 1, 80, 1, 0 } });
    simulator.plugInRK4();
    auto* rk4 = processor().getRK4Processor();
    auto& button = view->getFootControllerButton();
    ASSERT_TRUE (pumpUntil ([&] { type->render (1); return rk4->isInBootloaderMode() && button.isVisible(); }));
    EXPECT_EQ (button.getTooltip(), "The RK-4 is in Bootloader mode.");

    // Neither the foot-controller processor nor the processor's prompt starts
    // an update. This watches for something that must not happen: a slow
    // machine only watches fewer blocks, it cannot make the check fail.
    EXPECT_FALSE (pumpUntil ([&] { type->render (1); return playModel.getFirmwareUpdater() != nullptr; }, 5000));

    playModel.toggleFirmwareUpdateChecking();
    ASSERT_TRUE (pumpUntil ([&] { type->render (1); return playModel.getFirmwareUpdater() != nullptr; }));
    // The same updater is used to the end of the test, so the change of state seen after the click
    // is a restart and not a new object.
    auto& updater = *playModel.getFirmwareUpdater();
    ASSERT_TRUE (pumpUntil ([&] { return updater.getCurrentState().getName() == "UpdaterConfirmUpdateState"; }));
    EXPECT_TRUE (hasQuestion ("Firmware update", true));

    // The button tells why it cannot configure, and starts the updater over.
    presenter.answerWith ("Update");
    button.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return hasQuestion ("Update needed", false); }));
    const auto& asked = presenter.questions.back();
    EXPECT_EQ (asked.message, "The RK-4 is in bootloader mode and needs to be updated. ");
    EXPECT_EQ (asked.buttons, juce::StringArray ({ "Update" }));
    // It stood at UpdaterConfirmUpdateState before the click, so being back at the initial state
    // shows that the button started it over.
    EXPECT_EQ (updater.getCurrentState().getName(), "UpdaterInitialState");

    // The updater has just been set going again. It is cut off from its channels and then put to
    // rest, so it is not left in the middle of an update when the test ends.
    updater.getEngine()->detachFromChannels();
    updater.getEngine()->returnToIdle();
}
