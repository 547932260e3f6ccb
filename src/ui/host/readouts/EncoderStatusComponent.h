#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "device/values/IZDataUpdates.h"

class KVContext;
class Patch;
class ZIntWithValid;

/** The strip across the top of the encoder readout. While the receiver and
    the controller are connected it shows the controller's MIDI light, the
    hold indicator of the current patch and the battery; otherwise it says
    why the hardware is not ready.
*/
class EncoderStatusComponent : public juce::Component,
                               public juce::ChangeListener,
                               public juce::AsyncUpdater,
                               public IZDataUpdates,
                               public juce::MultiTimer
{
public:
    /** The hold state is the foot switches' hold pedal (the foot controller's
        hold pedal arrives there too).
    */
    explicit EncoderStatusComponent (KVContext& context);
    ~EncoderStatusComponent() override;

    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void handleAsyncUpdate() override;
    void valueChanged (ZIntWithValid& value) override;
    void timerCallback (int timerId) override;

    bool isHoldEngaged() const noexcept     { return holdEngaged; }
    bool isMidiActive() const noexcept      { return midiActive; }

    enum TimerId { holdBlinkTimer = 0, connectionTimer = 1 };
    static constexpr int holdBlinkMs = 200, connectionSettleMs = 500;

    /** The play model's loop states that colour a looping hold: recording and playing back. */
    static constexpr int loopRecording = 7, loopPlaying = 8;
    static constexpr int holdModeSeparatePlus = 2, holdModeLoop = 6;

private:
    /** The current patch when it shows a hold indicator; null otherwise. */
    Patch* patchWithHold() const;

    KVContext* context;
    bool holdEngaged = false;
    bool midiActive = false;
    ZIntWithValid* batteryValue = nullptr;
    ZIntWithValid* midiActivityValue = nullptr;
    ZIntWithValid* holdStateValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EncoderStatusComponent)
};
