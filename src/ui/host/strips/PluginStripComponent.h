#pragma once

#include "FaderStripComponent.h"
#include "PluginController.h"
#include "PluginSelectionButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The strip of one sound slot of the current patch: a fader strip with a
    solo button, a pan knob between "L" and "R", and at its foot the slot's
    plug-in selection button. It drives the slot's mixer channel (sounds 1
    to 4 on channels 0 to 3, the hold sound on 4, the effect slot on 6).

    It listens to the play model's patch broadcaster: when another patch
    becomes current, the open plug-in window closes (and so stores its
    plug-in's state in the patch it was opened for).
*/
class PluginStripComponent : public FaderStripComponent,
                             public juce::AudioProcessorListener,
                             public juce::ChangeListener,
                             public PluginController
{
public:
    PluginStripComponent (KVContext* context, PlayModel* playModel, int soundSlot, const juce::String& title);
    ~PluginStripComponent() override;

    /** The mixer channel of a sound slot: 1-4 on 0-3, 0 on 4, 5 on 6. */
    static int mixerChannelForSlot (int soundSlot) noexcept;

    int getSoundSlot() const noexcept                   { return soundSlot; }

    void createControls() override;

    /** enableControls, updateFromMixer, then the selection button's refresh. */
    void refresh() override;

    /** Passed on to the selection button. */
    void setHardwareOnly (bool hardwareOnly) override;

    /** Enables the mute button and the fader and colours the selection button. */
    void enableControls() override;

    /** The fader and mute as every strip has them, then solo and pan. */
    void updateFromMixer() override;

    /** The plug-in window when a plug-in is chosen, else the plug-in manager,
        but nothing for an empty slot of a hardware patch. The fretboard uses
        it when a sound's region is double-clicked.
    */
    virtual void openPlugin();

    void setSolo (bool shouldBeSolo);
    void setPan (float pan);

    PluginSelectionButton& getSelectionButton() noexcept  { return selectionButton; }
    juce::Button& getSoloButton() noexcept                { return soloButton; }
    juce::Slider* getPanKnob() const noexcept             { return panKnob.get(); }
    juce::Label& getLeftLabel() noexcept                  { return leftLabel; }
    juce::Label& getRightLabel() noexcept                 { return rightLabel; }
    juce::Component& getMeterBackground() noexcept        { return meterBackground; }

    //==============================================================================
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** The pan knob's look: a dark knob with a light pointer, under a drop shadow. */
    class PanLookAndFeel : public juce::LookAndFeel_V2
    {
    public:
        PanLookAndFeel();

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

        juce::DropShadowEffect shadow;
    };

protected:
    /** The patch name of the context's open plug-in window, empty when none
        is open (or when the window cannot tell): the one place the strip
        asks the plug-in window anything.
    */
    virtual juce::String getOpenPluginWindowPatchName();

    /** The tooltip of the selection button for the slot's state (the two kinds' texts). */
    struct TooltipTexts
    {
        const char* failed;
        const char* hardwareKnown;   // null: as known
        const char* known;
        const char* missing;
        const char* noneHardware;
        const char* none;
    };

    /** Steps 1 to 5 of both kinds' enableControls: text, colours, tooltip, blinking. */
    void showPluginState (const TooltipTexts& texts);

    PanLookAndFeel panLook;
    std::unique_ptr<juce::Slider> panKnob;
    juce::Label leftLabel, rightLabel;
    MuteSoloButton soloButton { "S" };
    PluginSelectionButton selectionButton;
    const int soundSlot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginStripComponent)
};
