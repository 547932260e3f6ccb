/*
 * Accepts loopback connections on the server's own thread and gives each one a further thread,
 * which reads a request, records its first line and sends the configured reply. The reply and the
 * recorded lines are shared with the test's thread under the lock. Each wait is cut into short
 * slices that check the exit flag, so shutting down need not sit out a long configured delay.
 */
#include "LoopbackHttpServer.h"

#include <sys/socket.h>

LoopbackHttpServer::LoopbackHttpServer()
    : juce::Thread ("LoopbackHttpServer")
{
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort();

    jassert (port > 0);
    startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The exit flag also ends the connection threads, which run() joins before it returns; the
    // listener is closed after that, when the accept loop no longer uses it.
    signalThreadShouldExit();
    stopThread (5000);
    listener.close();
}

juce::String LoopbackHttpServer::getOrigin() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

void LoopbackHttpServer::setReply (const Reply& newReply)
{
    const juce::ScopedLock sl (lock);
    reply = newReply;
}

juce::StringArray LoopbackHttpServer::getRequestLines() const
{
    const juce::ScopedLock sl (lock);
    return requestLines;
}

int LoopbackHttpServer::findUnusedPort()
{
    // Port 0 lets the system pick a free port; closing the probe releases it, so a connection
    // attempt there finds no listener.
    juce::StreamingSocket probe;

    if (! probe.createListener (0, "127.0.0.1"))
        return -1;

    auto unused = probe.getBoundPort();
    probe.close();
    return unused;
}

void LoopbackHttpServer::run()
{
    while (! threadShouldExit())
    {
        if (listener.waitUntilReady (true, 20) != 1)
            continue;

        // The accepted socket belongs to the caller; the connection's thread takes it over and
        // deletes it when serve returns.
        if (auto* client = listener.waitForNextConnection())
            connections.emplace_back ([this, client]
            {
                std::unique_ptr<juce::StreamingSocket> owned (client);
                serve (*owned);
            });
    }

    for (auto& connection : connections)
        connection.join();
}

void LoopbackHttpServer::serve (juce::StreamingSocket& client)
{
    std::string request;
    char buffer[1024];

    // The blank line that ends the headers may arrive split over several reads, so the search runs
    // on all the text gathered so far.
    while (request.find ("\r\n\r\n") == std::string::npos && ! threadShouldExit())
    {
        if (client.waitUntilReady (true, 20) != 1)
            continue;

        auto n = client.read (buffer, (int) sizeof (buffer), false);

        if (n <= 0)
            return;

        request.append (buffer, (size_t) n);
    }

    // The reply is copied so that the lock is not held during the delays; a later setReply does
    // not alter an answer already under way. The request line is recorded before the first delay,
    // so a test can see it while the client still waits.
    Reply r;
    {
        const juce::ScopedLock sl (lock);
        requestLines.add (juce::String (request.substr (0, request.find ("\r\n"))));
        r = reply;
    }

    if (! pause (r.delayBeforeHeadersMs))
        return;

    std::string head = "HTTP/1.1 " + std::to_string (r.status) + " Reply\r\n"
                       "Content-Type: text/xml\r\n"
                       "Content-Length: " + std::to_string (r.body.size()) + "\r\n"
                       "Connection: close\r\n\r\n";

    if (r.chunkBytes <= 0)
    {
        sendAll (client, head + r.body);
        return;
    }

    if (! sendAll (client, head))
        return;

    // The pause comes before each piece, the first included. With 10 bytes and chunkBytes 4, the
    // pieces are 4, 4 and 2 bytes long.
    for (size_t pos = 0; pos < r.body.size(); pos += (size_t) r.chunkBytes)
        if (! pause (r.delayBetweenChunksMs) || ! sendAll (client, r.body.substr (pos, (size_t) r.chunkBytes)))
            return;
}

bool LoopbackHttpServer::sendAll (juce::StreamingSocket& client, const std::string& bytes)
{
    // MSG_NOSIGNAL: a client that gave up must not kill the test process.
    size_t sent = 0;

    while (sent < bytes.size())
    {
        // One call may take only part of the bytes, so the loop goes on from where the last one
        // stopped.
        auto n = ::send (client.getRawSocketHandle(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

        if (n <= 0)
            return false;

        sent += (size_t) n;
    }

    return true;
}

// Returns false once the server is shutting down, which tells the caller to drop the connection;
// zero milliseconds only checks the flag.
bool LoopbackHttpServer::pause (int milliseconds)
{
    auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (threadShouldExit())
            return false;

        juce::Thread::sleep (5);
    }

    return ! threadShouldExit();
}
