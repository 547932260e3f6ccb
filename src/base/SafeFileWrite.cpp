#include "SafeFileWrite.h"

#include <cstdio>

SafeFileWrite::SafeFileWrite (const juce::File& targetFile)
    : target (targetFile),
      temp (targetFile, juce::TemporaryFile::useHiddenFile),
      out (std::make_unique<juce::FileOutputStream> (temp.getFile()))
{
    allWritten = out->openedOk();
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
        allWritten = out->write (data, numBytes);
        bytesMeant += (juce::int64) numBytes;
    }

    return allWritten;
}

bool SafeFileWrite::commit()
{
    if (out == nullptr)
        return false;

    // flush() writes the buffer and syncs; a failure of either shows in the status.
    out->flush();
    const bool flushed = out->getStatus().wasOk();
    out = nullptr;

    if (! allWritten || ! flushed || temp.getFile().getSize() != bytesMeant)
        return false;

   #if JUCE_WINDOWS
    return temp.overwriteTargetFileWithTemporary();
   #else
    // rename() puts the new file in the old one's place in one step; the
    // framework's move deletes the old file first, and a crash between the
    // two would leave neither.
    return std::rename (temp.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif
}

bool SafeFileWrite::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    SafeFileWrite file (target);
    return file.write (data, numBytes) && file.commit();
}
