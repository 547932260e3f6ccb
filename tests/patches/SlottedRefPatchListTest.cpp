/*
 * Checks SlottedRefPatchList, which keeps patch names in numbered slots that may be empty. A name
 * can be reached by its slot or by its index, its position among the occupied slots, and much of
 * the testing is about turning one into the other. Two sizes matter as well: the slot count is a
 * fixed limit given at construction, while the entry count grows to the highest slot used plus
 * one. The tests compare the slots, the names in slot order and the references counted by the
 * client after each change.
 */
#include <gtest/gtest.h>

#include "RecordingReferenceClient.h"
#include "patches/lists/SlottedRefPatchList.h"

namespace
{
    juce::String joined (const juce::StringArray& names)  { return names.joinIntoString (","); }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        auto xml = juce::parseXML (text);
        EXPECT_NE (xml, nullptr);
        return xml;
    }

    /** Slot texts as "slot:name" for each occupied slot, then the entry count. */
    juce::String slotsOf (const SlottedRefPatchList& list)
    {
        // Slots 3 and 7 holding A and B give "3:A 7:B /8": empty slots are left out of the text
        // but still counted at the end.
        juce::StringArray parts;

        for (int s = 0; s < list.getSlotEntryCount(); ++s)
            if (list.getSlotName (s).isNotEmpty())
                parts.add (juce::String (s) + ":" + list.getSlotName (s));

        // With no occupied slot the text starts with the space, which is why an empty list reads "
        // /0".
        return parts.joinIntoString (" ") + " /" + juce::String (list.getSlotEntryCount());
    }
}

class SlottedRefPatchListTest : public ::testing::Test
{
protected:
    RecordingReferenceClient client { { "A", "B", "C", "D", "E" } };

    // The name comes first so that references are counted under "Favs". The pairs may be given in
    // any slot order.
    std::unique_ptr<SlottedRefPatchList> makeList (int slotCount, std::initializer_list<std::pair<int, const char*>> entries)
    {
        auto list = std::make_unique<SlottedRefPatchList> (&client, slotCount);
        list->setListName ("Favs");

        for (auto [slot, name] : entries)
            list->putNames (name, slot, false);

        return list;
    }
};

TEST_F (SlottedRefPatchListTest, SlotAndIndexNavigationOnSparseSlots)
{
    // The second argument matters for "step" alone; the other operations leave it at 0.
    struct Case { const char* op; int arg1; int arg2; int expected; };

    // Two layouts: names in slots 3 and 7 (entries 0..7), and 0, 2, 3 and 9.
    const Case sparse[] = {
        { "slotOfIndex", 0, 0, 3 },     { "slotOfIndex", 1, 0, 7 },     { "slotOfIndex", 2, 0, -1 },
        { "slotOfIndex", -1, 0, -1 },
        { "indexOfSlot", 3, 0, 0 },     { "indexOfSlot", 7, 0, 1 },     { "indexOfSlot", 5, 0, -1 },
        { "indexOfSlot", 8, 0, -1 },    { "indexOfSlot", -1, 0, -1 },
        { "nearest", 5, 0, 3 },         { "nearest", 2, 0, 3 },         { "nearest", 3, 0, 7 },
        { "nearest", 7, 0, 3 },         { "nearest", 50, 0, 7 },        { "nearest", -4, 0, 3 },
        { "step", 3, 1, 7 },            { "step", 3, 5, 7 },            { "step", 7, -1, 3 },
        { "step", 7, -9, 3 },           { "step", 7, 1, 7 },            { "step", 3, -1, 3 },
        { "step", 5, 0, 5 },            { "step", 0, 1, 3 },            { "step", 20, -1, 7 },
        { "step", -3, 2, 7 },
    };

    // From slot 2 the nearest slot is 0, although 3 is closer, because the lower side is tried
    // first. Three steps down from 9 pass 3 and 2 and end at 0.
    const Case sparser[] = {
        { "slotOfIndex", 2, 0, 3 },     { "slotOfIndex", 3, 0, 9 },
        { "indexOfSlot", 9, 0, 3 },     { "indexOfSlot", 2, 0, 1 },     { "indexOfSlot", 1, 0, -1 },
        { "nearest", 0, 0, 2 },         { "nearest", 2, 0, 0 },         { "nearest", 9, 0, 3 },
        { "step", 0, 2, 3 },            { "step", 9, -3, 0 },           { "step", 4, -1, 3 },
        { "step", 1, 1, 2 },
    };

    auto check = [] (SlottedRefPatchList& list, const Case& c)
    {
        SCOPED_TRACE (juce::String (c.op) + " " + juce::String (c.arg1) + " " + juce::String (c.arg2));
        const juce::String op (c.op);

        // Whatever is not one of the first three names is run as a step, so a misspelt operation
        // in a table would end up there.
        auto result = op == "slotOfIndex" ? list.getSlotOfIndex (c.arg1)
                    : op == "indexOfSlot" ? list.getIndexOfSlot (c.arg1)
                    : op == "nearest"     ? list.findNearestUsedSlot (c.arg1)
                                          : list.stepUsedSlots (c.arg1, c.arg2);
        EXPECT_EQ (result, c.expected);
    };

    // Slot 7 is filled before slot 3, yet the names come out as A,B: their order follows the
    // slots, not the calls.
    auto first = makeList (240, { { 7, "B" }, { 3, "A" } });
    EXPECT_EQ (joined (first->getNames()), "A,B");

    for (auto& c : sparse)
        check (*first, c);

    auto second = makeList (240, { { 9, "D" }, { 3, "C" }, { 0, "A" }, { 2, "B" } });
    EXPECT_EQ (joined (second->getNames()), "A,B,C,D");

    for (auto& c : sparser)
        check (*second, c);

    auto empty = makeList (240, {});
    // With nothing occupied there is no nearest slot, so the answer is -1, whereas stepping
    // answers the slot it started from.
    EXPECT_EQ (empty->findNearestUsedSlot (0), -1);
    EXPECT_EQ (empty->stepUsedSlots (4, 1), 4);
    EXPECT_EQ (empty->getSlotOfIndex (0), -1);
}

TEST_F (SlottedRefPatchListTest, FindSlotAndSlotNames)
{
    auto list = makeList (240, { { 3, "A" }, { 7, "B" }, { 9, "A" } });

    // A sits in slots 3 and 9, and the lowest slot wins.
    EXPECT_EQ (list->findSlotOf ("A"), 3);
    EXPECT_EQ (list->findSlotOf ("B"), 7);
    EXPECT_EQ (list->findSlotOf ("b"), 0);       // exact only
    // A name that is not found answers 0 rather than -1, and 0 is also a valid slot number.
    EXPECT_EQ (list->findSlotOf ("E"), 0);
    EXPECT_EQ (list->findSlotOf (""), 0);        // empty slots hold no name
    EXPECT_EQ (list->getSlotName (7), "B");
    EXPECT_EQ (list->getSlotName (4), "");
    EXPECT_EQ (list->getSlotName (10), "");
    EXPECT_EQ (list->getSlotName (-1), "");
    // The highest slot used is 9, so there are 10 entries, while the slot count stays at the 240
    // given to the constructor.
    EXPECT_EQ (list->getSlotEntryCount(), 10);
    EXPECT_EQ (list->getSlotCount(), 240);
}

TEST_F (SlottedRefPatchListTest, FreeSlotsFillHolesThenGrowUpToTheSlotCount)
{
    auto list = makeList (4, { { 1, "A" }, { 2, "B" } });

    struct Step { const char* name; int expectedSlot; const char* slotsAfter; };
    // The steps run on one list with four slots. C fills the hole at 0, D extends the entries to
    // slot 3, and E finds neither a hole nor room to grow, so it gets -1 and no reference.
    const Step steps[] = {
        { "C", 0,  "0:C 1:A 2:B /3" },
        { "D", 3,  "0:C 1:A 2:B 3:D /4" },
        { "E", -1, "0:C 1:A 2:B 3:D /4" },
    };

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        EXPECT_EQ (list->addToFreeSlot (s.name), s.expectedSlot);
        EXPECT_EQ (slotsOf (*list), s.slotsAfter);
    }

    EXPECT_EQ (joined (list->getNames()), "C,A,B,D");
    EXPECT_EQ (client.countsFor ("Favs"), "A=1 B=1 C=1 D=1");

    // Clearing leaves an empty entry behind, so the hole is found again before the end of the
    // list.
    list->clearSlot (1);
    EXPECT_EQ (list->firstFreeSlot(), 1);

    auto single = makeList (4, { { 0, "A" } });
    single->clearSlot (0);
    EXPECT_EQ (single->firstFreeSlot(), 0);     // a lone empty entry is reused
    EXPECT_EQ (single->getSlotEntryCount(), 1);
}

// Each step works on the list left by the step before, so a step cannot be moved or dropped
// without changing the expected texts after it.
TEST_F (SlottedRefPatchListTest, ReferencesFollowTheSlots)
{
    auto list = makeList (8, { { 3, "A" }, { 7, "B" } });
    EXPECT_EQ (client.countsFor ("Favs"), "A=1 B=1");

    struct Step { std::function<bool (SlottedRefPatchList&)> op; bool expected; const char* slotsAfter; const char* countsAfter; };
    // Clearing slot 12 leaves 13 entries, since entries do not shrink. setAt takes an index: index
    // 1 is slot 7, which then shows E while B stays counted, until replaceSlot puts B back, again
    // without counting. Unlike putNames, replaceSlot refuses slot 20, which is beyond the 8 slots.
    // Here removeAll ignores case and empties one slot: "c" clears slot 3 and leaves the C in slot
    // 9.
    const Step steps[] = {
        { [] (auto& l) { return l.putNames ("C", 3, false); },  true,  "3:C 7:B /8",     "B=1 C=1" },       // replaces A
        { [] (auto& l) { return l.putNames ("C", 3, false); },  true,  "3:C 7:B /8",     "B=1 C=1" },       // same name again
        { [] (auto& l) { return l.putNames ("A", -1, false); }, false, "3:C 7:B /8",     "B=1 C=1" },
        { [] (auto& l) { return l.putNames ("D", 12, false); }, true,  "3:C 7:B 12:D /13", "B=1 C=1 D=1" }, // count is the caller's test
        { [] (auto& l) { return l.clearSlot (12); },            true,  "3:C 7:B /13",    "B=1 C=1" },
        { [] (auto& l) { return l.clearSlot (12); },            false, "3:C 7:B /13",    "B=1 C=1" },
        { [] (auto& l) { return l.clearSlot (40); },            false, "3:C 7:B /13",    "B=1 C=1" },
        { [] (auto& l) { return l.setAt ("E", 1); },            true,  "3:C 7:E /13",    "B=1 C=1" },       // no reference change
        { [] (auto& l) { return l.setAt ("E", 2); },            false, "3:C 7:E /13",    "B=1 C=1" },
        { [] (auto& l) { return l.replaceSlot (7, "B"); },      true,  "3:C 7:B /13",    "B=1 C=1" },       // within: no change
        { [] (auto& l) { return l.replaceSlot (20, "A"); },     false, "3:C 7:B /13",    "B=1 C=1" },       // beyond the count
        { [] (auto& l) { return l.replaceSlot (-1, "A"); },     false, "3:C 7:B /13",    "B=1 C=1" },
        { [] (auto& l) { return l.putNames ("A", 5, false); },  true,  "3:C 5:A 7:B /13", "A=1 B=1 C=1" },
        { [] (auto& l) { return l.removeAt (1); },              true,  "3:C 7:B /13",    "B=1 C=1" },       // index 1 is slot 5
        { [] (auto& l) { return l.removeAt (2); },              false, "3:C 7:B /13",    "B=1 C=1" },
        { [] (auto& l) { return l.putNames ("C", 9, false); },  true,  "3:C 7:B 9:C /13", "B=1 C=2" },
        { [] (auto& l) { return l.removeAll ("c"); },           true,  "7:B 9:C /13",    "B=1 C=1" },       // first slot only
        { [] (auto& l) { return l.removeAll ("E"); },           false, "7:B 9:C /13",    "B=1 C=1" },
    };

    int stepNumber = 0;

    for (auto& s : steps)
    {
        // The operations are lambdas with no name to print, so a failure is found by its step
        // number, counted from 0.
        SCOPED_TRACE ("step " + juce::String (stepNumber++));
        EXPECT_EQ (s.op (*list), s.expected);
        EXPECT_EQ (slotsOf (*list), s.slotsAfter);
        EXPECT_EQ (client.countsFor ("Favs"), s.countsAfter);
    }

    auto names = list->getNames();
    EXPECT_EQ (joined (names), "B,C");

    // Unlike clearSlot, this drops the entries themselves, so the entry count falls from 13 to 0.
    list->clear();
    EXPECT_EQ (slotsOf (*list), " /0");
    EXPECT_EQ (list->size(), 0);
    EXPECT_EQ (client.countsFor ("Favs"), "");
}

TEST_F (SlottedRefPatchListTest, ReplaceSlotKeepsTheNamesInStep)
{
    // One name in slot 1 makes two entries, slots 0 and 1, so slot 5 below lies past the entries
    // but within the 8 slots.
    auto list = makeList (8, { { 1, "A" } });

    EXPECT_TRUE (list->replaceSlot (5, "B"));     // beyond the entries: counted
    EXPECT_EQ (slotsOf (*list), "1:A 5:B /6");
    EXPECT_EQ (joined (list->getNames()), "A,B");
    EXPECT_EQ (client.countsFor ("Favs"), "A=1 B=1");

    // Inside the existing entries just the text changes, so the client goes on counting A although
    // the slot now reads C.
    EXPECT_TRUE (list->replaceSlot (1, "C"));     // within: renamed only
    EXPECT_EQ (joined (list->getNames()), "C,B");
    EXPECT_EQ (client.countsFor ("Favs"), "A=1 B=1");
}

TEST_F (SlottedRefPatchListTest, ReplacingWithAnUnknownPatchStillReleasesTheOldName)
{
    auto list = makeList (8, { { 2, "A" } });

    // putNames answers true even though the client does not know "Gone". The name stays in the
    // slot uncounted, and the reference to A is given back.
    EXPECT_TRUE (list->putNames ("Gone", 2, false));
    EXPECT_EQ (slotsOf (*list), "2:Gone /3");
    EXPECT_EQ (client.countsFor ("Favs"), "");
}

TEST_F (SlottedRefPatchListTest, DestroyingTheListReleasesEveryReference)
{
    {
        // A is held by two slots and so counted twice; destroying the list has to release it once
        // for each slot.
        auto list = makeList (8, { { 1, "A" }, { 4, "B" }, { 6, "A" } });
        EXPECT_EQ (client.countsFor ("Favs"), "A=2 B=1");
    }

    EXPECT_EQ (client.countsFor ("Favs"), "");
}

TEST_F (SlottedRefPatchListTest, XmlRoundTripKeepsTheSlots)
{
    auto list = makeList (240, { { 7, "B" }, { 3, "A" } });
    auto xml = list->writeToXml();

    // The names are written in slot order with their slot number, and empty slots are not written
    // at all.
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               R"(<RefPatchList listname="Favs"><patchRef name="A" slot="3"/><patchRef name="B" slot="7"/></RefPatchList>)");

    SlottedRefPatchList copy (&client, 240);
    copy.readFromXml (*xml);
    EXPECT_EQ (copy.getListName(), "Favs");
    EXPECT_EQ (slotsOf (copy), "3:A 7:B /8");
    // The copy counts its own references on top of those of the first list, which is still alive,
    // so each name stands at 2.
    EXPECT_EQ (client.countsFor ("Favs"), "A=2 B=2");
}

TEST_F (SlottedRefPatchListTest, ReadingDropsWhatDoesNotFit)
{
    struct Case { const char* entries; int slotCount; const char* slotsAfter; const char* countsAfter; };
    // Slots run from 0 to the count minus one, so 240 is dropped and 239 kept. A missing slot
    // reads as 0, and "1x" reads as 1. When two entries name slot 2 the later one wins, and A's
    // reference is given back. Unknown patches, entries without a name and other tags are skipped.
    const Case cases[] = {
        { R"(<patchRef name="A" slot="240"/><patchRef name="B" slot="239"/>)", 240, "239:B /240", "B=1" },
        { R"(<patchRef name="A" slot="2"/><patchRef name="B" slot="5"/><patchRef name="C" slot="9"/>)", 4, "2:A /3", "A=1" },
        { R"(<patchRef name="A" slot="-1"/><patchRef name="X" slot="1"/><patchRef name="B"/>)", 8, "0:B /1", "B=1" },
        { R"(<patchRef name="A" slot="2"/><PATCHREF name="B" slot="2"/><patch name="C" slot="3"/>)", 8, "2:B /3", "B=1" },
        { R"(<patchRef slot="1"/><patchRef name="C" slot="1x"/>)", 8, "1:C /2", "C=1" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.entries);
        SlottedRefPatchList list (&client, c.slotCount);
        // The list starts out holding D and has no name yet, so D is counted under an empty list
        // name. Reading must remove it and release it under that name, not under "Hw".
        list.putNames ("D", 0, false);

        list.readFromXml (*parse (juce::String ("<RefPatchList listname=\"Hw\">") + c.entries + "</RefPatchList>"));
        EXPECT_EQ (slotsOf (list), c.slotsAfter);
        EXPECT_EQ (client.countsFor ("Hw"), c.countsAfter);
        EXPECT_EQ (client.countsFor (""), "");      // the unnamed list's D was released

        list.clear();
    }
}
