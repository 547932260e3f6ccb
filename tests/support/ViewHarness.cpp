#include "ViewHarness.h"
#include "DataRoot.h"
#include "TestAudioDeviceType.h"

#include "device/channels/CommandChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "audio/graphs/AudioDeviceTypeSource.h"
#include "engine/AudioModel.h"
#include "engine/KVAudioProcessor.h"
#include "firmware/RK4Processor.h"
#include "patches/store/PatchPersistence.h"
#include "ui/host/dialogs/AboutComponent.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/host/dialogs/KVDialog.h"
#include "ui/look/KVTextButton.h"
#include "ui/look/KVDialogLookAndFeel.h"
#include "ui/look/KVMenuBarLookAndFeel.h"
#include "ui/host/settings/KVAudioDeviceSelectorComponent.h"
#include "ui/host/settings/PrefsComponent.h"
#include "device/channels/HardwareSynthChannel.h"
#include "ui/library/rk4/CalibratePedalComponent.h"
#include "ui/library/rk4/RK4ConfigurationComponent.h"
#include "ui/library/rk4/RK4CheckBoxLookAndFeel.h"
#include "ui/library/rk4/RK4ComboBoxLookAndFeel.h"
#include "ui/library/rk4/RK4LookAndFeel.h"
#include "ui/library/rk4/RK4MaskLookAndFeel.h"
#include "ui/library/rk4/RK4PedalBackgroundLookAndFeel.h"
#include "ui/library/rk4/RK4PedalLookAndFeel.h"
#include "ui/library/rk4/RK4SliderLabelLookAndFeel.h"
#include "device/channels/FootSwitchChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/models/GuitarNavigation.h"
#include "device/models/HardwareParameters.h"
#include "patches/record/Patch.h"
#include "play/PlayModel.h"
#include "ui/host/readouts/EncoderReadout.h"
#include "ui/host/readouts/SetupComponent.h"
#include "audio/graphs/PatchGraph.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/graphs/PatchMixer.h"
#include "RecordingPlayModel.h"
#include "ui/host/strips/Fader.h"
#include "ui/host/strips/MasterFaderStripComponent.h"
#include "ui/look/PanelComponent.h"
#include "ui/host/strips/EffectStripComponent.h"
#include "ui/host/strips/InstrumentStripComponent.h"
#include "audio/hosting/InternalPluginFormat.h"
#include "ui/host/dialogs/KVControllerDebuggerComponent.h"
#include "device/models/GuitarStatus.h"
#include "HardwarePatchDifferences.h"
#include "patches/record/Patch.h"
#include "ui/library/KVCommandClient.h"
#include "ui/library/windows/PatchDiffComponent.h"
#include "ui/library/windows/PatchPropertiesComponent.h"
#include "ui/library/windows/PatchSyncComponent.h"
#include "ui/host/readouts/EncoderParamsComponent.h"
#include "ui/host/strips/PluginWindow.h"
#include "ui/host/readouts/FretboardComponent.h"
#include "ui/host/readouts/PatchReadout.h"
#include "ui/host/readouts/SoundSlotButton.h"
#include "TestPlugin.h"
#include "base/AppSettings.h"
#include "ui/host/plugin/PluginSelectionComponent.h"
#include <cstdlib>
#include "TestPlugin.h"
#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "ui/host/performance/PerformanceComponent.h"
#include "LibrarySeed.h"
#include "PatchRowListBox.h"
#include "ui/library/lists/FactoryPatchListBox.h"
#include "ui/library/lists/PatchListBox.h"
#include "patches/lists/RefPatchList.h"
#include "ui/library/dialogs/PatchSaveAsComponent.h"
#include "ui/library/dialogs/PatchSaveComponent.h"
#include "ui/library/dialogs/RenamePatchesInSetComponent.h"
#include "ui/library/dialogs/SongSaveComponent.h"
#include "ui/library/trees/LibraryTreeView.h"
#include "ui/library/trees/SongsTreeView.h"
#include "ui/library/lists/FavoritesListBox.h"
#include "ui/library/lists/RK4PatchListBox.h"

namespace
{
    /** The pieces every host dialog stands on, in one window: the frame and
        its picture, a menu bar with its popup look, the standard buttons in
        their two styles and the message box's progress bar.
    */
    class DialogFramePreview : public juce::Component,
                               private juce::MenuBarModel
    {
    public:
        DialogFramePreview()
        {
            menuBar.setLookAndFeel (&menuLook);
            addAndMakeVisible (menuBar);

            message.setText ("The standard buttons, the menu bar and the progress bar of the host dialogs.",
                             juce::dontSendNotification);
            message.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
            message.setJustificationType (juce::Justification::topLeft);
            addAndMakeVisible (message);

            progressBar.setLookAndFeel (&dialogLook);
            progressBar.setPercentageDisplay (false);
            progressBar.setTextToDisplay ("50 of 100");
            addAndMakeVisible (progressBar);

            for (auto* b : { &save, &cancel, &test })
                addAndMakeVisible (b);

            setSize (450, 276);
        }

        ~DialogFramePreview() override
        {
            menuBar.setModel (nullptr);
            menuBar.setLookAndFeel (nullptr);
            progressBar.setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff303030).withAlpha (0.6f));
        }

        void resized() override
        {
            auto area = getLocalBounds();
            menuBar.setBounds (area.removeFromTop (24));
            area.reduce (16, 12);
            message.setBounds (area.removeFromTop (60));
            area.removeFromTop (10);
            progressBar.setBounds (area.removeFromTop (20));
            area.removeFromTop (20);

            auto buttons = area.removeFromTop (26);
            for (auto* b : { &save, &cancel, &test })
            {
                b->setBounds (buttons.removeFromLeft (120));
                buttons.removeFromLeft (16);
            }
        }

        juce::MenuBarComponent& getMenuBar()    { return menuBar; }

    private:
        juce::StringArray getMenuBarNames() override       { return { "Options", "Help" }; }

        juce::PopupMenu getMenuForIndex (int index, const juce::String&) override
        {
            juce::PopupMenu m;
            if (index == 0)
            {
                m.addItem (1, "Clear log");
                m.addItem (2, "Copy log to clipboard");
                m.addSeparator();
                m.addItem (3, "Copy log to file");
            }
            else
            {
                m.addItem (10, "About");
            }
            return m;
        }

        void menuItemSelected (int, int) override {}

        KVMenuBarLookAndFeel menuLook;
        KVDialogLookAndFeel dialogLook;
        juce::MenuBarComponent menuBar { this };
        juce::Label message;
        double progress = 0.5;
        juce::ProgressBar progressBar { progress };
        KVTextButton save { "Save", 2 }, cancel { "Cancel", 2 }, test { "Test", 1 };
    };

    ViewHarness::Windows openDialogFrame (bool withMenuOpen)
    {
        auto* content = new DialogFramePreview();
        auto* window = launchDialogWindow ("Dialog frame", juce::Colour (0xff555555), nullptr, content, true, 0, false);
        window->setTopLeftPosition (60, 60);

        if (withMenuOpen)
        {
            ViewHarness::pump (100);
            content->getMenuBar().showMenu (0);
        }

        return { window };
    }

    /** The audio settings as the preferences will hold them, on the test
        device type: eight outputs, an input chosen, so that every part shows.
    */
    ViewHarness::Windows openAudioSettings (ViewHarness& harness)
    {
        auto& model = harness.useAudioModel();

        auto setup = model.getDeviceManager().getAudioDeviceSetup();
        setup.inputDeviceName = "Test Device";
        model.applyAudioDeviceSetup (setup);

        auto* content = new KVAudioDeviceSelectorComponent (model);
        content->setSize (520, 100);
        content->setSize (520, content->getSettingsPanel()->getBottom() + 15);

        auto* window = launchDialogWindow ("Audio device settings", juce::Colour (0xff303030), nullptr, content, true, 0, false);
        window->setTopLeftPosition (60, 60);
        return { window };
    }

    /** The message box in a bare window, as the performance view shows its
        alerts: two log lines, half progress and all three buttons.
    */
    ViewHarness::Windows openMessageBox (ViewHarness& harness)
    {
        auto* dialog = new KVDialog (&harness.getProcessor(), "Getting patches from the Korvelline Controller",
                                     "Please wait..");
        dialog->addMessage ("Fetching patches..");
        dialog->addMessage ("Received 120 of 240 patches");
        dialog->setProgressMaximum (240);
        dialog->setProgress (120);
        dialog->setLeftButton ("Save Log", "saveLog");
        dialog->setMiddleButton ("Cancel", "cancelPatchDownload");
        dialog->setRightButton ("Close", "closeAlert");

        auto* window = new juce::ResizableWindow ("alertWindow", true);
        window->setContentOwned (dialog, true);
        window->setTopLeftPosition (60, 60);
        window->setVisible (true);
        return { window };
    }
}

namespace
{
    /** The foot-controller looks on sample controls: the bevelled panels,
        the pedal over its own panel, a button, check boxes (one radio pair
        and a tick box), an enabled and a disabled combo box and the pedal's
        value bar.
    */
    class FootControllerLooksPreview : public juce::Component
    {
    public:
        FootControllerLooksPreview()
        {
            panel.setLookAndFeel (&panelLook);
            pedalBackground.setLookAndFeel (&pedalBackgroundLook);
            pedal.setLookAndFeel (&pedalLook);
            mask.setLookAndFeel (&maskLook);
            mask.setText ("Mask");
            button.setLookAndFeel (&panelLook);

            for (auto* c : { (juce::Component*) &panel, (juce::Component*) &pedalBackground, (juce::Component*) &pedal,
                             (juce::Component*) &mask, (juce::Component*) &button })
                addAndMakeVisible (c);

            for (auto* t : { &radioOn, &radioOff, &tick })
            {
                t->setLookAndFeel (&checkBoxLook);
                t->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
                addAndMakeVisible (t);
            }

            radioOn.setRadioGroupId (1);
            radioOff.setRadioGroupId (1);
            radioOn.setToggleState (true, juce::dontSendNotification);
            tick.setToggleState (true, juce::dontSendNotification);

            for (auto* box : { &enabledBox, &disabledBox })
            {
                box->setLookAndFeel (&comboLook);
                box->setColour (juce::ComboBox::textColourId, juce::Colours::white);
                box->addItemList ({ "CC 7 Volume", "CC 11 Expression", "CC 64 Sustain" }, 1);
                box->setSelectedId (2, juce::dontSendNotification);
                addAndMakeVisible (box);
            }

            disabledBox.setEnabled (false);

            barLook.barValue = 0.7f;
            valueBar.setLookAndFeel (&barLook);
            addAndMakeVisible (valueBar);

            setSize (560, 300);
        }

        ~FootControllerLooksPreview() override
        {
            for (auto* c : getChildren())
                c->setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff303030).withAlpha (0.6f));
        }

        void resized() override
        {
            panel.setBounds (16, 16, 300, 268);
            button.setBounds (40, 40, 120, 28);
            radioOn.setBounds (40, 84, 120, 24);
            radioOff.setBounds (40, 110, 120, 24);
            tick.setBounds (170, 84, 130, 24);
            enabledBox.setBounds (40, 150, 250, 24);
            disabledBox.setBounds (40, 184, 250, 24);
            mask.setBounds (40, 220, 250, 50);

            pedalBackground.setBounds (336, 16, 208, 268);
            pedal.setBounds (372, 36, 136, 196);
            valueBar.setBounds (372, 248, 136, 14);
        }

        juce::ComboBox& getEnabledBox()   { return enabledBox; }

    private:
        RK4LookAndFeel panelLook;
        RK4PedalBackgroundLookAndFeel pedalBackgroundLook;
        RK4PedalLookAndFeel pedalLook;
        RK4MaskLookAndFeel maskLook;
        RK4CheckBoxLookAndFeel checkBoxLook;
        RK4ComboBoxLookAndFeel comboLook;
        RK4SliderLabelLookAndFeel barLook;

        juce::GroupComponent panel, pedalBackground, pedal, mask;
        juce::TextButton button { "Calibrate Pedal" };
        juce::ToggleButton radioOn { "Switch" }, radioOff { "Toggle" }, tick { "Patch Select" };
        juce::ComboBox enabledBox, disabledBox;
        juce::Label valueBar;
    };

    ViewHarness::Windows openFootControllerLooks (bool withPopupOpen)
    {
        auto* content = new FootControllerLooksPreview();
        auto* window = launchDialogWindow ("Foot-controller looks", juce::Colour (0xff555555), nullptr, content, true, 0, false);
        window->setTopLeftPosition (60, 60);

        if (withPopupOpen)
        {
            ViewHarness::pump (100);
            content->getEnabledBox().showPopup();
        }

        return { window };
    }

    /** The foot-controller processor of a processor started with the
        simulated RK-4 plugged in, once it has found and read the controller.
    */
    /** Pumps the message loop while the test audio device plays blocks, as a
        sound card would: the blocks read what the controllers sent.
    */
    void pumpWithAudio (ViewHarness& harness, int milliseconds)
    {
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 10)
        {
            ViewHarness::pump (10);

            // Looked up each time: the model may reopen its device while the loop pumps.
            if (auto* device = dynamic_cast<TestAudioDevice*> (harness.useAudioModel().getDeviceManager().getCurrentAudioDevice()))
                device->render (1);
        }
    }

    RK4Processor& connectedFootController (ViewHarness& harness)
    {
        if (! harness.getProcessor().getRK4Processor()->isConnectedAndRunning())
            harness.simulator.plugInRK4();

        // The audio model's blocks read the controller.
        auto& rk4 = *harness.useAudioModel().getProcessor()->getRK4Processor();

        for (int i = 0; i < 500 && ! (rk4.isConnectedAndRunning() && rk4.getLatestRecord (3)[2] != 0xff); ++i)
            pumpWithAudio (harness, 10);

        return rk4;
    }

    /** The pedal as the controller reports it in calibration mode: the high
        seven bits, then the low seven, after which the wizard shows the value.
    */
    void movePedal (ViewHarness& harness, CalibratePedalComponent& wizard, int value)
    {
        harness.simulator.rk4Device.sendController (1, 3, (value >> 7) & 0x7f);
        harness.simulator.rk4Device.sendController (1, 35, value & 0x7f);

        auto shows = [&wizard, value]
        {
            for (auto* c : wizard.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (c))
                    return label->getText().endsWith ("Value: " + juce::String (value));
            return false;
        };

        for (int i = 0; i < 300 && ! shows(); ++i)
            pumpWithAudio (harness, 10);
    }

    void clickMiddleButton (CalibratePedalComponent& wizard)
    {
        for (auto* c : wizard.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getX() == 175)
                b->triggerClick();

        ViewHarness::pump (50);
    }

    /** The calibration wizard in its dialog, opened by the foot-controller
        processor and fed by the simulated pedal: taking the minimum with a
        reading shown, or at the question whether to save.
    */
    ViewHarness::Windows openPedalCalibration (ViewHarness& harness, bool toConfirm)
    {
        auto& rk4 = connectedFootController (harness);
        CalibratePedalComponent::openFor (rk4);

        auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        auto* wizard = dialog != nullptr ? dynamic_cast<CalibratePedalComponent*> (dialog->getContentComponent()) : nullptr;

        if (wizard == nullptr)
            return {};

        dialog->setTopLeftPosition (60, 60);
        movePedal (harness, *wizard, 8191);

        if (toConfirm)
        {
            movePedal (harness, *wizard, 130);
            clickMiddleButton (*wizard);
            movePedal (harness, *wizard, 16383);
            clickMiddleButton (*wizard);
        }

        return { dialog };
    }

    //==============================================================================
    // The readouts, over the processor with the simulated controller reporting.

    /** The processor's block processing every 20 ms, as the audio model runs
        it without an audio device: it reads what the simulator sends.
    */
    class BlockRunner : private juce::Timer
    {
    public:
        explicit BlockRunner (KVAudioProcessor& p) : processor (p)   { startTimer (20); }
        ~BlockRunner() override                                       { stopTimer(); }

    private:
        void timerCallback() override
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi, false);
        }

        KVAudioProcessor& processor;
    };

    /** Receiver and controller identified with the firmware the program
        carries (no update is offered): connection state 6.
    */
    void bringUpController (ViewHarness& harness)
    {
        BlockRunner blocks (harness.getProcessor());
        harness.simulator.receiver.setIdentities ({ { 0, 2, 1, 88, 1, 0 }, { 16, 1, 2, 82, 1, 0 } });
        harness.simulator.setActiveSensing (true);

        auto* status = harness.getProcessor().getGuitarStatus();
        for (int i = 0; i < 800 && status->getConnectionState() != GuitarStatus::linkUpWithController; ++i)
            ViewHarness::pump (10);
    }

    /** Plays the guitar on the simulated controller: string levels rise and
        fall, the tuner hears a note a little flat of in tune.
    */
    class SimulatedPlaying : public juce::Component,
                             private juce::Timer
    {
    public:
        SimulatedPlaying (HardwareSimulator& s, int tunerDeviation) : simulator (s), deviation (tunerDeviation)
        {
            timerCallback();
            startTimer (60);
        }

    private:
        void timerCallback() override
        {
            ++step;
            for (int string = 0; string < 6; ++string)
            {
                const double phase = step * 0.25 + string * 1.1;
                const int level = juce::jlimit (0, 15, (int) (8.5 + 7.0 * std::sin (phase)));
                send (30, string * 16 + level);
            }

            if (deviation >= 0)
            {
                send (29, 67 + 9);     // an A
                send (61, deviation);
            }
        }

        void send (int controller, int value)
        {
            simulator.receiver.send (juce::MidiMessage::controllerEvent (8, controller, value));
        }

        HardwareSimulator& simulator;
        int deviation, step = 0;
    };

    /** The hold pedal down on the patch the hardware selected (a hardware
        synth in sound 1, a sustain hold), the battery and the sensitivities
        reported: every part of the strip.
    */
    void fillStatus (ViewHarness& harness)
    {
        auto& processor = harness.getProcessor();
        BlockRunner blocks (processor);
        auto* playModel = processor.getPlayModel();
        auto* status = processor.getGuitarStatus();

        // The connection's own exchange (settings, the current patch) goes first.
        for (int i = 0; i < 800 && playModel->getCurrentPatch() == nullptr; ++i)
            ViewHarness::pump (10);

        if (auto* patch = playModel->getCurrentPatch())
            patch->putHoldMode (0);

        processor.getFootSwitchChannel()->setHoldPedal (127);

        for (int string = 0; string < 6; ++string)
            processor.getGlobalSettings()->setStringSensitivity (string, 6 + 2 * string);

        processor.getCommandChannel()->sendParameter (HardwareParameter::BATTERY_VOLTAGE, 94);

        for (int i = 0, percent = 0; i < 800 && ! status->getBattery (percent); ++i)
            ViewHarness::pump (10);
    }

    /** The encoder readout, and the simulated playing while the controller is there. */
    struct ReadoutPreview : juce::Component
    {
        ReadoutPreview (ViewHarness& harness, bool connected, bool tuner)
            : blocks (harness.getProcessor()), readout (harness.getProcessor())
        {
            // A margin of the performance view's grey around the panel.
            addAndMakeVisible (readout);
            readout.setTopLeftPosition (30, 30);
            setSize (readout.getWidth() + 60, readout.getHeight() + 60);

            if (connected)
            {
                if (tuner)
                    readout.getSwitch().setValue (EncoderReadout::tunerPosition, juce::sendNotificationSync);

                playing = std::make_unique<SimulatedPlaying> (harness.simulator, tuner ? 63 : -1);
            }
        }

        BlockRunner blocks;
        EncoderReadout readout;
        std::unique_ptr<SimulatedPlaying> playing;
    };

    ViewHarness::Windows openEncoderReadout (ViewHarness& harness, bool connected, bool tuner)
    {
        if (connected)
        {
            bringUpController (harness);
            fillStatus (harness);
        }

        auto* content = new ReadoutPreview (harness, connected, tuner);
        auto* window = launchDialogWindow ("Encoder readout", juce::Colour (0xff303030), nullptr, content, true, 0, false);
        window->setTopLeftPosition (60, 60);
        auto* readout = &content->readout;

        ViewHarness::pump (600);

        if (connected && ! tuner)
        {
            // The pointer over the G string's row puts the selector beside its sensitivity.
            auto& levels = readout->getLevels();
            const auto p = levels.getRow (2).getCentre().withX (120).toFloat();
            levels.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f,
                                                0.0f, 0.0f, 0.0f, 0.0f, &levels, &levels, juce::Time(), p, juce::Time(), 0, false));
        }

        return { window };
    }

    ViewHarness::Windows openMenuTree (ViewHarness& harness)
    {
        bringUpController (harness);
        auto& processor = harness.getProcessor();
        auto& navigation = *processor.getGuitarNavigation();

        // In the guitar's menu: down to "Global Parameters", into it, down to "Bend Range".
        navigation.enterMenuMode();
        navigation.handleButton (2, GuitarNavigation::click);
        navigation.handleButton (0, GuitarNavigation::click);
        navigation.handleButton (2, GuitarNavigation::click);
        navigation.handleButton (2, GuitarNavigation::click);

        struct Padded : juce::Component
        {
            explicit Padded (juce::Component* c) : inner (c)
            {
                addAndMakeVisible (c);
                c->setTopLeftPosition (30, 30);
                setSize (c->getWidth() + 60, c->getHeight() + 60);
            }

            std::unique_ptr<juce::Component> inner;
        };

        auto* content = new Padded (new SetupComponent (processor.getGuitarStatus(), &navigation));
        auto* window = launchDialogWindow ("Menu Tree", juce::Colour (0xff303030), nullptr, content, true, 6, false);
        window->setTopLeftPosition (60, 60);
        return { window };
    }

    /** The configuration view as the performance view opens it (a non-modal
        "RK-4 Configuration" dialog that the foot-controller processor knows),
        its boxes filled from the simulated RK-4's report and its pedal half way.
    */
    ViewHarness::Windows openFootControllerConfiguration (ViewHarness& harness)
    {
        auto& rk4 = connectedFootController (harness);
        auto* view = new RK4ConfigurationComponent (harness.useAudioModel().getProcessor());
        auto* window = launchDialogWindow ("RK-4 Configuration", juce::Colour (0xff555555), nullptr, view, true, 9, false);
        rk4.setConfigurationWindow (window, view);
        window->setResizable (true, false);
        window->setTopLeftPosition (20, 20);

        for (int i = 0; i < 100 && view->getStatusLine().getText().isEmpty(); ++i)
            pumpWithAudio (harness, 10);

        harness.simulator.rk4Device.sendController (1, 7, 64);
        pumpWithAudio (harness, 300);
        return { window };
    }
}

namespace
{
    /** Panels with faders at several positions: a plain and a highlighted
        panel, and a disabled fader beside them.
    */
    class FaderPanelsPreview : public juce::Component
    {
    public:
        FaderPanelsPreview()
        {
            const double positions[] = { Fader::zeroDecibelPosition, 1.0, 0.5, 0.0 };

            for (int i = 0; i < 4; ++i)
            {
                auto* panel = panels.add (new PanelComponent());
                panel->setHighlighted (i == 1);
                addAndMakeVisible (panel);

                auto* fader = faders.add (new Fader (new KVFaderLookAndFeel()));
                fader->setTextBoxStyle (juce::Slider::TextBoxAbove, true, 52, 20);
                fader->setBoundsAndRange (2, 8, 57, 280);
                fader->setValue (positions[i], juce::dontSendNotification);
                fader->setFaderEnabled (i != 3);
                panel->addAndMakeVisible (fader);
            }

            setSize (460, 310);
        }

        void resized() override
        {
            for (int i = 0; i < panels.size(); ++i)
                panels[i]->setBounds (40 + i * 100, 10, 61, 292);
        }

    private:
        juce::OwnedArray<PanelComponent> panels;   // each panel's fader goes first (declared after)
        juce::OwnedArray<Fader> faders;
    };

    /** Master strips on the mixer of a real patch graph, which a play model
        reports as the current patch's: one at 0 dB with its meter lit, one
        muted at -12 dB with its fader disabled.
    */
    class FaderStripsPreview : public juce::Component
    {
    public:
        explicit FaderStripsPreview (KVContext& context)
            : graph (&context, slots)
        {
            playModel.currentPatch = &patch;
            playModel.cacheIndex = 0;
            playModel.hasGraph = true;
            playModel.mixer = graph.getMixer();

            for (int i = 0; i < 2; ++i)
            {
                auto* strip = strips.add (new MasterFaderStripComponent (&context, &playModel, i == 0 ? "Master" : "Muted"));
                strip->setSize (65, 420);
                strip->createControls();
                addAndMakeVisible (strip);
            }

            strips[0]->setVolumeDecibels (0.0f);
            strips[0]->updateFromMixer();
            strips[0]->setMeterLevel (0.7);

            strips[1]->setVolumeDecibels (-12.0f);
            graph.getMixer()->setParameterValue (PatchMixer::masterMuteIndex, 1.0f);
            strips[1]->updateFromMixer();
            strips[1]->setMeterLevel (0.05);
            strips[1]->getFader()->setFaderEnabled (false);

            setSize (460, 440);
        }

        ~FaderStripsPreview() override
        {
            strips.clear();
        }

        void resized() override
        {
            for (int i = 0; i < strips.size(); ++i)
                strips[i]->setTopLeftPosition (120 + i * 150, 10);
        }

    private:
        PatchGraphSlots slots;
        PatchGraph graph;
        Patch patch;
        RecordingPlayModel playModel;
        juce::OwnedArray<MasterFaderStripComponent> strips;
    };

    /** The plug-in strips of a current patch of the real play model beside
        its master strip: the hold sound the hardware synth, sound 1 a
        plug-in no list knows (its button held in the red phase of its
        blinking), sounds 2 and 3 empty (disabled), the effect slot empty
        (still enabled).
    */
    class PluginStripsPreview : public juce::Component
    {
    public:
        explicit PluginStripsPreview (KVAudioProcessor& processor)
        {
            auto* model = processor.getPlayModel();
            auto& store = *PatchPersistence::getInstance();

            InternalPluginFormat formats;
            juce::PluginDescription missing;
            missing.name = "Lost Strings";
            missing.pluginFormatName = "VST3";
            missing.fileOrIdentifier = "/nowhere/Lost Strings.vst3";
            missing.uniqueId = missing.deprecatedUid = 777;
            missing.isInstrument = true;

            Patch patch;
            patch.setStateFileBaseName ("Strip Preview");
            patch.setSoundSlotPlugin (Patch::sound1Slot, &missing);
            patch.setSoundSlotPlugin (Patch::holdSlot, formats.getDescription (InternalPluginFormat::hardwareSynth));
            store.addOrUpdatePatch (patch, true, false);

            // A filled last hardware slot would draw every selection notice of
            // the store back to itself; the preview selects in a song.
            store.getRk4List().clearSlot (239);
            auto* song = store.createUserList ("Strip Preview Set");
            const int songIndex = store.getUserLists().indexOf (song);
            store.appendToSong (songIndex, "Strip Preview");
            store.selectUserList (songIndex, model->getStoreClient());
            model->setCurrentPatch (0);

            struct Slot { int slot; const char* title; juce::uint32 colour; };
            for (auto s : { Slot { 0, "Pedal", 0xff9a5cff }, Slot { 1, "Split 1", 0xff00aeff },
                            Slot { 2, "Split 2", 0xff00c060 }, Slot { 3, "Split 3", 0xffe0a000 },
                            Slot { 5, "Effect", 0xffd04040 } })
            {
                PluginStripComponent* strip = s.slot == 5 ? (PluginStripComponent*) new EffectStripComponent (&processor, model, s.title)
                                                          : new InstrumentStripComponent (&processor, model, s.slot, s.title);
                strips.add (strip);
                strip->getSelectionButton().setTitleAndCaption (s.title, s.slot == 5 ? "Effect Plugins" : "Instrument Plugins");
                strip->getSelectionButton().setSlotColour (juce::Colour (s.colour));
                strip->setSize (62, 340);
                strip->createControls();
                strip->refresh();
                addAndMakeVisible (strip);
            }

            if (auto* mixer = model->getCurrentPatchGraph() != nullptr
                                ? dynamic_cast<PatchMixer*> (model->getCurrentPatchGraph()->getMixer()) : nullptr)
            {
                mixer->setParameterValue (PatchMixer::parameterIndexFor (0, PatchMixer::panOffset, false), 0.25f);
                mixer->setParameterValue (PatchMixer::parameterIndexFor (0, PatchMixer::soloOffset, false), 1.0f);
                mixer->setParameterValue (PatchMixer::parameterIndexFor (1, PatchMixer::volumeOffset, false), 0.5f);
            }

            for (auto* strip : strips)
                strip->updateFromMixer();

            strips[1]->setMeterLevel (0.6);
            strips[2]->setMeterLevel (0.2);

            auto& blinking = strips[1]->getSelectionButton();
            blinking.stopTimer (PluginSelectionButton::blinkTimer);
            blinking.getButtonLookAndFeel().toggleAlert();

            master = std::make_unique<MasterFaderStripComponent> (&processor, model, "Master");
            master->setSize (65, 340);
            master->createControls();
            addAndMakeVisible (*master);

            setSize (20 + 6 * 70 + 10, 360);
        }

        ~PluginStripsPreview() override
        {
            strips.clear();
            master = nullptr;
        }

        void resized() override
        {
            for (int i = 0; i < strips.size(); ++i)
                strips[i]->setTopLeftPosition (20 + i * 70, 10);

            master->setTopLeftPosition (20 + strips.size() * 70, 10);
        }

    private:
        juce::OwnedArray<PluginStripComponent> strips;
        std::unique_ptr<MasterFaderStripComponent> master;
    };

    ViewHarness::Windows openPreview (const juce::String& title, juce::Component* content)
    {
        auto* window = launchDialogWindow (title, juce::Colour (0xff303030), nullptr, content, true, 0, false);
        window->setTopLeftPosition (60, 60);
        return { window };
    }
}

namespace
{
    //==============================================================================
    // The fretboard and the sound-slot buttons, over the patch the simulated
    // hardware selected when it connected.

    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), p.toFloat(), juce::Time(), 1, false);
    }

    /** The controller connected and the patch it selected current; null when none came. */
    Patch* connectedPatch (ViewHarness& harness)
    {
        bringUpController (harness);
        BlockRunner blocks (harness.getProcessor());
        auto* playModel = harness.getProcessor().getPlayModel();

        for (int i = 0; i < 800 && playModel->getCurrentPatch() == nullptr; ++i)
            ViewHarness::pump (10);

        return playModel->getCurrentPatch();
    }

    /** The fretboard in a style with the splits shown, while the simulated
        guitar holds five strings (one bent a semitone and a half) and reports
        their levels.
    */
    struct FretboardPreview : juce::Component
    {
        FretboardPreview (ViewHarness& harness, const juce::String& style)
            : blocks (harness.getProcessor()), fretboard (harness.getProcessor())
        {
            addAndMakeVisible (fretboard);
            fretboard.setTopLeftPosition (20, 20);
            setSize (fretboard.getWidth() + 40, fretboard.getHeight() + 40);
            fretboard.setFretboardType (style);

            if (auto* patch = harness.getProcessor().getPlayModel()->getCurrentPatch())
            {
                // As the hardware's answers give them: low split at fret 7 on
                // string 3, high split at fret 12 on string 4.
                patch->setSplitLow (3 << 5 | 7);
                patch->setSplitHigh (4 << 5 | 12);
            }

            harness.getProcessor().getGlobalSettings()->getGlobal (GlobalSettings::enablePatchBendRange).setFromDevice (0, false);
            harness.getProcessor().getGlobalSettings()->getGlobal (GlobalSettings::bendRange).setFromDevice (12, false);

            // String (channel 1..6), note: high E open, B fret 5, G fret 7, D fret 12, low E fret 3.
            const int notes[][2] = { { 1, 64 }, { 2, 64 }, { 3, 62 }, { 4, 62 }, { 6, 43 } };
            for (auto& n : notes)
                harness.simulator.receiver.send (juce::MidiMessage::noteOn (n[0], n[1], (juce::uint8) 100));

            harness.simulator.receiver.send (juce::MidiMessage::pitchWheel (3, 8191 + 1024));

            const int levels[] = { 14, 8, 2, 10, 0, 5 };
            for (int string = 0; string < 6; ++string)
                harness.simulator.receiver.send (juce::MidiMessage::controllerEvent (8, 30, string * 16 + levels[string]));
        }

        BlockRunner blocks;
        FretboardComponent fretboard;
    };

    ViewHarness::Windows openFretboard (ViewHarness& harness, const juce::String& style)
    {
        connectedPatch (harness);
        auto* content = new FretboardPreview (harness, style);
        auto windows = openPreview ("Fretboard", content);
        auto& fretboard = content->fretboard;

        ViewHarness::pump (300);
        fretboard.getSplitButton().triggerClick();
        ViewHarness::pump (300);

        // fender: the low split's fret handle under the pointer; lespaul: the
        // high split selected, its string handle under the pointer; maple:
        // the high split's fret handle.
        if (style != "fender")
        {
            const auto zone = fretboard.getZones()[2];
            const juce::Point<int> free (zone.getRight() - 20, zone.getCentreY());
            fretboard.mouseDown (mouseAt (fretboard, free));
            fretboard.mouseUp (mouseAt (fretboard, free));
            ViewHarness::pump (300);
        }

        const int handle = style == "lespaul" ? 1 : 0;
        if (handle < fretboard.getHandles().size())
            fretboard.mouseMove (mouseAt (fretboard, fretboard.getHandles()[handle].getCentre()));

        ViewHarness::pump (300);
        return windows;
    }

    /** The patch readout's lines: the hold sound and sounds 1 to 4 with an
        installed plug-in, a missing one, empty slots, and one line hovered.
    */
    struct SoundSlotButtonsPreview : juce::Component
    {
        explicit SoundSlotButtonsPreview (PlayModel* playModel)
        {
            if (auto* patch = playModel->getCurrentPatch())
            {
                juce::PluginDescription organ, strings;
                for (auto* d : { &organ, &strings })
                {
                    d->name = d == &organ ? "Organ Deluxe" : "Analog Strings";
                    d->pluginFormatName = "VST3";
                    d->fileOrIdentifier = "/plugins/" + d->name + ".vst3";
                    d->uniqueId = d->name.hashCode();
                }

                patch->setSoundSlotPlugin (Patch::sound2Slot, &organ);
                patch->setSoundSlotFlag (Patch::sound2Slot, false);
                patch->setSoundSlotPlugin (Patch::sound3Slot, &strings);
                patch->setSoundSlotFlag (Patch::sound3Slot, true);
            }

            const struct { int slot; juce::uint32 colour; const char* text; } lines[] = {
                { Patch::holdSlot,   0xff666666, "Hold" },
                { Patch::sound1Slot, 0xff730000, "S1" },
                { Patch::sound2Slot, 0xff9c9300, "S2" },
                { Patch::sound3Slot, 0xff00265f, "S3" },
                { Patch::sound4Slot, 0xff005100, "S4" },
            };

            for (auto& line : lines)
            {
                auto* button = buttons.add (new SoundSlotButton (playModel, line.slot, juce::Colour (line.colour), line.text));
                addAndMakeVisible (button);
                button->setBounds (20, 20 + 26 * buttons.indexOf (button), 440, 22);
                button->refresh();
            }

            setSize (480, 20 + 26 * buttons.size() + 14);
            buttons[3]->mouseEnter (mouseAt (*buttons[3], { 100, 10 }));
        }

        juce::OwnedArray<SoundSlotButton> buttons;
    };

    ViewHarness::Windows openSoundSlotButtons (ViewHarness& harness)
    {
        connectedPatch (harness);
        auto windows = openPreview ("Sound-slot buttons", new SoundSlotButtonsPreview (harness.getProcessor().getPlayModel()));
        ViewHarness::pump (300);
        return windows;
    }
}

namespace
{
    /** The controller debugger in its dialog, as the performance view opens
        it, with the test audio device running the processor's blocks: 5 sent
        for INIT_MODE and the controller's answer shown.
    */
    ViewHarness::Windows openControllerDebugger (ViewHarness& harness)
    {
        auto& model = harness.useAudioModel();
        auto& processor = *model.getProcessor();
        harness.simulator.setActiveSensing (true);

        // The test device delivers blocks only when asked to. Looked up each
        // time: the audio model may open the device again meanwhile.
        auto pumpAndRender = [&model]
        {
            ViewHarness::pump (10);

            if (auto* device = dynamic_cast<TestAudioDevice*> (model.getDeviceManager().getCurrentAudioDevice()))
                device->render (1);
        };

        for (int i = 0; i < 300 && ! processor.getGuitarStatus()->isLinkUp(); ++i)
            pumpAndRender();

        auto* debugger = new KVControllerDebuggerComponent (&processor);
        auto* window = launchDialogWindow ("Controller Debugger", juce::Colour (0xff555555), nullptr, debugger, true, 12, true);
        window->setResizable (true, true);
        window->setTopLeftPosition (60, 60);
        ViewHarness::pump (50);

        for (auto* c : debugger->getChildren())
        {
            if (auto* editor = dynamic_cast<juce::TextEditor*> (c))
                editor->setText ("5");
            else if (auto* button = dynamic_cast<juce::Button*> (c); button != nullptr && button->getButtonText() == "Send")
                button->triggerClick();
        }

        auto* log = [debugger]() -> AlertLogListBox*
        {
            for (auto* c : debugger->getChildren())
                if (auto* l = dynamic_cast<AlertLogListBox*> (c))
                    return l;
            return nullptr;
        }();

        for (int i = 0; i < 300 && log != nullptr && ! log->getLines().contains ("Got reponse: 5"); ++i)
            pumpAndRender();

        return { window };
    }

    /** The about box in service mode over the connected hardware: the
        controller and receiver identified and their serial numbers read from
        the simulator, the RK-4 found, the last firmware event and a transfer
        half way. With the channel dialog opened by the box's own button.
    */
    ViewHarness::Windows openAbout (ViewHarness& harness, bool withChannelDialog)
    {
        harness.simulator.receiver.answerSerialNumbers (12345, 0x4b4c0007);
        harness.simulator.plugInRK4();
        harness.simulator.setActiveSensing (true);

        auto& processor = harness.getProcessor();
        auto* status = processor.getGuitarStatus();
        auto* settings = processor.getGlobalSettings();

        auto ready = [settings, status, &processor]
        {
            juce::uint32 lm = 0, pt = 0;
            return status->isControllerAndReceiverConnected() && settings->getLmSerialNumber (lm)
                    && settings->getPtSerialNumber (pt) && processor.getRK4Channel()->firmwareMajor > 0;
        };

        // The hardware's answers reach the models through the block
        // processing. The serial number is read again once the link is
        // complete, so it counts only when it stays read for a while.
        juce::AudioBuffer<float> audio (2, 64);

        for (int i = 0, readyFor = 0; i < 1500 && readyFor < 100; ++i)
        {
            harness.devices.waitUntilDelivered();
            juce::MidiBuffer midi;
            processor.processBlock (audio, midi, false);
            ViewHarness::pump (10);
            readyFor = ready() ? readyFor + 1 : 0;
        }

        harness.presenter.ctrlHeld = true;
        auto* about = new AboutComponent (&processor);
        harness.presenter.ctrlHeld = false;

        about->statusChanged (18, 30);
        about->progressChanged (0.456);
        ViewHarness::pump (50);

        auto* window = launchDialogWindow ("About Korvelline Utility Host", juce::Colour (0xff555555), nullptr,
                                           about, true, 0, false);
        window->setTopLeftPosition (60, 60);

        if (withChannelDialog)
        {
            about->getChannelButton().triggerClick();
            ViewHarness::pump (100);
        }

        return { window };
    }

    /** Hardware slots whose stored patches differ from the simulated
        device's, read back through the play model: four renamed on the
        device and slot 238 with twelve differing properties. Made once per
        harness. The replies are read by blocks run here, under the
        processor's callback lock as the audio model's idle blocks are.
    */
    bool prepareDifferingSlots (ViewHarness& harness)
    {
        auto& processor = harness.getProcessor();
        const juce::Array<int> slots { 5, 17, 42, 120, 238 };

        auto step = [&harness, &processor]
        {
            harness.devices.waitUntilDelivered();
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;

            {
                const juce::ScopedLock sl (processor.getCallbackLock());
                processor.processBlock (buffer, midi, false);
            }

            ViewHarness::pump (5);
        };

        // The controller's link carries the patch replies.
        harness.simulator.setActiveSensing (true);

        for (int i = 0; i < 300 && ! processor.getGuitarStatus()->isLinkActive(); ++i)
            step();

        if (auto* done = PatchPersistence::getInstance()->getPatchInHardwareSlot (238))
            if (! done->getEditState().hasNoPendingChanges())
                return true;

        const char* names[] = { "Clean Lead", "Pad Strings", "Organ Split", "Brass Stab" };

        for (int i = 0; i < 4; ++i)
        {
            HardwarePatchDifferences::storeInHardwareSlot (names[i], slots[i]);
            HardwarePatchDifferences::offerDeviceVersion (harness.simulator, slots[i], juce::String (names[i]) + " 2", nullptr);
        }

        HardwarePatchDifferences::storeInHardwareSlot ("Mine", 238);
        HardwarePatchDifferences::offerDeviceVersion (harness.simulator, 238, "Solo", HardwarePatchDifferences::changeElevenValues);

        return HardwarePatchDifferences::readBack (processor, slots, step);
    }

    /** The opener of a patch table view: hands the views the processor's
        context, lends the sync view its undo manager and keeps the view,
        which its window does not own.
    */
    class TableViewOwner : public juce::Component,
                           public KVCommandClient
    {
    public:
        explicit TableViewOwner (KVContext& context)        { setContext (&context); }

        void handleCommand (juce::String, juce::String) override {}

        juce::UndoManager undoManager;
        std::unique_ptr<juce::Component> view;
    };

    ViewHarness::Windows showTableView (TableViewOwner* owner, const juce::String& title)
    {
        auto* window = launchDialogWindow (title, juce::Colour (0xff555555), nullptr, owner->view.get(), false, 0, false);
        window->setResizable (true, true);
        window->setTopLeftPosition (60, 60);
        return { window, owner };
    }

    /** The sync view with its choices: slot 6 kept from the computer, the
        others from the device, slot 239 with one property kept from the
        computer; the second row selected. With diff, the difference view of
        slot 239 opened by a double click, two rows chosen "Previous".
    */
    ViewHarness::Windows openPatchSync (ViewHarness& harness, bool diff)
    {
        if (! prepareDifferingSlots (harness))
            return {};

        auto* owner = new TableViewOwner (harness.getProcessor());
        auto* sync = new PatchSyncComponent (owner, &owner->undoManager);
        owner->view.reset (sync);

        sync->menuItemSelected (4, 0);
        sync->chooseRow (0, false);
        sync->getRowPatch (4)->getEditState().getPendingChange (2)->selected = false;
        sync->getTable().selectRow (1);

        auto windows = showTableView (owner, "RK-4 Patch Sync");

        if (diff)
        {
            sync->openDiffView (4);

            if (auto* diffView = sync->getOpenDiffView())
            {
                diffView->chooseRow (1, false);
                diffView->chooseRow (5, false);
            }
        }

        return windows;
    }

    /** The properties of slot 239's patch after the device's values were taken over. */
    ViewHarness::Windows openPatchProperties (ViewHarness& harness)
    {
        if (! prepareDifferingSlots (harness))
            return {};

        auto* patch = PatchPersistence::getInstance()->getPatchInHardwareSlot (238);
        patch->getEditState().applyPendingPropertyChanges();

        auto* owner = new TableViewOwner (harness.getProcessor());
        owner->view = std::make_unique<PatchPropertiesComponent> (harness.getProcessor().getPlayModel(), owner, patch);
        return showTableView (owner, "RK-4 Patch Properties");
    }
}

namespace
{
    /** The plug-in manager of the instrument slots after a real scan, through
        its folder question, of a folder with both test instruments and a
        junk module that the scan blacklists; the VST3 pass finds the VST3
        synth in a ".vst3" folder of a home folder of its own. With the
        folder question over it, showing that folder and the ".vst3" one.
    */
    ViewHarness::Windows openPluginManager (ViewHarness& harness, bool withFolderQuestion)
    {
        auto& settings = *AppSettings::getInstance();
        // Short paths, so that the failed file's row has room for its note.
        const juce::File dataRoot (juce::SystemStats::getEnvironmentVariable ("KORVELLINE_DATA_ROOT", {}));
        const auto folder = dataRoot.getChildFile ("vst");
        const auto home = dataRoot.getChildFile ("home");
        folder.createDirectory();
        home.getChildFile (".vst3").createDirectory();
        testVst3Bundle().createSymbolicLink (home.getChildFile (".vst3/KVTestSynth.vst3"), true);
        testVst2Module().createSymbolicLink (folder.getChildFile ("KVTestSynth.so"), true);
        testPlainVst2Module().createSymbolicLink (folder.getChildFile ("KVPlainSynth.so"), true);
        folder.getChildFile ("KVJunk.so").replaceWithText ("not a plug-in at all");
        settings.setValue (AppSettings::getLastPluginScanPathKey(), folder.getFullPathName());

        auto* manager = new PluginSelectionComponent (nullptr, &harness.getProcessor(),
                                                      PluginSelectionComponent::instrumentList);

        const juce::String savedHome (std::getenv ("HOME"));
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        harness.presenter.answerWith ("Scan");
        manager->chooseFoldersAndScan (settings.getFormat (0), true, true, nullptr, nullptr);
        setenv ("HOME", savedHome.toRawUTF8(), 1);

        manager->getListBox().selectRow (1);
        auto* window = launchDialogWindow ("Sound 1 - Instrument Plugins", juce::Colour (0xff555555), nullptr,
                                           manager, true, 100, false);
        window->setTopLeftPosition (60, 60);

        if (! withFolderQuestion)
            return { window };

        /** The folder question as the framework's alert shows it, kept open
            without waiting for an answer.
        */
        struct ShownFolderQuestion : juce::Component
        {
            ShownFolderQuestion (ViewHarness& h, const juce::FileSearchPath& folders) : folderQuestion (folders)
            {
                for (auto* child : folderQuestion.folderList.getChildren())
                    if (auto* list = dynamic_cast<juce::ListBox*> (child))
                        list->selectRow (0);

                UserPresenter::install (nullptr);
                shown = UserPresenter::get().open (folderQuestion.question, [] (int) {});
                UserPresenter::install (&h.presenter);
            }

            PluginSelectionComponent::FolderQuestion folderQuestion;

            // Declared last, so it is dismissed first: the alert window lets go
            // of the question's panel before the panel is deleted.
            std::unique_ptr<UserPresenter::OpenQuestion> shown;
        };

        auto folders = PluginSelectionComponent::getFoldersToOffer (settings, *settings.getFormat (0));
        folders.add (home.getChildFile (".vst3"));
        return { window, new ShownFolderQuestion (harness, folders) };
    }

    //==============================================================================
    // The performance view, connected, on a patch that holds the test synth.

    /** Plays the test audio device's blocks every 20 ms, as a sound card would. */
    class DeviceBlocks : private juce::Timer
    {
    public:
        explicit DeviceBlocks (AudioModel& m) : model (m)   { startTimer (20); }
        ~DeviceBlocks() override                            { stopTimer(); }

    private:
        void timerCallback() override
        {
            if (auto* device = dynamic_cast<TestAudioDevice*> (model.getDeviceManager().getCurrentAudioDevice()))
                device->render (1);
        }

        AudioModel& model;
    };

    /** The view's window, which also keeps the hardware talking while it is open. */
    class PerformanceWindow : public juce::DocumentWindow
    {
    public:
        PerformanceWindow (ViewHarness& harness, AudioModel& model)
            : juce::DocumentWindow ("Korvelline Utility Host", juce::Colours::black, 0),
              blocks (model), playing (harness.simulator, -1)
        {
            view = new PerformanceComponent (model);
            setContentOwned (view, true);
            setTopLeftPosition (20, 20);
            setVisible (true);
        }

        PerformanceComponent* view = nullptr;

    private:
        DeviceBlocks blocks;
        SimulatedPlaying playing;
    };

    ViewHarness::Windows openPerformance (ViewHarness& harness, bool withAlert)
    {
        auto& model = harness.useAudioModel();
        auto& processor = *model.getProcessor();
        auto* playModel = processor.getPlayModel();

        // The test synth as a scan finds it, known to the settings.
        juce::OwnedArray<juce::PluginDescription> found;
        if (auto* vst3 = AppSettings::getInstance()->getFormat (1))
            vst3->findAllTypesForFile (found, testVst3Bundle().getFullPathName());

        if (! found.isEmpty())
            AppSettings::getInstance()->addScannedPlugin (*found[0]);

        bringUpController (harness);
        connectedFootController (harness);

        for (int i = 0; i < 500 && playModel->getCurrentPatchGraph() == nullptr; ++i)
            pumpWithAudio (harness, 10);

        if (auto* patch = playModel->getCurrentPatch(); patch != nullptr && ! found.isEmpty())
            playModel->setPlugin (patch, Patch::sound1Slot, found[0]);

        AppSettings::getInstance()->getUserSettings()->setValue ("showLargePatchName", true);

        auto* window = new PerformanceWindow (harness, model);
        ViewHarness::pump (300);

        if (withAlert)
        {
            processor.showProgressAlert ("Getting patches from the Korvelline Controller", "Please wait..", "Cancel",
                                         "cancelPatchDownload", juce::Colour (0xff008000), 240);
            ViewHarness::pump (100);
            processor.setAlertProgress (120);
        }

        processor.setStatusText ("Connected to the Korvelline Controller");
        return { window };
    }

    /** The performance view with its Window menu open, as a click on the
        menu bar opens it.
    */
    ViewHarness::Windows openPerformanceMenu (ViewHarness& harness, int menuIndex)
    {
        auto windows = openPerformance (harness, false);

        if (auto* window = dynamic_cast<juce::DocumentWindow*> (windows.getFirst().getComponent()))
            for (auto* child : window->getContentComponent()->getChildren())
                if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (child))
                    bar->showMenu (menuIndex);

        ViewHarness::pump (300);
        return windows;
    }

    /** The preferences with the Debug menu (Ctrl held as it is made), over
        the audio model's processor linked to the simulated receiver: the
        guitar's globals as the receiver answered their writes (bend range 7,
        tune base -12, hand position on, global bend range, drop-D tuning)
        and an outboard synth output chosen.
    */
    ViewHarness::Windows openPreferences (ViewHarness& harness)
    {
        auto& model = harness.useAudioModel();
        auto& processor = *model.getProcessor();
        auto* globals = processor.getGlobalSettings();

        if (harness.devices.findOutput ("Outboard Synth") == nullptr)
            harness.devices.addOutput ("Outboard Synth");

        processor.getHardwareSynthChannel()->setOutputDevice ("Outboard Synth");

        // The processor takes the receiver's reports once the controller is linked.
        harness.simulator.receiver.setIdentities ({ { 0, 2, 1, 88, 1, 0 }, { 16, 1, 2, 82, 1, 0 } });
        harness.simulator.setActiveSensing (true);

        auto* status = processor.getGuitarStatus();
        for (int i = 0; i < 800 && status->getConnectionState() != GuitarStatus::linkUpWithController; ++i)
            pumpWithAudio (harness, 10);

        // After the link's own read-back of the globals, which would
        // overwrite the values written meanwhile.
        for (int i = 0; i < 300 && globals->isTimerRunning (GlobalSettings::globalsReadTimer); ++i)
            pumpWithAudio (harness, 10);

        pumpWithAudio (harness, 500);

        // Written as the user would; the receiver answers each write with
        // the value it took, and that answer is what the panel shows.
        globals->setBendRange (7);
        globals->setTuneBase (-12);
        globals->setHandPosition (1);
        globals->setEnablePatchBendRange (0);
        globals->setOpenTuningLowE (-2);

        auto reported = [globals]
        {
            auto is = [globals] (GlobalSettings::Global which, int value)
            {
                auto& v = globals->getGlobal (which);
                return v.isValid() && v.getValue() == value;
            };

            return is (GlobalSettings::bendRange, 7) && is (GlobalSettings::tuneBase, -12)
                    && is (GlobalSettings::handPosition, 1) && is (GlobalSettings::enablePatchBendRange, 0)
                    && is (GlobalSettings::openTuningLowE, -2);
        };

        for (int i = 0; i < 1000 && ! reported(); ++i)
            pumpWithAudio (harness, 10);

        harness.presenter.ctrlHeld = true;
        auto* prefs = new PrefsComponent (&processor, model);
        harness.presenter.ctrlHeld = false;

        auto* window = launchDialogWindow ("Preferences", juce::Colour (0xff555555), nullptr, prefs, true, 3, false);
        window->setTopLeftPosition (60, 60);
        return { window };
    }

    /** The small library of the library-view tests, once per harness run,
        with the play model on that entry of that list.
    */
    PlayModel& playLibraryEntry (ViewHarness& harness, int listType, int entry)
    {
        auto& store = *PatchPersistence::getInstance();

        if (store.findUserList ("Live Set") == nullptr)
            LibrarySeed::fill();

        auto& playModel = *harness.getProcessor().getPlayModel();
        store.setClientData (playModel.getStoreClient(), { listType, -1, entry });
        playModel.setCurrentPatch (entry);
        return playModel;
    }

    /** The patch list box base over two lists: the master list, highlighted,
        its current row (the red-named "Drone") selected and marked, and the
        user patches, which are not the current list.
    */
    struct ListBoxesPreview : juce::Component
    {
        explicit ListBoxesPreview (KVAudioProcessor& processor)
            : master (&processor, masterListType, processor.getPlayModel()->masterListBroadcaster),
              user (&processor, favoritesListType, processor.getPlayModel()->userPatchesBroadcaster)
        {
            setSize (630, 544);
            master.setTopLeftPosition (10, 10);
            master.addToParent (*this);
            master.setHighlighted (true);
            user.setTopLeftPosition (320, 10);
            user.addToParent (*this);
        }

        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colour (0xff303030)); }

        PatchRowListBox master, user;
    };

    juce::DialogWindow* openListBoxes (ViewHarness& harness)
    {
        auto& playModel = playLibraryEntry (harness, masterListType, 0);
        const int drone = playModel.getList (masterListType)->indexOf ("Drone");
        playLibraryEntry (harness, masterListType, juce::jmax (0, drone));

        auto* window = launchDialogWindow ("Master List", juce::Colour (0xff555555), nullptr,
                                           new ListBoxesPreview (harness.getProcessor()), true, 0, false);
        window->setTopLeftPosition (60, 60);
        return window;
    }

    /** The factory patches beside the current song "Live Set" with its
        "Remove Patch" button; the song's first entry is current.
    */
    struct SongListsPreview : juce::Component
    {
        explicit SongListsPreview (KVAudioProcessor& processor)
            : factory (&processor, "Factory"), song (&processor, "Song")
        {
            setSize (630, 544);
            factory.setTopLeftPosition (10, 10);
            factory.addToParent (*this);
            song.setTopLeftPosition (320, 10);
            song.addToParent (*this);
            song.refresh();
        }

        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colour (0xff303030)); }

        FactoryPatchListBox factory;
        PatchListBox song;
    };

    juce::DialogWindow* openSongLists (ViewHarness& harness)
    {
        auto& playModel = playLibraryEntry (harness, favoritesListType, 0);
        auto& store = *PatchPersistence::getInstance();
        const int liveSet = store.getUserLists().indexOf (store.findUserList ("Live Set"));
        store.setClientData (playModel.getStoreClient(), { songListType, liveSet, 0 });
        playModel.setCurrentPatch (0);

        auto* window = launchDialogWindow ("Songs", juce::Colour (0xff555555), nullptr,
                                           new SongListsPreview (harness.getProcessor()), true, 0, false);
        window->setTopLeftPosition (60, 60);
        return window;
    }

    /** The user patches beside the hardware patch list, as the patch manager
        holds them, with "Bass Pad" current and the red-named "Drone". Linked
        to the simulated controller, a user patch hovers over slot 17 of the
        hardware list; without the link the hardware list is greyed.
    */
    struct DragCopyListsPreview : juce::Component,
                                  juce::DragAndDropContainer
    {
        explicit DragCopyListsPreview (KVAudioProcessor& processor)
            : user (nullptr, &processor, 524, "User Patches"),
              hardware (nullptr, &processor, "Hardware Patches")
        {
            setSize (630, 544);
            user.setTopLeftPosition (10, 10);
            addAndMakeVisible (user);
            hardware.setTopLeftPosition (320, 10);
            addAndMakeVisible (hardware);
            user.listPlaced();
            hardware.listPlaced();

            if (hardware.isListEnabled())
            {
                const auto over = hardware.getRowPosition (17, true).getCentre();
                hardware.scrollToEnsureRowIsOnscreen (17);
                hardware.itemDragMove ({ "Alpha Lead", &user, over });
            }
        }

        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colour (0xff303030)); }

        FavoritesListBox user;
        RK4PatchListBox hardware;
        std::unique_ptr<BlockRunner> blocks;   ///< keeps the link up while shown
    };

    juce::DialogWindow* openDragCopyLists (ViewHarness& harness, bool linked)
    {
        playLibraryEntry (harness, favoritesListType, 1);

        if (linked)
            bringUpController (harness);

        auto* preview = new DragCopyListsPreview (harness.getProcessor());

        if (linked)
            preview->blocks = std::make_unique<BlockRunner> (harness.getProcessor());

        auto* window = launchDialogWindow ("Patches", juce::Colour (0xff555555), nullptr, preview, true, 0, false);
        window->setTopLeftPosition (60, 60);
        return window;
    }

    /** "New Song" as the song list opens it, or "Save User Patch" over the
        user patch "Bass Pad", each centred over the list boxes.
    */
    ViewHarness::Windows openSaveDialog (ViewHarness& harness, bool song)
    {
        auto* lists = openListBoxes (harness);
        auto& playModel = playLibraryEntry (harness, favoritesListType, 1);
        juce::Component* content = song ? static_cast<juce::Component*> (new SongSaveComponent (&playModel, "New Song #1"))
                                        : new PatchSaveComponent (&playModel);

        auto* window = launchDialogWindow (song ? "New Song" : "Save User Patch", juce::Colour (0xff555555),
                                           lists->getContentComponent(), content, true, 0, false);
        return { window, lists };
    }
}

namespace
{
    /** The songs or the patches window as a person opens it: the performance
        view's "Songs" or "Software Patches" command, with the small library
        in the store and the song "Live Set" current (its first entry plays).
    */
    ViewHarness::Windows openLibraryWindow (ViewHarness& harness, juce::CommandID command)
    {
        auto windows = openPerformance (harness, false);
        auto* performance = dynamic_cast<PerformanceWindow*> (windows.getFirst().getComponent());

        auto& playModel = playLibraryEntry (harness, favoritesListType, 0);
        auto& store = *PatchPersistence::getInstance();
        const int liveSet = store.getUserLists().indexOf (store.findUserList ("Live Set"));
        store.setClientData (playModel.getStoreClient(), { songListType, liveSet, 0 });
        playModel.setCurrentPatch (0);
        store.notifyCurrentListChanged();
        ViewHarness::pump (200);

        if (performance != nullptr && performance->view != nullptr)
            performance->view->getCommandManager()->invokeDirectly (command, false);

        ViewHarness::pump (300);
        return windows;
    }

    /** The songs tree with its two songs, "Live Set" opened, beside the
        library tree with the factory library and the installed "Studio Kit",
        whose second patch is current; the window runs the rows' drags.
    */
    struct TreesPreview : juce::Component, juce::DragAndDropContainer
    {
        explicit TreesPreview (KVAudioProcessor& processor)
            : songs (&processor, "Songs"), libraries (&processor, "Libraries")
        {
            setSize (630, 554);
            songs.setTopLeftPosition (10, 10);
            songs.addToParent (*this);

            libraries.getFrame().setTopLeftPosition (320, 10);
            addAndMakeVisible (libraries.getFrame());
            libraries.setTopLeftPosition (324, 14);
            addAndMakeVisible (libraries);
        }

        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colour (0xff303030)); }

        SongsTreeView songs;
        LibraryTreeView libraries;
    };

    juce::DialogWindow* openTrees (ViewHarness& harness)
    {
        auto& playModel = playLibraryEntry (harness, favoritesListType, 0);
        auto& store = *PatchPersistence::getInstance();
        store.fillLibraryFromFactoryList ("Factory Patches");

        if (auto* studio = store.createLibrary ("Studio Kit"))
            for (auto& name : LibrarySeed::userPatchNames())
                studio->add (name, false);

        const int studio = store.getLibraryLists().indexOf (store.findLibrary ("Studio Kit"));
        store.findUserList ("Live Set")->setOpen (true);
        store.setClientData (playModel.getStoreClient(), { libraryListType, studio, 1 });
        playModel.setCurrentPatch (1);

        auto* window = launchDialogWindow ("Songs and Libraries", juce::Colour (0xff555555), nullptr,
                                           new TreesPreview (harness.getProcessor()), true, 0, false);
        window->setTopLeftPosition (60, 60);
        return window;
    }
}

namespace
{
    /** The performance view with "Save As New Patch" open over it, chosen
        with the view's key (Ctrl+Shift+S) over the current patch.
    */
    ViewHarness::Windows openSaveAsNewPatch (ViewHarness& harness)
    {
        auto windows = openPerformance (harness, false);

        if (auto* window = dynamic_cast<PerformanceWindow*> (windows.getFirst().getComponent()))
            window->view->getCommandManager()->getKeyMappings()->keyPressed (
                juce::KeyPress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0),
                window->view);

        ViewHarness::pump (200);
        return windows;
    }

    /** The play model on the second entry of the seeded song "Live Set". */
    void playSongEntry (ViewHarness& harness)
    {
        auto& playModel = playLibraryEntry (harness, favoritesListType, 0);
        auto& store = *PatchPersistence::getInstance();
        const int liveSet = store.getUserLists().indexOf (store.findUserList ("Live Set"));
        store.setClientData (playModel.getStoreClient(), { songListType, liveSet, 1 });
        playModel.setCurrentPatch (1);
    }

    /** The performance view with a song entry current in its patch readout. */
    ViewHarness::Windows openPerformanceOnSong (ViewHarness& harness)
    {
        auto windows = openPerformance (harness, false);
        playSongEntry (harness);
        ViewHarness::pump (300);
        return windows;
    }

    /** The patch readout alone on a song entry: at the performance view's
        right panel (226 x 337) and at the panel picture's width (340 x 262).
    */
    struct PatchReadoutPreview : juce::Component
    {
        explicit PatchReadoutPreview (KVAudioProcessor& processor)
            : narrow (processor), wide (processor)
        {
            setSize (600, 357);
            narrow.setBounds (10, 10, 226, 337);
            wide.setBounds (250, 10, 340, 262);
            addAndMakeVisible (narrow);
            addAndMakeVisible (wide);
        }

        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colour (0xff303030)); }

        PatchReadout narrow, wide;
    };

    juce::DialogWindow* openPatchReadout (ViewHarness& harness)
    {
        playSongEntry (harness);
        auto* window = launchDialogWindow ("Patch Readout", juce::Colour (0xff555555), nullptr,
                                           new PatchReadoutPreview (harness.getProcessor()), true, 0, false);
        window->setTopLeftPosition (60, 60);
        return window;
    }

    /** The set renamer as the hardware patch manager would show it (no menu
        offers it yet, so it answers nobody here).
    */
    juce::DialogWindow* openSetRenamer (ViewHarness&)
    {
        auto* window = launchDialogWindow ("RK-4 Patches Renamer", juce::Colour (0xff555555), nullptr,
                                           new RenamePatchesInSetComponent (nullptr), true, 0, false);
        window->setTopLeftPosition (60, 60);
        return window;
    }

    /** The hardware patch manager as Ctrl+1 opens it over the performance
        view connected to the simulated controller: the small library in the
        store, hardware slot 1 ("HW Two") playing, the factory library open in
        the tree and the large name shown.
    */
    ViewHarness::Windows openPatchManager (ViewHarness& harness)
    {
        auto windows = openPerformance (harness, false);
        auto* performance = dynamic_cast<PerformanceWindow*> (windows.getFirst().getComponent());

        playLibraryEntry (harness, rk4ListType, 1);
        ViewHarness::pump (200);

        auto& store = *PatchPersistence::getInstance();
        if (auto* factory = store.findLibrary ("Factory Patches"))
            factory->setOpen (true);

        AppSettings::getInstance()->getUserSettings()->setValue ("showLargePatchNamePatches", true);

        if (performance != nullptr && performance->view != nullptr)
            performance->view->getCommandManager()->invokeDirectly (PerformanceComponent::patchesCmd, false);

        ViewHarness::pump (300);
        return windows;
    }
}

KVAudioProcessor& ViewHarness::getProcessor()
{
    return audioModel != nullptr ? *audioModel->getProcessor() : *processor;
}

AudioModel& ViewHarness::useAudioModel()
{
    if (audioModel == nullptr)
    {
        // One processor at a time: the process holds the instance lock once.
        processor = nullptr;

        AudioDeviceTypeSource::install ([]
        {
            auto type = std::make_unique<TestAudioDeviceType> (juce::StringArray { "Test Device", "Second Device" });
            type->outputChannelNames = { "Output 1", "Output 2", "Output 3", "Output 4",
                                         "Output 5", "Output 6", "Output 7", "Output 8" };
            type->inputChannelNames = { "Input 1", "Input 2", "Input 3", "Input 4" };

            std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
            types.push_back (std::move (type));
            return types;
        });

        audioModel = std::make_unique<AudioModel>();
    }

    return *audioModel;
}

namespace
{
    //==============================================================================
    // The encoder parameters and the plug-in window, over the current patch
    // the simulated hardware selected (the hardware synth in sound 1).

    /** Sound 1's panel and the pedal panel side by side on the performance view's grey. */
    struct EncoderParamsPreview : juce::Component
    {
        EncoderParamsPreview (ViewHarness& harness, Patch& patch)
            : blocks (harness.getProcessor()),
              sound1 (1, &patch, &harness.getProcessor()),
              pedal (0, &patch, &harness.getProcessor())
        {
            addAndMakeVisible (sound1);
            addAndMakeVisible (pedal);
            sound1.setTopLeftPosition (30, 30);
            pedal.setTopLeftPosition (sound1.getRight() + 30, 30);
            setSize (pedal.getRight() + 30, juce::jmax (sound1.getBottom(), pedal.getBottom()) + 30);
        }

        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colour (0xff303030)); }

        BlockRunner blocks;
        EncoderParamsComponent sound1, pedal;
    };

    /** The current patch once the controller is up and the hardware's patch is selected. */
    Patch* connectedCurrentPatch (ViewHarness& harness)
    {
        bringUpController (harness);
        fillStatus (harness);
        return harness.getProcessor().getPlayModel()->getCurrentPatch();
    }

    /** With silent, the hardware stops answering and the link drops before the view opens. */
    ViewHarness::Windows openEncoderParams (ViewHarness& harness, bool silent)
    {
        auto* patch = connectedCurrentPatch (harness);
        if (patch == nullptr)
            return {};

        if (silent)
        {
            BlockRunner blocks (harness.getProcessor());
            harness.simulator.setActiveSensing (false);
            harness.simulator.receiver.setSilent (true);

            auto* status = harness.getProcessor().getGuitarStatus();
            for (int i = 0; i < 400 && status->isLinkActive(); ++i)
                ViewHarness::pump (10);
        }

        return openPreview ("Encoder parameters", new EncoderParamsPreview (harness, *patch));
    }

    /** Sound 1's plug-in window: the panel beside the hardware synth's editor. */
    ViewHarness::Windows openPluginWindow (ViewHarness& harness)
    {
        harness.useAudioModel();
        auto* patch = connectedCurrentPatch (harness);
        auto& processor = harness.getProcessor();

        if (patch == nullptr)
            return {};

        // Views shown before may have left another patch current: sound 1
        // gets the hardware synth when it has no plug-in of its own.
        if (! processor.openPluginWindow (Patch::sound1Slot, patch))
        {
            InternalPluginFormat formats;
            processor.getPlayModel()->setPlugin (patch, Patch::sound1Slot,
                                                 formats.getDescription (InternalPluginFormat::hardwareSynth));
            ViewHarness::pump (100);

            if (! processor.openPluginWindow (Patch::sound1Slot, patch))
                return {};
        }

        auto* window = dynamic_cast<juce::Component*> (processor.getPluginWindow());
        return { window };
    }
}


std::vector<std::pair<juce::String, ViewHarness::Opener>>& ViewHarness::views()
{
    static std::vector<std::pair<juce::String, Opener>> table {
        { "dialog-frame",      [] (ViewHarness&) { return openDialogFrame (false); } },
        { "dialog-frame-menu", [] (ViewHarness&) { return openDialogFrame (true); } },
        { "audio-settings",    [] (ViewHarness& h) { return openAudioSettings (h); } },
        { "message-box",       [] (ViewHarness& h) { return openMessageBox (h); } },
        { "rk4-looks",                [] (ViewHarness&) { return openFootControllerLooks (false); } },
        { "rk4-looks-popup",          [] (ViewHarness&) { return openFootControllerLooks (true); } },
        { "calibrate-pedal-capture",  [] (ViewHarness& h) { return openPedalCalibration (h, false); } },
        { "calibrate-pedal-confirm",  [] (ViewHarness& h) { return openPedalCalibration (h, true); } },
        { "readouts-levels",       [] (ViewHarness& h) { return openEncoderReadout (h, true, false); } },
        { "readouts-tuner",        [] (ViewHarness& h) { return openEncoderReadout (h, true, true); } },
        { "readouts-disconnected", [] (ViewHarness& h) { return openEncoderReadout (h, false, false); } },
        { "menu-tree",             [] (ViewHarness& h) { return openMenuTree (h); } },
        { "rk4-configuration",        [] (ViewHarness& h) { return openFootControllerConfiguration (h); } },
        { "faders",            [] (ViewHarness&) { return openPreview ("Faders", new FaderPanelsPreview()); } },
        { "fader-strips",      [] (ViewHarness& h) { return openPreview ("Fader strips", new FaderStripsPreview (h.getProcessor())); } },
        { "plugin-strips",     [] (ViewHarness& h) { return openPreview ("Plug-in strips", new PluginStripsPreview (h.getProcessor())); } },
        { "controller-debugger", [] (ViewHarness& h) { return openControllerDebugger (h); } },
        { "about-service",     [] (ViewHarness& h) { return openAbout (h, false); } },
        { "about-channel",     [] (ViewHarness& h) { return openAbout (h, true); } },
        { "patch-sync",        [] (ViewHarness& h) { return openPatchSync (h, false); } },
        { "patch-diff",        [] (ViewHarness& h) { return openPatchSync (h, true); } },
        { "patch-properties",  [] (ViewHarness& h) { return openPatchProperties (h); } },
        { "encoder-params",         [] (ViewHarness& h) { return openEncoderParams (h, false); } },
        { "encoder-params-covered", [] (ViewHarness& h) { return openEncoderParams (h, true); } },
        { "plugin-window",          [] (ViewHarness& h) { return openPluginWindow (h); } },
        { "fretboard-fender",   [] (ViewHarness& h) { return openFretboard (h, "fender"); } },
        { "fretboard-lespaul",  [] (ViewHarness& h) { return openFretboard (h, "lespaul"); } },
        { "fretboard-maple",    [] (ViewHarness& h) { return openFretboard (h, "maple"); } },
        { "sound-slot-buttons", [] (ViewHarness& h) { return openSoundSlotButtons (h); } },
        { "plugin-manager",    [] (ViewHarness& h) { return openPluginManager (h, false); } },
        { "plugin-folders",    [] (ViewHarness& h) { return openPluginManager (h, true); } },
        { "performance",       [] (ViewHarness& h) { return openPerformance (h, false); } },
        { "performance-alert", [] (ViewHarness& h) { return openPerformance (h, true); } },
        { "performance-window-menu", [] (ViewHarness& h) { return openPerformanceMenu (h, 3); } },
        { "preferences-debug", [] (ViewHarness& h) { return openPreferences (h); } },
        { "list-boxes",        [] (ViewHarness& h) { return ViewHarness::Windows { openListBoxes (h) }; } },
        { "song-lists",        [] (ViewHarness& h) { return ViewHarness::Windows { openSongLists (h) }; } },
        { "library-trees",     [] (ViewHarness& h) { return ViewHarness::Windows { openTrees (h) }; } },
        { "save-song",         [] (ViewHarness& h) { return openSaveDialog (h, true); } },
        { "save-patch",        [] (ViewHarness& h) { return openSaveDialog (h, false); } },
        { "save-as-new-patch", [] (ViewHarness& h) { return openSaveAsNewPatch (h); } },
        { "rename-patches-in-set", [] (ViewHarness& h) { return ViewHarness::Windows { openSetRenamer (h) }; } },
        { "performance-song",  [] (ViewHarness& h) { return openPerformanceOnSong (h); } },
        { "patch-readout",     [] (ViewHarness& h) { return ViewHarness::Windows { openPatchReadout (h) }; } },
        { "songs",             [] (ViewHarness& h) { return openLibraryWindow (h, PerformanceComponent::songsCmd); } },
        { "patches",           [] (ViewHarness& h) { return openLibraryWindow (h, PerformanceComponent::softwarePatchesCmd); } },
        { "drag-copy-lists",              [] (ViewHarness& h) { return ViewHarness::Windows { openDragCopyLists (h, true) }; } },
        { "drag-copy-lists-disconnected", [] (ViewHarness& h) { return ViewHarness::Windows { openDragCopyLists (h, false) }; } },
        { "patch-manager",     [] (ViewHarness& h) { return openPatchManager (h); } },
    };

    return table;
}

juce::StringArray ViewHarness::getViewNames()
{
    juce::StringArray names;
    for (auto& v : views())
        names.add (v.first);
    return names;
}

ViewHarness::ViewHarness()
{
    root = DataRoot::enter();
    simulator.plugInReceiver();
    processor = std::make_unique<KVAudioProcessor> (nullptr);

    for (int i = 0; i < 300 && ! processor->getCommandChannel()->isConnected(); ++i)
        pump (10);
}

ViewHarness::~ViewHarness()
{
    close();
    processor = nullptr;

    if (audioModel != nullptr)
    {
        audioModel = nullptr;
        AudioDeviceTypeSource::install ({});
    }

    PatchPersistence::deleteInstance();
    DataRoot::leave (root);
}

bool ViewHarness::open (const juce::String& name)
{
    close();

    for (auto& v : views())
    {
        if (v.first == name)
        {
            openWindows = v.second (*this);
            pump (200);
            return true;
        }
    }

    return false;
}

void ViewHarness::close()
{
    juce::PopupMenu::dismissAllActiveMenus();

    for (auto& w : openWindows)
        delete w.getComponent();

    openWindows.clear();
    pump (50);
}

juce::Image ViewHarness::shootDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Rectangle<int> area;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->isVisible())
            area = area.isEmpty() ? c->getScreenBounds() : area.getUnion (c->getScreenBounds());

    if (area.isEmpty())
        return {};

    juce::Image shot (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (shot);
    g.fillAll (juce::Colours::black);

    // Desktop order is back to front.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);
        if (! c->isVisible())
            continue;

        auto snapshot = c->createComponentSnapshot (c->getLocalBounds(), true, 1.0f);
        g.drawImageAt (snapshot, c->getScreenX() - area.getX(), c->getScreenY() - area.getY());
    }

    return shot;
}

void ViewHarness::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
