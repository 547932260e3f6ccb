#pragma once

#include "RemoteInt.h"

/** A receiver parameter written with the device-parameter write
    (controller 28/60 on MIDI channel 1).
*/
class RemoteDevInt : public RemoteInt
{
public:
    using RemoteInt::RemoteInt;

    void sendToDevice (int newValue) override;
};
