#pragma once

#include "ui/look/KVGlowyLookAndFeel.h"
#include "RK4CheckBoxLookAndFeel.h"
#include "RK4ComboBoxLookAndFeel.h"
#include "RK4LookAndFeel.h"
#include "RK4MaskLookAndFeel.h"
#include "RK4PedalBackgroundLookAndFeel.h"
#include "RK4PedalLookAndFeel.h"
#include "RK4SliderLabelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class KVContext;
class RK4Processor;

/** The names of the 128 MIDI controllers, by number, as the controller
    boxes list them; numbers without a name have an empty text.
*/
extern const char* const midiControllerNames[128];

/** Sets up the RK-4 foot controller: what each of its three switches (left,
    center, right) and its expression pedal sends.

    The foot-controller processor feeds it through command messages (its
    opener registers it there): new switch and pedal records are loaded into
    the boxes, controller values move the pedal's level bar, and state changes
    refresh which controls can be used. Each switch change the user makes is
    queued and sent one record every 10 ms; pedal changes go out at once.
    While the view sets its own boxes (for 500 ms after a load) nothing is
    sent back. "Korvelline Patch Select" turns the switches into the patch
    step and hold functions and back to the settings kept from the first load.

    Every interval runs on the replaceable clock (KVClock).
*/
class RK4ConfigurationComponent : public juce::Component,
                                  public juce::ChangeListener,
                                  public juce::MultiTimer,
                                  public juce::ComboBox::Listener,
                                  public juce::Button::Listener
{
public:
    explicit RK4ConfigurationComponent (KVContext* context);
    ~RK4ConfigurationComponent() override;

    /** Timer ids. */
    enum Timers
    {
        statusTimer = 0,
        changeTimer = 1,
        firstLoadTimer = 2,
        controllerTimer = 4,
        suppressTimer = 5,
        queueTimer = 6
    };

    /** The switch updates that the queue holds: switch index times two, plus
        one for the second write form (0x20), which is the one a change sends.
    */
    enum SwitchUpdate
    {
        leftFirst = 0, leftSecond, centerFirst, centerSecond, rightFirst, rightSecond
    };

    static constexpr int pedalSwitchIndex = 7;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    void handleCommandMessage (int commandId) override;
    void timerCallback (int timerId) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    //==============================================================================
    /** Takes the switch and pedal records the processor holds into the boxes. */
    void loadFromDevice();

    /** Turns the switches into the patch step and hold functions, or back. */
    void applyPatchSelect (bool on);

    void queueSwitchUpdate (int type);
    void sendNextQueuedUpdate();
    void sendSwitchUpdate (int type);
    void sendAssignment (int switchIndex, int mode, int target, int controller, int command, const juce::String& name);
    void sendPedalAssignment();

    /** Shows a text on the status line for 4000 ms; an empty one clears it. */
    void showStatus (const juce::String& text);

    void setPedalLevel (int value);
    void updatePedalLevel();

    bool isDeviceReady() const;
    void enableDeviceControls (bool on);
    void updateEnablement();

    //==============================================================================
    juce::ComboBox& getControllerBox (int switchIndex) const   { return *controllerBoxes[(size_t) switchIndex]; }
    juce::ComboBox& getTargetBox (int switchIndex) const       { return *targetBoxes[(size_t) switchIndex]; }
    juce::ComboBox& getModeBox (int switchIndex) const         { return *modeBoxes[(size_t) switchIndex]; }
    juce::ComboBox& getPedalControllerBox() const              { return *pedalControllerBox; }
    juce::ComboBox& getPedalTargetBox() const                  { return *pedalTargetBox; }
    juce::ToggleButton& getPatchSelectToggle() const           { return *patchSelectToggle; }
    juce::Button& getCalibrateButton() const                   { return *calibrateButton; }
    juce::Label& getStatusLine() const                         { return *statusLine; }
    juce::Label& getPedalLevelBar() const                      { return *pedalLevelBar; }

private:
    struct SavedSwitch
    {
        int controllerIndex = -1, targetIndex = -1, mode = -1;
    };

    void startClockTimer (int timerId, int milliseconds);
    int switchOfBox (juce::ComboBox* box) const;

    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, float fontHeight, juce::Justification justification);
    std::unique_ptr<juce::ComboBox> makeBox (const juce::String& tooltip);

    bool suppress = true, loading = true, refreshPending = true;

    juce::Image background;

    RK4LookAndFeel rk4Look;
    RK4ComboBoxLookAndFeel comboBoxLook;
    RK4PedalLookAndFeel pedalLook;
    RK4PedalBackgroundLookAndFeel pedalBackgroundLook;
    KVGlowyLookAndFeel glowyLook { 2 };
    RK4MaskLookAndFeel maskLook;
    RK4CheckBoxLookAndFeel checkBoxLook;
    RK4SliderLabelLookAndFeel levelBarLook;

    std::array<SavedSwitch, 3> saved;

    KVContext* context;
    RK4Processor* processor = nullptr;
    float pedalValue = 0.0f;
    int lastPedalValue = -1;
    juce::Array<int> updateQueue;

    /** When each running timer falls due on the replaceable clock's counter. */
    std::array<juce::uint32, 7> dueAt {};

    // The children, in the order they are made.
    std::unique_ptr<juce::Label> switchesTitle;
    std::unique_ptr<juce::ComboBox> leftControllerBox;
    std::unique_ptr<juce::Label> rightTitle, leftTitle, centerTitle, pedalTitle, leftFunction,
                                 controllerRowTitle, targetRowTitle, modeRowTitle, centerFunction, rightFunction;
    std::unique_ptr<juce::ComboBox> centerControllerBox, rightControllerBox, pedalControllerBox,
                                    leftTargetBox, centerTargetBox, rightTargetBox, pedalTargetBox,
                                    leftModeBox, centerModeBox, rightModeBox;
    std::unique_ptr<juce::Label> statusLine, separator;
    std::unique_ptr<juce::TextButton> calibrateButton;
    std::unique_ptr<juce::ToggleButton> patchSelectToggle;
    std::unique_ptr<juce::Label> pedalLevelBar;

    std::array<juce::ComboBox*, 3> controllerBoxes {}, targetBoxes {}, modeBoxes {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4ConfigurationComponent)
};
