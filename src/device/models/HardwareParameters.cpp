/*
 * Holds the parameter map as one constant array and gives it out through two functions, a pointer
 * to the first row and a row count. A caller needs both and walks the rows by index, since nothing
 * here looks a parameter up by name or number. The rows repeat the numbers of the header's enum as
 * plain literals, so a changed number has to be changed in both places; the compiler does not
 * compare them.
 */
#include "HardwareParameters.h"

namespace HardwareParameter
{
    namespace
    {
        // Rows are not in numeric order: 110 and 111 stand between 64 and 65, so a binary search
        // by number would go wrong. A row without a remark has an empty description, not a null
        // one. Some descriptions give the packing of a value: a split at fret 12 on string 3 is 12
        // + (3 << 5) = 108, and a battery report of 72 means (72 + 128) / 54.42, about 3.68 volts.
        // Versions come as two 7-bit halves: high 2 and low 5 make 2 * 128 + 5 = 261.
        const Descriptor table[] =
        {
            { "INIT_MODE",           4,   "Controller mode. 0:simple, 1:hardware, 2:software" },
            { "GTR_STATE",           5,   "Guitar State. 1:gtr, 2:synth, 3: both" },
            { "GUITAR_NAVIGATION",   6,   "" },
            { "BATTERY_VOLTAGE",     7,   "Battery. voltage = (N+128) / 54.42" },
            { "VOLUME",              8,   "" },
            { "EDP_PROG",            40,  "Program change" },
            { "EDP_LSB",             41,  "Bank LSB" },
            { "EDP_MSB",             42,  "Bank MSB" },
            { "EDP_MODE",            43,  "Pitch bend mode." },
            { "EDP_TRP",             44,  "Transpose" },
            { "EDP_VOL1",            45,  "Volume" },
            { "EDP_VOL2",            46,  "" },
            { "EDP_DYNSNS",          47,  "Dynamic sensitivity" },
            { "EDP_DYNOFFS",         48,  "Dynamic offset" },
            { "EDP_REV1",            49,  "Reverb volume" },
            { "EDP_REV2",            50,  "" },
            { "EDG_SENS",            60,  "String sensitivity" },
            { "EDG_TNBS1",           61,  "Tune base" },
            { "EDG_TNBS2",           62,  "" },
            { "EDG_MN_P",            63,  "Mono/poly" },
            { "EDG_BRNG",            64,  "Pitchbend range" },
            { "EDG_ENABLE_FRETLIM",  110, "Hand position logic on/off" },
            { "EDG_STRINGTUNE",      111, "Open string tuning" },
            { "EDG_EXPCTL",          65,  "Expression pedal CC" },
            { "EDG_PEEK",            66,  "Global param. 0-5:string sens." },
            { "EDG_STORE",           67,  "Store all globals with a value of 0" },
            { "EDM_HDM",             70,  "Hold mode. 0-6" },
            { "EDM_SPL1",            71,  "Split lower" },
            { "EDM_SPL2",            72,  "Split lower val. fret(0-31)+(string(0-5)<<5)" },
            { "EDM_SPU1",            73,  "Split upper" },
            { "EDM_SPU2",            74,  "Split upper val. fret(0-31)+(string(0-5)<<5)" },
            { "EDM_ARP",             75,  "Arpeggio mode, 0-4" },
            { "EDM_ARS1",            76,  "Arpeggio speed" },
            { "EDM_ARS2",            77,  "" },
            { "EDM_ARL",             78,  "Arpeggio note length. 0-94" },
            { "EDM_PCKSNS",          79,  "Pick Sensitivity. 0-9" },
            { "DEL_PTCSND",          82,  "Delayed Edit Patch Sound 0-4" },
            { "VRSNUML",             84,  "Controller version no. low 7 bits" },
            { "VRSNUMH",             86,  "Controller v. high 7 bits; send first" },
            { "PDRVH",               87,  "Receiver (pendrive) version no. high 7 bits" },
            { "PDRVL",               88,  "Receiver (pendrive) version no. low 7 bits" },
            { "TRIGGER_REBOOT",      90,  "To start software update" },
            { "COMM_SERIALNO_MODE",  91,  "Serial number mode: CM,LM,PT read-write" },
            { "COMM_SERIALNO1",      92,  "" },
            { "COMM_SERIALNO2",      93,  "" },
            { "COMM_SERIALNO3",      94,  "" },
            { "COMM_SERIALNO4",      95,  "" },
            { "COMM_SERIALNO5",      96,  "" },
            { "COMM_SERIALNO6",      97,  "" },
            { "COMM_SERIALNO7",      98,  "" },
            { "COMM_SERIALNO8",      99,  "" },
            { "COMM_TESTSTATUS_WR",  100, "write 7 bit manual test status" },
            { "COMM_TESTSTATUS_RD",  101, "read 7 bit manual test status" },
            { "COMM_ENC_BOOTLDR_RD", 102, "Controller (encoder) bootloader version; 0=invalid" },
            { "COMM_DNG_BOOTLDR_RD", 103, "Receiver (dongle) bootloader version" },
            { "COMM_MUTE",           105, "Mute. 0:unmute, 1:mute" },
            { "PTCCHKS_MSB",         106, "Patches checksum MSB" },
            { "PTCCHKS_LSB",         107, "Patches checksum LSB" },
        };
    }

    // The array has static storage, so the pointer stays valid for the whole run and the caller
    // must not free it. No end marker follows the last row.
    const Descriptor* getTable() noexcept   { return table; }
    // std::size needs the array itself, which is visible only in this file; the count cannot be
    // found from the pointer above.
    int getTableSize() noexcept             { return (int) std::size (table); }
}
