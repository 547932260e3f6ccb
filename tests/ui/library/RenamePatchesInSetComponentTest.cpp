// The set renamer: its pre-filled pattern, the field's rules and the words
// each button hands the owner.
#include "support/KVTestFixture.h"
#include "support/RecordingCommandClient.h"

#include "ui/library/dialogs/RenamePatchesInSetComponent.h"

// Drives the renamer directly, without a window, against an owner that records what it is told.
// One test covers the text the field accepts, the other the commands that leave when a button is
// clicked. The commands are compared as one joined string, so their order counts as well as their
// wording.
class RenamePatchesInSetComponentTest : public KVTestFixture {};

TEST_F (RenamePatchesInSetComponentTest, PatternStartsAsSlotNumberAndTakesOnlyTypedNameCharacters)
{
    RecordingCommandClient owner;
    RenamePatchesInSetComponent renamer (&owner);

    EXPECT_EQ (renamer.getBounds(), juce::Rectangle<int> (0, 0, 450, 115));
    EXPECT_EQ (renamer.getInstruction().getText(),
               "Enter a name with '[n]' for the location of the patch number in the name.  ");

    auto& editor = renamer.getPatternEditor();
    EXPECT_EQ (editor.getText(), "[n]");

    // "[" and "]" cannot be typed again; 36 characters at most.
    editor.setText ({}, false);
    // insertTextAtCaret goes through the field's input filter as typing does, while setText does
    // not. Nine characters go in and seven stay, because both brackets are dropped.
    editor.insertTextAtCaret ("Set [n] #");
    EXPECT_EQ (editor.getText(), "Set n #");
    editor.setText (juce::String::repeatedString ("a", 36), false);
    editor.moveCaretToEnd();
    editor.insertTextAtCaret ("b");
    EXPECT_EQ (editor.getText().length(), 36);

    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "Escape goes on to the window";
    EXPECT_TRUE (owner.commands.isEmpty());
}

TEST_F (RenamePatchesInSetComponentTest, OkHandsOverThePatternAndBothButtonsReportTheClose)
{
    struct Case { bool ok; const char* expected; };

    for (auto c : { Case { true, "renamePatchesInSet [n],renamePatchesInSetComponentClosed" },
                    Case { false, "renamePatchesInSetComponentClosed" } })
    {
        SCOPED_TRACE (c.expected);
        RecordingCommandClient owner;
        RenamePatchesInSetComponent renamer (&owner);

        (c.ok ? renamer.getOkButton() : renamer.getCancelButton()).triggerClick();
        // triggerClick only posts the click, so the owner has recorded nothing until the message
        // loop has run.
        pumpMessages (10);
        EXPECT_EQ (owner.commands.joinIntoString (","), c.expected);
    }
}
