#pragma once

#include <juce_core/juce_core.h>

/** The receiver a guitar controller is paired with, as the command channel
    reports it; each edition takes firmware of its own.
*/
enum class ReceiverEdition { standard, halcyon, brambleOrSparrow };

/** The firmware images the program carries, compiled in as named resources,
    with the version each one brings and its expected digest (release data
    kept beside the image; nothing compares it).
*/
namespace FirmwareImages
{
    enum class Id
    {
        footController,      ///< "Firmware_RK4.bin"
        halcyonReceiver,     ///< "Firmware_KVHalcyon_Dongle.bin"
        brambleReceiver,     ///< "Firmware_KVBramble_Dongle.bin" (Bramble and Sparrow)
        standardReceiver,    ///< "Firmware_Dongle.bin"
        pairedController,    ///< "Firmware_KVHalcyon_Encoder.bin" (Halcyon, Bramble, Sparrow)
        standardController   ///< "Firmware_Encoder.bin"
    };

    struct Image
    {
        const char* resourceName = "";
        int version = 0;                ///< major * 100 + minor
        const char* digest = "";
        const void* data = nullptr;     ///< null when the resource is missing
        int size = 0;

        juce::MemoryBlock toMemoryBlock() const   { return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock(); }
    };

    /** The image with its bytes from the compiled-in resources. */
    const Image& get (Id id);

    Id receiverImageFor (ReceiverEdition edition) noexcept;
    Id controllerImageFor (ReceiverEdition edition) noexcept;
}
