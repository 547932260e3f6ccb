/*
 * Checks the view that lists a patch's properties by name and value, with Undo and Redo bound to
 * the patch's own undo manager. The first test fills the patch by taking over the device's values
 * and compares shown texts with what the patch itself returns. The second goes through the cases
 * with less to show: a patch whose list is not built, one whose slot is empty, and no patch.
 */
#include "PatchTableViewFixture.h"

#include "patches/properties/PatchPropertyTable.h"
#include "ui/library/windows/PatchPropertiesComponent.h"

class PatchPropertiesComponentTest : public PatchTableViewFixture
{
protected:
    std::unique_ptr<PatchPropertiesComponent> open (Patch* patch)
    {
        return std::make_unique<PatchPropertiesComponent> (&playModel(), &opener, patch);
    }

    /** The first row of the property table with that key and group. */
    static int rowOf (const juce::String& key, const juce::String& group)
    {
        auto& table = Patch::getPropertyTable();

        for (int i = 0; i < table.getNumRows(); ++i)
            if (table.getRow (i)->key == key && table.getRow (i)->slotName == group)
                return i;

        // -1 stands for no match; the test checks for it before using the result as a row.
        return -1;
    }
};

TEST_F (PatchPropertiesComponentTest, ShowsTheStoredHardwarePatchsValues)
{
    auto* patch = storeTwelveDifferences (9);
    ASSERT_TRUE (readBack ({ 9 }));

    // The device's values taken over, as the download does.
    patch->getEditState().applyPendingPropertyChanges();

    auto view = open (patch);
    EXPECT_EQ (view->getNumRows(), Patch::getPropertyTable().getNumRows());
    EXPECT_EQ (view->getTable().getBounds(), juce::Rectangle<int> (10, 94, 580, 430));
    EXPECT_EQ (view->getColumnAutoSizeWidth (1), 50);
    EXPECT_EQ (view->getColumnAutoSizeWidth (2), 290);

    const int program = rowOf ("programNumber", "sound1");
    const int hold = rowOf ("holdMode", {});
    ASSERT_GE (program, 0);
    ASSERT_GE (hold, 0);

    EXPECT_EQ (view->getPropertyName (program), "sound1 - programNumber");
    EXPECT_EQ (view->getPropertyName (hold), "holdMode") << "a row without a group shows the bare key";
    EXPECT_EQ (view->getPropertyValue (program), patch->getPropertyText ("programNumber", "sound1"));
    EXPECT_EQ (view->getPropertyValue (hold), patch->getPropertyText ("holdMode", {}));
    EXPECT_NE (view->getPropertyValue (program), "");

    // The taken-over values are edits of the patch's own undo manager.
    EXPECT_EQ (itemsOf (view->getMenuForIndex (0, "Options")), juce::StringArray ({ "1 Undo", "2 Redo (off)" }));
    // Holds the text from before the undo: after the redo the patch must show it again, so the two
    // steps cancel out.
    const auto before = patch->getPropertyText ("holdMode", {});
    EXPECT_TRUE (view->keyPressed (ctrl ('z')));
    EXPECT_TRUE (view->getUndoManager()->canRedo());
    EXPECT_TRUE (view->keyPressed (ctrl ('y')));
    EXPECT_EQ (patch->getPropertyText ("holdMode", {}), before);
    EXPECT_FALSE (view->keyPressed (ctrl ('x')));
}

TEST_F (PatchPropertiesComponentTest, EmptyCases)
{
    // Not built yet: no rows.
    Patch unbuilt;
    EXPECT_EQ (open (&unbuilt)->getNumRows(), 0);

    // Its slot holds no patch: names, no values.
    ASSERT_TRUE (store().getRk4List().clearSlot (77));
    Patch inEmptySlot;
    // buildPropertyList() gives the patch its rows, while the slot number points at the slot just
    // cleared, so names can be shown but no values found.
    inEmptySlot.buildPropertyList();
    inEmptySlot.setSlotNumber (77);
    auto view = open (&inEmptySlot);
    ASSERT_GT (view->getNumRows(), 0);
    EXPECT_NE (view->getPropertyName (0), "");
    EXPECT_EQ (view->getPropertyValue (0), "");

    // Without recorded edits Undo is disabled and does nothing.
    EXPECT_EQ (itemsOf (view->getMenuForIndex (0, "Options")), juce::StringArray ({ "1 Undo (off)", "2 Redo (off)" }));
    view->menuItemSelected (1, 0);
    // The key counts as handled even with nothing to undo, so it is not passed on to another
    // component.
    EXPECT_TRUE (view->keyPressed (ctrl ('Z')));

    // No patch at all.
    EXPECT_EQ (open (nullptr)->getNumRows(), 0);
}
