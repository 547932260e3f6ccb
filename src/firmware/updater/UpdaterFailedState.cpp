#include "UpdaterFailedState.h"

#include "firmware/FirmwareUpdater.h"
#include "firmware/FirmwareComm.h"

void UpdaterFailedState::enter()
{
    showAlert ("The firmware has failed to update properly. Please restart the application to restart the update process."
               "\nError Code: " + juce::String::toHexString (updater.getErrorFlags()));
    addButton ("Close Korvelline", 1, Key::escapeKey);
    showModal();

    // The engine goes idle, so that a new pass can start (the RK-4's
    // "Update needed" restarts the updater from its initial state).
    if (auto* engine = updater.getEngine())
    {
        engine->detachFromChannels();
        engine->returnToIdle();
    }

    updater.resetImageSelections();
}

void UpdaterFailedState::onButton (int result)
{
    juce::ignoreUnused (result);
    updater.log ("Firmware update: failed. Quitting");
    updater.copyComLogToClipboard();
    updater.quitApplication();
}
