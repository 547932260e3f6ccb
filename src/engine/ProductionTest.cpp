/*
 * Holds the factory test's logic apart from its dialogs: it parses serial numbers, judges button,
 * volume and pickup results, and generates the test notes. Counters are reset, filled by incoming
 * reports and then judged by the matching check, where an empty text means a pass. For the pickup,
 * step() plays the strings in turn while measure() raises their levels, and at the end of each
 * round step() reads those levels to stop or to repeat.
 */
#include "ProductionTest.h"

#include <cstdio>

namespace
{
    struct SerialFields
    {
        char firstLetter = '?', secondLetter = '?';
        int firstNumber = 0, secondNumber = 0;
        unsigned int byte = 0;
    };

    SerialFields readSerial (const juce::String& text)
    {
        SerialFields f;
        // "K123A4561F" gives K, 123, A, 456 and 0x1F. Scanning stops at the first field that does
        // not match and the rest keep their defaults, so a letter that was not reached stays '?'
        // and fails isValid.
        std::sscanf (text.toRawUTF8(), "%c%3d%c%3d%2x",
                     &f.firstLetter, &f.firstNumber, &f.secondLetter, &f.secondNumber, &f.byte);
        return f;
    }

    bool isValid (const SerialFields& f)
    {
        return f.firstLetter == ProductionTest::serialLetter
            && f.secondLetter >= 'A' && f.secondLetter <= 'Z'
            && f.firstNumber >= 0 && f.firstNumber <= 999
            && f.secondNumber >= 0 && f.secondNumber <= 999
            && f.byte <= 255;
    }

    void addDigits (std::vector<std::pair<int, int>>& writes, juce::uint32 value)
    {
        for (int i = 0; i < 8; ++i)
        {
            // Takes the hex digits from the highest down, into parameters 92 to 99. The low three
            // bits of a digit are repeated above it: 10 becomes 2 times 16 plus 10, which is 42.
            // The largest digit, 15, gives 127, so each value fits in 7 bits.
            const int g = (int) ((value >> (28 - 4 * i)) & 0xf);
            writes.push_back ({ 92 + i, (g & 7) * 16 + g });
        }
    }
}

//==============================================================================
bool ProductionTest::validateSerialNumber (const juce::String& text, juce::String& message)
{
    if (text.length() != 10)
    {
        message = "Must be 10 characters";
        return false;
    }

    // The number fields would accept a sign: "K-00A00000" parses as two zeros and would pass the
    // range checks.
    if (text.contains ("-"))
    {
        message = "Must not contain '-'";
        return false;
    }

    if (! isValid (readSerial (text)))
    {
        message = "Invalid format";
        return false;
    }

    message = "Success";
    return true;
}

std::vector<std::pair<int, int>> ProductionTest::serialNumberWrites (const juce::String& text, juce::Time now)
{
    const auto f = readSerial (text);
    // Counts months from January of the base year, with getMonth() running from 0 to 11; two years
    // and two months later gives 26.
    const auto d = (juce::uint32) (now.getMonth() + 12 * (now.getYear() - 2013));
    // Joins both numbers into one: 123 and 456 become 123456.
    const auto t = (juce::uint32) (f.firstNumber * 1000 + f.secondNumber);
    // One byte each for the two letters, the hex byte and the month count. K, A, 0x1F and 26 give
    // 0x4B411F1A. The month count keeps to its own byte up to 255.
    const auto v = ((juce::uint32) (unsigned char) f.firstLetter << 24)
                 + ((juce::uint32) (unsigned char) f.secondLetter << 16)
                 + ((juce::uint32) f.byte << 8)
                 + d;

    std::vector<std::pair<int, int>> writes;
    // Both groups of digits go to the same parameters 92 to 99, and the write to 91 ahead of each
    // tells them apart. The 18 writes must therefore keep their order.
    writes.push_back ({ 91, 4 });
    addDigits (writes, t);
    writes.push_back ({ 91, 5 });
    addDigits (writes, v);
    return writes;
}

//==============================================================================
juce::String ProductionTest::checkButton (const std::array<int, 2>& counts, const juce::String& buttonName)
{
    const int a = counts[0], b = counts[1];

    if (a == 1 && b == 1)
        return {};

    if (a == 0 && b == 0)
        return buttonName + " button not pressed";

    // Counts of 1/1 and 0/0 are already dealt with, so 1/0 or 3/1 ends here as unreliable, while
    // 2/2 or 2/3 falls through to the last text.
    if (a < 2 || b < 2)
        return buttonName + " button unreliable";

    return buttonName + " button pressed more than once";
}

bool ProductionTest::countVolume (int value, bool downStep, bool upStep)
{
    if (value < 0 || value > 127)
        return false;

    ++volumeCounts[(size_t) value];
    // Closes at 126 already, because checkVolumeUp accepts that value as well as 127.
    return (value == 0 && downStep) || (value >= 126 && upStep);
}

juce::String ProductionTest::checkVolumeDown() const
{
    const int zeros = volumeCounts[0];

    if (zeros >= 1 && zeros <= 3)
        return {};

    return zeros > 3 ? "Volume reached 0 too many times" : "Volume did not reach 0";
}

juce::String ProductionTest::checkVolumeUp() const
{
    const int near = volumeCounts[126], top = volumeCounts[127];

    // One of the two values seen once or twice is enough, so 126 twice passes even if 127 came
    // five times. The failure text looks at 127 alone: 126 three times without a 127 reads as not
    // reached.
    if ((near >= 1 && near <= 2) || (top >= 1 && top <= 2))
        return {};

    return top > 0 ? "Volume reached 127 too many times" : "Volume did not reach 127";
}

//==============================================================================
bool ProductionTest::isInRange (int string) const
{
    const auto i = (size_t) string;
    // Both bounds belong to the range. The index is not checked here and must be 0 to 5.
    return measuredLevels[i] >= minimumLevels[i] && measuredLevels[i] <= maximumLevels[i];
}

bool ProductionTest::allInRange() const
{
    for (int i = 0; i < numStrings; ++i)
        if (! isInRange (i))
            return false;

    return true;
}

juce::String ProductionTest::testedText() const
{
    static const char* const letters = "EBGDAE";   // by string index, high E first
    juce::String text ("Tested = ");

    // With just indices 5 and 3 in range the text reads "Tested = EXDXXX".
    for (int i = numStrings - 1; i >= 0; --i)
        text << juce::String::charToString (isInRange (i) ? letters[i] : 'X');

    return text;
}

juce::String ProductionTest::failureReport() const
{
    const auto& m = measuredLevels;
    const auto& lo = minimumLevels;
    const auto& hi = maximumLevels;
    auto mark = [this] (int i) { return isInRange (i) ? "-" : "?"; };

    juce::String report ("String:     E    A    D   G   B    E \n");
    report << juce::String::formatted ("               %s     %s     %s    %s    %s    %s\n",
                                       mark (5), mark (4), mark (3), mark (2), mark (1), mark (0));
    report << juce::String::formatted ("Minimum:  %d  %d  %d  %d  %d  %d\n", lo[5], lo[4], lo[3], lo[2], lo[1], lo[0]);
    report << juce::String::formatted ("Measured: %02d  %02d  %02d  %02d  %02d  %02d\n", m[5], m[4], m[3], m[2], m[1], m[0]);
    report << juce::String::formatted (" Maximum: %d  %d  %d  %d  %d  %d\n", hi[5], hi[4], hi[3], hi[2], hi[1], hi[0]);
    return report;
}

//==============================================================================
bool ProductionTest::measure (const juce::MidiMessage& message)
{
    const auto s = (size_t) juce::jlimit (0, numStrings - 1, testStep);
    const int note = message.isNoteOnOrOff() ? message.getNoteNumber() : -1;

    // Accepts one semitone either way, so 88 to 90 for string 0, whose table channel 10 is MIDI
    // channel 11. A message that is no note has -1 here, too far from every test note to match.
    if (std::abs (note - testNotes[s]) > 1 || message.getChannel() - 1 != testChannels[s])
        return false;

    const int velocity = message.isNoteOnOrOff() ? message.getVelocity() : 0;

    // Keeps the peak: velocities 50, 62 and 58 leave 62. Since nothing here lowers a level, one
    // above its maximum stays out of range until resetLevels().
    if (velocity <= measuredLevels[s])
        return false;

    measuredLevels[s] = velocity;
    return true;
}

ProductionTest::StepResult ProductionTest::step (juce::int64 nowMs)
{
    StepResult result;

    if (! pickupTestRunning)
    {
        // The operator cancelled while notes may still sound.
        if (pickupTablesReady)
        {
            for (int i = 0; i < numStrings; ++i)
                result.notes[(size_t) i] = juce::MidiMessage::noteOff (1, testNotes[(size_t) i], (juce::uint8) 1);

            result.numNotes = numStrings;
            // Makes the notes off go out once, and makes a later measurement start from the first
            // string.
            pickupTablesReady = false;
        }

        return result;
    }

    if (! pickupTablesReady)
    {
        pickupRounds = 0;
        testStep = 0;
        nextStepTime = nowMs;
        noteOnNext = true;
        pickupTablesReady = true;
    }

    if (nowMs < nextStepTime)
        return result;

    const int note = testNotes[(size_t) testStep];
    result.numNotes = 1;

    if (noteOnNext)
    {
        result.notes[0] = juce::MidiMessage::noteOn (1, note, (juce::uint8) 127);
        noteOnNext = false;
        // A note sounds for 200 ms and the next follows 20 ms after its end, so a round of six
        // takes at least 1320 ms. Times count from the current call, so late blocks stretch the
        // round.
        nextStepTime = nowMs + 200;
        return result;
    }

    result.notes[0] = juce::MidiMessage::noteOff (1, note, (juce::uint8) 1);
    noteOnNext = true;
    nextStepTime = nowMs + 20;

    if (++testStep < numStrings)
        return result;

    testStep = 0;

    // No pressNext in this case: ProductionTestRun::incomingMessage asks for it when the last
    // string comes into range.
    if (allInRange())
    {
        pickupTestRunning = false;
        pickupTablesReady = false;
    }
    else if (pickupRounds < 4)
    {
        // The counter goes from 0 to 4, which makes five rounds before the test gives up and
        // presses Next.
        ++pickupRounds;
    }
    else
    {
        pickupTestRunning = false;
        pickupTablesReady = false;
        result.pressNext = true;
    }

    return result;
}
