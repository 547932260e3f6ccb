/*
 * Pins down the three layers that turn property texts into stored values and back. The types
 * convert an input word to a value text, a number and a display word; the table maps a key and a
 * slot name to a row with its type; an entry holds one value text and converts it through its
 * type. The tests share one registry, and the table and the entries refer to the type objects in
 * it. Most checks run over case tables, so a new rule usually needs just a new line there.
 */
#include <gtest/gtest.h>

#include "patches/properties/PatchPropertyEntry.h"
#include "patches/properties/PatchPropertyTable.h"
#include "patches/properties/PatchPropertyTypes.h"

namespace
{
    const PatchPropertyTypes& registry()
    {
        // Built on first use and then shared. Types are compared by address further down, such as
        // a row's type with the result of find(), so the table and the tests must use the same
        // registry object.
        static PatchPropertyTypes types;
        return types;
    }

    const KVPropertyType& typeNamed (const char* name)
    {
        auto* type = registry().find (name);

        // The function returns a reference, so a missing name cannot be passed on as null. The
        // exception fails the test that asked and carries the misspelled name.
        if (type == nullptr)
            throw std::runtime_error (std::string ("no property type ") + name);

        return *type;
    }
}

TEST (KVPropertyType, ReadsNumbersLikeTheCLibrary)
{
    struct Case { const char* text; int expected; };

    // Leading blanks and one sign are taken, and reading stops at the first other character: "12
    // 34" gives 12, while "- 5" gives 0 because a blank parts the sign from its digit. Numbers too
    // large stop at the limits of int. The lowest int is written as a subtraction because
    // 2147483648 does not fit an int literal.
    const Case cases[] = {
        { "42", 42 }, { "  \t-17xyz", -17 }, { "+8", 8 }, { "", 0 }, { "abc", 0 },
        { "- 5", 0 }, { "12 34", 12 }, { "99999999999", 2147483647 }, { "-99999999999", -2147483647 - 1 },
    };

    for (auto& c : cases)
        EXPECT_EQ (KVPropertyType::readNumber (c.text), c.expected) << "'" << c.text << "'";
}

TEST (PatchPropertyTypes, InputTextsBecomeValueTexts)
{
    struct Case { const char* type; const char* input; const char* expected; int number; };

    // Words and digits can have different ranges within one type. "P10" is the word for 9 and a
    // plain "7" stays 7, but "P11" is no word and reads as 0. Whether case counts also differs
    // from word to word: "Random" and "RANDOM" give 4, "random" gives 0.
    const Case cases[] = {
        // The plain types keep what they are given.
        { "int", "12abc", "12abc", 12 },
        { "string", "My Lead", "My Lead", 0 },
        { "time", " 7", " 7", 7 },
        { "transpose", "x", "x", 0 },
        // The numeric types store a clean number.
        { "bytes", " 12abc", "12", 12 },
        { "arpSpeed", "junk", "0", 0 },
        { "bool", "TRUE", "1", 1 },
        { "bool", "false", "0", 0 },
        { "bool", "5", "5", 5 },
        { "bool", "yes", "0", 0 },
        { "quantizeMode", "trigger", "3", 3 },
        { "quantizeMode", "unknown", "4", 4 },
        { "quantizeMode", "2", "2", 2 },
        { "quantizeMode", "4", "0", 0 },      // only the word reaches 4
        { "quantizeMode", "-1", "0", 0 },
        { "pickSensitivity", "P1", "0", 0 },
        { "pickSensitivity", "P10", "9", 9 },
        { "pickSensitivity", "p3", "0", 0 },  // words are exact; read as a number
        { "pickSensitivity", "P11", "0", 0 },
        { "pickSensitivity", "7", "7", 7 },
        { "arpMode", "UP_DOWN", "3", 3 },
        { "arpMode", "RANDOM", "4", 4 },
        { "arpMode", "Random", "4", 4 },
        { "arpMode", "random", "0", 0 },
        { "arpMode", "down", "0", 0 },
        { "splitLow", "off", "223", 223 },
        { "splitHigh", "OFF", "223", 223 },
        { "splitLow", "60", "60", 60 },
        { "holdMode", "common", "0", 0 },
        { "holdMode", "sustain", "0", 0 },    // only "COMMON" ignores case
        { "holdMode", "SUSTAIN", "1", 1 },
        { "holdMode", "SEPARATE_PLUS", "2", 2 },
        { "holdMode", "DOWN", "3", 3 },
        { "holdMode", "SEPARATE_MINUS", "3", 3 },
        { "holdMode", "ALTERNATE", "4", 4 },
        { "holdMode", "LOOP", "6", 6 },
        { "holdMode", "8", "8", 8 },
    };

    for (auto& c : cases)
    {
        auto& type = typeNamed (c.type);
        // For the plain types the text and the number part ways: "12abc" is kept whole while its
        // number is 12. For the numeric types both hold the same number.
        EXPECT_EQ (type.toValueText (c.input), c.expected) << c.type << " '" << c.input << "'";
        EXPECT_EQ (type.textToValue (c.input), c.number) << c.type << " '" << c.input << "'";
        EXPECT_EQ (type.valueToText (c.number), juce::String (c.number));
    }
}

TEST (PatchPropertyTypes, ValueTextsShowTheirWordsOrOffsetNumbers)
{
    struct Case { const char* type; const char* valueText; const char* expected; };

    // The shown number is the stored one less the type's offset: transpose 0 - 24 gives -24,
    // dynamicOffset 3 - 10 gives -7. A value without a word is shown as it is stored, such as
    // arpMode "9"; bool is the exception, where everything listed but "1" shows "False".
    const Case cases[] = {
        { "int", "12", "12" },
        { "string", "Lead", "Lead" },
        { "transpose", "24", "0" },
        { "transpose", "0", "-24" },
        { "transpose", "48", "24" },
        { "dynamicSensitivity", "20", "10" },
        { "dynamicOffset", "3", "-7" },
        { "pickSensitivity", "0", "P1" },
        { "pickSensitivity", "9", "P10" },
        { "quantizeMode", "0", "Auto" },
        { "quantizeMode", "3", "Trigger" },
        { "quantizeMode", "4", "Unknown" },
        { "quantizeMode", "7", "7" },
        { "splitLow", "223", "OFF" },
        { "splitHigh", "223", "OFF" },
        { "splitLow", "100", "100" },
        { "bool", "1", "True" },
        { "bool", "2", "False" },
        { "bool", "0", "False" },
        { "arpMode", "0", "SEQUENTIAL" },
        { "arpMode", "3", "UP_DOWN" },
        { "arpMode", "4", "Random" },
        { "arpMode", "9", "9" },
        { "holdMode", "0", "COMMON" },
        { "holdMode", "3", "SEPARATE_MINUS" },
        { "holdMode", "5", "5" },
        { "holdMode", "6", "LOOP" },
        { "holdMode", "03", "03" },      // words stand for exact value texts
    };

    for (auto& c : cases)
    {
        // Starts with a text no case expects, so a call that returns true without writing its
        // result fails the next check.
        juce::String shown ("unchanged");
        EXPECT_TRUE (typeNamed (c.type).getDisplayText (c.valueText, shown));
        EXPECT_EQ (shown, c.expected) << c.type << " '" << c.valueText << "'";
    }
}

TEST (PatchPropertyTypes, RegistryHoldsEachTypeOnceByExactName)
{
    struct Case { const char* name; int offset, minimum, maximum; };

    // Listed in registry order, because the loop below compares entry i with type i. A type added
    // to the registry needs its line at the same position.
    const Case cases[] = {
        { "int", 0, -1, -1 },           { "string", 0, -1, -1 },      { "holdMode", 0, 0, 8 },
        { "time", 0, -1, -1 },          { "splitLow", 0, 1, 126 },    { "splitHigh", 0, 2, 127 },
        { "arpMode", 0, -1, -1 },       { "arpSpeed", 0, -1, -1 },    { "bool", 0, -1, -1 },
        { "bytes", 0, -1, -1 },         { "pickSensitivity", 0, -1, -1 },
        { "quantizeMode", 0, -1, -1 },  { "transpose", 24, 0, 48 },   { "dynamicOffset", 10, 0, 20 },
        { "dynamicSensitivity", 10, 0, 20 },
    };

    // Asserted rather than expected, since a larger registry would make the loop read past the end
    // of cases.
    ASSERT_EQ (registry().size(), (int) std::size (cases));

    for (int i = 0; i < registry().size(); ++i)
    {
        auto& c = cases[i];
        auto* type = registry().getType (i);
        EXPECT_EQ (type->getTypeName(), c.name);
        // Finding the same object by name shows that no other type answers to this name first.
        EXPECT_EQ (registry().find (c.name), type);
        EXPECT_EQ (type->getOffset(), c.offset) << c.name;
        EXPECT_EQ (type->getMinimum(), c.minimum) << c.name;
        EXPECT_EQ (type->getMaximum(), c.maximum) << c.name;
    }

    EXPECT_EQ (registry().find ("Int"), nullptr);
    EXPECT_EQ (registry().find (""), nullptr);
}

TEST (PatchPropertyTable, RowsAndLookups)
{
    PatchPropertyTable table (registry());

    struct RowCase { int index; const char* key; const char* slot; const char* type; };

    // Rows 0 to 15 belong to the patch itself. Then come five slots of 11 rows each, starting at
    // 16, 27, 38, 49 and 60, which makes 16 + 5 * 11 = 71 rows. The volume of sound3 is the sixth
    // row of its block: 38 + 5 = 43.
    const RowCase rows[] = {
        { 0, "name", "", "string" },                 { 2, "holdMode", "", "holdMode" },
        { 5, "arpeggioMode", "", "arpMode" },        { 8, "pickSensitivity", "", "pickSensitivity" },
        { 11, "factoryPatch", "", "bool" },          { 15, "melody", "", "bytes" },
        { 16, "programNumber", "sound1", "int" },    { 19, "quantMode", "sound1", "quantizeMode" },
        { 20, "transpose", "sound1", "transpose" },  { 22, "dynamicSensitivity", "sound1", "dynamicSensitivity" },
        { 23, "dynamicOffset", "sound1", "dynamicOffset" },
        { 26, "volumeUI", "sound1", "int" },         { 27, "programNumber", "sound2", "int" },
        { 43, "volume", "sound3", "int" },           { 59, "volumeUI", "sound4", "int" },
        { 60, "programNumber", "holdSound", "int" }, { 70, "volumeUI", "holdSound", "int" },
    };

    ASSERT_EQ (table.getNumRows(), 71);

    for (auto& r : rows)
    {
        auto* row = table.getRow (r.index);
        ASSERT_NE (row, nullptr) << r.index;
        EXPECT_EQ (row->index, r.index);
        EXPECT_EQ (row->key, r.key) << r.index;
        EXPECT_EQ (row->slotName, r.slot) << r.index;
        EXPECT_EQ (row->type, registry().find (r.type)) << r.index;
        EXPECT_EQ (table.findRow (r.key, r.slot), row) << r.key << "/" << r.slot;
    }

    struct FindCase { const char* key; const char* slot; int expected; };

    // A slot row is not found without its slot name, nor a patch row with one. Suffixes respect
    // case, which is why "displayedName" reaches row 1 and is not caught by "name" in row 0.
    const FindCase finds[] = {
        { "volume", "sound3", 43 },
        { "volume", "", -1 },
        { "name", "", 0 },
        { "displayedName", "", 1 },
        { "volume", "Sound3", -1 },          // slot names are exact here
        { "xvolume", "sound3", 43 },         // a key ending in a row's key finds it
        { "volumeUI", "sound3", 48 },
        { "holdMode", "sound1", -1 },
        { "nosuchkey", "", -1 },
    };

    for (auto& f : finds)
    {
        auto* row = table.findRow (f.key, f.slot);
        EXPECT_EQ (row != nullptr ? row->index : -1, f.expected) << f.key << "/" << f.slot;
    }

    // An index outside 0 to 70 leaves the caller's string untouched, so the old text has to
    // survive both calls.
    juce::String key ("kept"), slot ("kept");
    table.getKey (71, key);
    table.getSlotName (-1, slot);
    EXPECT_EQ (key, "kept");
    EXPECT_EQ (slot, "kept");
    EXPECT_EQ (table.getRow (71), nullptr);
    EXPECT_EQ (table.getRow (-1), nullptr);

    // Row 38 opens the block of sound3: 16 + 2 * 11.
    table.getKey (38, key);
    table.getSlotName (38, slot);
    EXPECT_EQ (key, "programNumber");
    EXPECT_EQ (slot, "sound3");
}

TEST (PatchPropertyRow, MatchesExactKeyWithinItsSlotOtherwiseBySuffix)
{
    PatchPropertyRow row (43, "volume", registry().find ("int"), "sound3");

    struct Case { const char* key; const char* slot; bool expected; };

    // A row judges more loosely than the table in some ways and more strictly in others. It
    // ignores the case of the slot and matches by suffix when the slot is empty or another one,
    // yet refuses "xvolume" in its own slot, where the table's findRow still returns row 43.
    const Case cases[] = {
        { "volume", "sound3", true },
        { "volume", "SOUND3", true },     // the slot ignores case here
        { "xvolume", "sound3", false },   // within the slot the key is exact
        { "xvolume", "", true },
        { "xvolume", "sound1", true },
        { "Volume", "", false },
        { "volumeUI", "", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (row.matches (c.key, c.slot), c.expected) << c.key << "/" << c.slot;
}

TEST (PatchPropertyEntry, TakesInputWordsAndShowsDisplayWords)
{
    PatchPropertyTable table (registry());

    struct Case { const char* key; const char* slot; const char* input; const char* valueText; const char* shown; };

    // Three texts per case: what is typed, what is kept and what is shown. "P3" is kept as "2" and
    // shown as "P3" again; transpose "30" is kept and shown as 30 - 24 = 6; "on" comes back in the
    // type's own spelling, "On".
    const Case cases[] = {
        { "holdMode", "", "SUSTAIN", "1", "SUSTAIN" },
        { "splitLow", "", "off", "223", "OFF" },
        { "pickSensitivity", "", "P3", "2", "P3" },
        { "transpose", "sound2", "30", "30", "6" },
        { "quantMode", "holdSound", "on", "2", "On" },
        { "name", "", "My Lead", "My Lead", "My Lead" },
    };

    for (auto& c : cases)
    {
        auto* row = table.findRow (c.key, c.slot);
        ASSERT_NE (row, nullptr) << c.key;

        // The entry is given the row's type and not its key, so quantMode is converted by the type
        // quantizeMode.
        PatchPropertyEntry entry (*row->type);
        entry.setText (c.input);
        EXPECT_EQ (entry.getValueText(), c.valueText) << c.key;

        juce::String shown;
        entry.getDisplayText (shown);
        EXPECT_EQ (shown, c.shown) << c.key;
    }
}
