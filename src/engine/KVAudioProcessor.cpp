/*
 * Joins the audio graph, the play model and the hardware channels in one processor that JUCE can
 * host. Control comes largely from numbered timers: one attaches the ports, a 20 ms one drives the
 * regular refresh through handleAsyncUpdate, and others handle polling, the connection and the
 * firmware prompt. isActive decides whether this instance works with the hardware, and
 * useDevicePorts passes that on to the channels as their suspended state. Some requests, such as
 * all notes off, are only noted in flags. The models hold pointers to one another, so the order of
 * construction and teardown matters.
 */
#include "KVAudioProcessor.h"
#include "ProductionTestRun.h"

#include "FirmwareVersionCheck.h"
#include "audio/hosting/HardwareSynthPlugin.h"
#include "audio/hosting/InternalProcessor.h"
#include "audio/graphs/MainGraph.h"
#include "audio/graphs/SynthGuitarMixer.h"
#include "base/KVUIController.h"
#include "base/KVClock.h"
#include "base/KVLog.h"
#include "base/UserPresenter.h"
#include "device/messages/CommunicationLog.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarNavigation.h"
#include "device/models/GuitarStatus.h"
#include "device/models/HardwareParameters.h"
#include "device/messages/KVMessage.h"
#include "device/channels/RK4Channel.h"
#include "firmware/RK4Processor.h"
#include "firmware/FirmwareVersions.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

namespace
{
    constexpr int parameterChannelBattery = 7, parameterChannelVolume = 8;
    // The destructor sends this with value 1, ahead of INIT_MODE 0, while the command channel can
    // still transmit.
    constexpr int shutdownParameter = 70;
}

KVAudioProcessor::KVAudioProcessor (AudioModel* ownerModel)
    : juce::AudioPluginInstance (BusesProperties()
                                   .withInput ("Input", juce::AudioChannelSet::stereo())
                                   .withOutput ("Output", juce::AudioChannelSet::stereo())),
      commandChannel (this, this),
      footSwitchChannel (this)
{
    // The audio model learns of the processor through its callback, set later.
    juce::ignoreUnused (ownerModel);

    // The foot controller's ports open below, once the status model says
    // whether this instance owns the hardware.
    rk4Processor = std::make_unique<RK4Processor> (this);
    hardwareSynthChannel.setContext (this);

    // Hardware-synth plug-ins created from now on send through this channel.
    HardwareSynthPlugin::setProcessWideChannel (&hardwareSynthChannel);

    // The order of creation follows the pointers: the status model takes the global settings, and
    // the firmware link then takes the status model and the foot controller's channel, which
    // already exists through rk4Processor.
    globalSettings = std::make_unique<GlobalSettings> (*this);
    guitarStatus = std::make_unique<GuitarStatus> (globalSettings.get());
    guitarStatus->linkBroadcaster.addChangeListener (this);
    firmwareComm.setGuitarStatus (guitarStatus.get());
    firmwareComm.setFootControllerChannel (getRK4Channel());
    firmwareComm.setLogHost (this);

    // Must exist before the play model is initialised, because initialise is given the graph's
    // switcher.
    mainGraph = std::make_unique<MainGraph> (this);

    playModel = std::make_unique<PlayModel> (this);
    productionTestRun = std::make_unique<ProductionTestRun> (*this);
    guitarNavigation = std::make_unique<GuitarNavigation> (guitarStatus.get());

    playModel->initialise (mainGraph->getSwitcher(), &commandChannel, this);

    settingsReference = AppSettings::getInstance();

    playModel->addUpdateListener (this);
    playModel->setFootSwitchChannel (&footSwitchChannel);
    playModel->setMidiPlayer (&midiPlayer);
    playModel->patchBroadcaster.addChangeListener (this);

    // A timeout of 0 tries once without waiting. If the lock is taken, releaseDevicePorts clears
    // hardwareAllowed, so isActive gives false and useDevicePorts below leaves the channels
    // suspended. This cannot move further up: releasing the ports uses the navigation object and
    // the foot controller's channel.
    if (! instanceLock.enter (0))
    {
        logWithTimestamp (juce::String ("KVAudioProcessor::KVAudioProcessor() Another instance of %ls is running")
                              .replace ("%ls", "Korvelline Utility"));
        releaseDevicePorts();
    }

    guitarNavigation->setGlobalSettings (globalSettings.get());
    guitarNavigation->setPlayModel (playModel.get());
    currentPatch = playModel->getCurrentPatch();

    guitarStatus->restartLinkWatchdog();
    globalSettings->loadFromSettings();

    // Comes after the lock and the play model, since isActive depends on both and would give false
    // without a play model.
    useDevicePorts (isActive());

    prepareBlockProcessing();

    // Started last, when the objects the callbacks use have been built. The first repeats every
    // 100 ms until the command channel is attached or the hardware turns out not to be allowed,
    // then stops itself.
    startTimer (portOpenTimer, 100);
    startTimer (screenSaverTimer, 30000);
    startTimer (connectionTimer, 500);
    startTimer (workTimer, 20);
    startTimer (firmwarePromptTimer, 3500);
}

// Shuts down in stages: timers and pending updates, the closing messages, the channels, the
// listeners and finally the models. Each stage still uses objects that a later one frees, so a
// step moved up or down can meet a null or dangling pointer.
KVAudioProcessor::~KVAudioProcessor()
{
    // The open plug-in window stores its plug-in's state while the play model is there.
    closePluginWindow();

    // Relies on the timer ids being consecutive: an id outside this range would not be stopped
    // here.
    for (int id = pollTimer; id <= buttonRepeatTimer; ++id)
        stopTimer (id);

    // A refresh that is already posted would otherwise run handleAsyncUpdate while the models are
    // being taken apart.
    cancelPendingUpdate();
    productionTestRun = nullptr;
    // Old messages are dropped first, so that the flush below does not send them along with the
    // closing parameters.
    commandChannel.deleteQueuedMessages();

    // The hardware goes back to its simple mode, unless another process or
    // another client of the patch store is still working with it.
    auto* store = PatchPersistence::getInstance();

    if (store != nullptr && store->hasAtMostOneClient() && hardwareAllowed)
    {
        if (commandChannel.isConnected())
            commandChannel.sendParameter (shutdownParameter, 1);

        if (commandChannel.isConnected())
            commandChannel.sendParameter (HardwareParameter::INIT_MODE, 0);

        // Has to come before close, or the two parameters could still be waiting in the queue when
        // the port goes.
        commandChannel.flushQueue();
    }

    commandChannel.close();
    commandChannel.setSuspended (true);
    footSwitchChannel.closeInput();
    hardwareSynthChannel.closeOutput();

    // The patches outlive the processor in the patch store.
    for (auto* value : watchedValues)
        if (value != nullptr)
            value->removeListener (this);

    // The play model and the status model must still exist here, as their broadcasters are members
    // that the listeners are removed from.
    playModel->setMidiPlayer (nullptr);
    playModel->patchBroadcaster.removeChangeListener (this);
    playModel->removeUpdateListener (this);
    guitarStatus->linkBroadcaster.removeChangeListener (this);

    // The foot controller's channel outlives the status model it asks.
    getRK4Channel()->setStatusModel (nullptr);

    // The navigation object was given a plain pointer to the play model and outlives it by a few
    // lines, so the pointer is cleared first.
    guitarNavigation->setPlayModel (nullptr);
    playModel = nullptr;

    // The firmware link is a member of the processor and so outlives the models freed below; it
    // lets go of its client, channels and pointers before they vanish.
    firmwareComm.setClient (nullptr);
    firmwareComm.detachFromChannels();
    firmwareComm.setState (0);
    firmwareComm.setGuitarStatus (nullptr);
    firmwareComm.setFootControllerChannel (nullptr);
    guitarNavigation = nullptr;
    globalSettings = nullptr;
    mainGraph = nullptr;
    guitarStatus = nullptr;

    rk4Processor->closeChannel();
    // From here on getRK4Channel returns null.
    rk4Processor = nullptr;

    // Only this processor's channel is taken back; the plug-ins that used it
    // went with the main graph.
    if (HardwareSynthPlugin::getProcessWideChannel() == &hardwareSynthChannel)
        HardwareSynthPlugin::setProcessWideChannel (nullptr);

    settingsReference = nullptr;
}

//==============================================================================
bool KVAudioProcessor::tryEnterInstanceLock()
{
    // Tries once without waiting. Getting the lock does not change hardwareAllowed, so isActive is
    // not affected by this call alone.
    return instanceLock.enter (0);
}

// Closes the ports and bars this instance from the hardware: with hardwareAllowed false, isActive
// gives false and the port timer stops itself at its next call. The foot controller's channel is
// suspended here, not closed.
void KVAudioProcessor::releaseDevicePorts()
{
    footSwitchChannel.closeInput();
    guitarNavigation->setEnabled (false);
    commandChannel.close();
    hardwareSynthChannel.closeOutput();
    getRK4Channel()->setSuspended (true);
    hardwareAllowed = false;
}

// True when this instance may use the hardware and the patch store names the play model's client
// as its active one. The 20 ms work timer asks on each call, so a client that is not active skips
// the regular refresh without its timer being stopped.
bool KVAudioProcessor::isActive()
{
    if (! hardwareAllowed || playModel == nullptr)
        return false;

    auto* store = PatchPersistence::getInstance();
    return store->isActive() && store->isActiveClient (playModel->getStoreClient());
}

void KVAudioProcessor::useDevicePorts (bool active)
{
    // One decision reaches the status model and three channels, inverted for the channels: active
    // true means suspended false. The foot switch input is not handled here.
    guitarStatus->setHardwareOwner (active);

    // The ports open later, on the port timer or a reopen, so that nothing
    // queued while the program starts goes out ahead of the identity request.
    commandChannel.setStatusModel (guitarStatus.get());
    commandChannel.setSuspended (! active);
    hardwareSynthChannel.setSuspended (! active);

    auto* footController = getRK4Channel();
    footController->setStatusModel (guitarStatus.get());
    footController->setSuspended (! active);
}

juce::String KVAudioProcessor::getDeviceName()
{
    // The name is kept once found, so later calls return it even when another output has been
    // selected since. While no output is selected the result stays empty and the next call looks
    // again.
    if (deviceName.isEmpty())
        if (auto* output = commandChannel.getSelectedOutput())
            deviceName = output->getPortName();

    return deviceName;
}

juce::String KVAudioProcessor::getMidiInputName()
{
    // Looked up afresh on each call, unlike the device name above; empty while no input is
    // selected.
    auto* input = commandChannel.getInputChannel().getSelectedInput();
    return input != nullptr ? input->getPortName() : juce::String();
}

//==============================================================================
void KVAudioProcessor::handleCommand (const juce::String& name, const juce::String&)
{
    // Other names are ignored and the argument is not used. The command only raises a flag, the
    // same one a lost link raises in changeListenerCallback.
    if (name == "initController")
        initControllerRequested = true;
}

AppSettings* KVAudioProcessor::getAppSettings()
{
    return AppSettings::getInstance();
}

RK4Channel* KVAudioProcessor::getRK4Channel()
{
    // Null once the destructor has released rk4Processor. releaseDevicePorts and useDevicePorts
    // use the result unchecked, so they may only run while it exists.
    return rk4Processor != nullptr ? rk4Processor->getChannel() : nullptr;
}

IPlayModel* KVAudioProcessor::getPlayModelInterface()
{
    return playModel.get();
}

CommunicationLog* KVAudioProcessor::getCommunicationLog()
{
    return playModel != nullptr ? &playModel->getComLog() : nullptr;
}

void KVAudioProcessor::addToCommunicationLog (const juce::String& text)
{
    if (auto* comLog = getCommunicationLog())
        comLog->addIfOn (text);
}

void KVAudioProcessor::setRk4Identified (bool identified)
{
    if (playModel != nullptr)
        playModel->setRk4Identified (identified);
}

void KVAudioProcessor::setRk4HoldValue (int value)
{
    if (playModel != nullptr)
        playModel->setRk4HoldValue (value);
}

void KVAudioProcessor::notifyHost (const juce::String& name)
{
    // Without a listening view the message is dropped, not kept for later.
    if (auto* view = getListener())
        view->postMessage (name);
}

bool KVAudioProcessor::getFootControllerFirmwareVersion (int& major, int& minor)
{
    auto* channel = getRK4Channel();
    // The result tells only whether the channel exists, not whether a version has been reported;
    // without a channel both numbers become 0.
    major = channel != nullptr ? channel->firmwareMajor.load() : 0;
    minor = channel != nullptr ? channel->firmwareMinor.load() : 0;
    return channel != nullptr;
}

void KVAudioProcessor::sendCurrentPatchToDevice()
{
    if (playModel != nullptr)
        playModel->sendCurrentPatchToDevice();
}

bool KVAudioProcessor::isFirmwareCurrent()
{
    // True needs full knowledge: both devices present, both versions known and equal to the
    // expected ones, and no transfer running. Anything missing gives false, whereas
    // FirmwareVersionCheck::decide answers missing versions with no update needed.
    if (playModel == nullptr || isFirmwareTransferRunning()
         || ! guitarStatus->isReceiverPresent() || ! guitarStatus->isControllerPresent())
        return false;

    int receiver = 0, controller = 0;

    if (! guitarStatus->getReceiverVersion (receiver) || ! guitarStatus->getControllerVersion (controller))
        return false;

    // The expected versions differ by receiver edition, so the edition is read from the command
    // channel on each call.
    const auto edition = FirmwareVersions::editionOf (&commandChannel);
    return receiver == FirmwareVersions::expectedReceiver (edition)
        && controller == FirmwareVersions::expectedController (edition);
}

void KVAudioProcessor::startFirmwareUpdater()
{
    if (playModel != nullptr)
        playModel->startFirmwareUpdater();
}

bool KVAudioProcessor::isFirmwareUpdateCheckingEnabled()
{
    // Checking counts as on while there is no play model to ask.
    return playModel == nullptr || playModel->isFirmwareCheckOn();
}

float KVAudioProcessor::getOutputLevel (int side) const noexcept
{
    // Either the graph or its mixer may be absent; the level then reads 0 instead of failing.
    auto* mixer = mainGraph != nullptr ? mainGraph->getGuitarSynthMixer() : nullptr;
    return mixer != nullptr ? mixer->getLevel (side) : 0.0f;
}

void KVAudioProcessor::setStatusText (const juce::String& text)
{
    callController ([text] (KVUIController& c) { c.setStatusText (text); });
    logText (text);
}

void KVAudioProcessor::showAlert (const juce::String& message, const juce::String& title, const juce::String& buttonText,
                                  const juce::String& commandName, juce::Colour outlineColour)
{
    // The values are captured by copy because the lambda may run after the caller has returned.
    // The view is looked up inside it, so the one present at that moment decides which way the
    // alert is shown.
    callOnMessageThread ([this, message, title, buttonText, commandName, outlineColour]
    {
        if (auto* view = getListener())
        {
            view->showAlert (message, title, buttonText, commandName, outlineColour);
            return;
        }

        // Without a view the alert is still the user's to see.
        UserPresenter::Question question;
        // This path does not pass on commandName: the question has a button text but no command
        // tied to it.
        question.title = title;
        question.message = message;
        question.buttons = { buttonText };
        question.escapeButton = -1;
        question.outlineColour = outlineColour;
        question.backgroundColour = juce::Colour (0xff000000);
        question.textColour = juce::Colour (0xffd3d3d3);
        UserPresenter::get().ask (question);
    });
}

void KVAudioProcessor::showProgress (const juce::String& message, const juce::String& title, const juce::String& buttonText,
                                     const juce::String& cancelCommandName, juce::Colour outlineColour, int maximum)
{
    callController ([=] (KVUIController& c) { c.showProgressAlert (message, title, buttonText, cancelCommandName, outlineColour, maximum); });
}

void KVAudioProcessor::closeProgress()
{
    callController ([] (KVUIController& c) { c.closeAlert(); });
}

void KVAudioProcessor::setProgress (int position)
{
    callController ([position] (KVUIController& c) { c.setAlertProgress (position); });
}

void KVAudioProcessor::setProgressText (const juce::String& text)
{
    callController ([text] (KVUIController& c) { c.addAlertMessage (text); });
}

void KVAudioProcessor::sendAllNotesOff()
{
    // Only the request is noted here; the notes are not switched off within this call. A lost link
    // sets the same flag.
    allNotesOffRequested = true;
    callController ([] (KVUIController& c) { c.setStatusText ("Sending OFF to all notes.."); });
}

void KVAudioProcessor::setControllerCommandListener (IKVControllerCommandListener* newListener)
{
    // The processing thread calls the listener while other code may replace it, so the pointer is
    // guarded. The lock is held just for the assignment, which keeps the wait on the other side
    // short.
    const juce::SpinLock::ScopedLockType sl (controllerCommandListenerLock);
    controllerCommandListener = newListener;
}

IKVControllerCommandListener* KVAudioProcessor::getControllerCommandListener() const
{
    const juce::SpinLock::ScopedLockType sl (controllerCommandListenerLock);
    return controllerCommandListener;
}

juce::ChangeBroadcaster* KVAudioProcessor::getPatchUploadStartedBroadcaster()
{
    // The broadcaster belongs to the play model, so the pointer is null without one, and it must
    // not be kept beyond the processor's life.
    return playModel != nullptr ? &playModel->uploadStartedBroadcaster : nullptr;
}

juce::ChangeBroadcaster* KVAudioProcessor::getPatchUploadFinishedBroadcaster()
{
    return playModel != nullptr ? &playModel->uploadFinishedBroadcaster : nullptr;
}

juce::ChangeBroadcaster* KVAudioProcessor::getEditedPatchInStepBroadcaster()
{
    // The name of slot 239 is the last reply of a download: the edited patch is in step.
    return playModel != nullptr ? &playModel->hardwareNamesBroadcaster : nullptr;
}

//==============================================================================
void KVAudioProcessor::postNotification (const juce::String& name, const juce::String& argument)
{
    // The play model's refresh hands it to the handler on the message thread.
    if (playModel != nullptr)
        playModel->getCommandQueue().postCommand (name, argument);
}

void KVAudioProcessor::inputStateChanged (bool open)
{
    if (guitarStatus != nullptr)
        guitarStatus->setControllerConnected (open);
}

bool KVAudioProcessor::ackMsg (const juce::MidiMessage& incoming, int rememberedValue, KVMessage* message)
{
    // A null message matches no reply; otherwise the message itself decides, using the value
    // remembered for it.
    return message != nullptr && message->matchesOwnReplyRule (incoming, rememberedValue);
}


void KVAudioProcessor::activeStateChanged()
{
    // The state is read once, so every step below acts on the same answer. The suspended state is
    // updated first, and only then is the synth output restored or closed.
    const bool active = isActive();
    useDevicePorts (active);

    if (active)
        hardwareSynthChannel.restoreOutput();
    else
        hardwareSynthChannel.closeOutput();

    useFootControllerChannel (active);

    // The remaining ports follow later: the timer tries every 500 ms until the instance is active
    // and monitoring is not suspended, then stops itself.
    if (active)
        startTimer (reopenTimer, 500);
}

//==============================================================================
void KVAudioProcessor::logMidiMessage (const juce::MidiMessage& message, const juce::String& prefix)
{
    if (playModel != nullptr)
        playModel->logBytesToComLog (message, prefix);
}

void KVAudioProcessor::logMessage (KVMessage* message, const juce::String& prefix)
{
    if (playModel != nullptr)
        playModel->logMessageToComLog (message, prefix);
}

void KVAudioProcessor::logText (const juce::String& text)
{
    if (playModel != nullptr)
        playModel->getComLog().addIfOn (text);
}

bool KVAudioProcessor::isComLogOn()
{
    return playModel != nullptr && playModel->isComLogOn();
}

//==============================================================================
void KVAudioProcessor::handleAsyncUpdate()
{
    // One time stamp is taken per pass; the foot controller's refresh at the end gets the same
    // value even if the steps between take long.
    lastAsyncUpdateTime = KVClock::now();
    // Commands go first, so the refreshes that follow in this pass already see their effect.
    processCommands();

    // Split and transpose are left alone while firmware is being transferred; the refreshes below
    // still run.
    if (! isFirmwareTransferRunning())
        refreshSplitAndTranspose();

    if (playModel != nullptr)
        playModel->handleTimedRefresh();

    if (rk4Processor != nullptr)
        rk4Processor->handleTimedRefresh (lastAsyncUpdateTime);
}

void KVAudioProcessor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The play model's patch broadcaster also reports to this method; its calls end here, because
    // only link changes are handled.
    if (guitarStatus == nullptr || source != &guitarStatus->linkBroadcaster)
        return;

    const bool link = guitarStatus->isLinkActive();

    // Acts only on the change from link to no link. Repeated reports of a dead link do nothing,
    // since lastLinkState is already false, and a returning link is merely recorded.
    if (link != lastLinkState && ! link)
    {
        stopTimer (pollTimer);
        allNotesOffRequested = true;
        initialising = false;
        // What was learned about the hardware no longer holds once the link is gone, so it is
        // marked unknown rather than kept for the next connection.
        guitarStatus->invalidateAll();
        globalSettings->setSerialNumberReading (false);
        // The messages still waiting were meant for the lost connection. The two requests set
        // around this call are flags, so emptying the queue does not remove them.
        commandChannel.deleteQueuedMessages();
        initControllerRequested = true;
    }

    lastLinkState = link;
}

void KVAudioProcessor::pollBatteryAndVolume()
{
    // Polling ends by itself when the instance is inactive or either device is absent; it has to
    // be started again from elsewhere.
    if (! isActive() || ! guitarStatus->isReceiverPresent() || ! guitarStatus->isControllerPresent())
    {
        stopTimer (pollTimer);
        return;
    }

    // Nothing is sent during a firmware update, but a running timer is not stopped, so polling
    // goes on at a later tick.
    if (playModel->isFirmwareUpdateInProgress())
        return;

    // Restarting here sets the next poll to 10 s from now, also when the timer was started with
    // another interval.
    startTimer (pollTimer, 10000);

    // These receivers are not asked: a fixed 100 is entered for the battery, and no volume request
    // is sent.
    if (commandChannel.isHalcyonReceiver() || commandChannel.isBrambleOrSparrowReceiver())
        guitarStatus->setBatteryFromVoltage (100);
    else if (commandChannel.isConnected())
    {
        commandChannel.sendParameter (parameterChannelBattery, 0);
        commandChannel.sendParameter (parameterChannelVolume, 0);
    }
}

void KVAudioProcessor::timerCallback (int timerId)
{
    timerTestCountdown = 20000;

    switch (timerId)
    {
        case pollTimer:
            pollBatteryAndVolume();
            break;

        case portOpenTimer:
            // A copy that may not use the hardware leaves every port closed.
            if (! hardwareAllowed)
            {
                stopTimer (portOpenTimer);
                break;
            }

            // This channel is restored on its own, so it does not have to wait for monitoring to
            // resume as the command channel does. On a retry the call is made again.
            if (! hardwareSynthChannel.isSuspended())
                hardwareSynthChannel.restoreOutput();

            if (! guitarStatus->isMonitoringSuspended())
            {
                // attach opens the channel when it is not connected and
                // makes this processor the input side's client too.
                commandChannel.attach (this, guitarStatus.get());
                footSwitchChannel.loadSettings (this);
                stopTimer (portOpenTimer);
            }
            break;

        case screenSaverTimer:
            if (! playModel->isFirmwareUpdateInProgress())
            {
                juce::Desktop::setScreenSaverEnabled (true);
                screenSaverEnabled = true;
            }
            break;

        case reopenTimer:
            // Until both conditions hold, the timer keeps running and tries again at its next
            // tick.
            if (isActive() && ! guitarStatus->isMonitoringSuspended())
            {
                stopTimer (reopenTimer);
                guitarStatus->setHardwareOwner (true);
                reopenDevicePorts();
            }
            break;

        case audioWatchdogTimer:
            // Stopping first makes this a single shot; it has to be started again before it can
            // report silence once more.
            stopTimer (audioWatchdogTimer);

            if (audioCallback != nullptr)
            {
                // The processor's own flag is cleared before the audio model hears of it, so a
                // query made from the callback already sees the new state.
                audioAlive = false;
                audioCallback->setAudioAlive (false);
            }
            break;

        case outputNoticeTimer:
            // A single delayed notice: it passes on the state outputOpen has now, not the state at
            // the time the timer was started. The input notice below works the same way.
            stopTimer (outputNoticeTimer);
            connectionStateChanged (outputOpen);
            break;

        case inputNoticeTimer:
            stopTimer (inputNoticeTimer);
            inputStateChanged (inputOpen);
            break;

        case identityTimer:
            stopTimer (identityTimer);
            commandChannel.requestId (127, this);
            break;

        case workTimer:
            if (isActive())
            {
                commandChannel.triggerAsyncUpdate();
                getRK4Channel()->triggerAsyncUpdate();
                // Called directly, so the processor's own refresh runs within this tick and does
                // not wait for a posted update.
                handleAsyncUpdate();
            }
            break;

        case buttonPairTimer:
        case buttonRepeatTimer:
            handleButtonTimer (timerId);
            break;

        case connectionTimer:
            runConnectionStateMachine();
            break;

        case selectOutputTimer:
            stopTimer (selectOutputTimer);
            commandChannel.refreshPorts();
            break;

        case firmwarePromptTimer:
            runFirmwarePrompt();
            runProductionTestTimer();
            break;

        default:
            // An id without a case is stopped, so it cannot keep firing to no purpose.
            stopTimer (timerId);
            break;
    }
}

//==============================================================================
void KVAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The graph is ready before the audio model is told that audio runs; releaseResources likewise
    // releases the graph before reporting the end.
    mainGraph->prepareToPlay (sampleRate, samplesPerBlock);

    if (audioCallback != nullptr)
        audioCallback->setAudioRunning (true);
}

void KVAudioProcessor::prepareForSelfDrivenBlocks (double sampleRate, int blockSize)
{
    // No device prepares the processor, yet its blocks render the main graph.
    setRateAndBufferSizeDetails (sampleRate, blockSize);
    // Unlike prepareToPlay, this does not call setAudioRunning, so the audio model does not take
    // its own timer-driven blocks for a running device.
    mainGraph->prepareToPlay (sampleRate, blockSize);
}

void KVAudioProcessor::releaseResources()
{
    mainGraph->releaseResources();

    if (audioCallback != nullptr)
        audioCallback->setAudioRunning (false);
}

juce::AudioProcessorEditor* KVAudioProcessor::createEditor()
{
    // The caller takes ownership of the editor, as JUCE expects.
    return new KVAudioProcessorEditor (*this);
}

void KVAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (playModel == nullptr)
        return;

    // Must come before the patch is written, so that the XML holds the present mixer state.
    // Without a current patch the destination is left untouched.
    playModel->capturePatchMixerState();

    if (auto* patch = playModel->getCurrentPatch())
        if (auto xml = patch->writeToXmlWithState())
            copyXmlToBinary (*xml, destination);
}

void KVAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // States come from hosts and saved sessions: parsed through the guard.
    auto xml = InternalProcessor::readState (data, sizeInBytes, "patch");
    // Held until the end of the method, so reading the pending patch and handing it to the play
    // model form one step for other code that takes this lock.
    const juce::ScopedLock sl (pendingPatchLock);

    // Another element leaves the pending patch as it was.
    if (xml == nullptr || ! pendingPatch.readFromXml (*xml, false))
        return;

    // The program itself (not a plug-in wrapper) makes it current at once.
    if (playModel != nullptr)
        playModel->restoreCurrentPatch (&pendingPatch);
}

void KVAudioProcessor::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();

    // 31 h + c over the name's code points, in 32 bits.
    juce::uint32 hash = 0;

    for (auto c : description.name)
        hash = hash * 31u + (juce::uint32) c;

    description.uniqueId = (int) hash;
    description.deprecatedUid = (int) hash;
    description.category = "internal";
    description.pluginFormatName = "Internal";
    description.manufacturerName = "Quillon";
    description.version = "1.0";
    description.isInstrument = true;
    // Taken from the present bus layout; the stereo buses set up in the constructor give 2 in and
    // 2 out.
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();
}

//==============================================================================
KVAudioProcessorEditor::KVAudioProcessorEditor (KVAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // The editor listens for its whole life; the destructor must undo this, or the processor would
    // call an editor that no longer exists.
    processor.addListener (this);
}

KVAudioProcessorEditor::~KVAudioProcessorEditor()
{
    processor.removeListener (this);
}
