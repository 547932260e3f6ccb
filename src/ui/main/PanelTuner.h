#pragma once

#include "PanelFrame.h"

#include <array>

class GlobalSettings;

/** The tuner panel: the guitar's tuner as the hardware reports it (note name,
    deviation in cents, flat and sharp arrows, a swinging needle) and two
    global settings of the hardware, the tuning base (A in cents around
    440 Hz) and the open-string offset of each string in semitones. Both go
    to the hardware at once through the global settings.

    The fetch overlay covers the panel until the global settings announce
    themselves, and again whenever the controller's link goes.
*/
class PanelTuner : public PanelFrame
{
public:
    explicit PanelTuner (KVContext& context);
    ~PanelTuner() override;

    /** Strings in the panel's order: low E, A, D, G, B, high E. */
    static constexpr int numStrings = 6;
    static constexpr int minTuneBase = -99, maxTuneBase = 99, minOpenOffset = -4, maxOpenOffset = 5;

    /** The frequency of A for a tuning base in cents, as the panel prints it ("440.0"). */
    static juce::String frequencyText (int cents);

    /** The name of a string's open note with an offset in semitones. */
    static juce::String openStringNoteName (int string, int offset);

    /** The tuner's deviation in whole cents from the status model's value (-64..63). */
    static int centsForTunerValue (float centsFromStatus);

    /** The needle's angle in radians for a deviation in cents, limited to +-0.35. */
    static float needleAngle (int cents);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void parentSizeChanged() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    int getTuneBaseCents() const noexcept                    { return tuneBaseCents; }
    int getOpenTuningOffset (int string) const noexcept      { return openTuningOffset[(size_t) string]; }
    PanelInfo& getFetchingOverlay() noexcept                 { return *fetchingOverlay; }
    MyImageComponent& getNeedle() noexcept                   { return needle; }

private:
    void applySettings();
    void applyTuner();
    void setTuneBase (int cents);
    void stepOpenTuning (int string, int step);

    std::unique_ptr<PanelInfo> fetchingOverlay;
    bool tunerDirty = false, settingsDirty = false;
    int tuneBaseCents = 0;
    std::array<int, numStrings> openTuningOffset {};
    float scaleX = 1.0f, scaleY = 1.0f;
    GlobalSettings* globals = nullptr;

    std::unique_ptr<juce::Label> centsLabel, noteLabel, tuneBaseLabel, hzLabel;
    std::array<std::unique_ptr<juce::Label>, numStrings> openNoteLabels;
    std::unique_ptr<juce::DrawableButton> flatArrow, sharpArrow, tuneBaseUp, tuneBaseDown;
    std::array<std::unique_ptr<juce::DrawableButton>, numStrings> openUp, openDown;
    MyImageComponent needle;
    juce::DrawableButton* tunerInfoButton = nullptr;
    juce::DrawableButton* openTuningInfoButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelTuner)
};
