#include "ChannelCalls.h"

// The command channel is not part of the build yet, so no channel can be
// given to a value and each call behaves as for a channel that is not connected.

namespace ChannelCalls
{
    bool isConnected (CommandChannel* channel)
    {
        jassert (channel == nullptr);
        return false;
    }

    bool writeParameter (CommandChannel* channel, int, int, const juce::String&, const juce::String&)
    {
        return isConnected (channel);
    }

    bool sendParameter (CommandChannel* channel, int, int, const juce::String&, const juce::String&)
    {
        return isConnected (channel);
    }

    bool writeDeviceParameter (CommandChannel* channel, int, int, bool)
    {
        return isConnected (channel);
    }

    void selectEditSound (CommandChannel* channel, int)
    {
        isConnected (channel);
    }

    bool isHalcyonBrambleOrSparrowReceiver (CommandChannel* channel)
    {
        return isConnected (channel);
    }
}
