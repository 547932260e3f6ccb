#pragma once

#include "GainRamp.h"
#include "audio/hosting/InternalProcessor.h"
#include "PeakMeter.h"
#include "device/models/GuitarStatus.h"

#include <atomic>

/** The last processor of the main graph: inputs 0/1 the synth, 2/3 the
    guitar, outputs 0/1 the final pair. The hardware's mix switch picks what
    is heard (mode 0 and 3 both, 1 the guitar only, 2 the synth only); the two
    gains ramp over 0.05 s. Keeps a decaying peak level of each output.
*/
class SynthGuitarMixer : public InternalProcessor,
                         public GuitarStatus::IMixSwitch
{
public:
    /** Listens to the status model's mix switch when one is given (it must outlive the mixer). */
    explicit SynthGuitarMixer (GuitarStatus* status);
    ~SynthGuitarMixer() override;

    /** Stores the mode and sets the gain targets; an unknown mode changes no
        gain. Any thread; the ramps pick the targets up at the next block.
    */
    void mixSwitchChanged (int newMode) override;
    int getMode() const noexcept                       { return mode.load(); }

    /** The peak level of output 0 (left) or 1 (right); 0 for others. */
    float getLevel (int channel) const noexcept;

    const juce::String getName() const override       { return "SynthGuitarMixer"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** Sets both levels to 0. */
    void reset() override;

    /** An empty "PATCHSWITCHERSETTINGS" element (the same tag as the patch
        switcher's); restoring applies nothing.
    */
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    std::atomic<int> mode { 0 };
    std::atomic<float> synthTarget { 1.0f };
    std::atomic<float> guitarTarget { 1.0f };
    int numChannels = 0;
    GainRamp synthGain { 0.05 };
    GainRamp guitarGain { 0.05 };
    PeakMeter levels[2];
    GuitarStatus* guitarStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthGuitarMixer)
};
