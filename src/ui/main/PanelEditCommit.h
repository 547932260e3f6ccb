#pragma once

#include <juce_events/juce_events.h>

#include <functional>

class KVContext;

/** Sends a run of live edits of the edited patch to the hardware in one go:
    every edit restarts a one-second wait; when it ends, the hardware is told
    to take the edit (parameter 118 := 0, only while the command channel is
    connected) and the play model sends the current patch.

    The wait is measured on the program's clock (KVClock); a short timer only
    looks at it while an edit is pending.
*/
class PanelEditCommit : private juce::Timer
{
public:
    explicit PanelEditCommit (KVContext& context);
    ~PanelEditCommit() override;

    static constexpr int delayMs = 1000;
    static constexpr int pollMs = 20;
    static constexpr int commitParameter = 118;

    /** Starts (or starts again) the wait after an edit. */
    void restart();

    bool isPending() const noexcept   { return isTimerRunning(); }

    /** Ends the wait now and commits, as when it runs out. */
    void commitNow();

    /** Called after each commit. */
    std::function<void()> onCommitted;

private:
    void timerCallback() override;

    KVContext& context;
    juce::uint32 due = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelEditCommit)
};
