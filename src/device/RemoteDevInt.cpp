#include "RemoteDevInt.h"

#include "ChannelCalls.h"

void RemoteDevInt::sendToDevice (int newValue)
{
    ChannelCalls::writeDeviceParameter (commandChannel, parameterNumber, newValue + offset, false);
}
