#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A parameter of one of the host's own processors that holds the owner's own
    units rather than a normalised value: it reads and writes the owner's
    getParameterValue / setParameterValue at its index. Names and texts are
    empty; the text of a value is the number. The default value is 0 unless
    the owner gives the parameter its own.
*/
template <typename Owner>
class IndexedParameter : public juce::AudioPluginInstance::HostedParameter
{
public:
    IndexedParameter (Owner& parameterOwner, int parameterIndex, float defaultParameterValue = 0.0f)
        : owner (parameterOwner), index (parameterIndex), defaultValue (defaultParameterValue) {}

    float getValue() const override                                 { return owner.getParameterValue (index); }
    void setValue (float newValue) override                         { owner.setParameterValue (index, newValue); }
    float getDefaultValue() const override                          { return defaultValue; }
    juce::String getName (int) const override                       { return {}; }
    juce::String getLabel() const override                          { return {}; }
    juce::String getText (float, int) const override                { return {}; }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
    juce::String getParameterID() const override                    { return juce::String (index); }

private:
    Owner& owner;
    const int index;
    const float defaultValue;

    JUCE_DECLARE_NON_COPYABLE (IndexedParameter)
};
