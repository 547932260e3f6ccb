// Patch XML as the store and the patch files carry it: every "patch" element
// of the document is read, then written back as XML, as a hardware body and
// as a CSV row, which reads every value the XML set.
#include "FuzzSupport.h"
#include "base/GuardedXml.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"

namespace
{
    void readPatches (juce::XmlElement& element, int& budget)
    {
        if (--budget < 0)
            return;

        if (element.getTagName().equalsIgnoreCase ("patch"))
        {
            Patch patch;
            patch.readFromXml (element, true);
            patch.writeToXml (false, false);

            juce::MemoryBlock body;
            patch.writeHardwareBody (body);

            juce::String row;
            patch.buildPropertyList();
            patch.refreshPropertyValues();
            patch.writeCsvRow (row, PatchPersistence::getInstance()->getCsvColumns());
        }

        for (auto* child : element.getChildIterator())
            readPatches (*child, budget);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    if (auto xml = GuardedXml::parse (data, size))
    {
        int budget = 64;
        readPatches (*xml, budget);
    }

    return 0;
}
