#include "WholeApplicationTest.h"

#include "app/AppSettings.h"
#include "app/MainAppWindow.h"
#include "app/SoftwareUpdateCheck.h"
#include "engine/AudioModel.h"
#include "patches/PatchPersistence.h"

void WholeApplicationTest::SetUp()
{
    KVTestFixture::SetUp();

    // The update server answers "no newer version" unless a test says otherwise.
    AppSettings::getInstance()->setValue (SoftwareUpdateCheck::serverSettingKey, updateServer.getOrigin());

    simulator.receiver.setIdentities ({ carriedReceiverFirmware(), carriedControllerFirmware() });
    simulator.plugInReceiver();

    app = std::make_unique<HarnessApplication>();
}

void WholeApplicationTest::TearDown()
{
    quit();
    simulator.setActiveSensing (false);
    PatchPersistence::deleteInstance();
    KVTestFixture::TearDown();
}

void WholeApplicationTest::startUp()
{
    app->initialise ({});
    ASSERT_TRUE (pumpUntil ([this] { return app->getMainWindow() != nullptr; }, 4000));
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
