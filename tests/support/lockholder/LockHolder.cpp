// Stands in for another program on the machine that holds a named
// single-instance lock.
//
//   kv_lock_holder hold <lock name>   enters the lock, prints "locked", and
//                                     keeps it until killed (at most a minute)
//   kv_lock_holder try <lock name>    prints "locked" or "busy" and exits
#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    if (argc != 3)
        return 2;

    juce::InterProcessLock lock (argv[2]);
    auto entered = lock.enter (0);

    std::puts (entered ? "locked" : "busy");
    std::fflush (stdout);

    if (entered && std::strcmp (argv[1], "hold") == 0)
        juce::Thread::sleep (60000);

    return 0;
}
