#pragma once

#include <juce_core/juce_core.h>

/** Puts the disk under one folder into a failing state for this process, the
    way the system would, by standing in for write(), open() and rename():
    the program's own code runs unchanged and meets the errors where the disk
    would give them. Linking this file into a test program is what installs
    the stand-ins; while nothing is armed they pass every call through.
*/
namespace DiskShim
{
    /** A full disk: writes into files under the folder take from a budget of
        free bytes; a write that does not fit writes what fits (a short write)
        and the next fails with ENOSPC.
    */
    struct ScopedFullDisk
    {
        ScopedFullDisk (const juce::File& folder, juce::int64 bytesFree);
        ~ScopedFullDisk();
    };

    /** A read-only folder: files under it cannot be created, opened for
        writing or renamed (EROFS).
    */
    struct ScopedReadOnlyFolder
    {
        explicit ScopedReadOnlyFolder (const juce::File& folder);
        ~ScopedReadOnlyFolder();
    };

    /** The size of the pages the disk hands out. */
    constexpr juce::int64 pageSize = 4096;
}
