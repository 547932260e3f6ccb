#pragma once

#include "KVModel.h"

/** What the navigation tree needs of the play model: its own values (the
    patch number), the current patch's values, stepping the patch and passing
    a controller notification on to the context.
*/
class NavigationPlayModel : public KVModel
{
public:
    /** The values of the patch being played, or null when there is none. */
    virtual KVModel* getCurrentPatchValues() = 0;

    /** Queues a step of the current patch by that many places (+1 next, -1
        previous, +2 and -2 for queued presses).
    */
    virtual void queuePatchChange (int step) = 0;

    /** Hands a controller notification on to the context, as every
        controller does by default.
    */
    virtual void passControllerNotification() = 0;
};
