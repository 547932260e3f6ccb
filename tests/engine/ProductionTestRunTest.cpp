/*
 * Plays operator and guitar against a ProductionTestRun, which leads through a chain of dialogs. A
 * ScriptedPresenter holds the open questions: waitFor runs audio blocks until a title shows, press
 * answers it, and send delivers what the guitar would report. What the run writes to the hardware
 * is read back from the simulated receiver as pairs of parameter number and value. Waiting times
 * follow a clock that the tests advance by hand. A dialog has to be seen open before it is
 * answered, since each step begins only when the one before has ended.
 */
#include "support/ProcessorWireFixture.h"

#include "audio/graphs/PatchGraphSlots.h"
#include "audio/graphs/PatchMixer.h"
#include "engine/ProductionTestRun.h"
#include "patches/record/Patch.h"
#include "support/ScriptedPresenter.h"

#include <gtest/gtest.h>

namespace
{
    using Pair = std::pair<int, int>;

    // Adds to the processor fixture the scripted operator, the guitar's reports and readers for
    // the writes on the wire.
    class ProductionTestRunTest : public ProcessorWireFixture
    {
    protected:
        void SetUp() override
        {
            ProcessorWireFixture::SetUp();
            // Without this flag a timer tick does not begin a test. It can only be set once the
            // base fixture has built the processor and its play model.
            playModel().productionTest_ = true;
            run = p().getProductionTestRun();
            ASSERT_NE (nullptr, run);
        }

        /** The open question with this title, after running blocks until it shows. */
        bool waitFor (const juce::String& title, juce::String* message = nullptr)
        {
            // Each round processes a block as well as messages: the guitar's reports come in
            // through the block processing, the dialogs through the message loop.
            const bool shown = pumpUntil ([&]
            {
                block();
                auto open = presenter.getOpenQuestions();
                // Only the newest open question counts; an older one with the same title
                // underneath it does not.
                return ! open.empty() && open.back().title == title;
            });

            if (shown && message != nullptr)
                *message = presenter.getOpenQuestions().back().message;

            return shown;
        }

        // A parameter report takes two controllers on channel 8: 31 names the parameter, here 6
        // for the buttons, and 63 carries its value. Code 18 is Up and 19 is Down.
        void pressButtonOnGuitar (int code)
        {
            send ({ 0xb7, 31, 6 });
            send ({ 0xb7, 63, code });
            block();
        }

        /** Runs the dialogs up to the pickup measurement. */
        void passUpToPickup()
        {
            run->start();
            ASSERT_TRUE (waitFor ("Ready to begin Factory Test"));
            presenter.press ("Next");

            ASSERT_TRUE (waitFor ("Press Up button"));
            pressButtonOnGuitar (18);
            presenter.press ("Next");

            ASSERT_TRUE (waitFor ("Press Down button"));
            pressButtonOnGuitar (19);
            presenter.press ("Next");

            // Reports of the lowest and highest volume close their dialogs by themselves.
            ASSERT_TRUE (waitFor ("Turn Volume down"));
            send ({ 0xb0, 7, 0 });
            ASSERT_TRUE (waitFor ("Turn Volume up"));
            // 126 is already accepted as the highest volume; the full 127 is not needed.
            send ({ 0xb0, 7, 126 });

            ASSERT_TRUE (waitFor ("Observe LED while pickup is tested"));
            // Cleared before the answer, so that the writes found afterwards come from the pickup
            // step and not from earlier ones.
            simulator.receiver.clearReceived();
            presenter.press ("Next");
            ASSERT_TRUE (waitFor ("Please wait while pickup is tested..."));
        }

        /** Writes of parameters first..last (CC 31 number, CC 63 value on channel 8) on the
            wire, running blocks so the acknowledgements come back, until there are this many.
        */
        std::vector<Pair> writesOnWire (size_t count, int first, int last)
        {
            std::vector<Pair> writes;

            // The result is not checked here: after 15 seconds the writes found so far are
            // returned, and the caller's comparison shows what is missing.
            pumpUntil ([&]
            {
                block();
                writes = writesReceived (first, last);
                return writes.size() >= count;
            }, 15000);

            return writes;
        }

        /** The serial-number writes on the wire (91 := 4 or 5, each followed by its
            digits 92..99), until there are this many. The processor reads the serial
            numbers on its own through the same parameters (91 := 1 or 2, each followed
            by digit requests); that reading is separate traffic and left out.
        */
        std::vector<Pair> serialNumberWritesOnWire (size_t count)
        {
            std::vector<Pair> writes;

            pumpUntil ([&]
            {
                block();
                // The receiver's whole record is read again in each round, so the list starts
                // empty each time; otherwise earlier writes would be counted twice.
                writes.clear();
                int mode = 0;

                for (auto write : writesReceived (91, 99))
                {
                    // The mode holds for the digits that follow, until the next write of 91. With
                    // 91 := 1, 92, 93, 91 := 4, 92 only the last two writes are kept.
                    if (write.first == 91)
                        mode = write.second;

                    if (mode == 4 || mode == 5)
                        writes.push_back (write);
                }

                return writes.size() >= count;
            }, 15000);

            return writes;
        }

        // Rebuilds parameter writes from single controllers. The number from controller 31 stays
        // selected across messages, and each controller 63 then yields one pair if that number
        // lies within first and last, both included.
        std::vector<Pair> writesReceived (int first, int last)
        {
            std::vector<Pair> writes;
            // No parameter is selected yet; -1 lies below the ranges asked for, so a value without
            // a number before it is dropped.
            int number = -1;

            for (auto& m : simulator.receiver.getReceived())
            {
                if (! m.isController() || m.getChannel() != 8)
                    continue;

                if (m.getControllerNumber() == 31)
                    number = m.getControllerValue();
                else if (m.getControllerNumber() == 63 && number >= first && number <= last)
                    writes.push_back ({ number, m.getControllerValue() });
            }

            return writes;
        }

        // Returns void because the ASSERT macros need it. The text goes into each text editor
        // found directly inside the newest question's extra component.
        void typeBarcode (const juce::String& text)
        {
            auto open = presenter.getOpenQuestions();
            ASSERT_FALSE (open.empty());
            ASSERT_NE (nullptr, open.back().extraComponent);

            for (auto* child : open.back().extraComponent->getChildren())
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                    editor->setText (text);
        }

        ScriptedPresenter presenter;
        // Borrowed from the processor, so it is valid only while that processor lives.
        ProductionTestRun* run = nullptr;
    };
}

TEST_F (ProductionTestRunTest, NothingStartsWithoutTheFlagAndASecondStartReturnsAtOnce)
{
    playModel().productionTest_ = false;
    playModel().checksumSaved_ = true;
    // Even with checksumSaved_ set, the tick asks nothing while the production flag is off.
    run->timerTick();
    EXPECT_TRUE (presenter.questions.empty());

    playModel().productionTest_ = true;
    run->start();
    run->start();
    // Two starts, one question: the second call finds the run already going.
    ASSERT_EQ (1u, presenter.questions.size());

    const auto& q = presenter.questions[0];
    EXPECT_EQ (juce::String ("Ready to begin Factory Test"), q.title);
    EXPECT_EQ (juce::StringArray ({ "Next", "Cancel" }), q.buttons);
    EXPECT_EQ (juce::Colour (0xffff0000), q.outlineColour);
    EXPECT_EQ (juce::Colour (0xff000000), q.backgroundColour);
    EXPECT_EQ (juce::Colour (0xffffffff), q.textColour);

    // Cancel ends it with a message, and then a new test may start.
    presenter.press ("Cancel");
    juce::String message;
    ASSERT_TRUE (waitFor ("Factory test cancelled", &message));
    EXPECT_EQ (juce::String (" "), message);
    presenter.press ("OK");
    // The run counts as running until its closing message has been answered, and it ends through
    // the message loop.
    EXPECT_TRUE (pumpUntil ([this] { return ! run->isRunning(); }));
}

TEST_F (ProductionTestRunTest, StartingSelectsTheFirstMasterPatchAndReloadsTheCurrentPatchIntoItsMixer)
{
    auto* store = playModel().getPatchStore();
    auto* client = playModel().getStoreClient();
    ASSERT_NE (nullptr, store);
    ASSERT_TRUE (pumpUntil ([this] { return playModel().getCurrentPatch() != nullptr; }));

    // Moves the selection to index 1 first, as a selection already at 0 could not show that the
    // start resets it.
    PatchSelection elsewhere;
    elsewhere.type = masterListType;
    elsewhere.index = 1;
    store->setClientData (client, elsewhere);

    // Edits of the current patch and of its mixer that were never stored.
    auto* patch = playModel().getCurrentPatch();
    const int cacheIndex = playModel().getCacheIndexOfPatch (patch);
    ASSERT_GE (cacheIndex, 0);
    auto* mixer = playModel().getPatchGraph (cacheIndex)->getMixer();
    const auto storedName = patch->getDisplayedName();
    const float storedVolume = mixer->getParameterValue (PatchMixer::masterVolumeIndex);
    patch->setDisplayedName ("Never stored");
    // Picks a value on the other side of the middle, so the edit differs from the stored one: 0.3
    // becomes 0.9, and 0.7 becomes 0.1.
    mixer->setParameterValue (PatchMixer::masterVolumeIndex, storedVolume < 0.5f ? 0.9f : 0.1f);

    run->start();
    ASSERT_TRUE (waitFor ("Ready to begin Factory Test"));
    presenter.press ("Next");
    ASSERT_TRUE (waitFor ("Press Up button"));

    EXPECT_EQ (0, store->getClientPatchIndex (masterListType, client));
    // The reload fills the same Patch object again, so the pointer taken before the start still
    // stands for the current patch.
    ASSERT_EQ (patch, playModel().getCurrentPatch());
    EXPECT_EQ (storedName, patch->getDisplayedName());
    EXPECT_EQ (storedVolume, mixer->getParameterValue (PatchMixer::masterVolumeIndex));
}

TEST_F (ProductionTestRunTest, AWholePassingRunWritesTheSerialNumberAndCompletesAfterTheWait)
{
    passUpToPickup();

    // Turning the LED on is the parameter write 110 := 0.
    const auto ledWrites = writesOnWire (1, 110, 110);
    ASSERT_FALSE (ledWrites.empty());
    EXPECT_EQ (Pair (110, 0), ledWrites.front());

    juce::String message;
    // The dialog keeps its title while its message follows the measurement. Six X mean that no
    // string has been accepted yet.
    ASSERT_TRUE (waitFor ("Please wait while pickup is tested...", &message));
    EXPECT_EQ (juce::String ("Tested = XXXXXX"), message);

    // The guitar answers each test note on its string's channel, 11 to 16.
    for (int i = 0; i < 6; ++i)
    {
        const auto s = (size_t) i;
        // The middle of the permitted range, so each string passes at the first attempt.
        const int level = (ProductionTest::minimumLevels[s] + ProductionTest::maximumLevels[s]) / 2;
        // The low four bits of the status byte are the channel less one: 0x90 + 10 is a note-on on
        // channel 11.
        send ({ 0x90 + 10 + i, ProductionTest::testNotes[s], level });
        block();

        if (i == 4)
        {
            // The strings are measured from the high E down, but the text lists the low E first.
            // After five strings only the leftmost letter is still an X.
            ASSERT_TRUE (pumpUntil ([&] { return presenter.getOpenQuestions().back().message == "Tested = XADGBE"; }));
        }

        // The clock moves only here, so 220 ms lie between one string's answer and the next.
        clock.advance (200);
        block();
        clock.advance (20);
    }

    // The last string in range closes the measurement.
    ASSERT_TRUE (waitFor ("Did LED function during last test?"));
    presenter.press ("Yes");

    ASSERT_TRUE (waitFor ("Scan barcode on unit"));
    // Nine characters, one too few. The run reports it and then asks for the barcode again instead
    // of failing.
    typeBarcode ("K123A456f");
    presenter.press ("Next");
    ASSERT_TRUE (waitFor ("Invalid serial number", &message));
    EXPECT_EQ (juce::String ("Must be 10 characters"), message);
    presenter.press ("OK");

    ASSERT_TRUE (waitFor ("Scan barcode on unit"));
    // Drops the traffic so far, so that only writes made after the barcode was accepted are
    // compared.
    simulator.receiver.clearReceived();
    typeBarcode ("K123A456ff");
    presenter.press ("Next");
    ASSERT_TRUE (waitFor ("Please wait..."));

    // 123456 = 0x0001e240; 'K' 'A' 0xff and the month count since January 2013.
    const auto now = juce::Time::getCurrentTime();
    // getMonth() counts from 0, so January 2013 gives 0 and March 2014 gives 2 + 12 = 14. The
    // latter would make the second number 0x4b41ff0e.
    const auto date = (juce::uint32) (now.getMonth() + 12 * (now.getYear() - 2013));
    const juce::uint32 v = 0x4b41ff00u + date;
    std::vector<Pair> expected { { 91, 4 } };

    for (int i = 0; i < 8; ++i)
    {
        // Takes the hex digits from the highest down: shift 28 for i = 0, shift 0 for i = 7.
        const int g = (int) ((0x0001e240u >> (28 - 4 * i)) & 0xf);
        // The digit sits in the low four bits and its lower three bits are repeated above them.
        // Digit 0xe gives 6 * 16 + 14 = 110, and 0xf gives 127, so the value always fits a MIDI
        // data byte.
        expected.push_back ({ 92 + i, (g & 7) * 16 + g });
    }

    expected.push_back ({ 91, 5 });

    for (int i = 0; i < 8; ++i)
    {
        const int g = (int) ((v >> (28 - 4 * i)) & 0xf);
        expected.push_back ({ 92 + i, (g & 7) * 16 + g });
    }

    // Eighteen writes in all: two of parameter 91, each followed by eight digits. Their order is
    // compared too.
    EXPECT_EQ (expected, serialNumberWritesOnWire (expected.size()));

    // Nobody touches the wait dialog: it closes itself after 7000 ms.
    clock.advance (7000);
    run->timerTick();
    // At exactly 7000 ms the dialog is still open; one millisecond more closes it.
    EXPECT_EQ (juce::String ("Please wait..."), presenter.getOpenQuestions().back().title);
    clock.advance (1);
    run->timerTick();
    ASSERT_TRUE (waitFor ("Test Complete", &message));
    EXPECT_EQ (juce::String ("Unit passes"), message);
}

TEST_F (ProductionTestRunTest, FailedStepsEndTheTestWithTheirReason)
{
    // A button that never reports fails its step.
    run->start();
    ASSERT_TRUE (waitFor ("Ready to begin Factory Test"));
    presenter.press ("Next");
    ASSERT_TRUE (waitFor ("Press Up button"));
    pressButtonOnGuitar (18);
    presenter.press ("Next");
    ASSERT_TRUE (waitFor ("Press Down button"));
    // Next is pressed with no report from the Down button, which is what makes this step fail.
    presenter.press ("Next");

    juce::String message;
    ASSERT_TRUE (waitFor ("Factory test failed!", &message));
    EXPECT_EQ (juce::String ("Down button not pressed"), message);
    presenter.press ("OK");
    // The second run may begin only when the first has fully ended, as start() does nothing while
    // one is going.
    ASSERT_TRUE (pumpUntil ([this] { return ! run->isRunning(); }));

    run->start();
    ASSERT_TRUE (waitFor ("Ready to begin Factory Test"));
    presenter.press ("Next");
    ASSERT_TRUE (waitFor ("Press Up button"));
    pressButtonOnGuitar (18);
    presenter.press ("Next");
    ASSERT_TRUE (waitFor ("Press Down button"));
    pressButtonOnGuitar (19);
    presenter.press ("Next");
    ASSERT_TRUE (waitFor ("Turn Volume down"));

    // Four reports of 0 reach the block before the dialog closes: too many.
    for (int i = 0; i < 4; ++i)
        send ({ 0xb0, 7, 0 });

    ASSERT_TRUE (waitFor ("Factory test failed!", &message));
    EXPECT_EQ (juce::String ("Volume reached 0 too many times"), message);
}

TEST_F (ProductionTestRunTest, AStringThatNeverAnswersFailsAfterFivePassesWithTheReport)
{
    passUpToPickup();

    // Every string but the low E answers in range on every pass.
    bool failed = false;

    // Five passes over six strings at 220 ms each make 6600 ms, with 500 ms to spare. In steps of
    // 10 ms that is at most 710 rounds, and the loop stops as soon as the failure shows.
    for (int t = 0; t < 5 * 6 * 220 + 500 && ! failed; t += 10)
    {
        block();

        // Answers for channels 11 to 15 go out in every round, so whichever of these strings is
        // being measured is heard. Channel 16, the low E, stays silent.
        for (int i = 0; i < 5; ++i)
        {
            const auto s = (size_t) i;
            // One above the minimum, so still in range, and different from string to string, which
            // makes the figures in the report tell the strings apart.
            send ({ 0x90 + 10 + i, ProductionTest::testNotes[s], ProductionTest::minimumLevels[s] + 1 });
        }

        clock.advance (10);
        auto open = presenter.getOpenQuestions();
        failed = ! open.empty() && open.back().title == "Factory test failed!";
    }

    juce::String message;
    ASSERT_TRUE (waitFor ("Factory test failed!", &message));
    // The report lists the low E first, in the reverse of the measuring order. The silent string
    // is marked with a question mark, the others with a dash.
    EXPECT_TRUE (message.startsWith ("String:     E    A    D   G   B    E \n"
                                     "               ?     -     -    -    -    -\n")) << message;
    // The silent string is reported as 00 and the others with the levels sent above, so these
    // figures depend on ProductionTest::minimumLevels.
    EXPECT_TRUE (message.contains ("Measured: 00  40  52  61  58  41\n")) << message;
}
