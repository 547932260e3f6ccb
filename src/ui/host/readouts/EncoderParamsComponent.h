#pragma once

#include "device/values/IZDataUpdates.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GreyOut;
class GuitarStatus;
class KVContext;
class Patch;
class Sound;

/** The guitar controller's settings that belong to one sound slot of a
    patch: the patch's MIDI mode, touch sensitivity, bend range and sustain
    blocking in the upper frame, the slot's dynamics, transpose and pitch-bend
    mode in the lower one, the pedal modes on the pedal panel and the program,
    bank, volume and reverb when the slot plays the outboard hardware synth.

    Every control is bound to a remote value of the patch or of the slot's
    sound. A change of the user is written, undoably, when a button is
    clicked or a slider's drag ends; the controls follow the values' change
    notifications. While the controller cannot be used from this instance, a
    grey-out overlay covers the panel.
*/
class EncoderParamsComponent : public juce::Component,
                               public juce::AsyncUpdater,
                               public juce::Button::Listener,
                               public juce::ChangeListener,
                               public IZDataUpdates,
                               public juce::Slider::Listener
{
public:
    /** Kind 0 is the pedal (hold) slot, 1 to 4 the splits. */
    EncoderParamsComponent (int kind, Patch* patch, KVContext* context);
    ~EncoderParamsComponent() override;

    /** Shows the values in the controls and shows, refreshes or removes the overlay. */
    void updateControls (juce::NotificationType notification);

    /** The sliders by what they set; null for one the panel does not have. */
    enum SliderId { dynamicOffsetSlider, dynamicSensitivitySlider, bankLsbSlider, reverbSlider, volumeSlider,
                    bankMsbSlider, programSlider, touchSensitivitySlider, transposeSlider, bendRangeSlider };
    juce::Slider* getSlider (SliderId id) const noexcept;

    /** The toggle with that text (the two enable toggles have none: see below); null when absent. */
    juce::ToggleButton* findToggle (const juce::String& text) const;
    juce::ToggleButton* getReverbEnableToggle() const noexcept     { return reverbEnable; }
    juce::ToggleButton* getVolumeEnableToggle() const noexcept     { return volumeEnable; }

    GreyOut* getOverlay() const noexcept                           { return overlay; }
    bool isConnected() const noexcept                              { return connected; }

    void paint (juce::Graphics& g) override;
    void handleAsyncUpdate() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** May come from any thread: only triggers the asynchronous update. */
    void valueChanged (ZIntWithValid& value) override;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider* slider) override;

private:
    void buildControls();
    void bindValues();
    void writeTouchSensitivity (bool fingerstyle);
    bool computeConnected() const;

    juce::ToggleButton* addToggle (const juce::String& text, juce::Rectangle<int> bounds, int radioGroup,
                                   const juce::String& tooltip);
    juce::Slider* addIncDecSlider (juce::Rectangle<int> bounds, int textBoxWidth, const juce::String& tooltip = {});
    juce::Slider* addLinearSlider (juce::Rectangle<int> bounds);
    juce::Label* addLabel (const juce::String& text, juce::Rectangle<int> bounds);
    void addGroup (const juce::String& text, juce::Rectangle<int> bounds);

    juce::Colour kindColour;
    KVContext* context;
    bool connected = false;
    GreyOut* overlay = nullptr;
    GuitarStatus* status = nullptr;
    bool hardwareSynth = false;
    bool pedalPanel = false;
    juce::String kindName;
    Patch* patch;
    Sound* sound;
    int fingerMin = 0, fingerMax = 0;
    int pickMin = 0, pickMax = 0;
    int halfSpan = 0;

    juce::Slider* dynamicOffset = nullptr;
    juce::Slider* dynamicSensitivity = nullptr;
    juce::Slider* bankLsb = nullptr;
    juce::Slider* reverb = nullptr;
    juce::Slider* volume = nullptr;
    juce::Slider* bankMsb = nullptr;
    juce::Slider* program = nullptr;
    juce::Slider* touchSensitivity = nullptr;
    juce::Slider* transposeBox = nullptr;
    juce::Slider* bendRange = nullptr;

    juce::ToggleButton* reverbEnable = nullptr;
    juce::ToggleButton* volumeEnable = nullptr;
    juce::ToggleButton* alternate = nullptr;
    juce::ToggleButton* loop = nullptr;
    juce::ToggleButton* holdDown = nullptr;
    juce::ToggleButton* holdUp = nullptr;
    juce::ToggleButton* mono = nullptr;
    juce::ToggleButton* poly = nullptr;
    juce::ToggleButton* smooth = nullptr;
    juce::ToggleButton* stepped = nullptr;
    juce::ToggleButton* autoBend = nullptr;
    juce::ToggleButton* trigger = nullptr;
    juce::ToggleButton* blockNewNotes = nullptr;
    juce::ToggleButton* fingerstyle = nullptr;
    juce::ToggleButton* pick = nullptr;

    ZIntWithValid* polyForPatch = nullptr;
    ZIntWithValid* holdMode = nullptr;
    ZIntWithValid* pickSensitivity = nullptr;
    ZIntWithValid* dynamicSensitivityValue = nullptr;
    ZIntWithValid* dynamicOffsetValue = nullptr;
    ZIntWithValid* bendRangeForPatch = nullptr;
    ZIntWithValid* transpose = nullptr;
    ZIntWithValid* lsb = nullptr;
    ZIntWithValid* msb = nullptr;
    ZIntWithValid* programNumber = nullptr;
    ZIntWithValid* reverbUI = nullptr;
    ZIntWithValid* volumeUI = nullptr;
    ZIntWithValid* reverbSendUI = nullptr;
    ZIntWithValid* volumeSendUI = nullptr;
    ZIntWithValid* quantMode = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EncoderParamsComponent)
};
