/*
 * Builds the host's main view and keeps it in step with the play model, the audio model, the
 * navigation and the device, which report through change broadcasters. Much of the work is put
 * off: command words and status text wait for the asynchronous update, while alerts and device
 * checks wait on numbered timers. Dialog windows are held by safe pointers and opened under a
 * number, by which handleCommandMessage later clears the pointer. The constructor registers with
 * the broadcasters and the destructor undoes it, so the two have to be changed together.
 */
#include "PerformanceComponent.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "update/SoftwareCheckThread.h"
#include "update/SoftwareCheckThreadWindow.h"
#include "update/SoftwareUpdateCheck.h"
#include "device/models/GuitarNavigation.h"
#include "device/models/GuitarStatus.h"
#include "device/channels/RK4Channel.h"
#include "engine/AudioModel.h"
#include "engine/KVAudioProcessor.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/graphs/PatchMixer.h"
#include "firmware/RK4Processor.h"
#include "patches/record/Patch.h"
#include "base/SoundSlotObj.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/host/dialogs/KVControllerDebuggerComponent.h"
#include "ui/host/dialogs/KVDialog.h"
#include "ui/host/dialogs/UnsavedAlertWindow.h"
#include "ui/host/readouts/EncoderReadout.h"
#include "ui/host/readouts/FretboardComponent.h"
#include "ui/host/readouts/PatchReadout.h"
#include "ui/host/readouts/SetupComponent.h"
#include "ui/host/strips/EffectStripComponent.h"
#include "ui/host/strips/FaderStripComponent.h"
#include "ui/host/strips/InstrumentStripComponent.h"
#include "ui/host/strips/MasterFaderStripComponent.h"
#include "ui/library/dialogs/PatchSaveComponent.h"
#include "ui/library/rk4/RK4ConfigurationComponent.h"

using namespace juce;

namespace
{
    constexpr int hardwareListType = 6;

    // The safe pointer turns null by itself when the window has been deleted elsewhere, and
    // deleting null does nothing. The call therefore also fits a dialog that was never opened or
    // has already gone.
    void deleteDialog (Component::SafePointer<Component>& window)
    {
        delete window.getComponent();
        window = nullptr;
    }
}

//==============================================================================
PerformanceComponent::PerformanceComponent (AudioModel& model)
    : audioModel (&model),
      context (model.getProcessor())
{
    // These three are fetched once and may be null, so later uses test them first. The RK-4
    // channel and processor are not kept; they are asked for again at each use.
    playModel = context->getPlayModel();
    status = context->getGuitarStatus();
    navigation = context->getGuitarNavigation();
    background = DefaultDialogWindow::getBackgroundPicture();

    setSize (viewWidth, viewHeight);
    // An opaque component promises to cover its whole area. The flat fill at the start of paint
    // keeps that promise even when there is no background picture.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    createChildren();

    // The menus and the key presses reach the commands through the manager;
    // the menu bar refreshes whenever the command states change.
    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);
    addKeyListener (commandManager.getKeyMappings());
    setApplicationCommandManagerToWatch (&commandManager);

    context->setListener (this);

    if (navigation != nullptr)
        navigation->menuBroadcaster.addChangeListener (this);

    if (playModel != nullptr)
        playModel->patchBroadcaster.addChangeListener (this);

    if (status != nullptr)
        status->connectionBroadcaster.addChangeListener (this);

    audioModel->setupChangedBroadcaster.addChangeListener (this);
    audioModel->restartedWhileRunningBroadcaster.addChangeListener (this);
    audioModel->restartedWhileIdleBroadcaster.addChangeListener (this);
    audioModel->setupAdjustedBroadcaster.addChangeListener (this);

    if (auto* channel = context->getRk4Channel())
        channel->changeBroadcaster.addChangeListener (this);

    // The starting point for checkAudioOutputDevices, which tells a device that appeared from one
    // that went by comparing counts. Both places must ask for the names with the same argument, or
    // the counts could not be compared.
    lastDeviceCount = audioModel->getAllDeviceNames (false).size();

    updateFootControllerButton();
    updateHardwareOnly();

    // The meter timer runs for the life of the view. The update check comes first after three
    // seconds and is then retimed or stopped by startAutomaticUpdateCheck; the repaint timer stops
    // itself after one round.
    startTimer (meterTimer, meterPeriodMs);
    startTimer (updateCheckTimer, 3000);
    startTimer (repaintTimer, 500);
}

PerformanceComponent::~PerformanceComponent()
{
    // Nothing may reach the view through the context once it starts to go.
    context->setPluginWindow (nullptr);

    // Another listener may have registered with the context since the constructor ran, and that
    // one has to stay.
    if (context->getListener() == this)
        context->setListener (nullptr);

    if (navigation != nullptr)
        navigation->menuBroadcaster.removeChangeListener (this);

    if (playModel != nullptr)
        playModel->patchBroadcaster.removeChangeListener (this);

    if (status != nullptr)
        status->connectionBroadcaster.removeChangeListener (this);

    for (auto* window : { &aboutWindow, &patchesWindow, &preferencesWindow, &saveWindow, &menuTreeWindow,
                          &songsWindow, &patchManagerWindow, &configurationWindow, &debuggerWindow })
        deleteDialog (*window);

    // The RK-4 processor was handed pointers to the configuration window and its content, so both
    // are taken back along with the window.
    if (auto* rk4 = context->getRk4Processor())
        rk4->setConfigurationWindow (nullptr, nullptr);

    // The update thread was built with a reference to this view, so it has to end while the view
    // is still whole.
    updateThread = nullptr;
    checkWindow = nullptr;
    downloadOffer = nullptr;

    audioModel->setupChangedBroadcaster.removeChangeListener (this);
    audioModel->restartedWhileRunningBroadcaster.removeChangeListener (this);
    audioModel->restartedWhileIdleBroadcaster.removeChangeListener (this);
    audioModel->setupAdjustedBroadcaster.removeChangeListener (this);

    if (auto* channel = context->getRk4Channel())
        channel->changeBroadcaster.removeChangeListener (this);

    deviceAlert = nullptr;
    closeAlertWindow();

    stopTimer (meterTimer);
    setApplicationCommandManagerToWatch (nullptr);
    removeKeyListener (commandManager.getKeyMappings());
    commandManager.setFirstCommandTarget (nullptr);
    menuBar->setModel (nullptr);
    // The menu bar uses this view as its model and a member as its look-and-feel. Both links are
    // cut here, because a look-and-feel must not be destroyed while a component still refers to
    // it.
    menuBar->setLookAndFeel (nullptr);
    footControllerButton.removeListener (this);
}

//==============================================================================
void PerformanceComponent::createChildren()
{
    menuBar = std::make_unique<MenuBarComponent> (this);
    menuBar->setLookAndFeel (&menuBarLookAndFeel);
    menuBar->setBounds (Layout::menuBar());
    addAndMakeVisible (*menuBar);

    fretboard = std::make_unique<FretboardComponent> (*context);
    fretboard->setBounds (Layout::fretboard());
    addAndMakeVisible (*fretboard);

    createPluginStrips();
    createMasterStrip();

    // A double click on a zone of the fretboard opens the plug-in of the
    // sound that plays there, as its strip would.
    fretboard->onOpenSoundPlugin = [this] (int sound)
    {
        if (auto* strip = getPluginStrip (sound))
            strip->openPlugin();
    };

    encoderReadout = std::make_unique<EncoderReadout> (*context);
    encoderReadout->setBounds (Layout::encoderReadout());
    addAndMakeVisible (*encoderReadout);

    patchReadout = std::make_unique<PatchReadout> (*context);
    patchReadout->setBounds (Layout::patchReadout());
    addAndMakeVisible (*patchReadout);

    statusLabel = std::make_unique<Label> ("status", String());
    statusLabel->setColour (Label::textColourId, Colour (0xffd3d3d3));
    statusLabel->setFont (Font (14.0f));
    statusLabel->setJustificationType (Justification::centredLeft);
    statusLabel->setBounds (Layout::statusLine());
    addAndMakeVisible (*statusLabel);

    // The button is a small pedal picture, dimmed while the mouse is away.
    Image pedal (Image::ARGB, 40, 26, true);
    {
        Graphics g (pedal);
        g.setColour (Colour (0xffd3d3d3));
        g.drawRoundedRectangle (1.5f, 1.5f, 37.0f, 23.0f, 4.0f, 1.5f);
        g.setFont (Font (11.0f, Font::bold));
        g.drawText ("RK-4", 0, 0, 40, 26, Justification::centred, false);
    }

    // The same picture serves all three states: at 0.8 opacity normally, at full opacity with a
    // light blue tint under the mouse, and with a stronger tint (alpha 0x60 instead of 0x30) while
    // pressed.
    footControllerButton.setImages (false, true, true,
                                    pedal, 0.8f, Colours::transparentBlack,
                                    pedal, 1.0f, Colour (0x3000aeff),
                                    pedal, 1.0f, Colour (0x6000aeff));
    footControllerButton.setBounds (Layout::footControllerButton());
    footControllerButton.addListener (this);
    // Added without being made visible; updateFootControllerButton decides whether it shows.
    addChildComponent (footControllerButton);
}

void PerformanceComponent::createPluginStrips()
{
    // The hold sound, sounds 1-4 and the effect slot, left to right; each
    // selection button carries its slot's colour into its menus and dialogs.
    struct StripSetting { int slot; const char* title; uint32 colour; };

    static constexpr StripSetting settings[] = {
        { 0, "Pedal",   0xff9a5cff }, { 1, "Split 1", 0xff00aeff }, { 2, "Split 2", 0xff00c060 },
        { 3, "Split 3", 0xffe0a000 }, { 4, "Split 4", 0xffe05090 }, { 5, "Effect",  0xffd04040 }
    };

    for (int i = 0; i < (int) std::size (settings); ++i)
    {
        const auto& setting = settings[i];
        const bool effect = setting.slot == 5;

        // The two strip classes are different types, and the conditional operator needs a common
        // one, hence the cast of the first branch to the shared base.
        PluginStripComponent* strip = effect
            ? static_cast<PluginStripComponent*> (new EffectStripComponent (context, playModel, setting.title))
            : new InstrumentStripComponent (context, playModel, setting.slot, setting.title);

        strips.add (strip);
        strip->getSelectionButton().setTitleAndCaption (setting.title, effect ? "Effect Plugins" : "Instrument Plugins");
        strip->getSelectionButton().setSlotColour (Colour (setting.colour));
        strip->setBounds (Layout::strip (i));
        strip->createControls();
        strip->refresh();
        addAndMakeVisible (strip);
    }
}

// Finds a strip by its sound slot, not by its place in the row. The list also holds the master
// strip, so each entry is cast and those that are not plug-in strips are passed over. The result
// is null when no strip has the slot, which callers must check.
PluginStripComponent* PerformanceComponent::getPluginStrip (int soundSlot) const noexcept
{
    for (auto* strip : strips)
        if (auto* pluginStrip = dynamic_cast<PluginStripComponent*> (strip))
            if (pluginStrip->getSoundSlot() == soundSlot)
                return pluginStrip;

    return nullptr;
}

void PerformanceComponent::createMasterStrip()
{
    auto* master = strips.add (new MasterFaderStripComponent (context, playModel, "Master"));
    master->setBounds (Layout::strip (Layout::masterStripIndex));
    master->createControls();
    addAndMakeVisible (master);
}

Image PerformanceComponent::getFramePicture()
{
    constexpr int64 cacheKey = 0x4b56506672616d65;   // one picture per process

    // The image cache may drop a picture that nobody has used for a while. An invalid result
    // therefore just means that the frame is drawn and stored again.
    auto picture = ImageCache::getFromHashCode (cacheKey);

    if (picture.isValid())
        return picture;

    picture = Image (Image::ARGB, viewWidth, viewHeight, true);
    Graphics g (picture);

    // Bevelled edges around the strip bay, the readouts and the fretboard,
    // so the panels sit in the background rather than on it.
    auto bevel = [&g] (Rectangle<int> r)
    {
        const auto f = r.toFloat().expanded (3.0f);
        g.setColour (Colour (0x80000000));
        g.drawRoundedRectangle (f, 6.0f, 2.0f);
        g.setColour (Colour (0x30ffffff));
        g.drawRoundedRectangle (f.expanded (1.5f), 7.0f, 1.0f);
    };

    bevel (Layout::strip (0).getUnion (Layout::strip (6)));
    bevel (Layout::encoderReadout());
    bevel (Layout::patchReadout());
    bevel (Layout::fretboard().reduced (4, 0));

    g.setColour (Colour (0x60000000));
    g.fillRect (Layout::statusLine().expanded (4, 2));

    ImageCache::addImageToCache (picture, cacheKey);
    return picture;
}

//==============================================================================
void PerformanceComponent::paint (Graphics& g)
{
    Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();

    g.fillAll (Colour (0xff303030));

    // The picture is scaled to the view's size but starts 24 pixels down, so the top 24 rows keep
    // the flat colour and the lowest part of the picture falls outside the view.
    if (background.isValid())
        g.drawImage (background, 0, 24, getWidth(), getHeight(), 0, 0, background.getWidth(), background.getHeight());

    if (logoFlag == 0)
    {
        const auto& sheet = sprites->getSheet();
        sheet.drawSpriteAtOwnPosition (g, "quillonlogo");
        sheet.drawSpriteAtOwnPosition (g, "recessedgroove");
    }

    const auto frame = getFramePicture();
    g.drawImage (frame, 0, 10, getWidth(), getHeight(), 0, 0, frame.getWidth(), frame.getHeight());

    // Keyboard focus can only be taken once the view is on the screen, which is not yet so in the
    // constructor. The flag limits this to the first such paint, so later repaints do not pull the
    // focus away from another component.
    if (! focusTaken && isShowing())
    {
        focusTaken = true;
        grabKeyboardFocus();
    }

    auto* patch = playModel != nullptr ? playModel->getCurrentPatch() : nullptr;

    if (patch != nullptr && AppSettings::getInstance()->getUserSettings()->getBoolValue ("showLargePatchName", false))
    {
        g.setFont (Font ("Arial", 72.0f, Font::plain));
        // The name turns red while the patch reports that not all of its sounds are loaded. The
        // setting that shows it is off unless the user has turned it on.
        g.setColour (Colour (patch->allSoundsLoaded() ? 0xffd3d3d3 : 0xffff0000));
        g.drawFittedText (patch->getDisplayedName(), Layout::largePatchName(), Justification::centredTop, 1);
    }
}

//==============================================================================
ApplicationCommandTarget* PerformanceComponent::getNextCommandTarget()
{
    // Commands this view does not handle are offered to the nearest parent that is a command
    // target.
    return findFirstTargetParentComponent();
}

//==============================================================================
void PerformanceComponent::setStatusText (const String& text)
{
    // The label is not touched here. Announcing a menu change triggers the asynchronous update,
    // and handleAsyncUpdate then shows the text and starts the timer that clears it.
    statusText = text;
    menuItemsChanged();
}

// Queues a command word and returns before anything acts on it. That lets a button inside a dialog
// post the word that closes the same dialog, since its click handler has finished by the time the
// word is handled.
void PerformanceComponent::postMessage (const String& commandWord)
{
    wordQueue.add (new String (commandWord));
    menuItemsChanged();
}

void PerformanceComponent::handleAsyncUpdate()
{
    // This override takes the place of the menu model's own update, so the base version has to be
    // called or the menu bar would miss its changes.
    MenuBarModel::handleAsyncUpdate();

    // A word may post further words or delete a window; the loop takes the
    // words in order until none is left.
    while (! wordQueue.isEmpty())
    {
        // The word is copied before its entry is removed, as the queue's entry must not be used
        // after that. Several posts may be merged into a single asynchronous update, which is why
        // one call has to empty the whole queue.
        const auto word = *wordQueue.getFirst();
        wordQueue.remove (0);
        handleWord (word);
    }

    statusLabel->setText (statusText, dontSendNotification);
    startTimer (statusClearTimer, statusClearMs);
}

// Acts on one word from the queue; a word without a branch here has no effect. The alert branches
// start a timer and do not close the window themselves.
void PerformanceComponent::handleWord (const String& word)
{
    if (word == "rk4ConnectionChanged")
    {
        updateFootControllerButton();
    }
    else if (word == "closePatchManager")
    {
        // While a sound is being imported the window stays for the user's choice.
        if (playModel == nullptr || playModel->getSoundImportTarget() == 0)
            deleteDialog (patchManagerWindow);
    }
    else if (word == "cancelPatchDownload" || word == "cancelPatchUpload")
    {
        // The play model receives the cancel under the same word. The alert closes after the delay
        // whether or not there is a play model to tell.
        if (playModel != nullptr)
            playModel->getCommandQueue().postCommand (word, {});

        startTimer (closeAlertTimer, alertDelayMs);
    }
    else if (word == "closeAlert")
    {
        startTimer (closeAlertTimer, alertDelayMs);
    }
    else if (word == "openControllerDebugger")
    {
        openControllerDebugger();
    }
}

//==============================================================================
void PerformanceComponent::showAlert (const String& message, const String& title, const String& buttonText,
                                      const String& commandWord, Colour borderColour)
{
    // Only stores the values; showQueuedAlert uses them when the timer fires. A second call within
    // the delay overwrites them and restarts the timer, so just the later alert appears.
    alertMessage = message;
    alertTitle = title;
    alertButtonText = buttonText;
    alertButtonWord = commandWord;
    alertBorderColour = borderColour;
    startTimer (showAlertTimer, alertDelayMs);
}

// Works like showAlert but first sets the length of the progress bar. The maximum is not part of
// showAlert's arguments and stays in force until the close timer puts it back to 100.
void PerformanceComponent::showProgressAlert (const String& message, const String& title, const String& buttonText,
                                              const String& commandWord, Colour borderColour, int progressMaximum)
{
    alertProgressMaximum = progressMaximum;
    alertProgressReset = 0;
    showAlert (message, title, buttonText, commandWord, borderColour);
}

void PerformanceComponent::closeAlert()
{
    startTimer (closeAlertTimer, alertDelayMs);
}

void PerformanceComponent::setAlertProgress (int value)
{
    // Values that arrive before the queued alert has been built are dropped. Later ones restart
    // the refresh timer, so a quick burst leads to one refresh after its last value.
    if (alertDialog == nullptr)
        return;

    alertDialog->setProgress (value);
    startTimer (refreshAlertTimer, alertDelayMs);
}

// The text goes to the open alert, if there is one, and separately to the communication log when
// that is on. A message without an alert is therefore still logged.
void PerformanceComponent::addAlertMessage (const String& text)
{
    if (alertDialog != nullptr)
        alertDialog->addMessage (text);

    if (playModel != nullptr && playModel->isComLogOn())
        playModel->addToComLog (text);
}

// Runs from the show timer. An alert that is already up is reused with the new texts, so there is
// at most one alert window at a time.
void PerformanceComponent::showQueuedAlert()
{
    if (alertDialog == nullptr)
    {
        alertDialog = std::make_unique<KVDialog> (context, String(), String());
        alertDialog->setBorderColour (alertBorderColour);

        alertWindow = std::make_unique<ResizableWindow> ("alertWindow", true);
        // The window shows the dialog without owning it, as the view holds both. It also takes its
        // size from the dialog here, which the centring below depends on.
        alertWindow->setContentNonOwned (alertDialog.get(), true);

        // The window sits on the desktop, so it is centred on the view's
        // place on the screen.
        const auto view = getScreenBounds();
        // With a view at x 100 that is 1000 wide and a window 400 wide, the left edge becomes 100
        // + 500 - 200 = 400.
        alertWindow->setTopLeftPosition (view.getX() + view.getWidth() / 2 - alertWindow->getWidth() / 2,
                                         view.getY() + view.getHeight() / 2 - alertWindow->getHeight() / 2);

        // The view owns the window: the modal state does not delete it, so
        // nothing else can delete it under the view.
        alertWindow->enterModalState (true, nullptr, false);
    }

    alertWindow->setVisible (true);
    alertDialog->setTitle (alertTitle);
    alertDialog->setMessage (alertMessage);
    // Empty texts hide the outer buttons, leaving the middle one. If its text is empty too, the
    // alert has no button and the program has to close it through closeAlert.
    alertDialog->setLeftButton ({}, {});
    alertDialog->setMiddleButton (alertButtonText, alertButtonWord);
    alertDialog->setRightButton ({}, {});
    alertDialog->setProgressMaximum (alertProgressMaximum);
}

void PerformanceComponent::closeAlertWindow()
{
    // The window goes first because it still refers to the dialog as its content. With both
    // already null this does nothing, so closing twice does no harm.
    alertWindow = nullptr;
    alertDialog = nullptr;
}

//==============================================================================
void PerformanceComponent::showModalAlert (const String& title, const String& message, const String& buttonText,
                                           MessageBoxIconType icon, Colour outline)
{
    // Fills in a question with a single button. The look-and-feel is handed over by shared
    // pointer, so it stays alive as long as the question holds it. The answer is not used, because
    // there is nothing to choose.
    UserPresenter::Question question;
    question.title = title;
    question.message = message;
    question.buttons = { buttonText };
    question.icon = icon;
    question.associatedComponent = this;
    question.lookAndFeel = std::make_shared<KVGlowyLookAndFeel> (0);
    question.outlineColour = outline;
    question.backgroundColour = Colour (0xff000000);
    question.textColour = Colour (0xffd3d3d3);
    question.escapeButton = -1;
    UserPresenter::get().ask (question);
}

void PerformanceComponent::showInfoAlert (const String& title, const String& message, const String& buttonText)
{
    showModalAlert (title, message, buttonText, MessageBoxIconType::NoIcon, Colour (0xff008000));
}

void PerformanceComponent::showWarningAlert (const String& title, const String& message, const String& buttonText)
{
    showModalAlert (title, message, buttonText, MessageBoxIconType::WarningIcon, Colour (0xffff0000));
}

UnsavedAlertWindow* PerformanceComponent::createUnsavedAlertWindow()
{
    // The question shows itself and deletes itself once answered.
    return new UnsavedAlertWindow (context);
}

// Without a play model or a current patch there is nothing to lose, so the answer is false.
bool PerformanceComponent::hasUnsavedChanges()
{
    auto* patch = playModel != nullptr ? playModel->getCurrentPatch() : nullptr;
    return patch != nullptr && patch->isModified();
}

//==============================================================================
void PerformanceComponent::updateFootControllerButton()
{
    // The button shows only while both directions of the channel are open and this instance owns
    // the hardware. Without a channel the flag keeps its last value.
    if (auto* channel = context->getRk4Channel())
        footControllerButtonShown = channel->isInputOpen() && channel->isOutputOpen()
                                     && status != nullptr && status->isHardwareOwner();

    footControllerButton.setVisible (footControllerButtonShown);

    const bool bootloader = context->getRk4Processor() != nullptr && context->getRk4Processor()->isInBootloaderMode();
    // In bootloader mode the button is dimmed but still takes clicks, since a click then leads to
    // the firmware update.
    footControllerButton.setTooltip (bootloader ? "The RK-4 is in Bootloader mode." : "Click to configure your RK-4");
    footControllerButton.setAlpha (bootloader ? 0.5f : 1.0f);
}

void PerformanceComponent::buttonClicked (Button* button)
{
    if (button != &footControllerButton)
        return;

    auto* rk4 = context->getRk4Processor();

    if (rk4 == nullptr)
        return;

    if (! rk4->isInBootloaderMode())
    {
        openFootControllerConfiguration();
        return;
    }

    UserPresenter::Question question;
    question.title = "Update needed";
    question.message = "The RK-4 is in bootloader mode and needs to be updated. ";
    question.buttons = { "Update" };
    question.associatedComponent = this;
    question.backgroundColour = Colour (0xff000000);
    question.textColour = Colour (0xffd3d3d3);
    question.escapeButton = -1;

    // The view may be deleted while the question is on the screen. The safe pointer notices this,
    // and nothing more is done in that case.
    SafePointer<PerformanceComponent> view (this);
    UserPresenter::get().ask (question);

    if (view != nullptr)
        rk4->resetFirmwareUpdater();
}

// Passes the hardware-only state to all strips, the master included. Without a play model the
// state is false, so strips that were switched before are switched back.
void PerformanceComponent::updateHardwareOnly()
{
    const bool hardwareOnly = playModel != nullptr && playModel->getClientListType() == hardwareListType;

    for (auto* strip : strips)
        strip->setHardwareOnly (hardwareOnly);
}

//==============================================================================
void PerformanceComponent::changeListenerCallback (ChangeBroadcaster* source)
{
    // Read once at the start, so that the audio branches below all judge by the same value. After
    // a resume from sleep they only stop timers: devices coming back then should neither raise the
    // missing-device alert nor start a check.
    const bool resumed = audioModel->hasResumedFromSleep();

    if (navigation != nullptr && source == &navigation->menuBroadcaster)
    {
        // The tree window follows the navigation's menu mode: leaving the mode deletes it,
        // entering opens it unless it is already there.
        if (! navigation->isMenuMode())
            deleteDialog (menuTreeWindow);
        else if (menuTreeWindow == nullptr)
            openMenuTree();
    }
    else if (playModel != nullptr && source == &playModel->patchBroadcaster)
    {
        commandManager.setFirstCommandTarget (this);
        commandManager.commandStatusChanged();

        // Without a current patch the strips have nothing to read and keep what they show; the
        // steps below run either way.
        if (playModel->getCurrentPatch() != nullptr)
            for (auto* strip : strips)
                strip->refresh();

        updateHardwareOnly();
        repaint();
    }
    else if (status != nullptr && source == &status->connectionBroadcaster)
    {
        updateHardwareOnly();
        forwardToPatchManager (source);
        repaint();
    }
    else if (source == &audioModel->setupChangedBroadcaster)
    {
        // Each further change starts the second over, so a series of setup changes ends in one
        // check after the devices have settled.
        stopTimer (deviceCheckTimer);

        if (! resumed)
        {
            startTimer (deviceCheckTimer, 1000);
        }
        else
        {
            stopTimer (deviceRestartTimer1);
            stopTimer (deviceRestartTimer2);
        }
    }
    else if (source == &audioModel->restartedWhileRunningBroadcaster
              || source == &audioModel->restartedWhileIdleBroadcaster)
    {
        const bool first = source == &audioModel->restartedWhileRunningBroadcaster;

        if (resumed)
            stopTimer (deviceCheckTimer);

        // A restart of the audio means that a device works again. One second later either timer
        // closes the missing-device alert; stopping both first leaves just the one for the latest
        // restart.
        stopTimer (deviceRestartTimer1);
        stopTimer (deviceRestartTimer2);

        if (! resumed)
            startTimer (first ? deviceRestartTimer1 : deviceRestartTimer2, 1000);
    }
    else if (source == &audioModel->setupAdjustedBroadcaster)
    {
        showWarningAlert ("Sample Rate Change Detected", "The sample rate for the audio output device has changed.", "Okay");
    }
    else if (context->getRk4Channel() != nullptr && source == &context->getRk4Channel()->changeBroadcaster)
    {
        forwardToPatchManager (source);
    }
}

// Hands a change on to the patch manager's content. If the window is closed or its content is not
// a change listener, one of the casts gives null and the change is dropped.
void PerformanceComponent::forwardToPatchManager (ChangeBroadcaster* source)
{
    if (auto* window = dynamic_cast<DialogWindow*> (patchManagerWindow.getComponent()))
        if (auto* listener = dynamic_cast<ChangeListener*> (window->getContentComponent()))
            listener->changeListenerCallback (source);
}

//==============================================================================
void PerformanceComponent::timerCallback (int timerId)
{
    switch (timerId)
    {
        case deviceCheckTimer:
            stopTimer (deviceCheckTimer);
            checkAudioOutputDevices();
            break;

        case deviceRestartTimer1:
        case deviceRestartTimer2:
            stopTimer (timerId);
            deviceAlert = nullptr;
            break;

        case meterTimer:
            updateMeters();
            break;

        case updateCheckTimer:
            startAutomaticUpdateCheck();
            break;

        case repaintTimer:
            // These timers repeat until stopped, so each one-shot case stops its own timer before
            // doing its work.
            stopTimer (repaintTimer);
            repaint();
            break;

        case statusClearTimer:
            stopTimer (statusClearTimer);
            statusText = {};
            statusLabel->setText (statusText, dontSendNotification);
            break;

        case showAlertTimer:
            stopTimer (showAlertTimer);

            // An alert needs both a message and a title; with either one empty nothing is shown.
            // The queued texts are cleared in both cases, so an old alert cannot come back later.
            if (alertMessage.isNotEmpty() && alertTitle.isNotEmpty())
                showQueuedAlert();

            alertMessage = {};
            alertTitle = {};
            alertButtonText = {};
            break;

        case closeAlertTimer:
            stopTimer (closeAlertTimer);
            closeAlertWindow();
            // Back to the default length, so the next alert does not inherit the maximum of the
            // last progress run.
            alertProgressMaximum = 100;
            break;

        case refreshAlertTimer:
            stopTimer (refreshAlertTimer);

            if (alertDialog != nullptr)
                alertDialog->refresh();
            break;

        default:
            break;
    }
}

// Weighs two signs: whether a device has failed and whether the device count has grown. With a
// failed device and a last count of 3, finding 4 closes the alert, while 3 or 2 shows it. While
// the preferences are open the alert is left as it is, because the user can choose a device there.
void PerformanceComponent::checkAudioOutputDevices()
{
    const int count = audioModel->getAllDeviceNames (false).size();
    const bool preferencesOpen = preferencesWindow != nullptr;

    if (audioModel->isInputDeviceFailed() || audioModel->isOutputDeviceFailed())
    {
        if (preferencesOpen)
            ;   // the user is choosing a device already
        else if (count > lastDeviceCount)
            deviceAlert = nullptr;   // a device appeared
        else
            showDeviceAlert();
    }
    else if (count > lastDeviceCount && ! preferencesOpen)
    {
        deviceAlert = nullptr;
    }

    // Stored whatever the outcome, so the next check compares with this one and not with the count
    // at start-up.
    lastDeviceCount = count;
}

void PerformanceComponent::showDeviceAlert()
{
    UserPresenter::Question question;
    question.title = "Audio Output Device Missing";
    question.message = "Use Preferences to select a new device.";
    question.buttons = { "Okay" };
    question.icon = MessageBoxIconType::InfoIcon;
    question.lookAndFeel = std::make_shared<KVGlowyLookAndFeel> (0);
    question.outlineColour = Colour (0xff008000);
    question.backgroundColour = Colour (0xff000000);
    question.textColour = Colour (0xffd3d3d3);
    question.escapeButton = -1;

    // The old alert goes first; the new one stays open while the timers run.
    deviceAlert = nullptr;

    // The handle is forgotten once the user has dismissed the alert, unless
    // a newer alert has taken its place by then.
    SafePointer<PerformanceComponent> view (this);
    // The token marks this one alert. The view keeps the only lasting reference, so storing the
    // token of a newer alert makes the weak pointer of the older one expire, and its late callback
    // leaves the new handle alone. The handle is cleared through a posted call so that it is not
    // destroyed from inside its own callback.
    auto token = std::make_shared<int> (0);

    deviceAlert = UserPresenter::get().open (question, [view, weak = std::weak_ptr<int> (token)] (int)
    {
        MessageManager::callAsync ([view, weak]
        {
            if (view != nullptr && ! weak.expired())
                view->deviceAlert = nullptr;
        });
    });

    deviceAlertToken = token;
}

// Runs on every tick of the meter timer. Without a play model or a patch graph it leaves early and
// the meters keep their last level.
void PerformanceComponent::updateMeters()
{
    if (playModel == nullptr)
        return;

    auto* graph = playModel->getCurrentPatchGraph();

    if (graph == nullptr)
        return;

    auto* mixer = graph->getMixer();
    auto* processor = context->getProcessor();

    for (auto* strip : strips)
    {
        const int channel = strip->getChannel();
        float left = 0.0f, right = 0.0f;

        // The master strip shows what the processor finally puts out.
        if (channel == MasterFaderStripComponent::masterChannel)
        {
            if (processor != nullptr)
            {
                left = processor->getOutputLevel (0);
                right = processor->getOutputLevel (1);
            }
        }
        else if (mixer != nullptr && channel >= 0 && channel <= 6)
        {
            // Mixer channels run from 0 to 6. A strip with any other number, or one without a
            // mixer to ask, gets level 0. The single meter shows the louder side: 0.2 left and 0.5
            // right gives 0.5.
            left = mixer->getLevel (channel, 0);
            right = mixer->getLevel (channel, 1);
        }

        strip->setMeterLevel (jmax (left, right));
    }
}

//==============================================================================
void PerformanceComponent::startAutomaticUpdateCheck()
{
    // During a firmware update, or before there is a play model, the check is tried again every
    // second. Once past this point the timer stops, so the automatic check runs at most once for
    // each view.
    if (playModel == nullptr || playModel->isFirmwareUpdateInProgress())
    {
        startTimer (updateCheckTimer, 1000);
        return;
    }

    stopTimer (updateCheckTimer);

    if (playModel->isProductionTest() || ! AppSettings::getInstance()->isUpdateCheckDue())
        return;

    // The old thread is destroyed before the new one is built. A single assignment would build the
    // new one first and have both alive for a moment.
    updateThread = nullptr;
    updateThread = std::make_unique<SoftwareCheckThread> (*this);
}

void PerformanceComponent::softwareCheckFinished (const String& link)
{
    // The time is recorded before the link is looked at, so a check that found no update also
    // counts as done.
    AppSettings::getInstance()->setLastCheckForUpdateTime();
    downloadLink = link;
    updateThread = nullptr;

    if (downloadLink.isNotEmpty())
        showDownloadOffer();
}

void PerformanceComponent::showDownloadOffer()
{
    UserPresenter::Question question;
    question.title = "Software Update";
    question.message = "An update is available. Press 'Download' to download the installer from your web browser.";
    question.buttons = { "Download", "Cancel" };
    question.associatedComponent = this;
    question.backgroundColour = Colour (0xff000000);
    question.textColour = Colour (0xffd3d3d3);
    question.escapeButton = 1;

    // The offer stays open while the program runs on, so the answer may come after the view has
    // gone; the safe pointer covers that. Answer 0 is the first button, Download.
    SafePointer<PerformanceComponent> view (this);
    downloadOffer = UserPresenter::get().open (question, [view] (int answer)
    {
        // Only a web link goes to the browser, whatever the server sent.
        if (view != nullptr && answer == 0 && SoftwareUpdateCheck::isWebLink (view->downloadLink))
            UserPresenter::get().openInBrowser (URL (view->downloadLink));
    });
}

//==============================================================================
void PerformanceComponent::openMenuTree()
{
    if (menuTreeWindow != nullptr || status == nullptr || navigation == nullptr)
        return;

    menuTreeWindow = launchDialogWindow ("Menu Tree", Colour (0xff555555), this,
                                         new SetupComponent (status, navigation), true, menuTreeDialog, true);
}

// Keeps to one configuration window: if it is already open, it comes to the front.
void PerformanceComponent::openFootControllerConfiguration()
{
    if (auto* window = configurationWindow.getComponent())
    {
        window->toFront (true);
        return;
    }

    auto* view = new RK4ConfigurationComponent (context);
    auto* window = launchDialogWindow ("RK-4 Configuration", Colour (0xff555555), this, view, true,
                                       footControllerDialog, false);
    configurationWindow = window;

    // The processor gets the window and its content here. The footControllerDialog case and the
    // destructor take them back, so it is not left holding them once the window has closed.
    if (auto* rk4 = context->getRk4Processor())
        rk4->setConfigurationWindow (window, view);

    window->setResizable (true, false);
}

void PerformanceComponent::openControllerDebugger()
{
    if (debuggerWindow != nullptr)
        return;

    if (playModel != nullptr)
        playModel->setUploadController (nullptr);

    auto* window = launchDialogWindow ("Controller Debugger", Colour (0xff555555), this,
                                       new KVControllerDebuggerComponent (context), true, debuggerDialog, true);
    window->setResizable (true, true);
    debuggerWindow = window;
}

//==============================================================================
void PerformanceComponent::handleCommandMessage (int commandId)
{
    // The numbers are those passed to launchDialogWindow when the dialogs were opened. A dialog
    // added to the view needs its own case here, or its clean-up would not run.
    switch (commandId)
    {
        case aboutDialog:       aboutWindow = nullptr; break;
        case patchesDialog:     patchesWindow = nullptr; break;

        case preferencesDialog:
            // The device choice is saved when the preferences close, whichever way the user left
            // them.
            audioModel->saveAudioDeviceSettings();
            preferencesWindow = nullptr;
            break;

        case saveAsDialog:      saveWindow = nullptr; break;

        case saveDialog:
            // The window is gone; the content it showed says how to go on.
            if (saveContent != nullptr && saveContent->wantsSaveAsNew())
                openSaveAsNew (saveContent->getEnteredName());
            else
                saveWindow = nullptr;

            saveContent = nullptr;
            break;

        case menuTreeDialog:
            // Closing the tree by hand also has to end the navigation's menu mode; otherwise the
            // mode would go on without its window.
            if (navigation != nullptr)
                navigation->leaveMenuMode();

            menuTreeWindow = nullptr;
            break;

        case songsDialog:       songsWindow = nullptr; break;

        case footControllerDialog:
            if (auto* rk4 = context->getRk4Processor())
                rk4->setConfigurationWindow (nullptr, nullptr);

            configurationWindow = nullptr;
            break;

        case patchManagerDialog:
            patchManagerWindow = nullptr;

            // Closing the window ends a sound import. If the target stayed set, handleWord would
            // go on ignoring closePatchManager the next time the window is open.
            if (playModel != nullptr)
                playModel->setSoundImportTarget (0);
            break;

        case alertDialogNumber:  closeAlertWindow(); break;
        case debuggerDialog:     debuggerWindow = nullptr; break;
        default:                 break;
    }
}
