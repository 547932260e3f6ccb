/*
 * Runs the central processor from the audio device's callback and acts as its play head. Each
 * callback renders through the base class and then advances an atomic sample count, which
 * getPosition turns into a position when the processor asks for one. The play head is handed over
 * in setProcessor and taken back there when the processor changes or the player is destroyed.
 */
#include "TempoAudioProcessorPlayer.h"

TempoAudioProcessorPlayer::TempoAudioProcessorPlayer() = default;

TempoAudioProcessorPlayer::~TempoAudioProcessorPlayer()
{
    setProcessor (nullptr);
}

void TempoAudioProcessorPlayer::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                                  float* const* outputChannelData, int numOutputChannels,
                                                                  int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    juce::AudioProcessorPlayer::audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels,
                                                                  outputChannelData, numOutputChannels, numSamples, context);
    // Advanced after rendering, so a processor that asks during the block gets the position of the
    // block's first sample.
    timeInSamples += numSamples;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TempoAudioProcessorPlayer::getPosition() const
{
    PositionInfo position;
    const auto samples = timeInSamples.load();
    const double rate = processor != nullptr ? processor->getSampleRate() : 0.0;

    position.setBpm (bpm.load());
    position.setTimeSignature (TimeSignature { 4, 4 });
    position.setTimeInSamples (samples);
    // Without a processor or a valid rate the time is 0; otherwise 96000 samples at 48000 Hz give
    // 2.0 s.
    position.setTimeInSeconds (rate > 0.0 ? (double) samples / rate : 0.0);
    position.setPpqPosition (0.0);
    position.setPpqPositionOfLastBarStart (0.0);
    position.setIsPlaying (true);
    return position;
}

void TempoAudioProcessorPlayer::setProcessor (juce::AudioProcessor* processorToPlay)
{
    if (processor != nullptr && processor != processorToPlay)
        processor->setPlayHead (nullptr);

    processor = processorToPlay;
    juce::AudioProcessorPlayer::setProcessor (processorToPlay);

    if (processorToPlay != nullptr)
        processorToPlay->setPlayHead (this);
}
