// Times reading a settings file that holds a patch store of 256 and of 2,048
// patches, as the program reads its settings at start (the file read,
// checked and parsed into its values), beside a plain juce::XmlDocument parse
// of the same file, so that the ratio can be read on a busy machine.
#include "base/SettingsFile.h"
#include "patches/record/Patch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iomanip>
#include <iostream>

namespace
{
    double bestOf (int runs, const std::function<void()>& work)
    {
        double best = 1.0e9;

        for (int i = 0; i < runs; ++i)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            work();
            best = juce::jmin (best, juce::Time::getMillisecondCounterHiRes() - start);
        }

        return best;
    }

    juce::PropertiesFile::Options options()
    {
        juce::PropertiesFile::Options o;
        o.applicationName = "Korvelline Utility";
        o.filenameSuffix = "settings";
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        o.millisecondsBeforeSaving = -1;
        return o;
    }

    /** A settings file as the program keeps it: a few plain values, the
        master list of that many patches and the list of their names.
    */
    void writeSettingsFile (const juce::File& file, int patches)
    {
        juce::XmlElement master ("patchlist"), favourites ("RefPatchList");
        favourites.setAttribute ("listname", "Favorites List");

        for (int i = 0; i < patches; ++i)
        {
            Patch patch;
            patch.setStateFileBaseName ("User " + juce::String (i));
            patch.initDisplayedName();
            patch.setSlotNumber (i);
            master.addChildElement (patch.writeToXml (true, false).release());

            auto* ref = favourites.createNewChildElement ("patchRef");
            ref->setAttribute ("name", "User " + juce::String (i));
            ref->setAttribute ("slot", i);
        }

        SettingsFile settings (file, options());
        settings.setValue ("KorvellineVersion", "1.1.29");
        settings.setValue ("cacheSize64", 10);
        settings.setValue ("lastCheckForUpdateTime", "18c1f2a3b4d");
        settings.setValue ("masterPatchList", &master);
        settings.setValue ("favoriteList", &favourites);
        settings.save();
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kvbench", {}, false);
    root.createDirectory();
    setenv ("KORVELLINE_DATA_ROOT", root.getFullPathName().toRawUTF8(), 1);   // whatever a patch asks of the settings stays here

    std::cout << std::fixed << std::setprecision (2)
              << "patches  file bytes   load ms  parse ms  load/parse\n";

    for (int patches : { 256, 2048 })
    {
        const auto file = root.getChildFile (juce::String (patches) + ".settings");
        writeSettingsFile (file, patches);

        const auto load = bestOf (5, [&] { SettingsFile settings (file, options()); });
        const auto parse = bestOf (5, [&] { juce::XmlDocument::parse (file); });

        std::cout << std::setw (7) << patches << "  " << std::setw (10) << file.getSize() << "  "
                  << std::setw (8) << load << "  " << std::setw (8) << parse << "  "
                  << std::setw (10) << load / parse << "\n";
    }

    root.deleteRecursively();
    return 0;
}
