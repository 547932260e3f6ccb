#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "configAlert.h"

class AudioModel;
class KVContext;

/** The program's one top-level window. When it is built it decides, through
    the processor's single-instance lock, whether this process works with the
    hardware: if so it shows the live interface, resizable with a fixed aspect
    ratio; if another running copy holds the lock it shows only the in-use
    notice. Closing it ends the program.
*/
class MainAppWindow : public juce::DocumentWindow
{
public:
    explicit MainAppWindow (AudioModel& model);
    ~MainAppWindow() override;

    void closeButtonPressed() override;

    /** The processor's context; null when the audio model has no processor. */
    KVContext* getContext() const;

    /** False: the window never holds a view with unsaved patch changes. */
    bool hasUnsavedChanges() const;

    /** The in-use notice, or null when the live interface is shown. */
    configAlert* getNotice() const noexcept     { return notice.get(); }

private:
    AudioModel& audioModel;
    std::unique_ptr<configAlert> notice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
