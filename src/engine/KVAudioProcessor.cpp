#include "KVAudioProcessor.h"

#include "app/KVLog.h"

KVAudioProcessor::KVAudioProcessor (AudioModel* ownerModel)
    : juce::AudioPluginInstance (BusesProperties()
                                   .withInput ("Input", juce::AudioChannelSet::stereo())
                                   .withOutput ("Output", juce::AudioChannelSet::stereo())),
      owner (ownerModel)
{
    settingsReference = AppSettings::getInstance();

    if (! instanceLock.enter (0))
    {
        logWithTimestamp (juce::String ("KVAudioProcessor::KVAudioProcessor() Another instance of %ls is running")
                              .replace ("%ls", "Korvelline Utility"));
        hardwareAllowed = false;
    }
}

KVAudioProcessor::~KVAudioProcessor()
{
    settingsReference = nullptr;
}

bool KVAudioProcessor::tryEnterInstanceLock()
{
    return instanceLock.enter (0);
}

void KVAudioProcessor::handleCommand (const juce::String& name, const juce::String&)
{
    if (name == "initController")
        initControllerRequested = true;
}

AppSettings* KVAudioProcessor::getAppSettings()
{
    return AppSettings::getInstance();
}

void KVAudioProcessor::prepareToPlay (double, int) {}
void KVAudioProcessor::releaseResources() {}

void KVAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

juce::AudioProcessorEditor* KVAudioProcessor::createEditor()
{
    return new KVAudioProcessorEditor (*this);
}

void KVAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
    // The state is the current patch; with no patch the block stays empty.
}

void KVAudioProcessor::setStateInformation (const void*, int)
{
}

void KVAudioProcessor::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();

    // 31 h + c over the name's code points, in 32 bits.
    juce::uint32 hash = 0;

    for (auto c : description.name)
        hash = hash * 31u + (juce::uint32) c;

    description.uniqueId = (int) hash;
    description.deprecatedUid = (int) hash;
    description.category = "internal";
    description.pluginFormatName = "Internal";
    description.manufacturerName = "Quillon";
    description.version = "1.0";
    description.isInstrument = true;
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();
}

//==============================================================================
KVAudioProcessorEditor::KVAudioProcessorEditor (KVAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    processor.addListener (this);
}

KVAudioProcessorEditor::~KVAudioProcessorEditor()
{
    processor.removeListener (this);
}
