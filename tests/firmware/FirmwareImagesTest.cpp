// The six images the program carries: their names, versions and exact sizes,
// which image each device and receiver edition takes, and that the compiled-in
// bytes say they are generated placeholders.
#include "firmware/FirmwareImages.h"
#include "firmware/FirmwareVersions.h"

#include <gtest/gtest.h>

using Id = FirmwareImages::Id;

// A row pairs an id with literals, so swapping two images or changing a version without the table
// shows up here.
TEST (FirmwareImagesTest, EachImageHasItsNameVersionSizeAndPlaceholderHeader)
{
    struct Row { Id id; const char* name; int version; int size; };

    const Row rows[] = {
        { Id::footController,     "Firmware_RK4.bin",               113, 66884 },
        { Id::halcyonReceiver,    "Firmware_KVHalcyon_Dongle.bin",  113, 17904 },
        { Id::brambleReceiver,    "Firmware_KVBramble_Dongle.bin",  202, 7023 },
        { Id::standardReceiver,   "Firmware_Dongle.bin",            188, 11052 },
        { Id::pairedController,   "Firmware_KVHalcyon_Encoder.bin", 162, 33136 },
        { Id::standardController, "Firmware_Encoder.bin",           282, 49696 },
    };

    for (const auto& row : rows)
    {
        // The expectations below do not say which row they belong to; the trace adds the name to a
        // failure.
        SCOPED_TRACE (row.name);
        const auto& image = FirmwareImages::get (row.id);

        EXPECT_STREQ (image.resourceName, row.name);
        EXPECT_EQ (image.version, row.version);
        // ASSERT leaves the test on null, because the bytes are read further down.
        ASSERT_NE (image.data, nullptr);
        EXPECT_EQ (image.size, row.size);
        EXPECT_EQ (image.toMemoryBlock().getSize(), (size_t) row.size);
        // The form of the digest is checked, not its value. The length check is needed too, as
        // containsOnly is also true for an empty string.
        EXPECT_EQ (juce::String (image.digest).length(), 32);
        EXPECT_TRUE (juce::String (image.digest).containsOnly ("0123456789abcdef"));

        // The explicit length bounds the read without relying on a terminating zero. 80 bytes are
        // enough: the prefix has 37 characters and the longest name 30, which makes 67.
        const juce::String start (static_cast<const char*> (image.data), 80);
        EXPECT_TRUE (start.startsWith ("GENERATED PLACEHOLDER, NOT FIRMWARE: " + juce::String (row.name))) << start;
    }
}

TEST (FirmwareImagesTest, EachReceiverEditionTakesItsOwnImages)
{
    struct Row { ReceiverEdition edition; Id receiver; Id controller; int receiverVersion; int controllerVersion; };

    // Two editions share the paired controller image at 162, while their receiver images differ.
    const Row rows[] = {
        { ReceiverEdition::standard,         Id::standardReceiver, Id::standardController, 188, 282 },
        { ReceiverEdition::halcyon,          Id::halcyonReceiver,  Id::pairedController,   113, 162 },
        { ReceiverEdition::brambleOrSparrow, Id::brambleReceiver,  Id::pairedController,   202, 162 },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (FirmwareImages::receiverImageFor (row.edition), row.receiver);
        EXPECT_EQ (FirmwareImages::controllerImageFor (row.edition), row.controller);
        EXPECT_EQ (FirmwareVersions::expectedReceiver (row.edition), row.receiverVersion);
        EXPECT_EQ (FirmwareVersions::expectedController (row.edition), row.controllerVersion);
    }

    // The foot controller does not depend on an edition, so its version is compared outside the
    // table.
    EXPECT_EQ (FirmwareVersions::footController, FirmwareImages::get (Id::footController).version);
}
