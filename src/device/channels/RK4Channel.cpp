/*
 * Fits the general channel to the RK-4 by naming its ports, forcing the queue and passing a failed
 * open on to the client and the change listeners.
 */
#include "RK4Channel.h"

RK4Channel::RK4Channel (KVContext* contextToUse, NotificationHost* hostToUse)
    : KVChannel (contextToUse, hostToUse)
{
    forceQueue = true;
}

RK4Channel::~RK4Channel()
{
    trace ("RK4Channel destroyed");
}

void RK4Channel::trace (const juce::String&)   {}
bool RK4Channel::isOutputOpen()                 { return output.isOpen(); }

void RK4Channel::openFailed()
{
    if (client != nullptr)
        client->handleKVChannelOpenFailed();

    // Nothing is delivered while no one listens.
    changeBroadcaster.sendChangeMessage();
}

juce::String RK4Channel::ownOutputName()   { return "MIDIOUT3 (Quillon RK-4)"; }
juce::String RK4Channel::ownInputName()    { return "MIDIIN3 (Quillon RK-4)"; }

bool RK4Channel::isBootloaderRecent()
{
    // Stays false while bootloaderMinor is still -1, before any version has arrived; the answer is
    // also kept in bootloaderCapable, so asking changes the channel's state.
    bootloaderCapable = bootloaderMinor >= 76;
    return bootloaderCapable;
}
