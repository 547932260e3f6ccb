// Bytes from a device port, cut into messages the way JUCE's MIDI input cuts
// them, then tested as identity replies, as replies to a queued message of
// every reply kind, and against a sent system-exclusive block.
#include "FuzzSupport.h"
#include "device/channels/KVChannel.h"
#include "device/messages/KVSysexMessage.h"
#include "base/KVContext.h"

namespace
{
    /** A context with nothing behind it: the channel only tests replies here. */
    struct NoContext : public KVContext
    {
        AppSettings* getAppSettings() override                      { return nullptr; }
        FirmwareComm* getFirmwareComm() override                    { return nullptr; }
        FootSwitchChannel* getFootSwitchChannel() override          { return nullptr; }
        HardwareSynthChannel* getHardwareSynthChannel() override    { return nullptr; }
        GuitarStatus* getGuitarStatus() override                    { return nullptr; }
        GuitarNavigation* getGuitarNavigation() override            { return nullptr; }
        PlayModel* getPlayModel() override                          { return nullptr; }
        IPlayModel* getPlayModelInterface() override                { return nullptr; }
        KVAudioProcessor* getProcessor() override                   { return nullptr; }
        GlobalSettings* getGlobalSettings() override                { return nullptr; }
        CommandChannel* getCommandChannel() override                { return nullptr; }
        void handleCommand (const juce::String&, const juce::String&) override {}
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    static NoContext context;
    static KVChannel channel (&context, nullptr);

    if (size < 1)
        return 0;

    // The first byte chooses the reply the sent block waits for.
    const int replyCommand = data[0] & 0x7f;
    const juce::uint8 sentBlock[] { 0x00, 0x01, 0x6e, 0x01, (juce::uint8) replyCommand, 0x00, 0x05 };
    KVSysexMessage sent (sentBlock, (int) sizeof (sentBlock), nullptr, replyCommand);
    ++data;
    --size;

    juce::uint8 lastStatus = 0;

    while (size > 0)
    {
        int used = 0;
        juce::MidiMessage message (data, (int) juce::jmin (size, (size_t) 65536), used, lastStatus, 0.0, false);

        if (used <= 0)
            break;

        lastStatus = message.getRawDataSize() > 0 ? message.getRawData()[0] : lastStatus;
        data += used;
        size -= (size_t) used;

        int model, softwareMajor, softwareMinor, hardwareMajor, hardwareMinor;
        channel.parseIdResponse (message, model, softwareMajor, softwareMinor, hardwareMajor, hardwareMinor);
        channel.handleIncomingReply (message);
        sent.matchesPatchReply (message);
        sent.toString();
    }

    return 0;
}
