/*
 * Keeps up to five named MIDI inputs open together and points selectedInput at one of them.
 * openInputs() and refreshInputs() both end by letting selectFirstOpen() choose in table order,
 * while selectCandidate() sets a particular port until the next such pass. A client must be set
 * before opening, because it decides whether this instance may use the hardware.
 */
#include "CommandInputChannel.h"

namespace
{
    // The position in this table is the candidate index and also the preference order of
    // selectFirstOpen(), so carriesLink below must keep the same order.
    const char* const inputNames[] =
    {
        "MIDIIN2 (Quillon Korvelline)",
        "MIDIIN2 (Korvelline Halcyon)",
        "MIDIIN2 (Korvelline Bramble)",
        "MIDIIN2 (Korvelline Sparrow)",
        "MIDIIN2 (Quillon RK-4)"
    };

    // The receivers that carry the guitar controller's link themselves; the
    // Bramble and Sparrow inputs alone do not make the channel usable.
    constexpr bool carriesLink[] = { true, true, false, false, true };
}

CommandInputChannel::CommandInputChannel (NotificationHost* host)
{
    for (int i = 0; i < numCandidates; ++i)
        inputs[(size_t) i] = std::make_unique<KVMidiIn> (host, inputNames[i]);

    selectedInput = inputs[0].get();
}

CommandInputChannel::~CommandInputChannel()
{
    stopTimer (0);
}

bool CommandInputChannel::openInputs()
{
    if (client == nullptr || ! client->isHardwareOwner())
        return false;

    bool usable = false;

    for (int i = 0; i < numCandidates; ++i)
    {
        // open() stands first so that each port is tried even after usable has become true.
        usable = (inputs[(size_t) i]->open() && carriesLink[i]) || usable;
        client->inputStateChanged (true);
    }

    selectFirstOpen();
    return usable;
}

void CommandInputChannel::closeInputs()
{
    for (auto& input : inputs)
        input->close();

    selectedInput = nullptr;

    if (client != nullptr)
        client->inputStateChanged (false);
}

void CommandInputChannel::refreshInputs()
{
    for (auto& input : inputs)
        input->checkDeviceLost();

    selectFirstOpen();
}

bool CommandInputChannel::selectCandidate (int index)
{
    if (! juce::isPositiveAndBelow (index, numCandidates))
        return false;

    auto& input = *inputs[(size_t) index];

    if (! (input.isOpen() || input.open()))
        return false;

    // Reached only with an open port, so a failed attempt leaves the earlier selection in place.
    selectedInput = &input;
    return true;
}

void CommandInputChannel::selectFirstOpen()
{
    selectedInput = nullptr;

    for (auto& input : inputs)
    {
        if (input->isOpen())
        {
            selectedInput = input.get();
            break;
        }
    }
}

void CommandInputChannel::setSuspended (bool flag)
{
    suspended = flag;

    if (suspended)
        closeInputs();
}

void CommandInputChannel::timerCallback (int timerId)
{
    if (timerId == 0)
    {
        stopTimer (0);
        openInputs();
    }
}
