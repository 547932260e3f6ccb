/*
 * Runs user patch exports from a store filled by the tests and takes the written file apart again.
 * exportTo() queues the target with the scripted presenter, runs the exporter and hands the file
 * to readPatchFile(), which splits it into header bytes, text and parsed XML. The tests compare
 * names, slots, embedded states and the presenter's recorded questions with what went into the
 * store. The target has to be queued before the export starts, since the exporter asks for it
 * while running.
 */
#include "PatchFileTestSupport.h"

#include "patches/files/PatchExporter.h"

namespace
{
    struct PatchFileContent
    {
        juce::MemoryBlock header;
        juce::String text;
        std::unique_ptr<juce::XmlElement> properties;
    };

    // The split is at byte 4. A shorter or missing file gives a shorter header, an empty text and
    // null properties, so a failed export shows up in the expectations and not as a read past the
    // end.
    PatchFileContent readPatchFile (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);

        PatchFileContent content;
        content.header = juce::MemoryBlock (bytes.getData(), juce::jmin ((size_t) 4, bytes.getSize()));

        if (bytes.getSize() > 4)
            content.text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 4, (int) bytes.getSize() - 4);

        content.properties = juce::parseXML (content.text);
        return content;
    }

    // The length is given because the fourth byte is a zero, at which a plain C string would end.
    const juce::MemoryBlock patchFileHeader ("QKV\0", 4);
}

class PatchExporterTest : public PatchFileTest
{
protected:
    juce::File target() const   { return root.getChildFile ("My Patches.patches"); }

    PatchFileContent exportTo (const juce::File& file)
    {
        presenter.answerFileWith (file);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE (exporter.exportUserPatches());
        return readPatchFile (file);
    }

    PatchExporter exporter;
};

TEST_F (PatchExporterTest, WritesTheUserSlotsPatchesInSlotOrderAfterTheHeader)
{
    // Slot 17 is added before slot 2, so only the order by slot can put Pad first in the file.
    addUserPatch ("Lead", 17);
    addUserPatch ("Pad", 2);
    addUserPatch ("Unslotted", -1);

    // A factory patch named in a user slot is never exported.
    store().getFavoritesList().putNames ("Factory3", 5, false);

    // Plug-in states travel inside the file.
    auto withState = makePatch ({ "Keys", {}, 9, Patch::sound2Slot, "Piano", "state bytes" });
    store().addOrUpdatePatch (*withState, false, true);

    // 20000 repeats of 12 characters make 240000 bytes, so a tail left behind by writing over the
    // old file would be found below.
    target().replaceWithText (juce::String::repeatedString ("old content ", 20000));

    auto file = exportTo (target());

    EXPECT_EQ (file.header, patchFileHeader);
    EXPECT_TRUE (file.text.startsWith ("<?xml"));
    ASSERT_NE (file.properties, nullptr);
    EXPECT_FALSE (file.text.contains ("old content"));
    EXPECT_EQ (file.properties->getTagName(), "PROPERTIES");

    // "masterPatchList" first, as an element inside its VALUE, then the version.
    ASSERT_EQ (file.properties->getNumChildElements(), 2);
    auto* list = file.properties->getChildElement (0);
    EXPECT_EQ (list->getStringAttribute ("name"), "masterPatchList");
    EXPECT_EQ (file.properties->getChildElement (1)->getStringAttribute ("name"), "KorvellineVersion");
    EXPECT_EQ (file.properties->getChildElement (1)->getStringAttribute ("val"), "1.1.29");

    auto* patches = list->getChildByName ("patchlist");
    ASSERT_NE (patches, nullptr);

    juce::StringArray exported;

    for (auto* patch : patches->getChildIterator())
        exported.add (patch->getStringAttribute ("name") + "@" + patch->getStringAttribute ("slotNumber"));

    // Slot 5's Factory3 would stand between Pad and Keys, and Unslotted has no slot at all.
    EXPECT_EQ (exported, juce::StringArray ({ "Pad@2", "Keys@9", "Lead@17" }));

    const auto keys = patches->getChildElement (1)->toString();
    EXPECT_TRUE (keys.contains ("vistate"));
    // The state is 11 bytes long, without a terminating zero.
    EXPECT_TRUE (keys.contains (juce::MemoryBlock ("state bytes", 11).toBase64Encoding()));

    // The working folder beside the settings folder is gone again.
    EXPECT_FALSE (root.getChildFile ("user/KorvellineUtility_64Export").exists());
    EXPECT_EQ (presenter.fileQuestions.at (0).title, "Export User Patches");
    EXPECT_EQ (presenter.fileQuestions.at (0).patterns, "*.patches");
    EXPECT_TRUE (presenter.fileQuestions.at (0).forSaving);
    EXPECT_TRUE (presenter.fileQuestions.at (0).warnAboutOverwriting);
    EXPECT_TRUE (presenter.questions.empty());
    EXPECT_TRUE (playModel.allOnMessageThread);
}

TEST_F (PatchExporterTest, WithoutUserPatchesTheListIsEmpty)
{
    addUserPatch ("Unslotted", -1);

    auto file = exportTo (target());

    EXPECT_EQ (file.header, patchFileHeader);
    ASSERT_NE (file.properties, nullptr);
    auto* patches = file.properties->getChildElement (0)->getChildByName ("patchlist");
    ASSERT_NE (patches, nullptr);
    EXPECT_EQ (patches->getNumChildElements(), 0);
}

TEST_F (PatchExporterTest, AFileThatCannotBeWrittenIsReportedAndNoChoiceWritesNothing)
{
    addUserPatch ("Lead", 0);

    // No file chosen: nothing happens at all.
    EXPECT_TRUE (exporter.exportUserPatches());
    // An export without a chosen file returns true; false means that a write failed.
    EXPECT_TRUE (presenter.questions.empty());

    // The folder of the target is a file, so the target can never be created.
    root.getChildFile ("blocker").replaceWithText ("a file, not a folder");
    auto impossible = root.getChildFile ("blocker/Patches.patches");
    presenter.answerFileWith (impossible);

    EXPECT_FALSE (exporter.exportUserPatches());
    EXPECT_FALSE (impossible.exists());
    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Patch Export Error");
    EXPECT_TRUE (presenter.questions[0].message.contains (impossible.getFullPathName()));
    EXPECT_FALSE (root.getChildFile ("user/KorvellineUtility_64Export").exists());
}
