#pragma once

#include "support/ManualClock.h"
#include "support/WholeApplicationTest.h"

#include "device/channels/CommandChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "engine/KVAudioProcessor.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/main/EditedPatch.h"

/** The live interface's views on the running program: the whole application
    against the simulated receiver and guitar controller, the audio model
    driving the processor's block processing (no sound card). The views under
    test are built on the processor's context beside the main window's own.

    The clock moves only when a test moves it, so the link watchdog never
    drops a link the test did not drop; advanceClock moves it on without
    losing the link.
*/
class LiveInterfaceTest : public WholeApplicationTest
{
protected:
    /** Starts the program with that receiver plugged in and the controller
        silent: the receiver is there, the controller's link is not.
    */
    bool connect (const juce::String& receiver = "Quillon Korvelline")
    {
        if (receiver != "Quillon Korvelline")
        {
            simulator.unplugReceiver();
            simulator.plugInReceiver (receiver);
        }

        startUp();
        return pumpUntil ([this] { return channel().isConnected() && status().isReceiverPresent(); });
    }

    /** The controller's link comes up, the controller is initialised and
        the hardware's patches are downloaded: the edited patch is there.
    */
    bool linkController()
    {
        simulator.setActiveSensing (true);

        if (! pumpUntil ([this] { return status().getConnectionState() == GuitarStatus::linkUpWithController
                                          && ! playModel().isFetching()
                                          && editedPatch() != nullptr; }))
            return false;

        // A patch read from the hardware holds back reports for a second;
        // that second passes before the test begins.
        advanceClock (1001);
        return true;
    }

    bool connectAndLink (const juce::String& receiver = "Quillon Korvelline")
    {
        return connect (receiver) && linkController();
    }

    /** Moves the clock on while the linked guitar keeps talking: the link
        watchdog hears activity at the new time in the same turn of the
        message loop, as it does from a live device.
    */
    void advanceClock (int milliseconds)
    {
        clock.advance (milliseconds);

        if (status().isLinkUp())
            status().handleDeviceActivity();
    }

    /** Everything queued for the receiver has gone out and been answered:
        the receiver has heard nothing new for a while.
    */
    bool quiet()
    {
        for (int round = 0, quietRounds = 0; round < MessagePump::eventDeadlineMs / 20; ++round)
        {
            const auto heardBefore = simulator.receiver.getReceived().size();
            pumpMessages (20);
            quietRounds = simulator.receiver.getReceived().size() == heardBefore ? quietRounds + 1 : 0;

            if (quietRounds >= 5)
                return true;
        }

        return false;
    }

    KVAudioProcessor& context()          { return *processor(); }
    GuitarStatus& status()               { return *processor()->getGuitarStatus(); }
    GlobalSettings& globals()            { return *processor()->getGlobalSettings(); }
    PlayModel& playModel()               { return *processor()->getPlayModel(); }
    CommandChannel& channel()            { return *processor()->getCommandChannel(); }

    /** The patch the live interface edits: hardware slot 239. */
    Patch* editedPatch()                 { return EditedPatch::find (context()); }

    /** How many times the current patch, the edited one, went to its hardware slot. */
    int currentPatchSends() const        { return simulator.receiver.countUploads (239); }

    /** The nth child of that component name (several controls share a name). */
    static juce::Component* child (juce::Component& parent, const juce::String& name, int nth = 0)
    {
        for (auto* c : parent.getChildren())
            if (c->getName() == name && nth-- == 0)
                return c;
        return nullptr;
    }

    static juce::Button& button (juce::Component& parent, const juce::String& name, int nth = 0)
    {
        auto* b = dynamic_cast<juce::Button*> (child (parent, name, nth));
        jassert (b != nullptr);
        return *b;
    }

    /** Applies a view's marked refreshes, as a repaint does. */
    static void paintNow (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (image);
        c.paint (g);
    }

    /** How many writes of the parameter the simulated receiver heard. */
    int countWrites (int parameter) const
    {
        int n = 0;
        for (auto& bytes : simulator.receiver.getReceivedBytes())
            if (bytes == std::vector<juce::uint8> { 0xb7, 31, (juce::uint8) parameter })
                ++n;
        return n;
    }

    /** The values written to the parameter, in order. */
    std::vector<int> writesOf (int parameter) const
    {
        std::vector<int> values;
        auto wire = simulator.receiver.getReceivedBytes();

        for (size_t i = 0; i + 1 < wire.size(); ++i)
            if (wire[i] == std::vector<juce::uint8> { 0xb7, 31, (juce::uint8) parameter }
                 && wire[i + 1].size() == 3 && wire[i + 1][0] == 0xb7 && wire[i + 1][1] == 63)
                values.push_back (wire[i + 1][2]);

        return values;
    }

    static int soundValue (Patch& patch, const char* key)   { return patch.findSoundValue (key, 1)->getValue(); }
    static int patchValue (Patch& patch, const char* key)   { return patch.findValue (key)->getValue(); }

    ManualClock clock;
};
