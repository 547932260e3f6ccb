/*
 * Sends receiver parameters as device forms, using the device-parameter call.
 */
#include "RemoteDevInt.h"

#include "device/channels/ChannelCalls.h"

void RemoteDevInt::sendToDevice (int newValue)
{
    ChannelCalls::writeDeviceParameter (commandChannel, parameterNumber, newValue + offset, false);
}
