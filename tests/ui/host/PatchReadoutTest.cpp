// The patch readout over the real play model and store: the position text,
// stepping, the save and patches buttons through the view's command manager,
// a patch still loading, and auditioning through the real melody player.
#include "ui/library/LibraryViewFixture.h"

#include "base/AppSettings.h"
#include "device/models/HardwareParameters.h"
#include "audio/graphs/MidiPlayerOutput.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "ui/host/readouts/PatchReadout.h"

namespace
{
    /** The performance view's part here: a command manager whose target
        records the commands invoked through it.
    */
    struct CommandRecordingController : RecordingUIController,
                                        juce::ApplicationCommandTarget
    {
        CommandRecordingController()
        {
            commands.registerAllCommandsForTarget (this);
            commands.setFirstCommandTarget (this);
        }

        juce::ApplicationCommandManager* getCommandManager() override      { return &commands; }

        juce::ApplicationCommandTarget* getNextCommandTarget() override    { return nullptr; }

        void getAllCommands (juce::Array<juce::CommandID>& ids) override
        {
            ids.addArray ({ PatchReadout::savePatchCommand, PatchReadout::saveAsNewPatchCommand,
                            PatchReadout::patchesCommand });
        }

        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo (juce::String::toHexString (id), {}, "Performance", 0);
        }

        bool perform (const InvocationInfo& info) override
        {
            invoked.add (info.commandID);
            return true;
        }

        juce::ApplicationCommandManager commands;
        juce::Array<int> invoked;
    };

    /** A melody file of a few notes for the patch's audition. */
    void writeAuditionFile (const juce::String& patchName)
    {
        juce::MidiMessageSequence track;

        for (int i = 0; i < 4; ++i)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i * 480.0);
            track.addEvent (juce::MidiMessage::noteOff (1, 60 + i), i * 480.0 + 400.0);
        }

        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);

        auto target = AppSettings::getInstance()->getAuditionMidiFile (patchName);
        ASSERT_TRUE (target.getParentDirectory().createDirectory());
        juce::FileOutputStream out (target);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (0);
        out.truncate();
        ASSERT_TRUE (file.writeTo (out));
    }
}

class PatchReadoutTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        LibraryViewFixture::SetUp();
        processor->setListener (&view);
    }

    void TearDown() override
    {
        readout = nullptr;
        processor->setListener (nullptr);
        LibraryViewFixture::TearDown();
    }

    PatchReadout& makeReadout()
    {
        readout = std::make_unique<PatchReadout> (*processor);
        readout->setBounds (0, 0, 340, 262);
        return *readout;
    }

    bool canStepDown()  { return readout->getSelector().downButton.isEnabled(); }
    bool canStepUp()    { return readout->getSelector().upButton.isEnabled(); }

    CommandRecordingController view;
    std::unique_ptr<PatchReadout> readout;
};

TEST_F (PatchReadoutTest, PositionAndSteppingFollowTheCurrentList)
{
    auto& favourites = *dynamic_cast<SlottedRefPatchList*> (store().getList (favoritesListType, client()));

    // "Drone" moves from slot 3 to slot 6: the favourites have a gap.
    ASSERT_TRUE (favourites.clearSlot (3));
    ASSERT_TRUE (favourites.putNames ("Drone", 6, false));

    struct Case { int listType, song, entry; const char* text; bool down, up; };
    const Case cases[] = {
        { 3, 0, 0, "#1 in Live Set",     true,  false },   // first song, first entry
        { 3, 0, 2, "#3 in Live Set",     true,  true  },   // a song's end goes on into the next song
        { 3, 1, 1, "#2 in Rehearsal",    false, true  },   // the last song's end
        { 2, -1, 6, "#7 in User Patches", false, true },   // the slot's number, stepping among occupied slots
        { 2, -1, 0, "#1 in User Patches", true,  false },
    };

    makeReadout();

    for (const auto& c : cases)
    {
        playFrom (c.listType, c.song, c.entry);
        readout->updateControls();
        SCOPED_TRACE (c.text);
        EXPECT_EQ (readout->getPositionText(), c.text);
        EXPECT_EQ (canStepDown(), c.down);
        EXPECT_EQ (canStepUp(), c.up);
    }
}

TEST_F (PatchReadoutTest, ASingleEntryListStepsNowhere)
{
    // A song with one patch is still a song (it goes on into the next one);
    // the user patches with only one occupied slot are not.
    auto& favourites = *dynamic_cast<SlottedRefPatchList*> (store().getList (favoritesListType, client()));
    for (int slot : { 1, 2, 3 })
        ASSERT_TRUE (favourites.clearSlot (slot));

    makeReadout();
    playFrom (favoritesListType, -1, 0);
    readout->updateControls();
    EXPECT_FALSE (canStepDown());
    EXPECT_FALSE (canStepUp());
}

TEST_F (PatchReadoutTest, TheArrowKeysAndTheSelectorStepThroughTheSong)
{
    makeReadout();
    playFrom (3, 0, 0);

    EXPECT_TRUE (readout->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    applyQueuedChanges();
    EXPECT_EQ (currentEntry(), 1);
    EXPECT_EQ (playModel().getCurrentPatch()->getName(), "Bass Pad");

    readout->getSelector().upButton.triggerClick();
    pumpMessages (20);
    applyQueuedChanges();
    EXPECT_EQ (currentEntry(), 0);

    // Other keys are left to other components.
    EXPECT_FALSE (readout->keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (readout->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
}

TEST_F (PatchReadoutTest, SaveInvokesSaveAsNewForAFactoryPatchAndPatchesOpensTheWindow)
{
    struct Case { int listType, song, entry; int command; };
    const Case cases[] = {
        { 0, -1, 0, PatchReadout::saveAsNewPatchCommand },
        { 2, -1, 1, PatchReadout::savePatchCommand },
        { 3, 0, 0,  PatchReadout::savePatchCommand },
    };

    makeReadout();

    for (const auto& c : cases)
    {
        playFrom (c.listType, c.song, c.entry);
        readout->updateControls();
        view.invoked.clear();
        ASSERT_TRUE (readout->getSaveButton().isEnabled());
        readout->getSaveButton().triggerClick();
        pumpMessages (40);
        EXPECT_EQ (view.invoked, juce::Array<int> ({ c.command })) << "list type " << c.listType;
    }

    view.invoked.clear();
    readout->getPatchesButton().triggerClick();
    pumpMessages (40);
    EXPECT_EQ (view.invoked, juce::Array<int> ({ PatchReadout::patchesCommand }));
}

TEST_F (PatchReadoutTest, APatchStillLoadingIsRedAndCannotBeAuditioned)
{
    writeAuditionFile ("Drone");
    writeAuditionFile ("Alpha Lead");
    makeReadout();

    auto nameColourAt = [this] (int x, int y)
    {
        juce::Image image (juce::Image::ARGB, readout->getWidth(), readout->getHeight(), true);
        juce::Graphics g (image);
        readout->paintEntireComponent (g, true);

        // The brightest red or grey in the name's row.
        juce::Colour found;
        for (int dx = 0; dx < 160; ++dx)
        {
            const auto c = image.getPixelAt (x + dx, y);
            if (c.getBrightness() > found.getBrightness())
                found = c;
        }
        return found;
    };

    playFrom (3, 1, 0);   // "Drone": its second sound failed to load
    readout->updateControls();
    EXPECT_FALSE (readout->getAuditionButton().isEnabled());
    const auto drone = nameColourAt (45, 21);
    EXPECT_GT (drone.getRed(), 200);
    EXPECT_LT (drone.getGreen(), 60);

    playFrom (3, 1, 1);   // "Alpha Lead"
    readout->updateControls();
    EXPECT_TRUE (readout->getAuditionButton().isEnabled());
    const auto alpha = nameColourAt (45, 21);
    EXPECT_GT (alpha.getGreen(), 150);
}

TEST_F (PatchReadoutTest, AuditionPlaysWarnsAtGuitarOnlyAndEndsAfterAPatchChange)
{
    writeAuditionFile ("Alpha Lead");
    reply (HardwareParameter::GTR_STATE, 1);
    ASSERT_EQ (status().getGuitarState(), 1);

    makeReadout();
    playFrom (3, 0, 0);
    readout->updateControls();
    auto& player = *playModel().getMidiPlayer();

    readout->getAuditionButton().triggerClick();
    pumpMessages (40);
    EXPECT_TRUE (readout->isAuditioning());
    EXPECT_TRUE (player.isThreadRunning()) << "the melody plays even with the warning up";
    ASSERT_FALSE (presenter.questions.empty());
    EXPECT_EQ (presenter.questions.back().title, "Audition");
    EXPECT_EQ (presenter.questions.back().message, "Set guitar/synth selector switch to Mix to hear Audition");

    // Another patch, which has no melody of its own: the melody stops and
    // the audition switches itself off.
    readout->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    applyQueuedChanges();
    ASSERT_EQ (currentEntry(), 1);
    EXPECT_FALSE (readout->getAuditionButton().isEnabled());
    ASSERT_TRUE (pumpUntil ([this] { return ! readout->isAuditioning(); }));
    EXPECT_FALSE (readout->getAuditionButton().getToggleState());
    EXPECT_FALSE (player.isThreadRunning());
}
