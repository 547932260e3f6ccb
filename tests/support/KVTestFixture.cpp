#include "KVTestFixture.h"
#include "DataRoot.h"

void KVTestFixture::SetUp()
{
    root = DataRoot::enter();
}

void KVTestFixture::TearDown()
{
    DataRoot::leave (root);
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
