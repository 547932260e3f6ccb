#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

class TestAudioDeviceType;

/** An audio device that needs no sound card. It delivers blocks only when a
    test asks it to (render), on the calling thread, so device start, loss and
    restore play out deterministically.
*/
class TestAudioDevice final : public juce::AudioIODevice
{
public:
    TestAudioDevice (TestAudioDeviceType& type, const juce::String& outputName, const juce::String& inputName);
    ~TestAudioDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override      { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override         { return { 64, 128, 256, 512 }; }
    int getDefaultBufferSize() override                         { return 256; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override                                      { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override                                   { return current != nullptr; }
    juce::String getLastError() override                        { return {}; }

    int getCurrentBufferSizeSamples() override                  { return bufferSize; }
    double getCurrentSampleRate() override                      { return rate; }
    int getCurrentBitDepth() override                           { return 32; }
    juce::BigInteger getActiveOutputChannels() const override   { return outputs; }
    juce::BigInteger getActiveInputChannels() const override    { return inputs; }
    int getOutputLatencyInSamples() override                    { return 0; }
    int getInputLatencyInSamples() override                     { return 0; }

    /** Delivers that many blocks to the running callback; false when the
        device is not running or has been pulled out.
    */
    bool render (int numBlocks);

    const juce::String outputName, inputName;

private:
    TestAudioDeviceType& type;
    juce::AudioIODeviceCallback* current = nullptr;
    bool opened = false;
    double rate = 44100.0;
    int bufferSize = 256;
    juce::BigInteger inputs, outputs;
};

/** The device type tests install in place of the framework's. Devices can be
    pulled out and put back, which tells the device manager, as a driver does.
*/
class TestAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit TestAudioDeviceType (juce::StringArray deviceNames = { "Test Device" });
    ~TestAudioDeviceType() override;

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override             { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override           { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** Pulls the device out: it stops delivering and leaves the lists. */
    void removeDevice (const juce::String& name);

    /** Puts a pulled device back into the lists. */
    void restoreDevice (const juce::String& name);

    bool isPresent (const juce::String& name) const             { return present.contains (name); }

    /** The channel names every device of the type offers, in each direction
        its device was opened with.
    */
    juce::StringArray outputChannelNames { "Left", "Right" }, inputChannelNames { "Left", "Right" };

    /** The device last created and still alive; null when none. */
    TestAudioDevice* getDevice() const noexcept                 { return devices.isEmpty() ? nullptr : devices.getLast(); }

    /** How many devices the type has made so far (each open of a device makes one). */
    int getDevicesCreated() const noexcept                      { return devicesCreated; }

    /** Renders that many blocks on the live device; false when none runs. */
    bool render (int numBlocks = 1);

    static constexpr const char* name = "Test";

private:
    friend class TestAudioDevice;

    juce::StringArray present;
    juce::Array<TestAudioDevice*> devices;
    int devicesCreated = 0;
};
