#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The audio device's callback that runs the central processor, and the play
    head it gives that processor: time advances with every block the device
    delivers, always playing, 4/4, at the tempo the audio model sets. The
    musical position stays at zero.
*/
class TempoAudioProcessorPlayer : public juce::AudioProcessorPlayer,
                                  public juce::AudioPlayHead
{
public:
    TempoAudioProcessorPlayer();
    ~TempoAudioProcessorPlayer() override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;

    juce::Optional<PositionInfo> getPosition() const override;

    /** Remembers the processor and gives it this play head. */
    void setProcessor (juce::AudioProcessor* processorToPlay);

    /** Written on the message thread, read by the processor on the device's thread. */
    void setTempo (double beatsPerMinute) noexcept      { bpm = beatsPerMinute; }
    double getTempo() const noexcept                    { return bpm.load(); }

private:
    juce::AudioProcessor* processor = nullptr;
    std::atomic<double> bpm { 120.0 };
    std::atomic<juce::int64> timeInSamples { 0 };

    JUCE_DECLARE_NON_COPYABLE (TempoAudioProcessorPlayer)
};
