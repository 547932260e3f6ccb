// A test instrument: while any note is held it writes its "level" parameter to
// every output sample, otherwise silence. Its state is that level, so tests can
// see a state travel into and out of the plug-in. Its small editor shows
// the level on a slider.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    class KVTestSynthEditor : public juce::AudioProcessorEditor
    {
    public:
        KVTestSynthEditor (juce::AudioProcessor& processor, juce::RangedAudioParameter& level)
            : AudioProcessorEditor (processor), attachment (level, slider)
        {
            title.setText ("KVTestSynth", juce::dontSendNotification);
            title.setJustificationType (juce::Justification::centred);
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
            addAndMakeVisible (title);
            addAndMakeVisible (slider);
            setSize (240, 90);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff202830));
        }

        void resized() override
        {
            auto area = getLocalBounds().reduced (10);
            title.setBounds (area.removeFromTop (30));
            slider.setBounds (area.removeFromTop (30));
        }

    private:
        juce::Label title;
        juce::Slider slider;
        juce::SliderParameterAttachment attachment;
    };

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
        juce::AudioProcessorEditor* createEditor() override        { return new KVTestSynthEditor (*this, *level); }
        bool hasEditor() const override                            { return true; }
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
            if (size < (int) sizeof (float))
                return;

            const auto value = juce::MemoryInputStream (data, (size_t) size, false).readFloat();

            // The VST2 build takes a state without reporting the level's change
            // to the host, as many plug-ins do; a host must not count on it.
            if (wrapperType == wrapperType_VST)
                static_cast<juce::AudioProcessorParameter*> (level)->setValue (level->convertTo0to1 (value));
            else
                *level = value;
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
