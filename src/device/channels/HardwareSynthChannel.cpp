/*
 * Keeps one MIDI output open for a device chosen by name. Choosing a device closes the old output,
 * looks the name up in a fresh system list and stores it; if that fails, a timer leads back
 * through the stored name to the same path until the device opens. The output pointer is exchanged
 * under outputLock, which the audio side's send also takes.
 */
#include "HardwareSynthChannel.h"

#include "base/AppSettings.h"
#include "base/KVLog.h"
#include "CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "device/messages/KVException.h"
#include "device/midi/KVMidiOut.h"
#include "device/midi/KVPortNames.h"
#include "base/KVContext.h"
#include "base/IPlayModel.h"

namespace
{
    const juce::String hardwareSynthKey { "hardwareSynth" };
    constexpr int retryTimer = 0, retryMs = 3000;
}

HardwareSynthChannel::HardwareSynthChannel() = default;

HardwareSynthChannel::~HardwareSynthChannel()
{
    // Cleared first, because closeOutput reports a closed state and would otherwise call the
    // listener during destruction.
    outputStateListener = nullptr;
    closeOutput();
}

void HardwareSynthChannel::setContext (KVContext* newContext)
{
    context = newContext;
    ownPortNames = buildKnownPortNameTable();
}

bool HardwareSynthChannel::restoreOutput()
{
    if (output == nullptr)
    {
        const auto name = AppSettings::getInstance()->getValue (hardwareSynthKey);

        if (name.isNotEmpty())
        {
            outputName = name;
            setOutputDevice (name);
        }
    }

    return output != nullptr;
}

void HardwareSynthChannel::setOutputDevice (const juce::String& name)
{
    closeOutput();

    outputName = name;
    // Refreshes allOutputs, so the index found next fits the system's current list. The filtered
    // availableOutputs would give wrong indexes for openOutputByIndex.
    getAvailableOutputs();

    const int index = allOutputs.indexOf (name, true);

    if (index < 0)
    {
        startTimer (retryTimer, retryMs);
    }
    else if (openOutputByIndex (index))
    {
        stopTimer (retryTimer);
    }
    else
    {
        startTimer (retryTimer, retryMs);
    }

    // Stored even when opening failed, since the retry reads the name back from the settings. An
    // empty stored name ends the retries, as restoreOutput skips it.
    auto* settings = AppSettings::getInstance();
    settings->setValue (hardwareSynthKey, name);
    settings->saveNow();
}

bool HardwareSynthChannel::openOutputByIndex (int index)
{
    std::unique_ptr<MidiOutputDevice> device;

    try
    {
        device = MidiDeviceSystem::get().openOutput (index);
    }
    catch (const KVException&)
    {
        logWithTimestamp ("Hardware synth output refused to open: " + outputName);
    }

    std::unique_ptr<TimedMidiOutput> opened;

    if (device != nullptr)
    {
        // The sending thread is started before the swap, so the audio side finds an output that is
        // ready to send.
        opened = std::make_unique<TimedMidiOutput> (std::move (device));
        opened->startBackgroundThread();
    }

    std::unique_ptr<TimedMidiOutput> previous;

    {
        // The lock covers only the pointer exchange; opening and destroying devices happen outside
        // it, so the audio thread does not wait for them. After a failed open the exchange puts
        // null in place of the former output.
        const juce::ScopedLock sl (outputLock);
        previous = std::exchange (output, std::move (opened));
    }

    previous.reset();
    tellOutputState (output != nullptr);
    return output != nullptr;
}

void HardwareSynthChannel::closeOutput()
{
    if (output != nullptr)
    {
        output->clearAllPendingMessages();
        output->stopBackgroundThread();
    }

    // Closing also cancels a waiting retry, which would otherwise reopen the device 3000 ms after
    // the failure.
    stopTimer (retryTimer);

    std::unique_ptr<TimedMidiOutput> closing;

    {
        const juce::ScopedLock sl (outputLock);
        closing = std::move (output);
    }

    closing.reset();
    tellOutputState (false);
}

void HardwareSynthChannel::setSuspended (bool shouldBeSuspended)
{
    suspended = shouldBeSuspended;

    if (suspended)
        closeOutput();
    else
        restoreOutput();
}

bool HardwareSynthChannel::rk4FourthOutputInUse()
{
    if (context == nullptr)
        return false;

    auto* playModel = context->getPlayModelInterface();
    auto* status = context->getGuitarStatus();
    auto* commandChannel = context->getCommandChannel();

    if (playModel == nullptr || status == nullptr || commandChannel == nullptr)
        return false;

    auto* commandOutput = commandChannel->getSelectedOutput();

    // The port counts as taken only when all four conditions hold; until then it stays on offer.
    return playModel->rk4Identified()
        && status->isControllerAndReceiverConnected()
        && commandOutput != nullptr
        && commandOutput->getPortName() == KVPortNames::rk4Out;
}

int HardwareSynthChannel::getAvailableOutputs()
{
    allOutputs = MidiDeviceSystem::get().getOutputNames();
    availableOutputs.clear();

    const bool hideFourthOutput = rk4FourthOutputInUse();

    for (auto& name : allOutputs)
    {
        if (ownPortNames.contains (name))
            continue;

        if (hideFourthOutput && name == rk4FourthOut)
            continue;

        availableOutputs.add (name);
    }

    return allOutputs.size();
}

juce::StringArray HardwareSynthChannel::getAvailableOutputNames()
{
    getAvailableOutputs();
    return availableOutputs;
}

void HardwareSynthChannel::sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                                                double samplesPerSecond)
{
    // Held for the whole call, so the message thread cannot destroy the output while a block is
    // being queued.
    const juce::ScopedLock sl (outputLock);

    if (output != nullptr)
        output->sendBlockOfMessages (buffer, millisecondCounterToStartAt, samplesPerSecond);
}

void HardwareSynthChannel::timerCallback (int timerId)
{
    if (timerId != retryTimer)
        return;

    // Stopped before the attempt: a failed restoreOutput starts the timer again, and stopping it
    // afterwards would cancel that new retry.
    stopTimer (retryTimer);
    restoreOutput();
}

void HardwareSynthChannel::tellOutputState (bool isOpen)
{
    if (outputStateListener != nullptr)
        outputStateListener->hardwareSynthOutputStateChanged (isOpen);
}
