/*
 * Feeds raw MIDI bytes through a ViMidiProcessor one block at a time and compares what is left in
 * the buffer, as text, with the expected messages. A channel range decides what passes, and its
 * first channel comes out as channel 1. Several tests call filter more than once on one processor,
 * because held notes and the channel of the last passed note-on carry over from block to block.
 * Each test, and each gate combination, therefore starts with a fresh processor.
 */
#include <gtest/gtest.h>

#include "audio/hosting/ViMidiProcessor.h"

namespace
{
    struct Event
    {
        // Kept as int so that literals such as 0x9c need no casts inside braces; filter narrows
        // them to bytes.
        std::vector<int> bytes;
        int position = 0;
    };

    /** One block through the filter; what leaves it as hex bytes and position,
        e.g. "92 3c 64 @5".
    */
    std::vector<std::string> filter (ViMidiProcessor& processor, const std::vector<Event>& events)
    {
        // Serves as input and result: processBlock changes the buffer in place, and the loop below
        // reads what remains.
        juce::MidiBuffer midi;

        for (auto& e : events)
        {
            std::vector<juce::uint8> raw (e.bytes.begin(), e.bytes.end());
            midi.addEvent (raw.data(), (int) raw.size(), e.position);
        }

        // Silent filler; the event positions used in these tests all lie below its 64 samples.
        juce::AudioBuffer<float> audio (2, 64);
        audio.clear();
        processor.processBlock (audio, midi);

        std::vector<std::string> out;

        for (const auto m : midi)
            out.push_back (juce::String::toHexString (m.data, m.numBytes).toStdString()
                           + " @" + std::to_string (m.samplePosition));

        return out;
    }

    // Channels count from 1 and both ends are included; 0 to 0 lets no channel in. The two values
    // are set one after the other, so the range may be mixed for a moment, but no block runs in
    // between.
    void setRange (ViMidiProcessor& p, int first, int last)
    {
        p.setParameterValue (ViMidiProcessor::firstChannelParameter, (float) first);
        p.setParameterValue (ViMidiProcessor::lastChannelParameter, (float) last);
    }

    using Out = std::vector<std::string>;
}

// The low half of a status byte is the channel counted from 0. With range 11-16, channel 13 (0x9c)
// moves down by 10 and leaves as 0x92.
TEST (ViMidiProcessor, PassesItsRangeRenumberedAndSendsNoteOffsWhereTheirNotesWent)
{
    ViMidiProcessor p;
    setRange (p, 11, 16);

    EXPECT_EQ (filter (p, { { { 0x9c, 60, 100 }, 3 },         // channel 13
                            { { 0x91, 62, 100 }, 4 },         // channel 2: out of range
                            { { 0xe0, 0, 64 }, 5 } }),        // channel 1 pitch bend: out of range
               (Out { "92 3c 64 @3" }));

    EXPECT_EQ (filter (p, { { { 0x8c, 60, 0 }, 7 },          // its note-off
                            { { 0x81, 62, 0 }, 8 } }),        // a note that never passed
               (Out { "82 3c 00 @7" }));

    // A note-on with velocity 0 is a note-off.
    filter (p, { { { 0x9f, 40, 90 }, 0 } });
    // Channel 16 becomes channel 6, hence 95. The message keeps its note-on status with velocity 0
    // and is not rewritten as 0x85.
    EXPECT_EQ (filter (p, { { { 0x9f, 40, 0 }, 1 } }), (Out { "95 28 00 @1" }));
}

TEST (ViMidiProcessor, NotesHeldWhenTheFilterIsTurnedOffStillEnd)
{
    ViMidiProcessor p;   // range 1-6 by default
    EXPECT_EQ (filter (p, { { { 0x90, 60, 100 }, 0 }, { { 0x93, 64, 100 }, 1 } }),
               (Out { "90 3c 64 @0", "93 40 64 @1" }));

    setRange (p, 0, 0);

    // The two held notes end on the channels they were sent to, even though the range is now
    // empty. System messages stop as well, although the drop parameter still has its default.
    EXPECT_EQ (filter (p, { { { 0x90, 67, 100 }, 0 },         // new notes do not pass
                            { { 0xb3, 1, 20 }, 1 },           // nor controllers,
                            { { 0xe0, 0, 64 }, 2 },           // pitch bends,
                            { { 0xf0, 1, 0xf7 }, 3 },         // system messages
                            { { 0x83, 64, 0 }, 4 },
                            { { 0x90, 60, 0 }, 5 },
                            { { 0x80, 60, 0 }, 6 } }),        // and a note ends only once
               (Out { "83 40 00 @4", "90 3c 00 @5" }));
}

TEST (ViMidiProcessor, ARepeatedNoteOnFirstEndsTheSoundingNote)
{
    ViMidiProcessor p;
    setRange (p, 2, 4);
    filter (p, { { { 0x92, 50, 100 }, 0 } });

    // The note-off must come before the new note-on at the same position, or it would end the new
    // note at once.
    EXPECT_EQ (filter (p, { { { 0x92, 50, 80 }, 9 } }), (Out { "81 32 00 @9", "91 32 50 @9" }));

    // Moved out of range in between: the sounding note still ends, the new one is dropped.
    setRange (p, 5, 6);
    // The note-off at 3 yields nothing, because the note-on at 2 has already ended the held note.
    EXPECT_EQ (filter (p, { { { 0x92, 50, 80 }, 2 }, { { 0x82, 50, 0 }, 3 } }), (Out { "81 32 00 @2" }));
}

TEST (ViMidiProcessor, AllNotesOffEndsEveryHeldNoteOfItsChannelFirst)
{
    ViMidiProcessor p;
    filter (p, { { { 0x91, 60, 100 }, 0 }, { { 0x91, 64, 100 }, 0 }, { { 0x92, 67, 100 }, 0 } });

    // Controller 123 (0x7b) itself passes too, after a note-off for each held note of channel 2.
    // The note on channel 3 is left alone.
    EXPECT_EQ (filter (p, { { { 0xb1, 123, 0 }, 6 } }),
               (Out { "81 3c 00 @6", "81 40 00 @6", "b1 7b 00 @6" }));

    // The notes are gone; the other channel's note still ends.
    EXPECT_EQ (filter (p, { { { 0x81, 60, 0 }, 0 }, { { 0x82, 67, 0 }, 1 } }), (Out { "82 43 00 @1" }));
}

TEST (ViMidiProcessor, ChannelMessagesFollowTheLastNoteOnOrTheRange)
{
    ViMidiProcessor p;
    setRange (p, 3, 4);
    filter (p, { { { 0x93, 60, 100 }, 0 } });   // channel 4 -> 2

    struct Case { std::vector<int> in; Out out; };
    const Case cases[] = {
        { { 0xe3, 0, 70 },  { "e1 00 46 @0" } },   // channel 4: its last note-on's channel
        { { 0xe2, 0, 70 },  { "e0 00 46 @0" } },   // channel 3: no note-on, in range
        { { 0xe0, 0, 70 },  {} },                  // channel 1: out of range
        { { 0xd3, 33 },     { "d1 21 @0" } },      // channel pressure
        { { 0xb2, 64, 127 }, { "b0 40 7f @0" } },  // sustain
    };

    for (auto& c : cases)
        EXPECT_EQ (filter (p, { { c.in, 0 } }), c.out) << juce::String::toHexString (c.in[0]);

    // Moving the range keeps a channel with a passed note-on on its channel.
    setRange (p, 10, 12);
    // Channel 4 lies outside 10-12, so by the range alone this pitch bend would be dropped; the
    // earlier note-on still ties it to output channel 2.
    EXPECT_EQ (filter (p, { { { 0xe3, 0, 70 }, 0 } }), (Out { "e1 00 46 @0" }));
}

// Each message is tried with each gate, both closed and open, on a new processor so that no
// setting leaks from one combination into the next.
TEST (ViMidiProcessor, ProgramBankVolumeAndExpressionPassOnlyWhenAllowed)
{
    struct Case { std::vector<int> in; int gate; };   // gate: the parameter that lets it pass
    const Case cases[] = {
        { { 0xc0, 5 },       ViMidiProcessor::passProgramParameter },
        { { 0xb0, 0, 1 },    ViMidiProcessor::passProgramParameter },
        { { 0xb0, 32, 2 },   ViMidiProcessor::passProgramParameter },
        { { 0xb0, 7, 100 },  ViMidiProcessor::passVolumeParameter },
        { { 0xb0, 11, 90 },  ViMidiProcessor::passVolumeParameter },
    };

    for (auto& c : cases)
    {
        for (int gate : { ViMidiProcessor::passProgramParameter, ViMidiProcessor::passVolumeParameter })
        {
            for (bool open : { false, true })
            {
                ViMidiProcessor p;
                p.setParameterValue (gate, open ? 1.0f : 0.0f);
                auto out = filter (p, { { c.in, 0 } });
                // Opening the other gate must not help, which also shows that a message's own gate
                // is closed by default.
                EXPECT_EQ (out.size(), open && gate == c.gate ? 1u : 0u)
                    << juce::String::toHexString (c.in[0]) << " " << c.in[1] << " gate " << gate << " " << open;
            }
        }
    }
}

TEST (ViMidiProcessor, SystemMessagesPassUnlessDropped)
{
    const std::vector<Event> system { { { 0xf0, 0x7e, 0x7f, 0xf7 }, 1 }, { { 0xff, 0x51 }, 2 }, { { 0xf8 }, 3 } };

    ViMidiProcessor p;
    EXPECT_EQ (filter (p, system), (Out { "f0 7e 7f f7 @1", "ff 51 @2", "f8 @3" }));

    // The clock byte 0xf8 still passes with dropping on; only the system exclusive and the 0xff
    // message go.
    p.setParameterValue (ViMidiProcessor::dropSystemParameter, 1.0f);
    EXPECT_EQ (filter (p, system), (Out { "f8 @3" }));
}

TEST (ViMidiProcessor, ParametersReadBackInTheirOwnUnits)
{
    ViMidiProcessor p;
    ASSERT_EQ (p.getParameters().size(), 5);
    EXPECT_EQ (p.getParameterValue (0), 1.0f);
    EXPECT_EQ (p.getParameterValue (1), 6.0f);

    // Channel values lose their fraction (3.9 reads back as 3). Switches turn on only above one
    // half: 0.6 reads back as 1, 0.5 as 0.
    p.setParameterValue (0, 3.9f);
    p.setParameterValue (3, 0.6f);
    p.setParameterValue (4, 0.5f);
    EXPECT_EQ (p.getParameterValue (0), 3.0f);
    EXPECT_EQ (p.getParameterValue (3), 1.0f);
    EXPECT_EQ (p.getParameterValue (4), 0.0f);
    // Index 5 is one past the last of the five parameters and reads as 0.
    EXPECT_EQ (p.getParameterValue (5), 0.0f);

    // The parameter objects reach the same values.
    p.getParameters()[1]->setValue (12.0f);
    // setValue took 12 as the channel number itself, not as the 0 to 1 fraction usual for JUCE
    // parameters.
    EXPECT_EQ (p.getParameterValue (1), 12.0f);

    juce::PluginDescription d;
    p.fillInPluginDescription (d);
    EXPECT_EQ (d.name, "ViMidiProcessor");
    EXPECT_EQ (d.manufacturerName, "Lanterfield");
    EXPECT_EQ (d.uniqueId, juce::String ("ViMidiProcessor").hashCode());
}

TEST (ViMidiProcessor, ShortMessagesAreDroppedAndResetForgetsHeldNotes)
{
    ViMidiProcessor p;
    // A note-on without velocity, a controller with only its status byte, and data without any
    // status byte.
    EXPECT_TRUE (filter (p, { { { 0x90, 60 }, 0 }, { { 0xb0 }, 1 }, { { 0x3c, 0x40 }, 2 } }).empty());

    filter (p, { { { 0x90, 60, 100 }, 0 } });
    // After the reset the note counts as never passed, so its note-off is dropped.
    p.reset();
    EXPECT_TRUE (filter (p, { { { 0x80, 60, 0 }, 0 } }).empty());
}
