// The song and patch save dialogs over the real store and play model: the
// name field's rules, when "Save" is offered, what each button does to the
// store and the device, and that every button closes the dialog window.
#include "LibraryViewFixture.h"

#include "base/AppSettings.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/library/dialogs/PatchSaveComponent.h"
#include "ui/library/dialogs/SongSaveComponent.h"

// Runs both save dialogs against a seeded library and reads the outcome from the store, the
// settings and the simulated device. A test first picks the current patch with playFrom, then
// builds a dialog, types a name, triggers a button and pumps messages, since typing and clicks
// both take effect through the message loop. Song dialogs shown in a window belong to it and go
// when it closes. Patch dialogs shown there stay with the test, which reads their answer after the
// window has closed and then deletes them.
class SaveDialogsTest : public LibraryViewFixture
{
protected:
    /** Shows the content in its dialog window (not modal, so the test goes on). */
    juce::Component::SafePointer<DefaultDialogWindow> show (juce::Component* content, bool ownsContent)
    {
        // The returned SafePointer turns null when the window is deleted, which is how the tests
        // see that a button closed the dialog.
        return launchDialogWindow ("Dialog", juce::Colour (0xff555555), nullptr, content, ownsContent, 0, false);
    }

    /** The field's change notice arrives through the message loop, as typing's does. */
    static void type (juce::TextEditor& field, const juce::String& text)
    {
        // The second argument asks for the change notice that makes the dialog check the name
        // again. JUCE sends none when the text is already the same, so typing a dialog's initial
        // name leaves the button as the first check set it.
        field.setText (text, true);
        pumpMessages (10);
    }

    int songCount()         { return store().getUserLists().size(); }
    juce::String storedSongs()
    {
        // Reads the saved settings text rather than the store's lists, so a song that was created
        // but not written out would be noticed.
        return AppSettings::getInstance()->getUserSettings()->getValue ("userLists");
    }
};

//==============================================================================
TEST_F (SaveDialogsTest, NameFieldKeepsTheAllowedCharactersUpToThirtySixAndLetsReturnAndEscapeThrough)
{
    SongSaveComponent song (&playModel(), {});
    // Comes before the patch dialog is built, because that dialog takes its initial name from the
    // current patch.
    playFrom (favoritesListType, -1, 0);
    PatchSaveComponent patch (&playModel());

    for (auto* field : { &song.getNameField(), &patch.getNameField() })
    {
        field->setText ({}, false);
        // Letters, digits, spaces and the signs + , ' # . pass the filter. The rest of the string
        // is dropped character by character, so the space after "#3." is still there at the end of
        // the result.
        field->insertTextAtCaret ("Verse 2 + Chorus, 'live' #3. !@$%&*()_=;:?/\\\"<>~");
        EXPECT_EQ (field->getText(), "Verse 2 + Chorus, 'live' #3. ");

        field->setText (juce::String::repeatedString ("a", 35), false);
        field->moveCaretToEnd();
        // With 35 characters present there is room for one more: "b" makes 36 and "c" is cut off.
        // An insertion that is too long is shortened, not refused as a whole.
        field->insertTextAtCaret ("bc");
        EXPECT_EQ (field->getText(), juce::String::repeatedString ("a", 35) + "b") << "the 37th character is refused";

        EXPECT_FALSE (field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_FALSE (field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (field->getName(), "");
    }

    // Return, not taken by the field, reaches the dialog's default button.
    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    EXPECT_TRUE (song.getSaveButton().isRegisteredForShortcut (returnKey));
    EXPECT_FALSE (song.getCancelButton().isRegisteredForShortcut (returnKey));
    EXPECT_TRUE (patch.getSaveAsNewButton().isRegisteredForShortcut (returnKey));
    EXPECT_FALSE (patch.getSaveButton().isRegisteredForShortcut (returnKey));
    EXPECT_FALSE (patch.getCancelButton().isRegisteredForShortcut (returnKey));
}

TEST_F (SaveDialogsTest, SongSaveIsOfferedOnlyForANameNoSongHas)
{
    struct Case { const char* text; bool enabled; };
    const Case cases[] = {
        { "New Song #1",  true },
        { "",             false },
        { "Live Set",     false },
        { "live SET",     false },   // another case of an existing song
        { "Live Set 2",   true },
        { "master list",  true },    // a built-in list's name is refused only when saving
    };

    SongSaveComponent dialog (&playModel(), "New Song #1");
    pumpMessages (10);
    EXPECT_TRUE (dialog.getSaveButton().isEnabled()) << "the initial name is checked too";

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        type (dialog.getNameField(), c.text);
        EXPECT_EQ (dialog.getSaveButton().isEnabled(), c.enabled);
    }

    // Nothing is typed into this dialog, so only its own check of the initial name can have
    // switched the button off.
    SongSaveComponent taken (&playModel(), "Rehearsal");
    pumpMessages (10);
    EXPECT_FALSE (taken.getSaveButton().isEnabled());
}

TEST_F (SaveDialogsTest, SongSaveCreatesAndStoresTheSongUnlessTheNameIsBuiltIn)
{
    // Whether Save is clicked and whether a song appears are separate columns, because a built-in
    // list's name passes the button's check and is turned down only by the save itself. The dialog
    // closes in that case too.
    struct Case { const char* what; const char* text; bool save; bool created; };
    const Case cases[] = {
        { "a new name",              "Encore",        true,  true },
        { "a built-in list's name",  "master list",   true,  false },
        { "another built-in name",   "RK-4 PATCHES",  true,  false },
        { "cancelled",               "Second Encore", false, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Taken anew in each round, since "Encore" from the first case stays in the store for the
        // later ones.
        const int songsBefore = songCount();
        ChangeCounter songLists (playModel().userListsBroadcaster);

        // The window owns this dialog, so the pointer is dead once the messages after the click
        // have run. The checks below therefore look only at the window pointer, the store, the
        // settings and the counter.
        auto* dialog = new SongSaveComponent (&playModel(), "New Song");
        auto window = show (dialog, true);
        type (dialog->getNameField(), c.text);
        (c.save ? dialog->getSaveButton() : dialog->getCancelButton()).triggerClick();
        pumpMessages (30);

        EXPECT_EQ (window.getComponent(), nullptr) << "every button closes the dialog";
        EXPECT_EQ (songCount(), songsBefore + (c.created ? 1 : 0));
        EXPECT_EQ (store().findUserList (c.text) != nullptr, c.created);
        EXPECT_EQ (storedSongs().contains (c.text), c.created);

        if (c.created)
            { EXPECT_GT (songLists.count, 0) << "the play model tells the song views"; }
    }
}

TEST_F (SaveDialogsTest, PatchSaveIsOfferedOnlyWhereTheCurrentPatchCanBeSavedInPlace)
{
    // The first three values go to playFrom, with -1 as the song for lists that are not songs. The
    // list the patch is played from decides both whether it can be saved in place and which label
    // the other button carries.
    struct Case { int listType, song, entry; bool enabled; const char* saveAsNewText; };
    const Case cases[] = {
        { factoryListType,   -1, 0, false, "Save as new user patch" },
        { masterListType,    -1, 0, false, "Save as new user patch" },
        { favoritesListType, -1, 0, true,  "Save as new user patch" },
        { songListType,       0, 1, true,  "Save as new user patch" },
        { rk4ListType,       -1, 1, true,  "Save as new HW patch" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.listType);
        playFrom (c.listType, c.song, c.entry);

        PatchSaveComponent dialog (&playModel());
        pumpMessages (10);
        EXPECT_EQ (dialog.getNameField().getText(), playModel().getCurrentPatch()->getDisplayedName());
        EXPECT_EQ (dialog.getSaveAsNewButton().getButtonText(), c.saveAsNewText);
        EXPECT_EQ (dialog.getSaveButton().isEnabled(), c.enabled) << "the initial name is checked too";

        type (dialog.getNameField(), "Edited");
        // A valid new name is not enough by itself: for the factory and master cases the button
        // stays off, while for the others only an empty name switches it off.
        EXPECT_EQ (dialog.getSaveButton().isEnabled(), c.enabled);

        type (dialog.getNameField(), "");
        EXPECT_FALSE (dialog.getSaveButton().isEnabled());
    }
}

TEST_F (SaveDialogsTest, SaveWithThePatchsOwnNameStillSendsItToTheHardwareSlot)
{
    playFrom (rk4ListType, -1, 1);
    ASSERT_EQ (playModel().getCurrentPatch()->getName(), "HW Two");
    // Drops whatever the device received up to here, so that the upload counted at the end comes
    // from the save.
    simulator.receiver.clearReceived();

    auto* dialog = new PatchSaveComponent (&playModel());
    auto window = show (dialog, false);
    // The comparison ignores case, so "hw two" counts as unchanged and the displayed name stays
    // "HW Two". The upload must happen all the same.
    type (dialog->getNameField(), "hw two");   // the patch's name in another case
    dialog->getSaveButton().triggerClick();
    pumpMessages (30);

    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (playModel().getCurrentPatch()->getDisplayedName(), "HW Two") << "the name is not touched";
    EXPECT_FALSE (dialog->wantsSaveAsNew());

    // The upload can arrive after the dialog has closed, so the wait polls and runs block() before
    // each look at the receiver.
    EXPECT_TRUE (pumpUntil ([this] { block(); return simulator.receiver.countUploads (1) > 0; }))
        << "the patch goes to its hardware slot";
    delete dialog;
}

TEST_F (SaveDialogsTest, SaveRenamesAUserPatchAndStoresIt)
{
    playFrom (favoritesListType, -1, 1);
    ChangeCounter selection (playModel().currentListBroadcaster);

    auto* dialog = new PatchSaveComponent (&playModel());
    auto window = show (dialog, false);
    type (dialog->getNameField(), "Bass Pad Warm");
    dialog->getSaveButton().triggerClick();
    pumpMessages (30);

    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (playModel().getCurrentPatch()->getDisplayedName(), "Bass Pad Warm");
    // The lookup still uses the old name: the rename changes what the patch displays, not the name
    // by which the store finds it.
    EXPECT_EQ (store().findPatch ("Bass Pad")->getDisplayedName(), "Bass Pad Warm") << "stored";
    EXPECT_TRUE (AppSettings::getInstance()->getUserSettings()->getValue ("masterPatchList").contains ("Bass Pad Warm"));
    EXPECT_GT (selection.count, 0) << "the lists hear of the new name";
    EXPECT_EQ (simulator.receiver.countUploads (1), 0) << "a user patch is not sent to the hardware";
    delete dialog;
}

TEST_F (SaveDialogsTest, SaveAsNewAndCancelOnlyTellTheOpener)
{
    struct Case { const char* what; bool saveAsNew; };

    for (auto c : { Case { "save as new", true }, Case { "cancel", false } })
    {
        SCOPED_TRACE (c.what);
        playFrom (favoritesListType, -1, 0);

        auto* dialog = new PatchSaveComponent (&playModel());
        auto window = show (dialog, false);
        type (dialog->getNameField(), "Alpha Copy");
        (c.saveAsNew ? dialog->getSaveAsNewButton() : dialog->getCancelButton()).triggerClick();
        pumpMessages (30);

        EXPECT_EQ (window.getComponent(), nullptr);
        // Neither button touches the store here. "Save as new" leaves a flag and the entered name
        // behind for the opener to act on, and Cancel keeps the name but leaves the flag false, so
        // the opener must read the flag first.
        EXPECT_EQ (dialog->wantsSaveAsNew(), c.saveAsNew);
        EXPECT_EQ (dialog->getEnteredName(), "Alpha Copy");
        EXPECT_EQ (playModel().getCurrentPatch()->getDisplayedName(), "Alpha Lead");
        EXPECT_EQ (store().findPatch ("Alpha Copy"), nullptr);
        delete dialog;
    }
}
