#include "support/WholeApplicationTest.h"
#include "support/SettingsFiles.h"

#include "base/AppSettings.h"
#include "app/MainAppWindow.h"
#include "patches/store/PatchPersistence.h"

class SettledStartTest : public WholeApplicationTest
{
protected:
    /** The user file and its all-users twin. */
    std::vector<juce::File> settingsFiles() const
    {
        const juce::String name = "Korvelline Utility.settings";
        return { userFolder().getChildFile (name), commonFolder().getChildFile (name) };
    }
};

TEST_F (SettledStartTest, AStartWithSettledSettingsWritesNoSettingsFile)
{
    // The first start writes what it sets up; the program ends.
    startUp();
    pumpMessages (1500);
    quit();
    PatchPersistence::deleteInstance();
    AppSettings::deleteInstance();

    // A factory file appears, whose values each start brings into the user
    // file where it has none: here it has them all.
    SettingsFileContents::write (factoryFolder().getChildFile ("Korvelline Utility.settings"), { { "KorvellineVersion", "1.1.0" } });

    // Stamped long ago, so that any write shows.
    const auto longAgo = juce::Time (2001, 0, 1, 0, 0);
    std::vector<juce::MemoryBlock> before;

    for (auto& file : settingsFiles())
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        before.push_back (bytes);

        if (file.existsAsFile())
            ASSERT_TRUE (file.setLastModificationTime (longAgo));
    }

    ASSERT_TRUE (settingsFiles()[0].existsAsFile());

    // The next start, with nothing changed since, until the program ends
    // and everything pending is written.
    {
        HarnessApplication next;
        next.initialise ({});
        ASSERT_TRUE (pumpUntil ([&] { return next.getMainWindow() != nullptr; }));
        pumpMessages (1500);
        next.getMainWindow()->closeButtonPressed();
        next.shutdown();
    }

    PatchPersistence::deleteInstance();
    AppSettings::deleteInstance();

    for (size_t i = 0; i < before.size(); ++i)
    {
        const auto file = settingsFiles()[i];
        SCOPED_TRACE (file.getFullPathName());
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        EXPECT_EQ (bytes, before[i]);

        if (file.existsAsFile())
            EXPECT_EQ (file.getLastModificationTime(), longAgo) << "the file was written again";
    }
}
