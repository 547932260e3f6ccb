/*
 * Masks bit 7 out of the device form: 0x1ff becomes 0x17f.
 */
#include "RemoteInt16ReadOnly.h"

int RemoteInt16ReadOnly::getDeviceValue()
{
    return (value.load() + offset) & 0xff7f;
}
