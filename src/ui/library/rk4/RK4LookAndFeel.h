#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The foot-controller view's general look: light glass lozenge buttons over
    a soft shadow, and group boxes drawn as a bevelled dark panel. It sets no
    colours.
*/
class RK4LookAndFeel : public juce::LookAndFeel_V2
{
public:
    RK4LookAndFeel();
    ~RK4LookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;

    /** The bevelled panel; the text and its position are not drawn. */
    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;

    //==============================================================================
    /** What sets one bevelled panel apart from another. */
    struct PanelStyle
    {
        juce::Colour base;              ///< the rounded rectangle under everything
        float corner;                   ///< its corner size
        juce::Colour top, bottom;       ///< the vertical gradient of the inner area
        float inset;                    ///< the inner area's distance from the edges
        int bevelPosition;              ///< where the bevel starts, from the top left
        int bevelThickness;
        juce::Colour topLeft, bottomRight;
        bool sharpEdgeOutside;
    };

    /** The panel of the foot-controller view. */
    static const PanelStyle footControllerPanel;

    /** A rounded base, an inner vertical gradient and a flat bevel round the
        inner area: the panel of the foot-controller view, and of other group
        boxes with their own style.
    */
    static void drawPanelBackground (juce::Graphics&, int width, int height, const PanelStyle&);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4LookAndFeel)
};
