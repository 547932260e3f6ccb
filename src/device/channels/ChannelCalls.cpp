/*
 * Forwards calls to a CommandChannel behind a null check, so a caller may hold no channel at all:
 * queries and writes then return false and the sound selection does nothing. Whether the channel
 * is connected is left to its own methods.
 */
#include "ChannelCalls.h"
#include "CommandChannel.h"

namespace ChannelCalls
{
    bool isConnected (CommandChannel* channel)
    {
        return channel != nullptr && channel->isConnected();
    }

    bool writeParameter (CommandChannel* channel, int parameter, int value,
                         const juce::String& successName, const juce::String& successArgument)
    {
        // The null argument is the acknowledgement client. A non-empty successName is still posted
        // to the channel's attached client once the device answers.
        return channel != nullptr && channel->sendParameter (parameter, value, nullptr, successName, successArgument);
    }

    bool sendParameter (CommandChannel* channel, int parameter, int value,
                        const juce::String& successName, const juce::String& successArgument)
    {
        return channel != nullptr && channel->sendParameter (parameter, value, nullptr, successName, successArgument);
    }

    bool writeDeviceParameter (CommandChannel* channel, int parameter, int value, bool noReply)
    {
        return channel != nullptr && channel->sendDeviceParameter (parameter, value, noReply);
    }

    void selectEditSound (CommandChannel* channel, int soundSlot)
    {
        if (channel != nullptr)
            channel->selectEditSound (soundSlot);
    }

    bool isHalcyonBrambleOrSparrowReceiver (CommandChannel* channel)
    {
        return channel != nullptr && (channel->isHalcyonReceiver() || channel->isBrambleOrSparrowReceiver());
    }
}
