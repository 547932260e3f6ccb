#pragma once

#include <juce_core/juce_core.h>

/** Writes a file whole or not at all. The bytes go to a hidden temporary file
    beside the target; every write, the flush and the sync to the disk are
    checked, and so is the size of what reached the disk against the bytes
    meant, before the temporary file takes the target's place in one step.
    When anything falls short (a full disk gives a short write first, then
    errors; a read-only folder refuses the file), the temporary file is
    removed, the target keeps what it held, and the result is false.
*/
class SafeFileWrite
{
public:
    explicit SafeFileWrite (const juce::File& target);

    /** Removes the temporary file unless it replaced the target. */
    ~SafeFileWrite();

    /** False once any write so far has failed (also when the file could not be made). */
    bool write (const void* data, size_t numBytes);

    /** Flushes, syncs and checks the temporary file, then moves it over the
        target. True only when the target now holds every byte written.
    */
    bool commit();

    /** Why the write fell short, in the system's words; empty while it has not. */
    const juce::String& getProblem() const noexcept     { return problem; }

    /** The whole write in one call. */
    static bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

private:
    const juce::File target;
    juce::TemporaryFile temp;
    std::unique_ptr<juce::FileOutputStream> out;
    juce::int64 bytesMeant = 0;
    bool allWritten = true;
    juce::String problem;

    bool fail (const juce::String& why);

    JUCE_DECLARE_NON_COPYABLE (SafeFileWrite)
};
