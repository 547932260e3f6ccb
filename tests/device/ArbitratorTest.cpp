/*
 * Runs several Arbitrator instances in one process, where they compete over loopback TCP ports for
 * a single ownership. One instance listens as the master, the others connect to it as clients, and
 * "win" and "lose" requests move the ownership while ownershipWon and ownershipLost report it. The
 * fixture sets a fresh pair of ports before each test, and RawPeer stands in for a client where
 * the exact bytes matter. Since the arbitrators answer on the message thread, which is also the
 * test's thread, a test has to pump the message loop before it can expect an answer. The last two
 * tests check the frame header and payload parsing without a socket.
 */
#include "device/channels/Arbitrator.h"
#include "support/KVTestFixture.h"

#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
    // Logs the callbacks in order, so a test compares the whole history and also catches a call
    // that came twice or too often.
    struct RecordingArbitrator final : public Arbitrator
    {
        void ownershipWon() override    { events.add ("won"); }
        void ownershipLost() override   { events.add ("lost"); }

        juce::StringArray events;
    };

    /** A frame built by hand from the wire layout, independent of the code
        under test: magic FE CA 0D F0, little-endian length, the bytes.
    */
    std::string wireFrame (const std::string& payload)
    {
        std::string frame ("\xFE\xCA\x0D\xF0", 4);
        auto size = (juce::uint32) payload.size();

        // The lowest byte goes first: a payload of 5 bytes gives 05 00 00 00.
        for (int i = 0; i < 4; ++i)
            frame += (char) ((size >> (8 * i)) & 0xff);

        return frame + payload;
    }

    // The explicit length of 8 is needed because the literal holds zero bytes; without it the
    // string would end after the magic. It equals wireFrame ("").
    const std::string emptyReply ("\xFE\xCA\x0D\xF0\x00\x00\x00\x00", 8);

    /** A peer speaking raw bytes, so the test sees exactly what goes over
        the wire. It pumps the message loop while it waits, because the
        arbitrators in this process answer on the message thread.
    */
    class RawPeer
    {
    public:
        bool connect (int port)             { return socket.connect ("127.0.0.1", port, 1000); }
        void close()                        { socket.close(); }
        void sendBytes (const std::string& bytes)  { socket.write (bytes.data(), (int) bytes.size()); }
        void sendText (const std::string& text)    { sendBytes (wireFrame (text)); }

        /** The next whole frame, header included, or nothing within the time-out. */
        std::optional<std::string> readFrame (int timeoutMs = 3000)
        {
            char header[8];

            // Only the wait for the first byte pumps the message loop. The blocking reads after it
            // do not, so the rest of a frame has to arrive without further work on the message
            // thread.
            if (! waitForBytes (timeoutMs) || socket.read (header, 8, true) != 8)
                return std::nullopt;

            juce::uint32 length = 0;

            // The cast to uint8 comes first because char may be signed: a byte 0x80 would
            // otherwise widen to 0xffffff80 and spoil the upper bytes of the length.
            for (int i = 0; i < 4; ++i)
                length |= (juce::uint32) (juce::uint8) header[4 + i] << (8 * i);

            std::string payload (length, '\0');

            // An empty frame ends with its header, so there is nothing to read and the result is
            // just the 8 header bytes.
            if (length > 0 && socket.read (payload.data(), (int) length, true) != (int) length)
                return std::nullopt;

            return std::string (header, 8) + payload;
        }

        /** True when nothing arrives while the message loop runs for a while. */
        bool receivesNothing (int ms = 150)
        {
            // The loop runs for the full time first, so that a late answer has its chance, and
            // then the socket is polled without waiting. A connection closed by the other end does
            // not poll as 0 either, so true also means that it is still open.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
            return socket.waitUntilReady (true, 0) == 0;
        }

    private:
        bool waitForBytes (int timeoutMs)
        {
            auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            // Polls with no wait of its own and leaves the waiting to the message loop below. An
            // error, reported as -1, ends the loop too; the read in readFrame then fails and gives
            // nothing.
            while (socket.waitUntilReady (true, 0) == 0)
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;

                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            }

            return true;
        }

        juce::StreamingSocket socket;
    };

    // Binding to port 0 lets the system choose a free port. The listeners stay open until the
    // function returns, so the same port cannot be handed out twice; they close on return, which
    // leaves the ports free for the arbitrators.
    juce::Array<int> freeLoopbackPorts (int count)
    {
        juce::OwnedArray<juce::StreamingSocket> holders;
        juce::Array<int> ports;

        for (int i = 0; i < count; ++i)
        {
            auto* s = holders.add (new juce::StreamingSocket());
            s->createListener (0, "127.0.0.1");
            ports.add (s->getBoundPort());
        }

        return ports;
    }
}

class ArbitratorTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        ports = freeLoopbackPorts (2);
        // Has to come before a test constructs an Arbitrator, because the constructor fills an
        // empty list with its fixed default ports.
        Arbitrator::setArbitrationPorts (ports);
    }

    void TearDown() override
    {
        // The arbitrators of the test body are gone by now; messages still queued get their turn
        // before the ports and the base fixture are taken down.
        pumpMessages (20);
        // The list is static and would otherwise carry over into the next test.
        Arbitrator::setArbitrationPorts ({});
        KVTestFixture::TearDown();
    }

    // Polls the master's connection count while the message loop runs. The arbitrator passed in
    // must hold the master role, since getMaster() is null otherwise.
    static bool waitForConnections (const Arbitrator& master, int count)
    {
        return pumpUntil ([&] { return master.getMaster()->getNumConnections() == count; });
    }

    juce::Array<int> ports;
};

TEST_F (ArbitratorTest, ConstructionFillsOnlyAnEmptyPortListAndOpensNothing)
{
    // SetUp has already filled the list, so it is emptied again to let the first constructor put
    // in the defaults.
    Arbitrator::setArbitrationPorts ({});
    RecordingArbitrator first;
    EXPECT_EQ (Arbitrator::getArbitrationPorts(), juce::Array<int> ({ 49017, 57023 }));

    Arbitrator::setArbitrationPorts (ports);
    RecordingArbitrator second;
    EXPECT_EQ (Arbitrator::getArbitrationPorts(), ports);

    EXPECT_EQ (second.getMaster(), nullptr);
    EXPECT_EQ (second.getClientConnection(), nullptr);
    // A constructed instance has not arbitrated yet, so no listener may be found on the port.
    EXPECT_FALSE (Arbitrator::isArbitrationPortInUse (ports[0]));
    EXPECT_TRUE (second.events.isEmpty());

    // 32 lower-case hex digits of a version-4 UUID, different per instance.
    for (auto* a : { &first, &second })
    {
        // The id is the UUID without its dashes. Digit 12 is then the version, 4, and digit 16
        // holds the variant, whose top bits 10 leave only 8, 9, a or b.
        auto id = a->getInstanceId();
        ASSERT_EQ (id.length(), 32) << id;
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
        EXPECT_EQ (id[12], '4') << id;
        EXPECT_TRUE (juce::String ("89ab").containsChar (id[16])) << id;
    }

    EXPECT_NE (first.getInstanceId(), second.getInstanceId());
}

TEST_F (ArbitratorTest, FirstInstanceMastersSecondJoinsAsClient)
{
    RecordingArbitrator master;
    ASSERT_TRUE (master.arbitrate());
    ASSERT_NE (master.getMaster(), nullptr);
    EXPECT_EQ (master.getClientConnection(), nullptr);
    EXPECT_EQ (master.getMaster()->getBoundPort(), ports[0]);
    EXPECT_EQ (master.getMaster()->getCurrentOwner(), master.getInstanceId());
    // Checked without pumping: the master's own "won" comes during arbitrate, not through a later
    // message.
    EXPECT_EQ (master.events, juce::StringArray ({ "won" }));

    RecordingArbitrator client;
    ASSERT_TRUE (client.arbitrate());
    EXPECT_EQ (client.getMaster(), nullptr);
    ASSERT_NE (client.getClientConnection(), nullptr);

    // Joining alone must not move the ownership; the pumping gives a wrong event time to show up.
    pumpMessages (100);
    EXPECT_EQ (master.events, juce::StringArray ({ "won" }));
    EXPECT_TRUE (client.events.isEmpty());

    // Once the client has been heard, its probe (accepted before it) has
    // gone again and the client's connection stays.
    client.getClientConnection()->sendText ("win " + client.getInstanceId());
    ASSERT_TRUE (pumpUntil ([&] { return client.events.size() == 1; }));
    EXPECT_TRUE (waitForConnections (master, 1));
    EXPECT_EQ (master.getMaster()->getCurrentOwner(), client.getInstanceId());
}

TEST_F (ArbitratorTest, MasterListensOnLoopbackOnly)
{
    RecordingArbitrator master;
    ASSERT_TRUE (master.becomeMaster (ports[0]));

    // Collects the machine's addresses outside 127.x.x.x. A listener bound to all interfaces would
    // accept connections on them, one bound to loopback refuses them.
    juce::StringArray outside;

    for (auto& address : juce::IPAddress::getAllAddresses())
        if (! address.toString().startsWith ("127."))
            outside.add (address.toString());

    // With no such address the loop below would pass without having tested anything.
    if (outside.isEmpty())
        GTEST_SKIP() << "no non-loopback address on this machine";

    for (auto& address : outside)
    {
        juce::StreamingSocket s;
        EXPECT_FALSE (s.connect (address, ports[0], 500)) << address;
    }
}

TEST_F (ArbitratorTest, RequestsAreAnsweredOnTheWire)
{
    struct Case
    {
        std::string request;
        std::string reply;          // the whole frame expected back
        bool clientOwnsAfterwards;  // owner became "x" (or the quoted id)
        std::string owner;
    };

    // A request is matched by how it begins, so "winner x" counts as a win and "hello there" as a
    // hello, but case and a leading blank matter. A win needs exactly one token after the first:
    // "win  x" splits into "win", an empty token and "x", and "win x " ends in an empty token, so
    // both fail. Quotes keep "a b" together and stay part of the owner id. The text ends at a zero
    // byte, hence the explicit length of 8 for the row that holds one.
    const Case cases[] = {
        { wireFrame ("hello"),              wireFrame ("ok"),   false, "" },
        { wireFrame ("hello there"),        wireFrame ("ok"),   false, "" },
        { wireFrame ("win"),                wireFrame ("fail"), false, "" },
        { wireFrame ("win x y"),            wireFrame ("fail"), false, "" },
        { wireFrame ("win  x"),             wireFrame ("fail"), false, "" },
        { wireFrame ("win x "),             wireFrame ("fail"), false, "" },
        { wireFrame ("win x"),              wireFrame ("won"),  true,  "x" },
        { wireFrame ("win\tx"),             wireFrame ("won"),  true,  "x" },
        { wireFrame ("winner x"),           wireFrame ("won"),  true,  "x" },
        { wireFrame ("win \"a b\""),        wireFrame ("won"),  true,  "\"a b\"" },
        { wireFrame (std::string ("win x\0 y", 8)), wireFrame ("won"), true, "x" },
        { wireFrame ("lose"),               wireFrame ("ok"),   false, "" },
        { wireFrame ("WIN x"),              emptyReply,         false, "" },
        { wireFrame ("ok"),                 emptyReply,         false, "" },
        { wireFrame (" hello"),             emptyReply,         false, "" },
        { wireFrame ("\xff\xfe win x"),     emptyReply,         false, "" },
    };

    for (auto& c : cases)
    {
        // Leaves out the 8 header bytes, so that the trace shows just the payload.
        SCOPED_TRACE (c.request.substr (8));
        RecordingArbitrator master;
        // Each case gets a new master on the same port. The one before it was destroyed at the end
        // of its round, which freed the port and put the ownership back at its start.
        ASSERT_TRUE (master.becomeMaster (ports[0]));

        RawPeer peer;
        ASSERT_TRUE (peer.connect (ports[0]));
        peer.sendText ("");   // an empty frame carries nothing and gets no answer
        peer.sendBytes (c.request);

        EXPECT_EQ (peer.readFrame(), c.reply);
        // In the rows that expect the empty reply, this is what proves that the leading empty
        // frame was not answered: a second empty frame would still arrive here.
        EXPECT_TRUE (peer.receivesNothing());

        if (c.clientOwnsAfterwards)
        {
            EXPECT_EQ (master.getMaster()->getCurrentOwner(), juce::String (c.owner));
            // "won" dates from becoming master, "lost" from the peer's win.
            EXPECT_EQ (master.events, juce::StringArray ({ "won", "lost" }));
        }
        else
        {
            EXPECT_EQ (master.getMaster()->getCurrentOwner(), master.getInstanceId());
            // This covers "lose" as well: the master owned already, so it gets no second "won".
            EXPECT_EQ (master.events, juce::StringArray ({ "won" }));
        }
    }
}

TEST_F (ArbitratorTest, OwnershipMovesBetweenPeers)
{
    RecordingArbitrator master;
    ASSERT_TRUE (master.becomeMaster (ports[0]));

    RawPeer a, b;
    ASSERT_TRUE (a.connect (ports[0]));
    ASSERT_TRUE (b.connect (ports[0]));
    // "lost" goes to the peers connected at that moment, so both must be counted before the first
    // request.
    ASSERT_TRUE (waitForConnections (master, 2));

    // A wins: B hears "lost" first, then A gets "won"; the master has lost it.
    a.sendText ("win aaa");
    EXPECT_EQ (b.readFrame(), wireFrame ("lost"));
    EXPECT_EQ (a.readFrame(), wireFrame ("won"));
    EXPECT_TRUE (a.receivesNothing());
    EXPECT_EQ (master.getMaster()->getCurrentOwner(), "aaa");
    EXPECT_EQ (master.events, juce::StringArray ({ "won", "lost" }));

    // The same request again: "won" again, nobody else told, no owner call.
    a.sendText ("win aaa");
    EXPECT_EQ (a.readFrame(), wireFrame ("won"));
    EXPECT_TRUE (b.receivesNothing());
    EXPECT_EQ (master.events, juce::StringArray ({ "won", "lost" }));

    // B wins while A owns: A loses, the master is told "lost" again.
    b.sendText ("win bbb");
    EXPECT_EQ (a.readFrame(), wireFrame ("lost"));
    EXPECT_EQ (b.readFrame(), wireFrame ("won"));
    EXPECT_EQ (master.getMaster()->getCurrentOwner(), "bbb");
    // The master is told "lost" for each change to another peer, even though it did not own before
    // this one.
    EXPECT_EQ (master.events, juce::StringArray ({ "won", "lost", "lost" }));

    // B gives it back: the master owns, every connection hears "lost", B then gets "ok".
    b.sendText ("lose");
    EXPECT_EQ (a.readFrame(), wireFrame ("lost"));
    // Both frames come over the same connection, so reading them in turn also fixes their order:
    // the news of the change first, the answer to the request second.
    EXPECT_EQ (b.readFrame(), wireFrame ("lost"));
    EXPECT_EQ (b.readFrame(), wireFrame ("ok"));
    EXPECT_EQ (master.getMaster()->getCurrentOwner(), master.getInstanceId());
    EXPECT_EQ (master.events, juce::StringArray ({ "won", "lost", "lost", "won" }));

    // "lose" while the master owns: just "ok".
    a.sendText ("lose");
    EXPECT_EQ (a.readFrame(), wireFrame ("ok"));
    EXPECT_TRUE (b.receivesNothing());
    EXPECT_EQ (master.events, juce::StringArray ({ "won", "lost", "lost", "won" }));
}

TEST_F (ArbitratorTest, ClientArbitratorsHearWonAndLost)
{
    RecordingArbitrator master, a, b;
    ASSERT_TRUE (master.arbitrate());
    ASSERT_TRUE (a.connectToMaster (ports[0]));
    ASSERT_TRUE (b.connectToMaster (ports[0]));
    ASSERT_TRUE (waitForConnections (master, 2));

    a.getClientConnection()->sendText ("win " + a.getInstanceId());
    // Waits for both clients, because their messages travel over separate connections and may be
    // handled in either order.
    ASSERT_TRUE (pumpUntil ([&] { return a.events.size() == 1 && b.events.size() == 1; }));
    EXPECT_EQ (a.events, juce::StringArray ({ "won" }));
    EXPECT_EQ (b.events, juce::StringArray ({ "lost" }));
    EXPECT_EQ (master.getMaster()->getCurrentOwner(), a.getInstanceId());

    b.getClientConnection()->sendText ("win " + b.getInstanceId());
    ASSERT_TRUE (pumpUntil ([&] { return b.events.size() == 2; }));
    // The two answers are waited for separately: b may hear "won" before a has handled its "lost".
    EXPECT_TRUE (pumpUntil ([&] { return a.events.size() == 2; }));
    EXPECT_EQ (a.events, juce::StringArray ({ "won", "lost" }));
    EXPECT_EQ (b.events, juce::StringArray ({ "lost", "won" }));
    EXPECT_EQ (master.events, juce::StringArray ({ "won", "lost", "lost" }));

    // Answers that need no action change nothing at the client end.
    a.getClientConnection()->sendText ("hello");
    // By the table in RequestsAreAnsweredOnTheWire, these three requests bring back "ok", an empty
    // frame and "fail".
    a.getClientConnection()->sendText ("nonsense");
    a.getClientConnection()->sendText ("win");
    pumpMessages (150);
    EXPECT_EQ (a.events, juce::StringArray ({ "won", "lost" }));
}

TEST_F (ArbitratorTest, MasterOwnsAgainOnlyWhenTheLastClientLeaves)
{
    RecordingArbitrator master;
    ASSERT_TRUE (master.arbitrate());

    // Held by pointer, so that each client can be destroyed, and its connection closed, in the
    // middle of the test.
    auto a = std::make_unique<RecordingArbitrator>();
    auto b = std::make_unique<RecordingArbitrator>();
    ASSERT_TRUE (a->connectToMaster (ports[0]));
    ASSERT_TRUE (b->connectToMaster (ports[0]));
    ASSERT_TRUE (waitForConnections (master, 2));

    // A copy, because it is compared after the client itself is gone.
    auto ownerId = a->getInstanceId();
    a->getClientConnection()->sendText ("win " + ownerId);
    ASSERT_TRUE (pumpUntil ([&] { return a->events.size() == 1; }));

    // The owner leaves, another client stays: the owner does not change.
    a.reset();
    ASSERT_TRUE (waitForConnections (master, 1));
    // The count may drop before an owner callback would come, so a wrong "won" gets time to
    // appear.
    pumpMessages (50);
    EXPECT_EQ (master.getMaster()->getCurrentOwner(), ownerId);
    EXPECT_EQ (master.events, juce::StringArray ({ "won", "lost" }));

    // The last one leaves: the master holds the hardware again.
    b.reset();
    ASSERT_TRUE (waitForConnections (master, 0));
    // The third event is waited for by itself, since the connection count can reach 0 before the
    // callback has run.
    EXPECT_TRUE (pumpUntil ([&] { return master.events.size() == 3; }));
    EXPECT_EQ (master.events, juce::StringArray ({ "won", "lost", "won" }));
    EXPECT_EQ (master.getMaster()->getCurrentOwner(), master.getInstanceId());
}

TEST_F (ArbitratorTest, ClientsSettleOnANewMasterWhenTheMasterQuits)
{
    auto master = std::make_unique<RecordingArbitrator>();
    ASSERT_TRUE (master->arbitrate());

    RecordingArbitrator a, b;
    ASSERT_TRUE (a.connectToMaster (ports[0]));
    ASSERT_TRUE (b.connectToMaster (ports[0]));
    ASSERT_TRUE (waitForConnections (*master, 2));

    // Destroying the master closes both connections. The clients notice it and arbitrate anew
    // while the loop below pumps.
    master.reset();

    // One survivor listens on the first port, the other joins it.
    ASSERT_TRUE (pumpUntil ([&] {
        // Either client may become the new master, so both are looked at in every round. While
        // neither has the role, newMaster is null and the test for that comes first in the
        // condition, before it is followed.
        auto* newMaster = a.getMaster() != nullptr ? &a : (b.getMaster() != nullptr ? &b : nullptr);
        auto* other = newMaster == &a ? &b : &a;
        return newMaster != nullptr && other->getClientConnection() != nullptr
                && other->getMaster() == nullptr
                && newMaster->getMaster()->getNumConnections() == 1;
    }));

    // Decided again outside the lambda; the wait has made sure that exactly one of the two is
    // master.
    auto& newMaster = a.getMaster() != nullptr ? a : b;
    auto& other = &newMaster == &a ? b : a;
    EXPECT_EQ (newMaster.getMaster()->getBoundPort(), ports[0]);
    EXPECT_EQ (newMaster.getClientConnection(), nullptr);
    // Losing the old master brings no "lost", because neither client owned; the survivor just
    // hears that it has won.
    EXPECT_EQ (newMaster.events, juce::StringArray ({ "won" }));
    EXPECT_TRUE (other.events.isEmpty());

    // The joined client can win from its new master.
    other.getClientConnection()->sendText ("win " + other.getInstanceId());
    EXPECT_TRUE (pumpUntil ([&] { return other.events == juce::StringArray ({ "won" }); }));
    EXPECT_EQ (newMaster.events, juce::StringArray ({ "won", "lost" }));
}

TEST_F (ArbitratorTest, MalformedFramesGetTheEmptyReplyAndChangeNothing)
{
    struct Case { const char* name; std::string bytes; };

    // The second row claims a size of 0x7fffffff, far beyond the bytes that follow. The third has
    // a correct length of 5, but the magic in reverse order.
    const Case cases[] = {
        { "wrong magic",      "GARBAGE!GARBAGE!GARBAGE!" },
        { "impossible size",  std::string ("\xFE\xCA\x0D\xF0\xFF\xFF\xFF\x7F", 8) + "win zzz" },
        { "bytes swapped",    std::string ("\xF0\x0D\xCA\xFE\x05\x00\x00\x00", 8) + "hello" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingArbitrator master, client;
        ASSERT_TRUE (master.becomeMaster (ports[0]));
        ASSERT_TRUE (client.connectToMaster (ports[0]));
        // The ownership is moved to a client first, so that a wrong reset to the master would be
        // seen below.
        client.getClientConnection()->sendText ("win " + client.getInstanceId());
        ASSERT_TRUE (pumpUntil ([&] { return client.events.size() == 1; }));

        RawPeer garbage;
        ASSERT_TRUE (garbage.connect (ports[0]));
        ASSERT_TRUE (waitForConnections (master, 2));

        garbage.sendBytes (c.bytes);
        EXPECT_EQ (garbage.readFrame(), emptyReply);
        // One empty frame answers the whole burst. The bytes after the bad header must be dropped,
        // not read as further frames: "GARBAGE!" three times is 24 bytes, enough for three
        // headers.
        EXPECT_TRUE (garbage.receivesNothing());

        EXPECT_EQ (master.getMaster()->getCurrentOwner(), client.getInstanceId());
        EXPECT_EQ (master.events, juce::StringArray ({ "won", "lost" }));
        EXPECT_EQ (client.events, juce::StringArray ({ "won" }));
        EXPECT_EQ (master.getMaster()->getNumConnections(), 2);

        // The connection still works, and its loss is still noticed.
        garbage.sendText ("hello");
        EXPECT_EQ (garbage.readFrame(), wireFrame ("ok"));
        garbage.close();
        EXPECT_TRUE (waitForConnections (master, 1));
        // The client is still connected, so the leaving peer was not the last one and the owner
        // stays.
        EXPECT_EQ (master.getMaster()->getCurrentOwner(), client.getInstanceId());
    }
}

TEST_F (ArbitratorTest, FailuresLeaveNoRole)
{
    RecordingArbitrator a;

    // Nobody listens: connecting fails and leaves no connection.
    EXPECT_FALSE (a.connectToMaster (ports[0]));
    EXPECT_EQ (a.getClientConnection(), nullptr);

    // The port is taken by another listener: becoming master fails quietly.
    juce::StreamingSocket other;
    ASSERT_TRUE (other.createListener (ports[1], "127.0.0.1"));
    EXPECT_FALSE (a.becomeMaster (ports[1]));
    EXPECT_EQ (a.getMaster(), nullptr);
    EXPECT_TRUE (a.events.isEmpty());

    // No probe answers, but the first free port cannot be bound: arbitrate
    // fails and does not try the next port.
    int blocker = ::socket (AF_INET, SOCK_STREAM, 0);
    ASSERT_GE (blocker, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) ports[0]);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // The socket is bound but does not listen. A connection to it is refused, so the port looks
    // unused to a probe, yet binding it a second time fails.
    ASSERT_EQ (::bind (blocker, (sockaddr*) &address, sizeof (address)), 0);

    // This port could be bound, so an arbitrate that went on to the next one would succeed and be
    // noticed.
    auto spare = freeLoopbackPorts (1);
    Arbitrator::setArbitrationPorts ({ ports[0], spare[0] });
    EXPECT_FALSE (a.arbitrate());
    EXPECT_EQ (a.getMaster(), nullptr);
    EXPECT_EQ (a.getClientConnection(), nullptr);
    EXPECT_FALSE (Arbitrator::isArbitrationPortInUse (spare[0]));
    EXPECT_TRUE (a.events.isEmpty());
    ::close (blocker);
}

//==============================================================================
TEST (ArbitratorFrameTest, HeadersGiveTheLengthOnlyWithTheMagicAndAPossibleLength)
{
    // The expected value is the payload length, or -1 for a header that must be refused; 0 is a
    // valid length and no error.
    struct Case { juce::uint32 magic; juce::uint32 length; int expected; };
    const Case cases[] {
        { Arbitrator::frameMagic, 0, 0 },
        { Arbitrator::frameMagic, 5, 5 },
        { Arbitrator::frameMagic, (juce::uint32) Arbitrator::Slave::maxPayloadBytes, Arbitrator::Slave::maxPayloadBytes },
        { Arbitrator::frameMagic, (juce::uint32) Arbitrator::Slave::maxPayloadBytes + 1, -1 },
        { Arbitrator::frameMagic, 0xffffffffu, -1 },     // would be negative as an int
        { Arbitrator::frameMagic, 0x80000000u, -1 },
        { 0xFECA0DF0u, 5, -1 },                          // the magic in the wrong byte order
        { 0, 0, -1 },
    };

    for (const auto& c : cases)
    {
        char header[8];

        for (int i = 0; i < 4; ++i)
        {
            // Writes both numbers lowest byte first, as on the wire. The row with 0xFECA0DF0
            // therefore goes out as F0 0D CA FE, the same bytes as the "bytes swapped" case above.
            header[i] = (char) ((c.magic >> (8 * i)) & 0xff);
            header[4 + i] = (char) ((c.length >> (8 * i)) & 0xff);
        }

        EXPECT_EQ (Arbitrator::Slave::readFrameHeader (header), c.expected)
            << std::hex << c.magic << " " << c.length;
    }
}

// The kinds fit the replies seen on the wire: hello leads to "ok", win to "won", malformedWin to
// "fail" and other to the empty frame.
TEST (ArbitratorFrameTest, PayloadsAreReadAsTheirRequestOrAnswer)
{
    using Kind = Arbitrator::Slave::Message::Kind;
    // The peer id is filled just for a well-formed win; the other kinds leave it empty.
    struct Case { std::string bytes; Kind kind; const char* peerId; };
    // In the row ending in \r\n both characters separate, which adds two empty tokens after the
    // id. Bytes that are not valid UTF-8 make the whole payload other, even behind a known word:
    // "hello\xff" is no hello. Rows with a zero byte give their length, 7 + 1 + 7 = 15 for the
    // longer one, since the literal would otherwise stop at the zero.
    const Case cases[] {
        { "hello", Kind::hello, "" },
        { "win 0123abcd", Kind::win, "0123abcd" },
        { "win 0123abcd\r\n", Kind::malformedWin, "" },            // every blank separates a token
        { "win", Kind::malformedWin, "" },
        { "win a b", Kind::malformedWin, "" },
        { "win ", Kind::malformedWin, "" },
        { "lose", Kind::lose, "" },
        { "won", Kind::won, "" },
        { "lost", Kind::lost, "" },
        { "", Kind::other, "" },
        { "WIN abc", Kind::other, "" },
        { std::string ("win abc\0win x y", 15), Kind::win, "abc" },   // text ends at the first zero
        { std::string ("\0win abc", 8), Kind::other, "" },
        { "win \xc3", Kind::other, "" },                                // cut inside a UTF-8 sequence
        { "hello\xff", Kind::other, "" },
    };

    for (const auto& c : cases)
    {
        // The block holds exactly the given bytes with no terminator, so the parser has to take
        // the end of the text from the block's size.
        auto message = Arbitrator::Slave::interpretPayload (juce::MemoryBlock (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (message.kind, c.kind) << c.bytes;
        EXPECT_EQ (message.peerId, juce::String (c.peerId)) << c.bytes;
    }
}
