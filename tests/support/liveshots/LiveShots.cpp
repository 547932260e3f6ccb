// Usage: kv_live_shots <output folder>
// Runs the main window's live interface against the simulated receiver and
// controller and saves one PNG per state.
#include "support/LiveInterfaceRig.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "ui/main/MainComponent.h"
#include "ui/main/PanelFrame.h"
#include "ui/main/PanelSettings.h"
#include "ui/main/PanelTuner.h"
#include "device/models/HardwareParameters.h"

#include <iostream>

namespace
{
    // JUCE counts the process as a standalone application whenever createInstance is set, so it is
    // the function's address that matters; there is no application object to return.
    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    class ShotWindow : public juce::DocumentWindow
    {
    public:
        // The content stays the caller's and must outlive the window or be cleared from it first.
        // With a native title bar JUCE reserves no border or title area inside the component, so
        // the content fills w by h and a snapshot of the window shows no decoration.
        ShotWindow (juce::Component& content, int w, int h)
            : juce::DocumentWindow ("Korvelline Utility", juce::Colour (0xff555555), 0, true)
        {
            setUsingNativeTitleBar (true);
            setContentNonOwned (&content, false);
            setSize (w, h);
            setTopLeftPosition (40, 40);
            setVisible (true);
        }

        // The window lives as long as its enclosing block; JUCE's default handler would assert.
        void closeButtonPressed() override {}
    };

    /** A frame as the panels build it, with one info button. */
    class FramePreview : public PanelFrame
    {
    public:
        explicit FramePreview (KVContext& c) : PanelFrame (c, "BG_Main_black_full.svg", true)
        {
            addInfoButton ("btnChannelModeInfo", 52, "overlay_AboutScreen.svg");
            finishFrame();
        }
    };

    // Delivers pending messages first, so a change sent just before the call shows in the picture.
    // The scale of 1 makes the PNG as many pixels as the component, whatever the display. Callers
    // fold the result in with &=, which does not short-circuit, so one failed shot still lets the
    // later ones run.
    bool save (juce::Component& c, const juce::File& file)
    {
        LiveInterfaceRig::pump (150);
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        // FileOutputStream appends to an existing file, so a PNG left from an earlier run has to
        // go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        const bool ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
        std::cout << file.getFullPathName() << (ok ? "" : " (failed)") << std::endl;
        return ok;
    }

    // Searches batteryPercent backwards: tries the raw reports 0 to 127 and returns the lowest
    // whose percentage is wanted. With no match it returns 0, which a caller can't tell from a
    // match at 0.
    int firstReport (std::function<bool (int)> wanted)
    {
        for (int r = 0; r < 128; ++r)
            if (wanted (GuitarStatus::batteryPercent (r)))
                return r;
        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: kv_live_shots <output folder>" << std::endl;
        return 2;
    }

    // Has to be set before the initialiser on the next line starts JUCE up.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // getChildFile returns an absolute argument unchanged, so both relative and absolute folders
    // work.
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    out.createDirectory();
    bool ok = true;

    {
        LiveInterfaceRig rig;
        Patch* edited = nullptr;
        {
            auto patch = std::make_unique<Patch>();
            patch->setStateFileBaseName ("Edited");
            // Ownership leaves with release() on the next line; this plain pointer is written
            // through again for the panel shots, so the patch must stay alive until then.
            edited = patch.get();
            PatchPersistence::getInstance()->addPatchIfNew (patch.release());
            PatchPersistence::getInstance()->getRk4List().putNames ("Edited", 239, false);
        }

        // The receiver is there before the window, as the processor's models are.
        rig.connect();
        MainComponent main (rig.context);
        {
            ShotWindow window (main, 440, 822);
            ok &= save (window, out.getChildFile ("main-no-controller.png"));

            rig.linkController();
            LiveInterfaceRig::pumpUntil ([&] { return main.getConnectionState() == GuitarStatus::linkUpWithController; });
            main.repaint();
            ok &= save (window, out.getChildFile ("main-linked.png"));

            // sendChangeMessage only queues the notice; the pump inside save delivers it. The
            // finished notice below likewise arrives during the next save, before the about
            // picture is drawn.
            rig.context.uploadStarted.sendChangeMessage();
            ok &= save (window, out.getChildFile ("main-initialising.png"));
            rig.context.uploadFinished.sendChangeMessage();

            main.getAboutOverlay().setVisible (true);
            ok &= save (window, out.getChildFile ("main-about.png"));
            main.getAboutOverlay().setVisible (false);

            // Both panels filled from the simulated receiver: the controller's
            // patch settings, the strings' sensitivities and levels, the battery.
            edited->findValue ("polyForPatch")->setValue (1);
            edited->findValue ("bendRangeForPatch")->setValue (7);
            edited->findValue ("pickSensitivity")->setValue (3);
            edited->findSoundValue ("transpose", 1)->setValue (-5);
            edited->findSoundValue ("quantMode", 1)->setValue (1);
            edited->findSoundValue ("dynamicSensitivity", 1)->setValue (6);
            edited->findSoundValue ("dynamicOffset", 1)->setValue (4);

            const int sensitivities[] = { 7, 8, 9, 10, 11, 12 }, levels[] = { 15, 11, 8, 5, 2, 0 };
            for (int s = 0; s < 6; ++s)
            {
                // Both reports carry the string index in the high four bits and the value in the
                // low four, the sensitivity as one less than listed. For s = 1, sensitivity 8 goes
                // out as 16 + 7 = 23 and level 11 as 16 + 11 = 27.
                rig.simulator.receiver.reportParameter (HardwareParameter::EDG_SENS, s * 16 + sensitivities[s] - 1);
                rig.status.setStringLevel (s * 16 + levels[s]);
            }
            rig.simulator.receiver.reportParameter (HardwareParameter::EDG_ENABLE_FRETLIM, 1);
            rig.status.setBatteryFromVoltage (firstReport ([] (int p) { return p >= 60; }));

            rig.context.editedPatchInStep.sendChangeMessage();
            // Waits for both panels, though only one is shown next, because the input panel is
            // shot soon after without another wait.
            LiveInterfaceRig::pumpUntil ([&] { return ! main.getOutputPanel().getFetchOverlay()->isVisible()
                                                      && ! main.getInputPanel().getFetchOverlay()->isVisible(); });
            main.getOutputPanel().repaint();
            ok &= save (window, out.getChildFile ("panel-output.png"));

            // The button is found by its component name, and the cast relies on that child being a
            // Button. triggerClick is asynchronous, so the panel changes only during the pump that
            // follows.
            for (auto* c : main.getChildren())
                if (c->getName() == "btnInput")
                    static_cast<juce::Button*> (c)->triggerClick();
            LiveInterfaceRig::pump (50);
            main.getInputPanel().repaint();
            ok &= save (window, out.getChildFile ("panel-input.png"));

            // Picks the fourth child from the end: with 20 children, index 16. Adding or
            // reordering children in the panel changes which one is shown.
            main.getInputPanel().getChildComponent (main.getInputPanel().getNumChildComponents() - 4)->setVisible (true);
            ok &= save (window, out.getChildFile ("panel-input-info.png"));
            main.getInputPanel().getChildComponent (main.getInputPanel().getNumChildComponents() - 4)->setVisible (false);

            for (auto* c : main.getChildren())
                if (c->getName() == "btnOutput")
                    static_cast<juce::Button*> (c)->triggerClick();
            LiveInterfaceRig::pump (50);

            // One and a half times the first size: 440 x 1.5 = 660 and 822 x 1.5 = 1233, so the
            // proportions stay the same.
            window.setSize (660, 1233);
            ok &= save (window, out.getChildFile ("main-linked-scaled.png"));
            window.clearContentComponent();
        }

        // The panel frame, as the panels will show it inside the main window.
        FramePreview frame (rig.context);
        {
            // The main component's place: black above the panel area.
            struct Host : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); } } host;
            host.setSize (440, 800);
            // 73 + 727 = 800, so the frame reaches the host's bottom edge and leaves the top 73
            // pixels black.
            frame.setBounds (0, 73, 440, 727);
            host.addAndMakeVisible (frame);
            ShotWindow window (host, 440, 800);

            // Panels are built before the link comes up; this one hears the state now.
            rig.status.connectionBroadcaster.sendChangeMessage();
            ok &= save (window, out.getChildFile ("frame-fetching.png"));

            rig.context.editedPatchInStep.sendChangeMessage();
            LiveInterfaceRig::pumpUntil ([&] { return ! frame.getFetchOverlay()->isVisible(); });
            rig.status.setBatteryFromVoltage (firstReport ([] (int p) { return p >= 60; }));
            rig.status.flashMidiTraffic();
            LiveInterfaceRig::pump (50);
            frame.repaint();
            ok &= save (window, out.getChildFile ("frame-live-status.png"));

            // Takes the lowest report that falls within 12 to 20 percent.
            rig.status.setBatteryFromVoltage (firstReport ([] (int p) { return p >= 12 && p <= 20; }));
            LiveInterfaceRig::pump (50);
            ok &= save (window, out.getChildFile ("frame-low-battery.png"));
            window.clearContentComponent();
            // The frame outlives this block's host, so it is detached before the host goes.
            host.removeChildComponent (&frame);
        }

        // The tuner and settings panels, filled from the simulated receiver.
        {
            struct Host : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); } } host;
            host.setSize (440, 800);
            PanelTuner tuner (rig.context);
            PanelSettings settings (rig.context);

            for (auto* panel : { static_cast<PanelFrame*> (&tuner), static_cast<PanelFrame*> (&settings) })
            {
                panel->setBounds (0, 73, 440, 727);
                // Unlike addAndMakeVisible, this leaves the panel hidden; the two share the same
                // bounds and are shown one at a time below.
                host.addChildComponent (*panel);
            }

            ShotWindow window (host, 440, 800);
            rig.status.connectionBroadcaster.sendChangeMessage();

            auto& globals = *rig.globals;
            globals.setTuneBaseFromDevice (99 + 3);
            globals.setOpenTuningLowEFromDevice (88 - 2);   // low E down a whole tone
            globals.setButtonAssignmentUpDownFromDevice (1);
            globals.setButtonAssignmentEnterFromDevice (4);
            globals.setButtonAssignmentExitFromDevice (0);
            // Both serial numbers arrive through the same eight digit parameters, so the mode must
            // be set before each run of digits.
            globals.setSerialNumberMode (GlobalSettings::modePT);
            // Sends hexadecimal digits, highest first: d = 0 shifts by 28 and gives 4, d = 1
            // shifts by 24 and gives 11, d = 7 shifts by 0 and gives 7.
            for (int d = 0; d < 8; ++d)
                globals.handleSerialNumberDigit (HardwareParameter::COMM_SERIALNO1 + d, (int) (0x4b530c07u >> (28 - 4 * d)) & 0x0f);
            globals.setSerialNumberMode (GlobalSettings::modeLM);
            // The literal is decimal but is still split into four-bit digits: 204517 is 0x31ee5,
            // sent as 0, 0, 0, 3, 1, 14, 14, 5.
            for (int d = 0; d < 8; ++d)
                globals.handleSerialNumberDigit (HardwareParameter::COMM_SERIALNO1 + d, (int) (204517u >> (28 - 4 * d)) & 0x0f);
            globals.sendChangeMessage();
            rig.context.footControllerMajor = 1;
            rig.context.footControllerMinor = 12;
            rig.status.setBatteryFromVoltage (firstReport ([] (int p) { return p >= 60; }));

            tuner.setVisible (true);
            // The first number is 67 plus the semitones above C, 9 for A and 4 for E. The second
            // is the tuning, where 64 is in tune and 58 lies six steps below.
            const std::pair<int, int> notes[] = { { 67 + 9, 58 }, { 67 + 4, 64 } };   // A a little flat, then E in tune
            const char* names[] = { "tuner-flat.png", "tuner-in-tune.png" };

            for (int i = 0; i < 2; ++i)
            {
                // Unlike the globals set directly above, the notes travel as MIDI from the
                // simulated receiver, so they need the pump below to arrive.
                rig.simulator.receiver.send (juce::MidiMessage::controllerEvent (8, 29, notes[i].first));
                rig.simulator.receiver.send (juce::MidiMessage::controllerEvent (8, 61, notes[i].second));
                LiveInterfaceRig::pump (100);
                tuner.repaint();
                ok &= save (window, out.getChildFile (names[i]));
            }

            tuner.setVisible (false);
            settings.setVisible (true);
            LiveInterfaceRig::pump (1200);   // the information lines refresh every second
            settings.repaint();
            ok &= save (window, out.getChildFile ("settings-wireless.png"));

            window.clearContentComponent();
            host.removeChildComponent (&tuner);
            host.removeChildComponent (&settings);
        }
    }

    // Comes after the block that holds the rig and the panels, so nothing there outlives the patch
    // store it works with.
    PatchPersistence::deleteInstance();
    return ok ? 0 : 1;
}
