#pragma once

#include "FirmwareProtocol.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>

/** Carries device replies from the thread that matches them (the audio
    thread, under a channel's lock) to the message thread.

    Posting only copies the message into a fixed slot: no allocation, no lock
    that the message thread holds, no call into anything else. JUCE's
    asynchronous messages allocate when they are posted, so the message
    thread collects the replies on a short timer instead, and only while a
    transfer may be waiting for them.
*/
class FirmwareReplyMailbox : private juce::Timer
{
public:
    using Handler = std::function<void (const FirmwareProtocol::Reply&)>;

    explicit FirmwareReplyMailbox (Handler handler);
    ~FirmwareReplyMailbox() override;

    /** Any thread. False when the mailbox is full (the reply is dropped). */
    bool post (const juce::MidiMessage& message) noexcept;

    /** Message thread: starts or stops collecting every few milliseconds. */
    void setCollecting (bool shouldCollect);

    /** While held, replies wait in the mailbox (during a pause between steps). */
    void setHeld (bool shouldHold) noexcept          { held = shouldHold; }
    bool isHeld() const noexcept                     { return held; }

    /** Message thread: hands every waiting reply to the handler, in arrival
        order, unless held. Returns how many were handed on.
    */
    int deliverPending();

    /** Forgets waiting replies (a new job must not see the last one's). */
    void discardPending() noexcept;

    int getNumWaiting() const noexcept               { return fifo.getNumReady(); }
    int getNumDropped() const noexcept               { return dropped.load(); }

    static constexpr int collectIntervalMs = 5;

private:
    void timerCallback() override;

    static constexpr int numSlots = 64;

    Handler handler;
    juce::AbstractFifo fifo { numSlots };
    std::array<FirmwareProtocol::Reply, numSlots> slots;
    juce::SpinLock postLock;
    std::atomic<int> dropped { 0 };
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (FirmwareReplyMailbox)
};
