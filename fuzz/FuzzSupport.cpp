#include "FuzzSupport.h"

#include <cstdlib>

namespace
{
    juce::File& dataRoot()
    {
        static juce::File root;
        return root;
    }

    void removeDataRoot()
    {
        dataRoot().deleteRecursively();
    }
}

void kvFuzzInitialise()
{
    static bool done = false;

    if (done)
        return;

    done = true;

    dataRoot() = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("kv-fuzz-" + juce::String (juce::Time::currentTimeMillis())
                                    + "-" + juce::String (juce::Random::getSystemRandom().nextInt()));
    dataRoot().createDirectory();
    setenv ("KORVELLINE_DATA_ROOT", dataRoot().getFullPathName().toRawUTF8(), 1);
    std::atexit (removeDataRoot);

    juce::MessageManager::getInstance();
}

juce::File kvFuzzDataRoot()
{
    return dataRoot();
}

juce::String kvFuzzText (const uint8_t* data, size_t size)
{
    // Straight from the bytes: fromUTF8 would assert on the invalid ones that
    // are exactly what the parsers must survive.
    return juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (data)),
                         juce::CharPointer_UTF8 (reinterpret_cast<const char*> (data) + size));
}

juce::String kvFuzzValidText (const uint8_t* data, size_t size)
{
    // Every byte as the character of that number: JUCE's own UTF-8 check
    // lets through sequences that its string functions then overrun.
    juce::String latin1;

    for (size_t i = 0; i < size; ++i)
        if (data[i] != 0)
            latin1 += juce::String::charToString ((juce::juce_wchar) data[i]);

    return latin1;
}
