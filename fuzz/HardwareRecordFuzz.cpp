// Patch replies from the device: name and body records kept, compared with the
// patch (which reads every field of both), framed again; and the 7-bit packing
// the outgoing side applies to whatever it is given.
#include "FuzzSupport.h"
#include "device/messages/SevenBitPacking.h"
#include "patches/record/Patch.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    if (size < 2)
        return 0;

    const int version = data[0];
    const bool forced = (data[1] & 1) != 0;
    data += 2;
    size -= 2;

    Patch patch;
    const auto half = size / 2;
    patch.storeNameReply (data, half);
    patch.storeBodyReply (data + half, size - half, version, forced);

    if (patch.getNameReply() != nullptr)
    {
        juce::String name;
        patchNameFromBytes (patch.getNameReply(), name);
    }

    patch.collectDeviceChanges();

    juce::MemoryBlock body (data, size);
    auto record = Patch::makeHardwarePatchRecord (version, size > 0 ? data[0] : 0, (int) size, body);

    if (record.getSize() != 140 || ! Patch::hasValidChecksum (static_cast<const juce::uint8*> (record.getData())))
        __builtin_trap();

    juce::Array<juce::uint8> source (data, (int) juce::jmin (size, (size_t) 4096)), packed;
    pack8BitTo7Bit (source, packed);

    for (auto b : packed)
        if (b > 127)
            __builtin_trap();

    return 0;
}
