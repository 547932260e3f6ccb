/*
 * Pins the layout of the hardware parameter table and checks the numbers used elsewhere in the
 * program against it. The first test reads the table by position and then looks for repeated
 * entries. The second goes the other way, from the numbers the models use to the table rows,
 * through a lookup helper shared by this code.
 */
#include <gtest/gtest.h>

#include "device/models/GlobalSettings.h"
#include "device/models/HardwareParameters.h"
#include "support/ChannelStandIns.h"

#include <set>

namespace
{
    // Scans from the front and returns a pointer into the table itself, or nullptr when no row has
    // the number. A scan is needed because the rows are not sorted by number: 110 and 111 stand
    // between 64 and 65.
    const HardwareParameter::Descriptor* findNumber (int number)
    {
        for (int i = 0; i < HardwareParameter::getTableSize(); ++i)
            if (HardwareParameter::getTable()[i].number == number)
                return HardwareParameter::getTable() + i;

        return nullptr;
    }
}

TEST (HardwareParameters, TableKeepsItsStoredOrderAndUniqueEntries)
{
    // Asserted rather than expected, since the spot checks below index up to row 57 and must not
    // run on a shorter table.
    ASSERT_EQ (HardwareParameter::getTableSize(), 58);

    struct Row { int index; const char* name; int number; const char* description; };

    const Row spotChecks[] =
    {
        { 0,  "INIT_MODE",          4,   "Controller mode. 0:simple, 1:hardware, 2:software" },
        { 20, "EDG_BRNG",           64,  "Pitchbend range" },
        { 21, "EDG_ENABLE_FRETLIM", 110, "Hand position logic on/off" },
        { 22, "EDG_STRINGTUNE",     111, "Open string tuning" },
        { 23, "EDG_EXPCTL",         65,  "Expression pedal CC" },
        { 37, "VRSNUML",            84,  "Controller version no. low 7 bits" },
        { 38, "VRSNUMH",            86,  "Controller v. high 7 bits; send first" },
        { 50, "COMM_SERIALNO8",     99,  "" },
        { 57, "PTCCHKS_LSB",        107, "Patches checksum LSB" },
    };

    for (auto& row : spotChecks)
    {
        auto& d = HardwareParameter::getTable()[row.index];
        EXPECT_STREQ (d.name, row.name);
        EXPECT_EQ (d.number, row.number);
        EXPECT_STREQ (d.description, row.description);
    }

    // Sets drop repeats, so two rows sharing a number would leave 57 entries here instead of 58.
    std::set<int> numbers;
    std::set<std::string> names;

    for (int i = 0; i < HardwareParameter::getTableSize(); ++i)
    {
        numbers.insert (HardwareParameter::getTable()[i].number);
        names.insert (HardwareParameter::getTable()[i].name);
    }

    EXPECT_EQ (numbers.size(), 58u);
    EXPECT_EQ (names.size(), 58u);
}

TEST (HardwareParameters, EveryNumberTheModelsUseIsNamedExceptTheUnlistedGlobals)
{
    ModelContext context;
    GlobalSettings settings (context);

    for (int i = 0; i < GlobalSettings::numGlobals; ++i)
    {
        const int number = settings.getGlobal ((GlobalSettings::Global) i).getParameterNumber();
        SCOPED_TRACE (number);
        // Checks both directions: 113 to 117 must be absent, and every other global must be
        // present.
        EXPECT_EQ (findNumber (number) == nullptr, number >= 113 && number <= 117);
    }

    // Numbers the status model and the read-back handle, and the receiver's own parameters.
    for (int number : { 5, 7, 40, 41, 44, 45, 62, 66, 67, 82, 84, 86, 87, 88,
                        91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103 })
    {
        SCOPED_TRACE (number);
        EXPECT_NE (findNumber (number), nullptr);
    }
}
