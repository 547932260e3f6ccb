/*
 * Clears the error flags and asks the updater to decide what follows.
 */
#include "UpdaterInitialState.h"

#include "firmware/FirmwareUpdater.h"

void UpdaterInitialState::enter()
{
    updater.setErrorFlags (0);
    poll();
}

void UpdaterInitialState::poll()
{
    updater.decideFromInitialState (*this);
}
