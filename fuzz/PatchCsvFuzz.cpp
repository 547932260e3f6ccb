// Hardware patch CSV: each line split into cells as the store splits them and
// read into a patch, then exported again.
#include "FuzzSupport.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    auto lines = juce::StringArray::fromLines (kvFuzzText (data, size));
    auto& columns = PatchPersistence::getInstance()->getCsvColumns();
    Patch patch;

    for (int i = 0; i < juce::jmin (lines.size(), 8); ++i)
    {
        patch.readCsvRow (PatchPersistence::splitCsvLine (lines[i]));

        juce::String row;
        patch.buildPropertyList();
        patch.refreshPropertyValues();
        patch.writeCsvRow (row, columns);

        juce::MemoryBlock body;
        patch.writeHardwareBody (body);
    }

    return 0;
}
