#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The general look-and-feel of the host views and their dialogs: flat
    drawing with one blue accent that brightens under the mouse and further
    when pressed. The style number picks the look of push buttons:
    0 grey glass, 2 dark metal, 3 light metal, anything else a blue outline.
    Alerts are black with light grey text and make no sound. It sets no
    colours; whatever it does not draw itself is LookAndFeel_V2's.
*/
class KVGlowyLookAndFeel : public juce::LookAndFeel_V2
{
public:
    explicit KVGlowyLookAndFeel (int style);
    ~KVGlowyLookAndFeel() override;

    int getStyle() const noexcept  { return style; }

    enum ColourValues : juce::uint32
    {
        accent          = 0xff00aeff,
        accentOver      = 0xff48c5ff,
        accentDown      = 0xff78d4ff,
        sliderButtonOver= 0xff85d8ff,
        disabled        = 0xff555555,
        grey            = 0xff808080,
        lightGrey       = 0xffd3d3d3,
        nearBlack       = 0xff050505
    };

    //==============================================================================
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height,
                              int buttonDirection, bool isScrollbarVertical,
                              bool isMouseOver, bool isButtonDown) override;

    /** The scroll bar arrow button in this look, for looks of other bases that share it. */
    static void paintScrollbarButton (juce::Graphics&, int width, int height, int buttonDirection,
                                      bool isMouseOver, bool isButtonDown);

    void playAlertSound() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;

    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;

    /** The circle and dot of a toggle button that belongs to a radio group. */
    void drawRadioBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                       bool ticked, bool isEnabled);

    //==============================================================================
    /** The toggle-button drawing, for looks that draw check boxes this way
        without deriving from this class: the focus outline, the box through
        the given look's own drawRadioBox or drawTickBox, and the text.
    */
    template <typename Look>
    static void drawToggleButtonWith (Look& look, juce::Graphics& g, juce::ToggleButton& button,
                                      bool isMouseOver, bool isButtonDown)
    {
        const auto h = button.getHeight();

        if (button.hasKeyboardFocus (true))
        {
            g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
            g.drawRect (0, 0, button.getWidth(), h);
        }

        const auto fontSize = juce::jmin (15.0f, (float) h * 0.75f);
        const auto tickWidth = fontSize * 1.1f;
        const auto boxY = ((float) h - tickWidth) * 0.5f;

        if (button.getRadioGroupId() != 0)
            look.drawRadioBox (g, button, 4.0f, boxY, tickWidth, tickWidth, button.getToggleState(), button.isEnabled());
        else
            look.drawTickBox (g, button, 4.0f, boxY, tickWidth, tickWidth, button.getToggleState(), button.isEnabled(),
                              isMouseOver, isButtonDown);

        drawToggleText (g, button, fontSize, tickWidth);
    }

    static void drawToggleText (juce::Graphics&, juce::ToggleButton&, float fontSize, float tickWidth);
    static void paintRadioBox (juce::Graphics&, float x, float y, float w, float h, bool ticked, bool isEnabled);
    static void paintTickBox (juce::Graphics&, float x, float y, float w, float h,
                              bool ticked, bool isEnabled, bool isButtonDown);

    //==============================================================================
    /** The value box of a slider: the wheel does nothing over it, and its
        editor takes only the characters of a number in the slider's range.
    */
    class SliderLabelComp : public juce::Label
    {
    public:
        explicit SliderLabelComp (juce::Slider& owner);

        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
        juce::TextEditor* createEditorComponent() override;

    private:
        juce::Slider& slider;
    };

private:
    const int style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVGlowyLookAndFeel)
};

/** The increment and decrement buttons of a slider; they sit side by side to
    the right of its value box and read as one rounded box with a divider.
*/
class SliderButton : public juce::Button
{
public:
    explicit SliderButton (bool isIncrement);
    ~SliderButton() override;

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    const bool isIncrement;
};
