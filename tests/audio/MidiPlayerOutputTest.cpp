/*
 * Checks how a MIDI file is read into one merged buffer and how its events are then played against
 * a clock the test moves by hand. The helpers build the file's bytes in memory, the fixture writes
 * them under its test folder, and the tests compare hex text of what the player hands out.
 * Playback tests share a rhythm: start playing, take away the reset messages, advance the
 * ManualClock, call notify() and poll for output, because the player sends from a thread of its
 * own.
 */
#include <gtest/gtest.h>

#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "audio/graphs/MidiPlayerOutput.h"

#include <vector>

namespace
{
    using Track = std::vector<juce::MidiMessage>;   // time stamps in ticks

    /** Writes a standard MIDI file with these tracks; returns its bytes. */
    juce::MemoryBlock makeMidiFile (short timeFormat, const std::vector<Track>& tracks)
    {
        juce::MidiFile file;

        // A positive format counts ticks per quarter note. Otherwise the high byte holds the
        // negated SMPTE frame rate and the low byte the ticks per frame: -6360 is 0xe728, so the
        // shift gives -25 and the mask 0x28, which is 25 frames per second of 40 ticks each.
        if (timeFormat > 0)
            file.setTicksPerQuarterNote (timeFormat);
        else
            file.setSmpteTimeFormat (-(timeFormat >> 8), timeFormat & 0xff);

        for (auto& track : tracks)
        {
            juce::MidiMessageSequence sequence;

            for (auto& message : track)
                sequence.addEvent (message);

            sequence.sort();
            file.addTrack (sequence);
        }

        juce::MemoryOutputStream out;
        // writeTo() closes each track with an end-of-track event at the tick of its last message,
        // so readers of these bytes see one more event per track than the test put in.
        file.writeTo (out);
        return out.getMemoryBlock();
    }

    juce::MidiMessage at (juce::MidiMessage message, double tick)
    {
        message.setTimeStamp (tick);
        return message;
    }

    juce::MidiMessage tempo (int microsecondsPerQuarter, double tick)
    {
        return at (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter), tick);
    }

    // Messages come back in buffer order. Positions are appended without clearing the vector
    // first, so a caller passes an empty one to keep both lists in step.
    std::vector<juce::MidiMessage> messagesOf (const juce::MidiBuffer& buffer, std::vector<int>* positions = nullptr)
    {
        std::vector<juce::MidiMessage> result;

        for (const auto metadata : buffer)
        {
            result.push_back (metadata.getMessage());

            if (positions != nullptr)
                positions->push_back (metadata.samplePosition);
        }

        return result;
    }

    /** What the block processing would take from the player now. */
    std::vector<juce::MidiMessage> take (MidiPlayerOutput& player)
    {
        juce::MidiBuffer block;
        player.takeOutput (block);
        return messagesOf (block);
    }

    /** Takes the player's output until that many messages came or a second passed. */
    std::vector<juce::MidiMessage> takeAtLeast (MidiPlayerOutput& player, size_t count)
    {
        std::vector<juce::MidiMessage> taken;
        // The deadline runs on the system's millisecond counter, since the ManualClock stands
        // still while this loop waits. On a timeout the caller gets what came so far, and it can
        // also get more than it asked for, so callers compare the contents.
        const auto deadline = juce::Time::getMillisecondCounter() + 1000;

        while (taken.size() < count && juce::Time::getMillisecondCounter() < deadline)
        {
            for (auto& m : take (player))
                taken.push_back (m);

            juce::Thread::sleep (1);
        }

        return taken;
    }

    juce::String describe (const juce::MidiMessage& m)
    {
        return juce::String::toHexString (m.getRawData(), m.getRawDataSize());
    }

    // Change messages sent asynchronously arrive only while the message loop runs, and several can
    // merge into one. The tests therefore pump and look for growth of the count, not for an exact
    // number.
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++changes; }
        int changes = 0;
    };
}

class MidiPlayerOutputTest : public KVTestFixture
{
protected:
    juce::File writeFile (const juce::MemoryBlock& bytes)
    {
        auto file = root.getChildFile ("melody.mid");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** The 48 messages of a stop, in order. */
    static juce::StringArray resetMessages()
    {
        juce::StringArray expected;

        // The channel is the low half of each status byte. Channel 0 gives "e0 00 40" (pitch bend
        // to its centre, 0x2000), "b0 7b 00" (all notes off) and "b0 79 00" (reset all
        // controllers).
        for (int channel = 0; channel < 16; ++channel)
        {
            expected.add (juce::String::toHexString (0xe0 + channel) + " 00 40");
            expected.add (juce::String::toHexString (0xb0 + channel) + " 7b 00");
            expected.add (juce::String::toHexString (0xb0 + channel) + " 79 00");
        }

        return expected;
    }

    static juce::StringArray describeAll (const std::vector<juce::MidiMessage>& messages)
    {
        juce::StringArray texts;

        for (auto& m : messages)
            texts.add (describe (m));

        return texts;
    }
};

TEST_F (MidiPlayerOutputTest, TheLastTempoMetInFileOrderSetsTheRateOfTheWholeFile)
{
    const auto note = at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    struct Case { const char* name; short timeFormat; std::vector<Track> tracks; double ticksPerSecond; };
    // The rate is ticks per quarter divided by the quarter's length in seconds: 96 / 0.5 = 192 and
    // 480 / 0.4 = 1200. With SMPTE timing the tempo event has no say: 25 * 40 = 1000.
    const std::vector<Case> cases {
        { "no tempo: 1920 whatever the header says", 96, { { note } }, 1920.0 },
        { "one tempo", 96, { { tempo (500000, 0), note } }, 192.0 },
        // The second track's tempo is met last although it lies earlier in time.
        { "several tempos", 480, { { tempo (500000, 0), tempo (1000000, 960) }, { tempo (400000, 0), note } }, 1200.0 },
        { "SMPTE frames: frames per second times ticks per frame", (short) -6360, { { tempo (500000, 0), note } }, 1000.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The stream must keep its own copy (true), because the block returned by makeMidiFile()
        // is gone after this statement.
        juce::MemoryInputStream stream (makeMidiFile (c.timeFormat, c.tracks), true);
        juce::MidiBuffer merged;
        double ticksPerSecond = 0.0;

        ASSERT_TRUE (MidiPlayerOutput::readFile (stream, merged, ticksPerSecond));
        EXPECT_DOUBLE_EQ (ticksPerSecond, c.ticksPerSecond);
    }

    juce::MemoryInputStream junk ("not a MIDI file at all", 22, false);
    juce::MidiBuffer merged;
    double ticksPerSecond = 0.0;
    EXPECT_FALSE (MidiPlayerOutput::readFile (junk, merged, ticksPerSecond));
    EXPECT_TRUE (merged.isEmpty());
}

TEST_F (MidiPlayerOutputTest, TracksMergeInFileOrderAtTheirTicks)
{
    const auto bytes = makeMidiFile (96, {
        { at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10), at (juce::MidiMessage::noteOff (1, 60), 20) },
        { at (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 100), 10), at (juce::MidiMessage::noteOff (2, 64), 30) } });

    // No copy is needed here, as the bytes outlive the stream.
    juce::MemoryInputStream stream (bytes, false);
    juce::MidiBuffer merged;
    double ticksPerSecond = 0.0;
    ASSERT_TRUE (MidiPlayerOutput::readFile (stream, merged, ticksPerSecond));

    // Positions in the merged buffer are ticks, not samples; the rate returned beside it turns
    // them into time.
    std::vector<int> positions;
    juce::StringArray texts;

    for (auto& m : messagesOf (merged, &positions))
        texts.add (describe (m));

    // At equal ticks the first track comes first;
    // each track's end-of-track event is merged too.
    EXPECT_EQ (texts.joinIntoString (","), "90 3c 64,91 40 64,80 3c 00,ff 2f 00,81 40 00,ff 2f 00");
    EXPECT_EQ (positions, (std::vector<int> { 10, 10, 20, 20, 30, 30 }));
}

TEST_F (MidiPlayerOutputTest, AFilePlaysAtItsRateFromFiftyMillisecondsOnAndEndsByItself)
{
    ManualClock clock;
    const auto start = (double) clock.millisecondCounter();

    // 96 ticks per quarter at 500000 us: 192 ticks per second, a quarter is 500 ms.
    const auto file = writeFile (makeMidiFile (96, {
        { tempo (500000, 0), at (juce::MidiMessage::textMetaEvent (1, "melody"), 0) },
        { at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0), at (juce::MidiMessage::noteOff (1, 60), 96) },
        { at (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), 0), at (juce::MidiMessage::noteOff (2, 64), 192) } }));

    MidiPlayerOutput player;
    ChangeCounter ended;
    player.addChangeListener (&ended);
    player.playFile (file);

    // playFile() stops whatever played before, so the 48 reset messages are ready at once, ahead
    // of the first note.
    EXPECT_EQ (describeAll (take (player)), resetMessages());

    // tempo, text, end of track (tick 0); two notes (0); a note-off and an
    // end of track (96); the last note-off and end of track (192).
    EXPECT_EQ (player.getPendingDueTimes(),
               (std::vector<double> { start + 50, start + 50, start + 50, start + 50, start + 50,
                                      start + 550, start + 550, start + 1050, start + 1050 }));

    // Let the change message of that initial stop arrive now. Counted later, it could pass for the
    // one that reports the end of the file.
    pumpUntil ([&] { return ended.changes > 0; }, 200);
    const int changesAfterStop = ended.changes;

    clock.advance (49);
    player.notify();
    // The clock is 1 ms short of the first due time. Sixty real milliseconds are more than the 50
    // ms lead, so a thread that timed itself by real time would have played by now.
    juce::Thread::sleep (60);
    EXPECT_TRUE (take (player).empty()) << "nothing plays before it is due";

    // Now start + 50: five events are due, but tempo, text and end of track are meta events, which
    // leaves the two note-ons.
    clock.advance (1);
    player.notify();
    auto first = describeAll (takeAtLeast (player, 2));
    EXPECT_EQ (first.joinIntoString (","), "90 3c 64,91 40 5a") << "meta events never reach the output; equal ticks keep the merge order";

    // Tick 96 at 192 ticks per second is 500 ms, plus the lead of 50: due at start + 550.
    clock.advance (500);
    player.notify();
    EXPECT_EQ (describeAll (takeAtLeast (player, 1)).joinIntoString (","), "80 3c 00");

    clock.advance (500);
    player.notify();
    EXPECT_EQ (describeAll (takeAtLeast (player, 1)).joinIntoString (","), "81 40 00");

    // The last-but-one event ended playback: the thread stops by itself, the
    // final end-of-track is cleared away and the listeners hear of it.
    EXPECT_TRUE (pumpUntil ([&] { return ! player.isThreadRunning() && ended.changes > changesAfterStop; }, 2000));
    EXPECT_TRUE (player.getPendingDueTimes().empty());
    EXPECT_TRUE (take (player).empty());

    // The counter is declared after the player and so destroyed first; it has to be unregistered
    // before that.
    player.removeChangeListener (&ended);
}

TEST_F (MidiPlayerOutputTest, StopSilencesEveryChannelAndEndsPlayback)
{
    ManualClock clock;
    // Without a tempo the rate is 1920 ticks per second, so the note-off at tick 960 is due 500 ms
    // after the note-on and is still pending when stop() comes.
    const auto file = writeFile (makeMidiFile (96, {
        { at (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 0), at (juce::MidiMessage::noteOff (3, 60), 960) } }));

    MidiPlayerOutput player;
    ChangeCounter ended;
    player.addChangeListener (&ended);

    // Even when nothing plays.
    player.stop();
    EXPECT_EQ (describeAll (take (player)), resetMessages());

    player.playFile (file);
    // Drop the reset messages of playFile()'s own stop, so that the next take holds only the note.
    take (player);
    clock.advance (50);
    player.notify();
    ASSERT_EQ (describeAll (takeAtLeast (player, 1)).joinIntoString (","), "92 3c 64");
    // Deliver the earlier change messages first, so that growth after changesBefore can only come
    // from the stop below.
    pumpMessages (20);
    const int changesBefore = ended.changes;

    player.stop();

    EXPECT_FALSE (player.isThreadRunning());
    // The pending note-off is discarded, not sent early; the all-notes-off messages end the note
    // instead.
    EXPECT_TRUE (player.getPendingDueTimes().empty());
    EXPECT_EQ (describeAll (take (player)), resetMessages());
    EXPECT_TRUE (pumpUntil ([&] { return ended.changes > changesBefore; }, 1000));

    // A file that cannot be read plays nothing, after the stop.
    player.playFile (root.getChildFile ("missing.mid"));
    EXPECT_FALSE (player.isThreadRunning());
    EXPECT_EQ (take (player).size(), 48u);

    player.removeChangeListener (&ended);
}

TEST_F (MidiPlayerOutputTest, MessagesMoreThanTwoHundredMillisecondsLateAreDropped)
{
    ManualClock clock;
    const auto now = (double) clock.millisecondCounter();

    MidiPlayerOutput player;
    juce::MidiBuffer block;

    // One position per millisecond, starting 300 ms ago.
    block.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1), 0);      // 300 ms late
    block.addEvent (juce::MidiMessage::noteOn (1, 2, (juce::uint8) 1), 99);     // 201 ms late
    block.addEvent (juce::MidiMessage::noteOn (1, 3, (juce::uint8) 1), 101);    // 199 ms late
    block.addEvent (juce::MidiMessage::noteOn (1, 4, (juce::uint8) 1), 300);    // due now
    block.addEvent (juce::MidiMessage::noteOn (1, 5, (juce::uint8) 1), 400);    // the end marker
    block.addEvent (juce::MidiMessage::noteOn (1, 6, (juce::uint8) 1), 400);    // never played

    player.startBackgroundThread();
    // Position p is due at now - 300 + p ms, so position 99 is 201 ms late and dropped, while 101
    // is 199 ms late and still played.
    player.sendBlockOfMessages (block, now - 300, 1000.0);

    auto played = describeAll (takeAtLeast (player, 2));
    // Position 400 is due at now + 100. Two events share it: the last but one is played and ends
    // playback, so the last never comes out.
    clock.advance (100);
    player.notify();

    for (auto& m : takeAtLeast (player, 1))
        played.add (describe (m));

    EXPECT_EQ (played.joinIntoString (","), "90 03 01,90 04 01,90 05 01");
    EXPECT_TRUE (pumpUntil ([&] { return ! player.isThreadRunning(); }, 2000));
    EXPECT_TRUE (take (player).empty());
}
