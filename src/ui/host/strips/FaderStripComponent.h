#pragma once

#include "Fader.h"
#include "ui/look/PanelComponent.h"
#include "ui/look/SpriteSheet.h"
#include "StripMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KVContext;
class PatchMixer;
class PlayModel;

/** A mixer strip: a fader for the volume of one channel of the current
    patch's mixer, a mute button, a segmented level meter with a decibel
    scale and a title line. The base holds the mixer logic that every strip
    shares; the kinds of strip lay out their own controls.

    Mixer channels 0-3 are sounds 1-4, 4 the hold sound, 5 the master and 6
    the guitar effects. Every change is a write to the current patch graph's
    mixer followed by storing the mixer's state in the current patch; without
    a current patch graph nothing is written or stored.
*/
class FaderStripComponent : public PanelComponent,
                            public juce::Button::Listener,
                            public juce::Slider::Listener
{
public:
    FaderStripComponent (KVContext* context, PlayModel* playModel, int mixerChannel, const juce::String& title);
    ~FaderStripComponent() override;

    virtual int getChannel() const                      { return mixerChannel; }

    /** Makes and lays out the children for the strip's current size. */
    virtual void createControls() = 0;

    /** enableControls, then updateFromMixer. */
    virtual void refresh();

    /** The plug-in strips give it a meaning. */
    virtual void setHardwareOnly (bool)                 {}

    virtual void enableControls();

    /** Sets the mute button and the fader from the mixer. */
    virtual void updateFromMixer();

    //==============================================================================
    /** Writes the channel's volume as a gain (0 at -100 dB and below) and stores the state. */
    void setVolumeDecibels (float decibels);

    /** Shows a linear level on the meter, on the fader law's scale. */
    void setMeterLevel (double linearLevel);

    /** Shows the larger of the two levels of the channel's input in the
        mixer; 0 for the master and without a current patch graph.
    */
    void updateMeterFromMixer();

    /** Takes the current patch graph's mixer state into the current patch. */
    void storeMixerState();

    /** The mixer of the current patch graph, or null. */
    PatchMixer* getMixer() const;

    /** The channel's parameter index in the mixer for kind 0 volume, 1 pan,
        2 mute, 3 solo; -1 where the channel has no such parameter.
    */
    int getParameterIndex (int kind) const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    Fader* getFader() const noexcept                    { return fader.get(); }
    StripMeter& getMeter() noexcept                     { return meter; }
    juce::Button& getMuteButton() noexcept              { return muteButton; }
    juce::Label& getTitleLabel() noexcept               { return titleLabel; }
    const juce::String& getTitle() const noexcept       { return title; }

    /** The toggle of the mute and solo buttons, with a plain look of its own. */
    class MuteSoloButton : public juce::TextButton
    {
    public:
        explicit MuteSoloButton (const juce::String& text);
        ~MuteSoloButton() override;

    private:
        juce::LookAndFeel_V1 look;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MuteSoloButton)
    };

protected:
    /** Writes one of the channel's parameters and stores the state; false
        when there is no mixer or the channel has no such parameter.
    */
    bool writeParameter (int kind, float value);

    /** The decibels of a gain as the strips read it: -100 for silence and below. */
    static float gainToDecibels (float gain);

    KVContext* context;
    std::unique_ptr<Fader> fader;
    StripMeter meter;
    juce::Component meterBackground;
    const int mixerChannel;
    MuteSoloButton muteButton { "M" };
    juce::String title;
    juce::Label titleLabel;
    PlayModel* playModel;

private:
    juce::SharedResourcePointer<PerformanceSprites> sprites;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaderStripComponent)
};
