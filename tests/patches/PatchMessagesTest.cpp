/*
 * Checks the messages exchanged with the receiver byte by byte: requests and uploads as built,
 * replies as classified and accepted, and framed traffic as it reaches a simulated receiver. The
 * helpers at the top put the expected records together independently and form whole replies, which
 * some tests then spoil to see them refused. The builders return records without F0 and F7, while
 * the incoming side takes complete messages, so the expected bytes differ in framing. The wire
 * tests connect first, then queue a message and read what the simulator recorded.
 */
#include "patches/record/PatchMessages.h"
#include "patches/record/Patch.h"
#include "support/ReceiverLinkTest.h"

namespace
{
    using Bytes = std::vector<int>;

    Bytes bytesOf (const juce::MemoryBlock& block)
    {
        Bytes v;

        // The cast to uint8 comes before the one to int because char may be signed: 0xf0 would
        // otherwise turn into -16 and match no expected value.
        for (size_t i = 0; i < block.getSize(); ++i)
            v.push_back ((int) (juce::uint8) block[i]);

        return v;
    }

    // The left operand is taken by value, so appending leaves the caller's bytes unchanged and
    // terms can be chained.
    Bytes operator+ (Bytes a, const Bytes& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    /** The record as the wire format describes it, summed here on its own:
        header, body, then the 16-bit sum of both as two 7-bit parts, high first.
    */
    Bytes expectedRecord (Bytes header, const Bytes& body)
    {
        auto record = header + body;
        unsigned sum = 0;

        // Summed before the two checksum bytes are appended, since they do not count themselves.
        // For patchReply (1, 5) the header gives 150 and the body 131 * 17 = 2227, together 2377,
        // which is sent as 18 and 73 (18 * 128 + 73).
        for (auto b : record)
            sum = (sum + (unsigned) b) & 0xffff;

        record.push_back ((int) ((sum >> 7) & 0x7f));
        record.push_back ((int) (sum & 0x7f));
        return record;
    }

    // Lays out a name body of 131 bytes: the length at 0, characters from 1, the bend range at 33
    // and zeros elsewhere. Pass at most 32 characters, as a 33rd would be overwritten by the bend
    // range. Nothing is cut or replaced here, so callers give the text and values as they should
    // arrive.
    Bytes nameBody (const std::string& characters, int length, int bend)
    {
        Bytes body (131, 0);
        body[0] = length;

        for (size_t i = 0; i < characters.size(); ++i)
            body[1 + i] = (juce::uint8) characters[i];

        body[33] = bend;
        return body;
    }

    // Expects the complete message including F0 and F7. MidiMessage copies the bytes, so the local
    // buffer may go away on return.
    juce::MidiMessage sysex (const Bytes& bytes)
    {
        std::vector<juce::uint8> raw (bytes.begin(), bytes.end());
        return juce::MidiMessage (raw.data(), (int) raw.size());
    }

    /** A patch-data reply built by hand: F0, the record, F7. */
    Bytes patchReply (int model, int number, int bodyFill = 0x11)
    {
        // The whole reply is 142 bytes, and the tests below edit it by position: model at 4,
        // command at 5, number at 6 and 7, body from 8 to 138, checksum at 139 and 140, F7 at 141.
        return Bytes { 0xf0 } + expectedRecord ({ 0x00, 0x01, 0x6e, model, 0x21, number >> 7, number & 0x7f },
                                                 Bytes (131, bodyFill))
             + Bytes { 0xf7 };
    }

    Bytes identityReply (int device, int code, int major, int minor)
    {
        // These are 17 bytes. Positions the tests change later are 1 (universal), 4 (reply or
        // request), 6 (maker) and 9 (family); the code sits at 11, with the version after it.
        return { 0xf0, 0x7e, device, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01, 0x00, code, major, minor, 0x00, 0x00, 0xf7 };
    }
}

//==============================================================================
class PatchMessagesTest : public KVTestFixture {};

TEST_F (PatchMessagesTest, RequestsAndUploadsCarryTheirNumbersAndChecksums)
{
    using namespace PatchMessages;
    const Bytes zeros (131, 0);

    struct Case
    {
        const char* name;
        juce::MemoryBlock built;
        Bytes expected;
    };

    // Numbers travel as two 7-bit parts, high first: 300 is 2 * 128 + 44. A name is addressed by
    // its slot plus 256, so slot 239 becomes 495, or 3 and 0x6f, and 255 becomes 511. Requests end
    // after the number, while uploads add a 131-byte body and two checksum bytes.
    const std::vector<Case> cases =
    {
        { "request of slot 0",             makePatchRequest (1, 0),   { 0x00, 0x01, 0x6e, 0x01, 0x01, 0x00, 0x00 } },
        { "request of 300 (2, 44)",        makePatchRequest (4, 300), { 0x00, 0x01, 0x6e, 0x04, 0x01, 0x02, 0x2c } },
        { "request of the selected patch", makePatchRequest (1, 255), { 0x00, 0x01, 0x6e, 0x01, 0x01, 0x01, 0x7f } },
        { "request of the name of 239",    makePatchRequest (1, 495), { 0x00, 0x01, 0x6e, 0x01, 0x01, 0x03, 0x6f } },
        { "request of the selected name",  makePatchRequest (1, 511), { 0x00, 0x01, 0x6e, 0x01, 0x01, 0x03, 0x7f } },

        // 00 + 01 + 6E + 01 + 41 = 0xB1: high part 1, low part 0x31.
        { "upload of an all-zero body",    makePatchUpload (1, 0, juce::MemoryBlock (131, true)),
          Bytes { 0x00, 0x01, 0x6e, 0x01, 0x41, 0x00, 0x00 } + zeros + Bytes { 0x01, 0x31 } },
        { "upload to slot 239 via model 4", makePatchUpload (4, 239, juce::MemoryBlock (131, true)),
          expectedRecord ({ 0x00, 0x01, 0x6e, 0x04, 0x41, 0x01, 0x6f }, zeros) },

        { "name upload of slot 239 is number 495", makeNameUpload (1, 239, "Clean", 2),
          expectedRecord ({ 0x00, 0x01, 0x6e, 0x01, 0x41, 0x03, 0x6f }, nameBody ("Clean", 5, 2)) },
        { "name upload of the selected patch is 511", makeNameUpload (4, 255, "Lead", 24),
          expectedRecord ({ 0x00, 0x01, 0x6e, 0x04, 0x41, 0x03, 0x7f }, nameBody ("Lead", 4, 24)) },
        { "name upload of slot 0 is 256", makeNameUpload (1, 0, "", 0),
          expectedRecord ({ 0x00, 0x01, 0x6e, 0x01, 0x41, 0x02, 0x00 }, nameBody ("", 0, 12)) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (bytesOf (c.built), c.expected);
    }

    EXPECT_EQ (numberFromBytes (numberHighByte (300), numberLowByte (300)), 300);
    // Two routes share model byte 4, so the byte alone does not tell which of them is in use.
    EXPECT_EQ (modelByte (Route::standardReceiver), 1);
    EXPECT_EQ (modelByte (Route::halcyonReceiver), 4);
    EXPECT_EQ (modelByte (Route::brambleOrSparrowReceiver), 4);
}

TEST_F (PatchMessagesTest, NameBodiesAreCutPaddedAndKeptPrintable)
{
    // Exactly 32 characters, the longest name that goes out whole. One more makes the sent name
    // shorter, 31 characters, because a cut name keeps a zero byte behind it.
    const std::string name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    const std::string name33 = name32 + "6";

    struct Case
    {
        const char* name;
        juce::String text;
        int bendRange;
        Bytes expected;
    };

    // Replacement works on characters, not on UTF-8 bytes: the two-byte accented letter and the
    // tab each become one question mark, so the last name has length 8.
    const std::vector<Case> cases =
    {
        { "32 characters go whole, without padding", name32, 5, nameBody (name32, 32, 5) },
        { "33 characters are cut to 31, one zero byte after", name33, 5, nameBody (name32.substr (0, 31), 31, 5) },
        { "an empty name is a zero length and 32 zero bytes", "", 7, nameBody ("", 0, 7) },
        { "bend range 0 is sent as 12", "Pad", 0, nameBody ("Pad", 3, 12) },
        { "characters outside 32..126 become ?", juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9\ttab")), 2,
          nameBody ("Caf??tab", 8, 2) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto body = bytesOf (PatchMessages::makeNameBody (c.text, c.bendRange));
        EXPECT_EQ (body, c.expected);

        // Bytes inside a system-exclusive message must stay below 0x80, because higher values are
        // status bytes and would break it off.
        for (auto b : body)
            EXPECT_LT (b, 0x80);
    }
}

TEST_F (PatchMessagesTest, UploadsOfAPatchTakeItsBodyDisplayedNameAndBendRange)
{
    Patch patch;
    // The stored and displayed names differ so that the name upload shows which one it uses. The
    // displayed one ends in a character that cannot be sent, giving "Shown ?" with 7 characters.
    patch.setStateFileBaseName ("Stored name");
    patch.setDisplayedName (juce::String (juce::CharPointer_UTF8 ("Shown \xe2\x9c\x93")));
    patch.setBendRangeForPatch (0);
    ASSERT_EQ (patch.getBendRange(), 12);

    juce::MemoryBlock body;
    ASSERT_TRUE (patch.writeHardwareBody (body));

    // Slot 17 is 0x00, 0x11 for the patch itself, while its name goes to 17 + 256 = 273, which is
    // 0x02, 0x11.
    EXPECT_EQ (bytesOf (PatchMessages::makePatchUpload (4, 17, patch)),
               expectedRecord ({ 0x00, 0x01, 0x6e, 0x04, 0x41, 0x00, 0x11 }, bytesOf (body)));

    EXPECT_EQ (bytesOf (PatchMessages::makeNameUpload (1, 17, patch)),
               expectedRecord ({ 0x00, 0x01, 0x6e, 0x01, 0x41, 0x02, 0x11 }, nameBody ("Shown ?", 7, 12)));
}

//==============================================================================
TEST_F (PatchMessagesTest, IncomingMessagesAreClassifiedOnlyWhenLongEnough)
{
    using PatchMessages::Incoming;

    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        Incoming expected;
    };

    // The command is read at position 5, after F0, three maker bytes and the model. In the message
    // cut before it, that position holds F7. The checksum-failed case has a spare byte and still
    // counts, so these short messages need not have one exact length. The note carries 0x21 and
    // 0x11 as plain data and must not be mistaken for a command.
    const std::vector<Case> cases =
    {
        { "patch data",             sysex (patchReply (1, 5)),                                    Incoming::patchData },
        { "checksum OK",            sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x04, 0x11, 0xf7 }),         Incoming::checksumOk },
        { "checksum failed",        sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x12, 0x00, 0xf7 }),   Incoming::checksumFailed },
        { "name send flow",         sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x43, 0xf7 }),         Incoming::nameSendFlow },
        { "universal",              sysex ({ 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }),               Incoming::universal },
        { "unknown command",        sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x50, 0xf7 }),         Incoming::other },
        { "another maker",          sysex ({ 0xf0, 0x00, 0x02, 0x6e, 0x01, 0x11, 0xf7 }),         Incoming::other },
        { "cut before the command", sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0xf7 }),               Incoming::other },
        { "cut in the header",      sysex ({ 0xf0, 0x00, 0xf7 }),                                 Incoming::other },
        { "not system-exclusive",   juce::MidiMessage::noteOn (1, 0x21, (juce::uint8) 0x11),      Incoming::other },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PatchMessages::classify (c.message), c.expected);
    }

    // A refused request is known by its own bytes.
    EXPECT_TRUE (PatchMessages::isPatchRequest (sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x04, 0x01, 0x03, 0x6f, 0xf7 })));
    // Refused in turn for model byte 2, for lacking the number bytes, and for command 0x21, which
    // marks data and not a request.
    EXPECT_FALSE (PatchMessages::isPatchRequest (sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x02, 0x01, 0x03, 0x6f, 0xf7 })));
    EXPECT_FALSE (PatchMessages::isPatchRequest (sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x01, 0xf7 })));
    EXPECT_FALSE (PatchMessages::isPatchRequest (sysex (patchReply (1, 5))));
}

TEST_F (PatchMessagesTest, PatchDataIsKeptOnlyWhenComplete)
{
    const auto good = sysex (patchReply (4, 300));
    // The record is a pointer into the message just past F0, not a copy, so it is valid only while
    // that message lives.
    ASSERT_EQ (PatchMessages::patchDataRecord (good), good.getRawData() + 1);
    EXPECT_EQ (PatchMessages::patchDataNumber (good), 300);

    // Another model byte is still kept (it only acknowledges nothing).
    EXPECT_EQ (PatchMessages::patchDataNumber (sysex (patchReply (2, 7))), 7);

    // Drops the low checksum byte, leaving 141 bytes with F7 still at the end. The next one adds a
    // byte before F7 to make 143, so both directions of a wrong length are covered.
    auto shortened = patchReply (1, 5);
    shortened.erase (shortened.end() - 2);

    auto lengthened = patchReply (1, 5);
    lengthened.insert (lengthened.end() - 1, 0);

    auto unterminated = patchReply (1, 5);
    unterminated.back() = 0x00;

    // Length and framing stay right here; only the command changes from 0x21 to 0x01.
    auto request = patchReply (1, 5);
    request[5] = 0x01;

    for (auto* bytes : { &shortened, &lengthened, &unterminated, &request })
    {
        const auto message = sysex (*bytes);
        EXPECT_EQ (PatchMessages::patchDataRecord (message), nullptr) << message.getRawDataSize();
        EXPECT_EQ (PatchMessages::patchDataNumber (message), -1);
    }
}

TEST_F (PatchMessagesTest, OnlyGoodRepliesAndChecksumOkAnswerARequest)
{
    using PatchMessages::ReplyVerdict;

    // Position 60 lies in the body, so the sum no longer fits the checksum sent. Position 139
    // below is the high checksum byte, which spoils the match from the other side.
    auto damaged = patchReply (1, 5);
    damaged[60] ^= 0x01;

    auto wrongChecksum = patchReply (1, 5);
    wrongChecksum[139] ^= 0x01;

    // Removes everything from position 100 up to F7, leaving a terminated message of 101 bytes.
    auto cut = patchReply (1, 5);
    cut.erase (cut.begin() + 100, cut.end() - 1);

    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        ReplyVerdict verdict;
    };

    // A reply of model 2 is refused here even though patchDataNumber still reads it: keeping the
    // data and accepting it as an answer are separate decisions.
    const std::vector<Case> cases =
    {
        { "reply of model 1",        sysex (patchReply (1, 5)),   ReplyVerdict::patchReply },
        { "reply of model 4",        sysex (patchReply (4, 5)),   ReplyVerdict::patchReply },
        { "reply of model 2",        sysex (patchReply (2, 5)),   ReplyVerdict::notAnAnswer },
        { "damaged body",            sysex (damaged),             ReplyVerdict::notAnAnswer },
        { "damaged checksum",        sysex (wrongChecksum),       ReplyVerdict::notAnAnswer },
        { "cut-off reply",           sysex (cut),                 ReplyVerdict::notAnAnswer },
        { "checksum OK",             sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x11, 0xf7 }),  ReplyVerdict::checksumOk },
        { "checksum failed",         sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x12, 0xf7 }),  ReplyVerdict::notAnAnswer },
        { "0x11 from another maker", sysex ({ 0xf0, 0x00, 0x02, 0x6e, 0x01, 0x11, 0xf7 }),  ReplyVerdict::notAnAnswer },
        { "identity reply",          sysex (identityReply (0, 2, 2, 30)),                  ReplyVerdict::notAnAnswer },
        { "controller",              juce::MidiMessage::controllerEvent (8, 31, 107),       ReplyVerdict::notAnAnswer },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PatchMessages::judgeReply (c.message), c.verdict);
    }

    EXPECT_TRUE (PatchMessages::answersRequest (sysex (patchReply (1, 300)), 300));
    // 300 and 44 share the low part 0x2c, so comparing only that byte would wrongly accept this
    // reply.
    EXPECT_FALSE (PatchMessages::answersRequest (sysex (patchReply (1, 300)), 44));
    EXPECT_FALSE (PatchMessages::answersRequest (sysex (wrongChecksum), 5));
}

TEST_F (PatchMessagesTest, IdentityRepliesGiveTheirFieldsOrNothing)
{
    PatchMessages::IdentityReply reply;
    ASSERT_TRUE (PatchMessages::readIdentityReply (sysex (identityReply (16, 0x45, 2, 30)), reply));
    EXPECT_EQ (reply.deviceNumber, 16);
    EXPECT_EQ (reply.code, PatchMessages::halcyonBootloader);
    // The version is major * 100 + minor, here 2 * 100 + 30.
    EXPECT_EQ (reply.version(), 230);

    auto tooShort = identityReply (0, 2, 1, 5);
    tooShort.erase (tooShort.end() - 2);        // 16 bytes

    auto request = identityReply (0, 2, 1, 5);
    request[4] = 0x01;

    auto otherMaker = identityReply (0, 2, 1, 5);
    otherMaker[6] = 0x02;

    auto otherFamily = identityReply (0, 2, 1, 5);
    otherFamily[9] = 0x02;

    auto notUniversal = identityReply (0, 2, 1, 5);
    notUniversal[1] = 0x7d;

    for (auto* bytes : { &tooShort, &request, &otherMaker, &otherFamily, &notUniversal })
    {
        // The nines are markers: a refused message must leave the caller's fields as they were, so
        // the version still reads 9 * 100 + 9 = 909.
        PatchMessages::IdentityReply untouched { 9, 9, 9, 9 };
        EXPECT_FALSE (PatchMessages::readIdentityReply (sysex (*bytes), untouched));
        EXPECT_EQ (untouched.code, 9);
        EXPECT_EQ (untouched.version(), 909);
    }

    PatchMessages::IdentityReply untouched;
    EXPECT_FALSE (PatchMessages::readIdentityReply (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), untouched));
}

//==============================================================================
/** The queue helpers on the real command channel: what reaches the simulated receiver. */
class PatchMessagesWireTest : public ReceiverLinkTest
{
protected:
    std::vector<Bytes> wire() const
    {
        std::vector<Bytes> result;

        for (auto& m : simulator.receiver.getReceivedBytes())
            result.push_back (Bytes (m.begin(), m.end()));

        return result;
    }

    // Clears the simulator's record first, so the front entry belongs to this send. It uses EXPECT
    // because ASSERT cannot return from a function with a result, and hands back an empty message
    // on a timeout instead of reading the front of an empty vector.
    Bytes sendAndTakeFirst (std::function<bool()> send)
    {
        simulator.receiver.clearReceived();
        EXPECT_TRUE (send());
        EXPECT_TRUE (pumpUntil ([&] { return ! wire().empty(); }));
        const auto sent = wire();
        return sent.empty() ? Bytes() : sent.front();
    }
};

TEST_F (PatchMessagesWireTest, QueuedMessagesReachTheWireFramed)
{
    connectWithLink();

    Patch patch;
    patch.setStateFileBaseName ("Wire");
    juce::MemoryBlock body;
    ASSERT_TRUE (patch.writeHardwareBody (body));

    EXPECT_EQ (sendAndTakeFirst ([&] { return PatchMessages::queuePatchRequest (*channel, &processor, 300, "downloadedPatch", "44",
                                                                                "patchDownloadFailed", "44"); }),
               (Bytes { 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x01, 0x02, 0x2c, 0xf7 }));
    // The helper clears what the receiver recorded but not the channel's queue. Emptying that too
    // keeps leftovers of this request from being taken for the next message.
    channel->clearOutgoingQueue();

    EXPECT_EQ (sendAndTakeFirst ([&] { return PatchMessages::queuePatchUpload (*channel, nullptr, 3, patch, "patchSent", "3",
                                                                               "patchFailed", "3", 0); }),
               Bytes { 0xf0 } + expectedRecord ({ 0x00, 0x01, 0x6e, 0x01, 0x41, 0x00, 0x03 }, bytesOf (body)) + Bytes { 0xf7 });
    channel->clearOutgoingQueue();

    EXPECT_EQ (sendAndTakeFirst ([&] { return PatchMessages::queuePatchesChecksumRequest (*channel, "checkPatchesChecksum"); }),
               (Bytes { 0xb7, 0x1f, 0x6b }));
    // The checksum request is two controller messages on channel 8: 31 with 107, then 63 with 106.
    // The helper waits only for the first, so the second gets time to arrive.
    pumpMessages (30);
    EXPECT_EQ (wire().at (1), (Bytes { 0xb7, 0x3f, 0x6a }));
    channel->clearOutgoingQueue();
}

TEST_F (PatchMessagesWireTest, NameUploadRaisesItsNotificationsWithTheSlot)
{
    connectWithLink();

    Patch patch;
    patch.setStateFileBaseName ("Named");

    // The wire carries number 495 (0x03, 0x6f), yet the notifications below name the slot, 239.
    EXPECT_EQ (sendAndTakeFirst ([&] { return PatchMessages::queueNameUpload (*channel, 239, patch, 0); }),
               Bytes { 0xf0 } + expectedRecord ({ 0x00, 0x01, 0x6e, 0x01, 0x41, 0x03, 0x6f },
                                                nameBody ("Named", 5, patch.getBendRange())) + Bytes { 0xf7 });

    // The receiver's checksum OK is what completes the upload, so the success notification is
    // awaited only after it is sent.
    simulator.receiver.send (sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x11, 0xf7 }));
    ASSERT_TRUE (pumpUntil ([&] { return processor.getNotifications().contains ("patchNameSent:239"); }));

    // Unanswered, it gives up after its retries and says so.
    simulator.receiver.setSilent (true);
    ASSERT_TRUE (PatchMessages::queueNameUpload (*channel, 255, patch, 0));
    ASSERT_TRUE (pumpUntil ([&] { return processor.getNotifications().contains ("patchNameFailed:255"); }));
}

TEST_F (PatchMessagesWireTest, RequestsTowardsAHalcyonReceiverCarryModelByte4)
{
    // The receiver is swapped before connecting, so the link is made with the new one and the
    // route checked below belongs to it.
    simulator.unplugReceiver();
    simulator.plugInReceiver ("Korvelline Halcyon");
    connectWithLink();

    ASSERT_EQ (PatchMessages::routeOf (*channel), PatchMessages::Route::halcyonReceiver);
    // The four notification strings are left empty, as only the bytes matter here: model byte 4,
    // and 511 as 0x03, 0x7f.
    EXPECT_EQ (sendAndTakeFirst ([&] { return PatchMessages::queuePatchRequest (*channel, &processor, 511, {}, {}, {}, {}); }),
               (Bytes { 0xf0, 0x00, 0x01, 0x6e, 0x04, 0x01, 0x03, 0x7f, 0xf7 }));
    channel->clearOutgoingQueue();
}
