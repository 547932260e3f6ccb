#pragma once

#include "RemoteIntReadOnly.h"

/** A read-only value of up to 15 bits, such as a firmware version built from
    two 7-bit reports.
*/
class RemoteInt16ReadOnly : public RemoteIntReadOnly
{
public:
    using RemoteIntReadOnly::RemoteIntReadOnly;

    /** Keeps both bytes except bit 7 of the low one. */
    int getDeviceValue() override;
};
