/*
 * Paints a fixed-size black panel with a title and a hint line, and signs off from its processor
 * when destroyed.
 */
#include "HardwareSynthPluginEditor.h"

#include "ui/look/KVFonts.h"

HardwareSynthPluginEditor::HardwareSynthPluginEditor (juce::AudioProcessor& owner)
    : juce::AudioProcessorEditor (owner)
{
    setSize (400, 300);
}

HardwareSynthPluginEditor::~HardwareSynthPluginEditor()
{
    // The processor keeps a pointer to its active editor, which would dangle without this call.
    processor.editorBeingDeleted (this);
}

void HardwareSynthPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xffd3d3d3));

    g.setFont (makeRegularFont (40.0f));
    g.drawFittedText ("Hardware Synth", 0, 0, getWidth(), 100, juce::Justification::centred, 1);

    g.setFont (makeMediumFont (25.0f));
    g.drawFittedText ("<----     Select Program change number, etc., in hardware parameters.",
                      0, getHeight() - 250, getWidth() - 20, 250, juce::Justification::right, 2);
}
