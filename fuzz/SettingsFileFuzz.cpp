// A settings file as the program opens it: the check before JUCE's loader,
// the loader, then every value read as XML and every patch in it read.
#include "FuzzSupport.h"
#include "base/GuardedXml.h"
#include "base/SettingsFiles.h"
#include "patches/record/Patch.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    auto folder = kvFuzzDataRoot().getChildFile ("settings");
    folder.deleteRecursively();
    folder.createDirectory();
    auto file = folder.getChildFile ("Korvelline Utility.settings");
    file.replaceWithData (data, size);

    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    auto properties = SettingsFiles::open (file, options);
    auto& values = properties->getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        if (auto xml = GuardedXml::parse (values.getAllValues()[i]))
        {
            int budget = 16;

            for (auto* patch : xml->getChildIterator())
            {
                if (--budget < 0)
                    break;

                Patch reader;
                reader.readFromXml (*patch, false);
            }
        }
    }

    return 0;
}
