/*
 * Checks what the patch store does with stored patch elements it cannot hold: one without a name
 * and a second one under a name already taken. The test writes a raw master list into the user
 * settings, restarts, and compares the loaded list, the question shown and the stored texts. A
 * restart drops the store and the settings object, so only what reached the settings file carries
 * over.
 */
#include "PatchStoreTestSupport.h"
#include "support/ScriptedPresenter.h"

class PatchPersistenceUnreadableTest : public PatchStoreTest
{
protected:
    static void storeRaw (const juce::String& key, const juce::String& value)
    {
        AppSettings::getInstance()->getUserSettings()->setValue (key, value);
        // Saved at once, so the text is in the file before restart() deletes the settings object
        // that holds it.
        AppSettings::getInstance()->saveNow();
    }

    ScriptedPresenter presenter;
};

TEST_F (PatchPersistenceUnreadableTest, APatchThatCannotBeHeldIsSetAsideAndTheUserToldOnce)
{
    const juce::String nameless ("<patch formatversion=\"4\" displayedName=\"Lost lead\"><melody melodyLen=\"0\"/></patch>");
    const juce::String secondA ("<patch name=\"A\" formatversion=\"4\" displayedName=\"Second A\"/>");
    storeRaw ("masterPatchList", "<patchlist><patch name=\"A\" formatversion=\"4\" displayedName=\"First A\"/>"
                                 + nameless + "<patch name=\"B\" formatversion=\"4\"/>" + secondA + "</patchlist>");
    restart();

    store().loadMasterList();
    EXPECT_EQ (namesOf (store().getMasterPatches()), juce::StringArray ({ "A", "B" }));
    ASSERT_NE (store().findPatch ("A"), nullptr);
    EXPECT_EQ (store().findPatch ("A")->getDisplayedName(), "First A");

    runQueuedMessages();
    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_TRUE (presenter.questions[0].message.startsWith ("2 of your stored patches could not be read"));

    // What a save writes: the patches as ever, and the two elements as they were.
    store().findPatch ("B")->markModified();
    store().saveMasterList (false);
    auto master = juce::parseXML (stored ("masterPatchList"));
    auto aside = juce::parseXML (stored (PatchPersistence::unreadablePatchesKey));
    ASSERT_NE (master, nullptr);
    ASSERT_NE (aside, nullptr);
    EXPECT_EQ (master->getNumChildElements(), 2);
    ASSERT_EQ (aside->getNumChildElements(), 2);
    EXPECT_TRUE (aside->getChildElement (0)->isEquivalentTo (juce::parseXML (nameless).get(), false));
    EXPECT_TRUE (aside->getChildElement (1)->isEquivalentTo (juce::parseXML (secondA).get(), false));

    // Nothing is told or kept twice, also when a start did not save the list.
    restart();
    // Puts the nameless element back into the stored master list, as if a start had set it aside
    // without rewriting the list. An equal element is already kept, so the count stays 2 and no
    // second question appears.
    storeRaw ("masterPatchList", stored ("masterPatchList").replace ("</patchlist>", nameless + "</patchlist>"));
    restart();
    store().loadMasterList();
    runQueuedMessages();
    EXPECT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (juce::parseXML (stored (PatchPersistence::unreadablePatchesKey))->getNumChildElements(), 2);
}
