#pragma once

#include "HardwareSimulator.h"
#include "KVTestFixture.h"
#include "LoopbackHttpServer.h"
#include "ScopedVirtualMidiDevices.h"
#include "ScriptedPresenter.h"

#include "app/StandaloneApplication.h"

class AudioModel;
class KVAudioProcessor;
class MainAppWindow;

/** The real application object, run inside the test process. Only ending the
    message loop is caught, since that would end every later test here.
*/
class HarnessApplication final : public standaloneApplication
{
public:
    int quitRequests = 0;

protected:
    void quitApplication() override             { ++quitRequests; }
};

/** Base of end-to-end tests: the whole program (splash, start-up tick,
    processor, main window) in the test process, with the virtual MIDI devices
    installed and the simulated hardware plugged in before start-up, a fresh
    data root, the scripted presenter and a loopback update server named in
    the settings.

    The simulated receiver and guitar controller report the firmware versions
    the program carries, so start-up can reach the connected state; a test
    changes that (before startUp) to reach the updater.
*/
class WholeApplicationTest : public KVTestFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Runs initialise and pumps the message loop until the first tick has
        built the audio model and the main window.
    */
    void startUp();

    /** What a user's quit does: the main window's close button, then the
        application's shut-down and the deletion of the application object.
        Afterwards nothing of the program remains.
    */
    void quit();

    /** Everything the program wrote to the simulated receiver's port, as bytes. */
    std::vector<std::vector<juce::uint8>> receiverWire() const     { return simulator.receiver.getReceivedBytes(); }

    HarnessApplication& application()                               { return *app; }
    AudioModel* audioModel() const;
    KVAudioProcessor* processor() const;
    MainAppWindow* mainWindow() const;

    /** The receiver and controller versions this program carries for the standard receiver. */
    static SimulatedPeer::Identity carriedReceiverFirmware()       { return { 0, 2, 1, 88, 1, 0 }; }
    static SimulatedPeer::Identity carriedControllerFirmware()     { return { 16, 1, 2, 82, 1, 0 }; }

    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    ScriptedPresenter presenter;
    LoopbackHttpServer updateServer;

private:
    std::unique_ptr<HarnessApplication> app;
};
