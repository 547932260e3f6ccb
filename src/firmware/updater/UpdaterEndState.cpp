/*
 * Stops the updater by detaching the engine and setting its state to 0.
 */
#include "UpdaterEndState.h"

#include "firmware/FirmwareUpdater.h"
#include "firmware/FirmwareComm.h"

void UpdaterEndState::enter()
{
    if (auto* engine = updater.getEngine())
    {
        engine->detachFromChannels();
        engine->setState (0);
    }
}
