/*
 * Checks what undo and redo of a patch copy do, using an undo manager and a play model that
 * records reloads and commands. The action holds an XML snapshot from after the copy and one from
 * before. Undo applies the earlier one and redo the later one, each followed by a reload of the
 * slot; if the earlier one is the element "empty", undo sends a delete command instead. The tests
 * pump messages after each step before they look at the outcome.
 */
#include "patches/record/Patch.h"
#include "patches/store/PatchCopyDoableAction.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "support/RecordingPlayModel.h"

class PatchCopyDoableActionTest : public KVTestFixture
{
protected:
    /** Records the action as the patch store does after copying a patch into
        a slot: a new transaction, and a first perform that must change nothing.
    */
    void recordCopy (Patch& copy, const juce::XmlElement& after, const juce::XmlElement& before)
    {
        undo.beginNewTransaction (transactionName);
        // The undo manager calls perform() as soon as the action is handed over, when the patch
        // already has its new content. The flag is cleared afterwards because redo runs through
        // perform() too and has to take effect.
        copy.setSuppressCopyReplay (true);
        ASSERT_TRUE (undo.perform (new PatchCopyDoableAction (after, before, &copy, hardwareSlots, slot, &playModel)));
        copy.setSuppressCopyReplay (false);
    }

    juce::StringArray takeHandledCommands()
    {
        // Handles what is queued and empties the record, so each check sees only the commands
        // since the previous call.
        playModel.getCommandQueue().processCommands();
        return std::exchange (playModel.commandQueue.handled, {});
    }

    static constexpr int hardwareSlots = 6, slot = 3;
    const juce::String transactionName { "User Patches Lead to empty slot" };

    ManualClock clock { 1700000000000LL };
    RecordingPlayModel playModel;
    // Declared after the play model and so destroyed before it, together with the actions that
    // point to it.
    KVUndoManager undo;
};

TEST_F (PatchCopyDoableActionTest, CopyIntoAnEmptySlotUndoesAsADeleteAndRedoesAsAReload)
{
    Patch copy;
    copy.setStateFileBaseName ("Lead copy");
    ASSERT_TRUE (copy.setPropertyFromText ("splitLow", "200", {}));
    ASSERT_TRUE (copy.setPropertyFromText ("holdMode", "1", {}));
    pumpMessages (10);
    ASSERT_EQ (copy.getHoldMode(), 1);
    const auto after = copy.writeToXmlWithState();
    // The tag name marks a slot that held no patch, which is why undo deletes instead of loading.
    const juce::XmlElement empty ("empty");

    // Changed after the snapshot, so a replayed first perform would show.
    ASSERT_TRUE (copy.setPropertyFromText ("splitLow", "150", {}));
    recordCopy (copy, *after, empty);
    pumpMessages (10);

    EXPECT_EQ (copy.getSplitLow(), 150) << "the first perform is suppressed";
    EXPECT_TRUE (playModel.reloads.empty());
    EXPECT_TRUE (takeHandledCommands().isEmpty());
    EXPECT_EQ (undo.getUndoDescription(), transactionName);

    ASSERT_TRUE (undo.undo());
    pumpMessages (10);
    EXPECT_EQ (takeHandledCommands(), juce::StringArray ({ "deletePatch Lead copy" }));
    EXPECT_TRUE (playModel.reloads.empty());
    EXPECT_EQ (undo.getRedoDescription(), transactionName);

    ASSERT_TRUE (undo.redo());
    pumpMessages (10);
    EXPECT_EQ (copy.getName(), "Lead copy");
    // 200 comes from the snapshot; the patch itself stood at 150 when the copy was recorded.
    EXPECT_EQ (copy.getSplitLow(), 200);
    EXPECT_EQ (copy.getHoldMode(), 1);
    EXPECT_EQ (playModel.reloads, (std::vector<RecordingPlayModel::Reload> { { hardwareSlots, slot, &copy } }));
    EXPECT_TRUE (takeHandledCommands().isEmpty());
    EXPECT_EQ (undo.getUndoDescription(), transactionName);
    EXPECT_FALSE (undo.canRedo());
}

TEST_F (PatchCopyDoableActionTest, ReplacedPatchSwapsBetweenItsTwoSnapshots)
{
    Patch patch;
    patch.setStateFileBaseName ("Lead");
    ASSERT_TRUE (patch.setPropertyFromText ("splitLow", "200", {}));
    ASSERT_TRUE (patch.setPropertyFromText ("arpeggioSpeed", "40", {}));
    pumpMessages (10);
    const auto speedBefore = patch.getPropertyText ("arpeggioSpeed", {});
    const auto before = patch.writeToXmlWithState();

    ASSERT_TRUE (patch.setPropertyFromText ("splitLow", "100", {}));
    ASSERT_TRUE (patch.setPropertyFromText ("arpeggioSpeed", "140", {}));
    pumpMessages (10);
    const auto speedAfter = patch.getPropertyText ("arpeggioSpeed", {});
    // If both settings read back as the same text, the comparisons in the loop could not tell the
    // snapshots apart.
    ASSERT_NE (speedAfter, speedBefore);
    const auto after = patch.writeToXmlWithState();

    recordCopy (patch, *after, *before);

    // The second round shows that applying a snapshot does not use it up.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (undo.undo());
        pumpMessages (10);
        EXPECT_EQ (patch.getSplitLow(), 200);
        EXPECT_EQ (patch.getPropertyText ("arpeggioSpeed", {}), speedBefore);

        ASSERT_TRUE (undo.redo());
        pumpMessages (10);
        EXPECT_EQ (patch.getSplitLow(), 100);
        EXPECT_EQ (patch.getPropertyText ("arpeggioSpeed", {}), speedAfter);
    }

    const RecordingPlayModel::Reload reload { hardwareSlots, slot, &patch };
    // Two rounds of one undo and one redo make four reloads; recording the copy adds none.
    EXPECT_EQ (playModel.reloads, std::vector<RecordingPlayModel::Reload> (4, reload));
    EXPECT_TRUE (takeHandledCommands().isEmpty()) << "a patch snapshot is never a delete";
}
