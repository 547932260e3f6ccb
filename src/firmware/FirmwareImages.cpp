/*
 * Supplies the firmware images compiled into the program. A fixed table pairs each Id with a
 * resource name, a version and a digest, and load scans the resource list for the matching
 * original file name to find the bytes. The first call to get loads the whole table into one
 * array, and later calls return references into it. The two choosing functions turn a receiver
 * edition into the Id to pass to get.
 */
#include "FirmwareImages.h"

#include "KorvellineData.h"

#include <array>
#include <cstring>

namespace FirmwareImages
{
    namespace
    {
        struct Entry
        {
            Id id;
            const char* resourceName;
            int version;
            const char* digest;
        };

        // The rows must stand in the order of the Id enum, because get uses the Id's value as the
        // index.
        constexpr std::array<Entry, 6> table { {
            { Id::footController,     "Firmware_RK4.bin",               113, "9cd6b3f162f2d481abb23e39e39e6e7e" },
            { Id::halcyonReceiver,    "Firmware_KVHalcyon_Dongle.bin",  113, "f5a4f47a74d2b9e78239d32bf49dfe08" },
            { Id::brambleReceiver,    "Firmware_KVBramble_Dongle.bin",  202, "579d85bce6df802ce904f9fa5954d630" },
            { Id::standardReceiver,   "Firmware_Dongle.bin",            188, "afb5abf56118d31cbe64dfa669dce602" },
            { Id::pairedController,   "Firmware_KVHalcyon_Encoder.bin", 162, "69449862cfe6eb21b84ec3da7a7a9da9" },
            { Id::standardController, "Firmware_Encoder.bin",           282, "a6e2994b306bb088f1b9520993e6c076" }
        } };

        Image load (const Entry& entry)
        {
            Image image;
            image.resourceName = entry.resourceName;
            image.version = entry.version;
            image.digest = entry.digest;

            // The resources are looked up by the file names they were made from.
            for (int i = 0; i < KorvellineData::namedResourceListSize; ++i)
            {
                const char* original = KorvellineData::getNamedResourceOriginalFilename (KorvellineData::namedResourceList[i]);

                if (original != nullptr && std::strcmp (original, entry.resourceName) == 0)
                {
                    // Fills in image.size as well; if no name matches, data stays null and size 0.
                    image.data = KorvellineData::getNamedResource (KorvellineData::namedResourceList[i], image.size);
                    break;
                }
            }

            return image;
        }
    }

    const Image& get (Id id)
    {
        // Built once, even with concurrent first calls, so returned references stay valid until
        // the program shuts down.
        static const std::array<Image, 6> images = []
        {
            std::array<Image, 6> loaded;

            for (size_t i = 0; i < table.size(); ++i)
                loaded[i] = load (table[i]);

            return loaded;
        }();

        return images[(size_t) id];
    }

    Id receiverImageFor (ReceiverEdition edition) noexcept
    {
        switch (edition)
        {
            case ReceiverEdition::halcyon:          return Id::halcyonReceiver;
            case ReceiverEdition::brambleOrSparrow: return Id::brambleReceiver;
            case ReceiverEdition::standard:         break;
        }

        return Id::standardReceiver;
    }

    Id controllerImageFor (ReceiverEdition edition) noexcept
    {
        // Both non-standard editions share one controller image, though their receivers take
        // different ones.
        return edition == ReceiverEdition::standard ? Id::standardController : Id::pairedController;
    }
}
