/*
 * Holds one factory for the whole process, empty until installed, and calls it afresh for each
 * manager, which takes ownership of the types made.
 */
#include "AudioDeviceTypeSource.h"

namespace
{
    AudioDeviceTypeSource::Factory& installedFactory()
    {
        static AudioDeviceTypeSource::Factory factory;
        return factory;
    }
}

void AudioDeviceTypeSource::install (Factory factory)
{
    installedFactory() = std::move (factory);
}

void AudioDeviceTypeSource::addTypesTo (juce::AudioDeviceManager& manager)
{
    if (auto& factory = installedFactory())
        for (auto& type : factory())
            manager.addAudioDeviceType (std::move (type));
}
