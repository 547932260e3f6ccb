// A test instrument: while any note is held it writes its "level" parameter to
// every output sample, otherwise silence. Its state is that level, so tests can
// see a state travel into and out of the plug-in.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    class KVTestSynth : public juce::AudioProcessor
    {
    public:
        KVTestSynth()
            : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
            addParameter (level = new juce::AudioParameterFloat (juce::ParameterID { "level", 1 }, "Level",
                                                                 0.0f, 1.0f, 0.5f));
        }

        const juce::String getName() const override               { return "KVTestSynth"; }

        // A plain stereo instrument: without this the VST2 wrapper offers as
        // many outputs as any layout could have.
        bool isBusesLayoutSupported (const BusesLayout& layouts) const override
        {
            return layouts.getMainInputChannelSet().isDisabled()
                && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
        }

        void prepareToPlay (double, int) override                  { heldNotes = 0; }
        void releaseResources() override                           {}
        double getTailLengthSeconds() const override               { return 0.0; }
        bool acceptsMidi() const override                          { return true; }
        bool producesMidi() const override                         { return false; }
        juce::AudioProcessorEditor* createEditor() override        { return nullptr; }
        bool hasEditor() const override                            { return false; }
        int getNumPrograms() override                              { return 1; }
        int getCurrentProgram() override                           { return 0; }
        void setCurrentProgram (int) override                      {}
        const juce::String getProgramName (int) override           { return {}; }
        void changeProgramName (int, const juce::String&) override {}

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            for (const auto metadata : midi)
            {
                auto message = metadata.getMessage();

                if (message.isNoteOn())
                    ++heldNotes;
                else if (message.isNoteOff() && heldNotes > 0)
                    --heldNotes;
            }

            const auto value = heldNotes > 0 ? level->get() : 0.0f;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, buffer.getNumSamples());
        }

        void getStateInformation (juce::MemoryBlock& state) override
        {
            juce::MemoryOutputStream (state, false).writeFloat (level->get());
        }

        void setStateInformation (const void* data, int size) override
        {
            if (size >= (int) sizeof (float))
                *level = juce::MemoryInputStream (data, (size_t) size, false).readFloat();
        }

    private:
        juce::AudioParameterFloat* level = nullptr;
        int heldNotes = 0;
    };
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KVTestSynth();
}
