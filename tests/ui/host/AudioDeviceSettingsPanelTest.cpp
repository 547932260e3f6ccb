// The audio settings chooser and panel over the real audio model and device
// manager, on a test device type with eight outputs (44100 and 48000 Hz).
#include "support/KVTestFixture.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "support/HardwareSimulator.h"
#include "support/ScriptedPresenter.h"
#include "support/TestAudioDeviceType.h"

#include "audio/graphs/AudioDeviceTypeSource.h"
#include "engine/AudioModel.h"
#include "patches/store/PatchPersistence.h"
#include "ui/host/settings/KVAudioDeviceSelectorComponent.h"
#include "ui/host/settings/KVChannelSelectorListBox.h"

namespace
{
    /** A type whose devices fail to open at one sample rate, as a card does
        that refuses a setting.
    */
    class RefusingDeviceType final : public juce::AudioIODeviceType
    {
    public:
        RefusingDeviceType() : juce::AudioIODeviceType ("Refusing") {}
        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool) const override          { return { "Broken Device" }; }
        int getDefaultDeviceIndex (bool) const override                 { return 0; }
        // The type lists one name, so a device that exists maps to index 0 and no device to -1,
        // the value JUCE reads as "not found".
        int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
        bool hasSeparateInputsAndOutputs() const override               { return true; }
        // No device object ever comes out of this type. After a switch to it the manager has no
        // current device, and choosing its listed name ends in the error message that the last
        // test waits for.
        juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
    };
}

// Each test calls build() itself, because the model and the panel must be made after the test has
// set its options. The order of the fields matters too: the simulator takes the MIDI devices by
// reference, so they are declared before it and outlive it.
class AudioDeviceSettingsPanelTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();

        // The source has to be in place before build() makes the AudioModel, so that the model's
        // manager finds the test types. The lambda captures this and reads withSecondType when it
        // is called, not here, so a test may still change the flag after SetUp.
        AudioDeviceTypeSource::install ([this]
        {
            std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
            auto made = std::make_unique<TestAudioDeviceType> (juce::StringArray { "Test Device", "Second Device" });
            made->outputChannelNames = { "Output 1", "Output 2", "Output 3", "Output 4",
                                         "Output 5", "Output 6", "Output 7", "Output 8" };
            // The plain pointer is taken before the move, since the vector owns the type from the
            // next line on. It is for looking at the type only and must not be used once the owner
            // has gone.
            type = made.get();
            types.push_back (std::move (made));

            if (withSecondType)
                types.push_back (std::make_unique<RefusingDeviceType>());

            return types;
        });
    }

    void TearDown() override
    {
        // The selector was built on a reference to the model, so it goes first. The device type
        // source is emptied after that because its lambda points at this fixture, which is about
        // to be destroyed.
        selector = nullptr;
        model = nullptr;
        AudioDeviceTypeSource::install ({});
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    void build()
    {
        model = std::make_unique<AudioModel>();
        selector = std::make_unique<KVAudioDeviceSelectorComponent> (*model);
        // The positions and the width of 600 that the tests expect follow from this size.
        selector->setSize (600, 400);
    }

    // This looks the panel up on each call and needs one to exist. Tests go through it again after
    // a change of type instead of holding on to a reference.
    AudioDeviceSettingsPanel& panel()       { return *selector->getSettingsPanel(); }
    juce::AudioDeviceManager& manager()     { return model->getDeviceManager(); }

    static juce::StringArray itemsOf (juce::ComboBox* box)
    {
        juce::StringArray texts;
        // The null check stands before getNumItems(), so a box that is not there gives an empty
        // list and a readable mismatch instead of a crash.
        for (int i = 0; box != nullptr && i < box->getNumItems(); ++i)
            texts.add (box->getItemText (i));
        return texts;
    }

    static void choose (juce::ComboBox* box, const juce::String& text)
    {
        ASSERT_NE (box, nullptr);
        // The notification is synchronous, so the panel's handler has run by the time this returns
        // and a test can look at the manager straight away. A ComboBox tells nobody when the
        // chosen id is already selected. A text that is not found fails the test, but the caller
        // still carries on.
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == text)
                return box->setSelectedId (box->getItemId (i), juce::sendNotificationSync);

        FAIL() << "no item " << text;
    }

    bool withSecondType = false;
    TestAudioDeviceType* type = nullptr;
    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    ScriptedPresenter presenter;
    std::unique_ptr<AudioModel> model;
    std::unique_ptr<KVAudioDeviceSelectorComponent> selector;
};

TEST_F (AudioDeviceSettingsPanelTest, OneTypeShowsThePanelAtFifteenWithPairedOutputsAndNoInputList)
{
    build();

    EXPECT_EQ (selector->getTypeBox(), nullptr);
    ASSERT_NE (selector->getSettingsPanel(), nullptr);
    EXPECT_EQ (panel().getBounds().getPosition(), juce::Point<int> (0, 15));
    EXPECT_EQ (panel().getWidth(), 600);

    // First start: output open, no input.
    EXPECT_EQ (itemsOf (panel().getOutputBox()), juce::StringArray ({ "Test Device", "Second Device", "<< none >>" }));
    EXPECT_EQ (panel().getOutputBox()->getText(), "Test Device");
    EXPECT_EQ (panel().getInputBox()->getText(), "<< none >>");
    EXPECT_TRUE (panel().getTestButton()->isEnabled());
    EXPECT_EQ (panel().getInputChannelList(), nullptr);
    EXPECT_EQ (panel().getControlPanelButton(), nullptr);

    auto* outputs = panel().getOutputChannelList();
    ASSERT_NE (outputs, nullptr);
    EXPECT_EQ (outputs->getItems(), juce::StringArray ({ "Output 1 + 2", "Output 3 + 4", "Output 5 + 6", "Output 7 + 8" }));

    // The boxes in their rows: output, input, list, then rate and buffer 12 lower.
    EXPECT_EQ (panel().getOutputBox()->getBounds(), juce::Rectangle<int> (210, 0, 240, 24));
    EXPECT_EQ (panel().getInputBox()->getBounds(), juce::Rectangle<int> (210, 30, 240, 24));
    EXPECT_EQ (outputs->getBounds(), juce::Rectangle<int> (210, 60, 330, outputs->getRowHeight() * 4 + 2));
    // Rows are 24 high with 6 between them: the output box ends at 24, the input box starts at 30
    // and ends at 54, and the list starts at 60. The rate box keeps that gap of 6 and adds the
    // extra 12.
    EXPECT_EQ (panel().getSampleRateBox()->getY(), outputs->getBottom() + 6 + 12);
    EXPECT_EQ (panel().getHeight(), panel().getBufferSizeBox()->getBottom() + 4);

    EXPECT_EQ (itemsOf (panel().getSampleRateBox()), juce::StringArray ({ "44100 Hz", "48000 Hz" }));
}

TEST_F (AudioDeviceSettingsPanelTest, TickingAPairActivatesBothChannelsThroughTheModel)
{
    build();
    auto* outputs = panel().getOutputChannelList();
    ASSERT_NE (outputs, nullptr);

    // Rows count from 0 and each holds two channels, so row 2 is "Output 5 + 6", channel bits 4
    // and 5.
    outputs->flipEnablement (2);
    auto setup = manager().getAudioDeviceSetup();
    EXPECT_TRUE (setup.outputChannels[4] && setup.outputChannels[5]);
    // While this flag is set JUCE opens the default channels and ignores the hand-picked bits, so
    // a pick has to clear it.
    EXPECT_FALSE (setup.useDefaultOutputChannels);
    EXPECT_EQ (manager().getCurrentAudioDevice()->getActiveOutputChannels(), setup.outputChannels);

    outputs->flipEnablement (2);
    // The setup is a copy, so it must be fetched again to see the second flip.
    setup = manager().getAudioDeviceSetup();
    EXPECT_FALSE (setup.outputChannels[4] || setup.outputChannels[5]);
}

TEST_F (AudioDeviceSettingsPanelTest, NoInputRemovesTheInputListAndAnInputAgainTakesItsDefaultChannels)
{
    build();

    // The input is a different device from the open output, "Test Device", so the two names in the
    // setup are set independently. The list is fetched anew after each choice, because it comes
    // and goes with the input.
    choose (panel().getInputBox(), "Second Device");
    ASSERT_NE (panel().getInputChannelList(), nullptr);
    EXPECT_EQ (panel().getInputChannelList()->getItems(), juce::StringArray ({ "Left + Right" }));
    EXPECT_EQ (manager().getAudioDeviceSetup().inputDeviceName, "Second Device");
    EXPECT_EQ (manager().getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 2);

    choose (panel().getInputBox(), "<< none >>");
    EXPECT_EQ (panel().getInputChannelList(), nullptr);
    EXPECT_EQ (manager().getAudioDeviceSetup().inputDeviceName, "");

    // An input chosen again where none was opens its default channels.
    choose (panel().getInputBox(), "Test Device");
    EXPECT_TRUE (manager().getAudioDeviceSetup().useDefaultInputChannels);
    EXPECT_EQ (manager().getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 2);
    EXPECT_NE (panel().getInputChannelList(), nullptr);
}

TEST_F (AudioDeviceSettingsPanelTest, ARateChangeShowsTheNoticeUntilTheModelHasFinished)
{
    build();
    ASSERT_NE (panel().getBufferSizeBox(), nullptr);
    // The times follow from the rate: 512 samples at 44100 Hz last 11.6 ms, and the same 512 at
    // 48000 Hz last 10.7 ms, as the list further down expects.
    EXPECT_TRUE (itemsOf (panel().getBufferSizeBox()).contains ("512 samples (11.6 ms)"));

    choose (panel().getSampleRateBox(), "48000 Hz");

    ASSERT_NE (panel().getUpdatingNotice(), nullptr);
    EXPECT_TRUE (panel().getUpdatingNotice()->isCurrentlyModal());
    EXPECT_EQ (panel().getUpdatingNotice()->getName(), "Updating Buffer sizes");
    EXPECT_EQ (panel().getBufferSizeBox(), nullptr);
    // The device already runs at the new rate while the notice is up; what is still to come is the
    // buffer size box.
    EXPECT_EQ (manager().getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);

    // Pumping messages for a while must not be enough to take the notice away or bring the box
    // back early.
    pumpMessages (1000);
    EXPECT_NE (panel().getUpdatingNotice(), nullptr);
    EXPECT_EQ (panel().getBufferSizeBox(), nullptr);

    ASSERT_TRUE (pumpUntil ([this] { return panel().getUpdatingNotice() == nullptr; }));
    ASSERT_NE (panel().getBufferSizeBox(), nullptr);
    EXPECT_EQ (itemsOf (panel().getBufferSizeBox()),
               juce::StringArray ({ "64 samples (1.3 ms)", "128 samples (2.7 ms)", "256 samples (5.3 ms)", "512 samples (10.7 ms)" }));
    // The items of the rate box use the rate itself as their id.
    EXPECT_EQ (panel().getSampleRateBox()->getSelectedId(), 48000);
}

TEST_F (AudioDeviceSettingsPanelTest, ReselectingTheOpenOutputWithHandPickedChannelsAppliesNothing)
{
    build();
    panel().getOutputChannelList()->flipEnablement (1);
    const auto before = manager().getAudioDeviceSetup();
    // The count is taken after the flip, so a device made for the flip itself does not count
    // against the reselection.
    const auto devicesMade = type->getDevicesCreated();

    // The box fires although its text does not change.
    panel().getOutputBox()->setSelectedId (0, juce::dontSendNotification);
    choose (panel().getOutputBox(), "Test Device");

    EXPECT_TRUE (manager().getAudioDeviceSetup() == before);
    EXPECT_EQ (type->getDevicesCreated(), devicesMade);
    EXPECT_TRUE (presenter.questions.empty());
}

TEST_F (AudioDeviceSettingsPanelTest, ADeviceThatFailsToOpenIsReportedThroughThePresenter)
{
    // This has to come before build(), which is when the list of types is asked for.
    withSecondType = true;
    build();

    ASSERT_NE (selector->getTypeBox(), nullptr);
    EXPECT_EQ (selector->getTypeBox()->getText(), "Test");
    // With two types the type box takes the top row, from 15 to 39, and the panel starts 18 below
    // it. With one type there is no box and the panel itself sits at 15.
    EXPECT_EQ (panel().getY(), 57);
    EXPECT_EQ (selector->getTypeBox()->getBounds(), juce::Rectangle<int> (210, 15, 180, 24));

    choose (selector->getTypeBox(), "Refusing");
    ASSERT_NE (selector->getSettingsPanel(), nullptr);
    EXPECT_EQ (manager().getCurrentAudioDeviceType(), "Refusing");
    EXPECT_EQ (manager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (panel().getOutputChannelList(), nullptr);
    EXPECT_EQ (panel().getSampleRateBox(), nullptr);

    choose (panel().getOutputBox(), "Broken Device");
    // The message is waited for with the message loop running, so it need not have arrived when
    // choose() returns.
    ASSERT_TRUE (pumpUntil ([this] { return ! presenter.questions.empty(); }));
    EXPECT_EQ (presenter.questions.back().title, "Error when trying to open audio device!");
    EXPECT_EQ (presenter.questions.back().icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (presenter.questions.back().message.isNotEmpty());
}
