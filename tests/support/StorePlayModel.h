#pragma once

#include "support/ChannelStandIns.h"
#include "support/RecordingPlayModel.h"

#include "base/AppSettings.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"

/** The play model's part in imports, done as the play model does it: each
    imported patch goes to the store's addOrUpdatePatch, and the plug-in
    flags are refreshed from the settings. It registers as the store's client
    and notes whether every call reached it on the message thread.
*/
class StorePlayModel : public RecordingPlayModel
{
public:
    StorePlayModel()    { storeClient = this; }

    bool loadImportedList (Patch* patch, bool isLast, bool isLibrary) override
    {
        juce::ignoreUnused (isLibrary);
        noteThread();

        auto& store = *PatchPersistence::getInstance();
        patch->initDisplayedName();
        const bool created = store.addOrUpdatePatch (*patch, false, true);

        if (isLast && store.hasAtMostOneClient())
            store.saveMasterList (false);

        ++importCalls;
        return created;
    }

    void refreshPluginList() override
    {
        noteThread();
        PatchPersistence::getInstance()->markPluginAvailability (*AppSettings::getInstance());
    }

    void activeUpdate (bool) override                   {}
    void songCreated (const juce::String&) override     {}
    void songRemoved (const juce::String&) override     {}
    void songsChanged() override                        {}
    void currentListChanged() override                  { noteThread(); }
    void patchesAdded() override                        { noteThread(); }
    void favoritesChanged() override                    { noteThread(); }
    void hardwareListChanged() override                 {}
    void gotoListPatch (int, int) override              {}
    void changePatch (int, int, bool) override          {}
    void patchStored (Patch*) override                  {}
    void patchDeleted (const juce::String&) override    {}
    void settingsChanged() override                     {}

    int importCalls = 0;
    bool allOnMessageThread = true;

private:
    void noteThread()
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
};

/** A context with the real settings object and the store-backed play model. */
struct ImportContext : public BareContext
{
    explicit ImportContext (PlayModel& model) : playModel (model) {}

    AppSettings* getAppSettings() override      { return AppSettings::getInstance(); }
    PlayModel* getPlayModel() override          { return &playModel; }
    IPlayModel* getPlayModelInterface() override { return &playModel; }

    PlayModel& playModel;
};
