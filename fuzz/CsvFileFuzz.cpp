// A whole CSV file imported through the store into the hardware patches,
// which are then saved.
#include "FuzzSupport.h"
#include "patches/record/PatchMixerState.h"
#include "patches/store/PatchPersistence.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    auto& store = *PatchPersistence::getInstance();
    static const bool loaded = [&store]
    {
        store.loadFactoryPatches (PatchMixerState::getDefaultState());
        store.loadMasterList();
        store.loadFavoriteHardwareList();
        return true;
    }();
    juce::ignoreUnused (loaded);

    auto file = kvFuzzDataRoot().getChildFile ("import.csv");
    file.replaceWithData (data, size);

    juce::String status;
    store.importHardwarePatchesCsv (status, file);
    return 0;
}
