/*
 * Checks the three kinds of outgoing message, plain MIDI, system exclusive and the two-controller
 * parameter write, for what they put on the wire and which incoming messages they accept as
 * answers. Small factories build messages from literal bytes, and each test runs a table of
 * labelled cases through one method of the common KVMessage interface. Matching an answer needs
 * more than the incoming bytes: the caller also passes the parameter number it remembers, because
 * a reported value does not name its parameter. An acknowledgement client, when set, replaces the
 * built-in matching.
 */
#include "device/messages/KVHiLowMessage.h"
#include "device/messages/KVStandardMessage.h"
#include "device/messages/KVSysexMessage.h"
#include "device/midi/MidiDeviceSystem.h"

#include <gtest/gtest.h>

namespace
{
    // Takes ints so the tables can list plain hex literals, and uses exactly the bytes given,
    // which lets cases build messages that are cut short.
    juce::MidiMessage bytes (std::initializer_list<int> list)
    {
        std::vector<juce::uint8> data;

        for (auto b : list)
            data.push_back ((juce::uint8) b);

        return juce::MidiMessage (data.data(), (int) data.size());
    }

    // Gives lower-case bytes separated by spaces, such as "b7 1f 52", the form the expected wire
    // strings are written in.
    juce::String hex (const juce::MidiMessage& m)
    {
        return juce::String::toHexString (m.getRawData(), m.getRawDataSize());
    }

    struct RecordingOutput : MidiOutputDevice
    {
        juce::String getName() const override                     { return "recorder"; }
        void sendMessageNow (const juce::MidiMessage& m) override { sent.add (hex (m)); }
        juce::StringArray sent;
    };

    // Returns a preset answer and records what it was asked. The remembered value starts at -2
    // because -1 is used in these tests for no parameter, so a client that was not called stays
    // recognisable.
    struct ScriptedAckClient : IKVAckClient
    {
        bool ackMsg (const juce::MidiMessage& incoming, int remembered, KVMessage* message) override
        {
            lastIncoming = hex (incoming);
            lastRemembered = remembered;
            lastMessage = message;
            return answer;
        }

        bool nackMsg (KVMessage*) override   { return true; }

        bool answer = false;
        juce::String lastIncoming;
        int lastRemembered = -2;
        KVMessage* lastMessage = nullptr;
    };

    std::unique_ptr<KVMessage> standard (std::initializer_list<int> b)
    {
        return std::make_unique<KVStandardMessage> (bytes (b));
    }

    // The block is given without its f0 and f7 bytes, which the message adds itself. The reply
    // command is the number it waits for, not one it sends.
    std::unique_ptr<KVMessage> sysexBlock (std::initializer_list<int> block, int replyCommand)
    {
        std::vector<juce::uint8> data;

        for (auto b : block)
            data.push_back ((juce::uint8) b);

        return std::make_unique<KVSysexMessage> (data.data(), (int) data.size(), nullptr, replyCommand);
    }

    /** A parameter write: controller `high` carrying the parameter, then `low` carrying the value. */
    std::unique_ptr<KVMessage> write (int high, int parameter, int low, int value, int channel = 8)
    {
        // Channels count from 1 here but from 0 in the status byte, so the default channel 8
        // appears as b7 on the wire and channel 1 as b0.
        return std::make_unique<KVHiLowMessage> (juce::MidiMessage::controllerEvent (channel, high, parameter),
                                                 juce::MidiMessage::controllerEvent (channel, low, value));
    }
}

TEST (KVMessage, EachKindSendsItsBytesCountsTheSendAndDescribesItself)
{
    struct Case
    {
        const char* label;
        // A factory rather than a finished message, so every case starts with a fresh send count
        // and the table does not have to hold move-only pointers.
        std::function<std::unique_ptr<KVMessage>()> make;
        int represented;
        juce::StringArray wire;
        juce::String text;
    };

    // Framing applies to the block as given: bytes above 127 lose their top bit, so 0x81 goes out
    // as 01 and 0xf7 as 77, and a data byte cannot end the message early. A parameter write stands
    // for two MIDI messages, the controller that selects the parameter followed by the one with
    // its value.
    const Case cases[] = {
        { "controller", [] { return standard ({ 0xb7, 0x1f, 0x52 }); }, 1, { "b7 1f 52" }, "MidiMessage 183 31 82" },
        { "program change", [] { return standard ({ 0xc0, 0x05 }); }, 1, { "c0 05" }, "MidiMessage 192 5 " },
        { "one byte", [] { return standard ({ 0xfe }); }, 1, { "fe" }, "MidiMessage 254 " },
        { "sysex block is framed", [] { return sysexBlock ({ 0x00, 0x01, 0x6e, 0x01, 0x11 }, 0x11); }, 1,
          { "f0 00 01 6e 01 11 f7" }, " f0 00 01 6e 01 11 f7" },
        { "sysex block bytes are masked to 7 bits", [] { return sysexBlock ({ 0x00, 0x01, 0x6e, 0x81, 0xf7 }, 0x11); }, 1,
          { "f0 00 01 6e 01 77 f7" }, " f0 00 01 6e 01 77 f7" },
        { "parameter write", [] { return write (31, 82, 63, 5); }, 2, { "b7 1f 52", "b7 3f 05" },
          "\n\tHigh command 183 31 82(B7  1F  52 )\n\t Low command 183 63 5(B7  3F  05 )" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto message = c.make();
        RecordingOutput output;

        // Sending to no output is allowed: it returns the same number and counts as a send, but
        // nothing reaches the wire. That is why the recorder holds one copy although the count is
        // 2.
        EXPECT_EQ (message->send (nullptr), c.represented);
        EXPECT_EQ (message->send (&output), c.represented);
        // Counts calls to send, not MIDI messages, so a parameter write also stands at 2 after
        // putting out a pair.
        EXPECT_EQ (message->sendCount, 2);
        EXPECT_EQ (message->retryLimit, 6);
        EXPECT_EQ (output.sent, c.wire);
        EXPECT_EQ (message->toString(), c.text);
        EXPECT_TRUE (message->expectsReply());

        message->clearExpectsReply();
        EXPECT_FALSE (message->expectsReply());
    }
}

// Each kind has its own rule. A plain message wants its exact bytes back, a system exclusive one
// looks for the reply command or an identity reply, and a parameter write compares controller,
// remembered parameter and usually the value.
TEST (KVMessage, RecognisesItsReplyAndRejectsEverythingElse)
{
    struct Case
    {
        const char* label;
        std::function<std::unique_ptr<KVMessage>()> make;
        juce::MidiMessage incoming;
        // The parameter number most recently seen from the device, or -1 when there has been none.
        int rememberedValue;
        bool isReply;
    };

    // Sends command 0x10 and waits for 0x11, so an echo of the request itself would not count as
    // its reply.
    const auto request = [] { return sysexBlock ({ 0x00, 0x01, 0x6e, 0x01, 0x10 }, 0x11); };
    // The constant selects the identity rules in place of a command number.
    const auto identity = [] { return sysexBlock ({ 0x7e, 0x7f, 0x06, 0x01 }, KVSysexMessage::identityReply); };

    // A command reply needs five bytes between f0 and f7: the truncated one has six bytes in
    // total, which leaves 6 - 2 = 4 and fails. An identity reply needs at least 17 bytes and may
    // come from any device number. For writes the channel is ignored, and the value must match
    // unless the parameter is exempt. The exemptions belong to the controller pair: 5 is exempt on
    // 31/63 but not on 28/60. For 60 and 111 only the high nibble counts, so 0x2c answers 0x28
    // while 0x18 does not.
    const Case cases[] = {
        { "echo", [] { return standard ({ 0xb0, 0x07, 0x64 }); }, bytes ({ 0xb0, 0x07, 0x64 }), -1, true },
        { "echo with another value", [] { return standard ({ 0xb0, 0x07, 0x64 }); }, bytes ({ 0xb0, 0x07, 0x65 }), -1, false },
        { "echo cut short", [] { return standard ({ 0xb0, 0x07, 0x64 }); }, bytes ({ 0xb0, 0x07 }), -1, false },

        { "command reply", request, bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x11, 0xf7 }), -1, true },
        { "command reply, any model", request, bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x04, 0x11, 0x00, 0xf7 }), -1, true },
        { "other command", request, bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x12, 0xf7 }), -1, false },
        { "other manufacturer", request, bytes ({ 0xf0, 0x00, 0x01, 0x6d, 0x01, 0x11, 0xf7 }), -1, false },
        { "payload under 5 bytes", request, bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x11 }), -1, false },
        { "truncated to the header", request, bytes ({ 0xf0, 0x00, 0x01, 0x6e }), -1, false },
        { "not system exclusive", request, bytes ({ 0x90, 0x01, 0x6e }), -1, false },

        { "identity reply, device 5", identity,
          bytes ({ 0xf0, 0x7e, 0x05, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01, 0x00, 0x03, 0x01, 0x02, 0x01, 0x00, 0xf7 }), -1, true },
        { "identity reply, device 127, longer", identity,
          bytes ({ 0xf0, 0x7e, 0x7f, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01, 0x00, 0x43, 0x01, 0x4c, 0x01, 0x00, 0x00, 0xf7 }), -1, true },
        { "identity reply of 16 bytes", identity,
          bytes ({ 0xf0, 0x7e, 0x05, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01, 0x00, 0x03, 0x01, 0x02, 0x01, 0xf7 }), -1, false },
        { "identity reply of another family", identity,
          bytes ({ 0xf0, 0x7e, 0x05, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x02, 0x00, 0x03, 0x01, 0x02, 0x01, 0x00, 0xf7 }), -1, false },

        { "write reported back", [] { return write (31, 3, 63, 10); }, bytes ({ 0xb7, 0x3f, 10 }), 3, true },
        { "write reported on another channel", [] { return write (31, 3, 63, 10); }, bytes ({ 0xb0, 0x3f, 10 }), 3, true },
        { "write of 3 reported with another value", [] { return write (31, 3, 63, 10); }, bytes ({ 0xb7, 0x3f, 11 }), 3, false },
        { "write of 5 reported with another value", [] { return write (31, 5, 63, 10); }, bytes ({ 0xb7, 0x3f, 11 }), 5, true },
        { "write of 95 reported with another value", [] { return write (31, 95, 63, 10); }, bytes ({ 0xb7, 0x3f, 0 }), 95, true },
        { "write of 100 reported with another value", [] { return write (31, 100, 63, 10); }, bytes ({ 0xb7, 0x3f, 0 }), 100, false },
        // Sensitivity (60) and open-string tuning (111) carry the string in the high nibble:
        // the device's value for the written string answers, another string's does not.
        { "sensitivity of G answered with another value", [] { return write (31, 60, 63, 0x28); }, bytes ({ 0xb7, 0x3f, 0x2c }), 60, true },
        { "sensitivity of G answered for B", [] { return write (31, 60, 63, 0x28); }, bytes ({ 0xb7, 0x3f, 0x18 }), 60, false },
        { "open string of low E answered with another value", [] { return write (31, 111, 63, 0x59); }, bytes ({ 0xb7, 0x3f, 0x5d }), 111, true },
        { "open string of low E answered for A", [] { return write (31, 111, 63, 0x59); }, bytes ({ 0xb7, 0x3f, 0x49 }), 111, false },
        { "value after another parameter", [] { return write (31, 5, 63, 10); }, bytes ({ 0xb7, 0x3f, 10 }), 6, false },
        { "value before any parameter", [] { return write (31, 5, 63, 10); }, bytes ({ 0xb7, 0x3f, 10 }), -1, false },
        { "parameter number alone", [] { return write (31, 5, 63, 10); }, bytes ({ 0xb7, 0x1f, 5 }), 5, false },
        { "value as a note", [] { return write (31, 5, 63, 10); }, bytes ({ 0x97, 0x3f, 10 }), 5, false },
        { "value cut short", [] { return write (31, 5, 63, 10); }, bytes ({ 0xb7, 0x3f }), 5, false },
        { "device write reported back", [] { return write (28, 10, 60, 7, 1); }, bytes ({ 0xb0, 0x3c, 7 }), 10, true },
        { "device write with another value", [] { return write (28, 10, 60, 7, 1); }, bytes ({ 0xb0, 0x3c, 8 }), 10, false },
        { "device write of 44 with another value", [] { return write (28, 44, 60, 7, 1); }, bytes ({ 0xb0, 0x3c, 8 }), 44, true },
        { "device write of 45 with another value", [] { return write (28, 45, 60, 7, 1); }, bytes ({ 0xb0, 0x3c, 8 }), 45, true },
        { "device write of 5 with another value", [] { return write (28, 5, 60, 7, 1); }, bytes ({ 0xb0, 0x3c, 8 }), 5, false },
        { "other pair, any value", [] { return write (20, 9, 52, 7); }, bytes ({ 0xb7, 0x34, 99 }), 9, true },
        { "other pair, other controller", [] { return write (20, 9, 52, 7); }, bytes ({ 0xb7, 0x35, 7 }), 9, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (c.make()->isReplyTo (c.incoming, c.rememberedValue), c.isReply);
    }
}

// The client's word is final both ways: it can refuse a proper reply and accept a message that the
// built-in rules would turn down.
TEST (KVMessage, AnAcknowledgementClientDecidesInsteadOfTheMessagesOwnRules)
{
    const auto reply = bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x11, 0xf7 });
    const auto echo = bytes ({ 0xb7, 0x3f, 10 });

    // Each stranger is a reply to one of the other kinds, so the message's own rules would not
    // take it.
    struct Case { const char* label; std::function<std::unique_ptr<KVMessage>()> make; juce::MidiMessage ownReply, stranger; };

    const Case cases[] = {
        { "standard", [] { return standard ({ 0xb7, 0x3f, 10 }); }, echo, reply },
        { "sysex", [] { return sysexBlock ({ 0x00, 0x01, 0x6e, 0x01, 0x10 }, 0x11); }, reply, echo },
        { "parameter write", [] { return write (31, 3, 63, 10); }, echo, reply },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto message = c.make();
        ScriptedAckClient client;
        message->ackClient = &client;

        client.answer = false;
        // The remembered 3 makes the echo a proper answer to the parameter write, so only the
        // client can be the cause of this refusal.
        EXPECT_FALSE (message->isReplyTo (c.ownReply, 3));

        client.answer = true;
        // The 42 matches no parameter in the table; it only shows that the value reaches the
        // client unchanged.
        EXPECT_TRUE (message->isReplyTo (c.stranger, 42));
        EXPECT_EQ (client.lastIncoming, hex (c.stranger));
        EXPECT_EQ (client.lastRemembered, 42);
        EXPECT_EQ (client.lastMessage, message.get());
    }
}

// A true result does not mean that the patch has arrived, only that the message does not
// contradict the request. Acknowledgements and unrelated system exclusive messages pass as well,
// so the caller has to tell them apart.
TEST (KVMessage, PatchRequestsOnlyRejectPatchDataForAnotherPatch)
{
    // Patch request for patch 1 * 128 + 5.
    KVSysexMessage request (bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x20, 0x01, 0x05, 0xf7 }), nullptr, 0x21);

    struct Case { const char* label; juce::MidiMessage incoming; bool matches; };

    // Command 0x21 counts as patch data for models 1 and 4 only, and then both number bytes must
    // agree. 01 05 is patch 133, so 01 06 (134) and 02 05 (261) are refused, as is data that ends
    // before the second byte. With model 2 the number is not examined at all.
    const Case cases[] = {
        { "data for the patch", bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x21, 0x01, 0x05, 0x10, 0x11, 0xf7 }), true },
        { "data for the patch, model 4", bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x04, 0x21, 0x01, 0x05, 0xf7 }), true },
        { "data for another patch", bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x21, 0x01, 0x06, 0x10, 0x11, 0xf7 }), false },
        { "data for the same low byte", bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x21, 0x02, 0x05, 0xf7 }), false },
        { "patch data cut before the number", bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x21, 0x01 }), false },
        { "other model is not patch data", bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x02, 0x21, 0x09, 0x09, 0xf7 }), true },
        { "an acknowledgement", bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x11, 0xf7 }), true },
        { "a short foreign sysex", bytes ({ 0xf0, 0x7e, 0xf7 }), true },
        { "not system exclusive", bytes ({ 0xb7, 0x3f, 0x05 }), false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (request.matchesPatchReply (c.incoming), c.matches);
    }

    // Kinds that are not patch requests answer false even to data that fits the request above.
    EXPECT_FALSE (write (31, 5, 63, 1)->matchesPatchReply (cases[0].incoming));
    EXPECT_FALSE (standard ({ 0xf0, 0xf7 })->matchesPatchReply (cases[0].incoming));
}

// Sameness rests on the selecting controller and the parameter number; the value to be written
// plays no part.
TEST (KVMessage, ParameterWritesAreTheSameRequestWhenTheySelectTheSameParameter)
{
    auto writeOf5 = write (31, 5, 63, 10);

    struct Case { const char* label; std::unique_ptr<KVMessage> other; bool same; };

    // The channel is ignored too: the plain controller is on channel 1 and the write on channel 8,
    // yet they match. The sysex case carries the same two bytes, 1f 05, and must still differ
    // because of its kind. A null message is accepted and never the same.
    Case cases[] = {
        { "same parameter, other value", write (31, 5, 63, 99), true },
        { "other parameter", write (31, 6, 63, 10), false },
        { "device parameter of that number", write (28, 5, 60, 10), false },
        { "plain controller selecting it", standard ({ 0xb0, 0x1f, 0x05 }), true },
        { "sysex", sysexBlock ({ 0x1f, 0x05 }, 0x11), false },
        { "short controller", standard ({ 0xb7, 0x1f }), false },
        { "none", nullptr, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (writeOf5->isSameRequest (c.other.get()), c.same);
    }

    // The comparison is not symmetric. The write recognises this controller as the same request,
    // but the controller does not recognise the write, so the question has to be put to the
    // parameter write.
    EXPECT_FALSE (standard ({ 0xb7, 0x1f, 0x05 })->isSameRequest (writeOf5.get()));
    EXPECT_FALSE (sysexBlock ({ 0x1f, 0x05 }, 0x11)->isSameRequest (writeOf5.get()));
}
