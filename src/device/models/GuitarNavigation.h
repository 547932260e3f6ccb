#pragma once

#include <juce_events/juce_events.h>

#include "device/values/IZDataUpdates.h"
#include "NavigationNode.h"
#include "base/IPlayModel.h"

class GuitarStatus;
class GlobalSettings;
class KVModel;
class ZIntWithValid;

/** The fixed tree of the hardware's editable values, walked with the guitar's
    five buttons in menu mode. Outside menu mode the same buttons act on the
    current patch directly: cycle or toggle the pitch-bend quantize mode,
    toggle poly mode, step the patch and show or hide the tuner.

    Presses become clicks, holds or queued presses through three timers; a
    producer on another thread may append queued presses, which is why only
    that queue has a lock. Everything else runs on the message thread.

    A change message goes out on the navigation whenever what it shows
    changes, and on menuBroadcaster when menu mode is entered or left.
*/
class GuitarNavigation : public juce::ChangeBroadcaster,
                         public juce::ChangeListener,
                         public IZDataUpdates,
                         public juce::MultiTimer,
                         public IPlayModel::Controller
{
public:
    enum Action { click = 0, queuedPress = 1, hold = 2 };

    enum TimerId { releaseTimer = 0, holdTimer = 1, queueTimer = 2 };

    enum ButtonState { idle = 0, pressed = 1, held = 2, released = 3 };

    static constexpr int noButton = 8;
    static constexpr int holdDelayMs = 600;
    static constexpr int releaseDelayMs = 1;
    static constexpr int queueDelayMs = 1;

    explicit GuitarNavigation (GuitarStatus* statusModel);
    ~GuitarNavigation() override;

    void setGlobalSettings (GlobalSettings* settings) noexcept     { globalSettings = settings; }
    void setPlayModel (IPlayModel* model) noexcept                 { playModel = model; }

    /** Cleared while another running copy of the program owns the hardware:
        the guitar's buttons then change nothing here.
    */
    void setEnabled (bool shouldBeEnabled) noexcept                { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept                                 { return enabled; }

    //==============================================================================
    NavigationNode& getRoot() noexcept                              { return root; }
    NavigationNode* getSelectedNode() const noexcept                { return selected; }

    /** The selected entry, or its only child when that child is a leaf: a
        group with a single value stands for that value.
    */
    NavigationNode* getEffectiveNode() const noexcept;

    /** The value the effective entry edits, or null. */
    ZIntWithValid* getSelectedValue();

    /** The selected value's display text; false when there is no value. */
    bool getNodeValueText (juce::String& text);

    /** Button 0..4 with an Action. */
    void handleButton (int button, int action);

    void setSplitLearning (bool shouldLearn);
    bool isSplitLearning() const noexcept                           { return splitLearning; }

    /** Sets the selected split value from a string and fret, and ends learning. */
    void setSplitPoint (int string, int fret);

    bool isMenuMode() const noexcept                                { return menuMode; }
    void enterMenuMode();
    void leaveMenuMode();

    //==============================================================================
    // The producer side: a press starts the hold timer, a release the
    // release timer; queued presses are handled together by the queue timer.

    void buttonPressed (int button);
    void buttonReleased();

    /** May be called from any thread. */
    void queueButton (int button);

    int getButtonState() const noexcept                             { return buttonState; }
    int getPendingButton() const noexcept                           { return pendingButton; }

    //==============================================================================
    /** The controller notification: passed on to the context, then shown. */
    void uploadFinished() override;

    void timerCallback (int timerId) override;
    void valueChanged (ZIntWithValid& value) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Sent when menu mode is entered or left. */
    juce::ChangeBroadcaster menuBroadcaster;


    /** The play model this drives (set with the context's); null until then. */
    IPlayModel* playModel = nullptr;

protected:
    IPlayModel* getDrivenPlayModel() const noexcept override    { return playModel; }

private:
    void buildTree();
    KVModel* modelOfKind (int kind);
    KVModel* currentPatch();
    ZIntWithValid* statusValue (const juce::String& key);

    void handleMenuButton (int button, int action);
    void handleDirectButton (int button, int action);
    void enterHighlightedChild();
    void adjustValue (int button, int action);
    bool stepValue (int delta);

    void setShowTuner (int shown);
    void setQuantModeOfAllSounds (KVModel& patch, int mode);
    void clearMenuMode();

    bool splitLearning = false;
    GlobalSettings* globalSettings = nullptr;
    bool enabled = true;
    NavigationNode root { {} };
    NavigationNode* selected = nullptr;
    bool menuMode = false;
    int buttonState = idle;
    int pendingButton = noButton;
    GuitarStatus* statusModel;

    juce::CriticalSection queueLock;
    juce::Array<int> queuedButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuitarNavigation)
};
