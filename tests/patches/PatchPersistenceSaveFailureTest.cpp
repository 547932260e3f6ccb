/*
 * Makes saving fail by putting a plain file where the settings folder belongs, then checks how the
 * patch store copes. Each test changes a user patch, blocks the folder, saves, unblocks it and
 * saves again. The patch's modified flag shows whether the change still counts as unsaved, and the
 * presenter collects what the user is told. That message is queued, so runQueuedMessages has to
 * run before the questions are counted.
 */
#include "PatchStoreTestSupport.h"
#include "base/SettingsFile.h"
#include "support/ScriptedPresenter.h"

#include <cstring>

/** A store whose settings folder can be made unwritable. Tests run as root,
    for whom a folder without write permission is still writable; a plain file
    where the folder belongs stops every user alike.
*/
class PatchPersistenceSaveFailureTest : public PatchStoreTest
{
protected:
    void SetUp() override
    {
        PatchStoreTest::SetUp();
        folder = AppSettings::getInstance()->getUserSettingsFile().getParentDirectory();
        aside = folder.getSiblingFile (folder.getFileName() + "-aside");
    }

    void blockSettingsFolder()
    {
        // The folder has to leave first, since the file takes over its path. Moving it aside keeps
        // its contents for the saves that follow.
        ASSERT_TRUE (folder.moveFileTo (aside));
        ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    }

    void unblockSettingsFolder()
    {
        // The file must be gone before the folder can have its path back.
        ASSERT_TRUE (folder.deleteFile());
        ASSERT_TRUE (aside.moveFileTo (folder));
    }

    /** A user patch with a change not yet saved, named by the favourites. */
    Patch& changedUserPatch (const juce::String& name)
    {
        addUserPatch (name);
        auto& patch = *store().findPatch (name);
        store().getFavoritesList().putNames (name, store().getFavoritesList().firstFreeSlot(), false);
        patch.setDisplayedName ("Changed today");
        patch.markModified();
        return patch;
    }

    juce::File folder, aside;
    ScriptedPresenter presenter;
};

TEST_F (PatchPersistenceSaveFailureTest, AFailedSaveKeepsThePatchesUnsavedTellsOnceAndTheNextSaveWritesThem)
{
    struct SavePath
    {
        const char* name;
        std::function<void (PatchPersistence&, Patch&)> save;
    };

    // The last entry saves inside a batch that ends with the lambda, so the write has been tried
    // by the time save returns.
    const SavePath paths[] = {
        { "master list",     [] (PatchPersistence& s, Patch&)   { s.saveMasterList (false); } },
        { "stored patch",    [] (PatchPersistence& s, Patch& p) { s.storePatch (&p); } },
        { "changed patches", [] (PatchPersistence& s, Patch&)   { s.saveChangedPatches(); } },
        { "batch",           [] (PatchPersistence& s, Patch&)   { const PatchPersistence::ScopedBatch batch (s); s.saveMasterList (false); } },
    };

    startUp();

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.name);
        // Each round counts its own message: the save that worked at the end of the round before
        // makes the store tell again.
        presenter.questions.clear();
        const auto name = juce::String ("Work by ") + path.name;
        auto& patch = changedUserPatch (name);

        blockSettingsFolder();
        path.save (store(), patch);
        EXPECT_TRUE (patch.isModified());

        runQueuedMessages();
        ASSERT_EQ (presenter.questions.size(), 1u);
        const auto& message = presenter.questions[0].message;
        EXPECT_TRUE (message.startsWith ("Could not save your patches: ")) << message;
        EXPECT_TRUE (message.contains (folder.getFullPathName()) && message.contains (std::strerror (EEXIST))) << message;

        // Every save fails alike; the user has been told.
        path.save (store(), patch);
        store().saveFavoriteList();
        runQueuedMessages();
        EXPECT_EQ (presenter.questions.size(), 1u);
        EXPECT_TRUE (patch.isModified());

        unblockSettingsFolder();
        path.save (store(), patch);
        EXPECT_FALSE (patch.isModified());
        EXPECT_TRUE (AppSettings::getInstance()->getUserSettingsFile().loadFileAsString().contains ("Changed today"));

        // The restart reads the patches back from disk, so the patch is looked up again by name
        // and not through the old reference.
        restart();
        startUp();
        ASSERT_NE (store().findPatch (name), nullptr);
        EXPECT_EQ (store().findPatch (name)->getDisplayedName(), "Changed today");
    }
}

TEST_F (PatchPersistenceSaveFailureTest, AFailureAfterASaveThatWorkedIsToldAgain)
{
    startUp();
    auto& patch = changedUserPatch ("Day's work");

    blockSettingsFolder();
    store().saveMasterList (false);
    unblockSettingsFolder();
    // A save of another list that works is enough to have the next failure told.
    store().saveFavoriteList();

    patch.setDisplayedName ("Changed again");
    patch.markModified();
    blockSettingsFolder();
    store().saveMasterList (false);
    // Both messages have waited in the queue until now, hence the count of two.
    runQueuedMessages();

    EXPECT_EQ (presenter.questions.size(), 2u);
    unblockSettingsFolder();
}
