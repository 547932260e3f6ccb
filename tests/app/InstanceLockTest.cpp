#include "support/KVTestFixture.h"

#include "app/configAlert.h"
#include "engine/AppInstanceLock.h"
#include "engine/AudioModel.h"

TEST (AppInstanceLock, IsNamedAfterTheApplicationAndReentrantWithinItsObject)
{
    AppInstanceLock lock ("KorvellineTestLock");
    EXPECT_EQ (lock.getName(), "KorvellineTestLock");
    EXPECT_EQ (lock.getLockName(), "juceAppLock_KorvellineTestLock");

    EXPECT_TRUE (lock.enter (0));
    EXPECT_TRUE (lock.enter (0));
    lock.exit();
    EXPECT_TRUE (lock.enter (0));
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

TEST_F (ProcessorLockTest, OnlyInitControllerIsActedOn)
{
    AudioModel model;
    auto* processor = model.getProcessor();

    processor->postCommand ("idRequestFailed", "x");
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
    EXPECT_NEAR (sign.getX(), -13.0f, 3.0f);
    EXPECT_NEAR (sign.getRight(), 117.0f, 3.0f);
    EXPECT_NEAR (sign.getBottom(), 117.0f, 3.0f);
    EXPECT_LT (sign.getY(), 0.0f);

    auto image = notice.createComponentSnapshot (notice.getLocalBounds());
    const auto black = juce::Colour (0xff000000);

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
