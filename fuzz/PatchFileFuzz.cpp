// A patch or library file through the importer's examine step: the file's
// patch list, then each patch read as the import reads it.
#include "FuzzSupport.h"
#include "patches/record/Patch.h"
#include "patches/files/PatchImporter.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    auto file = kvFuzzDataRoot().getChildFile ("examined.patches");
    file.replaceWithData (data, size);

    juce::String error;

    if (auto list = PatchImporter::readPatchList (file, error))
    {
        int budget = 16;

        for (auto* element : list->getChildIterator())
        {
            if (--budget < 0)
                break;

            if (element->getTagName().equalsIgnoreCase ("patch"))
            {
                Patch patch;
                patch.readFromXml (*element, false);
            }
        }
    }

    return 0;
}
