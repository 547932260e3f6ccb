/*
 * Gives the parameter numbers as constants and, beside them, a readable map of names, numbers and
 * descriptions. Code that sends or interprets a parameter can use the constants directly, while
 * code that lists parameters can walk the rows from getTable(), bounded by getTableSize().
 */
#pragma once

#include <juce_core/juce_core.h>

/** The hardware's parameter numbers, as parameter writes and reports carry them. */
namespace HardwareParameter
{
    // A plain enum, so a constant converts to int without a cast and compares directly with
    // Descriptor::number.
    enum Number
    {
        INIT_MODE           = 4,
        GTR_STATE           = 5,
        GUITAR_NAVIGATION   = 6,
        BATTERY_VOLTAGE     = 7,
        VOLUME              = 8,
        EDP_PROG            = 40,
        EDP_LSB             = 41,
        EDP_MSB             = 42,
        EDP_MODE            = 43,
        EDP_TRP             = 44,
        EDP_VOL1            = 45,
        EDP_VOL2            = 46,
        EDP_DYNSNS          = 47,
        EDP_DYNOFFS         = 48,
        EDP_REV1            = 49,
        EDP_REV2            = 50,
        EDG_SENS            = 60,
        EDG_TNBS1           = 61,
        EDG_TNBS2           = 62,
        EDG_MN_P            = 63,
        EDG_BRNG            = 64,
        // 110 and 111 stand out of order here as in the table; each value is explicit, so position
        // has no effect.
        EDG_ENABLE_FRETLIM  = 110,
        EDG_STRINGTUNE      = 111,
        EDG_EXPCTL          = 65,
        EDG_PEEK            = 66,
        EDG_STORE           = 67,
        EDM_HDM             = 70,
        EDM_SPL1            = 71,
        EDM_SPL2            = 72,
        EDM_SPU1            = 73,
        EDM_SPU2            = 74,
        EDM_ARP             = 75,
        EDM_ARS1            = 76,
        EDM_ARS2            = 77,
        EDM_ARL             = 78,
        EDM_PCKSNS          = 79,
        DEL_PTCSND          = 82,
        VRSNUML             = 84,
        // Version halves follow no single pattern: the controller has low at 84 and high at 86,
        // the receiver high at 87 and low at 88, so do not work out one number from the other.
        VRSNUMH             = 86,
        PDRVH               = 87,
        PDRVL               = 88,
        TRIGGER_REBOOT      = 90,
        COMM_SERIALNO_MODE  = 91,
        COMM_SERIALNO1      = 92,
        COMM_SERIALNO2      = 93,
        COMM_SERIALNO3      = 94,
        COMM_SERIALNO4      = 95,
        COMM_SERIALNO5      = 96,
        COMM_SERIALNO6      = 97,
        COMM_SERIALNO7      = 98,
        COMM_SERIALNO8      = 99,
        COMM_TESTSTATUS_WR  = 100,
        COMM_TESTSTATUS_RD  = 101,
        COMM_ENC_BOOTLDR_RD = 102,
        COMM_DNG_BOOTLDR_RD = 103,
        COMM_MUTE           = 105,
        PTCCHKS_MSB         = 106,
        PTCCHKS_LSB         = 107,

        // Written and handled, but listed in no descriptor.
        patchBendRangeEnable        = 113,
        buttonAssignmentUpDown      = 114,
        buttonAssignmentEnter       = 115,
        buttonAssignmentExit        = 116,
        buttonAssignmentUpPlusDown  = 117
    };

    /** One named parameter of the protocol's parameter map. */
    struct Descriptor
    {
        const char* name;
        int number;
        // May be empty, but is not null in the table's rows.
        const char* description;
    };

    /** The parameter map in its stored order (not sorted by number). */
    const Descriptor* getTable() noexcept;
    // Valid row indices run from 0 to one less than this.
    int getTableSize() noexcept;
}
