/*
 * Tests how the plug-in slots Sound and VgrSound name, load, write, copy and compare their state.
 * A state lives in a memory block and in a file whose name comes from the patch name, slot number
 * and kind, so tests name a slot before they touch its file. Many tests change the file behind the
 * slot's back to tell a fresh read from a block still held. The last test limits disk space to see
 * that a failed write keeps the earlier file.
 */
#include "support/KVTestFixture.h"
#include "SoundTestSupport.h"
#include "support/DiskShim.h"

#include "base/AppSettings.h"
#include "patches/record/Sound.h"
#include "patches/record/VgrSound.h"

using namespace soundtest;

class InstrumentTest : public KVTestFixture
{
protected:
    // Has to be the folder that getPluginStateFile() resolves to: tests write through the settings
    // object and then read, replace or delete the same file through this path.
    juce::File stateFolder() const  { return userFolder().getChildFile ("PluginState"); }

    /** Puts a state file where the settings object will find it. */
    void writeStateFile (const juce::String& fileName, const char* content)
    {
        auto file = AppSettings::getInstance()->getPluginStateFile (fileName);
        // A failed ASSERT here leaves only this helper. The test is marked as failed, but the
        // caller carries on with its next line.
        ASSERT_TRUE (file.replaceWithText (content));
    }

    static juce::String textOf (const juce::MemoryBlock& block)  { return block.toString(); }
};

// Characters that are illegal in file names are dropped, not replaced, then an underscore, the
// slot number and the extension follow. "../../escape" in slot 3 loses its two slashes and keeps
// its four dots: "....escape_3.kvi".
TEST_F (InstrumentTest, StateFilesAreNamedFromPatchSlotAndKind)
{
    struct Case { const char* patchName; int slot; bool effects; const char* expected; };
    const Case cases[] = {
        { "Strings",        2, false, "Strings_2.kvi" },
        { "Strings",        0, false, "Strings_0.kvi" },
        { "Strings",        5, true,  "Strings_5.kvv" },
        { "Lead, #2",       1, false, "Lead, #2_1.kvi" },       // legal names stay as they are
        { "../../escape",   3, false, "....escape_3.kvi" },
        { "/etc/passwd",    4, false, "etcpasswd_4.kvi" },
        { "a:b\\c?",        1, false, "abc_1.kvi" },
        { "",               1, false, "_1.kvi" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.patchName);
        std::unique_ptr<Instrument> slot;

        // VgrSound takes no slot number and puts 5 in its file name by itself, so an effects row
        // has to expect 5.
        if (c.effects)
            slot = std::make_unique<VgrSound>();
        else
            slot = std::make_unique<Sound> (nullptr, c.slot, "sound");

        slot->setPatchName (c.patchName);
        EXPECT_EQ (slot->getStateFileName(), c.expected);
    }
}

TEST_F (InstrumentTest, StateOfAHostilePatchNameStaysInsideTheStateFolder)
{
    auto plugin = description ("Synth", "/plugins/synth.vst3", 7);

    for (auto* patchName : { "../../escape", "/tmp/abs", "..", "sub/dir/name" })
    {
        SCOPED_TRACE (patchName);
        Sound sound (nullptr, 1, "sound1");
        sound.setPatchName (patchName);
        // The plug-in is needed for a file to appear: without one, writeToXml (false) removes the
        // state file instead of writing it. It also comes before setState(), because setPlugin()
        // empties the state block.
        sound.setPlugin (&plugin);
        sound.setState (bytes ("state"));
        sound.writeToXml (false);

        auto written = stateFolder().getChildFile (sound.getStateFileName());
        EXPECT_TRUE (written.existsAsFile());
        // getChildFile() resolves "../" parts, so a name that climbed out of the folder would show
        // a different parent here.
        EXPECT_EQ (written.getParentDirectory(), stateFolder());
    }

    juce::Array<juce::File> everything;
    // The checks above look only where the file is expected. This search covers the whole test
    // root and finds a file that landed elsewhere, outside the user folder.
    root.findChildFiles (everything, juce::File::findFiles, true);

    for (auto& file : everything)
        EXPECT_TRUE (file.isAChildOf (userFolder())) << file.getFullPathName();
}

// An empty block makes getState() look on disk each time, so a file that turns up later is still
// found. A filled block is returned as it is until revert() drops it.
TEST_F (InstrumentTest, StateIsReadLazilyAndLookedForAgainWhileAbsent)
{
    Sound sound (nullptr, 2, "sound2");
    sound.setPatchName ("Pad");

    EXPECT_TRUE (sound.getState().isEmpty());          // no file yet

    writeStateFile ("Pad_2.kvi", "from disk");
    EXPECT_EQ (textOf (sound.getState()), "from disk");

    // Once loaded the block is the copy in use; the file is not read again.
    stateFolder().getChildFile ("Pad_2.kvi").replaceWithText ("changed on disk");
    EXPECT_EQ (textOf (sound.getState()), "from disk");

    sound.revert();
    EXPECT_EQ (textOf (sound.getState()), "changed on disk");

    // The block starts with other content to show that copyState() replaces what it is given and
    // does not append to it.
    juce::MemoryBlock copy (bytes ("old"));
    sound.copyState (copy);
    EXPECT_EQ (textOf (copy), "changed on disk");
}

// The outcome of writeToXml (false) depends on the slot: with a plug-in but no loaded state the
// file is left alone, with a loaded state it is overwritten and the block emptied, and without a
// plug-in it is deleted.
TEST_F (InstrumentTest, WritingWithoutEmbeddingSettlesTheStateFile)
{
    auto plugin = description ("Synth", "/plugins/synth.vst3", 7);
    VgrSound slot;
    slot.setPatchName ("Lead");
    slot.setPlugin (&plugin);

    writeStateFile ("Lead_5.kvv", "on disk");
    slot.writeToXml (false);                             // nothing loaded: file untouched
    EXPECT_EQ (stateFolder().getChildFile ("Lead_5.kvv").loadFileAsString(), "on disk");

    slot.setState (bytes ("edited"));
    slot.writeToXml (false);
    EXPECT_EQ (stateFolder().getChildFile ("Lead_5.kvv").loadFileAsString(), "edited");

    // Changing the file after the write tells the two possibilities apart: a block still held
    // would give "edited", a new read gives "replaced".
    stateFolder().getChildFile ("Lead_5.kvv").replaceWithText ("replaced");
    EXPECT_EQ (textOf (slot.getState()), "replaced");    // the block was emptied by the write

    slot.setPlugin (nullptr);
    slot.writeToXml (false);                             // no plug-in: the file goes
    EXPECT_FALSE (stateFolder().getChildFile ("Lead_5.kvv").exists());
}

// The result says whether the file or uid differs; the name does not count, so "Other name" with
// the same file and uid returns false and the reference stays "Synth". Whatever the result, the
// state is dropped and the slot counts as available again.
TEST_F (InstrumentTest, SetPluginChangesOnlyForAnotherFileOrUid)
{
    auto synth = description ("Synth", "/plugins/synth.vst3", 7);

    struct Case { const char* name; juce::PluginDescription* given; const char* fileOrId; int uid; bool expected; const char* refAfter; };
    auto renamed   = description ("Other name", "/plugins/synth.vst3", 7);
    auto otherUid  = description ("Synth", "/plugins/synth.vst3", 8);
    auto otherFile = description ("Synth", "/plugins/other.vst3", 7);

    const Case cases[] = {
        { "same file and uid",  &renamed,   nullptr, 0, false, "Synth" },
        { "other uid",          &otherUid,  nullptr, 0, true,  "Synth" },
        { "other file",         &otherFile, nullptr, 0, true,  "Synth" },
        { "removed",            nullptr,    nullptr, 0, true,  "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VgrSound slot;
        slot.setPlugin (&synth);
        // State and flag are given values that setPlugin() has to reset, otherwise the checks
        // below would pass without it doing anything.
        slot.setState (bytes ("state"));
        slot.setPluginAvailable (false);

        EXPECT_EQ (slot.setPlugin (c.given), c.expected);
        EXPECT_EQ (slot.getPluginRef().name, c.refAfter);
        EXPECT_TRUE (slot.getState().isEmpty());
        EXPECT_TRUE (slot.isPluginAvailable());
        EXPECT_FALSE (slot.isModified());
    }

    // Removing a plug-in from a slot that has none is no change.
    VgrSound empty;
    EXPECT_FALSE (empty.setPlugin (nullptr));
}

TEST_F (InstrumentTest, RevertRestoresTheSavedReferenceAndReadyFlag)
{
    auto synth = description ("Synth", "/plugins/synth.vst3", 7);
    auto other = description ("Other", "/plugins/other.vst3", 9);

    // A slot as it comes from a file: its reference is the saved one.
    VgrSound loaded;
    loaded.setPlugin (&synth);
    // Copying is what makes "Synth" the saved reference of the new slot. A later setPlugin()
    // replaces only the current one, so revert() has something to go back to.
    VgrSound slot (loaded);

    RecordingCallback callback;
    slot.setChangeCallback (&callback);
    slot.setPluginAvailable (true);

    Sound marker (nullptr, 1, "sound1");
    marker.setChangeCallback (&callback);
    // Has to come before the flag is changed. On a modified slot setPluginAvailable (false) is
    // temporary, and revert() brings back the saved value, which is true for a new slot.
    marker.setReverb (40);                               // a change marks the slot modified
    EXPECT_TRUE (marker.isModified());
    marker.setPluginAvailable (false);                   // modified: the saved flag stays
    marker.revert();
    EXPECT_TRUE (marker.isPluginAvailable());
    marker.clearModified();
    // The whole list is compared, so one notification too many from either slot would fail as
    // well.
    EXPECT_EQ (callback.calls.joinIntoString (","), "true,false");

    // A change of plug-in does not mark the slot as modified, so the false set next is stored as
    // the saved flag too and survives the revert, while the reference returns to "Synth".
    slot.setPlugin (&other);
    slot.setPluginAvailable (false);                     // not modified: saved flag follows
    slot.revert();
    EXPECT_EQ (slot.getPluginRef().name, "Synth");
    EXPECT_FALSE (slot.isPluginAvailable());
}

TEST_F (InstrumentTest, CopiesTakeTheStateFromDiskAndNotTheCallback)
{
    auto synth = description ("Synth", "/plugins/synth.vst3", 7);
    RecordingCallback callback;

    VgrSound original;
    original.setPatchName ("Keys");
    original.setPlugin (&synth);
    original.setChangeCallback (&callback);
    writeStateFile ("Keys_5.kvv", "keys state");

    VgrSound copy (original);
    EXPECT_EQ (copy.getPatchName(), "Keys");
    EXPECT_EQ (copy.getSavedPluginRef().name, "Synth");
    // With the file gone, a copy that had put off its read would come back empty.
    stateFolder().getChildFile ("Keys_5.kvv").deleteFile();
    EXPECT_EQ (textOf (copy.getState()), "keys state");   // read while the copy was made

    // Its own file would be "Other_5.kvv", which does not exist, so the state found after the
    // assignment can only come from the block of the other slot.
    VgrSound assigned;
    assigned.setPatchName ("Other");
    assigned = copy;
    EXPECT_EQ (assigned.getPatchName(), "Other");        // base name stays
    EXPECT_EQ (assigned.getSavedPluginRef().name, "Synth");
    EXPECT_EQ (textOf (assigned.getState()), "keys state");

    // The two flags differ on purpose: had assignFrom() taken over the saved flag as well, the
    // revert would end at false.
    copy.setPluginAvailable (false);
    assigned.setPluginAvailable (true);
    assigned.assignFrom (copy);
    assigned.revert();                                   // assignFrom left the saved flag
    EXPECT_TRUE (assigned.isPluginAvailable());
}

TEST_F (InstrumentTest, SaveStateAsWritesUnderTheOtherNameOnly)
{
    auto synth = description ("Synth", "/plugins/synth.vst3", 7);
    Sound sound (nullptr, 3, "sound3");
    sound.setPatchName ("Bass");
    sound.setPlugin (&synth);

    // With neither a loaded state nor a file of its own there is nothing to save: the call returns
    // false and creates no empty file.
    EXPECT_FALSE (sound.saveStateAs ("Bass copy"));
    EXPECT_FALSE (stateFolder().getChildFile ("Bass copy_3.kvi").exists());

    sound.setState (bytes ("bass"));
    EXPECT_TRUE (sound.saveStateAs ("Bass copy"));
    EXPECT_EQ (stateFolder().getChildFile ("Bass copy_3.kvi").loadFileAsString(), "bass");
    EXPECT_EQ (sound.getPatchName(), "Bass");
    EXPECT_FALSE (stateFolder().getChildFile ("Bass_3.kvi").exists());

    // Goes by the slot's current name, "Bass_3.kvi", and so leaves the file saved under the other
    // name.
    sound.deleteStateFile();                             // nothing of its own to delete
    EXPECT_TRUE (stateFolder().getChildFile ("Bass copy_3.kvi").exists());
}

// Slots are equal when base name (ignoring case), plug-in, state bytes and kind all match. Each
// row differs from the reference in one respect, so a failure points to the part that was compared
// wrongly.
TEST_F (InstrumentTest, Equality)
{
    auto synth = description ("Synth", "/plugins/synth.vst3", 7);
    auto other = description ("Other", "/plugins/other.vst3", 9);

    auto make = [&] (const char* base, const juce::PluginDescription* plugin, const char* state)
    {
        auto slot = std::make_unique<VgrSound>();
        slot->setPatchName (base);
        slot->setPlugin (plugin);
        // Set last, because setPlugin() would empty it again.
        slot->setState (bytes (state));
        return slot;
    };

    auto reference = make ("Lead", &synth, "abc");

    struct Case { const char* name; std::unique_ptr<VgrSound> slot; bool expected; };
    // "abcd" begins with "abc", so comparing only as many bytes as the shorter state has would
    // wrongly find them equal.
    Case cases[] = {
        { "same",                 make ("Lead", &synth, "abc"), true },
        { "base name in other case", make ("LEAD", &synth, "abc"), true },
        { "other state bytes",    make ("Lead", &synth, "abd"), false },
        { "longer state",         make ("Lead", &synth, "abcd"), false },
        { "other plug-in",        make ("Lead", &other, "abc"), false },
        { "other base name",      make ("Lead 2", &synth, "abc"), false },
    };

    for (auto& c : cases)
        EXPECT_EQ (reference->equals (*c.slot), c.expected) << c.name;

    Sound sound (nullptr, 5, "vgr");
    sound.setPatchName ("Lead");
    sound.setPlugin (&synth);
    sound.setState (bytes ("abc"));
    EXPECT_FALSE (reference->equals (sound));            // same slot number, other extension
}

TEST_F (InstrumentTest, AStateFileThatDoesNotFitIsNotWrittenAndTheOldOneStays)
{
    auto synth = description ("Synth", "/plugins/synth.vst3", 7);
    // The extra 100 bytes make the state end inside a page: three free pages are still 100 bytes
    // short. The block starts uninitialised and the loop below fills every byte.
    juce::MemoryBlock state (3 * DiskShim::pageSize + 100, false);

    for (size_t i = 0; i < state.getSize(); ++i)
        state[i] = (char) ('a' + i % 26);

    // Both ways a slot writes its state file: as the state of another
    // patch, and taken from a patch's XML.
    auto slotElement = [&]
    {
        juce::XmlElement element ("sound");
        element.setAttribute ("mySoundId", 3);
        auto* vi = element.createNewChildElement ("vi");
        // toBase64Encoding() writes JUCE's own format, which puts the size in front and is not
        // standard Base64.
        vi->createNewChildElement ("vistate")->addTextElement (state.toBase64Encoding());
        return element;
    }();

    struct Case
    {
        const char* what;
        const char* fileName;
        // False where the write function has no result to pass on and returns a constant true;
        // such a case is judged by the file alone.
        bool reportsFailure;
        // Builds a new Sound on each call, so no state or flag is carried from a failed round into
        // the next.
        std::function<bool()> write;
    };

    const Case cases[] = {
        { "saveStateAs", "Copy_3.kvi", true, [&]
          {
              Sound sound (nullptr, 3, "sound3");
              sound.setPatchName ("Bass");
              sound.setPlugin (&synth);
              sound.setState (state);
              return sound.saveStateAs ("Copy");
          } },
        { "a patch's XML", "Bass_3.kvi", false, [&]
          {
              Sound sound (nullptr, 3, "sound3");
              sound.readFromXml ("Bass", slotElement, true);
              return true;
          } },
    };

    const auto folder = stateFolder();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeStateFile (c.fileName, "the state saved before");
        const auto file = folder.getChildFile (c.fileName);
        bool fitted = false;

        // Free space grows by a page per round until the state fits. With pages larger than 100
        // bytes, 0 to 3 pages fail and 4 pages succeed, so the write is cut off at several
        // different points.
        for (juce::int64 free = 0; ! fitted; free += DiskShim::pageSize)
        {
            SCOPED_TRACE ("free bytes: " + juce::String (free));
            bool said;

            {
                // The limit ends with this block, before the checks look at the folder.
                DiskShim::ScopedFullDisk fullDisk (folder, free);
                said = c.write();
            }

            fitted = free >= (juce::int64) state.getSize();
            if (c.reportsFailure)
                EXPECT_EQ (said, fitted);

            if (! fitted)
            {
                EXPECT_EQ (file.loadFileAsString(), "the state saved before");
                // The saved file is the only one allowed, so a partly written temporary file would
                // raise the count.
                EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "no temporary file is left";
            }
        }

        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        EXPECT_EQ (written, state);

        // A read-only folder takes nothing either.
        writeStateFile (c.fileName, "the state saved before");

        {
            DiskShim::ScopedReadOnlyFolder readOnly (folder);
            const bool said = c.write();

            if (c.reportsFailure)
                EXPECT_FALSE (said);
        }

        EXPECT_EQ (file.loadFileAsString(), "the state saved before");
        // Empties the folder for the next case, which counts on finding just its own file there.
        file.deleteFile();
    }
}
