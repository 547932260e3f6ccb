#pragma once

#include "EncoderStatusComponent.h"
#include "LevelsComponent.h"
#include "ReadoutComponent.h"
#include "TunerComponent.h"
#include "ui/look/KVGlowyLookAndFeel.h"

/** The readout about the guitar controller: the status strip across the top,
    a two-position switch between "Levels" and "Tuner", and below it either
    the string levels or the tuner. The switch and the hardware share one
    value, the status model's "showTuner": moving the switch sets it, and
    the hardware showing or hiding its tuner moves the switch.
*/
class EncoderReadout : public ReadoutComponent,
                       public juce::AsyncUpdater,
                       public IZDataUpdates,
                       public juce::Slider::Listener
{
public:
    explicit EncoderReadout (KVContext& context);
    ~EncoderReadout() override;

    void paint (juce::Graphics& g) override;
    void handleAsyncUpdate() override;
    void valueChanged (ZIntWithValid& value) override;
    void sliderValueChanged (juce::Slider* slider) override;

    EncoderStatusComponent& getStatusStrip() noexcept   { return statusStrip; }
    LevelsComponent& getLevels() noexcept               { return levels; }
    TunerComponent& getTuner() noexcept                 { return tuner; }
    juce::Slider& getSwitch() noexcept                  { return tunerSwitch; }

    static constexpr double levelsPosition = 0.0, tunerPosition = 10.0;

private:
    KVGlowyLookAndFeel switchLook { 0 };
    EncoderStatusComponent statusStrip;
    LevelsComponent levels;
    juce::Slider tunerSwitch;
    TunerComponent tuner;
    ZIntWithValid* tunerDisplay = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EncoderReadout)
};
