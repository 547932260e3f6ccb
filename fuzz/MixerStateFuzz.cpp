// A patch's mixer state as patch and library files carry it to the patch
// mixer: the bytes as they are, and framed the way JUCE frames a state's XML
// text, so that every run reaches the text's parser; then written back out.
#include "FuzzSupport.h"
#include "audio/graphs/PatchMixer.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    static PatchMixer mixer;
    mixer.setStateInformation (data, (int) size);

    juce::MemoryOutputStream framed;
    framed.writeInt (0x21324356);
    framed.writeInt ((int) size);
    framed.write (data, size);
    mixer.setStateInformation (framed.getData(), (int) framed.getDataSize());

    juce::MemoryBlock written;
    mixer.getStateInformation (written);
    return 0;
}
