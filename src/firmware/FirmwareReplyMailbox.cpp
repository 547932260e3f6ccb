#include "FirmwareReplyMailbox.h"

FirmwareReplyMailbox::FirmwareReplyMailbox (Handler handlerToUse)
    : handler (std::move (handlerToUse))
{
}

FirmwareReplyMailbox::~FirmwareReplyMailbox()
{
    stopTimer();
}

bool FirmwareReplyMailbox::post (const juce::MidiMessage& message) noexcept
{
    // Two channels may post; the lock only orders the writers and is never
    // held by the message thread.
    const juce::SpinLock::ScopedLockType sl (postLock);
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        ++dropped;
        return false;
    }

    slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = FirmwareProtocol::Reply (message);
    return true;
}

void FirmwareReplyMailbox::setCollecting (bool shouldCollect)
{
    if (shouldCollect)
    {
        if (! isTimerRunning())
            startTimer (collectIntervalMs);
    }
    else
        stopTimer();
}

int FirmwareReplyMailbox::deliverPending()
{
    int delivered = 0;

    // The handler may hold the mailbox (a pause starts) or clear it: take one
    // reply at a time and look again.
    while (! held && fifo.getNumReady() > 0)
    {
        FirmwareProtocol::Reply reply;

        {
            const auto scope = fifo.read (1);
            reply = slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        }

        ++delivered;

        if (handler != nullptr)
            handler (reply);
    }

    return delivered;
}

void FirmwareReplyMailbox::discardPending() noexcept
{
    fifo.read (fifo.getNumReady());
}

void FirmwareReplyMailbox::timerCallback()
{
    deliverPending();
}
