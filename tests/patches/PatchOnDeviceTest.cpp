#include "support/ReceiverLinkTest.h"
#include "patches/record/Patch.h"

namespace
{
    struct CountingListener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++calls; }
        int calls = 0;
    };
}

/** A patch attached to the real command channel, with the simulated receiver
    on the other end, as the play model attaches its current patch.
*/
class PatchOnDeviceTest : public ReceiverLinkTest
{
protected:
    void SetUp() override
    {
        ReceiverLinkTest::SetUp();
        connectWithLink();

        target.addChangeListener (&listener);
        patch.setChangeTarget (&target);
        patch.setCommandChannel (channel.get());
    }

    void TearDown() override
    {
        patch.setCommandChannel (nullptr);
        target.removeChangeListener (&listener);
        ReceiverLinkTest::TearDown();
    }

    bool deviceHas (int parameter, int value)
    {
        return pumpUntil ([&] { return simulator.receiver.getParameter (parameter) == value; });
    }

    juce::ChangeBroadcaster target;
    CountingListener listener;
    Patch patch;
};

TEST_F (PatchOnDeviceTest, ChangesGoToTheDeviceAndReportsComeBackThroughTheUpdate)
{
    // An eight-bit device form of 130 travels on the second parameter number.
    patch.putArpeggioSpeed (140);
    ASSERT_TRUE (deviceHas (77, 2));
    EXPECT_FALSE (patch.getArpeggioSpeedValue().isValid()) << "the value waits for the device's report";
    EXPECT_EQ (patch.getArpeggioSpeedValue().getRequestedValue(), 140);
    patch.markValuesWritten();
    EXPECT_EQ (patch.getArpeggioSpeedValue().getRequestedValue(), 0);

    patch.setPropertyFromText ("splitLow", "100", {});
    ASSERT_TRUE (deviceHas (71, 100));

    // The device's report, as the parameter handler hands it over.
    EXPECT_TRUE (patch.setArpeggioSpeed (130));
    EXPECT_EQ (patch.getArpeggioSpeed(), 140);
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls > 0; }));
    EXPECT_TRUE (patch.takeSoundsChanged());

    // An undoable change writes the device form and records the value form.
    patch.getArpeggioSpeedValue().setValueUndoable (30);
    ASSERT_TRUE (deviceHas (76, 20));
    EXPECT_EQ (patch.getUndoManager().getUndoDescriptions()[0], "Setting property: arpeggioSpeed to 30");

    // Without a channel the patch neither writes nor listens.
    pumpMessages (200);
    patch.setCommandChannel (nullptr);
    const int callsBefore = listener.calls;
    patch.putSplitLowText (64);
    EXPECT_EQ (patch.getSplitLow(), 64);
    pumpMessages (200);
    EXPECT_EQ (simulator.receiver.getParameter (71), 100);
    EXPECT_EQ (listener.calls, callsBefore);
}

TEST_F (PatchOnDeviceTest, ALockedChannelStaysAttached)
{
    patch.lockChannel (true);
    patch.setCommandChannel (nullptr);
    EXPECT_EQ (patch.getCommandChannel(), channel.get());

    patch.lockChannel (false);
    EXPECT_TRUE (patch.setSelectedSlot (2));
    patch.setCommandChannel (nullptr);
    EXPECT_EQ (patch.getSelectedSlot(), -1);
    EXPECT_EQ (patch.getSelectedSound(), nullptr);
}
