#include "Arbitrator.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <sys/socket.h>

namespace
{
    const char* const loopbackAddress = "127.0.0.1";
    constexpr int connectTimeoutMs = 1000;

    juce::CriticalSection& portListLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    juce::Array<int>& portList()
    {
        static juce::Array<int> ports;
        return ports;
    }

    void writeLittleEndian (juce::uint32 value, char* dest)
    {
        for (int i = 0; i < 4; ++i)
            dest[i] = (char) ((value >> (8 * i)) & 0xff);
    }

    /** The payload as text: UTF-8 up to its end or its first zero byte. Bytes
        that are not valid UTF-8 give an empty text, which no request matches.
    */
    juce::String payloadToText (const juce::MemoryBlock& payload)
    {
        auto* bytes = static_cast<const char*> (payload.getData());
        auto size = (int) payload.getSize();
        int length = 0;

        while (length < size && bytes[length] != 0)
            ++length;

        if (length == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, length))
            return {};

        return juce::String::fromUTF8 (bytes, length);
    }
}

//==============================================================================
/** Lets the reading thread hand callbacks to the message thread without them
    ever reaching a connection that has been deleted meanwhile.
*/
struct Arbitrator::Slave::Delivery
{
    explicit Delivery (Slave& s) : target (&s) {}

    template <typename Callback>
    void ifAlive (Callback&& callback)
    {
        const juce::ScopedLock sl (lock);

        if (target != nullptr)
            callback (*target);
    }

    void cancel()
    {
        const juce::ScopedLock sl (lock);
        target = nullptr;
    }

    template <typename Callback>
    static void post (const std::shared_ptr<Delivery>& delivery, Callback&& callback)
    {
        juce::MessageManager::callAsync ([delivery, callback = std::forward<Callback> (callback)]
                                         {
                                             delivery->ifAlive (callback);
                                         });
    }

    juce::CriticalSection lock;
    Slave* target;
};

//==============================================================================
Arbitrator::Arbitrator()
    : instanceId (juce::Uuid().toString())
{
    const juce::ScopedLock sl (portListLock());

    if (portList().isEmpty())
        portList().addArray ({ defaultPrimaryPort, defaultSecondaryPort });
}

Arbitrator::~Arbitrator()
{
    master.reset();
    client.reset();
}

juce::Array<int> Arbitrator::getArbitrationPorts()
{
    const juce::ScopedLock sl (portListLock());
    return portList();
}

void Arbitrator::setArbitrationPorts (const juce::Array<int>& ports)
{
    const juce::ScopedLock sl (portListLock());
    portList() = ports;
}

bool Arbitrator::arbitrate()
{
    master.reset();
    client.reset();

    auto ports = getArbitrationPorts();

    // A listener on any of our ports is a master already: join it.
    for (auto port : ports)
    {
        if (isArbitrationPortInUse (port))
        {
            if (port != 0)
                return connectToMaster (port);

            break;
        }
    }

    // Nobody answered: listen on the first port that is still free.
    for (auto port : ports)
        if (! isArbitrationPortInUse (port))
            return becomeMaster (port);

    return false;
}

bool Arbitrator::becomeMaster (int port)
{
    master.reset();
    master = std::make_unique<Master> (*this);

    if (! master->beginWaitingForSocket (port))
    {
        master.reset();
        return false;
    }

    master->setOwner (instanceId);
    return true;
}

bool Arbitrator::connectToMaster (int port)
{
    client.reset();

    auto connection = std::make_unique<Slave> (*this, Slave::End::client);

    if (! connection->connectToSocket (loopbackAddress, port, connectTimeoutMs))
        return false;

    client = std::move (connection);
    return true;
}

bool Arbitrator::isArbitrationPortInUse (int port)
{
    if (port <= 0 || port > 65535)
        return false;

    juce::StreamingSocket probe;
    auto accepted = probe.connect (loopbackAddress, port, connectTimeoutMs);
    probe.close();
    return accepted;
}

//==============================================================================
Arbitrator::Slave::Slave (Arbitrator& owner, End endToPlay)
    : juce::Thread ("JUCE IPC"),
      arbitrator (owner),
      end (endToPlay),
      delivery (std::make_shared<Delivery> (*this))
{
}

Arbitrator::Slave::~Slave()
{
    delivery->cancel();
    signalThreadShouldExit();
    closeSocket();
    stopThread (4000);

    const juce::ScopedLock sl (writeLock);
    socket.reset();
}

bool Arbitrator::Slave::connectToSocket (const juce::String& hostName, int port, int timeoutMs)
{
    auto newSocket = std::make_unique<juce::StreamingSocket>();

    if (! newSocket->connect (hostName, port, timeoutMs))
        return false;

    attachSocket (std::move (newSocket));
    return true;
}

void Arbitrator::Slave::attachSocket (std::unique_ptr<juce::StreamingSocket> newSocket)
{
    {
        const juce::ScopedLock sl (writeLock);
        socket = std::move (newSocket);
    }

    startReading();
}

void Arbitrator::Slave::startReading()
{
    Delivery::post (delivery, [] (Slave& s) { s.connectionMade(); });
    startThread();
}

void Arbitrator::Slave::closeSocket()
{
    const juce::ScopedLock sl (writeLock);

    if (socket != nullptr)
        socket->close();
}

bool Arbitrator::Slave::sendText (const juce::String& text)
{
    return sendMessage (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

bool Arbitrator::Slave::sendMessage (const juce::MemoryBlock& payload)
{
    juce::MemoryBlock frame (8 + payload.getSize());
    auto* bytes = static_cast<char*> (frame.getData());
    writeLittleEndian (frameMagic, bytes);
    writeLittleEndian ((juce::uint32) payload.getSize(), bytes + 4);
    frame.copyFrom (payload.getData(), 8, payload.getSize());

    const juce::ScopedLock sl (writeLock);

    if (socket == nullptr || ! socket->isConnected())
        return false;

    auto handle = socket->getRawSocketHandle();
    size_t written = 0;
    auto wouldBlock = false;

    // No SIGPIPE when the peer has gone, and never wait on a peer that has
    // stopped reading: the message thread sends these.
    while (written < frame.getSize())
    {
        auto n = ::send (handle, bytes + written, frame.getSize() - written, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (n > 0)
        {
            written += (size_t) n;
            continue;
        }

        if (n < 0 && errno == EINTR)
            continue;

        wouldBlock = (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }

    if (written == frame.getSize())
        return true;

    // A half-written frame would corrupt the stream; drop the connection
    // instead, which the reading thread reports as lost.
    if (written > 0 || wouldBlock)
        ::shutdown (handle, SHUT_RDWR);

    return false;
}

//==============================================================================
bool Arbitrator::Slave::readExactly (void* dest, int numBytes)
{
    auto* out = static_cast<char*> (dest);

    while (numBytes > 0)
    {
        if (threadShouldExit())
            return false;

        auto piece = juce::jmin (numBytes, 65536);
        auto got = socket->read (out, piece, true);

        if (got != piece)
            return false;

        out += got;
        numBytes -= got;
    }

    return true;
}

bool Arbitrator::Slave::discardPendingInput()
{
    char scratch[1024];

    for (;;)
    {
        auto ready = socket->waitUntilReady (true, 0);

        if (ready == 0)
            return true;

        if (ready < 0 || socket->read (scratch, (int) sizeof (scratch), false) <= 0)
            return false;
    }
}

void Arbitrator::Slave::run()
{
    while (! threadShouldExit())
    {
        auto ready = socket->waitUntilReady (true, 100);

        if (ready < 0)
            break;

        if (ready == 0)
            continue;

        char header[8];

        if (! readExactly (header, 8))
            break;

        auto length = readFrameHeader (header);

        if (length < 0)
        {
            // The stream can't be trusted up to here: throw away what has
            // arrived and carry on with whatever comes next.
            if (! discardPendingInput())
                break;

            Delivery::post (delivery, [] (Slave& s) { s.malformedFrameReceived(); });
            continue;
        }

        if (length == 0)
            continue;

        juce::MemoryBlock payload ((size_t) length, true);

        if (! readExactly (payload.getData(), (int) length))
            break;

        Delivery::post (delivery, [payload] (Slave& s) { s.messageReceived (payload); });
    }

    if (! threadShouldExit())
        Delivery::post (delivery, [] (Slave& s) { s.connectionLost(); });
}

//==============================================================================
void Arbitrator::Slave::connectionLost()
{
    if (end == End::master)
    {
        if (auto* m = arbitrator.master.get())
            m->removeConnection (this);   // deletes this connection

        return;
    }

    // Our master has gone: the survivors settle on a new one by probing again.
    // This deletes the connection, so nothing of it may be touched afterwards.
    arbitrator.arbitrate();
}

int Arbitrator::Slave::readFrameHeader (const char* header) noexcept
{
    auto magic = juce::ByteOrder::littleEndianInt (header);
    auto length = juce::ByteOrder::littleEndianInt (header + 4);

    if (magic != frameMagic || length > (juce::uint32) maxPayloadBytes)
        return -1;

    return (int) length;
}

Arbitrator::Slave::Message Arbitrator::Slave::interpretPayload (const juce::MemoryBlock& payload)
{
    auto text = payloadToText (payload);
    Message message;

    if (text.startsWith ("hello"))
    {
        message.kind = Message::Kind::hello;
    }
    else if (text.startsWith ("win"))
    {
        juce::StringArray tokens;
        tokens.addTokens (text, " \n\r\t", "\"");

        if (tokens.size() == 2 && tokens[1].isNotEmpty())   // "win " names nobody
        {
            message.kind = Message::Kind::win;
            message.peerId = tokens[1];
        }
        else
        {
            message.kind = Message::Kind::malformedWin;
        }
    }
    else if (text.startsWith ("lose"))
    {
        message.kind = Message::Kind::lose;
    }
    else if (text.startsWith ("won"))
    {
        message.kind = Message::Kind::won;
    }
    else if (text.startsWith ("lost"))
    {
        message.kind = Message::Kind::lost;
    }

    return message;
}

void Arbitrator::Slave::messageReceived (const juce::MemoryBlock& payload)
{
    auto message = interpretPayload (payload);

    if (end == End::master)
        handleRequest (message);
    else
        handleAnswer (message);
}

void Arbitrator::Slave::malformedFrameReceived()
{
    if (end == End::master)
        sendMessage ({});
}

void Arbitrator::Slave::handleRequest (const Message& message)
{
    auto* m = arbitrator.master.get();

    switch (message.kind)
    {
        case Message::Kind::hello:
            sendText ("ok");
            break;

        case Message::Kind::win:
            peerId = message.peerId;

            if (m != nullptr)
                m->setOwner (peerId);   // tells the other connections first

            sendText ("won");
            break;

        case Message::Kind::malformedWin:
            sendText ("fail");
            break;

        case Message::Kind::lose:
            if (m != nullptr)
                m->setOwner (arbitrator.instanceId);

            sendText ("ok");
            break;

        case Message::Kind::won:
        case Message::Kind::lost:
        case Message::Kind::other:
            sendMessage ({});
            break;
    }
}

void Arbitrator::Slave::handleAnswer (const Message& message)
{
    if (message.kind == Message::Kind::won)
        arbitrator.ownershipWon();
    else if (message.kind == Message::Kind::lost)
        arbitrator.ownershipLost();
}

//==============================================================================
Arbitrator::Master::Master (Arbitrator& owner)
    : juce::Thread ("JUCE IPC server"),
      arbitrator (owner)
{
}

Arbitrator::Master::~Master()
{
    // Stop accepting first, so no connection is added while we delete them.
    signalThreadShouldExit();

    if (listener != nullptr)
        listener->close();

    stopThread (4000);
    listener.reset();

    juce::OwnedArray<Slave> closing;

    {
        const juce::ScopedLock sl (connectionLock);
        closing.swapWith (connections);
    }

    while (! closing.isEmpty())
        closing.removeLast();
}

bool Arbitrator::Master::beginWaitingForSocket (int port)
{
    signalThreadShouldExit();

    if (listener != nullptr)
        listener->close();

    stopThread (4000);

    listener = std::make_unique<juce::StreamingSocket>();

    if (listener->createListener (port, loopbackAddress))
    {
        startThread();
        return true;
    }

    listener.reset();
    return false;
}

int Arbitrator::Master::getBoundPort() const
{
    return listener != nullptr ? listener->getBoundPort() : -1;
}

int Arbitrator::Master::getNumConnections() const
{
    const juce::ScopedLock sl (connectionLock);
    return connections.size();
}

void Arbitrator::Master::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> accepted (listener->waitForNextConnection());

        if (threadShouldExit())
            break;

        if (accepted != nullptr)
            createConnectionObject()->attachSocket (std::move (accepted));
        else
            wait (10);
    }
}

Arbitrator::Slave* Arbitrator::Master::createConnectionObject()
{
    auto* connection = new Slave (arbitrator, Slave::End::master);

    const juce::ScopedLock sl (connectionLock);
    connections.add (connection);
    return connection;
}

void Arbitrator::Master::removeConnection (Slave* connection)
{
    std::unique_ptr<Slave> removed;
    bool noneLeft = false;

    {
        const juce::ScopedLock sl (connectionLock);
        auto index = connections.indexOf (connection);

        if (index < 0)
            return;

        removed.reset (connections.removeAndReturn (index));
        noneLeft = connections.isEmpty();
    }

    removed.reset();

    if (noneLeft)
        setOwner (arbitrator.instanceId);
}

void Arbitrator::Master::setOwner (const juce::String& identifier)
{
    if (identifier == currentOwner)
        return;

    currentOwner = identifier;

    if (currentOwner != arbitrator.instanceId)
    {
        arbitrator.ownershipLost();
        sendToConnections ("lost", true);
    }
    else
    {
        arbitrator.ownershipWon();
        sendToConnections ("lost", false);
    }
}

void Arbitrator::Master::sendToConnections (const juce::String& text, bool onlyNonOwners)
{
    const juce::ScopedLock sl (connectionLock);

    for (auto* connection : connections)
        if (! onlyNonOwners || connection->getPeerId() != currentOwner)
            connection->sendText (text);
}
