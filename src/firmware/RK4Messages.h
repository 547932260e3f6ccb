#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The system-exclusive messages exchanged with the RK-4 foot controller.

    Builders return the bytes between F0 and F7 (the channel adds the frame);
    readers take a complete received message and never read past its end.
*/
namespace RK4Messages
{
    /** Command bytes, the fifth byte after F0. */
    enum Command
    {
        parameterData    = 0x10,   ///< from the controller; also the first write form
        writeFirstForm   = 0x10,   ///< to the controller
        writeSecondForm  = 0x20,   ///< to the controller
        parameterRequest = 0x30,   ///< to the controller
        displayText      = 0x43    ///< to the receiver, through the foot controller
    };

    constexpr int footControllerModel = 3;
    constexpr int bootloaderModel = 0x43;
    constexpr int maxWriteDataBytes = 512;
    constexpr int displayCharacters = 32;

    //==============================================================================
    /** 00 01 6E 03 30, count high (bit 7), count low, group, parameter, index. */
    juce::MemoryBlock makeParameterRequest (int group, int parameter, int index, int count);

    /** The data actually written: the bytes before the first 0xFF, at most 512. */
    std::vector<juce::uint8> writableData (const std::vector<juce::uint8>& data);

    /** The value that makes the sum of group, parameter, index, data and
        itself a multiple of 128.
    */
    juce::uint8 writeChecksum (int group, int parameter, int index, const std::vector<juce::uint8>& data);

    /** 00 01 6E 03, command, group, parameter, index, data (see writableData), checksum. */
    juce::MemoryBlock makeParameterWrite (int command, int group, int parameter, int index,
                                          const std::vector<juce::uint8>& data);

    /** 00 01 6E, model, 43, count, characters, 00, 00, poly. A text longer than
        32 characters is cut to 31 and ended by 0 with the count 32; characters
        outside 32..126 are sent as "?".
    */
    juce::MemoryBlock makeDisplayText (int model, const juce::String& text, int poly);

    //==============================================================================
    /** The configuration of one switch or the expression pedal. */
    constexpr int controlRecordSize = 43;
    using ControlRecord = std::array<juce::uint8, controlRecordSize>;

    /** Byte 2 of a record that was never read from the controller. */
    constexpr juce::uint8 notYetRead = 0xff;

    /** 02 01 FF 01 03 00 00 00 00 7F and zeros. */
    ControlRecord defaultControlRecord();

    /** The names under which the configuration shows the switches that step
        patches and hold; a switch with one of them is sent with mode 0.
    */
    bool isPatchSelectName (const juce::String& name);

    /** A record as a switch assignment writes it: the mode (0 for the patch-select
        names), the channel, the controller number and the name (at most 31
        characters, "CC<number>" when empty, characters outside 32..126 as "?").
    */
    ControlRecord makeSwitchAssignment (int mode, int channel, int controllerNumber, const juce::String& name);

    //==============================================================================
    /** What a parameter-data message (00 01 6E 03 10 ...) carries. */
    struct ParameterData
    {
        int group = 0, parameter = 0, index = 0;
        const juce::uint8* data = nullptr;   ///< points into the message
        int size = 0;                        ///< data bytes before F7
    };

    /** True for a complete parameter-data message of the foot controller. */
    bool readParameterData (const juce::MidiMessage& message, ParameterData& out);

    /** The foot controller's answers during a firmware transfer: 8 bytes in
        all with command 0x55, 0x57 or 0x59, or 7 bytes with 0x57, 0x5A or 0x5B.
    */
    bool isFirmwareTransferReply (const juce::MidiMessage& message);

    /** Whether the bytes after F0 begin 00 01 6E 03. */
    bool hasFootControllerHeader (const juce::MidiMessage& message);
}
