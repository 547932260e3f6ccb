#include "KVTestFixture.h"
#include "app/AppSettings.h"

#include <unistd.h>

void KVTestFixture::SetUp()
{
    AppSettings::deleteInstance();

    // Test programs run side by side: a folder per process, or two of them
    // can pick the same free name and share one data root.
    root = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("kvtest")
               .getChildFile ("process-" + juce::String ((int) getpid()))
               .getNonexistentChildFile ("root", {}, false);
    root.createDirectory();
    setenv ("KORVELLINE_DATA_ROOT", root.getFullPathName().toRawUTF8(), 1);
}

void KVTestFixture::TearDown()
{
    AppSettings::deleteInstance();
    root.deleteRecursively();
    root.getParentDirectory().deleteFile();   // only when no other root of this process is left
    unsetenv ("KORVELLINE_DATA_ROOT");
}

juce::File KVTestFixture::userFolder() const     { return root.getChildFile ("user/KorvellineUtility_64"); }
juce::File KVTestFixture::commonFolder() const   { return root.getChildFile ("common/KorvellineUtility_64"); }
juce::File KVTestFixture::factoryFolder() const  { return root.getChildFile ("common/KorvellineUtilityFactory_64"); }

void KVTestFixture::pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool KVTestFixture::pumpUntil (std::function<bool()> condition, int timeoutMs)
{
    auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
