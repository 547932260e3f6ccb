/*
 * Connects the sound device to the guitar processor and keeps the processor supplied when the
 * device fails, changes or is missing. The wanted names, rate and size are kept apart from what
 * the device manager has open, and checkAudioDevices tries to bring the device back to them.
 * Reports and changes are followed up by timers, whose work runs on the message thread. Without a
 * usable output, the idle timer feeds the processor silent blocks with the collected MIDI. The
 * hardware's MIDI input is switched separately, following the guitar's connection state.
 */
#include "AudioModel.h"

#include "audio/graphs/AudioDeviceTypeSource.h"
#include "audio/hosting/InternalPluginFormat.h"
#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "device/models/GuitarStatus.h"
#include "play/PlayModel.h"

namespace
{
    constexpr double defaultSampleRate = 44100.0;
    constexpr int defaultBufferSize = 512;
    constexpr int fallbackDelayMs = 2000, idleBlockPeriodMs = 20, setupDelayMs = 2000,
                  midiRetryMs = 5000, setupNoticeMs = 2000, linkNoticeMs = 1000;

    // Text and XML are handed back separately, because only an empty text counts as a first start;
    // a text that is not XML gives null but is not empty.
    std::unique_ptr<juce::XmlElement> readStoredSetup (juce::String& storedText)
    {
        auto* settings = AppSettings::getInstance()->getUserSettings();
        storedText = settings != nullptr ? settings->getValue (AudioModel::settingsKey) : juce::String();
        return settings != nullptr ? settings->getXmlValue (AudioModel::settingsKey) : nullptr;
    }

    /** Leaves the device manager's listeners for the scope, so that the
        model's own changes to the device do not come back to it.
    */
    struct ScopedNotListening
    {
        ScopedNotListening (juce::AudioDeviceManager& m, juce::ChangeListener* l) : manager (m), listener (l)
        {
            manager.removeChangeListener (listener);
        }

        // The listener is added on each way out of the scope, whether or not it was registered
        // before.
        ~ScopedNotListening()   { manager.addChangeListener (listener); }

        juce::AudioDeviceManager& manager;
        juce::ChangeListener* listener;
    };
}

//==============================================================================
AudioModel::AudioModel()
{
    // Each timer is made once here, so that starting one later from the audio
    // device's thread allocates nothing.
    for (int id = selfDrivenFallbackTimer; id <= linkNoticeTimer; ++id)
    {
        startTimer (id, 1000);
        stopTimer (id);
    }

    processor = new KVAudioProcessor (this);
    outerGraph = std::make_unique<PluginAudioProcessorGraph> (processor);

    juce::String storedText;
    auto stored = readStoredSetup (storedText);

    AudioDeviceTypeSource::addTypesTo (deviceManager);
    // The false keeps JUCE from choosing a default device when the stored one cannot be opened, so
    // that a missing device can be noticed.
    deviceManager.initialise (2, 2, stored.get(), false, {}, nullptr);

    processor->setAudioCallback (this);

    playModel = processor->getPlayModel();
    playModel->patchBroadcaster.addChangeListener (this);
    playModel->tempoBroadcaster.addChangeListener (this);
    processor->getGuitarStatus()->connectionBroadcaster.addChangeListener (this);
    hibernateCheck.addChangeListener (this);
    deviceManager.addChangeListener (this);

    const auto midiInputNode = outerGraph->addIoNode (InternalPluginFormat::midiInput);
    // The graph takes ownership here; from now on the processor pointer only borrows, and it is
    // good only as long as the graph lives.
    const auto processorNode = outerGraph->addNode (std::unique_ptr<juce::AudioProcessor> (processor))->nodeID;

    auto setup = deviceManager.getAudioDeviceSetup();

    if (stored != nullptr)
    {
        // A rate or size of 0 falls back to the stored one and, if that is missing too, to 44100
        // Hz and 512 samples below.
        if (setup.sampleRate == 0)
            setup.sampleRate = stored->getDoubleAttribute ("audioDeviceRate", 0.0);

        if (setup.bufferSize == 0)
            setup.bufferSize = juce::roundToInt (stored->getDoubleAttribute ("audioDeviceBufferSize", 0.0));
    }

    sampleRate = juce::roundToInt (setup.sampleRate > 0 ? setup.sampleRate : defaultSampleRate);
    bufferSize = setup.bufferSize > 0 ? setup.bufferSize : defaultBufferSize;

    outerGraph->setPlayConfigDetails (2, 2, sampleRate, bufferSize);
    outerGraph->connect (midiInputNode, juce::AudioProcessorGraph::midiChannelIndex,
                         processorNode, juce::AudioProcessorGraph::midiChannelIndex);

    // The player runs the processor directly; the outer graph owns it but is not what the player
    // calls.
    player.setProcessor (processor);
    player.setTempo (120.0);

    startTimer (selfDrivenFallbackTimer, fallbackDelayMs);
    deviceManager.addAudioCallback (&player);
    deviceManager.addMidiInputDeviceCallback ({}, &player.getMidiMessageCollector());
    // The collector needs the rate to turn arrival times into sample positions.
    player.getMidiMessageCollector().reset (sampleRate);

    noSavedSettings = storedText.isEmpty();

    if (noSavedSettings)
    {
        // First start: the default devices, without audio input, kept at once.
        auto current = deviceManager.getAudioDeviceSetup();
        current.inputDeviceName = {};
        // The true marks this as an explicit choice; without one, JUCE has no state for
        // saveAudioDeviceSettings to store.
        deviceManager.setAudioDeviceSetup (current, true);
        saveAudioDeviceSettings();
        inputDeviceName = current.inputDeviceName;
        outputDeviceName = current.outputDeviceName;
    }
    else if (stored != nullptr && stored->hasTagName ("DEVICESETUP"))
    {
        auto* type = deviceManager.getCurrentDeviceTypeObject();

        inputDeviceName = stored->getStringAttribute ("audioInputDeviceName");
        // Without a type object the name cannot be looked up, and a stored name is then taken as
        // available.
        inputFailed = inputDeviceName.isEmpty()
                      || (type != nullptr && ! type->getDeviceNames (true).contains (inputDeviceName));

        outputDeviceName = stored->getStringAttribute ("audioOutputDeviceName");
        outputFailed = outputDeviceName.isEmpty()
                       || (type != nullptr && ! type->getDeviceNames (false).contains (outputDeviceName));
    }

    // Whatever the device reported during the setup is put aside. The model starts as not running,
    // and 2000 ms later the fallback timer either marks a usable device as running or starts the
    // silent blocks.
    audioRunning = false;
    startTimer (selfDrivenFallbackTimer, fallbackDelayMs);
    stopTimer (idleBlockTimer);
    hibernateCheck.startThread();
}

AudioModel::~AudioModel()
{
    // Detached before the timers are stopped, because setAudioRunning and setAudioAlive start
    // timers again.
    processor->setAudioCallback (nullptr);

    for (int id = selfDrivenFallbackTimer; id <= linkNoticeTimer; ++id)
        stopTimer (id);

    // The command channel stays open until the processor has put the
    // hardware back into its simple mode; its destructor closes it then.
    processor->getFootSwitchChannel()->closeInput();
    processor->getHardwareSynthChannel()->closeOutput();

    // The player leaves the device before its processor goes, so that no block can run on a
    // deleted processor.
    deviceManager.removeAudioCallback (&player);
    deviceManager.removeMidiInputDeviceCallback ({}, &player.getMidiMessageCollector());
    midiInputs.disableAll();

    playModel->patchBroadcaster.removeChangeListener (this);
    playModel->tempoBroadcaster.removeChangeListener (this);
    processor->getGuitarStatus()->connectionBroadcaster.removeChangeListener (this);
    hibernateCheck.removeChangeListener (this);
    deviceManager.removeChangeListener (this);

    // Stopping wakes the thread at once, and it is waited for: one that is
    // killed instead takes the whole program with it.
    hibernateCheck.stopThread (-1);
    player.setProcessor (nullptr);

    // The outer graph deletes the processor with its nodes.
    outerGraph = nullptr;
    processor = nullptr;
}

//==============================================================================
juce::StringArray AudioModel::getAllDeviceNames (bool wantInputNames)
{
    juce::StringArray names;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        // JUCE requires a scan before a type is asked for its names. A device offered by two types
        // appears twice in the result.
        type->scanForDevices();
        names.addArray (type->getDeviceNames (wantInputNames));
    }

    return names;
}

void AudioModel::releaseProcessorUnlessAlive()
{
    if (audioAlive)
        return;

    // The idle timer has to stop before the release, or its next tick would process a block on
    // released resources.
    stopTimer (selfDrivenFallbackTimer);
    stopTimer (idleBlockTimer);
    processor->releaseResources();
}

void AudioModel::setAudioDeviceType (const juce::String& typeName)
{
    releaseProcessorUnlessAlive();
    deviceManager.setCurrentAudioDeviceType (typeName, true);
}

void AudioModel::takeWantedSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    inputDeviceName = setup.inputDeviceName;
    outputDeviceName = setup.outputDeviceName;
    sampleRate = juce::roundToInt (setup.sampleRate);
    bufferSize = setup.bufferSize;
}

juce::String AudioModel::setAudioDeviceSetup (juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    // While this is set, device messages and the check timer do not lead to checkAudioDevices,
    // which would otherwise act on the temporary buffer size. applyWantedSetup clears it.
    setupPending = true;
    // The wanted size must be kept before it is zeroed in the caller's own object: if 256 is asked
    // for, the device opens at its default and 256 follows 2000 ms later.
    takeWantedSetup (setup);

    // Opened first at the device's default buffer size; timer 4 asks for the wanted one.
    setup.bufferSize = 0;

    releaseProcessorUnlessAlive();

    // The false keeps the temporary size out of the state that JUCE saves as the user's choice.
    const auto error = deviceManager.setAudioDeviceSetup (setup, false);
    inputFailed = isInputDeviceUnavailable();
    outputFailed = isOutputDeviceUnavailable();
    startTimer (setupTimer, setupDelayMs);
    return error;
}

juce::String AudioModel::applyAudioDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    takeWantedSetup (setup);
    releaseProcessorUnlessAlive();

    // Compared before the change, since afterwards the manager would already hold the new setup.
    // checkAudioDevices uses the result to leave out the restart message for a change the user
    // made.
    userChangedSetup = setup != deviceManager.getAudioDeviceSetup();

    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    inputFailed = isInputDeviceUnavailable();
    outputFailed = isOutputDeviceUnavailable();
    return error;
}

void AudioModel::saveAudioDeviceSettings()
{
    auto state = deviceManager.createStateXml();

    // JUCE gives null as long as no device was explicitly chosen; the stored setup then stays as
    // it is.
    if (state == nullptr)
        return;

    auto* settings = AppSettings::getInstance();

    if (auto* user = settings->getUserSettings())
        user->setValue (settingsKey, state.get());

    settings->saveNow();
}

//==============================================================================
bool AudioModel::isListed (const juce::String& name, bool wantInputNames)
{
    // The types are all searched, not only the current one, and no new scan is made.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getDeviceNames (wantInputNames).contains (name))
            return true;

    return false;
}

bool AudioModel::isOutputDeviceUnavailable()
{
    // An empty output name counts as unavailable, which lets the silent blocks take over. For the
    // input an empty name means that none is wanted, and it is not a failure.
    if (outputDeviceName.isEmpty() || ! isListed (outputDeviceName, false)
         || deviceManager.getCurrentAudioDevice() == nullptr)
        return true;

    // A listed and open ASIO device may still deliver nothing.
    return deviceManager.getCurrentAudioDeviceType() == "ASIO" && outputFailed;
}

bool AudioModel::isInputDeviceUnavailable()
{
    if (inputDeviceName.isEmpty())
        return false;

    if (! isListed (inputDeviceName, true) || deviceManager.getCurrentAudioDevice() == nullptr)
        return true;

    // For ASIO an earlier failure counts as well. Callers store this result back into inputFailed,
    // so repeating the test does not clear the mark; setAudioAlive (true) does.
    return deviceManager.getCurrentAudioDeviceType() == "ASIO" && inputFailed;
}

//==============================================================================
void AudioModel::setAudioRunning (bool isRunning)
{
    audioRunning = isRunning;

    if (isRunning)
    {
        stopTimer (selfDrivenFallbackTimer);

        // A running device does not prove a usable output. Without one, the idle timer supplies
        // the processor with a block every 20 ms.
        if (outputDeviceName.isEmpty() || isOutputDeviceUnavailable())
            startTimer (idleBlockTimer, idleBlockPeriodMs);
        else
            stopTimer (idleBlockTimer);
    }
    else
    {
        // The delay lets a device that only restarts come back within 2000 ms, which stops this
        // timer before silent blocks begin.
        startTimer (selfDrivenFallbackTimer, fallbackDelayMs);
        stopTimer (idleBlockTimer);
    }
}

void AudioModel::setAudioAlive (bool isAlive)
{
    audioAlive = isAlive;
    // One report covers both directions, so both marks follow it.
    inputFailed = ! isAlive;
    outputFailed = ! isAlive;

    // Timers run their work on the message thread.
    startTimer (isAlive ? midiInputTimer : deviceCheckTimer, 0);
}

bool AudioModel::refreshDeviceSetup()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return false;

    auto setup = deviceManager.getAudioDeviceSetup();
    const int actualRate = juce::roundToInt (device->getCurrentSampleRate());
    const int actualSize = device->getCurrentBufferSizeSamples();

    // With 48000 in the setup and 44100 on the device, the setup is rewritten to 44100. The
    // rewrite may bring another change message back here, and equality then ends the round.
    if (juce::roundToInt (setup.sampleRate) == actualRate && setup.bufferSize == actualSize)
        return false;

    setup.sampleRate = actualRate;
    setup.bufferSize = actualSize;
    deviceManager.setAudioDeviceSetup (setup, false);
    setupAdjustedBroadcaster.sendChangeMessage();
    return true;
}

//==============================================================================
void AudioModel::processIdleBlock()
{
    juce::AudioBuffer<float> buffer (2, idleBlockSize);
    buffer.clear();

    // What the player's collector gathered from the enabled MIDI inputs (the
    // guitar's notes among it) is the block's MIDI, as the player hands it on
    // when a device runs; without this a sound card would be needed for the
    // hardware-synth plug-in to hear the guitar.
    player.getMidiMessageCollector().removeNextBlockOfMessages (idleMidi, idleBlockSize);

    {
        // JUCE's player holds this lock around its blocks too, so a silent block and a device
        // block cannot run at the same time.
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->processBlock (buffer, idleMidi, false);
    }

    // The collector adds to the buffer without emptying it, so events left here would be played
    // again in the next block.
    idleMidi.clear();
}

void AudioModel::timerCallback (int timerId)
{
    // Except for the idle timer, each timer fires once. It is stopped before its work and not
    // after, so that the work can start it again, as a failed MIDI retry does.
    if (timerId != idleBlockTimer)
        stopTimer (timerId);

    switch (timerId)
    {
        case selfDrivenFallbackTimer:
            if (outputDeviceName.isEmpty() || isOutputDeviceUnavailable())
            {
                // No tick can come before the processor is prepared below, since both run on the
                // message thread.
                startTimer (idleBlockTimer, idleBlockPeriodMs);

                const auto setup = deviceManager.getAudioDeviceSetup();
                const double rate = setup.sampleRate > 0 ? setup.sampleRate : defaultSampleRate;
                idleBlockSize = setup.bufferSize > 0 ? setup.bufferSize : defaultBufferSize;

                player.getMidiMessageCollector().reset (rate);
                processor->prepareForSelfDrivenBlocks (rate, idleBlockSize);
            }
            else
            {
                // The output is usable although the model is still waiting, so it is marked as
                // running, which also stops the silent blocks.
                setAudioRunning (true);
            }
            break;

        case idleBlockTimer:
            processIdleBlock();
            break;

        case midiInputTimer:
            updateHardwareMidiInput();
            break;

        case deviceCheckTimer:
            if (! setupPending)
                checkAudioDevices();
            break;

        case setupTimer:
            applyWantedSetup();
            break;

        case midiInputRetryTimer:
            // Enabling the hardware's input failed a while ago: try once more.
            updateHardwareMidiInput();
            break;

        case setupNoticeTimer:
            setupChangedBroadcaster.sendChangeMessage();
            break;

        case linkNoticeTimer:
            processor->getGuitarStatus()->setControllerLinkActive (false);
            break;

        default:
            break;
    }
}

void AudioModel::applyWantedSetup()
{
    // Cleared before the device is touched, so that the change messages this causes lead to
    // checkAudioDevices again.
    setupPending = false;

    auto setup = deviceManager.getAudioDeviceSetup();
    const auto before = setup;

    setup.inputDeviceName = inputDeviceName;
    setup.outputDeviceName = outputDeviceName;
    setup.sampleRate = sampleRate;
    setup.bufferSize = bufferSize;
    setupChangedBroadcaster.sendChangeMessage();

    // Setting an equal setup on an open device does nothing in JUCE and sends no message, so the
    // check is called directly.
    if (setup == before)
        checkAudioDevices();
    else
        deviceManager.setAudioDeviceSetup (setup, true);
}

//==============================================================================
void AudioModel::followTempo()
{
    auto* patch = playModel->getCurrentPatch();
    player.setTempo (patch != nullptr ? (double) patch->getPatchTempo() : 120.0);
}

void AudioModel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &playModel->patchBroadcaster || source == &playModel->tempoBroadcaster)
    {
        followTempo();
    }
    else if (source == &hibernateCheck)
    {
        // An earlier check may have left a notice waiting; it is withdrawn here, just as
        // checkAudioDevices starts none after a wake from sleep.
        stopTimer (setupNoticeTimer);

        const auto setup = deviceManager.getAudioDeviceSetup();
        const bool inputUnavailable = isInputDeviceUnavailable();
        const bool outputUnavailable = isOutputDeviceUnavailable();
        const auto name = takeHardwareMidiInputName();

        if (name.isNotEmpty() && (setup.inputDeviceName.isNotEmpty() || setup.outputDeviceName.isNotEmpty()))
        {
            // The MIDI input is closed around the restart and opened again afterwards, also when
            // the audio device itself is left alone.
            setHardwareMidiInputEnabled (name, false);

            // The restart is left out only if both directions are unavailable. An empty input name
            // counts as available, so a missing output alone does not prevent it.
            if (! (inputUnavailable && outputUnavailable))
            {
                deviceManager.closeAudioDevice();
                deviceManager.restartLastAudioDevice();
            }

            setHardwareMidiInputEnabled (name, true);
        }
    }
    else if (source == &deviceManager)
    {
        if (! setupPending)
            checkAudioDevices();
    }
    else if (source == &processor->getGuitarStatus()->connectionBroadcaster)
    {
        updateHardwareMidiInput();
    }
}

void AudioModel::checkAudioDevices()
{
    auto setup = deviceManager.getAudioDeviceSetup();

    // For ASIO the test reads the old mark, so each side is tested before its mark is overwritten.
    const bool inputTest = isInputDeviceUnavailable();
    bool changed = inputTest != inputFailed;
    inputFailed = inputTest;

    const bool outputTest = isOutputDeviceUnavailable();
    changed = changed || outputTest != outputFailed;
    outputFailed = outputTest;

    bool inputAvailable = ! inputTest, outputAvailable = ! outputTest;
    bool proceed = changed;

    // A device that delivers nothing is tried again even if its availability has not changed. Both
    // sides are taken as available so that the restart below is not skipped.
    if (! audioAlive && outputDeviceName.isNotEmpty())
    {
        inputAvailable = outputAvailable = true;
        proceed = true;
    }

    if (proceed)
    {
        setup.inputDeviceName = inputDeviceName;
        setup.outputDeviceName = outputDeviceName;
        setup.sampleRate = sampleRate;
        setup.bufferSize = bufferSize;

        juce::String error;

        {
            ScopedNotListening notListening (deviceManager, this);
            error = deviceManager.setAudioDeviceSetup (setup, true);
        }

        if (error.isNotEmpty())
        {
            // A side that was unavailable already carries its mark from the test above, so only
            // the others need it here.
            if (inputAvailable)
                inputFailed = true;

            if (outputAvailable)
                outputFailed = true;
        }
        else
        {
            ScopedNotListening notListening (deviceManager, this);

            // Closed before the restart and not reopened here: setAudioAlive (true) schedules
            // updateHardwareMidiInput, which does that.
            if (auto name = takeHardwareMidiInputName(); name.isNotEmpty())
                setHardwareMidiInputEnabled (name, false);

            restartAudioDevice (inputDeviceName.isNotEmpty() && inputAvailable,
                                outputDeviceName.isNotEmpty() && outputAvailable);

            if (audioRunning)
            {
                // While audio runs, the restart is announced only if neither the user's change nor
                // a wake from sleep accounts for it. While idle, only the wake holds the message
                // back.
                if (! userChangedSetup && ! hasResumedFromSleep())
                    restartedWhileRunningBroadcaster.sendChangeMessage();
            }
            else if (! hasResumedFromSleep())
            {
                restartedWhileIdleBroadcaster.sendChangeMessage();
            }
        }

        startTimer (linkNoticeTimer, linkNoticeMs);
    }

    if (! hasResumedFromSleep())
        startTimer (setupNoticeTimer, setupNoticeMs);

    // Cleared by each check, so the mark covers only the first check after applyAudioDeviceSetup.
    userChangedSetup = false;

    const bool inputWantedAndFailed = inputDeviceName.isNotEmpty() && inputFailed;
    const bool outputWantedAndFailed = outputDeviceName.isNotEmpty() && outputFailed;

    // refreshDeviceSetup stands last because it changes the setup, which must not happen while a
    // wanted side is marked as failed.
    if (! inputWantedAndFailed && ! outputWantedAndFailed && refreshDeviceSetup())
        setupChangedBroadcaster.sendChangeMessage();
}

void AudioModel::restartAudioDevice (bool inputUsable, bool outputUsable)
{
    if (! inputUsable && ! outputUsable)
        return;

    // JUCE opens the last setup again only if no device is open, so a real restart needs both
    // calls in this order.
    deviceManager.closeAudioDevice();
    deviceManager.restartLastAudioDevice();
}

//==============================================================================
bool AudioModel::isFirmwareTransferRunning()
{
    return processor->isFirmwareTransferBusy() || playModel->isFirmwareUpdateInProgress();
}

juce::String AudioModel::takeHardwareMidiInputName()
{
    const auto name = processor->getMidiInputName();

    // The last known name outlives the processor's own, so that the input can still be closed once
    // the hardware is gone.
    if (name.isNotEmpty())
        hardwareMidiInputName = name;

    return name;
}

void AudioModel::setHardwareMidiInputEnabled (const juce::String& name, bool shouldBeEnabled)
{
    midiInputs.setEnabled (name, shouldBeEnabled);
}

bool AudioModel::isHardwareMidiInputEnabled() const
{
    return hardwareMidiInputName.isNotEmpty() && midiInputs.isEnabled (hardwareMidiInputName);
}

void AudioModel::updateHardwareMidiInput()
{
    // The input is left as it is during a firmware transfer; the next connection change or live
    // report leads here again.
    if (isFirmwareTransferRunning())
        return;

    auto* status = processor->getGuitarStatus();

    if (status->isReceiverPresent() && status->isControllerPresent())
    {
        const auto name = takeHardwareMidiInputName();

        if (name.isEmpty() || midiInputs.isEnabled (name))
            return;

        bool enabled = false;

        // With both directions failed, no retry is started; setAudioAlive (true) clears the marks
        // and schedules this update again.
        if (inputFailed && outputFailed)
        {
            stopTimer (midiInputRetryTimer);
        }
        else
        {
            setHardwareMidiInputEnabled (name, true);
            // Opening may fail without a result to look at, so the state is read back. A failure
            // is tried again after 5000 ms, for as long as the hardware stays present.
            enabled = midiInputs.isEnabled (name);

            if (enabled)
                stopTimer (midiInputRetryTimer);
            else
                startTimer (midiInputRetryTimer, midiRetryMs);
        }

        if (status->isAudioMidiInputEnabled() != enabled)
            status->setAudioMidiInputEnabled (enabled);
    }
    else
    {
        stopTimer (midiInputRetryTimer);

        // The remembered name comes first, as it is the one last taken for opening the input; the
        // processor is asked only when there is none.
        auto name = hardwareMidiInputName;

        if (name.isEmpty())
            name = takeHardwareMidiInputName();

        if (name.isNotEmpty())
        {
            setHardwareMidiInputEnabled (name, false);

            if (status->isAudioMidiInputEnabled())
                status->setAudioMidiInputEnabled (false);
        }
    }
}
