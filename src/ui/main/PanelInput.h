#pragma once

#include "MyPanelLookAndFeel.h"
#include "PanelFrame.h"

#include <array>

class GlobalSettings;

/** The input panel: how the guitar controller's pickup is read. A row per
    string (high E first) with its live level meter and its pick sensitivity
    (a global setting of the hardware, changed with + and -), the play style
    of the edited patch on a slider from finger to pick, and hand-position
    monitoring (a global setting).

    Sensitivities and hand position go to the hardware at once through the
    global settings; the play style is written into the edited patch and
    committed a second after the last change.
*/
class PanelInput : public PanelFrame,
                   public juce::Slider::Listener
{
public:
    explicit PanelInput (KVContext& context);
    ~PanelInput() override;

    static constexpr int numStrings = 6;
    static constexpr int minSensitivity = 1, maxSensitivity = 16;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Switches hand-position monitoring over and tells the hardware. */
    void toggleHandPositionMonitoring();

    //==============================================================================
    /** The left edge of the dimming cover for a string level (0..15): the
        meter shows in full colour up to it. Any other level dims the whole meter.
    */
    static int levelEdge (int level) noexcept;

    /** The patch's play style ("pickSensitivity": 1..5 pick, 6..10 finger)
        for a slider position 0..9, finger style 1 at the left to pick 5 at
        the right; and back, -1 for a value outside the table.
    */
    static int playStyleForPosition (int position) noexcept;
    static int positionForPlayStyle (int playStyle) noexcept;

    int getStringSensitivity (int string) const noexcept   { return stringSensitivity[(size_t) string]; }
    int getPlayStylePosition() const noexcept              { return playStylePosition; }
    bool isHandPositionOn() const noexcept                 { return handPositionOn; }

    juce::Label& getSensitivityLabel (int string) noexcept        { return *sensitivityLabels[(size_t) string]; }
    juce::Button& getPlusButton (int string) noexcept             { return *plusButtons[(size_t) string]; }
    juce::Button& getMinusButton (int string) noexcept            { return *minusButtons[(size_t) string]; }
    juce::Component& getLevelIndicator (int string) noexcept      { return *levelIndicators[(size_t) string]; }
    juce::Button& getHandPositionButton() noexcept                { return *handPositionButton; }
    juce::Slider& getPlayStyleSlider() noexcept                   { return playStyleSlider; }

private:
    void stepSensitivity (int string, int delta);
    void refreshLevels();
    void refreshSensitivities();
    void refreshPlayStyle();
    /** The sensitivity the hardware reported for a string; -1 before it has. */
    int readSensitivity (int string) const;
    juce::Array<juce::ChangeBroadcaster*> getOwnBroadcasters() const;

    static constexpr int rowY[numStrings] = { 126, 184, 243, 301, 360, 418 };

    bool levelsDirty = false, sensitivitiesDirty = false;
    MyPanelLookAndFeel lookAndFeel;
    std::array<int, numStrings> stringSensitivity;
    int playStylePosition = 9;
    bool handPositionOn = true;

    juce::OwnedArray<juce::DrawableButton> buttons;
    std::array<juce::DrawableButton*, numStrings> meters {}, levelIndicators {}, plusButtons {}, minusButtons {};
    juce::OwnedArray<juce::Label> labels;
    std::array<juce::Label*, numStrings> sensitivityLabels {};
    juce::DrawableButton* handPositionButton = nullptr;
    juce::Slider playStyleSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelInput)
};
