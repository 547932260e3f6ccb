/*
 * Runs a Sound against a simulated receiver through the command channel. Interface changes must
 * reach the device, with the sound selected first, while a value reported by the device must not
 * be sent back to it. Detaching the sound from the channel stops the traffic.
 */
#include "support/ReceiverLinkTest.h"
#include "SoundTestSupport.h"

#include "patches/record/Sound.h"

/** A sound attached to the real command channel, with the simulated receiver
    on the other end of virtual ports.
*/
class SoundChannelTest : public ReceiverLinkTest
{
protected:
    void SetUp() override
    {
        ReceiverLinkTest::SetUp();
        connectWithLink();
    }

    void TearDown() override
    {
        // The sound is a member and outlives this call, so it lets go of the channel before the
        // base class takes the link down.
        sound.setContext (nullptr);
        ReceiverLinkTest::TearDown();
    }

    std::vector<std::vector<juce::uint8>> wire() const  { return simulator.receiver.getReceivedBytes(); }

    Sound sound { nullptr, 3, "sound3" };
};

TEST_F (SoundChannelTest, InterfaceChangesAreWrittenToTheSelectedSound)
{
    soundtest::RecordingCallback callback;
    sound.setChangeCallback (&callback);
    sound.setContext (channel.get());

    // Level 127 with the send on makes the device value 128, which is carried by two parameters,
    // 45 and 46.
    sound.getVolumeUIValue().setValue (127);
    sound.getVolumeSendUIValue().setValue (1);

    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (46) == 0; }));
    EXPECT_EQ (simulator.receiver.getParameter (82), 3);     // the sound was selected first
    EXPECT_EQ (sound.getVolume(), 0);                         // until the device reports it
    EXPECT_TRUE (sound.isModified());
    EXPECT_TRUE (sound.takeChanged());

    sound.setContext (nullptr);
    simulator.receiver.clearReceived();
    sound.getReverbUIValue().setValue (10);
    sound.getReverbSendUIValue().setValue (1);
    // Silence cannot be waited for, so the messages run for a fixed time before the wire is
    // checked.
    pumpMessages (100);
    EXPECT_TRUE (wire().empty());                             // detached: quiet
    EXPECT_FALSE (sound.takeChanged());
}

TEST_F (SoundChannelTest, AVolumeChangedOnTheHardwareIsNotSentBack)
{
    sound.setContext (channel.get());
    simulator.receiver.clearReceived();

    sound.setVolume (60);                                     // reported by the device
    pumpMessages (200);

    EXPECT_EQ (sound.getVolume(), 60);
    // The device value 60 is level 59 with the send on.
    EXPECT_EQ (sound.getVolumeUIValue().getValue(), 59);
    EXPECT_TRUE (wire().empty());
}
