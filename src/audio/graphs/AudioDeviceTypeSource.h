#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <vector>

/** Where the audio model's device manager takes its device types from: the
    framework's own unless a replacement is installed. Tests install a type
    that needs no sound card, so that starting, losing and restoring a device
    can be played through on any machine.
*/
class AudioDeviceTypeSource
{
public:
    using Factory = std::function<std::vector<std::unique_ptr<juce::AudioIODeviceType>>()>;

    /** Installs a replacement; an empty function restores the framework's types. */
    static void install (Factory factory);

    /** Gives the manager the replacement's types; with none installed it
        leaves the manager to make the framework's on first use.
    */
    static void addTypesTo (juce::AudioDeviceManager& manager);
};
