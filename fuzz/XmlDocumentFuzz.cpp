// Any bytes as an XML document: the guard every outside document passes, and
// JUCE's parser behind it (a hang here is a finding too: run with -timeout).
#include "FuzzSupport.h"
#include "base/GuardedXml.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    if (auto xml = GuardedXml::parse (data, size))
    {
        // What JUCE writes of what it read must pass the guard again, or a
        // file the program saved could not be read back. (Single line is how
        // the settings files keep a value's element; a mixed-content element
        // crashes that writer, which SettingsFiles refuses before.)
        for (auto format : { juce::XmlElement::TextFormat(),
                             juce::XmlElement::TextFormat().singleLine().withoutHeader() })
        {
            if (format.newLineChars == nullptr && GuardedXml::check (data, size).mixedContentDepth > 0)
                continue;

            if (GuardedXml::parse (xml->toString (format)) == nullptr)
                __builtin_trap();
        }
    }

    GuardedXml::parse (kvFuzzText (data, size));
    return 0;
}
