/*
 * Plays the device's half of a firmware update on top of a simulated peer. The peer's interceptor
 * passes each MIDI message to receive, which sorts out controller messages and then hands system
 * exclusive ones to the paged or the whole-image path, as the configuration says. The mode decides
 * which commands count at that moment, and both paths end in finishUpdate, which changes the
 * identities and posts the restart hook. One lock guards the transfer state, and calls into the
 * peer are made with it released.
 */
#include "SimulatedBootloader.h"

namespace
{
    // F0 00 01 6E <model> <command> ...
    constexpr int modelAt = 4, commandAt = 5;

    // The minimum of seven bytes also makes the later reads of the model and command bytes valid
    // without another check.
    bool hasMakerHeader (const std::vector<juce::uint8>& m)
    {
        return m.size() >= 7 && m[0] == 0xf0 && m[1] == 0x00 && m[2] == 0x01 && m[3] == 0x6e && m.back() == 0xf7;
    }
}

SimulatedBootloader::SimulatedBootloader (SimulatedPeer& peerToUse, Config configToUse)
    : peer (peerToUse), config (std::move (configToUse))
{
    peer.setIdentities (config.runningUnits);
    peer.setInterceptor ([this] (const juce::MidiMessage& m) { return receive (m); });
}

SimulatedBootloader::~SimulatedBootloader()
{
    // The interceptor captures this object, so it has to go before the object does; the peer must
    // therefore outlive the bootloader.
    peer.setInterceptor (nullptr);
}

void SimulatedBootloader::refusePageOnce (int page)
{
    const juce::ScopedLock sl (lock);
    // The page waits in the set until it arrives, and naming it twice before then still refuses it
    // once.
    pagesToRefuse.insert (page);
}

void SimulatedBootloader::silenceAt (Step step, int page)
{
    // Holds one fault at a time: a second call replaces the first. The page number matters only
    // for Step::page.
    const juce::ScopedLock sl (lock);
    silentStep = step;
    silentPage = page;
}

bool SimulatedBootloader::isInBootloader() const   { const juce::ScopedLock sl (lock); return mode == Mode::bootloader; }
bool SimulatedBootloader::isUpdated() const        { const juce::ScopedLock sl (lock); return mode == Mode::updated; }
int SimulatedBootloader::getAnnouncedSize() const  { const juce::ScopedLock sl (lock); return announcedSize; }
int SimulatedBootloader::getPagesAccepted() const  { const juce::ScopedLock sl (lock); return accepted; }
int SimulatedBootloader::getPagesRefused() const   { const juce::ScopedLock sl (lock); return refused; }
int SimulatedBootloader::getBadPages() const       { const juce::ScopedLock sl (lock); return badPages; }

int SimulatedBootloader::getPageReceptions (int page) const
{
    const juce::ScopedLock sl (lock);
    // Pages that never arrived, and negative numbers, count as 0.
    return juce::isPositiveAndBelow (page, (int) receptions.size()) ? receptions[(size_t) page] : 0;
}

std::vector<juce::uint8> SimulatedBootloader::getReceivedImage() const
{
    const juce::ScopedLock sl (lock);
    return imageBytes;
}

int SimulatedBootloader::deviceCrc (const std::vector<juce::uint8>& bytes)
{
    // Feeds the message bits one at a time into the register, top bit first.
    int crc = 0xffff;

    for (auto byte : bytes)
    {
        for (int bit = 7; bit >= 0; --bit)
        {
            const bool in = ((byte >> bit) & 1) != 0;
            // The top bit has to be read before the shift drops it. From 0xffff, a first message
            // bit of 0 gives 0xfffe, and since the two bits differ the result becomes 0xefdf.
            const bool top = (crc & 0x8000) != 0;
            crc = (crc << 1) & 0xffff;

            if (in != top)
                crc ^= 0x1021;
        }
    }

    return crc;
}

// Silences the peer if this is the chosen step and tells the caller to stop before it answers. The
// step stays set, so reaching it again silences the peer again.
bool SimulatedBootloader::silentAt (Step step, int page)
{
    bool goSilent;

    {
        const juce::ScopedLock sl (lock);
        goSilent = silentStep == step && (step != Step::page || silentPage == page);
    }

    if (goSilent)
        peer.setSilent (true);

    return goSilent;
}

void SimulatedBootloader::send (std::initializer_list<int> bytes)
{
    sendBytes (std::vector<int> (bytes));
}

void SimulatedBootloader::sendBytes (const std::vector<int>& bytes)
{
    std::vector<juce::uint8> raw;

    for (auto b : bytes)
        raw.push_back ((juce::uint8) b);

    peer.send (juce::MidiMessage (raw.data(), (int) raw.size()));
}

//==============================================================================
bool SimulatedBootloader::receive (const juce::MidiMessage& message)
{
    const std::vector<juce::uint8> m (message.getRawData(), message.getRawData() + message.getRawDataSize());

    // Status b7 is a controller message on MIDI channel 8.
    if (m.size() == 3 && m[0] == 0xb7)
    {
        receiveController (m);
        return false;   // the peer still reports the parameter back
    }

    if (! hasMakerHeader (m))
        return false;

    return config.wholeImage ? receiveWholeImageSysEx (m) : receivePagedSysEx (m);
}

bool SimulatedBootloader::receivePagedSysEx (const std::vector<juce::uint8>& m)
{
    const int model = m[modelAt], command = m[commandAt];
    Mode current;

    {
        const juce::ScopedLock sl (lock);
        current = mode;
    }

    // 'R': restart into the bootloader.
    if (command == 0x52 && m.size() == 7 && model == config.entryModel && current != Mode::bootloader)
    {
        {
            const juce::ScopedLock sl (lock);
            mode = Mode::bootloader;
            // A negative size means no INIT has come yet; until then receivePage answers pages
            // without taking them.
            announcedSize = -1;
        }

        peer.setIdentities (config.bootloaderUnits);
        silentAt (Step::bootloaderIdentity);
        return true;
    }

    if (current != Mode::bootloader || model != config.transferModel)
        return false;

    // 'T': the size in three 7-bit parts, high first.
    if (command == 0x54 && m.size() == 10)
    {
        if (silentAt (Step::init))
            return true;

        {
            const juce::ScopedLock sl (lock);
            // For example, 02 38 40 gives 32768 + 7168 + 64 = 40000 bytes.
            announcedSize = (m[6] << 14) | (m[7] << 7) | m[8];
            // INIT starts again at page 0 with an empty image, but the accepted, refused and bad
            // page counts run on across transfers.
            nextPage = 0;
            imageBytes.clear();
            receptions.clear();
        }

        send ({ 0xf0, 0x00, 0x01, 0x6e, config.transferModel, 0x55, config.pageSizeCode, 0xf7 });
        return true;
    }

    if (command == 0x5c || command == 0x5d)
    {
        // The low bit of the command is the page's parity: 5c for even pages, 5d for odd ones.
        receivePage (m, command & 1);
        return true;
    }

    // 'V': all pages are in; restart into the new firmware.
    if (command == 0x56 && m.size() == 7)
    {
        if (silentAt (Step::end))
            return true;

        if (config.longEndAck)
        {
            std::vector<int> reply { 0xf0, 0x00, 0x01, 0x6e, config.transferModel, 0x57 };

            // Fills up to 24 bytes, so that the closing f7 makes 25.
            while (reply.size() < 24)
                reply.push_back (0x00);

            reply.push_back (0xf7);
            sendBytes (reply);
        }
        else
        {
            send ({ 0xf0, 0x00, 0x01, 0x6e, config.transferModel, 0x57, 0xf7 });
        }

        finishUpdate();
        return true;
    }

    return false;
}

void SimulatedBootloader::receivePage (const std::vector<juce::uint8>& m, int parity)
{
    int page, pageSize, size;

    {
        const juce::ScopedLock sl (lock);
        page = nextPage;
        // Code 4 gives pages of 256 bytes.
        pageSize = 16 << config.pageSizeCode;
        size = announcedSize;
    }

    // A page of another parity than the one wanted is a resend of the page
    // already taken: answer again that the next one is wanted.
    if (size < 0 || parity != (page & 1))
    {
        send ({ 0xf0, 0x00, 0x01, 0x6e, config.transferModel, 0x5a + (page & 1), 0xf7 });
        return;
    }

    {
        const juce::ScopedLock sl (lock);

        if ((int) receptions.size() <= page)
            receptions.resize ((size_t) page + 1, 0);

        // Counted before the silence and refusal checks, so a page that gets no answer or is
        // turned down still shows as received. Resends of a page already taken have returned above
        // and are not counted.
        ++receptions[(size_t) page];
    }

    if (silentAt (Step::page, page))
        return;

    bool refuse;

    {
        const juce::ScopedLock sl (lock);
        // Erasing the entry while testing for it lets the resend of the same page through.
        refuse = pagesToRefuse.erase (page) > 0;
    }

    // Three CRC bytes, then groups of a flag byte and up to seven bytes.
    std::vector<juce::uint8> raw;
    // The payload follows six header bytes and three CRC bytes, and stops before the closing f7.
    const size_t payloadStart = 9, payloadEnd = m.size() - 1;
    bool wellFormed = m.size() > 10;

    for (size_t pos = payloadStart; wellFormed && pos < payloadEnd;)
    {
        const int flags = m[pos++];

        // Bit 6 of the flag byte is the top bit of the first byte in the group, bit 5 that of the
        // second, and so on: flags 40 with 01 02 decode to 81 02. The last group may be shorter
        // than seven.
        for (int i = 0; i < 7 && pos < payloadEnd; ++i)
            raw.push_back ((juce::uint8) (m[pos++] | (((flags >> (6 - i)) & 1) << 7)));
    }

    // The last page holds only the rest: of 600 bytes in pages of 256, page 2 has 88.
    const int expectedLength = juce::jmin (pageSize, size - page * pageSize);
    const int crc = wellFormed ? (m[6] << 14) | (m[7] << 7) | m[8] : -1;
    const bool good = wellFormed && (int) raw.size() == expectedLength && crc == deviceCrc (raw);

    if (refuse || ! good)
    {
        const juce::ScopedLock sl (lock);
        // Counts scripted refusals and faulty pages alike, while badPages counts only the faulty
        // ones.
        ++refused;

        if (! good)
            ++badPages;
    }
    else
    {
        const juce::ScopedLock sl (lock);
        imageBytes.insert (imageBytes.end(), raw.begin(), raw.end());
        ++accepted;
        ++nextPage;
    }

    // The acknowledgement's parity names the page wanted next.
    const int wanted = (refuse || ! good) ? page : page + 1;
    send ({ 0xf0, 0x00, 0x01, 0x6e, config.transferModel, 0x5a + (wanted & 1), 0xf7 });
}

//==============================================================================
void SimulatedBootloader::receiveController (const std::vector<juce::uint8>& m)
{
    if (! config.wholeImage)
        return;

    if (m[1] == 0x1f)
    {
        const juce::ScopedLock sl (lock);
        pendingParameter = m[2];
        return;
    }

    if (m[1] != 0x3f)
        return;

    bool reboot;

    {
        const juce::ScopedLock sl (lock);
        reboot = pendingParameter == 90 && m[2] == 85 && mode == Mode::running;
        // Cleared after each value, so a later value needs its parameter selected again before it
        // can trigger the restart.
        pendingParameter = -1;

        if (reboot)
        {
            mode = Mode::rebooting;
            announced = false;
        }
    }

    // While restarting, the controller answers no identity request.
    if (reboot)
        peer.setIdentities (config.bootloaderUnits);
}

bool SimulatedBootloader::receiveWholeImageSysEx (const std::vector<juce::uint8>& m)
{
    const int model = m[modelAt], command = m[commandAt];

    if (model != 1)
        return false;

    // Held to the end of the method and released only around the calls that reach the peer.
    const juce::ScopedLock sl (lock);

    if (mode != Mode::rebooting)
        return false;

    if (command == 0x50 && m.size() == 7)
    {
        announced = true;
        return true;
    }

    if (command != 0x51 || ! announced || m.size() < 11)
        return false;

    if (silentStep == Step::wholeImage)
    {
        const juce::ScopedUnlock su (lock);
        peer.setSilent (true);
        return true;
    }

    // L in three parts, L packed bytes, then the sum in two parts.
    const int length = (m[6] << 14) | (m[7] << 7) | m[8];

    // Nine bytes up to the packed data, then the data, two sum bytes and the closing f7. A
    // mismatch is only counted: no answer goes out, and the image may be sent again without a new
    // announcement.
    if ((int) m.size() != 9 + length + 3)
    {
        ++badPages;
        return true;
    }

    int sum = 0;

    for (int i = 0; i < length; ++i)
        sum += m[(size_t) (9 + i)];

    const int check = (m[(size_t) (9 + length)] << 7) | m[(size_t) (10 + length)];

    // The sum runs over the packed bytes as sent, not the decoded image, and is compared in its
    // low 14 bits.
    if ((sum & 0x3fff) != check)
    {
        ++badPages;
        return true;
    }

    // Read the bit stream back: 7 bits a byte on the wire, 8 bits a byte of image.
    const int imageSize = (7 * length) / 8;
    imageBytes.assign ((size_t) imageSize, 0);

    for (int bit = 0; bit < imageSize * 8; ++bit)
    {
        // Bit 7 of the stream, for instance, is the top data bit of the second wire byte and
        // becomes the lowest bit of the first image byte.
        const int wireBit = (m[(size_t) (9 + bit / 7)] >> (6 - bit % 7)) & 1;
        imageBytes[(size_t) (bit / 8)] = (juce::uint8) (imageBytes[(size_t) (bit / 8)] | (wireBit << (7 - bit % 8)));
    }

    announcedSize = imageSize;

    {
        const juce::ScopedUnlock su (lock);
        finishUpdate();
    }

    return true;
}

void SimulatedBootloader::finishUpdate()
{
    {
        const juce::ScopedLock sl (lock);
        mode = Mode::updated;
    }

    peer.setIdentities (config.updatedUnits);

    // Runs later on the message thread, after the current message has been dealt with. The weak
    // token stops the callback from touching a bootloader that was destroyed in the meantime.
    juce::MessageManager::callAsync ([this, alive = std::weak_ptr<bool> (aliveToken)]
    {
        if (alive.expired())
            return;

        // Comes before the hook, so a peer told to fall silent here is already silent when
        // onRestart runs.
        silentAt (Step::restarted);

        if (onRestart != nullptr)
            onRestart();
    });
}
