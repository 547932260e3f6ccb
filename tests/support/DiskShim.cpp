/*
 * Replaces write(), open() and rename() for the whole process and makes them fail under one armed
 * folder. The scoped objects arm and disarm a single shared state: a mode, a folder and a byte
 * budget. The replacements look at the atomic mode first, take the lock only when it concerns
 * them, and then decide by path or descriptor whether the folder is meant. Everything else goes
 * straight to the kernel.
 */
#include "DiskShim.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    enum class Mode { off, fullDisk, readOnly };

    std::atomic<Mode> mode { Mode::off };
    std::mutex stateLock;
    std::string armedFolder;      // with a trailing '/'
    juce::int64 bytesLeft = 0;

    bool isUnderFolder (const char* path)
    {
        if (path == nullptr)
            return false;

        char resolved[PATH_MAX];
        std::string full = path;

        // The file may not exist yet: its folder decides.
        if (::realpath (path, resolved) != nullptr)
            full = resolved;
        else if (auto slash = full.rfind ('/'); slash != std::string::npos
                  && ::realpath (full.substr (0, slash).c_str(), resolved) != nullptr)
            full = std::string (resolved) + full.substr (slash);

        // The trailing slash in armedFolder keeps /tmp/ab from matching when /tmp/a is armed.
        return full.compare (0, armedFolder.size(), armedFolder) == 0;
    }

    bool isUnderFolder (int fd)
    {
        char link[64], target[PATH_MAX];
        std::snprintf (link, sizeof (link), "/proc/self/fd/%d", fd);
        // readlink() adds no terminating zero, so one byte is kept free for it. Pipes and sockets
        // give names that are not paths and so do not match.
        const auto length = ::readlink (link, target, sizeof (target) - 1);

        if (length <= 0)
            return false;

        target[length] = 0;
        return std::strncmp (target, armedFolder.c_str(), armedFolder.size()) == 0;
    }

    bool opensForWriting (int flags)
    {
        // O_RDONLY has no bit of its own to test for, so the flags that can change the disk are
        // tested instead.
        return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    }

    // There is one state for the process: arming again replaces the earlier mode, and the end of
    // either scope switches it off. Scopes are therefore not to be nested.
    void arm (Mode newMode, const juce::File& folder, juce::int64 budget)
    {
        std::lock_guard<std::mutex> sl (stateLock);
        char resolved[PATH_MAX];
        const auto path = folder.getFullPathName().toStdString();
        armedFolder = (::realpath (path.c_str(), resolved) != nullptr ? std::string (resolved) : path) + "/";
        bytesLeft = budget;
        mode = newMode;
    }

    void disarm()
    {
        std::lock_guard<std::mutex> sl (stateLock);
        mode = Mode::off;
    }

    int realOpen (const char* path, int flags, mode_t permissions)
    {
        // Calling open() here would lead back into the replacement and recurse without end.
        // syscall() sets errno and returns -1 on failure, just as callers of open() expect.
        return (int) ::syscall (SYS_openat, AT_FDCWD, path, flags, permissions);
    }

    int shimOpen (const char* path, int flags, mode_t permissions)
    {
        if (mode == Mode::readOnly && opensForWriting (flags))
        {
            std::lock_guard<std::mutex> sl (stateLock);

            if (isUnderFolder (path))
            {
                errno = EROFS;
                return -1;
            }
        }

        return realOpen (path, flags, permissions);
    }
}

DiskShim::ScopedFullDisk::ScopedFullDisk (const juce::File& folder, juce::int64 bytesFree)  { arm (Mode::fullDisk, folder, bytesFree); }
DiskShim::ScopedFullDisk::~ScopedFullDisk()                                                  { disarm(); }
DiskShim::ScopedReadOnlyFolder::ScopedReadOnlyFolder (const juce::File& folder)              { arm (Mode::readOnly, folder, 0); }
DiskShim::ScopedReadOnlyFolder::~ScopedReadOnlyFolder()                                      { disarm(); }

//==============================================================================
// The stand-ins. Calls made from this program and from JUCE's code reach
// these definitions instead of the C library's.
extern "C" ssize_t write (int fd, const void* data, size_t numBytes)
{
    if (mode == Mode::fullDisk)
    {
        std::lock_guard<std::mutex> sl (stateLock);

        if (isUnderFolder (fd))
        {
            if (bytesLeft <= 0 && numBytes > 0)
            {
                errno = ENOSPC;
                return -1;
            }

            // With 100 bytes left, a write of 150 stores 100 and returns 100; the budget is then 0
            // and the next write gets ENOSPC. A failed write returns -1 and costs nothing.
            const auto fits = (size_t) juce::jmin ((juce::int64) numBytes, bytesLeft);
            const auto written = (ssize_t) ::syscall (SYS_write, fd, data, fits);

            if (written > 0)
                bytesLeft -= written;

            return written;
        }
    }

    return (ssize_t) ::syscall (SYS_write, fd, data, numBytes);
}

extern "C" int open (const char* path, int flags, ...)
{
    mode_t permissions = 0;

    // The third argument is passed only along with O_CREAT; reading it otherwise would be
    // undefined.
    if ((flags & O_CREAT) != 0)
    {
        va_list args;
        va_start (args, flags);
        permissions = (mode_t) va_arg (args, int);
        va_end (args);
    }

    return shimOpen (path, flags, permissions);
}

// The same function under the name that large-file builds call.
extern "C" int open64 (const char* path, int flags, ...) __attribute__ ((alias ("open")));

extern "C" int rename (const char* from, const char* to)
{
    if (mode == Mode::readOnly)
    {
        std::lock_guard<std::mutex> sl (stateLock);

        // Either end is enough, since moving a file out changes the folder as much as moving one
        // in.
        if (isUnderFolder (from) || isUnderFolder (to))
        {
            errno = EROFS;
            return -1;
        }
    }

    return (int) ::syscall (SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
}
