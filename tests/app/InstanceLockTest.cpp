/*
 * Checks who holds the program's instance lock, as seen by the lock object, by the processor and
 * by a separate helper process. Without a data root the lock has a machine-wide name; with one it
 * is a file inside that root, so the same application name leads to different locks. The helper
 * either tries a lock once and reports what it found, or holds it until killed. The remaining
 * tests cover the processor's command queue and self-description, and the painted notice that
 * another copy is running.
 */
#include "support/DataRoot.h"
#include "support/KVTestFixture.h"

#include "app/configAlert.h"
#include "base/AppInstanceLock.h"
#include "engine/AudioModel.h"

namespace
{
    /** Asks a separate process whether it could take the named lock right now. */
    juce::String lockStateSeenFromAnotherProcess (const juce::String& lockName)
    {
        // The probe has to be another process, because entering again through the object that
        // holds the lock succeeds and would prove nothing.
        juce::ChildProcess probe;

        if (! probe.start (juce::StringArray { KV_LOCK_HOLDER_PATH, "try", lockName }))
            return "helper did not start";

        // Waits for the helper's whole output; trimming drops its line end, so callers compare
        // with plain "busy" or "locked".
        return probe.readAllProcessOutput().trim();
    }
}

// Tests of this suite use the machine-wide lock itself (no data root), so
// CTest runs them one at a time.
TEST (AppInstanceLock, IsNamedAfterTheApplicationAndReentrantWithinItsObject)
{
    AppInstanceLock lock ("KorvellineTestLock");
    EXPECT_EQ (lock.getName(), "KorvellineTestLock");
    EXPECT_EQ (lock.getLockName(), "juceAppLock_KorvellineTestLock");

    EXPECT_TRUE (lock.enter (0));
    EXPECT_TRUE (lock.enter (0));
    // One exit after two enters: the next enter must succeed whether or not this object still
    // holds the lock.
    lock.exit();
    EXPECT_TRUE (lock.enter (0));
}

TEST (AppInstanceLock, WithoutADataRootItIsTheMachineWideLockOtherProcessesSee)
{
    // With the variable set, the lock would be a file in that root and the names expected below
    // would not match.
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("KORVELLINE_DATA_ROOT", {}).isEmpty());

    {
        AppInstanceLock lock ("Korvelline");
        EXPECT_EQ (lock.getLockName(), "juceAppLock_Korvelline");
        ASSERT_TRUE (lock.enter (0)) << "a copy of the program is running on this machine";
        EXPECT_EQ (lockStateSeenFromAnotherProcess ("juceAppLock_Korvelline"), "busy");
        lock.exit();
        EXPECT_EQ (lockStateSeenFromAnotherProcess ("juceAppLock_Korvelline"), "locked");
    }

    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (juce::StringArray { KV_LOCK_HOLDER_PATH, "hold", "juceAppLock_Korvelline" }));
    // Exactly the six letters of "locked" plus a newline. There is no room for a terminator, so
    // the length is passed on when the string is built. Reading the reply first also ensures the
    // helper holds the lock before the second object tries it.
    char reply[7] = {};
    ASSERT_EQ (holder.readProcessOutput (reply, (int) sizeof (reply)), (int) sizeof (reply));
    ASSERT_EQ (juce::String (reply, sizeof (reply)), "locked\n");

    AppInstanceLock second ("Korvelline");
    EXPECT_FALSE (second.enter (0));

    EXPECT_TRUE (holder.kill());
    holder.waitForProcessToFinish (5000);
}

class ProcessorLockTest : public KVTestFixture {};

TEST_F (ProcessorLockTest, FirstCopyHoldsTheLockAndTheWindowReentersTheSameObject)
{
    AudioModel model;
    auto* processor = model.getProcessor();
    ASSERT_NE (processor, nullptr);

    EXPECT_TRUE (processor->mayUseHardware());
    EXPECT_TRUE (processor->tryEnterInstanceLock());
    EXPECT_TRUE (processor->tryEnterInstanceLock());
    EXPECT_EQ (processor->getProcessor(), processor);
    EXPECT_EQ (processor->getAppSettings(), AppSettings::getInstance());
    EXPECT_FALSE (processor->isQuitting.load());
}

TEST_F (ProcessorLockTest, WithADataRootTheLockIsAFileOfTheRootThatOtherProcessesSee)
{
    AudioModel model;
    auto* processor = model.getProcessor();
    ASSERT_TRUE (processor->tryEnterInstanceLock());

    const auto name = AppInstanceLock::lockNameFor ("Korvelline");
    // The lock name is a full path here, which juce::File needs.
    EXPECT_EQ (juce::File (name), root.getChildFile ("juceAppLock_Korvelline"));
    EXPECT_EQ (lockStateSeenFromAnotherProcess (name), "busy");
}

TEST (AppInstanceLock, AnObjectMadeBeforeTheDataRootIsChosenTakesTheLockOfThatRoot)
{
    // The application object exists before its data root is set up; copies
    // in different roots must not see each other as running.
    AppInstanceLock lock ("Korvelline");
    // The root is entered after the lock object is built, so this passes only if the name is
    // worked out later than the constructor.
    const auto root = DataRoot::enter();

    ASSERT_TRUE (lock.enter (0));
    EXPECT_EQ (juce::File (lock.getLockName()), root.getChildFile ("juceAppLock_Korvelline"));
    EXPECT_EQ (lockStateSeenFromAnotherProcess (lock.getLockName()), "busy");

    // The lock file lies inside the root, so it is released before the root is left.
    lock.exit();
    DataRoot::leave (root);
}

TEST_F (ProcessorLockTest, OnlyInitControllerIsActedOn)
{
    AudioModel model;
    auto* processor = model.getProcessor();

    processor->postCommand ("idRequestFailed", "x");
    // Processing the unknown command before checking shows that it was ignored, not merely still
    // queued.
    processor->processCommands();
    EXPECT_FALSE (processor->isInitControllerRequested());

    processor->postCommand ("initController", {});
    processor->processCommands();
    EXPECT_TRUE (processor->isInitControllerRequested());
}

TEST_F (ProcessorLockTest, ProcessorDescribesItselfAsTheInternalInstrument)
{
    KVAudioProcessor processor (nullptr);
    juce::PluginDescription d;
    processor.fillInPluginDescription (d);

    // Each step multiplies by 31 and adds the character: "Ko" gives 75 * 31 + 111 = 2436. Unsigned
    // arithmetic wraps on overflow, hence the cast of uniqueId before comparing.
    juce::uint32 hash = 0;
    for (auto c : juce::String ("Korvelline Utility"))
        hash = hash * 31u + (juce::uint32) c;

    EXPECT_EQ (d.name, "Korvelline Utility");
    EXPECT_EQ ((juce::uint32) d.uniqueId, hash);
    EXPECT_EQ (d.category, "internal");
    EXPECT_EQ (d.pluginFormatName, "Internal");
    EXPECT_EQ (d.manufacturerName, "Quillon");
    EXPECT_EQ (d.version, "1.0");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u) << "no current patch, no state";
}

TEST (configAlert, PaintsTheNoticeWithItsWarningSignClippedAtTheTop)
{
    configAlert notice ("Korvelline In Use", "Another Korvelline software app is already running");
    EXPECT_EQ (notice.getWidth(), 300);
    EXPECT_EQ (notice.getHeight(), 150);

    // Triangle (52, -13), (117, 117), (-13, 117) with rounded corners.
    auto sign = notice.getWarningSign().getBounds();
    // The tolerance of 3 leaves room for the rounded corners, which pull the bounds inside the
    // triangle's points.
    EXPECT_NEAR (sign.getX(), -13.0f, 3.0f);
    EXPECT_NEAR (sign.getRight(), 117.0f, 3.0f);
    EXPECT_NEAR (sign.getBottom(), 117.0f, 3.0f);
    EXPECT_LT (sign.getY(), 0.0f);

    auto image = notice.createComponentSnapshot (notice.getLocalBounds());
    const auto black = juce::Colour (0xff000000);

    // At y = 110 the sign's right edge is near x = 113, so x = 100 falls inside and x = 200
    // outside. The fill's alpha 0x55 is a third, so over black its red 255 comes out near 85.
    struct Case { int x, y; juce::Colour expected; };
    const Case cases[] = {
        { 0,   75,  juce::Colour (0xfff5911e) },                    // outline
        { 299, 20,  juce::Colour (0xfff5911e) },
        { 100, 110, black.overlaidWith (juce::Colour (0x55ff5555)) },// inside the sign
        { 200, 110, black },                                        // right of it
        { 150, 140, black },
    };

    for (auto& c : cases)
        EXPECT_EQ (image.getPixelAt (c.x, c.y).getARGB(), c.expected.getARGB()) << c.x << "," << c.y;
}
