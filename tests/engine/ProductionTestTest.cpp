/*
 * Exercises the production test as plain function calls, with counts, MIDI messages and time
 * stamps passed in as arguments, so nothing waits for a device or a clock. The volume and pickup
 * tests use a ProductionTest object that keeps its counts and levels between calls: measure()
 * raises entries of measuredLevels, on which failureReport(), testedText() and the end of the note
 * sequence depend. To run that sequence, set pickupTestRunning, then call step() with rising times
 * until the flag drops.
 */
#include "engine/ProductionTest.h"

#include <gtest/gtest.h>

namespace
{
    struct SerialCase { const char* text; bool valid; const char* message; };

    // Index 0 is the high E string and index 5 the low E, the reverse of the printed report.
    // Setting the array directly skips the note and channel checks of measure().
    void setLevels (ProductionTest& test, std::array<int, 6> levels)   { test.measuredLevels = levels; }
}

TEST (ProductionTest, ValidatesScannedSerialNumbers)
{
    // The '-' case has ten characters and breaks the format too, yet gets its own message, so that
    // check comes before the format check. The last two characters are hexadecimal and may be
    // lower case.
    const SerialCase cases[] = {
        { "K123A45601", true,  "Success" },
        { "K000Z999ff", true,  "Success" },
        { "K123A4560",  false, "Must be 10 characters" },
        { "K123A456011", false, "Must be 10 characters" },
        { "K12-A45601", false, "Must not contain '-'" },
        { "Q123A45601", false, "Invalid format" },   // not this product's letter
        { "K123a45601", false, "Invalid format" },   // second letter not a capital
        { "K12xA45601", false, "Invalid format" },   // letter where a digit belongs
    };

    for (const auto& c : cases)
    {
        juce::String message;
        EXPECT_EQ (c.valid, ProductionTest::validateSerialNumber (c.text, message)) << c.text;
        EXPECT_EQ (juce::String (c.message), message) << c.text;
    }
}

TEST (ProductionTest, SerialNumberWritesCarryNumberThenLettersByteAndDate)
{
    // March 2014: month 2 + 12 × 1 = 14.
    const juce::Time march2014 (2014, 2, 10, 12, 0, 0, 0, true);
    const auto writes = ProductionTest::serialNumberWrites ("K123A456ff", march2014);

    // Two groups of nine: a write of 4 or 5 to 91, then eight digits to 92 up to 99, highest digit
    // first. A wrong size stops the test before the indexing below.
    ASSERT_EQ (18u, writes.size());
    EXPECT_EQ (std::make_pair (91, 4), writes[0]);
    EXPECT_EQ (std::make_pair (91, 5), writes[9]);

    // t = 123456 = 0x0001E240; v = 'K' 'A' 0xff 14 = 0x4B41FF0E. Digit g goes as (g & 7) × 16 + g.
    const int tDigits[] = { 0, 0, 0, 1, 14, 2, 4, 0 };
    const int vDigits[] = { 4, 11, 4, 1, 15, 15, 0, 14 };

    // Digit 14 at i = 4 gives (14 & 7) × 16 + 14 = 110 for 96. The mask keeps digit 15 at 127, the
    // largest value a MIDI data byte holds.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (std::make_pair (92 + i, (tDigits[i] & 7) * 16 + tDigits[i]), writes[(size_t) (1 + i)]) << i;
        EXPECT_EQ (std::make_pair (92 + i, (vDigits[i] & 7) * 16 + vDigits[i]), writes[(size_t) (10 + i)]) << i;
    }
}

TEST (ProductionTest, ButtonCountsNameTheFailure)
{
    struct Case { int a, b; const char* failure; };
    // Unequal counts are unreliable whatever their size, so { 3, 1 } does not get the text for
    // repeated presses, which needs equal counts above one.
    const Case cases[] = {
        { 1, 1, "" },
        { 0, 0, "Up button not pressed" },
        { 1, 0, "Up button unreliable" },
        { 3, 1, "Up button unreliable" },
        { 2, 2, "Up button pressed more than once" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::String (c.failure), ProductionTest::checkButton ({ c.a, c.b }, "Up")) << c.a << " " << c.b;
}

TEST (ProductionTest, VolumeDownCountsZerosAndClosesOnEach)
{
    ProductionTest test;
    EXPECT_EQ (juce::String ("Volume did not reach 0"), test.checkVolumeDown());

    EXPECT_FALSE (test.countVolume (5, true, false));
    EXPECT_FALSE (test.countVolume (200, true, false));   // out of range: not counted

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (test.countVolume (0, true, false));

    EXPECT_EQ (juce::String(), test.checkVolumeDown());

    // Three zeros still pass; this fourth one turns the result into a failure.
    test.countVolume (0, true, false);
    EXPECT_EQ (juce::String ("Volume reached 0 too many times"), test.checkVolumeDown());

    // Zero does not close the volume-up dialog.
    EXPECT_FALSE (test.countVolume (0, false, true));
}

TEST (ProductionTest, VolumeUpPassesOnOneOrTwoReportsOfTheTop)
{
    struct Case { std::vector<int> values; const char* failure; };
    // A 126 is enough to pass but does not use up the allowance: three of them and a 127 pass,
    // while three values of 127 fail.
    const Case cases[] = {
        { { 100, 126 },            "" },
        { { 127, 127 },            "" },
        { { 126, 126, 126, 127 },  "" },
        { { 127, 127, 127 },       "Volume reached 127 too many times" },
        { { 120, 125 },            "Volume did not reach 127" },
    };

    for (const auto& c : cases)
    {
        ProductionTest test;

        for (auto v : c.values)
            EXPECT_EQ (v >= 126, test.countVolume (v, false, true)) << v;

        EXPECT_EQ (juce::String (c.failure), test.checkVolumeUp());
    }
}

TEST (ProductionTest, FailureReportMarksStringsOutOfRangeLowEFirst)
{
    ProductionTest test;
    setLevels (test, { 50, 60, 5, 60, 40, 20 });   // string 2 (G) below its minimum 60

    EXPECT_EQ (juce::String ("String:     E    A    D   G   B    E \n"
                             "               -     -     -    ?    -    -\n"
                             "Minimum:  11  39  51  60  57  40\n"
                             "Measured: 20  40  60  05  60  50\n"
                             " Maximum: 49  77  89  98  95  78\n"),
               test.failureReport());
    EXPECT_EQ (juce::String ("Tested = EADXBE"), test.testedText());
}

TEST (ProductionTest, MeasurementTakesTheLoudestNoteNearTheTestNoteOnItsChannel)
{
    ProductionTest test;
    EXPECT_EQ (juce::String ("Tested = XXXXXX"), test.testedText());

    // Step 0 measures the high E string: note 89 on channel 11 (1-based).
    EXPECT_FALSE (test.measure (juce::MidiMessage::noteOn (11, 87, (juce::uint8) 60)));   // two semitones off
    EXPECT_FALSE (test.measure (juce::MidiMessage::noteOn (12, 89, (juce::uint8) 60)));   // another string's channel
    // One semitone to either side of 89 counts. The result tells whether the level rose: 30 and
    // then 50 raise it, the later 45 does not.
    EXPECT_TRUE (test.measure (juce::MidiMessage::noteOn (11, 90, (juce::uint8) 30)));
    EXPECT_TRUE (test.measure (juce::MidiMessage::noteOn (11, 88, (juce::uint8) 50)));
    EXPECT_FALSE (test.measure (juce::MidiMessage::noteOn (11, 89, (juce::uint8) 45)));   // not louder
    EXPECT_EQ (50, test.measuredLevels[0]);
    EXPECT_EQ (juce::String ("Tested = XXXXXE"), test.testedText());
}

TEST (ProductionTest, NoteSequencePlaysEachStringAndEndsWhenAllAreInRange)
{
    ProductionTest test;
    test.pickupTestRunning = true;
    juce::int64 now = 1000;
    std::vector<juce::MidiMessage> played;

    // Moves the clock in 10 ms ticks and returns true once "Next" is pressed. now lives outside,
    // so a second call goes on where the first stopped.
    auto run = [&] (juce::int64 until)
    {
        ProductionTest::StepResult last;

        for (; now <= until && test.pickupTestRunning; now += 10)
        {
            last = test.step (now);

            for (int i = 0; i < last.numNotes; ++i)
                played.push_back (last.notes[(size_t) i]);

            if (last.pressNext)
                return true;
        }

        return false;
    };

    // One pass: six notes of 200 ms each, 20 ms apart.
    EXPECT_FALSE (run (1000 + 6 * 220 - 10));
    ASSERT_EQ (12u, played.size());

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE (played[(size_t) (2 * i)].isNoteOn());
        EXPECT_EQ (ProductionTest::testNotes[(size_t) i], played[(size_t) (2 * i)].getNoteNumber());
        EXPECT_EQ (1, played[(size_t) (2 * i)].getChannel());
        EXPECT_TRUE (played[(size_t) (2 * i + 1)].isNoteOff());
    }

    // Nothing measured: four more passes, then it gives up and presses "Next".
    EXPECT_TRUE (run (now + 5 * 6 * 220));
    EXPECT_EQ (5u * 12u, played.size());
    EXPECT_FALSE (test.pickupTestRunning);

    // A pass with every string in range ends without a press.
    ProductionTest good;
    good.pickupTestRunning = true;
    setLevels (good, { 50, 60, 70, 60, 50, 20 });
    bool pressed = false;

    // The window is one pass plus 100 ms, so a sequence that began a second pass would still be
    // running afterwards and fail the check.
    for (juce::int64 t = 0; t < 6 * 220 + 100 && good.pickupTestRunning; t += 10)
        pressed = pressed || good.step (t).pressNext;

    EXPECT_FALSE (good.pickupTestRunning);
    EXPECT_FALSE (pressed);
}

TEST (ProductionTest, CancelledMeasurementSilencesEveryTestNoteOnce)
{
    ProductionTest test;
    test.pickupTestRunning = true;
    EXPECT_EQ (1, test.step (0).numNotes);

    test.pickupTestRunning = false;
    // Clearing the flag from outside cancels the sequence. The next step() sends note-offs for the
    // six test notes, not just for the one sounding.
    const auto result = test.step (10);
    ASSERT_EQ (6, result.numNotes);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE (result.notes[(size_t) i].isNoteOff());
        EXPECT_EQ (ProductionTest::testNotes[(size_t) i], result.notes[(size_t) i].getNoteNumber());
    }

    EXPECT_EQ (0, test.step (20).numNotes);
}
