#pragma once

#include <juce_core/juce_core.h>

#include <thread>
#include <vector>

/** A tiny HTTP server on 127.0.0.1 and a free port, for tests of code that
    fetches from the network. It answers every request with the reply set
    last, one connection at a time, and records the request lines it saw.
*/
class LoopbackHttpServer final : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        int delayBeforeHeadersMs = 0;   // a server that is slow to answer
        int chunkBytes = 0;             // > 0: the body is sent in pieces ...
        int delayBetweenChunksMs = 0;   // ... with this pause between them
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    int getPort() const noexcept                 { return port; }

    /** "http://127.0.0.1:<port>", to use as a server origin. */
    juce::String getOrigin() const;

    void setReply (const Reply& newReply);

    juce::StringArray getRequestLines() const;

    /** A port on 127.0.0.1 on which nothing listens (just released). */
    static int findUnusedPort();

private:
    void run() override;
    void serve (juce::StreamingSocket& client);
    bool sendAll (juce::StreamingSocket& client, const std::string& bytes);
    bool pause (int milliseconds);

    juce::StreamingSocket listener;
    int port = -1;
    std::vector<std::thread> connections;

    mutable juce::CriticalSection lock;
    Reply reply;
    juce::StringArray requestLines;
};
