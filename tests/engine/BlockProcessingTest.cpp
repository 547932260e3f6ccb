// The simulated hardware's bytes, through the real processor's block
// processing, into the status model, the global settings and the play model.
#include "support/EngineTestSupport.h"
#include "support/ProcessorWireFixture.h"
#include "support/RecordingUIController.h"


namespace
{
    using Bytes = std::vector<juce::uint8>;

    /** What the probe heard in the last block it rendered. */
    std::vector<Bytes> lastBlockOf (const ProbeSource& probe)
    {
        std::vector<Bytes> all;
        for (auto& e : probe.events)
            if (e.block == probe.blocksRendered.load() - 1)
                all.emplace_back (e.bytes, e.bytes + juce::MidiMessage::getMessageLengthFromFirstByte (e.bytes[0]));
        return all;
    }

    juce::MidiBuffer midiOf (std::initializer_list<Bytes> messages)
    {
        juce::MidiBuffer buffer;
        for (auto& m : messages)
            buffer.addEvent (m.data(), (int) m.size(), 0);
        return buffer;
    }
}

class BlockProcessingTest : public ProcessorWireFixture
{
protected:
    int midiTraffic()   { return status().findValue ("midiTraffic")->getValue(); }

    int stringNote (int s)
    {
        return status().getStringNote (s);
    }

    float bendOf (int s)
    {
        float bend = -99.0f;
        status().getStringBend (s, bend);
        return bend;
    }
};

TEST_F (BlockProcessingTest, ActiveSensingAloneOnlyFeedsTheLinkWatchdog)
{
    clock.advance (2000);
    ASSERT_FALSE (status().isLinkRecent());

    ChangeCounter notes (status().stringNotesBroadcaster);
    send ({ 0xfe });
    block();
    pumpMessages (30);

    EXPECT_TRUE (status().isLinkRecent());
    EXPECT_TRUE (status().isLinkActive());
    EXPECT_EQ (midiTraffic(), 0) << "active sensing is no traffic";
    EXPECT_FALSE (status().isTunerNoteValid());
    EXPECT_EQ (notes.count, 0);

    // Any other first message of a block lights the traffic indicator.
    send ({ 0xc0, 3 });
    block();
    EXPECT_EQ (midiTraffic(), 1);
}

TEST_F (BlockProcessingTest, TunerControllersOnChannelEight)
{
    struct Case { int controller, value, note; };
    const Case cases[] = {
        { 29, 69, 2 },    // D
        { 29, 67, 0 },    // C
        { 29, 78, 11 },   // B
        { 29, 79, 0 },    // an octave up wraps
        { 29, 60, 0 },    // below C the remainder clamps to 0
        { 29, 66, -1 },   // no note
    };

    for (auto c : cases)
    {
        send ({ 0xb7, c.controller, c.value });
        block();
        EXPECT_EQ (status().getTunerNote(), c.note) << c.value;
    }

    send ({ 0xb7, 61, 96 });
    block();
    EXPECT_FLOAT_EQ (status().getTunerCents(), (96 - 64) * 0.015625f * 50.0f);

    // The same controllers on another channel are not the tuner.
    send ({ 0xb6, 29, 69 });
    block();
    EXPECT_EQ (status().getTunerNote(), -1);
}

TEST_F (BlockProcessingTest, NotesFindTheirStringsAndTheStringNotesAreAnnounced)
{
    ChangeCounter notes (status().stringNotesBroadcaster);

    send ({ 0x90, 64, 100 });   // channel 1: high E
    send ({ 0x9b, 50, 100 });   // channel 12: string index 1
    block();
    EXPECT_EQ (stringNote (0), 64);
    EXPECT_EQ (stringNote (1), 50);
    EXPECT_TRUE (pumpUntil ([&] { return notes.count > 0; }));

    // Note off, and note on with velocity 0, end the string's note.
    send ({ 0x80, 64, 0 });
    send ({ 0x9b, 50, 0 });
    block();
    EXPECT_EQ (stringNote (0), -1);
    EXPECT_EQ (stringNote (1), -1);

    // Channels 8 to 10 play no string.
    send ({ 0x97, 60, 100 });
    send ({ 0x99, 61, 100 });
    block();
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (stringNote (s), -1) << s;
}

TEST_F (BlockProcessingTest, WithLevelAssignmentTheNextLevelReportPlacesTheNote)
{
    status().setLevelAssignMode (1);

    send ({ 0x92, 55, 90 });   // channel 3, but the string is not known yet
    block();
    EXPECT_EQ (status().getPendingStringNote(), 55);
    EXPECT_EQ (stringNote (2), -1);

    send ({ 0xb7, 30, 0x45 });  // string 4, level 5
    block();
    EXPECT_EQ (stringNote (4), 55);
    int level = -1;
    EXPECT_TRUE (status().getStringLevel (4, level));
    EXPECT_EQ (level, 5);

    // The off finds the note wherever it went.
    send ({ 0x82, 55, 0 });
    block();
    EXPECT_EQ (stringNote (4), -1);
}

TEST_F (BlockProcessingTest, HoldSoundNotesWaitUnlessTheNavigationModeIgnoresThem)
{
    send ({ 0x96, 40, 90 });   // channel 7
    block();
    EXPECT_EQ (status().getPendingHoldNote(), 40);

    status().setPendingHoldNote (-1);

    for (int ignoring : { 7, 2 })
    {
        playModel().navigationMode_ = ignoring;
        send ({ 0x96, 41, 90 });
        block();
        EXPECT_EQ (status().getPendingHoldNote(), -1) << ignoring;
    }

    // An off on the hold channel ends the string that sounds that note.
    playModel().navigationMode_ = 0;
    send ({ 0x93, 45, 90 });
    send ({ 0x86, 45, 0 });
    block();
    EXPECT_EQ (stringNote (3), -1);
}

TEST_F (BlockProcessingTest, BendsScaleByTheRangeAndLandOnTheirString)
{
    settings().getGlobal (GlobalSettings::enablePatchBendRange).setFromDevice (0, false);
    settings().getGlobal (GlobalSettings::bendRange).setFromDevice (12, false);
    ASSERT_EQ (settings().getGlobal (GlobalSettings::bendRange).getValue(), 12);

    ChangeCounter notes (status().stringNotesBroadcaster);

    send ({ 0xe0, 0x7f, 0x7f });   // channel 1, 16383
    block();
    EXPECT_NEAR (bendOf (0), 12.0015f, 1.0e-3f);
    EXPECT_TRUE (pumpUntil ([&] { return notes.count == 1; })) << "a bend over 0.2 is activity";

    send ({ 0xec, 0x7f, 0x3f });   // channel 13 (string index 2), 8191: no bend
    block();
    pumpMessages (30);
    EXPECT_FLOAT_EQ (bendOf (2), 0.0f);
    EXPECT_EQ (notes.count, 1) << "no bend is no activity";

    // Channel 7 bends the first sounding string.
    send ({ 0x94, 52, 90 });
    send ({ 0xe6, 0x00, 0x00 });   // 0: full bend down
    block();
    EXPECT_NEAR (bendOf (4), -12.0f, 1.0e-4f);

    // With level assignment a bend goes to the sounding string.
    status().setLevelAssignMode (1);
    send ({ 0xe0, 0x7f, 0x5f });
    block();
    EXPECT_NEAR (bendOf (4), (0x5f * 128 + 0x7f - 8191) / 8191.0f * 12.0f, 1.0e-3f);

    // Without a valid range nothing bends.
    status().setLevelAssignMode (0);
    settings().getGlobal (GlobalSettings::bendRange).invalidate();
    send ({ 0xe4, 0x7f, 0x7f });   // channel 5: string index 4
    block();
    EXPECT_FLOAT_EQ (bendOf (4), 0.0f);
}

TEST_F (BlockProcessingTest, ThePitchBendRangeAnnouncedOnChannelOneAsksForANewInitialisation)
{
    ASSERT_FALSE (p().isInitControllerRequested());

    // On channel 2 it is ordinary controller traffic.
    for (auto cc : { Bytes { 0xb1, 101, 0 }, Bytes { 0xb1, 100, 0 }, Bytes { 0xb1, 6, 2 }, Bytes { 0xb1, 38, 0 } })
        send ({ cc[0], cc[1], cc[2] });
    block();
    EXPECT_FALSE (p().isInitControllerRequested());

    // A sequence broken by another controller starts over.
    for (auto cc : { Bytes { 0xb0, 101, 0 }, Bytes { 0xb0, 7, 0 }, Bytes { 0xb0, 100, 0 }, Bytes { 0xb0, 6, 2 }, Bytes { 0xb0, 38, 0 } })
        send ({ cc[0], cc[1], cc[2] });
    block();
    EXPECT_FALSE (p().isInitControllerRequested());

    for (auto cc : { Bytes { 0xb0, 101, 0 }, Bytes { 0xb0, 100, 0 }, Bytes { 0xb0, 6, 2 }, Bytes { 0xb0, 38, 0 } })
        send ({ cc[0], cc[1], cc[2] });
    block();
    EXPECT_TRUE (p().isInitControllerRequested());

    // The all-notes-off request is served in the same block: the message
    // thread queues all notes off and all sound off on every channel.
    EXPECT_FALSE (p().isAllNotesOffRequested());
    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getReceivedBytes().size() >= 32; }));

    std::vector<Bytes> expected;
    for (int channel = 0; channel < 16; ++channel)
    {
        expected.push_back ({ (juce::uint8) (0xb0 | channel), 123, 0 });
        expected.push_back ({ (juce::uint8) (0xb0 | channel), 120, 0 });
    }

    EXPECT_EQ (simulator.receiver.getReceivedBytes(), expected);
}

TEST_F (BlockProcessingTest, AFreshBendRangeReportMakesTheAnnouncementOrdinary)
{
    // A bend range just reported by the parameter handler (64) means the
    // controller answered a request, not that it restarted.
    reply (64, 2);
    ASSERT_TRUE (p().isBendRangeReported());

    for (auto cc : { Bytes { 0xb0, 101, 0 }, Bytes { 0xb0, 100, 0 }, Bytes { 0xb0, 6, 2 }, Bytes { 0xb0, 38, 0 } })
        send ({ cc[0], cc[1], cc[2] });
    block();
    EXPECT_FALSE (p().isInitControllerRequested());
}

TEST_F (BlockProcessingTest, DeviceParameterPairsOnOtherChannelsSetTheReceiversProgramOnlyWhenAnswered)
{
    send ({ 0xb0, 28, 40 });
    send ({ 0xb0, 60, 12 });
    block();
    EXPECT_EQ (p().getDeviceParameter(), 40);
    EXPECT_NE (settings().getProgram().getValue(), 12) << "not a reply";

    EXPECT_TRUE (p().handleDeviceProgramParameter (40, 12, true));
    EXPECT_EQ (settings().getProgram().getValue(), 12);
    EXPECT_TRUE (p().handleDeviceProgramParameter (40, 80, true)) << "handled, not taken";
    EXPECT_EQ (settings().getProgram().getValue(), 12);

    struct Case { int parameter; bool handled; };
    for (auto c : { Case { 12, true }, Case { 15, true }, Case { 16, false }, Case { 19, false }, Case { 20, true },
                    Case { 29, true }, Case { 30, false }, Case { 39, false }, Case { 42, false }, Case { 43, false },
                    Case { 44, true }, Case { 45, true }, Case { 11, false }, Case { 46, false } })
        EXPECT_EQ (p().handleDeviceProgramParameter (c.parameter, 1, false), c.handled) << c.parameter;
}

TEST_F (BlockProcessingTest, BlockMidiReachesTheFootSwitchChannelAndTheVolumeDisplay)
{
    // What the main graph renders: a probe in the current patch graph.
    auto* probe = attachProbe (*p().getMainGraph()->getSwitcher()->getPatchGraph (0), 0.0f);
    p().prepareToPlay (44100.0, 64);

    // Controller 20 on channel 9 is copied to every channel but 8 and 9; the
    // foot-switch channel passes the copies into the next block.
    block (midiOf ({ { 0xb8, 20, 5 } }));
    block();
    auto next = lastBlockOf (*probe);

    std::vector<Bytes> expected;
    for (int channel : { 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16 })
        expected.push_back ({ (juce::uint8) (0xb0 | (channel - 1)), 20, 5 });

    EXPECT_EQ (next, expected);

    // Pitch bend on channel 9 too; a note on channel 9 is not copied.
    block (midiOf ({ { 0xe8, 1, 64 }, { 0x98, 60, 100 } }));
    block();
    EXPECT_EQ (lastBlockOf (*probe).size(), 14u);

    // Controller 7 on channel 8 (or 1) of the block is the guitar's volume knob.
    block (midiOf ({ { 0xb7, 7, 77 } }));
    int volume = -1;
    EXPECT_TRUE (status().getVolumeValue (volume));
    EXPECT_EQ (volume, 77);

    block (midiOf ({ { 0xb1, 7, 10 } }));
    EXPECT_TRUE (status().getVolumeValue (volume));
    EXPECT_EQ (volume, 77) << "channel 2 is not the guitar";

    // The guitar state as a parameter pair of the block.
    block (midiOf ({ { 0xb7, 31, 5 }, { 0xb7, 63, 2 } }));
    EXPECT_EQ (p().getBlockParameter(), 5);
    EXPECT_EQ (status().getGuitarState(), 2);
}

TEST_F (BlockProcessingTest, IdentityRepliesSetTheVersionsAndForgetThePendingRequest)
{
    simulator.receiver.setIdentities ({ { 0, 2, 1, 88, 1, 0 }, { 16, 1, 2, 82, 1, 0 } });
    ASSERT_TRUE (channel().requestId (127, &p()));
    EXPECT_EQ (channel().getPendingIdentityDevice(), 127);
    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.countIdentityRequests() == 1; }));

    block();

    int receiver = 0, controller = 0;
    EXPECT_TRUE (status().getReceiverVersion (receiver));
    EXPECT_TRUE (status().getControllerVersion (controller));
    EXPECT_EQ (receiver, 188);
    EXPECT_EQ (controller, 282);
    EXPECT_EQ (channel().getPendingIdentityDevice(), -1);
    EXPECT_EQ (status().getReceiverVersionText(), "1.88");

    // The reply answered the request: it is neither repeated nor reported failed.
    pumpMessages (1500);
    EXPECT_EQ (simulator.receiver.countIdentityRequests(), 1);

    // A Halcyon's reply on the standard route only says what is behind it.
    ASSERT_TRUE (channel().requestId (0, &p()));
    send ({ 0xf0, 0x7e, 0, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01, 0x00, 0x05, 1, 13, 1, 0, 0xf7 });
    block();
    EXPECT_TRUE (status().getReceiverVersion (receiver));
    EXPECT_EQ (receiver, 188);
    EXPECT_TRUE (channel().halcyonBehindRk4.load());
    EXPECT_EQ (channel().getPendingIdentityDevice(), -1);

    // A receiver in its bootloader.
    send ({ 0xf0, 0x7e, 0, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01, 0x00, 0x42, 1, 2, 1, 0, 0xf7 });
    block();
    bool inBootloader = false;
    EXPECT_TRUE (status().getReceiverInBootloader (inBootloader));
    EXPECT_TRUE (inBootloader);
    EXPECT_TRUE (status().getReceiverVersion (receiver));
    EXPECT_EQ (receiver, 102);
    EXPECT_FALSE (channel().halcyonBehindRk4.load());

    // Another family, or a reply of 16 bytes, changes nothing.
    send ({ 0xf0, 0x7e, 0, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x02, 0x00, 0x02, 3, 0, 1, 0, 0xf7 });
    send ({ 0xf0, 0x7e, 0, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01, 0x00, 0x02, 3, 0, 1, 0xf7 });
    send ({ 0xf0, 0x7e, 0, 0x06, 0x01, 0xf7 });
    block();
    EXPECT_TRUE (status().getReceiverVersion (receiver));
    EXPECT_EQ (receiver, 102);
}

TEST_F (BlockProcessingTest, WithTheMessageThreadsTimersStoppedTheTimerTestExpiresOnce)
{
    RecordingUIController view;
    p().setListener (&view);
    pumpMessages (100);

    const juce::MidiBuffer none;

    for (int i = 0; i < 19999; ++i)
        p().processMidi (none);

    pumpMessages (100);
    EXPECT_TRUE (view.statusTexts.isEmpty());

    // The pump ran the timers, which set the count back.
    for (int i = 0; i < 20000; ++i)
        p().processMidi (none);

    ASSERT_TRUE (pumpUntil ([&] { return view.statusTexts.contains ("Timer test expired."); }));
    EXPECT_EQ (view.statusTexts.size(), 1);
    p().setListener (nullptr);
}

TEST_F (BlockProcessingTest, MalformedMessagesAreDroppedUnread)
{
    // Truncated channel messages and a cut-off system-exclusive message.
    send ({ 0xb7, 31 });
    send ({ 0x90 });
    send ({ 0xf0, 0x7e });
    send ({ 0xe0, 0x7f });
    block();

    EXPECT_EQ (p().getSelectedParameter(), 4);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (stringNote (s), -1);
}

TEST_F (BlockProcessingTest, TheMidiFilePlayersMessagesJoinTheNextBlockOneSampleIn)
{
    auto* probe = attachProbe (*p().getMainGraph()->getSwitcher()->getPatchGraph (0), 0.0f);
    p().prepareToPlay (44100.0, 64);

    // A patch change stops the player too: what the start-up's selection
    // left is played out first.
    pumpMessages (50);
    block();
    juce::MidiBuffer earlier;
    p().getMidiPlayer().takeOutput (earlier);

    // A stop hands the reset messages of all sixteen channels to the player's output.
    p().getMidiPlayer().stop();
    block();

    std::vector<Bytes> channelOne;
    std::vector<int> positions;

    for (auto& e : probe->events)
    {
        if (e.block == probe->blocksRendered.load() - 1 && (e.bytes[0] & 0x0f) == 0)
        {
            channelOne.push_back (Bytes (e.bytes, e.bytes + 3));
            positions.push_back (e.position);
        }
    }

    EXPECT_EQ (channelOne, (std::vector<Bytes> { { 0xe0, 0x00, 0x40 }, { 0xb0, 0x7b, 0x00 }, { 0xb0, 0x79, 0x00 } }));
    EXPECT_EQ (positions, (std::vector<int> { 1, 1, 1 }));

    // Taken once: nothing of it is left for the next block.
    juce::MidiBuffer rest;
    p().getMidiPlayer().takeOutput (rest);
    EXPECT_TRUE (rest.isEmpty());
}
