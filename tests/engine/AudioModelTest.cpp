// The audio model on a test device type that needs no sound card: first
// start, the saved setup, device loss and restore, the 20 ms self-driven
// blocks, the hardware's MIDI input into the player and the play head.
#include "support/ProcessorWireFixture.h"
#include "support/TestAudioDeviceType.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "device/midi/KVPortNames.h"
#include "audio/graphs/AudioDeviceTypeSource.h"
#include "engine/AudioModel.h"

// Each test prepares its world first (device names, stored setup, plugged-in hardware) and then
// calls build() itself, because the model looks at these while it is being constructed. Device
// blocks come from calls to type->render, so a test decides when audio flows and when it stops.
class AudioModelTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();

        // The function runs when a model asks for its device types, not here, so a test can still
        // change deviceNames after SetUp.
        AudioDeviceTypeSource::install ([this]
        {
            std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
            auto made = std::make_unique<TestAudioDeviceType> (deviceNames);
            // The pointer is taken before the move, which leaves made empty. Ownership goes out
            // with the vector, so type may be used only while the model that received it lives;
            // the next build() sets it anew.
            type = made.get();
            types.push_back (std::move (made));
            return types;
        });
    }

    void TearDown() override
    {
        // The model goes first, while what it uses still exists. The installed function captures
        // this fixture, so it has to be replaced before the fixture is gone.
        model = nullptr;
        AudioDeviceTypeSource::install ({});
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    void build()                    { model = std::make_unique<AudioModel>(); }

    // Call it before build(): a model that already exists has read its setup.
    void storeSetup (const juce::String& xml)
    {
        AppSettings::getInstance()->getUserSettings()->setValue (AudioModel::settingsKey, xml);
        AppSettings::getInstance()->saveNow();
    }

    std::unique_ptr<juce::XmlElement> storedSetup()
    {
        // Gives null when no readable XML is stored, so callers check the pointer before they read
        // attributes.
        return AppSettings::getInstance()->getUserSettings()->getXmlValue (AudioModel::settingsKey);
    }

    /** Device blocks until the model hears that audio flows. */
    bool renderUntilAlive()
    {
        // One block is rendered per poll, before the question, because without blocks the model
        // never counts audio as alive.
        return pumpUntil ([this] { type->render (1); return model->isAudioAlive(); });
    }

    KVAudioProcessor& processor()   { return *model->getProcessor(); }

    juce::StringArray deviceNames { "Test Device" };
    TestAudioDeviceType* type = nullptr;
    // The order matters: simulator keeps hold of devices and must be constructed after it and
    // destroyed before it. model stands last, so it would be the first to go.
    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    std::unique_ptr<AudioModel> model;
};

TEST_F (AudioModelTest, FirstStartKeepsTheDefaultOutputWithoutInputAndSavesItAtOnce)
{
    deviceNames = { "Test Device", "Second Device" };
    build();

    // Still true although the setup is already stored, as the next lines show: it tells what the
    // model found when it started, not what is saved now.
    EXPECT_TRUE (model->hasNoSavedSettings());
    auto stored = storedSetup();
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (stored->getStringAttribute ("deviceType"), "Test");
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Test Device");
    EXPECT_EQ (stored->getStringAttribute ("audioInputDeviceName"), "");
    EXPECT_EQ (model->getWantedOutputName(), "Test Device");
    EXPECT_EQ (model->getWantedInputName(), "");
    EXPECT_EQ (model->getAllDeviceNames (false), juce::StringArray ({ "Test Device", "Second Device" }));

    // The device runs the processor; 2000 ms after construction the model
    // counts audio as running, and nothing drives the processor besides.
    ASSERT_TRUE (renderUntilAlive());
    EXPECT_FALSE (model->isOutputDeviceFailed());
    // Alive and running are two states: alive means that blocks arrive, running also needs the
    // time since construction. Blocks are rendered on during the wait so that the first is not
    // lost before the second is reached.
    ASSERT_TRUE (pumpUntil ([this] { type->render (1); return model->isAudioRunning(); }));
    EXPECT_FALSE (model->isTimerRunning (AudioModel::idleBlockTimer));
    EXPECT_FALSE (model->isTimerRunning (AudioModel::selfDrivenFallbackTimer));

    // The next start reads what was saved.
    model = nullptr;
    // Deleted with the model, so that the second build() starts like a new program run and has
    // only the saved settings to go by.
    PatchPersistence::deleteInstance();
    build();
    EXPECT_FALSE (model->hasNoSavedSettings());
    EXPECT_EQ (model->getWantedOutputName(), "Test Device");
    EXPECT_FALSE (model->isOutputDeviceFailed());
    EXPECT_TRUE (model->isInputDeviceFailed()) << "an empty saved name counts as failed until audio flows";
    ASSERT_TRUE (renderUntilAlive());
    EXPECT_FALSE (model->isInputDeviceFailed());
}

TEST_F (AudioModelTest, WithoutAUsableOutputTheProcessorIsDrivenEvery20Milliseconds)
{
    struct Case { const char* what; juce::String saved; int idleBlockSize; };
    // Both cases expect idle blocks of 512 samples. The first one saves a buffer size of 128,
    // which stays the wanted size for a device but does not change the self-driven blocks.
    const Case cases[] = {
        { "saved output no type lists",
          R"(<DEVICESETUP deviceType="Test" audioOutputDeviceName="Gone Device" audioInputDeviceName="" audioDeviceRate="48000" audioDeviceBufferSize="128"/>)", 512 },
        { "saved without an output",
          R"(<DEVICESETUP deviceType="Test" audioOutputDeviceName="" audioInputDeviceName=""/>)", 512 },
    };

    // The hardware stays plugged in over both cases. No device block is rendered in this test, so
    // a link that comes up below was read by the self-driven blocks.
    simulator.plugInReceiver();
    simulator.setActiveSensing (true);

    for (auto& c : cases)
    {
        storeSetup (c.saved);
        build();

        EXPECT_TRUE (model->isOutputDeviceFailed()) << c.what;
        EXPECT_FALSE (model->isAudioRunning()) << c.what;
        EXPECT_EQ (model->getWantedBufferSize(), c.saved.contains ("128") ? 128 : 512) << c.what;

        pumpMessages (1500);
        EXPECT_FALSE (model->isTimerRunning (AudioModel::idleBlockTimer)) << c.what << ": not before 2000 ms";

        ASSERT_TRUE (pumpUntil ([this] { return model->isTimerRunning (AudioModel::idleBlockTimer); })) << c.what;
        EXPECT_EQ (model->getTimerInterval (AudioModel::idleBlockTimer), 20);
        EXPECT_EQ (model->getIdleBlockSize(), c.idleBlockSize) << c.what;

        // The self-driven blocks read the hardware: its active sensing brings the link up.
        EXPECT_TRUE (pumpUntil ([this] { return processor().getGuitarStatus()->isLinkActive(); })) << c.what;

        // The model must be gone before the next case stores its setup and builds again; the saved
        // settings themselves remain and are overwritten by storeSetup.
        model = nullptr;
        PatchPersistence::deleteInstance();
    }
}

TEST_F (AudioModelTest, ALostDeviceFallsBackToSelfDrivenBlocksAndIsRestartedWhenItComesBack)
{
    build();
    ASSERT_TRUE (renderUntilAlive());
    // Attached only after audio has started, so that what is counted belongs to the restart.
    ChangeCounter restartedRunning (model->restartedWhileRunningBroadcaster);

    // Pulled out: no more blocks, the processor's watchdog reports it, the
    // device check marks both sides failed, and the idle blocks take over.
    type->removeDevice ("Test Device");
    // Unlike renderUntilAlive, this poll renders nothing: the missing blocks are what makes the
    // model notice the loss.
    ASSERT_TRUE (pumpUntil ([this] { return ! model->isAudioAlive(); }));
    EXPECT_TRUE (model->isOutputDeviceFailed());
    EXPECT_TRUE (pumpUntil ([this] { return model->isTimerRunning (AudioModel::idleBlockTimer); }));
    EXPECT_FALSE (model->isAudioRunning());
    EXPECT_TRUE (pumpUntil ([this] { return model->isTimerRunning (AudioModel::linkNoticeTimer)
                                             || ! processor().getGuitarStatus()->isLinkActive(); }));

    // Back again: the device check opens the wanted setup and audio runs.
    type->restoreDevice ("Test Device");
    // Running returns with the reopened device alone, without a rendered block. Alive needs
    // blocks, so it is waited for separately before the failure mark is checked.
    ASSERT_TRUE (pumpUntil ([this] { return model->isAudioRunning(); }));
    EXPECT_FALSE (model->isTimerRunning (AudioModel::idleBlockTimer));
    ASSERT_TRUE (renderUntilAlive());
    EXPECT_FALSE (model->isOutputDeviceFailed());
    EXPECT_GE (restartedRunning.count, 1);
    EXPECT_EQ (model->getDeviceManager().getAudioDeviceSetup().outputDeviceName, "Test Device");
}

TEST_F (AudioModelTest, ASetupFromTheSettingsViewOpensWithTheDefaultBufferThenTheWantedOne)
{
    build();
    ASSERT_TRUE (renderUntilAlive());

    // A copy of the current setup, so the device names stay as they are and only buffer size and
    // rate differ.
    auto setup = model->getDeviceManager().getAudioDeviceSetup();
    setup.bufferSize = 128;
    setup.sampleRate = 48000.0;
    // The setup is passed by reference and changed: the call sets its bufferSize to 0, JUCE's
    // value for the default size. The device therefore opens with 256 samples first, and the
    // wanted 128 stays pending.
    const auto error = model->setAudioDeviceSetup (setup);

    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (setup.bufferSize, 0) << "the caller learns that the default was used";
    EXPECT_TRUE (model->isSetupPending());
    ASSERT_NE (type->getDevice(), nullptr);
    EXPECT_EQ (type->getDevice()->getCurrentBufferSizeSamples(), 256);

    ASSERT_TRUE (pumpUntil ([this] { return ! model->isSetupPending(); }));
    pumpMessages (50);
    // The device is fetched again rather than kept from above, since reopening can replace the
    // object.
    ASSERT_NE (type->getDevice(), nullptr);
    EXPECT_EQ (type->getDevice()->getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ (type->getDevice()->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (model->getWantedSampleRate(), 48000);
}

TEST_F (AudioModelTest, TheHardwaresMidiInputFeedsThePlayerWhileReceiverAndControllerArePresent)
{
    simulator.plugInReceiver();
    simulator.setActiveSensing (true);
    build();
    ASSERT_TRUE (renderUntilAlive());

    auto input = devices.findInput (KVPortNames::korvellineIn);
    ASSERT_TRUE (pumpUntil ([this] { return model->isHardwareMidiInputEnabled(); }));
    EXPECT_TRUE (processor().getGuitarStatus()->isAudioMidiInputEnabled());
    EXPECT_EQ (input->getNumOpenConnections(), 2) << "the command channel's and the player's";

    // A controller pair from the hardware reaches the block's MIDI through the player.
    simulator.receiver.send (juce::MidiMessage::controllerEvent (8, 31, 0x55));
    devices.waitUntilDelivered();
    // Controller 31 selects the parameter, and its value 0x55 is what getBlockParameter returns
    // once a block has carried it. Rendering inside the poll is needed because the player passes
    // its input on only with a block.
    ASSERT_TRUE (pumpUntil ([this] { type->render (1); return processor().getBlockParameter() == 0x55; }));

    // Unplugged: the player lets go of the input.
    simulator.unplugReceiver();
    // Blocks go on during the wait, so the missing receiver is the only change and lost audio
    // cannot be the cause.
    EXPECT_TRUE (pumpUntil ([this] { type->render (1); return ! model->isHardwareMidiInputEnabled(); }));
    EXPECT_FALSE (processor().getGuitarStatus()->isAudioMidiInputEnabled());
}

TEST_F (AudioModelTest, WithoutASoundCardTheSelfDrivenBlocksCarryTheHardwaresMidiInput)
{
    // Has to come before build(), which then finds the test device type with an empty list.
    deviceNames.clear();   // a first start on a machine without audio devices
    simulator.plugInReceiver();
    simulator.setActiveSensing (true);
    build();

    // Both are awaited before sending: the idle timer drives the blocks and the player's input
    // carries the controller, and either may come first.
    ASSERT_TRUE (pumpUntil ([this] { return model->isTimerRunning (AudioModel::idleBlockTimer)
                                            && model->isHardwareMidiInputEnabled(); }));

    // The pair reaches the block's MIDI (not only the command channel's reading of it).
    simulator.receiver.send (juce::MidiMessage::controllerEvent (8, 31, 0x55));
    devices.waitUntilDelivered();
    // No render call here, in contrast to the test with a device: the idle timer alone has to
    // bring the block.
    EXPECT_TRUE (pumpUntil ([this] { return processor().getBlockParameter() == 0x55; }));
}

TEST_F (AudioModelTest, WakingFromSleepRestartsTheDeviceAndKeepsTheHardwaresMidiInput)
{
    simulator.plugInReceiver();
    simulator.setActiveSensing (true);
    build();
    ASSERT_TRUE (renderUntilAlive());
    ASSERT_TRUE (pumpUntil ([this] { return model->isHardwareMidiInputEnabled(); }));

    // The start has already created devices, so only the difference counts.
    const int devicesBefore = type->getDevicesCreated();
    // Stands in for the wake-up. A synchronous change message calls its listeners before it
    // returns, so the results can be checked at once without pumping messages.
    model->getHibernateCheck().sendSynchronousChangeMessage();

    EXPECT_EQ (type->getDevicesCreated(), devicesBefore + 1) << "the device was closed and opened again";
    ASSERT_NE (type->getDevice(), nullptr);
    EXPECT_TRUE (type->getDevice()->isPlaying());
    EXPECT_TRUE (model->isHardwareMidiInputEnabled());
    // Still two: the restart neither lost the player's connection nor opened a second one.
    EXPECT_EQ (devices.findInput (KVPortNames::korvellineIn)->getNumOpenConnections(), 2);
}

TEST_F (AudioModelTest, ThePlayHeadCountsDeviceTimeAtTheCurrentPatchsTempo)
{
    build();
    ASSERT_TRUE (renderUntilAlive());

    auto before = processor().getPlayHead()->getPosition();
    ASSERT_TRUE (before.hasValue());
    // How many blocks renderUntilAlive took is not fixed, so the position is measured from here.
    const auto start = before->getTimeInSamples().orFallback (0);

    type->render (3);
    auto position = processor().getPlayHead()->getPosition();
    ASSERT_TRUE (position.hasValue());
    // Three blocks of 256 samples are 768. The fallbacks differ, 0 before and -1 here, so a
    // missing time cannot pass as a match.
    EXPECT_EQ (position->getTimeInSamples().orFallback (-1) - start, 3 * 256);
    EXPECT_NEAR (*position->getTimeInSeconds(), (double) *position->getTimeInSamples() / 44100.0, 1e-9);
    EXPECT_TRUE (position->getIsPlaying());
    // The position in quarter notes stays at 0 although the time in samples runs on.
    EXPECT_EQ (position->getPpqPosition().orFallback (-1.0), 0.0);
    EXPECT_EQ (position->getTimeSignature()->numerator, 4);

    // Without a current patch the tempo is 120.
    ASSERT_EQ (processor().getPlayModel()->getCurrentPatch(), nullptr);
    // 96 is set first so that the later 120 is seen to come from the tempo message and not from a
    // value that was there before.
    model->getPlayer().setTempo (96.0);
    EXPECT_EQ (processor().getPlayHead()->getPosition()->getBpm().orFallback (0.0), 96.0);
    processor().getPlayModel()->tempoBroadcaster.sendSynchronousChangeMessage();
    EXPECT_EQ (processor().getPlayHead()->getPosition()->getBpm().orFallback (0.0), 120.0);
}
