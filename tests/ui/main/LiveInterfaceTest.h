#pragma once

#include "support/KVTestFixture.h"
#include "support/LiveInterfaceRig.h"
#include "patches/Patch.h"
#include "patches/PatchPersistence.h"

/** A fresh data root, the live-interface rig, and the edited patch (hardware
    slot 239) placed in a fresh patch store when a test asks for it.
*/
class LiveInterfaceTest : public KVTestFixture
{
protected:
    void TearDown() override
    {
        rig.reset();
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    Patch& addEditedPatch()
    {
        auto patch = std::make_unique<Patch>();
        patch->setStateFileBaseName ("Edited");
        auto* added = patch.get();
        auto& store = *PatchPersistence::getInstance();
        EXPECT_TRUE (store.addPatchIfNew (patch.release()));
        store.getRk4List().putNames ("Edited", 239, false);
        return *added;
    }

    static int soundValue (Patch& patch, const char* key)   { return patch.findSoundValue (key, 1)->getValue(); }
    static int patchValue (Patch& patch, const char* key)   { return patch.findValue (key)->getValue(); }

    LiveInterfaceContext& context()   { return rig->context; }

    std::unique_ptr<LiveInterfaceRig> rig = std::make_unique<LiveInterfaceRig>();
};
