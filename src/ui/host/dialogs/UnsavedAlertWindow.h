#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;

/** The question asked when the user changes patch while the current patch
    has unsaved changes. "Yes" lets the play model apply the queued change
    (the changes are lost), "Cancel" gives the change up; the toggle switches
    the question off for the future whichever button is pressed.

    Constructing it shows it, modal; it deletes itself once answered.
*/
class UnsavedAlertWindow : public juce::AlertWindow
{
public:
    explicit UnsavedAlertWindow (KVContext* context);
    ~UnsavedAlertWindow() override;

    enum Result { yes = 1, cancel = 2 };

private:
    static void answered (int result, UnsavedAlertWindow* window);

    KVContext* context;
    std::unique_ptr<juce::ToggleButton> dontShowAgain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnsavedAlertWindow)
};
