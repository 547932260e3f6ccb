#include "MainComponent.h"

MainComponent::MainComponent (KVContext& c) : context (c)
{
    setSize (440, 822);
}

MainComponent::~MainComponent() = default;

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
