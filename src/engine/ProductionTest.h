#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdlib>
#include <atomic>
#include <utility>
#include <vector>

/** The factory test's checks and measurements of a connected guitar
    controller: the counts behind the button and volume steps, the pickup
    measurement with its test notes, the serial-number check and the
    parameter writes that store a serial number in the hardware.

    The counters and levels are plain fields: the block processing writes
    them while a dialog on the message thread waits for the operator.
*/
class ProductionTest
{
public:
    static constexpr int numStrings = 6;

    /** The letter every scanned serial number of this product begins with. */
    static constexpr char serialLetter = 'K';

    // Pickup tables, index 0 the high E string, 5 the low E string.
    static constexpr std::array<int, numStrings> minimumLevels { 40, 57, 60, 51, 39, 11 };
    static constexpr std::array<int, numStrings> maximumLevels { 78, 95, 98, 89, 77, 49 };
    static constexpr std::array<int, numStrings> testNotes     { 89, 84, 78, 75, 70, 65 };
    static constexpr std::array<int, numStrings> testChannels  { 10, 11, 12, 13, 14, 15 };   // 0-based

    //==============================================================================
    /** Checks a scanned serial number; message receives "Success" or the reason. */
    static bool validateSerialNumber (const juce::String& text, juce::String& message);

    /** The parameter writes (number, value) that store the serial number,
        dated by the given local time.
    */
    static std::vector<std::pair<int, int>> serialNumberWrites (const juce::String& text, juce::Time now);

    //==============================================================================
    /** Both counters of a button step; empty when they show one clean press. */
    static juce::String checkButton (const std::array<int, 2>& counts, const juce::String& buttonName);

    void resetVolumeCounts()                        { volumeCounts.fill (0); }

    /** Counts one volume report; true when it should close the dialog. */
    bool countVolume (int value, bool downStep, bool upStep);

    /** Empty when the step passed, else the failure's text. */
    juce::String checkVolumeDown() const;
    juce::String checkVolumeUp() const;

    //==============================================================================
    /** Whether a string's measured level lies within its range. */
    bool isInRange (int string) const;
    bool allInRange() const;

    /** "Tested = " with a letter per string, low E first, X for one out of range. */
    juce::String testedText() const;

    /** The report shown when the pickup measurement failed. */
    juce::String failureReport() const;

    void resetLevels()                              { measuredLevels.fill (0); }

    /** Takes an incoming message into the measurement (not for note-offs);
        true when it raised a level (the dialog's text then changes).
    */
    bool measure (const juce::MidiMessage& message);

    /** What one block of the note sequence asks for. */
    struct StepResult
    {
        std::array<juce::MidiMessage, numStrings> notes;
        int numNotes = 0;
        bool pressNext = false;
    };

    /** Plays the test notes: one call per block, with the time in ms. After a
        cancelled measurement it gives notes off for all six test notes once.
    */
    StepResult step (juce::int64 nowMs);

    std::array<int, 2> upButtonCounts {}, downButtonCounts {};
    std::array<int, 128> volumeCounts {};
    std::array<int, numStrings> measuredLevels {};

    std::atomic<bool> upButtonStep { false }, downButtonStep { false },
                      volumeDownStep { false }, volumeUpStep { false },
                      pickupTestRunning { false };

private:
    bool pickupTablesReady = false;
    juce::int64 nextStepTime = 0;
    int pickupRounds = 0;
    int testStep = 0;
    bool noteOnNext = true;
};
