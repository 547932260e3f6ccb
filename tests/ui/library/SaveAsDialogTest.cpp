// The save-as-new dialog over the real store and play model: the copy's
// name and slot, when "Save" is offered, the slot step happening once in
// either order of the play model's report, and a save that copied nothing.
#include "LibraryViewFixture.h"

#include "patches/lists/SlottedRefPatchList.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/library/dialogs/PatchSaveAsComponent.h"

namespace
{
    /** The performance view's part: records the progress alerts; optionally
        plays the play model reporting the end of its operation when the
        dialog's copy closes the alert.
    */
    struct ProgressRecordingController : RecordingUIController
    {
        void showProgressAlert (const juce::String& message, const juce::String& title, const juce::String& button,
                                const juce::String& word, juce::Colour colour, int maximum) override
        {
            progress.add (message + "|" + title + "|" + button + "|" + word + "|"
                          + colour.toDisplayString (true) + "|" + juce::String (maximum));
        }

        void closeAlert() override
        {
            ++closes;

            if (std::exchange (reportOnClose, false))
                if (auto* controller = playModel->getUploadController())
                {
                    playModel->setUploadController (nullptr);
                    controller->uploadFinished();
                }
        }

        PlayModel* playModel = nullptr;
        bool reportOnClose = false;
        juce::StringArray progress;
        int closes = 0;
    };

    struct CapturingLogger : juce::Logger
    {
        CapturingLogger()           { juce::Logger::setCurrentLogger (this); }
        ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& text) override   { lines.add (text); }
        juce::StringArray lines;
    };
}

class SaveAsDialogTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        LibraryViewFixture::SetUp();
        view.playModel = &playModel();
        processor->setListener (&view);
    }

    /** Shows a new dialog in its own window, as the performance view does
        (not modal here, so the test goes on).
    */
    PatchSaveAsComponent& open (const juce::String& initialName, int listType)
    {
        dialog = new PatchSaveAsComponent (processor.get(), initialName, listType);
        window = launchDialogWindow ("Save As New Patch", juce::Colour (0xff555555), nullptr, dialog, true, 4, false);
        pumpMessages (10);
        return *dialog;
    }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages (10);
    }

    void type (const juce::String& text)
    {
        dialog->getNameField().setText (text, true);
        pumpMessages (10);
    }

    SlottedRefPatchList& slotted (int listType)
    {
        return *dynamic_cast<SlottedRefPatchList*> (store().getList (listType, client()));
    }

    /** The slots of the list whose names start so. */
    juce::Array<int> slotsNamed (int listType, const juce::String& start)
    {
        juce::Array<int> slots;
        auto& list = slotted (listType);

        for (int slot = 0; slot < list.getSlotCount(); ++slot)
            if (list.getSlotName (slot).startsWith (start))
                slots.add (slot);

        return slots;
    }

    /** The play model's report of its operation's end, as it makes it. */
    void reportOperationEnd()
    {
        if (auto* controller = playModel().getUploadController())
        {
            playModel().setUploadController (nullptr);
            controller->uploadFinished();
        }

        pumpMessages (10);
    }

    ProgressRecordingController view;
    PatchSaveAsComponent* dialog = nullptr;
    juce::Component::SafePointer<DefaultDialogWindow> window;
};

//==============================================================================
TEST_F (SaveAsDialogTest, CopyIsStoredUnderACopyNameOfTheTypedNameInTheChosenOrFirstFreeSlot)
{
    struct Case { const char* typed; int pickedSlot; int expectedSlot; };
    const Case cases[] = {
        { "Lead",               -1, 4 },   // the seed fills slots 0-3
        { "Lead copy 1a2b3c",    9, 9 },   // an earlier copy suffix is cut first
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.typed);
        playFrom (favoritesListType, -1, 0);
        auto& d = open ({}, favoritesListType);

        EXPECT_EQ (d.getNameField().getText(), "Alpha Lead") << "the current patch's displayed name by default";
        EXPECT_EQ (d.getSelectedSlot(), 4) << "the first free slot is offered";
        EXPECT_TRUE (d.getPicker().isRowSelected (4));

        type (c.typed);

        if (c.pickedSlot >= 0)
            d.getPicker().selectRow (c.pickedSlot);

        click (d.getSaveButton());

        const auto name = d.getSaveName();
        EXPECT_TRUE (name.startsWith ("Lead copy ")) << name;
        EXPECT_TRUE (name.fromFirstOccurrenceOf ("Lead copy ", false, false).containsOnly ("0123456789abcdef")) << name;
        EXPECT_NE (name, c.typed);

        auto* copy = store().findPatch (name);
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (copy->getDisplayedName(), c.typed);
        EXPECT_EQ (slotted (favoritesListType).getSlotName (c.expectedSlot), name);
        EXPECT_EQ (slotsNamed (favoritesListType, name), juce::Array<int> { c.expectedSlot });
        EXPECT_TRUE (store().findPatch ("Alpha Lead") != nullptr) << "the source stays";

        ASSERT_EQ (view.progress.size(), 1);
        EXPECT_EQ (view.progress[0], "Please wait..|Duplicating patch|Close|closeAlert|FF008000|1");

        // The dialog stays the play model's operation controller until its
        // next report, which closes it.
        EXPECT_NE (window.getComponent(), nullptr);
        EXPECT_EQ (playModel().getUploadController(), dialog);
        reportOperationEnd();
        EXPECT_EQ (window.getComponent(), nullptr);
        EXPECT_EQ (playModel().getUploadController(), nullptr);

        ASSERT_TRUE (slotted (favoritesListType).clearSlot (c.expectedSlot));
        view.progress.clear();
    }
}

TEST_F (SaveAsDialogTest, APlayModelReportDuringTheCopyGivesTheSlotThereAndTheDialogThenCloses)
{
    playFrom (favoritesListType, -1, 1);
    auto& d = open ("Pad", favoritesListType);

    // Without a chosen slot a second slot step would take a second free slot.
    d.getPicker().deselectAllRows();
    ASSERT_EQ (d.getSelectedSlot(), -1);

    view.reportOnClose = true;
    click (d.getSaveButton());

    EXPECT_FALSE (view.reportOnClose) << "the play model reported during the copy";
    EXPECT_EQ (window.getComponent(), nullptr) << "the dialog's own call closed it";
    EXPECT_EQ (slotsNamed (favoritesListType, "Pad copy ").size(), 1) << "one slot, given once";
    EXPECT_EQ (playModel().getUploadController(), nullptr);
}

TEST_F (SaveAsDialogTest, NothingCopiedAssignsNoSlotAndIsLogged)
{
    playModel().releaseCurrentPatch (nullptr, {});
    ASSERT_EQ (playModel().getCurrentPatch(), nullptr);
    auto& d = open ("Ghost", favoritesListType);
    CapturingLogger log;

    const int patches = store().getMasterPatches().size();
    click (d.getSaveButton());

    EXPECT_EQ (store().getMasterPatches().size(), patches);
    EXPECT_TRUE (slotted (favoritesListType).getSlotName (4).isEmpty()) << "the offered slot stays free";
    EXPECT_TRUE (slotsNamed (favoritesListType, "Ghost").isEmpty());
    EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("no patch was copied for \"Ghost\""));
}

TEST_F (SaveAsDialogTest, SaveNeedsANameAndASlotAndCancelCopiesNothing)
{
    playFrom (rk4ListType, -1, 0);

    // Every hardware slot taken: only a chosen slot can take the copy.
    auto& hardware = slotted (rk4ListType);

    for (int slot = 0; slot < hardware.getSlotCount(); ++slot)
        if (hardware.getSlotName (slot).isEmpty())
            { ASSERT_TRUE (store().putInSlot (rk4ListType, "HW Two", slot)); }

    auto& d = open ({}, rk4ListType);
    EXPECT_EQ (d.getSelectedSlot(), -1);

    struct Case { const char* text; int pick; bool enabled; };
    const Case cases[] = {
        { "HW One",  -1, false },   // no free slot and none chosen
        { "HW One",   5, true },
        { "",         5, false },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " " + juce::String (c.pick));
        if (c.pick >= 0)
            d.getPicker().selectRow (c.pick);

        type (c.text);
        EXPECT_EQ (d.getSaveButton().isEnabled(), c.enabled);
    }

    const int patches = store().getMasterPatches().size();
    click (d.getCancelButton());
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (store().getMasterPatches().size(), patches);
    EXPECT_TRUE (view.progress.isEmpty());
}
