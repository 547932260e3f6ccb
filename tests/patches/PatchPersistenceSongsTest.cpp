#include "PatchStoreTestSupport.h"

#include "support/ManualClock.h"

#include <set>

namespace
{
    /** The names of the songs (or libraries) as the settings file holds them. */
    juce::StringArray storedListNames (const juce::String& xmlText)
    {
        juce::StringArray names;

        if (auto xml = juce::parseXML (xmlText))
            for (auto* child : xml->getChildIterator())
                names.add (child->getStringAttribute ("listname"));

        return names;
    }
}

class PatchStoreSongsTest : public PatchStoreTest
{
};

TEST_F (PatchStoreSongsTest, BuiltInAndExistingNamesCannotBeCreated)
{
    auto& s = store();
    RecordingStoreClient a, b;
    s.addClient (&a);
    s.addClient (&b);

    struct Case { const char* name; bool builtIn; };
    const Case cases[] = {
        { "Master List", true },
        { "master list", true },
        { "FACTORY LIST", true },
        { "Favorites List", true },
        { "favorite hardware list", true },
        { "RK-4 Patches", true },
        { "Factory Hardware List", false },
        { "Master List ", false },
        { "Gig", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PatchPersistence::isBuiltInListName (c.name), c.builtIn);
        EXPECT_EQ (s.createUserList (c.name) == nullptr, c.builtIn);
        EXPECT_EQ (s.createLibrary (c.name) == nullptr, c.builtIn);
    }

    const juce::StringArray created { "Factory Hardware List", "Master List ", "Gig" };
    EXPECT_EQ (storedListNames (stored ("userLists")), created);
    EXPECT_EQ (storedListNames (stored ("LibraryLists")), created);
    EXPECT_EQ (a.calls, juce::StringArray ({ "songCreated Factory Hardware List", "songCreated Master List ", "songCreated Gig" }));
    EXPECT_EQ (b.calls, a.calls);

    // Names are compared exactly: another letter case is another song.
    a.calls.clear();
    EXPECT_EQ (s.createUserList ("Gig"), nullptr);
    EXPECT_EQ (s.createLibrary ("Gig"), nullptr);
    EXPECT_TRUE (a.calls.isEmpty());
    auto* other = s.createUserList ("gig");
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (s.findUserList ("gig"), other);
    EXPECT_EQ (s.findUserList ("Gig"), s.getUserLists()[2]);
    EXPECT_EQ (s.findUserList ("GIG"), nullptr);
    EXPECT_EQ (s.findLibrary ("Gig"), s.getLibraryLists()[2]);
    EXPECT_EQ (s.findLibrary ("gig"), nullptr);

    // Refusing an existing song still writes the songs.
    AppSettings::getInstance()->getUserSettings()->removeValue ("userLists");
    EXPECT_EQ (s.createUserList ("Gig"), nullptr);
    EXPECT_EQ (storedListNames (stored ("userLists")).size(), 4);

    s.removeClient (&a);
    s.removeClient (&b);
}

TEST_F (PatchStoreSongsTest, CopyNamesCutAnEarlierCopyAndEndInAHexNumber)
{
    struct Case { const char* name; const char* base; };
    const Case cases[] = {
        { "Bass", "Bass" },
        { "Bass copy 1a2b3c4d", "Bass" },
        { "Bass copy 1 copy 2", "Bass" },
        { " copy Bass", " copy Bass" },      // a name that starts with it keeps it
        { "Bass copy", "Bass copy" },        // no blank after "copy": not a copy name
        { "", "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto copy = PatchPersistence::makeCopyName (c.name);
        const juce::String prefix = juce::String (c.base) + " copy ";
        ASSERT_TRUE (copy.startsWith (prefix)) << copy;

        const auto digits = copy.substring (prefix.length());
        EXPECT_TRUE (digits.isNotEmpty());
        EXPECT_LE (digits.length(), 8);
        EXPECT_TRUE (digits.containsOnly ("0123456789abcdef")) << digits;
        EXPECT_TRUE (digits == "0" || ! digits.startsWith ("0")) << digits;
    }
}

TEST_F (PatchStoreSongsTest, CopiesMadeInTheSameMillisecondGetDifferentNames)
{
    ManualClock clock;   // stands still: every copy is made at the same time
    std::set<juce::String> names;

    for (int i = 0; i < 1000; ++i)
        names.insert (PatchPersistence::makeCopyName ("Bass"));

    EXPECT_EQ (names.size(), 1000u);
}
