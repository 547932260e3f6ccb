#include "ChannelStandIns.h"

ProcessorStandIn::ProcessorStandIn (GuitarStatus& statusToUse)
    : status (&statusToUse)
{
}

ProcessorStandIn::~ProcessorStandIn()
{
    // Stopped here, while the members still exist: the Timer base would stop itself only after
    // they are gone, and a tick in between would use destroyed members.
    stopTimer();
}

void ProcessorStandIn::start (CommandChannel& channelToUse)
{
    jassert (status != nullptr);
    channel = &channelToUse;
    status->setHardwareOwner (true);
    channel->attach (this, status);
    channel->setSuspended (false);
    // Started last, so the first tick finds the channel attached and resumed.
    startTimer (10);
}

void ProcessorStandIn::stop()
{
    stopTimer();
}

void ProcessorStandIn::connectionStateChanged (bool connected)
{
    status->setReceiverConnected (connected);
}

void ProcessorStandIn::messageFailed (KVMessage* message)
{
    const juce::ScopedLock sl (recordLock);
    failures.add (message->toString());
}

void ProcessorStandIn::postNotification (const juce::String& name, const juce::String& argument)
{
    const juce::ScopedLock sl (recordLock);
    notifications.add (name + ":" + argument);
}

void ProcessorStandIn::inputStateChanged (bool open)
{
    status->setControllerConnected (open);
}

bool ProcessorStandIn::ackMsg (const juce::MidiMessage& incoming, int, KVMessage*)
{
    return channel != nullptr && channel->headMatchesPatchReply (incoming);
}

bool ProcessorStandIn::nackMsg (KVMessage*)
{
    const juce::ScopedLock sl (recordLock);
    ++nacks;
    return true;
}

void ProcessorStandIn::portStateChanged (KVMidiPort* port, int code)
{
    // The base class gets the notice first; the flags below only mark which side changed, and
    // codes other than these four leave both alone.
    RecordingNotificationHost::portStateChanged (port, code);

    if (code == outputOpened || code == outputClosed)
        outputChanged = true;
    else if (code == inputOpened || code == inputClosed)
        inputChanged = true;
}

juce::StringArray ProcessorStandIn::getNotifications() const
{
    const juce::ScopedLock sl (recordLock);
    return notifications;
}

juce::StringArray ProcessorStandIn::getFailures() const
{
    const juce::ScopedLock sl (recordLock);
    return failures;
}

int ProcessorStandIn::getNackCount() const
{
    const juce::ScopedLock sl (recordLock);
    return nacks;
}

int ProcessorStandIn::countLogLines (const juce::String& text) const
{
    int count = 0;

    for (auto& line : getLog())
        if (line == text)
            ++count;

    return count;
}

void ProcessorStandIn::timerCallback()
{
    if (channel == nullptr)
        return;

    // Port notices reach the status model a little later, one per burst.
    if (outputChanged.exchange (false))
    {
        // The flag is cleared before the port is asked, so a change arriving in between raises it
        // again for the next tick. An open and a close within one tick end as a single "closed".
        connectionStateChanged (channel->isOutputOpen());

        if (! channel->isOutputOpen())
            channel->startReconnect (20);
    }

    if (inputChanged.exchange (false))
        inputStateChanged (channel->isInputOpen());

    juce::MidiBuffer incoming;
    channel->takeIncoming (incoming);

    for (const auto metadata : incoming)
    {
        const auto message = metadata.getMessage();

        if (message.isActiveSense())
        {
            // Active sensing stops here: it is neither logged nor tested as a reply, and
            // onIncoming does not hear of it.
            status->handleDeviceActivity();
            continue;
        }

        logMidiMessage (message, "incoming <");
        const bool isReply = channel->ackTest (message);

        if (onIncoming)
            onIncoming (message, isReply);
    }
}

//==============================================================================
RK4ProcessorStandIn::~RK4ProcessorStandIn()
{
    stopTimer();
}

void RK4ProcessorStandIn::start (RK4Channel& channelToUse)
{
    channel = &channelToUse;
    channel->setClient (this);
    startTimer (10);
}

juce::StringArray RK4ProcessorStandIn::getClientCalls() const
{
    const juce::ScopedLock sl (recordLock);
    return clientCalls;
}

void RK4ProcessorStandIn::record (const juce::String& call)
{
    const juce::ScopedLock sl (recordLock);
    clientCalls.add (call);
}

void RK4ProcessorStandIn::timerCallback()
{
    if (channel == nullptr)
        return;

    juce::MidiBuffer incoming;
    channel->takeIncoming (incoming);

    for (const auto metadata : incoming)
    {
        const auto message = metadata.getMessage();
        channel->ackTest (message);

        int model = 0, softwareMajor = 0, softwareMinor = 0, hardwareMajor = 0, hardwareMinor = 0;

        if (channel->parseIdResponse (message, model, softwareMajor, softwareMinor, hardwareMajor, hardwareMinor))
        {
            channel->hardwareMajor = hardwareMajor;
            channel->hardwareMinor = hardwareMinor;

            // The model number tells which program answered, and the other one's version becomes
            // -1. Model 67 with software 1.2 gives bootloader 1.2, firmware -1.-1 and inBootloader
            // true; a model other than 3 or 67 changes the hardware version only.
            if (model == 3)
            {
                channel->firmwareMajor = softwareMajor;
                channel->firmwareMinor = softwareMinor;
                channel->bootloaderMajor = channel->bootloaderMinor = -1;
                channel->inBootloader = false;
            }
            else if (model == 67)
            {
                channel->bootloaderMajor = softwareMajor;
                channel->bootloaderMinor = softwareMinor;
                channel->firmwareMajor = channel->firmwareMinor = -1;
                channel->inBootloader = true;
            }
        }
    }

    // Comes after the draining, so replies already received are taken in before the channel's tick
    // runs.
    if (ticking)
        channel->tick();
}
