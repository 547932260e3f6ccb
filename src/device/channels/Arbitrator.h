#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** Lets several running instances on one machine agree which of them holds the
    hardware.

    One instance is the master: it listens on a loopback port and keeps the
    identifier of the current owner. The others connect to it as clients and
    ask for the hardware ("win <id>") or give it back ("lose"). The owner derives
    from this class and is told, always on the message thread, when this
    instance wins or loses the hardware.

    Frames on the wire are the usual inter-process frames: a 4-byte magic
    0xF00DCAFE and a 4-byte payload length (both little-endian), then the text
    in UTF-8 without a terminating zero.

    Constructing an Arbitrator opens no socket; arbitrate(), becomeMaster() or
    connectToMaster() must be called for anything to happen.
*/
class Arbitrator
{
public:
    class Master;
    class Slave;

    Arbitrator();
    virtual ~Arbitrator();

    /** This instance now holds the hardware. */
    virtual void ownershipWon() = 0;

    /** Another instance now holds the hardware. */
    virtual void ownershipLost() = 0;

    /** Chooses a role: connects to the first arbitration port that answers a
        probe, or else listens on the first one that doesn't. True when this
        instance is now a connected client or a listening master.
    */
    bool arbitrate();

    /** Replaces any master object by one listening on 127.0.0.1:port; on
        success this instance becomes the owner at once. A client connection
        is left alone.
    */
    bool becomeMaster (int port);

    /** Replaces any client connection by a new one to 127.0.0.1:port. A master
        object is left alone.
    */
    bool connectToMaster (int port);

    /** True when something accepts a TCP connection on 127.0.0.1:port. */
    static bool isArbitrationPortInUse (int port);

    /** The ports tried by arbitrate(), shared by every Arbitrator of the
        process. The first constructor fills an empty list with the default
        ports; tests set their own free ports before constructing.
    */
    static juce::Array<int> getArbitrationPorts();
    static void setArbitrationPorts (const juce::Array<int>& ports);

    static constexpr int defaultPrimaryPort = 49017;
    static constexpr int defaultSecondaryPort = 57023;
    static constexpr juce::uint32 frameMagic = 0xF00DCAFE;

    /** 32 lower-case hexadecimal digits of a random version-4 UUID. */
    const juce::String& getInstanceId() const noexcept  { return instanceId; }

    Master* getMaster() const noexcept                  { return master.get(); }
    Slave* getClientConnection() const noexcept         { return client.get(); }

private:
    friend class Master;
    friend class Slave;

    const juce::String instanceId;
    std::unique_ptr<Master> master;
    std::unique_ptr<Slave> client;

    JUCE_DECLARE_NON_COPYABLE (Arbitrator)
};

//==============================================================================
/** One end of an arbitration connection: in the master every accepted socket
    is a Slave, in a client the single outgoing connection is one.

    Each connection reads on its own thread ("JUCE IPC"); connectionMade,
    connectionLost and every received message are handled on the message
    thread. A frame with a wrong magic number or an impossible length is
    answered by the master end with an empty frame and otherwise ignored; the
    connection goes on reading so that its loss is still noticed.
*/
class Arbitrator::Slave : private juce::Thread
{
public:
    enum class End { master, client };

    Slave (Arbitrator& owner, End end);
    ~Slave() override;

    /** Connects the client end; starts reading when the connection is made. */
    bool connectToSocket (const juce::String& hostName, int port, int timeoutMs);

    /** Takes over a socket accepted by the master and starts reading it. */
    void attachSocket (std::unique_ptr<juce::StreamingSocket> socket);

    /** Writes one frame. A failed write is reported but changes no state; a
        peer that has stopped reading is disconnected rather than blocking us.
    */
    bool sendMessage (const juce::MemoryBlock& payload);
    bool sendText (const juce::String& text);

    /** The identifier the peer sent in its "win" request; empty until then. */
    const juce::String& getPeerId() const noexcept  { return peerId; }

    End getEnd() const noexcept                     { return end; }

    /** Frames longer than this are treated as malformed: our texts are tiny. */
    static constexpr int maxPayloadBytes = 65536;

    /** The payload length an 8-byte frame header announces, or -1 when the
        header is malformed (a wrong magic number or an impossible length).
    */
    static int readFrameHeader (const char* header) noexcept;

    /** What a received payload asks for (master end) or answers (client end). */
    struct Message
    {
        enum class Kind { other, hello, win, malformedWin, lose, won, lost };
        Kind kind = Kind::other;
        juce::String peerId;    // set for Kind::win only
    };

    static Message interpretPayload (const juce::MemoryBlock& payload);

private:
    struct Delivery;

    void connectionMade() {}
    void connectionLost();
    void messageReceived (const juce::MemoryBlock& payload);
    void malformedFrameReceived();

    void handleRequest (const Message& message);
    void handleAnswer (const Message& message);

    void startReading();
    void run() override;
    bool readExactly (void* dest, int numBytes);
    bool discardPendingInput();
    void closeSocket();

    Arbitrator& arbitrator;
    const End end;
    juce::String peerId;

    juce::CriticalSection writeLock;
    std::unique_ptr<juce::StreamingSocket> socket;
    std::shared_ptr<Delivery> delivery;

    JUCE_DECLARE_NON_COPYABLE (Slave)
};

//==============================================================================
/** The listening side: accepts connections on its own thread ("JUCE IPC
    server") and keeps the identifier of the instance that holds the hardware.
*/
class Arbitrator::Master : private juce::Thread
{
public:
    explicit Master (Arbitrator& owner);
    ~Master() override;

    /** Listens on 127.0.0.1:port (never on other interfaces). */
    bool beginWaitingForSocket (int port);

    /** Records a new owner and tells the owner object and the connections. */
    void setOwner (const juce::String& identifier);

    /** Takes a lost connection out of the list and deletes it; when no
        connection is left, the master holds the hardware again.
    */
    void removeConnection (Slave* connection);

    juce::String getCurrentOwner() const            { return currentOwner; }
    int getNumConnections() const;
    int getBoundPort() const;

private:
    friend class Slave;

    Slave* createConnectionObject();
    void run() override;
    void sendToConnections (const juce::String& text, bool onlyNonOwners);

    Arbitrator& arbitrator;
    juce::CriticalSection connectionLock;
    juce::OwnedArray<Slave> connections;
    juce::String currentOwner;
    std::unique_ptr<juce::StreamingSocket> listener;

    JUCE_DECLARE_NON_COPYABLE (Master)
};
