#pragma once

#include "support/ProcessorWireFixture.h"
#include "device/models/HardwareParameters.h"

/** The readouts over the real processor, with the simulated receiver and
    controller reporting through the block processing. The test brings the
    connection up step by step, as the processor's state machine does, with
    the firmware the program carries (so no update is offered).
*/
class ReadoutTest : public ProcessorWireFixture
{
protected:
    void SetUp() override
    {
        ProcessorWireFixture::SetUp();
        p().stopTimer (KVAudioProcessor::connectionTimer);
        p().stopTimer (KVAudioProcessor::firmwarePromptTimer);
    }

    /** Lets queued requests go out, their answers come back, and the change
        messages reach the views.
    */
    void settle (int rounds = 6)
    {
        for (int i = 0; i < rounds; ++i)
        {
            pumpMessages (20);
            block();
        }

        pumpMessages (20);
    }

    /** Receiver and controller identified: connection state 6. */
    void bringUpController()
    {
        simulator.receiver.setIdentities ({ { 0, 2, 1, 88, 1, 0 }, { 16, 1, 2, 82, 1, 0 } });

        for (int i = 0; i < 6 && status().getConnectionState() != GuitarStatus::linkUpWithController; ++i)
        {
            p().runConnectionStateMachine();
            settle (12);
        }

        ASSERT_EQ (status().getConnectionState(), GuitarStatus::linkUpWithController);
        settleUntilQuiet();
        simulator.receiver.clearReceived();
    }

    /** A new connection makes the program read the hardware's settings and
        select its current patch, one request at a time. Until the hardware
        hears nothing more, a test's own request would wait behind them and
        its report share a block with their answers.
    */
    void settleUntilQuiet()
    {
        for (int round = 0, quietRounds = 0; round < 500 && quietRounds < 3; ++round)
        {
            const auto heardBefore = simulator.receiver.getReceived().size();
            settle (1);
            quietRounds = simulator.receiver.getReceived().size() == heardBefore ? quietRounds + 1 : 0;
        }
    }

    /** The hardware falls silent: a second later the link watchdog drops
        the link and forgets what the controller reported.
    */
    void silenceTheHardware()
    {
        simulator.receiver.setSilent (true);
        clock.advance (1500);
        ASSERT_TRUE (pumpUntil ([this] { return ! status().isLinkActive(); }));
        pumpMessages (20);
    }

    /** A live report of the controller on MIDI channel 8 (tuner, string levels). */
    void report (int controller, int value)
    {
        send ({ 0xb7, controller, value });
        block();
        pumpMessages (20);
    }

    /** Paints the component (and its children) into a transparent picture. */
    static juce::Image render (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }
};
