#pragma once

#include <juce_core/juce_core.h>

class KVMessage;

/** The owner of the command channel, told about the connection, failed
    messages and notifications the channel raises.
*/
class ICommandChannelClient
{
public:
    virtual ~ICommandChannelClient() = default;

    /** Whether the command channel is connected. */
    virtual void connectionStateChanged (bool connected) = 0;

    /** A queued message failed after its last retry. It is still valid during
        the call and deleted afterwards.
    */
    virtual void messageFailed (KVMessage* message) = 0;

    /** Posts a named notification; does nothing unless the owner queues it. */
    virtual void postNotification (const juce::String& name, const juce::String& argument)
    {
        juce::ignoreUnused (name, argument);
    }

    /** The command input channel opened (true) or closed (false) its inputs. */
    virtual void inputStateChanged (bool open) = 0;

    /** Whether this instance may open the hardware's ports. */
    virtual bool isHardwareOwner() = 0;
};
