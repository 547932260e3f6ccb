/*
 * Simulates audio hardware as a type that holds the names now plugged in and devices that enter
 * themselves in its list while they live. A device is created by name, opened, then started with a
 * callback; render passes from the type to its newest device and on to that callback. Pulling a
 * name out doesn't close the device, but makes later opens and renders fail. Devices refer back to
 * their type, so they must be deleted first.
 */
#include "TestAudioDeviceType.h"

TestAudioDevice::TestAudioDevice (TestAudioDeviceType& t, const juce::String& out, const juce::String& in)
    : juce::AudioIODevice (out.isNotEmpty() ? out : in, TestAudioDeviceType::name),
      outputName (out), inputName (in), type (t)
{
    // The list holds plain pointers and owns nothing; the destructor takes the entry out again.
    type.devices.add (this);
}

TestAudioDevice::~TestAudioDevice()
{
    // Closing first lets a running callback hear that the device stopped while the device still
    // exists.
    close();
    type.devices.removeFirstMatchingValue (this);
}

juce::StringArray TestAudioDevice::getOutputChannelNames()
{
    return outputName.isNotEmpty() ? type.outputChannelNames : juce::StringArray();
}

juce::StringArray TestAudioDevice::getInputChannelNames()
{
    return inputName.isNotEmpty() ? type.inputChannelNames : juce::StringArray();
}

juce::String TestAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                    double sampleRate, int bufferSizeSamples)
{
    // An empty name means that direction is unused, so only names that are set must be present.
    if ((outputName.isNotEmpty() && ! type.isPresent (outputName)) || (inputName.isNotEmpty() && ! type.isPresent (inputName)))
        return "The device is not connected";

    inputs = inputName.isNotEmpty() ? inputChannels : juce::BigInteger();
    outputs = outputName.isNotEmpty() ? outputChannels : juce::BigInteger();
    // A rate or buffer size of zero or less falls back to 44100 Hz or 256 samples.
    rate = sampleRate > 0 ? sampleRate : 44100.0;
    bufferSize = bufferSizeSamples > 0 ? bufferSizeSamples : getDefaultBufferSize();
    opened = true;
    return {};
}

void TestAudioDevice::close()
{
    stop();
    opened = false;
}

void TestAudioDevice::start (juce::AudioIODeviceCallback* callback)
{
    // Starting the callback that already runs is ignored, so it isn't told to prepare twice.
    if (! opened || callback == nullptr || current == callback)
        return;

    stop();
    // The callback prepares before it becomes current, so isPlaying is still false during this
    // call.
    callback->audioDeviceAboutToStart (this);
    current = callback;
}

void TestAudioDevice::stop()
{
    // Cleared before the callback is told, so a stop made from inside audioDeviceStopped does
    // nothing.
    if (auto* callback = std::exchange (current, nullptr))
        callback->audioDeviceStopped();
}

bool TestAudioDevice::render (int numBlocks)
{
    if (current == nullptr || ! type.isPresent (getName()))
        return false;

    // Each buffer has at least one channel, but the callback is given the true count, which is 0
    // for an unused direction.
    juce::AudioBuffer<float> in (juce::jmax (1, inputs.countNumberOfSetBits()), bufferSize),
                             out (juce::jmax (1, outputs.countNumberOfSetBits()), bufferSize);
    in.clear();

    for (int i = 0; i < numBlocks; ++i)
    {
        // Each block starts from silence, not from what the callback wrote in the last one.
        out.clear();
        current->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), inputs.countNumberOfSetBits(),
                                                   out.getArrayOfWritePointers(), outputs.countNumberOfSetBits(),
                                                   bufferSize, {});
    }

    return true;
}

//==============================================================================
TestAudioDeviceType::TestAudioDeviceType (juce::StringArray deviceNames)
    : juce::AudioIODeviceType (name), present (std::move (deviceNames))
{
}

TestAudioDeviceType::~TestAudioDeviceType()
{
    // The device manager deletes its device before its types.
    jassert (devices.isEmpty());
}

juce::StringArray TestAudioDeviceType::getDeviceNames (bool) const
{
    return present;
}

int TestAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    auto* test = dynamic_cast<TestAudioDevice*> (device);
    // A device of another type, a null pointer or a name no longer present gives -1.
    return test == nullptr ? -1 : present.indexOf (asInput ? test->inputName : test->outputName);
}

juce::AudioIODevice* TestAudioDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // At least one direction must be named, and each named device must be plugged in; a refused
    // request isn't counted.
    if ((outputDeviceName.isNotEmpty() && ! isPresent (outputDeviceName))
         || (inputDeviceName.isNotEmpty() && ! isPresent (inputDeviceName))
         || (outputDeviceName.isEmpty() && inputDeviceName.isEmpty()))
        return nullptr;

    ++devicesCreated;
    return new TestAudioDevice (*this, outputDeviceName, inputDeviceName);
}

void TestAudioDeviceType::removeDevice (const juce::String& deviceName)
{
    // The name goes before the listeners are called, so they already see the shorter list.
    present.removeString (deviceName);
    callDeviceChangeListeners();
}

void TestAudioDeviceType::restoreDevice (const juce::String& deviceName)
{
    // A restored name goes to the end: pulling and restoring A in A, B gives B, A, so default
    // index 0 then means B.
    present.addIfNotAlreadyThere (deviceName);
    callDeviceChangeListeners();
}

bool TestAudioDeviceType::render (int numBlocks)
{
    auto* device = getDevice();
    return device != nullptr && device->render (numBlocks);
}
