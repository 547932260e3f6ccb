/*
 * Drives a whole KVAudioProcessor with virtual MIDI devices in place of real ones. Each test gets
 * a fresh processor from the fixture, acts on it or on the objects it hands out (play model,
 * guitar status, main graph), and reads the effect back from those same objects. Effects that
 * travel through the message loop are awaited with pumpUntil, while handleAsyncUpdate is called
 * directly where a queue has to be drained on the spot. The patch store is a singleton that counts
 * its clients, so the processor is destroyed before the store at the end of each test.
 */
#include "support/KVTestFixture.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "support/ScriptedPresenter.h"

#include "device/models/GuitarStatus.h"
#include "base/AppSettings.h"
#include "device/channels/HardwareSynthChannel.h"
#include "audio/hosting/HardwareSynthPlugin.h"
#include "audio/hosting/InternalPluginFormat.h"
#include "engine/KVAudioProcessor.h"
#include "audio/graphs/MainGraph.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/graphs/PatchMixer.h"
#include "audio/graphs/PatchSwitcher.h"
#include "base/KVUIController.h"
#include "patches/record/Patch.h"
#include "patches/record/Sound.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

namespace
{
    /** A view that writes down what the context shows. */
    struct RecordingView : KVUIController
    {
        // Each override writes one line that starts with its own word, so a single array
        // comparison checks the kind of call, its arguments and the order.
        void setStatusText (const juce::String& t) override      { calls.add ("status " + t); }
        // The title is written before the message although it arrives after it; the colour is not
        // recorded.
        void showAlert (const juce::String& m, const juce::String& t, const juce::String& b,
                        const juce::String& c, juce::Colour) override  { calls.add ("alert " + t + "|" + m + "|" + b + "|" + c); }
        // Only title, message and maximum are kept: a title "Patches" with the message
        // "Downloading" and a maximum of 240 becomes "progress Patches|Downloading|240".
        void showProgressAlert (const juce::String& m, const juce::String& t, const juce::String&,
                                const juce::String&, juce::Colour, int max) override { calls.add ("progress " + t + "|" + m + "|" + juce::String (max)); }
        void closeAlert() override                               { calls.add ("close"); }
        void setAlertProgress (int p) override                   { calls.add ("position " + juce::String (p)); }
        void addAlertMessage (const juce::String& t) override    { calls.add ("text " + t); }

        juce::StringArray calls;
    };
}

class KVAudioProcessorTest : public KVTestFixture
{
protected:
    // The base fixture is set up first because the processor's constructor already uses the
    // environment it prepares, such as the patch store.
    void SetUp() override
    {
        KVTestFixture::SetUp();
        processor = std::make_unique<KVAudioProcessor> (nullptr);
    }

    // Runs in the reverse order of SetUp. The processor is a client of the patch store, so it has
    // to be gone before the singleton is deleted; deleting the store also gives the next test a
    // client count that starts afresh.
    void TearDown() override
    {
        processor = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    // A plain member, so it exists before SetUp builds the processor and is still there when
    // TearDown destroys it.
    ScopedVirtualMidiDevices devices;
    std::unique_ptr<KVAudioProcessor> processor;
};

TEST_F (KVAudioProcessorTest, ConstructionStartsTheNumberedTimers)
{
    struct Case { int id, period; };
    // Periods are in milliseconds: timer 12 fires every 20 ms, timer 2 only every 30 seconds.
    // Other code addresses the timers by these numbers, so a changed id counts as a failure just
    // like a changed period.
    for (auto c : { Case { 1, 100 }, Case { 2, 30000 }, Case { 7, 500 }, Case { 12, 20 }, Case { 13, 3500 } })
    {
        EXPECT_TRUE (processor->isTimerRunning (c.id)) << c.id;
        EXPECT_EQ (processor->getTimerInterval (c.id), c.period) << c.id;
    }

    EXPECT_FALSE (processor->isTimerRunning (0));
    EXPECT_TRUE (processor->isActive());
    // Compares addresses, not contents: the processor passes on the play model's own broadcasters,
    // so a listener added through either one hears the same events.
    EXPECT_EQ (processor->getPatchUploadStartedBroadcaster(), &processor->getPlayModel()->uploadStartedBroadcaster);
    EXPECT_EQ (processor->getPatchUploadFinishedBroadcaster(), &processor->getPlayModel()->uploadFinishedBroadcaster);
    // Building the processor with everything it owns registers exactly one client with the store.
    EXPECT_EQ (PatchPersistence::getInstance()->getClientCount(), 1);
}

TEST_F (KVAudioProcessorTest, DisplayOperationsReachTheAttachedViewOnly)
{
    // Without a view nothing is shown, and nothing fails.
    processor->setStatusText ("alone");
    processor->showProgress ("m", "t", "b", "cancel", juce::Colours::green, 10);
    processor->setProgress (3);
    processor->closeProgress();

    RecordingView view;
    // The view is a local object that the processor reaches through a pointer, so the test
    // detaches it again before it goes out of scope.
    processor->setListener (&view);

    processor->setStatusText ("hello");
    processor->showProgress ("Downloading", "Patches", "Cancel", "cancelPatchDownload", juce::Colours::green, 240);
    processor->setProgress (7);
    processor->setProgressText ("Checking Patch: 7");
    processor->closeProgress();
    processor->showAlert ("Done", "Info", "OK", "closeAlert", juce::Colour (0xff008000));
    // Has two effects that are checked below: a status line in the view and a request flag in the
    // processor.
    processor->sendAllNotesOff();

    EXPECT_EQ (view.calls, juce::StringArray ({ "status hello", "progress Patches|Downloading|240", "position 7",
                                                "text Checking Patch: 7", "close", "alert Info|Done|OK|closeAlert",
                                                "status Sending OFF to all notes.." }));
    EXPECT_TRUE (processor->isAllNotesOffRequested());
    processor->setListener (nullptr);
}

TEST_F (KVAudioProcessorTest, AlertWithoutAViewGoesToThePresenter)
{
    // Nobody hands this object to the processor; that it exists while the alert is raised is
    // enough for it to receive the question.
    ScriptedPresenter presenter;

    processor->showAlert ("Could not load the plug-in.", "Filter Load Error", "Continue", {}, juce::Colour (0xffff0000));

    // An ASSERT, because front() on an empty list would be undefined.
    ASSERT_EQ (presenter.questions.size(), 1u);
    auto& q = presenter.questions.front();
    EXPECT_EQ (q.title, "Filter Load Error");
    EXPECT_EQ (q.message, "Could not load the plug-in.");
    EXPECT_EQ (q.buttons, juce::StringArray ("Continue"));
    EXPECT_EQ (q.outlineColour, juce::Colour (0xffff0000));
    // The caller chooses only the outline colour. Black background and light grey text are filled
    // in on the way to the presenter.
    EXPECT_EQ (q.backgroundColour, juce::Colour (0xff000000));
    EXPECT_EQ (q.textColour, juce::Colour (0xffd3d3d3));
}

// The same two names are sent down both routes, which shows that the route, not the name, decides
// who reacts.
TEST_F (KVAudioProcessorTest, CommandChannelNotificationsGoToThePlayModelNotTheContext)
{
    auto* playModel = processor->getPlayModel();

    // What the command channel raises reaches the play model's handlers ...
    processor->postNotification ("idRequestFailed", "16");
    processor->postNotification ("initController", {});
    // Called directly so that the queued notifications are delivered now, without running the
    // message loop.
    processor->handleAsyncUpdate();

    EXPECT_EQ (playModel->getIdRequestFailures(), 1);
    EXPECT_FALSE (processor->isInitControllerRequested());

    // ... while the context's own queue acts on "initController" only.
    processor->postCommand ("idRequestFailed", "16");
    processor->postCommand ("initController", {});
    processor->handleAsyncUpdate();

    // Still 1 from the first half: the context's queue took the same name without passing it on to
    // the play model.
    EXPECT_EQ (playModel->getIdRequestFailures(), 1);
    EXPECT_TRUE (processor->isInitControllerRequested());
}

// Both versions have to match: one step lower on either side, or a 0, makes the firmware not
// current.
TEST_F (KVAudioProcessorTest, FirmwareIsCurrentOnlyForTheCarriedVersions)
{
    auto* status = processor->getGuitarStatus();
    status->setReceiverConnected (true);
    status->setControllerConnected (true);

    struct Case { int receiver, controller; bool current; };
    const Case cases[] = {
        { 188, 282, true },
        { 188, 281, false },
        { 187, 282, false },
        { 0,   282, false },
        { 188, 0,   false },
    };

    for (auto c : cases)
    {
        status->setReceiverVersion (c.receiver);
        status->setControllerVersion (c.controller);
        EXPECT_EQ (processor->isFirmwareCurrent(), c.current) << c.receiver << "/" << c.controller;
    }

    status->setReceiverConnected (false);
    EXPECT_FALSE (processor->isFirmwareCurrent()) << "a missing receiver";
}

TEST_F (KVAudioProcessorTest, LosingTheControllerLinkAsksForANewInitialisation)
{
    auto* status = processor->getGuitarStatus();
    status->setReceiverConnected (true);
    status->setControllerConnected (true);
    status->setControllerLinkActive (true);
    // Lets the notices of the three status changes above arrive first, so that a request seen
    // later can only come from losing the link.
    pumpMessages (50);
    ASSERT_FALSE (processor->isInitControllerRequested());

    status->setControllerLinkActive (false);
    // The status change is acted on through the message loop, so the flag has to be awaited rather
    // than read at once.
    ASSERT_TRUE (pumpUntil ([&] { return processor->isInitControllerRequested(); }));
    EXPECT_TRUE (processor->isAllNotesOffRequested());
}

TEST_F (KVAudioProcessorTest, StateIsTheCurrentPatchAsBinaryXml)
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Read before the message loop has run, while the play model has no current patch yet.
    EXPECT_EQ (state.getSize(), 0u) << "no current patch, no state";

    Patch source;
    source.setStateFileBaseName ("Restored");
    juce::MemoryBlock block;
    // Wraps the XML in JUCE's binary state format, the form in which a host would hand it back.
    juce::AudioProcessor::copyXmlToBinary (*source.writeToXmlWithState(), block);

    // A restored state lands in the pending patch, not directly in the current one. The name
    // follows from the state file base name set above.
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor->getPendingPatch().getName(), "Restored");

    // Another element leaves the pending patch as it was.
    juce::XmlElement other ("notAPatch");
    juce::MemoryBlock otherBlock;
    juce::AudioProcessor::copyXmlToBinary (other, otherBlock);
    processor->setStateInformation (otherBlock.getData(), (int) otherBlock.getSize());
    EXPECT_EQ (processor->getPendingPatch().getName(), "Restored");
}

// A valid state is restored first, and each text carries the name "Harmed", so a text that got
// through would show as a changed name.
TEST_F (KVAudioProcessorTest, StateTextThatWouldHarmTheParserChangesNothing)
{
    Patch source;
    source.setStateFileBaseName ("Restored");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*source.writeToXmlWithState(), block);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_EQ (processor->getPendingPatch().getName(), "Restored");

    // States come from hosts and saved sessions. JUCE's own parser loops for
    // ever on the first two texts and reads past the end of the third.
    const std::string texts[] = {
        "<patch name=\"Harmed\"><x\xff<?\xc4\xc0\xc0\xc0?\?>",
        "<patch><?a b=\"_arm Pa?>d\" name=\"Harmed\"</patch>",
        "<patch name=\"Harmed\"/><!--\xe2\x82",
    };

    for (auto& text : texts)
    {
        juce::MemoryOutputStream state;
        // Builds by hand the block that copyXmlToBinary would make: a marker, the length of the
        // text in bytes, then the text. An XmlElement could not produce these malformed texts.
        state.writeInt (0x21324356);
        state.writeInt ((int) text.size());
        state.write (text.data(), text.size());

        processor->setStateInformation (state.getData(), (int) state.getDataSize());
        EXPECT_EQ (processor->getPendingPatch().getName(), "Restored") << text;
    }
}

TEST_F (KVAudioProcessorTest, APatchThatARestoredStateReplacesNoLongerSetsTheTransposes)
{
    auto* playModel = processor->getPlayModel();
    // The first current patch arrives through the message loop, some time after construction.
    ASSERT_TRUE (pumpUntil ([&] { return playModel->getCurrentPatch() != nullptr; }));
    auto* patch = playModel->getCurrentPatch();
    auto& transpose = patch->getSlot (Patch::sound1Slot).getTransposeValue();

    auto setTranspose = [&] (int halfSteps)
    {
        // The stored form includes the value's offset, so the offset is added here and 3 reads
        // back as 3 half steps.
        transpose.takeStoredForm (halfSteps + transpose.getOffset());
        // Makes the processor read the transposes at once instead of waiting for a change notice.
        processor->refreshSplitAndTranspose();
    };

    setTranspose (3);
    ASSERT_EQ (processor->getSoundTranspose (0), 3) << "the current patch's transposes are followed";

    // While an upload is armed the restored patch cannot take over at once,
    // so the replaced patch stays current, marked to go at the next switch.
    playModel->sendHardwarePatches (nullptr);
    Patch restored;
    restored.setStateFileBaseName ("Restored");
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*restored.writeToXmlWithState(), state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    // These two checks establish the situation under test: the old patch is still current, but
    // already marked for release.
    ASSERT_EQ (playModel->getCurrentPatch(), patch);
    ASSERT_TRUE (playModel->isForcedRelease (patch));

    setTranspose (5);
    // The 5 was written into the replaced patch, and the processor keeps the 3 it had taken
    // before.
    EXPECT_EQ (processor->getSoundTranspose (0), 3);
}

TEST_F (KVAudioProcessorTest, StatusTextsAndChannelTrafficReachTheCommunicationLogOnlyWhileItIsOn)
{
    auto& log = processor->getPlayModel()->getComLog();
    log.clear();
    // Counted rather than assumed to be zero, because clear() can leave an entry of its own, as
    // the list at the end shows.
    const auto before = log.getEntries().size();

    processor->setStatusText ("while off");
    processor->logText ("channel text");
    processor->logMidiMessage (juce::MidiMessage::controllerEvent (8, 31, 4), "outgoing >");
    EXPECT_EQ (log.getEntries().size(), before) << "nothing is logged while the log is off";

    processor->getPlayModel()->setComLogEnabled (true);
    // Switches the timestamps off, so that the entries can be compared word for word. It is a
    // toggle, so a second call would bring them back.
    log.toggleTimestamps();
    log.clear();

    processor->setStatusText ("Initializing.. ");
    processor->logMidiMessage (juce::MidiMessage::controllerEvent (8, 31, 4), "outgoing >");
    processor->logText ("Adding message to queue");

    // The MIDI message is logged as hex bytes: channel 8 gives the status b7, controller 31 is 1f
    // and the value 4 is 04.
    EXPECT_EQ (log.getEntries(), juce::StringArray ({ "COM log cleared", "Initializing.. ",
                                                      "outgoing > b7 1f 04", "Adding message to queue" }));
}

TEST_F (KVAudioProcessorTest, RendersTheMainGraphWhosePatchGraphsThePlayModelReaches)
{
    auto* switcher = processor->getMainGraph()->getSwitcher();
    auto* playModel = processor->getPlayModel();
    const int cacheSize = AppSettings::getInstance()->getCacheSize();
    ASSERT_EQ (switcher->getNumPatchGraphs(), cacheSize);

    for (int i = 0; i < cacheSize; ++i)
    {
        EXPECT_TRUE (playModel->hasPatchGraph (i));
        EXPECT_EQ (playModel->getPatchMixer (i), switcher->getPatchGraphSlots (i)->getMixer());
    }

    // One past the last index and -1 are both answered, with false and nullptr, rather than being
    // out of bounds.
    EXPECT_FALSE (playModel->hasPatchGraph (cacheSize));
    EXPECT_EQ (playModel->getPatchMixer (-1), nullptr);

    // The hardware-synth plug-in in sound 1 sends through the processor's
    // hardware-synth output, moved to the synthesizer's channels.
    EXPECT_EQ (HardwareSynthPlugin::getProcessWideChannel(), processor->getHardwareSynthChannel());
    // The device has to exist before the channel is told to open it by name.
    auto synth = devices.addOutput ("Synth");
    processor->getHardwareSynthChannel()->setOutputDevice ("Synth");
    ASSERT_TRUE (processor->getHardwareSynthChannel()->isOutputOpen());

    InternalPluginFormat format;
    auto* slots = switcher->getPatchGraphSlots (0);
    slots->loadPlugin (1, format.getDescription (InternalPluginFormat::hardwareSynth));
    auto* plugin = dynamic_cast<HardwareSynthPlugin*> (slots->getPluginInstance (1));
    ASSERT_NE (plugin, nullptr);
    // With 10 here a note leaves ten channels higher, so the note sent on channel 2 below comes
    // out on channel 12.
    plugin->setParameterValue (HardwareSynthPlugin::firstChannelParameter, 10.0f);

    constexpr int blockSize = 256;
    processor->prepareToPlay (44100.0, blockSize);

    // The guitar goes through the empty guitar-effects slot to the output.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float lastOutput = 0.0f;

    // Twenty blocks of 256 samples are 5120 samples, about 116 ms at 44100 Hz. Only the last
    // sample of the last block is kept, so the level is judged after a stretch of steady input.
    for (int block = 0; block < 20; ++block)
    {
        midi.clear();

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), 10);

        // processBlock works in place and leaves its output in the buffer, so the input has to be
        // written again for every block.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, blockSize);

        processor->processBlock (buffer, midi);
        lastOutput = buffer.getSample (0, blockSize - 1);
    }

    EXPECT_GT (lastOutput, 0.1f);

    ASSERT_TRUE (pumpUntil ([&] { return ! synth->getSent().empty(); }));
    const auto sent = synth->getSent();
    EXPECT_TRUE (sent.front().isNoteOn());
    EXPECT_EQ (sent.front().getChannel(), 12);
    EXPECT_EQ (sent.front().getNoteNumber(), 64);

    processor->releaseResources();
    processor = nullptr;
    // The process-wide pointer is cleared along with the processor, so no plug-in can find a
    // channel that is gone.
    EXPECT_EQ (HardwareSynthPlugin::getProcessWideChannel(), nullptr);
}
