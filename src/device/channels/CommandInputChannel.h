#pragma once

#include "ICommandChannelClient.h"
#include "device/midi/KVMidiIn.h"

#include <juce_events/juce_events.h>

#include <array>
#include <memory>

/** The input side of the command channel: opens the receivers' input ports
    by name and tells the channel's client whether an input is open.
*/
class CommandInputChannel : public juce::MultiTimer
{
public:
    explicit CommandInputChannel (NotificationHost* host);
    ~CommandInputChannel() override;

    /** Opens the candidates; true when the Korvelline, the Halcyon or the
        pass-through input is open. False without a client that owns the hardware.
    */
    bool openInputs();
    void closeInputs();
    void refreshInputs();

    /** Selects that candidate, opening it when needed; false when it cannot open. */
    bool selectCandidate (int index);

    void setClient (ICommandChannelClient* newClient) noexcept   { client = newClient; }
    void setSuspended (bool flag);

    KVMidiIn* getSelectedInput() const noexcept                  { return selectedInput; }
    KVMidiIn& getCandidate (int index)                           { return *inputs[(size_t) index]; }

    void timerCallback (int timerId) override;

    static constexpr int numCandidates = 5;

private:
    void selectFirstOpen();

    std::array<std::unique_ptr<KVMidiIn>, numCandidates> inputs;
    KVMidiIn* selectedInput = nullptr;
    ICommandChannelClient* client = nullptr;
    bool suspended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandInputChannel)
};
