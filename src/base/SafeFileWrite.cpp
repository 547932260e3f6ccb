#include "SafeFileWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

SafeFileWrite::SafeFileWrite (const juce::File& targetFile)
    : target (targetFile),
      temp (targetFile, juce::TemporaryFile::useHiddenFile),
      out (std::make_unique<juce::FileOutputStream> (temp.getFile()))
{
    if (! out->openedOk())
        fail (out->getStatus().getErrorMessage());
}

SafeFileWrite::~SafeFileWrite()
{
    out = nullptr;
    temp.getFile().deleteFile();
}

bool SafeFileWrite::write (const void* data, size_t numBytes)
{
    if (allWritten && out != nullptr && numBytes > 0)
    {
        // The stream reports a buffered write that fails, but not a short
        // one: the size check in commit() finds those.
        if (! out->write (data, numBytes))
            fail (out->getStatus().getErrorMessage());

        bytesMeant += (juce::int64) numBytes;
    }

    return allWritten;
}

bool SafeFileWrite::commit()
{
    if (out == nullptr || ! allWritten)
        return false;

    // flush() writes the buffer and syncs; a failure of either shows in the status.
    out->flush();
    const auto flushed = out->getStatus();
    out = nullptr;

    if (flushed.failed())
        return fail (flushed.getErrorMessage());

    if (const auto written = temp.getFile().getSize(); written != bytesMeant)
        return fail ("only " + juce::String (written) + " of " + juce::String (bytesMeant)
                     + " bytes reached the disk; it may be full");

   #if JUCE_WINDOWS
    return temp.overwriteTargetFileWithTemporary();
   #else
    // rename() puts the new file in the old one's place in one step; the
    // framework's move deletes the old file first, and a crash between the
    // two would leave neither.
    return std::rename (temp.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0
        || fail (std::strerror (errno));
   #endif
}

bool SafeFileWrite::fail (const juce::String& why)
{
    if (problem.isEmpty())
        problem = why.isNotEmpty() ? why : juce::String ("the write failed");

    allWritten = false;
    return false;
}

bool SafeFileWrite::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    SafeFileWrite file (target);
    return file.write (data, numBytes) && file.commit();
}
