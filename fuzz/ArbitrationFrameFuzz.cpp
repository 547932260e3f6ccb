// Bytes from an arbitration socket, cut into frames the way a connection's
// reader cuts them, each payload then read as a request and an answer.
#include "FuzzSupport.h"
#include "device/channels/Arbitrator.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using Slave = Arbitrator::Slave;
    using Kind = Slave::Message::Kind;

    auto* bytes = reinterpret_cast<const char*> (data);
    size_t offset = 0;

    while (size - offset >= 8)
    {
        auto length = Slave::readFrameHeader (bytes + offset);
        offset += 8;

        // The reader throws away everything pending after a bad header.
        if (length < 0)
            break;

        if (length > Slave::maxPayloadBytes)
            abort();

        if ((size_t) length > size - offset)
            break;

        auto message = Slave::interpretPayload (juce::MemoryBlock (bytes + offset, (size_t) length));
        offset += (size_t) length;

        // Only a well-formed "win" names a peer, and never nobody. (A quoted
        // identifier may hold blanks: quoting is part of the request's form.)
        if (message.kind == Kind::win)
        {
            if (message.peerId.isEmpty())
                abort();
        }
        else if (message.peerId.isNotEmpty())
        {
            abort();
        }
    }

    return 0;
}
