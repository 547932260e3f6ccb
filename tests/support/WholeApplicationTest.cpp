/*
 * Runs the complete program inside one test. SetUp prepares the settings, simulated hardware and
 * audio device type before the application object exists, startUp pumps messages until a main
 * window appears, and quit takes it all down again. A test calls startUp itself, so it can alter
 * the prepared state first. The accessors give null once the application object is gone.
 */
#include "WholeApplicationTest.h"
#include "TestAudioDeviceType.h"

#include "base/AppSettings.h"
#include "app/MainAppWindow.h"
#include "update/SoftwareUpdateCheck.h"
#include "audio/graphs/AudioDeviceTypeSource.h"
#include "engine/AudioModel.h"
#include "patches/store/PatchPersistence.h"

void WholeApplicationTest::SetUp()
{
    KVTestFixture::SetUp();

    // The update server answers "no newer version" unless a test says otherwise.
    AppSettings::getInstance()->setValue (SoftwareUpdateCheck::serverSettingKey, updateServer.getOrigin());

    simulator.receiver.setIdentities ({ carriedReceiverFirmware(), carriedControllerFirmware() });
    simulator.plugInReceiver();

    // No sound card, whatever the machine has: the audio model drives the
    // processor on its 20 ms path.
    AudioDeviceTypeSource::install ([]
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        types.push_back (std::make_unique<TestAudioDeviceType> (juce::StringArray()));
        return types;
    });

    app = std::make_unique<HarnessApplication>();
}

void WholeApplicationTest::TearDown()
{
    // Does nothing when the test has already quit, since app is null by then. The program goes
    // first, while the device source and patch store it uses still exist.
    quit();
    simulator.setActiveSensing (false);
    AudioDeviceTypeSource::install ({});
    PatchPersistence::deleteInstance();
    KVTestFixture::TearDown();
}

void WholeApplicationTest::startUp()
{
    app->initialise ({});
    // A failed ASSERT returns from startUp only; the calling test carries on.
    ASSERT_TRUE (pumpUntil ([this] { return app->getMainWindow() != nullptr; }));
}

void WholeApplicationTest::quit()
{
    if (app == nullptr)
        return;

    if (auto* window = app->getMainWindow())
        window->closeButtonPressed();

    app->shutdown();
    app = nullptr;
}

AudioModel* WholeApplicationTest::audioModel() const
{
    return app != nullptr ? app->getAudioModel() : nullptr;
}

KVAudioProcessor* WholeApplicationTest::processor() const
{
    auto* model = audioModel();
    return model != nullptr ? model->getProcessor() : nullptr;
}

MainAppWindow* WholeApplicationTest::mainWindow() const
{
    return app != nullptr ? app->getMainWindow() : nullptr;
}
