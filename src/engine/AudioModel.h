#pragma once

#include "KVAudioProcessor.h"
#include "audio/graphs/MidiInputRouter.h"
#include "audio/graphs/PluginAudioProcessorGraph.h"
#include "audio/graphs/TempoAudioProcessorPlayer.h"
#include "device/channels/HibernateCheckThread.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

class PlayModel;

/** The application-level owner of the audio side: the audio device manager,
    the player that lets the audio device run the central processor, and
    (through the outer graph) the processor itself.

    It keeps the device setup under "AudioDeviceSettings", watches whether
    audio really flows, applies the wanted setup again when a device goes,
    comes back or the machine wakes from sleep, lets the hardware's MIDI input
    feed the player while receiver and controller are present, and, whenever
    no usable audio output runs, drives the processor's block processing from
    a 20 ms timer so that the hardware link keeps working without a sound card.

    Built and used on the message thread; only setAudioAlive (true) arrives on
    the audio device's thread.
*/
class AudioModel : public juce::ChangeListener,
                   public IKVAudioProcessorCallback,
                   public juce::MultiTimer
{
public:
    AudioModel();
    ~AudioModel() override;

    KVAudioProcessor* getProcessor() const noexcept             { return processor; }

    /** Every device type's input or output device names, type after type. */
    juce::StringArray getAllDeviceNames (bool wantInputNames);

    /** Selects a device type (unless audio flows, the processor is released first). */
    void setAudioDeviceType (const juce::String& typeName);

    /** A setup from the settings view: opened at once with the device's
        default buffer size (the caller's setup is changed to say so), then
        applied with the wanted buffer size 2000 ms later. Returns the device
        manager's error text.
    */
    juce::String setAudioDeviceSetup (juce::AudioDeviceManager::AudioDeviceSetup& setup);

    /** Applies the setup as the chosen device at once; returns the error text. */
    juce::String applyAudioDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup);

    /** Stores the device manager's state under "AudioDeviceSettings" and saves at once. */
    void saveAudioDeviceSettings();

    bool isInputDeviceFailed() const noexcept                   { return inputFailed; }
    bool isOutputDeviceFailed() const noexcept                  { return outputFailed; }
    bool isSetupPending() const noexcept                        { return setupPending; }
    bool hasResumedFromSleep() const                            { return hibernateCheck.hasResumed(); }
    bool isAudioRunning() const noexcept                        { return audioRunning; }
    bool isAudioAlive() const noexcept                          { return audioAlive; }
    bool hasNoSavedSettings() const noexcept                    { return noSavedSettings; }
    int getIdleBlockSize() const noexcept                       { return idleBlockSize; }
    int getWantedSampleRate() const noexcept                    { return sampleRate; }
    int getWantedBufferSize() const noexcept                    { return bufferSize; }
    const juce::String& getWantedInputName() const noexcept     { return inputDeviceName; }
    const juce::String& getWantedOutputName() const noexcept    { return outputDeviceName; }

    /** One self-driven block of idleBlockSize samples, as timer 1 runs it. */
    void processIdleBlock();

    juce::AudioDeviceManager& getDeviceManager() noexcept       { return deviceManager; }
    TempoAudioProcessorPlayer& getPlayer() noexcept             { return player; }
    PluginAudioProcessorGraph& getOuterGraph() noexcept         { return *outerGraph; }
    HibernateCheckThread& getHibernateCheck() noexcept          { return hibernateCheck; }

    /** Whether the hardware's MIDI input now feeds the player. */
    bool isHardwareMidiInputEnabled() const;

    //==============================================================================
    // IKVAudioProcessorCallback
    void setAudioRunning (bool isRunning) override;
    bool refreshDeviceSetup() override;
    void setAudioAlive (bool isAlive) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback (int timerId) override;

    enum TimerId
    {
        selfDrivenFallbackTimer = 0, idleBlockTimer = 1, midiInputTimer = 2, deviceCheckTimer = 3,
        setupTimer = 4, midiInputRetryTimer = 5, setupNoticeTimer = 6, linkNoticeTimer = 7
    };

    using juce::MultiTimer::isTimerRunning;
    using juce::MultiTimer::getTimerInterval;

    static constexpr const char* settingsKey = "AudioDeviceSettings";

private:
    juce::String inputDeviceName, outputDeviceName;
    juce::AudioDeviceManager deviceManager;
    bool noSavedSettings = false;

public:
    juce::ChangeBroadcaster setupChangedBroadcaster, setupAdjustedBroadcaster,
                            restartedWhileRunningBroadcaster, restartedWhileIdleBroadcaster;

private:
    std::unique_ptr<PluginAudioProcessorGraph> outerGraph;
    TempoAudioProcessorPlayer player;
    MidiInputRouter midiInputs { player.getMidiMessageCollector() };
    KVAudioProcessor* processor = nullptr;
    PlayModel* playModel = nullptr;
    juce::MidiBuffer idleMidi;
    bool audioRunning = false;
    std::atomic<bool> inputFailed { false }, outputFailed { false }, audioAlive { false };
    bool setupPending = false;
    int sampleRate = 0, bufferSize = 0, idleBlockSize = 32;
    HibernateCheckThread hibernateCheck;
    bool userChangedSetup = false;
    juce::String hardwareMidiInputName;

    bool isListed (const juce::String& name, bool wantInputNames);
    bool isOutputDeviceUnavailable();
    bool isInputDeviceUnavailable();
    void checkAudioDevices();
    void updateHardwareMidiInput();
    void applyWantedSetup();
    void takeWantedSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    void releaseProcessorUnlessAlive();
    juce::String takeHardwareMidiInputName();
    void setHardwareMidiInputEnabled (const juce::String& name, bool shouldBeEnabled);
    void restartAudioDevice (bool inputUsable, bool outputUsable);
    bool isFirmwareTransferRunning();
    void followTempo();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioModel)
};
