/*
 * Pins down how the patch lists store, find, remove and serialise patches by name. The tests hand
 * freshly built patches to a list, which owns those it accepts, then compare indices, pointers or
 * the sequence of names. Later tests send lists through XML and back, check that lookups stay
 * right after renames and removals, and compare batch removal with removing by name one at a time.
 */
#include "patches/record/Patch.h"
#include "patches/lists/PersistentPatchList.h"
#include "support/KVTestFixture.h"

namespace
{
    // The returned patch has no owner yet. Pass it straight to addIfNew only where it will be
    // accepted; otherwise hold it in a unique_ptr, as the duplicate below is.
    Patch* namedPatch (const juce::String& name)
    {
        auto* patch = new Patch();
        patch->setStateFileBaseName (name);
        return patch;
    }

    juce::StringArray namesOf (const PatchList& list)
    {
        juce::StringArray names;

        for (int i = 0; i < list.size(); ++i)
            names.add (list.getAt (i)->getName());

        return names;
    }
}

class PatchListTest : public KVTestFixture {};

TEST_F (PatchListTest, NamesIdentifyPatchesExactly)
{
    PersistentPatchList list;

    EXPECT_EQ (list.addIfNew (namedPatch ("Lead")), 0);
    EXPECT_EQ (list.addIfNew (namedPatch ("Pad")), 1);
    EXPECT_EQ (list.addIfNew (nullptr), -1);

    std::unique_ptr<Patch> duplicate (namedPatch ("Lead"));
    EXPECT_EQ (list.addIfNew (duplicate.get()), -1) << "the caller keeps a refused patch";

    EXPECT_EQ (list.addIfNew (namedPatch ("lead")), 2) << "names differing in case are different patches";

    // release() gives up ownership before the outcome is known, so this relies on an unnamed patch
    // being accepted. It lands behind Lead, Pad and lead.
    std::unique_ptr<Patch> unnamed (new Patch());
    EXPECT_EQ (list.addIfNew (unnamed.release()), 3);
    EXPECT_EQ (list.indexOf (""), -1) << "an empty name never finds a patch";

    EXPECT_EQ (list.indexOf ("Pad"), 1);
    EXPECT_EQ (list.getByName ("Pad"), list.getAt (1));
    EXPECT_EQ (list.getByName ("Missing"), nullptr);
    EXPECT_EQ (list.getAt (-1), nullptr);
    EXPECT_EQ (list.getAt (list.size()), nullptr);
}

TEST_F (PatchListTest, RemovingChecksTheIndex)
{
    PatchList list;
    list.addIfNew (namedPatch ("A"));
    list.addIfNew (namedPatch ("B"));
    list.addIfNew (namedPatch ("C"));

    EXPECT_FALSE (list.removeAt (-1));
    EXPECT_FALSE (list.removeAt (3));
    EXPECT_EQ (list.size(), 3);

    EXPECT_TRUE (list.removeAt (1));
    EXPECT_EQ (namesOf (list), juce::StringArray ({ "A", "C" }));

    list.clear();
    EXPECT_EQ (list.size(), 0);
}

TEST_F (PatchListTest, XmlRoundTripKeepsOrderAndValues)
{
    PersistentPatchList list;

    // The names are not in alphabetical order, so a list that sorted while writing or reading
    // would fail the comparison below.
    for (auto name : { "Zeta", "Alpha", "Mid" })
        list.addIfNew (namedPatch (name));

    list.getByName ("Alpha")->findValue ("arpeggioSpeed")->setValue (42);

    auto xml = list.writeToXml();
    ASSERT_TRUE (xml->hasTagName ("patchlist"));
    ASSERT_EQ (xml->getNumChildElements(), 3);

    PersistentPatchList copy;
    // This entry must be gone after the read, which replaces the contents instead of appending to
    // them.
    copy.addIfNew (namedPatch ("Replaced"));
    copy.readFromXml (*xml);

    EXPECT_EQ (namesOf (copy), juce::StringArray ({ "Zeta", "Alpha", "Mid" }));
    EXPECT_EQ (copy.getByName ("Alpha")->findValue ("arpeggioSpeed")->getValue(), 42);

    PatchList empty;
    auto emptyXml = empty.writeToXml();
    EXPECT_TRUE (emptyXml->hasTagName ("patchlist"));
    EXPECT_EQ (emptyXml->getNumChildElements(), 0);

    copy.readFromXml (*emptyXml);
    EXPECT_EQ (copy.size(), 0);
}

TEST_F (PatchListTest, ReadingTakesPatchElementsInAnyCaseAndKeepsDuplicates)
{
    // The root tag is not checked, child tags match patch in any case, and patchRef shows that a
    // mere prefix is not enough. Both patches named One stay, although addIfNew would refuse the
    // second.
    auto xml = juce::parseXML ("<anything>"
                               "<PATCH name=\"One\"/>"
                               "<Patch name=\"Two\"/>"
                               "<patchRef name=\"Skipped\"/>"
                               "<patch name=\"One\"/>"
                               "</anything>");
    ASSERT_NE (xml, nullptr);

    PatchList list;
    list.readFromXml (*xml);

    EXPECT_EQ (namesOf (list), juce::StringArray ({ "One", "Two", "One" }));

    list.addFromXml (juce::XmlElement ("notAPatch"));
    EXPECT_EQ (list.size(), 3) << "an element that does not read is dropped";
}

TEST_F (PatchListTest, LookupsFollowRenamesAndRemovals)
{
    PersistentPatchList list;

    for (auto* name : { "A", "B", "C" })
        list.addIfNew (namedPatch (name));

    // Renamed while listed, by every way a name changes.
    list.getAt (0)->setStateFileBaseName ("Z");
    EXPECT_EQ (list.indexOf ("A"), -1);
    EXPECT_EQ (list.indexOf ("Z"), 0);

    juce::XmlElement renamed ("patch");
    renamed.setAttribute ("name", "Y");
    ASSERT_TRUE (list.getAt (1)->readFromXml (renamed, false));
    EXPECT_EQ (list.indexOf ("B"), -1);
    EXPECT_EQ (list.getByName ("Y"), list.getAt (1));

    std::unique_ptr<Patch> other (namedPatch ("X"));
    list.getAt (2)->updateFrom (*other);
    EXPECT_EQ (list.indexOf ("X"), 2);
    EXPECT_EQ (list.addIfNew (namedPatch ("C")), 3) << "the old name is free again";

    // The list is Z, Y, X, C here. Removing Z moves Y from 1 to 0 and C from 3 to 2, so positions
    // found earlier must not be reused.
    ASSERT_TRUE (list.removeAt (0));
    EXPECT_EQ (list.indexOf ("Y"), 0);
    EXPECT_EQ (list.indexOf ("C"), 2);
}

TEST_F (PatchListTest, RemovingMany)
{
    // Removing the first of each name in one pass is removing them by name one after another.
    const juce::StringArray names { "A", "B", "A", "C", "B", "A", "D" };
    const juce::StringArray toRemove { "A", "B", "A", "E", "", "D" };

    // Two lists with equal contents: the first is the step-by-step reference, the second gets the
    // single call. They are filled through XML because addIfNew would refuse the repeated A and B.
    juce::OwnedArray<PersistentPatchList> lists;

    for (int k = 0; k < 2; ++k)
    {
        auto* list = lists.add (new PersistentPatchList());
        juce::XmlElement xml ("patchlist");

        for (auto& name : names)
            xml.createNewChildElement ("patch")->setAttribute ("name", name);

        list->readFromXml (xml);
    }

    // E and the empty name give index -1, which removeAt refuses, so they need no check here.
    // Dropping the first A, B, A and D in turn leaves C, B, A.
    for (auto& name : toRemove)
        lists[0]->removeAt (lists[0]->indexOf (name));

    EXPECT_EQ (lists[1]->removeFirstOfEach (toRemove), 4);
    EXPECT_EQ (namesOf (*lists[1]), namesOf (*lists[0]));
    EXPECT_EQ (namesOf (*lists[1]), juce::StringArray ({ "C", "B", "A" }));
    EXPECT_EQ (lists[1]->indexOf ("A"), 2);
    EXPECT_EQ (lists[1]->removeFirstOfEach ({ "Q" }), 0);
}
