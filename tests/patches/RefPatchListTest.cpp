/*
 * Checks RefPatchList, an ordered list of patch names that tells a client which patches it refers
 * to. The client in the fixture counts references per patch and list name, so a test changes the
 * list and then compares two things: the names it holds and the counts the client has. The two can
 * differ on purpose, for instance after a forced unknown name, setAt or releaseAllReferences. The
 * list name is part of the key for each count, so it is set before names are added.
 */
#include <gtest/gtest.h>

#include "RecordingReferenceClient.h"
#include "patches/lists/RefPatchList.h"

namespace
{
    juce::String joined (const juce::StringArray& names)  { return names.joinIntoString (","); }

    // EXPECT is used because the ASSERT macros work only in functions that return void.
    std::unique_ptr<juce::XmlElement> parse (const char* text)
    {
        auto xml = juce::parseXML (juce::String (text));
        EXPECT_NE (xml, nullptr);
        return xml;
    }
}

class RefPatchListTest : public ::testing::Test
{
protected:
    // "Missing" is left out on purpose: the tests use it as the patch the client does not know.
    // The fixture owns the client, so it outlives the lists made inside a test, which still call
    // it when destroyed.
    RecordingReferenceClient client { { "Lead", "Pad", "Bass", "Organ" } };

    // The list is named first, so its references are counted under "Song". Names are forced in;
    // one the client refuses would be in the list but not in the counts.
    std::unique_ptr<RefPatchList> makeList (std::initializer_list<const char*> entries)
    {
        auto list = std::make_unique<RefPatchList> (&client);
        list->setListName ("Song");

        for (auto* name : entries)
            list->add (name, true);

        return list;
    }
};

// The answer of add is the size minus one, not a sign of success: dropping "Missing" after "Lead"
// still answers 0, and on an empty list it answers -1.
TEST_F (RefPatchListTest, AddKeepsKnownOrForcedNamesAndAlwaysAnswersTheLastIndex)
{
    RefPatchList list (&client);
    list.setListName ("Song");

    struct Case { const char* name; bool force; int expectedIndex; const char* namesAfter; };
    // The cases run in order on one list, so each expected text builds on the one before.
    const Case cases[] = {
        { "Lead",    false, 0, "Lead" },
        { "Missing", false, 0, "Lead" },            // dropped, still the last index
        { "Missing", true,  1, "Lead,Missing" },    // forced in
        { "Lead",    false, 2, "Lead,Missing,Lead" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (list.add (c.name, c.force), c.expectedIndex);
        EXPECT_EQ (joined (list.getNames()), c.namesAfter);
    }

    // The forced "Missing" has no count, because the client refused the reference while the list
    // kept the name.
    EXPECT_EQ (client.countsFor ("Song"), "Lead=2");
    EXPECT_TRUE (client.calls.contains ("+Missing@Song"));

    RefPatchList empty (&client);
    EXPECT_EQ (empty.add ("Missing", false), -1);
}

TEST_F (RefPatchListTest, LookUpIgnoresCaseButRemoveAllIsExact)
{
    auto list = makeList ({ "Lead", "Pad", "Lead", "Bass", "Lead" });

    EXPECT_EQ (list->indexOf ("pAD"), 1);
    EXPECT_EQ (list->indexOf ("Organ"), -1);
    EXPECT_EQ (list->getName (4), "Lead");
    EXPECT_EQ (list->getName (5), "");
    EXPECT_EQ (list->getName (-1), "");

    // The name must match in case here, unlike in indexOf, so "lead" finds nothing and neither
    // names nor counts change.
    EXPECT_FALSE (list->removeAll ("lead"));
    EXPECT_EQ (list->size(), 5);
    EXPECT_EQ (client.countsFor ("Song"), "Bass=1 Lead=3 Pad=1");

    // All three entries go and each gives back its own reference, taking Lead from 3 to none; the
    // rest keep their order.
    EXPECT_TRUE (list->removeAll ("Lead"));
    EXPECT_EQ (joined (list->getNames()), "Pad,Bass");
    EXPECT_EQ (client.countsFor ("Song"), "Bass=1 Pad=1");
}

TEST_F (RefPatchListTest, InsertAndSetCheckThePatchAndTheIndex)
{
    struct Case { const char* op; const char* name; int index; bool expected; const char* namesAfter; const char* countsAfter; };
    // Both calls accept indexes from 0 to size minus one. With two entries, index 2 is refused, so
    // insertAt cannot append. After setAt puts Organ at index 1 the counts still name Pad, because
    // setAt changes the name alone.
    const Case cases[] = {
        { "insert", "Organ",   0,  true,  "Organ,Lead,Pad", "Lead=1 Organ=1 Pad=1" },
        { "insert", "Organ",   1,  true,  "Lead,Organ,Pad", "Lead=1 Organ=1 Pad=1" },
        { "insert", "Organ",   2,  false, "Lead,Pad",       "Lead=1 Pad=1" },   // not after the last
        { "insert", "Organ",   -1, false, "Lead,Pad",       "Lead=1 Pad=1" },
        { "insert", "Missing", 0,  false, "Lead,Pad",       "Lead=1 Pad=1" },
        { "set",    "Organ",   1,  true,  "Lead,Organ",     "Lead=1 Pad=1" },   // references untouched
        { "set",    "Organ",   2,  false, "Lead,Pad",       "Lead=1 Pad=1" },
        { "set",    "Missing", 0,  false, "Lead,Pad",       "Lead=1 Pad=1" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.op) + " " + c.name + " at " + juce::String (c.index));
        // The set case ends with Pad still counted, because its list releases the names it holds
        // then, Lead and Organ. Clearing the counts gives the next case a clean start.
        client.counts.clear();
        auto list = makeList ({ "Lead", "Pad" });

        auto result = juce::String (c.op) == "insert" ? list->insertAt (c.name, c.index)
                                                      : list->setAt (c.name, c.index);
        EXPECT_EQ (result, c.expected);
        EXPECT_EQ (joined (list->getNames()), c.namesAfter);
        EXPECT_EQ (client.countsFor ("Song"), c.countsAfter);
    }
}

TEST_F (RefPatchListTest, InsertRefusedByTheClientInsertsNothing)
{
    // This client knows "Lead" but refuses the reference, which separates the two conditions:
    // insertAt needs a known patch and also an accepted reference.
    struct RefusingClient : RecordingReferenceClient
    {
        using RecordingReferenceClient::RecordingReferenceClient;
        bool addReference (const juce::String&, const juce::String&) override { return false; }
    } refusing { { "Lead" } };

    RefPatchList list (&refusing);
    list.add ("Lead", true);

    EXPECT_FALSE (list.insertAt ("Lead", 0));
    EXPECT_EQ (list.size(), 1);
}

TEST_F (RefPatchListTest, EveryWayANameLeavesRemovesItsReference)
{
    auto list = makeList ({ "Lead", "Pad", "Bass" });

    EXPECT_FALSE (list->removeAt (3));
    EXPECT_FALSE (list->removeAt (-1));
    EXPECT_TRUE (list->removeAt (1));
    EXPECT_EQ (client.countsFor ("Song"), "Bass=1 Lead=1");

    // This gives back the references but keeps the names, so list and counts differ afterwards.
    list->releaseAllReferences();
    EXPECT_EQ (client.countsFor ("Song"), "");
    EXPECT_EQ (joined (list->getNames()), "Lead,Bass");

    list->getNames().clear();
    list->add ("Organ", false);
    list->clear();
    EXPECT_EQ (list->size(), 0);
    EXPECT_EQ (client.countsFor ("Song"), "");

    // Destroying the list must give back both Lead references, not one per distinct name.
    auto other = makeList ({ "Lead", "Lead", "Pad" });
    other.reset();
    EXPECT_EQ (client.countsFor ("Song"), "");
}

TEST_F (RefPatchListTest, CopyCountsItsOwnReferences)
{
    auto original = makeList ({ "Lead", "Pad" });

    {
        RefPatchList copy (*original);
        EXPECT_EQ (copy.getListName(), "Song");
        EXPECT_EQ (copy.getClient(), &client);
        EXPECT_EQ (joined (copy.getNames()), "Lead,Pad");
        // The copy takes its own reference for each name, so its end, when this block closes,
        // brings the counts back to 1 without touching those of the original.
        EXPECT_EQ (client.countsFor ("Song"), "Lead=2 Pad=2");
    }

    EXPECT_EQ (client.countsFor ("Song"), "Lead=1 Pad=1");
}

TEST_F (RefPatchListTest, ClampIndex)
{
    auto list = makeList ({ "Lead", "Pad", "Bass" });

    // With three entries the valid range is 0 to 2: -5 becomes 0, and 3 and 99 become 2.
    const std::pair<int, int> cases[] = { { -5, 0 }, { 0, 0 }, { 2, 2 }, { 3, 2 }, { 99, 2 } };

    for (auto [index, expected] : cases)
        EXPECT_EQ (list->clampIndex (index), expected) << index;
}

TEST_F (RefPatchListTest, XmlDropsUnknownPatchesAndOtherChildren)
{
    auto list = makeList ({ "Organ" });

    // Lead and Bass survive, as the patchRef tag may be in any case. Missing is unknown to the
    // client, Pad is known but sits under another tag, and the last patchRef has no name.
    list->readFromXml (*parse (R"(<RefPatchList listname="Set 2">
                                    <patchRef name="Lead"/>
                                    <PATCHREF name="Missing"/>
                                    <patch name="Pad"/>
                                    <PatchRef name="Bass"/>
                                    <patchRef/>
                                  </RefPatchList>)"));

    EXPECT_EQ (list->getListName(), "Set 2");
    EXPECT_EQ (joined (list->getNames()), "Lead,Bass");
    EXPECT_EQ (client.countsFor ("Song"), "");       // the old name's reference is gone
    EXPECT_EQ (client.countsFor ("Set 2"), "Bass=1 Lead=1");

    auto xml = list->writeToXml();
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               R"(<RefPatchList listname="Set 2"><patchRef name="Lead"/><patchRef name="Bass"/></RefPatchList>)");

    RefPatchList reread (&client);
    reread.readFromXml (*xml);
    EXPECT_EQ (joined (reread.getNames()), "Lead,Bass");

    // The root tag is not checked. Without a listname and children the list ends up unnamed and
    // empty, and it gives back its references under the old name "Set 2", leaving those of the
    // first list.
    reread.readFromXml (*parse ("<anything/>"));
    EXPECT_EQ (reread.getListName(), "");
    EXPECT_EQ (reread.size(), 0);
    EXPECT_EQ (client.countsFor ("Set 2"), "Bass=1 Lead=1");
}

TEST (RefPatchListWithoutClient, KnowsNoPatchesAndDoesNotCrash)
{
    RefPatchList list (nullptr);
    // With no client no patch counts as known, so add keeps just a forced name and insertAt
    // refuses. The forced name can still be removed.
    EXPECT_EQ (list.add ("Lead", false), -1);
    EXPECT_EQ (list.add ("Lead", true), 0);
    EXPECT_FALSE (list.insertAt ("Lead", 0));
    EXPECT_TRUE (list.removeAt (0));
}
