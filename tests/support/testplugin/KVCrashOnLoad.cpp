// A module that looks like a VST2 plug-in to a scan (a shared library with
// the plug-in entry point) and takes the loading process down: the scan's
// dead-man's-pedal file must keep it from being loaded a second time.
#include <cstdlib>

extern "C" __attribute__ ((visibility ("default"))) void* VSTPluginMain (void*)
{
    std::abort();
}
