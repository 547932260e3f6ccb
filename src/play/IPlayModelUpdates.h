#pragma once

/** The follower of the play model (the central processor): told when the
    current patch changes and when this instance gains or loses the hardware.
*/
class IPlayModelUpdates
{
public:
    virtual ~IPlayModelUpdates() = default;

    virtual void currentPatchChanged() = 0;
    virtual void activeStateChanged() = 0;
};
