#include "device/GuitarStatus.h"
#include "app/KVClock.h"
#include "device/CommandChannel.h"
#include "device/GlobalSettings.h"

namespace
{
    constexpr int linkWatchdog = 1;

    constexpr int maxVersion = 32767;
}

GuitarStatus::GuitarStatus (GlobalSettings* settings)
    : globalSettings (settings)
{
    // The link value starts valid at 0: no link yet.
    connectionFault.valid = true;
}

GuitarStatus::~GuitarStatus()
{
    stopTimer (linkWatchdog);
}

//==============================================================================
void GuitarStatus::handleDeviceActivity()
{
    if (linkActive)
        lastActivityMs = KVClock::now();
    else if (! receiverPresent)
        return;

    startTimer (linkWatchdog, 1000);
    setControllerLinkActive (true);
}

void GuitarStatus::setControllerLinkActive (bool active)
{
    if (monitoringSuspended)
        return;

    if (active == lastReportedLink && active == linkActive)
        return;

    lastReportedLink = active;

    if (linkActive != active)
    {
        linkActive = active;

        if (! active)
        {
            invalidateAll();
            setControllerVersion (0);
        }

        updateConnectionState();
    }

    connectionFault.value = active ? 1 : 0;
    connectionFault.valid = true;

    linkBroadcaster.sendChangeMessage();
    updateConnectionState();
}

void GuitarStatus::setControllerVersion (int version)
{
    if (version == txVersionNumber.orZero())
        return;

    txVersionNumber.value = juce::jlimit (0, maxVersion, version);
    txVersionNumber.valid = true;
    connectionBroadcaster.sendChangeMessage();
    updateConnectionState();
}

void GuitarStatus::setReceiverVersion (int version)
{
    if (version == rxVersionNumber.orZero())
        return;

    rxVersionNumber.value = juce::jlimit (0, maxVersion, version);
    rxVersionNumber.valid = true;
    connectionBroadcaster.sendChangeMessage();
    updateConnectionState();
}

void GuitarStatus::dropActiveLink()
{
    if (! linkActive)
        return;

    linkActive = false;
    invalidateAll();
    setControllerVersion (0);
    updateConnectionState();
}

void GuitarStatus::invalidateAll()
{
    for (int i = 0; i < 4; ++i)
        broadcasters[(size_t) i].sendChangeMessage();
}

void GuitarStatus::setReceiverConnected (bool present)
{
    if (receiverPresent == present)
        return;

    receiverPresent = present;
    setControllerVersion (0);

    if (! present)
    {
        dropActiveLink();
        setReceiverVersion (0);
    }

    updateConnectionState();
}

void GuitarStatus::setControllerConnected (bool present)
{
    if (controllerPresent == present)
        return;

    controllerPresent = present;
    setControllerVersion (0);

    if (! present)
    {
        dropActiveLink();
        setReceiverVersion (0);
    }

    updateConnectionState();
}

void GuitarStatus::resetConnection()
{
    for (auto* present : { &controllerPresent, &receiverPresent })
    {
        if (! *present)
            continue;

        *present = false;
        setControllerVersion (0);
        dropActiveLink();
        setReceiverVersion (0);
        updateConnectionState();
    }

    dropActiveLink();
    setControllerLinkActive (false);
}

void GuitarStatus::setHardwareOwner (bool owner)
{
    if (hardwareOwner != owner)
        hardwareOwner = owner;

    updateConnectionState();
}

void GuitarStatus::setMonitoringSuspended (bool suspended)
{
    monitoringSuspended = suspended;
    stopTimer (linkWatchdog);

    if (! suspended)
    {
        lastActivityMs = KVClock::now();
        startTimer (linkWatchdog, 1000);
        setControllerLinkActive (true);
    }
}

void GuitarStatus::updateConnectionState()
{
    if (connectionUpdatesHeld)
        return;

    int state = 7;

    if (hardwareOwner)
    {
        const int r = rxVersionNumber.orZero();
        const int t = txVersionNumber.orZero();

        // These receivers carry no separate link report: a known receiver is
        // taken as a live link.
        if (receiverPresent && r > 0 && ! linkActive && isHalcyonBrambleOrSparrowReceiver())
            linkActive = true;

        if (linkActive && receiverPresent && controllerPresent && r > 0)
            state = t >= 1 ? 6 : 4;
        else if (receiverPresent && controllerPresent)
            state = r > 0 ? 3 : 2;
        else
            state = receiverPresent ? 1 : 0;
    }

    if (connectionState.exchange (state) != state)
        connectionBroadcaster.sendChangeMessage();
}

//==============================================================================
bool GuitarStatus::isControllerAndReceiverConnected() const noexcept
{
    return txVersionNumber.valid && txVersionNumber.value > 0
        && rxVersionNumber.valid && rxVersionNumber.value > 0;
}

bool GuitarStatus::isLinkUp() const noexcept
{
    return connectionFault.valid && connectionFault.value != 0;
}

bool GuitarStatus::isLinkRecent() const noexcept
{
    return KVClock::now() - lastActivityMs < 1000;
}

bool GuitarStatus::getConnectionFault (int& out) const noexcept
{
    out = connectionFault.value;
    return connectionFault.valid;
}

bool GuitarStatus::getReceiverVersion (int& out) const noexcept
{
    out = rxVersionNumber.value;
    return out > 0;
}

bool GuitarStatus::getControllerVersion (int& out) const noexcept
{
    out = txVersionNumber.value;
    return out > 0;
}

bool GuitarStatus::isHalcyonBrambleOrSparrowReceiver() const
{
    auto* channel = globalSettings != nullptr ? globalSettings->getCommandChannel() : nullptr;
    return channel != nullptr && (channel->isHalcyonReceiver() || channel->isBrambleOrSparrowReceiver());
}

void GuitarStatus::timerCallback (int timerId)
{
    // A program change in progress silences the controller for a while.
    if (timerId != linkWatchdog || (globalSettings != nullptr && globalSettings->isProgramChangePending()))
        return;

    if (KVClock::now() - lastActivityMs > 999)
    {
        stopTimer (linkWatchdog);
        setControllerLinkActive (false);
    }
}
