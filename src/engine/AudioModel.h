#pragma once

#include "KVAudioProcessor.h"

/** The application-level owner of the audio side. It is built, with no
    arguments, on the message thread by the application's first timer tick,
    and owns the central processor for its whole life.
*/
class AudioModel
{
public:
    AudioModel();
    ~AudioModel();

    KVAudioProcessor* getProcessor() const noexcept   { return processor.get(); }

private:
    std::unique_ptr<KVAudioProcessor> processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioModel)
};
