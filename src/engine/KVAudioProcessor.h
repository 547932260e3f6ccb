#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "AppInstanceLock.h"
#include "KVContext.h"
#include "app/AppSettings.h"

class AudioModel;

/** The hub of the running program: the audio processor that the audio
    device drives, and the owner of everything that talks to the hardware or
    mirrors it. It takes the single-instance lock when it is built; when
    another running copy of the program holds the lock, it keeps every port to
    the hardware closed for its whole life.
*/
class KVAudioProcessor : public juce::AudioPluginInstance,
                         public KVContext
{
public:
    /** The audio model that owns the processor; may be null. */
    explicit KVAudioProcessor (AudioModel* owner);
    ~KVAudioProcessor() override;

    /** Enters the single-instance lock without waiting. The processor entered
        it when it was built, so this succeeds exactly when this process is
        the first running copy.
    */
    bool tryEnterInstanceLock();

    /** False when another instance held the lock when this one was built. */
    bool mayUseHardware() const noexcept        { return hardwareAllowed; }

    //==============================================================================
    /** "initController" asks for the controller to be initialised; every
        other name is ignored.
    */
    void handleCommand (const juce::String& name, const juce::String& argument) override;

    AppSettings* getAppSettings() override;
    FirmwareComm* getFirmwareComm() override                { return nullptr; }
    FootSwitchChannel* getFootSwitchChannel() override      { return nullptr; }
    HardwareSynthChannel* getHardwareSynthChannel() override { return nullptr; }
    GuitarStatus* getGuitarStatus() override                { return nullptr; }
    GuitarNavigation* getGuitarNavigation() override        { return nullptr; }
    PlayModel* getPlayModel() override                      { return nullptr; }
    KVAudioProcessor* getProcessor() override               { return this; }
    GlobalSettings* getGlobalSettings() override            { return nullptr; }
    CommandChannel* getCommandChannel() override            { return nullptr; }

    bool isInitControllerRequested() const noexcept         { return initControllerRequested; }

    //==============================================================================
    const juce::String getName() const override  { return "Korvelline Utility"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override  { return 0.0; }
    bool acceptsMidi() const override             { return true; }
    bool producesMidi() const override            { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override               { return true; }
    int getNumPrograms() override                 { return 0; }
    int getCurrentProgram() override              { return 0; }
    void setCurrentProgram (int) override         {}
    const juce::String getProgramName (int) override            { return {}; }
    void changeProgramName (int, const juce::String&) override  {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void fillInPluginDescription (juce::PluginDescription&) const override;

    const juce::String getInputChannelName (int channelIndex) const override   { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override  { return juce::String (channelIndex + 1); }
    bool isInputChannelStereoPair (int) const override    { return true; }
    bool isOutputChannelStereoPair (int) const override   { return true; }

private:
    AudioModel* owner;
    bool hardwareAllowed = true;
    bool initControllerRequested = false;
    AppInstanceLock instanceLock { "Korvelline" };
    juce::ReferenceCountedObjectPtr<AppSettings> settingsReference;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVAudioProcessor)
};

/** The processor's editor: it paints nothing and the running program never
    opens it.
*/
class KVAudioProcessorEditor : public juce::AudioProcessorEditor,
                               public juce::AudioProcessorListener
{
public:
    explicit KVAudioProcessorEditor (KVAudioProcessor&);
    ~KVAudioProcessorEditor() override;

    void paint (juce::Graphics&) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override  { repaint(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    KVAudioProcessor& processor;
};
