#pragma once

#include "support/KVTestFixture.h"
#include "support/RecordingStoreClient.h"

#include "base/AppSettings.h"
#include "patches/record/Patch.h"
#include "patches/record/PatchMixerState.h"
#include "patches/store/PatchPersistence.h"

inline juce::StringArray namesOf (const RefPatchList& list)     { return list.getNames(); }

inline juce::StringArray namesOf (PatchList& patches)
{
    juce::StringArray names;

    for (int i = 0; i < patches.size(); ++i)
        names.add (patches.getAt (i)->getName());

    return names;
}

/** The loads in the order the play model makes them at start, with the purge. */
inline void loadStoreAsAtStart (PatchPersistence& s)
{
    s.loadFactoryPatches (PatchMixerState::getDefaultState());
    s.loadMasterList();
    s.loadLibraryLists();
    const bool rewrite = s.removeNoSoundPatch();
    s.addFactoryPatchesToMaster();
    s.loadFavoriteList();
    s.loadFavoriteHardwareList();
    s.loadUserLists();
    s.loadRk4List();

    if (s.purgeOrphanPatches() || rewrite)
        s.saveMasterList (true);
}

/** The hardware-synth reference that default and device patches carry. */
inline juce::PluginDescription hardwareSynthReference()
{
    juce::PluginDescription d;
    d.name = "Hardware Synth Plugin";
    d.deprecatedUid = -1;
    d.pluginFormatName = "Internal";
    d.category = "internal";
    return d;
}

/** A fresh patch store per test, on a fresh data root. */
class PatchStoreTest : public KVTestFixture
{
protected:
    void TearDown() override
    {
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }

    /** Drops the store and the settings object, so the next use reads the files again. */
    static void restart()
    {
        PatchPersistence::deleteInstance();
        AppSettings::deleteInstance();
    }

    static void startUp()    { loadStoreAsAtStart (store()); }

    static void addUserPatch (const juce::String& name)
    {
        auto patch = std::make_unique<Patch>();
        patch->setStateFileBaseName (name);
        ASSERT_TRUE (store().addPatchIfNew (patch.get()));
        patch.release();
        store().rebuildRefList (store().getMasterPatches(), store().getMasterList(), true);
    }

    /** Runs what the message thread has queued until now. */
    static void runQueuedMessages()
    {
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        ASSERT_TRUE (pumpUntil ([&reached] { return reached; }));
    }

    /** What the user settings file holds under the key. */
    static juce::String stored (const juce::String& key)
    {
        return AppSettings::getInstance()->getUserSettings()->getValue (key);
    }
};
