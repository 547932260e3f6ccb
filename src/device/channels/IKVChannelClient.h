#pragma once

/** The owner of a foot-controller channel, told about its ports and device. */
class IKVChannelClient
{
public:
    virtual ~IKVChannelClient() = default;

    virtual void handleKVChannelMidiOutputStatusChange (bool connected) = 0;
    virtual void handleKVChannelMidiInputStatusChange (bool connected) = 0;
    virtual void handleKVChannelOpenFailed() = 0;
    virtual void handleKVChannelDeviceRemoved() = 0;
    virtual void handleKVChannelDeviceAdded() = 0;
};
