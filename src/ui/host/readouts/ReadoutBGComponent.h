#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark readout panel picture at its natural size: the ground on which
    the performance view's readouts stand.
*/
class ReadoutBGComponent : public juce::Component
{
public:
    /** Takes the picture's size, keeping the position. */
    ReadoutBGComponent();

    void paint (juce::Graphics& g) override;

    /** The panel picture, decoded once and shared by every readout. */
    static juce::Image getPanelPicture();

    /** Draws the picture at its natural scale, cropped to the component. */
    static void paintPanel (juce::Graphics& g, const juce::Component& c, const juce::Image& picture);

protected:
    juce::Image panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadoutBGComponent)
};
