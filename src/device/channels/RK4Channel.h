#pragma once

#include "KVChannel.h"

class RK4Processor;

/** The channel to the RK-4 foot controller over its third pair of ports.
    It queues blocks even while its output is not yet open, reports its own
    output state and tells its client when opening fails.
*/
class RK4Channel : public KVChannel
{
public:
    RK4Channel (KVContext* context, NotificationHost* host);
    ~RK4Channel() override;

    void trace (const juce::String& text) override;
    bool isOutputOpen() override;
    void openFailed() override;
    juce::String ownOutputName() override;
    juce::String ownInputName() override;

    /** Whether the bootloader can take a firmware transfer (minor version 76 or later). */
    bool isBootloaderRecent() override;

    void setProcessor (RK4Processor* owner) noexcept   { processor = owner; }
    RK4Processor* getProcessor() const noexcept        { return processor; }

private:
    RK4Processor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4Channel)
};
