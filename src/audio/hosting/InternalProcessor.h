#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Base of the host's own processors that sit in its graphs as nodes: no
    editor, no programs, MIDI in and out, channels named by number, and a
    description in the form all internal processors give of themselves.
    Their state is one XML element in JUCE's binary form.
*/
class InternalProcessor : public juce::AudioPluginInstance
{
public:
    explicit InternalProcessor (const juce::String& manufacturer = "Lanterfield");

    /** For processors with other buses than JUCE's default stereo pair. */
    InternalProcessor (const juce::String& manufacturer, const BusesProperties& buses);
    ~InternalProcessor() override;

    double getTailLengthSeconds() const override                        { return 0.0; }
    bool acceptsMidi() const override                                   { return true; }
    bool producesMidi() const override                                  { return true; }
    juce::AudioProcessorEditor* createEditor() override                 { return nullptr; }
    bool hasEditor() const override                                     { return false; }
    int getNumPrograms() override                                       { return 0; }
    int getCurrentProgram() override                                    { return 0; }
    void setCurrentProgram (int) override                               {}
    const juce::String getProgramName (int) override                    { return {}; }
    void changeProgramName (int, const juce::String&) override          {}

    const juce::String getInputChannelName (int channelIndex) const override   { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override  { return juce::String (channelIndex + 1); }
    bool isInputChannelStereoPair (int) const override                  { return true; }
    bool isOutputChannelStereoPair (int) const override                 { return true; }

    /** Name, the name's hash as identifier, category "internal", format
        "Internal", the manufacturer, version "1.0", an instrument, and the
        current channel totals.
    */
    void fillInPluginDescription (juce::PluginDescription&) const override;

    /** The element of a state block in JUCE's binary form when its tag is the
        given one, in any case; null for anything else. The text goes through
        the guarded parser, so any processor taking state from outside uses it.
    */
    static std::unique_ptr<juce::XmlElement> readState (const void* data, int sizeInBytes, const juce::String& tag);

protected:
    /** The state block of one element, as JUCE writes it. */
    static void writeState (const juce::XmlElement& element, juce::MemoryBlock& destination);

private:
    juce::String manufacturerName;

    JUCE_DECLARE_NON_COPYABLE (InternalProcessor)
};
