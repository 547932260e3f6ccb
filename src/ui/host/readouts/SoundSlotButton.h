#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlayModel;

/** One line of the patch readout: a coloured box naming a sound slot and the
    label of the plug-in the current patch has in that slot. A click opens
    the slot's plug-in window; under the mouse it shows a pointing hand, a
    rounded frame and (when the slot has a plug-in) a tooltip.
*/
class SoundSlotButton : public juce::Component,
                        public juce::TooltipClient
{
public:
    /** Slot 0 is the hold sound, 1..4 the sounds. */
    SoundSlotButton (PlayModel* playModel, int slot, juce::Colour boxColour, const juce::String& boxText);

    /** Takes the label of the current patch's plug-in in the slot; empty without a patch. */
    void refresh();

    /** Opens the slot's plug-in window for the current patch; a click calls it. */
    void openPluginWindow();

    const juce::String& getLabel() const noexcept       { return label; }
    bool isHovered() const noexcept                     { return hover; }
    int getSlot() const noexcept                        { return slot; }

    /** The box's width for a height: (int) (height x 2.3). */
    static int getBoxWidth (int height) noexcept        { return (int) ((float) height * 2.3f); }

    juce::String getTooltip() override;
    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::Colour boxColour;
    juce::String boxText;
    juce::String label;
    PlayModel* playModel;
    int slot;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundSlotButton)
};
