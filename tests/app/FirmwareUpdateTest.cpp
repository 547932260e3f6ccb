// The running program meets hardware with older firmware: the updater asks
// through the presenter, updates the receiver, then in the next pass the
// guitar controller, each to success, and asks for the controller to be
// initialised again after each. Refusing the update quits the program.
#include "support/SimulatedBootloader.h"
#include "support/WholeApplicationTest.h"

#include "device/models/GuitarStatus.h"
#include "engine/AudioModel.h"
#include "engine/KVAudioProcessor.h"
#include "firmware/FirmwareComm.h"
#include "firmware/FirmwareImages.h"
#include "firmware/FirmwareUpdater.h"
#include "firmware/updater/UpdaterState.h"
#include "play/PlayModel.h"

#include <iostream>
#include <tuple>

/** Drives the processor's block processing every 20 ms, as the audio model
    does while no audio device runs.
*/
class BlockDriver : private juce::Timer
{
public:
    void start (KVAudioProcessor* p)    { processor = p; startTimer (20); }
    void stop()                         { stopTimer(); processor = nullptr; }

private:
    void timerCallback() override
    {
        juce::MidiBuffer midi;
        audio.clear();
        processor->processBlock (audio, midi, false);
    }

    KVAudioProcessor* processor = nullptr;
    juce::AudioBuffer<float> audio { 2, 256 };
};

class FirmwareUpdateTest : public WholeApplicationTest
{
protected:
    void TearDown() override
    {
        blocks.stop();
        bootloader = nullptr;
        WholeApplicationTest::TearDown();
    }

    void startProgram()
    {
        startUp();
        ASSERT_NE (processor(), nullptr);
        blocks.start (processor());
    }

    /** The receiver's link comes up and the program asks who is there, as
        its connection steps do, until it knows the receiver's version.
    */
    void identifyHardware (int receiverVersion, int controllerVersion)
    {
        auto* p = processor();
        ASSERT_NE (p, nullptr);
        auto* status = p->getGuitarStatus();

        // A finished transfer forgets the connection; the ports are still open.
        p->connectionStateChanged (true);
        p->inputStateChanged (true);
        simulator.setActiveSensing (true);

        ASSERT_TRUE (pumpUntil ([&]
        {
            int rx = 0, tx = 0;

            if (status->getReceiverVersion (rx) && rx == receiverVersion
                 && status->getControllerVersion (tx) && tx == controllerVersion)
                return true;

            if (! p->isTimerRunning (KVAudioProcessor::identityTimer))
                p->startTimer (KVAudioProcessor::identityTimer, 200);

            return false;
        }, 8000));

        p->stopTimer (KVAudioProcessor::identityTimer);
    }

    FirmwareUpdater* updater() const
    {
        auto* p = processor();
        return p != nullptr ? p->getPlayModel()->getFirmwareUpdater() : nullptr;
    }

    juce::String stateName() const
    {
        auto* u = updater();
        return u != nullptr ? u->getCurrentState().getName() : juce::String();
    }

    /** Pumps the loop; whenever the transfer has been quiet for a while, its
        pending deadline passes at once instead of in real time.
    */
    bool runTransferUntil (const juce::String& state)
    {
        auto* engine = processor()->getFirmwareComm();
        auto signature = [engine] { return std::make_tuple (engine->getState(), engine->getCurrentPage(), engine->isPausing()); };
        auto last = signature();
        auto quietSince = juce::Time::getMillisecondCounter();
        const auto giveUp = quietSince + 60000;

        while (stateName() != state)
        {
            pumpMessages (5);
            const auto now = juce::Time::getMillisecondCounter();

            if (now > giveUp)
            {
                std::cout << "stuck in " << stateName() << ", transfer state " << engine->getState() << "\n";

                for (auto& q : presenter.questions)
                    std::cout << "asked: " << q.message << "\n";

                return false;
            }

            if (signature() != last)
            {
                last = signature();
                quietSince = now;
            }
            else if (now - quietSince > 300 && engine->isTimerRunning())
            {
                // A restarting device gets its link back before a request needs it.
                auto* status = processor()->getGuitarStatus();
                pumpUntil ([status] { return status->isLinkUp(); }, 1500);

                if (signature() != last)
                    continue;

                engine->timerCallback();
                quietSince = juce::Time::getMillisecondCounter();
            }
        }

        return true;
    }

    juce::String lastMessage() const    { return presenter.questions.empty() ? juce::String() : presenter.questions.back().message; }

    static std::vector<juce::uint8> bytesOf (FirmwareImages::Id id)
    {
        const auto& image = FirmwareImages::get (id);
        auto* data = static_cast<const juce::uint8*> (image.data);
        return { data, data + image.size };
    }

    std::unique_ptr<SimulatedBootloader> bootloader;
    BlockDriver blocks;
};

TEST_F (FirmwareUpdateTest, OlderReceiverThenOlderControllerAreUpdatedInTurn)
{
    const SimulatedPeer::Identity oldReceiver { 0, 2, 1, 80, 1, 0 }, newReceiver { 0, 2, 1, 88, 1, 0 };
    const SimulatedPeer::Identity oldController { 16, 1, 2, 50, 1, 0 }, newController { 16, 1, 2, 82, 1, 0 };

    simulator.receiver.setIdentities ({ oldReceiver, oldController });
    simulator.receiver.setParameterAnswer (7, [] (int) { return 100; });    // a charged battery

    SimulatedBootloader::Config receiverFirmware;
    receiverFirmware.entryModel = 0;
    receiverFirmware.transferModel = 0;
    receiverFirmware.runningUnits = { oldReceiver, oldController };
    receiverFirmware.bootloaderUnits = { { 0, 66, 1, 2, 1, 0 } };
    receiverFirmware.updatedUnits = { newReceiver, oldController };
    bootloader = std::make_unique<SimulatedBootloader> (simulator.receiver, receiverFirmware);

    startProgram();
    identifyHardware (180, 250);

    // First pass: the receiver, as the firmware prompt opens the updater.
    processor()->startFirmwareUpdater();
    ASSERT_NE (updater(), nullptr);
    EXPECT_EQ (lastMessage(), "Korvelline's Receiver from V1.80 to V1.88 firmware needs to be updated.");
    ASSERT_TRUE (presenter.press ("Update"));
    EXPECT_EQ (lastMessage(), "Ready to begin the update. ");
    ASSERT_TRUE (presenter.press ("Begin "));
    EXPECT_EQ (lastMessage(), "Updating firmware for: USB Receiver.  Do not turn anything off.");

    ASSERT_TRUE (runTransferUntil ("UpdaterEndState"));
    EXPECT_TRUE (bootloader->isUpdated());
    EXPECT_EQ (bootloader->getReceivedImage(), bytesOf (FirmwareImages::Id::standardReceiver));
    EXPECT_EQ (lastMessage(), "Firmware update succeeded");
    EXPECT_EQ (updater()->getErrorFlags(), 0);
    EXPECT_TRUE (pumpUntil ([this] { return processor()->isInitControllerRequested(); }));

    // Second pass: the guitar controller behind the standard receiver takes the whole image.
    SimulatedBootloader::Config controllerFirmware;
    controllerFirmware.entryModel = -1;
    controllerFirmware.transferModel = 1;
    controllerFirmware.wholeImage = true;
    controllerFirmware.runningUnits = { newReceiver, oldController };
    controllerFirmware.bootloaderUnits = { newReceiver };
    controllerFirmware.updatedUnits = { newReceiver, newController };
    bootloader = nullptr;
    bootloader = std::make_unique<SimulatedBootloader> (simulator.receiver, controllerFirmware);

    identifyHardware (188, 250);
    processor()->startFirmwareUpdater();
    EXPECT_EQ (lastMessage(), "Korvelline's Controller from V2.50 to V2.82 firmware needs to be updated.");
    ASSERT_TRUE (presenter.press ("Update"));
    ASSERT_TRUE (presenter.press ("Begin "));

    // The battery is asked for before the controller is touched.
    ASSERT_TRUE (runTransferUntil ("UpdaterEndState"));
    const auto wire = receiverWire();
    EXPECT_NE (std::find (wire.begin(), wire.end(), std::vector<juce::uint8> { 0xb7, 0x1f, 0x07 }), wire.end());
    EXPECT_NE (std::find_if (presenter.questions.begin(), presenter.questions.end(),
                             [] (auto& q) { return q.message == "Updating firmware for:  Controller.  Do not turn anything off."; }),
               presenter.questions.end());
    EXPECT_TRUE (bootloader->isUpdated());
    EXPECT_EQ (bootloader->getReceivedImage(), bytesOf (FirmwareImages::Id::standardController));
    EXPECT_EQ (lastMessage(), "Firmware update succeeded");
    EXPECT_EQ (application().quitRequests, 0);
}

TEST_F (FirmwareUpdateTest, RefusingTheUpdateQuitsTheProgram)
{
    simulator.receiver.setIdentities ({ { 0, 2, 1, 80, 1, 0 }, carriedControllerFirmware() });
    startProgram();
    identifyHardware (180, 282);

    processor()->startFirmwareUpdater();
    EXPECT_EQ (application().quitRequests, 0);
    ASSERT_TRUE (presenter.press (" Quit "));
    EXPECT_EQ (application().quitRequests, 1);
}
