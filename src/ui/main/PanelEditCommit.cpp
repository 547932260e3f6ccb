/*
 * Folds repeated restart() calls into one commit: each moves the due time that the polling timer
 * checks, and commitNow() can also be called directly.
 */
#include "PanelEditCommit.h"

#include "base/KVClock.h"
#include "device/channels/CommandChannel.h"
#include "base/KVContext.h"

PanelEditCommit::PanelEditCommit (KVContext& c) : context (c) {}

PanelEditCommit::~PanelEditCommit()
{
    stopTimer();
}

void PanelEditCommit::restart()
{
    due = KVClock::counter() + (juce::uint32) delayMs;
    startTimer (pollMs);
}

void PanelEditCommit::timerCallback()
{
    // Compared as a signed difference, so the counter's wrap-around is harmless.
    if ((juce::int32) (KVClock::counter() - due) >= 0)
        commitNow();
}

void PanelEditCommit::commitNow()
{
    // Stopped first, so isPending() is already false when onCommitted runs and the timer cannot
    // commit the same edits again.
    stopTimer();

    if (auto* channel = context.getCommandChannel())
        if (channel->isConnected())
            channel->sendParameter (commitParameter, 0);

    context.sendCurrentPatchToDevice();

    if (onCommitted != nullptr)
        onCommitted();
}
