#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;

/** The live user interface of the main window. For now it only takes its
    natural size, 440 x 822, from which the window fixes its aspect ratio.
*/
class MainComponent : public juce::Component
{
public:
    explicit MainComponent (KVContext& context);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;

private:
    KVContext& context;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
