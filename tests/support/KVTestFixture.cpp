/*
 * Gives each test a data root on entry and hands the same one back on exit; the three folders are
 * only paths built below it.
 */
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
