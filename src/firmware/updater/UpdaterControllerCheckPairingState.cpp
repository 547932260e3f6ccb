/*
 * Ends an update that needs a restart or a new pairing. A paired receiver leads to quitting,
 * otherwise the user re-pairs and the engine checks the identity again.
 */
#include "UpdaterControllerCheckPairingState.h"

#include "firmware/FirmwareUpdater.h"
#include "firmware/FirmwareComm.h"

void UpdaterControllerCheckPairingState::enter()
{
    if (updater.isPairedReceiver())
    {
        showAlert ("Firmware update complete. You must run KVUtility again.");
        addButton ("Quit", 1, Key::returnKey);
    }
    else
    {
        showAlert ("Please re-pair the guitar controller and usb receiver by pressing the pairing button on each. "
                   "(In some cases it may be necessary to turn the guitar controller off and then back on before attempting to re-pair.)");
        addButton ("Try again", 1, Key::returnKey);
    }

    showModal();
}

void UpdaterControllerCheckPairingState::onButton (int result)
{
    // Each variant has one button, so the pairing decides what happens, not the result.
    juce::ignoreUnused (result);

    if (updater.isPairedReceiver())
    {
        updater.quitApplication();
        return;
    }

    // The move to end is requested before the recheck, which is left out without an engine.
    changeState (updater.getState (FirmwareUpdater::end));

    if (auto* engine = updater.getEngine())
        engine->recheckIdentity();
}
