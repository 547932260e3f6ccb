// The program's message box and its log list.
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"
#include "support/RecordingUIController.h"
#include "support/ScriptedPresenter.h"

#include "ui/host/dialogs/AlertLogListBox.h"
#include "ui/host/dialogs/KVDialog.h"

#include <thread>

namespace
{
    /** A context that keeps what is logged through it. */
    struct LoggingContext : BareContext
    {
        // The log list box reports the outcome of a save through its context's status text, so
        // keeping each text in order lets a test compare the exact wording, and an empty list
        // shows that nothing was said.
        void setStatusText (const juce::String& text) override  { logged.add (text); }
        juce::StringArray logged;
    };

    /** Notes whether every layout ran on the message thread. */
    struct WatchedDialog : KVDialog
    {
        using KVDialog::KVDialog;

        // A virtual call made while the KVDialog base is still being constructed does not reach
        // this override, so only layouts after construction are watched.
        void resized() override
        {
            // The old value is or-ed in so that one layout on a wrong thread stays recorded,
            // whatever later layouts do.
            laidOutOffMessageThread = laidOutOffMessageThread
                                       || ! juce::MessageManager::getInstance()->isThisTheMessageThread();
            // The real layout still has to run, because the tests also check the sizes and
            // positions it produces.
            KVDialog::resized();
        }

        bool laidOutOffMessageThread = false;
    };

    // Collects the direct children of the given type, in child order and whether visible or not. A
    // hidden button therefore keeps its index, which the fixed positions used by the helpers below
    // depend on.
    template <typename Type>
    juce::Array<Type*> childrenOf (juce::Component& parent)
    {
        juce::Array<Type*> found;
        for (auto* child : parent.getChildren())
            if (auto* c = dynamic_cast<Type*> (child))
                found.add (c);
        return found;
    }

    // Added in this order: left, middle, right; title label, then message label.
    juce::TextButton& button (KVDialog& d, int index)     { return *childrenOf<juce::TextButton> (d)[index]; }
    // An index beyond the children found makes juce::Array return a null pointer, which these
    // helpers would dereference, so they need the dialog to have created its labels, buttons and
    // bar already.
    juce::Label& titleLabel (KVDialog& d)                  { return *childrenOf<juce::Label> (d)[0]; }
    juce::Label& messageLabel (KVDialog& d)                { return *childrenOf<juce::Label> (d)[1]; }
    juce::ProgressBar& progressBar (KVDialog& d)           { return *childrenOf<juce::ProgressBar> (d)[0]; }

    // The size is passed in rather than measured, so that a terminating zero byte can be part of
    // the compared data.
    juce::MemoryBlock bytesOf (const char* text, size_t size)   { return juce::MemoryBlock (text, size); }
}

class KVDialogTest : public KVTestFixture
{
protected:
    void TearDown() override
    {
        // The controller is declared after the context and so is destroyed first. Detaching it
        // here keeps the context from holding a pointer to a destroyed listener.
        context.setListener (nullptr);
        KVTestFixture::TearDown();
    }

    LoggingContext context;
    RecordingUIController controller;
};

TEST_F (KVDialogTest, HeightAndLayoutFollowTheLogAndTheProgressBar)
{
    // The log shows from two lines on (100 pixels), the bar from a progress
    // above 0 with a maximum above 1 (50 pixels); the buttons sit below both.
    struct Case { const char* name; std::function<void (KVDialog&)> steps; int height; bool log, bar; };
    // The heights add up from 145 for the bare dialog: 100 more for the log and 50 more for the
    // bar give 295 with both. In the last case setMessage starts the log again with a single line,
    // so the height falls back from 245 to 145.
    const Case cases[] = {
        { "new",                   [] (KVDialog&) {},                                                      145, false, false },
        { "one log line",          [] (KVDialog& d) { d.addMessage ("a"); },                               145, false, false },
        { "two log lines",         [] (KVDialog& d) { d.addMessage ("a"); d.addMessage ("b"); },           245, true,  false },
        { "half progress",         [] (KVDialog& d) { d.setProgress (50); },                               195, false, true  },
        { "log and progress",      [] (KVDialog& d) { d.addMessage ("a"); d.addMessage ("b"); d.setProgress (50); }, 295, true, true },
        { "setMessage after log",  [] (KVDialog& d) { d.addMessage ("a"); d.addMessage ("b"); d.setMessage ("c"); }, 145, false, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KVDialog dialog (&context, "Title", "Message");
        c.steps (dialog);
        pumpMessages (20);

        EXPECT_EQ (dialog.getWidth(), 450);
        EXPECT_EQ (dialog.getHeight(), c.height);
        EXPECT_EQ (dialog.getLogList().isVisible(), c.log);
        EXPECT_EQ (progressBar (dialog).isVisible(), c.bar);

        if (c.bar)
        {
            // The log takes its 100 pixels above the bar, which moves the bar from y 125 to 225.
            // The width is the dialog's 450 less a margin of 10 on each side.
            EXPECT_EQ (progressBar (dialog).getBounds(), juce::Rectangle<int> (10, c.log ? 225 : 125, 430, 25));
        }

        for (int i = 0; i < 3; ++i)
        {
            // No case gives a button a text, so all three stay hidden, yet they are still laid out
            // 10 pixels above the bottom edge: at 235 in a dialog 245 high.
            EXPECT_FALSE (button (dialog, i).isVisible());
            EXPECT_EQ (button (dialog, i).getBottom(), c.height - 10);
        }

        EXPECT_EQ (button (dialog, 0).getX(), 10);
        EXPECT_EQ (button (dialog, 1).getX(), 175);
        EXPECT_EQ (button (dialog, 2).getX(), 340);
    }

    KVDialog dialog (&context, "Title", "Message");
    dialog.addMessage ("first");
    dialog.addMessage ("second");
    pumpMessages (20);
    // addMessage appends to the log and also puts its text in the message label, so the label
    // shows the newest line.
    EXPECT_EQ (dialog.getLogList().getLines(), juce::StringArray ({ "first", "second" }));
    EXPECT_EQ (messageLabel (dialog).getText(), "second");

    // setMessage replaces the whole log instead of adding to it.
    dialog.setMessage ("only");
    pumpMessages (20);
    EXPECT_EQ (dialog.getLogList().getLines(), juce::StringArray ({ "only" }));
    EXPECT_EQ (messageLabel (dialog).getText(), "only");
}

TEST_F (KVDialogTest, TheProgressBarShowsTheValueOverTheMaximumAndHidesForAMaximumOfOneOrLess)
{
    struct Step { int maximum, value; };   // -1: not set in this step
    struct Case { const char* name; std::vector<Step> steps; bool shown; double fraction; };
    // The fraction is value over maximum, 60 / 240 = 0.25. A value past the maximum is ignored, so
    // 150 of 100 leaves 0.5 in place. Lowering the maximum to 1 hides the bar but keeps the
    // fraction it had.
    const Case cases[] = {
        { "50 of the default 100",       { { -1, 50 } },                 true,  0.5 },
        { "60 of 240",                   { { 240, 60 } },                true,  0.25 },
        { "maximum 1",                   { { 1, 50 } },                  false, 0.0 },
        { "maximum 0",                   { { 0, 1 } },                   false, 0.0 },
        { "a shown bar, then maximum 1", { { -1, 50 }, { 1, -1 } },      false, 0.5 },
        { "past the end keeps the last", { { -1, 50 }, { -1, 150 } },    true,  0.5 },
        { "the whole way",               { { -1, 50 }, { -1, 100 } },    true,  1.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KVDialog dialog (&context, "Please wait..", "Getting patches");

        for (auto& s : c.steps)
        {
            // The maximum goes first because the value is measured against it: 60 against the
            // default 100 would give 0.6 instead of 0.25. A maximum of 0 is a real setting here;
            // only -1 skips the call.
            if (s.maximum >= 0)  dialog.setProgressMaximum (s.maximum);
            if (s.value >= 0)    dialog.setProgress (s.value);
            pumpMessages (20);
        }

        EXPECT_EQ (progressBar (dialog).isVisible(), c.shown);
        EXPECT_DOUBLE_EQ (dialog.getProgressFraction(), c.fraction);
    }
}

TEST_F (KVDialogTest, AClickHandsTheButtonsWordToTheControllerAndAnEmptyTextHidesTheButton)
{
    context.setListener (&controller);
    KVDialog dialog (&context, "Patch Copy", "Could not copy hardware patch");

    // An empty text hides the button even though a word comes with it, and the button keeps the
    // label "Left".
    dialog.setLeftButton ("", "unused");
    dialog.setMiddleButton ("Cancel", "cancelPatchDownload");
    dialog.setRightButton ("Close", "closeAlert");
    pumpMessages (20);

    EXPECT_FALSE (button (dialog, 0).isVisible());
    EXPECT_EQ (button (dialog, 0).getButtonText(), "Left");
    EXPECT_TRUE (button (dialog, 1).isVisible());
    EXPECT_EQ (button (dialog, 1).getButtonText(), "Cancel");
    // Visible buttons add no height, since the 145 pixels already include their row.
    EXPECT_EQ (dialog.getHeight(), 145);

    // triggerClick only posts the click, so the messages must be pumped before the controller's
    // list is read.
    button (dialog, 1).triggerClick();
    button (dialog, 2).triggerClick();
    pumpMessages (20);
    EXPECT_EQ (controller.posted, juce::StringArray ({ "cancelPatchDownload", "closeAlert" }));

    // The receiver decides what happens; the dialog stays as it was.
    EXPECT_TRUE (button (dialog, 1).isVisible());
    EXPECT_TRUE (button (dialog, 2).isVisible());

    // Hiding keeps the old text; the new word is what a click would send.
    dialog.setMiddleButton ("", "other");
    // There is no pump before this check: called on the message thread, the setter takes effect at
    // once.
    EXPECT_FALSE (button (dialog, 1).isVisible());
    EXPECT_EQ (button (dialog, 1).getButtonText(), "Cancel");
    dialog.setMiddleButton ("Again", "again");
    button (dialog, 1).triggerClick();
    pumpMessages (20);
    EXPECT_EQ (controller.posted, juce::StringArray ({ "cancelPatchDownload", "closeAlert", "again" }));
}

TEST_F (KVDialogTest, DestructionHandsOverKvDialogClosedOnceAndNothingWithoutAController)
{
    {
        // No controller: clicks and destruction send nothing, and nothing fails.
        KVDialog dialog (&context, "Title", "Message");
        dialog.setMiddleButton ("OK", "closeAlert");
        button (dialog, 1).triggerClick();
        pumpMessages (20);
    }
    // The listener is attached only after the first dialog has gone, so anything that dialog had
    // left queued would now show up in the controller's list.
    context.setListener (&controller);
    pumpMessages (20);
    EXPECT_TRUE (controller.posted.isEmpty());

    {
        KVDialog dialog (&context, "Title", "Message");
        pumpMessages (20);
        // A living dialog posts nothing by itself; the word comes from its destruction at the end
        // of this scope.
        EXPECT_TRUE (controller.posted.isEmpty());
    }
    pumpMessages (20);
    EXPECT_EQ (controller.posted, juce::StringArray ({ "kvDialogClosed" }));

    // A dialog without a context at all.
    {
        KVDialog dialog (nullptr, "Title", "Message");
        dialog.setMiddleButton ("OK", "closeAlert");
        button (dialog, 1).triggerClick();
        pumpMessages (20);
    }
    // The controller is still attached to the context, so an unchanged count shows that neither
    // the click nor the destruction of the dialog without a context reached it.
    EXPECT_EQ (controller.posted.size(), 1);
}

TEST_F (KVDialogTest, SettersFromAnotherThreadReachTheComponentsOnlyOnTheMessageThread)
{
    context.setListener (&controller);
    auto dialog = std::make_unique<WatchedDialog> (&context, "Old title", "Old message");
    pumpMessages (20);

    // The message thread sits in join while the worker runs, so no posted call can be carried out
    // before the checks that follow. A setter that waited for the message thread would hang here.
    std::thread worker ([&]
    {
        dialog->setTitle ("Firmware Update");
        dialog->setMessage ("Sending page 1");
        dialog->addMessage ("Sending page 2");
        // The maximum is set before the progress, giving 50 / 200 = 0.25; against the default 100
        // it would be 0.5.
        dialog->setProgressMaximum (200);
        dialog->setProgress (50);
        dialog->setMiddleButton ("Cancel", "cancelFirmwareUpdate");
        dialog->setBorderColour (juce::Colour (0xffff0000));
        dialog->refresh();
    });
    worker.join();

    // Nothing was touched from the worker.
    EXPECT_EQ (titleLabel (*dialog).getText(), "Old title");
    EXPECT_TRUE (dialog->getLogList().getLines().isEmpty());
    EXPECT_FALSE (button (*dialog, 1).isVisible());

    pumpMessages (50);
    EXPECT_EQ (titleLabel (*dialog).getText(), "Firmware Update");
    EXPECT_EQ (messageLabel (*dialog).getText(), "Sending page 2");
    EXPECT_EQ (dialog->getLogList().getLines(), juce::StringArray ({ "Sending page 1", "Sending page 2" }));
    EXPECT_TRUE (button (*dialog, 1).isVisible());
    EXPECT_TRUE (progressBar (*dialog).isVisible());
    EXPECT_DOUBLE_EQ (dialog->getProgressFraction(), 0.25);
    // Two log lines and a visible bar: 145 + 100 + 50.
    EXPECT_EQ (dialog->getHeight(), 295);
    EXPECT_FALSE (dialog->laidOutOffMessageThread);

    // Calls still on their way when the dialog goes are dropped.
    std::thread late ([&] { dialog->setMessage ("late"); dialog->setLeftButton ("Late", "late"); });
    // The worker must have finished before the dialog is destroyed, as it calls the dialog
    // directly. Its two calls are then still waiting, because no messages have been pumped since.
    late.join();
    dialog = nullptr;
    // Pumping after the destruction gives the waiting calls their chance to run, so one that still
    // reached for the dialog would do so here.
    pumpMessages (30);
    EXPECT_EQ (controller.posted, juce::StringArray ({ "kvDialogClosed" }));
}

//==============================================================================
class AlertLogListBoxTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        log.addLine ("incoming < f0 7e 00");
        log.addLine ("outgoing > b7 1f 03");
    }

    LoggingContext context;
    // Takes the address of the context, which therefore has to be declared before it and outlives
    // it.
    AlertLogListBox log { &context };
    ScriptedPresenter presenter;
};

TEST_F (AlertLogListBoxTest, SavingOverAFileLeavesOnlyTheNewLinesAndTheirZeroByte)
{
    auto target = root.getChildFile ("log.txt");
    // The old content is at least 480 bytes against 41 for the new, so a save that overwrote
    // without truncating would leave a tail and fail the comparison.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("an older and longer log\n", 20)));

    // The answer has to be in place before saveToFile, which asks for the file and returns its
    // result within the one call.
    presenter.answerFileWith (target);
    EXPECT_TRUE (log.saveToFile());

    ASSERT_EQ (presenter.fileQuestions.size(), 1u);
    auto& asked = presenter.fileQuestions[0];
    EXPECT_EQ (asked.title, "Please select or enter a file name");
    EXPECT_EQ (asked.patterns, "*.txt");
    EXPECT_TRUE (asked.forSaving);
    EXPECT_TRUE (asked.warnAboutOverwriting);
    EXPECT_EQ (asked.initialFileOrDirectory, juce::File());

    static const char expected[] = "incoming < f0 7e 00\r\noutgoing > b7 1f 03";   // and its zero byte
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    // sizeof counts the literal's terminator: two lines of 19 characters, 2 for the line break and
    // 1 zero byte make 41.
    EXPECT_EQ (written, bytesOf (expected, sizeof (expected)));
    EXPECT_EQ (context.logged, juce::StringArray ({ "Wrote " + target.getFullPathName() }));
    EXPECT_TRUE (presenter.questions.empty());

    // No stray temporary file beside it.
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"),
               root.getNumberOfChildFiles (juce::File::findFiles, "*"));
}

TEST_F (AlertLogListBoxTest, AFailedWriteIsReportedAndNothingIsClaimed)
{
    auto existing = root.getChildFile ("kept.txt");
    ASSERT_TRUE (existing.replaceWithText ("kept"));

    // A folder that does not exist, and a "folder" that is a file.
    for (auto target : { root.getChildFile ("missing/log.txt"), existing.getChildFile ("log.txt") })
    {
        SCOPED_TRACE (target.getFullPathName());
        // Both records are emptied for each target so that the exact counts below belong to this
        // save alone.
        context.logged.clear();
        presenter.questions.clear();

        presenter.answerFileWith (target);
        EXPECT_FALSE (log.saveToFile());

        EXPECT_FALSE (target.exists());
        EXPECT_EQ (context.logged, juce::StringArray ({ "Could not write " + target.getFullPathName() }));
        ASSERT_EQ (presenter.questions.size(), 1u);
        EXPECT_TRUE (presenter.questions[0].message.contains (target.getFullPathName()));
    }

    // The second target used this file as a folder, and the failed save must leave its content
    // alone.
    EXPECT_EQ (existing.loadFileAsString(), "kept");

    // Cancelling the chooser writes and says nothing.
    context.logged.clear();
    // No file answer was given for this call, which stands for a cancelled chooser.
    EXPECT_FALSE (log.saveToFile());
    EXPECT_TRUE (context.logged.isEmpty());
}

TEST_F (AlertLogListBoxTest, CopyJoinsTheLinesWithCrLfAndClearEmptiesTheList)
{
    log.copyToClipboard();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "incoming < f0 7e 00\r\noutgoing > b7 1f 03");

    log.updateContent();
    EXPECT_EQ (log.getModel()->getNumRows(), 2);
    log.clear();
    // The model's row count drops with clear itself, without another updateContent.
    EXPECT_EQ (log.getModel()->getNumRows(), 0);
    EXPECT_TRUE (log.getLines().isEmpty());
}
