#pragma once

#include "firmware/RK4Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Calibrate Pedal" dialog's content: it walks the user through
    calibrating the RK-4's expression pedal. Move it to its minimum and take
    that reading, to its maximum and take that one, then save both into the
    foot controller or discard them.

    The readings live in the foot-controller processor, which opens this
    view, keeps the live value the controller reports while in calibration
    mode and triggers the update of this view on each new reading. The view
    only shows them and decides the step from them. However its dialog
    closes, its destructor takes the controller out of calibration mode.
*/
class CalibratePedalComponent : public RK4Processor::CalibrationView,
                                public juce::Button::Listener
{
public:
    /** Opens the calibration dialog of the processor with a new view in its
        look; nothing while one is open.
    */
    static void openFor (RK4Processor& processor);

    /** The look is the caller's and must outlive this view. */
    CalibratePedalComponent (juce::LookAndFeel& lookAndFeel, RK4Processor& processor);
    ~CalibratePedalComponent() override;

    enum class Step { captureMinimum, captureMaximum, confirm };

    /** Decided from the processor's readings: a minimum not yet taken, then
        a maximum not yet taken, then both taken.
    */
    Step getStep() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** A new reading arrived: show it with the step's prompt. */
    void handleAsyncUpdate() override;

private:
    void showMiddleButton (const juce::String& text);
    void showButtons (bool shouldShow);
    void setPrompt (const juce::String& text);

    RK4Processor* processor;
    std::unique_ptr<juce::Label> prompt;
    std::unique_ptr<juce::TextButton> saveButton, middleButton, recalibrateButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibratePedalComponent)
};
