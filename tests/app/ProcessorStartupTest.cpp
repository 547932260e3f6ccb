// The running program against the simulated receiver: the start-up tick
// builds the central processor, which opens the hardware's ports by name and,
// when the program quits, puts the hardware back into its simple mode.
#include "support/WholeApplicationTest.h"

#include "app/MainAppWindow.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GuitarNavigation.h"
#include "device/models/GuitarStatus.h"
#include "device/midi/KVPortNames.h"
#include "device/channels/RK4Channel.h"
#include "base/AppInstanceLock.h"
#include "engine/AudioModel.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;

    Bytes bytes (std::initializer_list<int> values)
    {
        Bytes b;
        for (auto v : values)
            b.push_back ((juce::uint8) v);
        return b;
    }

    // Parameter writes on MIDI channel 8: controller 31 names it, 63 carries the value.
    std::vector<Bytes> parameterWrite (int parameter, int value)
    {
        return { bytes ({ 0xb7, 0x1f, parameter }), bytes ({ 0xb7, 0x3f, value }) };
    }

    std::vector<Bytes> concat (std::initializer_list<std::vector<Bytes>> parts)
    {
        std::vector<Bytes> all;
        for (auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());
        return all;
    }

    bool endsWith (const std::vector<Bytes>& wire, const std::vector<Bytes>& tail)
    {
        return wire.size() >= tail.size() && std::equal (tail.begin(), tail.end(), wire.end() - (long) tail.size());
    }

    bool contains (const std::vector<Bytes>& wire, const std::vector<Bytes>& part)
    {
        return std::search (wire.begin(), wire.end(), part.begin(), part.end()) != wire.end();
    }
}

class ProcessorStartupTest : public WholeApplicationTest
{
protected:
    int openConnections() const
    {
        auto output = devices.findOutput (KVPortNames::korvellineOut);
        auto input = devices.findInput (KVPortNames::korvellineIn);
        return (output != nullptr ? output->getNumOpenConnections() : 0)
             + (input != nullptr ? input->getNumOpenConnections() : 0);
    }
};

TEST_F (ProcessorStartupTest, StartUpTickBuildsTheProcessorThatOpensTheReceiversPortsByName)
{
    // Another device listed first is passed over: ports are found by name.
    auto stranger = devices.addOutput ("Some Synth", 0);
    auto strangerIn = devices.addInput ("Some Keyboard", 0);

    startUp();

    auto* p = processor();
    ASSERT_NE (p, nullptr);
    EXPECT_TRUE (p->mayUseHardware());
    EXPECT_TRUE (p->isActive());

    // The context hands out the objects the processor owns.
    ASSERT_NE (p->getPlayModel(), nullptr);
    ASSERT_NE (p->getGuitarStatus(), nullptr);
    ASSERT_NE (p->getGlobalSettings(), nullptr);
    ASSERT_NE (p->getGuitarNavigation(), nullptr);
    EXPECT_EQ (p->getCommandChannel()->getSelectedOutput() != nullptr, true);
    EXPECT_TRUE (p->getGuitarNavigation()->isEnabled());
    EXPECT_EQ (p->getGuitarNavigation()->playModel, p->getPlayModel());
    EXPECT_TRUE (p->getGuitarStatus()->isHardwareOwner());
    EXPECT_TRUE (PatchPersistence::getInstance()->isActiveClient (p->getPlayModel()));

    ASSERT_TRUE (pumpUntil ([&] { return p->getCommandChannel()->isConnected(); }));
    EXPECT_EQ (p->getDeviceName(), KVPortNames::korvellineOut);
    EXPECT_EQ (devices.findOutput (KVPortNames::korvellineOut)->getNumOpenConnections(), 1);
    EXPECT_EQ (stranger->getNumOpenConnections(), 0);
    EXPECT_EQ (strangerIn->getNumOpenConnections(), 0);

    // The port notices reach the status model within the notice timers.
    EXPECT_TRUE (pumpUntil ([&] { return p->getGuitarStatus()->isReceiverPresent()
                                         && p->getGuitarStatus()->isControllerPresent(); }));

    // The command channel reads the receiver's input; with receiver and
    // controller present the audio model's player reads it too.
    EXPECT_TRUE (pumpUntil ([&] { return audioModel()->isHardwareMidiInputEnabled(); }));
    EXPECT_EQ (devices.findInput (KVPortNames::korvellineIn)->getNumOpenConnections(), 2);

    // A request's success name, raised when the channel matches the reply,
    // reaches the play model's handler through the work timer's refresh. The
    // request waits behind the start-up's own until it goes out; only then
    // can a reply answer it.
    // Requests wait for answers only while the controller's link is active.
    simulator.setActiveSensing (true);
    ASSERT_TRUE (pumpUntil ([&] { return p->getGuitarStatus()->isLinkActive(); }));

    auto* channel = p->getCommandChannel();
    ASSERT_TRUE (channel->sendParameter (7, 0, nullptr, "downloadedPatch", "12"));
    ASSERT_TRUE (pumpUntil ([&] { return contains (receiverWire(), parameterWrite (7, 0)); }));
    channel->ackTest (juce::MidiMessage::controllerEvent (8, 31, 7));
    channel->ackTest (juce::MidiMessage::controllerEvent (8, 63, 0));

    EXPECT_EQ (p->getPlayModel()->getLastDownloadedPatch(), -1) << "handled on the message thread's refresh";
    EXPECT_TRUE (pumpUntil ([&] { return p->getPlayModel()->getLastDownloadedPatch() == 12; }))
        << "last downloaded: " << p->getPlayModel()->getLastDownloadedPatch();
}

TEST_F (ProcessorStartupTest, QuitPutsTheHardwareBackIntoItsSimpleModeThenClosesEverything)
{
    startUp();
    ASSERT_TRUE (pumpUntil ([&] { return processor()->getCommandChannel()->isConnected(); }));
    simulator.receiver.clearReceived();

    quit();

    // The close button and the shut-down each write "INIT_MODE" 0; the
    // processor's destructor then writes parameter 70 := 1 and "INIT_MODE" 0.
    const auto shutdown = concat ({ parameterWrite (70, 1), parameterWrite (4, 0) });
    const auto wire = receiverWire();

    EXPECT_TRUE (endsWith (wire, shutdown)) << "wire holds " << wire.size() << " messages";
    EXPECT_EQ (std::count (wire.begin(), wire.end(), bytes ({ 0xb7, 0x1f, 4 })), 3);
    EXPECT_EQ (openConnections(), 0) << "ports closed";
    EXPECT_FALSE (PatchPersistence::hasInstance()) << "the store left with its last client";
}

TEST_F (ProcessorStartupTest, WhileAnotherClientUsesThePatchStoreQuitLeavesTheHardwaresModeAlone)
{
    startUp();
    ASSERT_TRUE (pumpUntil ([&] { return processor()->getCommandChannel()->isConnected(); }));

    auto otherClient = std::make_unique<PlayModel> (processor());
    simulator.receiver.clearReceived();

    quit();

    const auto wire = receiverWire();
    EXPECT_EQ (std::count (wire.begin(), wire.end(), bytes ({ 0xb7, 0x1f, 70 })), 0) << "no shutdown write";
    EXPECT_EQ (std::count (wire.begin(), wire.end(), bytes ({ 0xb7, 0x1f, 4 })), 2) << "only the two clean-ups";
    EXPECT_EQ (openConnections(), 0);

    ASSERT_TRUE (PatchPersistence::hasInstance()) << "the other client keeps the store";
    otherClient = nullptr;
    EXPECT_FALSE (PatchPersistence::hasInstance());
}

TEST_F (ProcessorStartupTest, WithTheLockHeldByAnotherProcessNothingIsOpenedOrSent)
{
    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (juce::StringArray { KV_LOCK_HOLDER_PATH, "hold", AppInstanceLock::lockNameFor ("Korvelline") }));

    char reply[7] = {};
    ASSERT_EQ (holder.readProcessOutput (reply, (int) sizeof (reply)), (int) sizeof (reply));
    ASSERT_EQ (juce::String (reply, sizeof (reply)), "locked\n");

    simulator.plugInRK4();
    startUp();

    auto* p = processor();
    ASSERT_NE (p, nullptr);
    EXPECT_FALSE (p->mayUseHardware());
    EXPECT_FALSE (p->isActive());
    EXPECT_FALSE (p->getGuitarNavigation()->isEnabled());
    EXPECT_NE (mainWindow()->getNotice(), nullptr) << "the window shows the in-use notice";

    pumpMessages (1200);
    EXPECT_EQ (openConnections(), 0);
    EXPECT_FALSE (p->getCommandChannel()->isConnected());
    EXPECT_EQ (p->getGuitarStatus()->getConnectionState(), GuitarStatus::otherInstanceOwns);

    // The foot controller's channel stays closed too, also after its delayed initialisation.
    pumpMessages (2100);
    EXPECT_FALSE (p->getRK4Channel()->isConnected());

    quit();
    EXPECT_TRUE (receiverWire().empty());
    EXPECT_TRUE (simulator.rk4.getReceivedBytes().empty());

    holder.kill();
    holder.waitForProcessToFinish (5000);
}
