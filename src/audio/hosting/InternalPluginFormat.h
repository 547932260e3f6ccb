#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in format of the program's own processors: the graph's audio and
    MIDI input/output nodes and the hardware-synth plug-in. Descriptions of
    these carry the format name "Internal".
*/
class InternalPluginFormat : public juce::AudioPluginFormat
{
public:
    enum DescriptionType
    {
        audioInput = 0,
        audioOutput,
        midiInput,
        hardwareSynth
    };

    InternalPluginFormat();

    /** The description of one of the internal processors (0 audio input,
        1 audio output, 2 MIDI input, 3 the hardware-synth plug-in); null for
        any other number.
    */
    const juce::PluginDescription* getDescription (int type) const;

    juce::String getName() const override                                        { return "Internal"; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType (const juce::String&) override          { return true; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override         { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override          { return true; }
    bool canScanForPlugins() const override                                      { return true; }
    bool isTrivialToScan() const override                                        { return false; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override                  { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

private:
    void createPluginInstance (const juce::PluginDescription&, double initialSampleRate,
                               int initialBufferSize, PluginCreationCallback) override;

    juce::PluginDescription audioInDesc, audioOutDesc, midiInDesc, hardwareSynthDesc;

    JUCE_DECLARE_NON_COPYABLE (InternalPluginFormat)
};
