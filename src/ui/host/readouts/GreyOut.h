#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;

/** The translucent cover a panel lays over itself while the guitar
    controller cannot be used from this instance, saying why in large text.
    It sits on top of the panel's children and keeps the default mouse
    handling, so clicks meant for the controls beneath end here.

    What it says follows the status model's connection state at each paint.
*/
class GreyOut : public juce::Component
{
public:
    explicit GreyOut (KVContext* context);
    ~GreyOut() override;

    /** The text for a connection state; empty where nothing is to be said. */
    static juce::String getTextForConnectionState (int connectionState);

    void paint (juce::Graphics& g) override;

private:
    KVContext* context;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GreyOut)
};
