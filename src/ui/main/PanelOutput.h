#pragma once

#include "MyPanelLookAndFeel.h"
#include "OutputEdits.h"
#include "PanelFrame.h"

/** The output panel: how the guitar controller turns playing into MIDI. The
    channel mode, the transpose (in semitones or octaves), the pitch-bend
    range and bend mode, and the dynamics of the edited patch, each written
    into the patch at once and committed to the hardware a second after the
    last edit.

    It owns the output settings' state and their commit; the main component
    changes them from the guitar's buttons through the operations below, which
    keep the controls in step.
*/
class PanelOutput : public PanelFrame,
                    public juce::Slider::Listener
{
public:
    explicit PanelOutput (KVContext& context);
    ~PanelOutput() override;

    static constexpr int channelModeGroup = 1235, transposeUnitGroup = 1236, bendRangeGroup = 1237, bendModeGroup = 1238;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    //==============================================================================
    // What the guitar's buttons do here.
    void togglePolyMode();
    void toggleBendModeAutoTrigger();
    /** Writes the current bend mode to the patch. */
    void sendBendMode();
    /** Sets the bend mode; writes it only when it changed. */
    void setBendMode (int mode);
    /** Auto, Smooth, Stepped, Trigger, back to Auto. */
    void nextBendMode();
    void toggleBendRange();
    void transposeOctaveUp();
    void transposeOctaveDown();
    /** One semitone up or down; shows semitones. */
    void stepTransposeSemitone (int delta);
    void stepProgramNumber (int delta);

    //==============================================================================
    void updateBendModeControls();
    void updateTransposeDisplay();
    void updateTransposeButtons();
    void updatePolyButtons();
    void updateBendRangeControls();

    static juce::String getBendModeHelpText (int bendMode);

    const OutputEdits& getEdits() const noexcept   { return edits; }

    juce::Slider& getDynamicsSlider() noexcept     { return dynamicsSlider; }
    juce::Label& getTransposeValueLabel() noexcept { return *transposeValue; }
    juce::Label& getTransposeUnitLabel() noexcept  { return *transposeUnit; }
    juce::Label& getOtherRangeLabel() noexcept     { return *otherRangeValue; }
    juce::Label& getHelpLabel() noexcept           { return *helpLabel; }

private:
    juce::DrawableButton& addToggle (const juce::String& name, juce::Rectangle<int> bounds, const juce::String& off,
                                     const juce::String& on, int radioGroup, bool initiallyOn);
    juce::DrawableButton& addArrow (const juce::String& name, juce::Rectangle<int> bounds, bool up);
    juce::Button* bendModeButton (int mode) const;

    OutputEdits edits;
    MyPanelLookAndFeel lookAndFeel;
    juce::Slider dynamicsSlider;

    juce::OwnedArray<juce::DrawableButton> buttons;
    juce::DrawableButton *singleChannel = nullptr, *multiChannel = nullptr,
                         *transposeUp = nullptr, *transposeDown = nullptr,
                         *semitones = nullptr, *octaves = nullptr,
                         *twoSemis = nullptr, *octaveRange = nullptr, *otherRange = nullptr,
                         *rangeUp = nullptr, *rangeDown = nullptr,
                         *bendTrigger = nullptr, *bendAuto = nullptr, *bendSmooth = nullptr, *bendStepped = nullptr;
    std::unique_ptr<juce::Label> transposeValue, transposeUnit, otherRangeValue, otherRangeUnit, helpLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelOutput)
};
