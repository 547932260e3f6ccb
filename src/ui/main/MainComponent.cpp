#include "MainComponent.h"

MainComponent::MainComponent (KVAudioProcessor& p) : processor (p)
{
    setSize (440, 822);
}

MainComponent::~MainComponent() = default;

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
